#pragma once
// Carriers that pair a property descriptor with a setting and a view name
// and bring a result back: an aggregate value (AggregateSeed) or the list
// of a column's values (ListValueSeed). They are stored with the
// property's ProgID, found again in the reading thread's libraries.

#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/metadata/qoProps.h"
#include "keelbase/data/query/NullErrorMarks.h"

namespace keelbase {

struct KEELBASE_API AggregateSeedRecord {
    pw::Ref<qoProp> Prop;
    int32_t Setting = 2;
    QString ViewName;
    pw::Variant Result;
    pw::Variant DefaultValue;
    bool IsNull = false;
    bool IsError = false;
};

class KEELBASE_API AggregateSeed : public ValueClass<AggregateSeed, AggregateSeedRecord>,
                                   public NullErrorMarks<AggregateSeed> {
public:
    static constexpr const char16_t* kClassName = u"AggregateSeed";
    static const std::vector<Field<AggregateSeedRecord>>& fields();

    pw::Ref<qoProp> Prop() const { return record_.Prop; }
    int32_t Setting() const { return record_.Setting; }
    QString ViewName() const { return record_.ViewName; }
    pw::Variant Result() const { return record_.Result; }
    void LetResult(const pw::Variant& v) { record_.Result = v; }
    pw::Variant DefaultValue() const { return record_.DefaultValue; }

    // Library-internal. Without a default (missing or Empty) the property's
    // own default, else one by its data type; 91 when that needs a property
    // and there is none.
    bool fInit(const pw::Ref<qoProp>& oProp, int32_t lSetting, const pw::Variant& vDefaultValue,
               const QString& sViewName);
    bool fInitNull();
    bool fInitError();

    const AggregateSeedRecord& stateRecord() const { return record_; }
    const pw::MemberTable* memberTable() const override;
};

struct KEELBASE_API ListValueSeedRecord {
    pw::Ref<qoProp> Prop;
    int32_t Setting = 0;
    QString ViewName;
    pw::Variant Result;  // a zero-based array once filled
    bool IsNull = false;
    bool IsError = false;
};

class KEELBASE_API ListValueSeed : public ValueClass<ListValueSeed, ListValueSeedRecord>, public virtual pw::IUsable {
public:
    static constexpr const char16_t* kClassName = u"ListValueSeed";
    static const std::vector<Field<ListValueSeedRecord>>& fields();

    pw::Ref<qoProp> Prop() const { return record_.Prop; }
    int32_t Setting() const { return record_.Setting; }
    QString ViewName() const { return record_.ViewName; }
    pw::Variant Result() const { return record_.Result; }
    void LetResult(const pw::Variant& v) { record_.Result = v; }

    // Null also without a property.
    bool Usable(pw::Variant& oErrInfos) override;
    bool IsNull() override { return record_.IsNull || !record_.Prop; }
    bool IsError(pw::Variant& oErrInfos) override;

    // Library-internal.
    bool fInit(const pw::Ref<qoProp>& oProp, int32_t lSetting, const QString& sViewName);
    bool fInitNull();
    bool fInitError();

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
