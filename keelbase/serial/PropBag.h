#pragma once
// PropBag: the first-format property bag ("EMPB" contents). The same named
// values, lookup and persistence interfaces as PropBag2, encoded with
// fixed-width fields and UTF-16 texts, with no object list: objects are
// written inline, or once into a side bag that the entries refer to by a
// "{Obj}" key. The core library's own classes and the HTTP multipart values
// use it.

#include "keelbase/core/Api.h"
#include "keelbase/serial/BagEntries.h"

#include <unordered_map>
#include <vector>

namespace keelbase {

class KEELBASE_API PropBag : public BagFace<PropBag> {
public:
    static constexpr const char16_t* kSource = u"QoSerializationLib.PropBag";

    // A "{Obj}" text resolves through the side bag.
    pw::Variant ReadProperty(const pw::Variant& Index, const pw::Variant& DefaultValue = pw::Variant::missing());
    pw::Variant ReadProperty(const QString& Name, const pw::Variant& vDefault) override;
    // With a side bag, an object is stored there once and the entry holds
    // its "{Obj}" key.
    bool WriteProperty(const QString& Name, pw::Variant& Value) override;
    using pw::IProperties::WriteProperty;

    QString ToString() override;

    // Library-internal.
    pw::Ref<PropBag> fSideBag() const { return s_.sideBag; }
    void SetfSideBag(const pw::Ref<PropBag>& bag) { s_.sideBag = bag; }

    const pw::MemberTable* memberTable() const override;

private:
    friend class BagFace<PropBag>;
    struct Codec;
    struct State : BagState<PropBag> {
        pw::Ref<PropBag> sideBag;
    };

    QByteArray encode();
    // Reads the contents in [begin, end) of bytes; answers the position after them.
    qsizetype decode(const QByteArray& bytes, qsizetype begin, qsizetype end, const SerialAllowList* allow);
    // As a side bag: the key number of an object, by identity, 1, 2, ... in
    // the order met; 0 for Nothing.
    int32_t objectNumber(const pw::Ref<pw::Object>& o);

    State s_;
    std::vector<pw::Ref<pw::Object>> numbered_;
    std::unordered_map<const pw::Object*, int32_t> numbers_;
};

}  // namespace keelbase
