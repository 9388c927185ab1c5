#pragma once
// PropBag: the first-format property bag ("EMPB" contents). The same named
// values, lookup and persistence interfaces as PropBag2, encoded with
// fixed-width fields and UTF-16 texts, with no object list: objects are
// written inline, or once into a side bag that the entries refer to by a
// "{Obj}" key. The core library's own classes and the HTTP multipart values
// use it.

#include "interfaces/Persistence.h"
#include "keelbase/serial/BagEntries.h"
#include "keelbase/serial/SerialAllowList.h"
#include "keelbase/serial/StandardObjects.h"
#include "platform/Events.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace keelbase {

class PropBag : public virtual pw::IProperties,
                public virtual pw::IObject,
                public virtual pw::ICloneable,
                public virtual IPropertyBag,
                public virtual IErrorLog {
public:
    static constexpr const char16_t* kSource = u"QoSerializationLib.PropBag";

    void Clear() { s_.entries.items.clear(); }
    void Remove(const pw::Variant& Index);
    void RemoveAt(int32_t Index) { Remove(pw::Variant(Index)); }
    int32_t Count() override { return s_.entries.count(); }
    int32_t IndexOf(const pw::Variant& Index) { return s_.entries.indexOf(Index); }
    bool Contains(const pw::Variant& sName) override { return IndexOf(sName) >= 0; }

    pw::Variant Contents();
    void ReadContents(pw::Variant& bDataTo, int32_t lPosWriteIn);
    void LetContents(const pw::Variant& Newval, const SerialAllowList* allow = nullptr);
    pw::Ref<pw::SystemStream> ContentsStream();
    void LetContentsStream(const pw::Ref<pw::SystemStream>& Newval, const SerialAllowList* allow = nullptr);
    void SetContentsStream(const pw::Ref<pw::SystemStream>& Newval, const SerialAllowList* allow = nullptr)
    {
        LetContentsStream(Newval, allow);
    }

    // A "{Obj}" text resolves through the side bag.
    pw::Variant ReadProperty(const pw::Variant& Index, const pw::Variant& DefaultValue = pw::Variant::missing());
    pw::Variant ReadProperty(const QString& Name, const pw::Variant& vDefault) override;
    // With a side bag, an object is stored there once and the entry holds
    // its "{Obj}" key.
    bool WriteProperty(const QString& Name, pw::Variant& Value) override;
    using pw::IProperties::WriteProperty;

    QString ToString() override;
    int32_t GetHashCode() const;
    int32_t GetHashcode() override { return GetHashCode(); }
    bool Equals(pw::Variant& Value) override;
    void Rebirth(const pw::Ref<PropBag>& r);
    pw::Ref<pw::Object> Clone() override;

    pw::EventSource& events() { return events_; }

    void Read(const QString& pszPropName, pw::Variant& pVar, IErrorLog* pErrorLog) override;
    void Write(const QString& pszPropName, pw::Variant& pVar) override;
    void AddError(const QString& pszPropName, const ExcepInfo& pExcepInfo) override;

    // Library-internal.
    pw::Ref<PropBag> fSideBag() const { return s_.sideBag; }
    void SetfSideBag(const pw::Ref<PropBag>& bag) { s_.sideBag = bag; }
    void fSetAllowList(std::shared_ptr<const SerialAllowList> allow) { s_.allow = std::move(allow); }

    const pw::MemberTable* memberTable() const override;

private:
    struct Codec;
    struct State {
        BagEntries entries;
        pw::Ref<PropBag> childBag;
        QUuid recordsetClassId = kRecordsetClassId;
        pw::Ref<PropBag> sideBag;
        std::shared_ptr<const SerialAllowList> allow;
        int depth = 0;
    };

    QByteArray encode();
    // Reads the contents in [begin, end) of bytes; answers the position after them.
    qsizetype decode(const QByteArray& bytes, qsizetype begin, qsizetype end, const SerialAllowList* allow);
    const SerialAllowList* allowFor(const SerialAllowList* given) const { return given ? given : s_.allow.get(); }
    // As a side bag: the key number of an object, by identity, 1, 2, ... in
    // the order met; 0 for Nothing.
    int32_t objectNumber(const pw::Ref<pw::Object>& o);

    State s_;
    std::vector<pw::Ref<pw::Object>> numbered_;
    std::unordered_map<const pw::Object*, int32_t> numbers_;
    pw::EventSource events_;
};

}  // namespace keelbase
