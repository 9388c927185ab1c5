#pragma once
// PropBag2: the binary property bag. An ordered list of named values that
// turns itself into the PropBag2 contents and back: a 5-byte header ("Qo",
// a mark, the two flags), a counted list of entries, each value by its type
// code, objects as typed records with back-references into one object list
// per top-level write or read. Pages, the application state and remote-call
// argument lists are stored this way, so the bytes are fixed.
//
// Reading is safe against hostile contents: every count and length is
// bounded by the bytes present, nesting is capped, and cut-short or damaged
// contents raise kMalformedContents with the bag left empty. Objects are
// made from data only when the read's allow-list names their class.

#include "interfaces/Persistence.h"
#include "keelbase/serial/BagEntries.h"
#include "keelbase/serial/SerialAllowList.h"
#include "keelbase/serial/StandardObjects.h"
#include "keelbase/serial/ValueCodec.h"
#include "platform/Events.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace keelbase {

// The objects met in one top-level write or read, in pre-order; child bags
// share it. Writing finds repeats by identity through the map.
struct ObjectList {
    std::vector<pw::Ref<pw::Object>> items;
    std::unordered_map<const pw::Object*, int32_t> positions;
    // Elements without bytes of their own that this read may still make.
    int64_t bytelessBudget = codec::kBytelessBudget;
};

struct LibInfo {
    QString name;
    QString alias;
};

class PropBag2 : public virtual pw::IProperties,
                 public virtual pw::IObject,
                 public virtual pw::ICloneable,
                 public virtual IPropertyBag,
                 public virtual IErrorLog {
public:
    static constexpr const char16_t* kSource = u"QoSerializationLib.PropBag2";

    void RegisterLibInfo(const QString& sName, const QString& sAliasName);
    bool StorePropName() const { return s_.storePropName; }
    bool InUnicode() const { return s_.inUnicode; }
    void Clear() { s_.entries.items.clear(); }
    void Remove(const pw::Variant& Index);
    void RemoveAt(int32_t Index) { Remove(pw::Variant(Index)); }
    int32_t Count() override { return s_.entries.count(); }
    int32_t IndexOf(const pw::Variant& Index) { return s_.entries.indexOf(Index); }
    bool Contains(const pw::Variant& sName) override { return IndexOf(sName) >= 0; }

    pw::Variant Contents();
    // Copies the contents into bDataTo at index lPosWriteIn; an array
    // without storage is sized to fit. A position outside the array or an
    // array too short copies nothing.
    void ReadContents(pw::Variant& bDataTo, int32_t lPosWriteIn);
    // Replaces the entries by those read from a Byte array. allow: what the
    // read may create (the bag's own setting when not given).
    void LetContents(const pw::Variant& Newval, const SerialAllowList* allow = nullptr);
    pw::Ref<pw::SystemStream> ContentsStream();
    // Reads from the stream's position on and leaves it after the contents.
    void LetContentsStream(const pw::Ref<pw::SystemStream>& Newval, const SerialAllowList* allow = nullptr);
    void SetContentsStream(const pw::Ref<pw::SystemStream>& Newval, const SerialAllowList* allow = nullptr)
    {
        LetContentsStream(Newval, allow);
    }

    // The argument block of the entry values (remote calls): total length
    // and count as 16-bit integers, then each value with its type field.
    pw::Variant fArgsToBinary();
    // Reads an argument block into nameless entries; the block's length
    // field, 0 for an array without storage.
    int32_t fArgsReadFromBinary(const pw::Variant& bData, const SerialAllowList* allow = nullptr);
    // One value: its type field and its bytes.
    pw::Variant fWriteToByteArray(const pw::Variant& v);
    pw::Variant fReadFromByteArray(const pw::Variant& bData, const SerialAllowList* allow = nullptr);

    // The entry's value; when none, DefaultValue if given, else Empty.
    pw::Variant ReadProperty(const pw::Variant& Index, const pw::Variant& DefaultValue = pw::Variant::missing());
    // IProperties: by name as text; vDefault as given (the missing marker
    // included) when there is no such entry.
    pw::Variant ReadProperty(const QString& Name, const pw::Variant& vDefault) override;
    // Appends an entry. An object must be persistable (error 5); a record
    // raises 0x80040000; values that would not read back raise 5.
    bool WriteProperty(const QString& Name, pw::Variant& Value) override;
    using pw::IProperties::WriteProperty;

    QString ToString() override;
    int32_t GetHashCode() const;
    int32_t GetHashcode() override { return GetHashCode(); }
    bool Equals(pw::Variant& Value) override;
    void Rebirth(const pw::Ref<PropBag2>& r);
    pw::Ref<pw::Object> Clone() override;

    // Raises "AddError" (PropName, ErrNum, ErrDesc).
    pw::EventSource& events() { return events_; }

    // IPropertyBag and IErrorLog: what standard objects use while they save
    // into or load from the current child bag.
    void Read(const QString& pszPropName, pw::Variant& pVar, IErrorLog* pErrorLog) override;
    void Write(const QString& pszPropName, pw::Variant& pVar) override;
    void AddError(const QString& pszPropName, const ExcepInfo& pExcepInfo) override;

    // Library-internal.
    void Init(bool bStorePropName, bool bInUnicode);
    void fInitChild(bool bHeader, bool bStorePropName, bool bInUnicode, std::shared_ptr<ObjectList> oObjectList,
                    const pw::Variant& vExtraArg);
    void fSetExtraArg(const pw::Variant& v) { s_.extraArg = v; }
    std::shared_ptr<ObjectList> fObjectList() const { return s_.objectList; }
    void SetfObjectList(std::shared_ptr<ObjectList> list) { s_.objectList = std::move(list); }
    bool fWithHeader() const { return s_.withHeader; }
    void LetfWithHeader(bool v) { s_.withHeader = v; }
    void fSetLibInfos(const std::vector<LibInfo>& t) { s_.libInfos = t; }
    void LetfStorePropName(bool v) { s_.storePropName = v; }
    void LetfInUnicode(bool v) { s_.inUnicode = v; }
    // What reads create when no list is passed to them.
    void fSetAllowList(std::shared_ptr<const SerialAllowList> allow) { s_.allow = std::move(allow); }

    const pw::MemberTable* memberTable() const override;

private:
    struct Codec;
    struct State {
        std::vector<LibInfo> libInfos;
        BagEntries entries;
        pw::Ref<PropBag2> childBag;
        QUuid recordsetClassId = kRecordsetClassId;
        bool withHeader = true;
        bool storePropName = true;
        bool inUnicode = false;
        std::shared_ptr<ObjectList> objectList;
        pw::Variant extraArg;
        std::shared_ptr<const SerialAllowList> allow;
        int depth = 0;  // nesting of this bag's values, for the depth cap
    };

    QByteArray encode();
    // Reads the contents in [begin, end) of bytes, a unit of their own (end
    // offsets count from begin); answers the position after them.
    qsizetype decode(const QByteArray& bytes, qsizetype begin, qsizetype end, const SerialAllowList* allow,
                     bool walkOnly);
    const SerialAllowList* allowFor(const SerialAllowList* given) const { return given ? given : s_.allow.get(); }

    State s_;
    pw::EventSource events_;
};

}  // namespace keelbase
