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

#include "keelbase/core/Api.h"
#include "keelbase/serial/BagEntries.h"
#include "keelbase/serial/ValueCodec.h"
#include "keelbase/serial/modSerializeFuncs.h"

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace keelbase {

// The objects met in one top-level write or read, in pre-order; child bags
// share it. Writing finds repeats by identity through the map.
struct KEELBASE_API ObjectList {
    // A read holds only the objects back-references can name (16-bit
    // positions), and counts the records past them.
    std::vector<pw::Ref<pw::Object>> items;
    size_t recordsRead = 0;
    std::unordered_map<const pw::Object*, int32_t> positions;
    // Elements without bytes of their own that this read may still make.
    int64_t bytelessBudget = codec::kBytelessBudget;
    // What each stored class name (keyed by its stored bytes) makes, found
    // once a read: a page holds thousands of objects of a few classes.
    struct BytesHash {
        using is_transparent = void;
        size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
    };
    std::unordered_map<std::string, modSerializeFuncs::ClassByName, BytesHash, std::equal_to<>> classes;
    // The entries of classes found last, looked at first: a page cycles
    // through a few classes, and a few short names compare for less than
    // one is hashed and found.
    std::array<std::pair<std::string_view, const modSerializeFuncs::ClassByName*>, 8> recentClasses{};
    size_t nextRecentClass = 0;
};

struct KEELBASE_API LibInfo {
    QString name;
    QString alias;
};

class KEELBASE_API PropBag2 : public BagFace<PropBag2> {
public:
    static constexpr const char16_t* kSource = u"QoSerializationLib.PropBag2";

    void RegisterLibInfo(const QString& sName, const QString& sAliasName);
    bool StorePropName() const { return s_.storePropName; }
    bool InUnicode() const { return s_.inUnicode; }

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
    const pw::Variant* FindProperty(const QString& Name, pw::Variant& holder) override;
    // Appends an entry. An object must be persistable (error 5); a record
    // raises 0x80040000; values that would not read back raise 5.
    bool WriteProperty(const QString& Name, pw::Variant& Value) override;
    using pw::IProperties::WriteProperty;

    QString ToString() override;

    // Reads contents through a window (LetContents reads an array the same
    // way): a large page item is walked without being held whole.
    void readContents(codec::ByteWindow& window, const SerialAllowList* allow = nullptr);

    // The contents to be read out a piece at a time (long texts are
    // encoded only as reading reaches them).
    codec::WrittenBytes contentsWritten();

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

    const pw::MemberTable* memberTable() const override;

private:
    friend class BagFace<PropBag2>;
    struct Codec;
    struct State : BagState<PropBag2> {
        std::vector<LibInfo> libInfos;
        bool withHeader = true;
        bool storePropName = true;
        bool inUnicode = false;
        std::shared_ptr<ObjectList> objectList;
        pw::Variant extraArg;
    };

    QByteArray encode();
    // Appends the contents to w, a unit of their own (end offsets count
    // from where they start).
    void encodeInto(codec::ByteWriter& w);
    // Reads the contents in [begin, end) of bytes, a unit of their own (end
    // offsets count from begin); answers the position after them.
    qsizetype decode(const QByteArray& bytes, qsizetype begin, qsizetype end, const SerialAllowList* allow);
    qsizetype decode(codec::ByteWindow& window, qsizetype begin, qsizetype end, const SerialAllowList* allow,
                     bool walkOnly = false);

    State s_;
};

}  // namespace keelbase
