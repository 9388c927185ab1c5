/*
 * Declares the entry points for conditions and sorts that take a Variant: callers hand in a value
 * of unchecked type and get back a typed object, a Boolean, a text or a Clause. Neither class adds
 * data members of its own. The overrides tie each family to StaticClass, and the generic Convert
 * forwards to the typed one, so both ways of converting share one implementation.
 */
#pragma once
// The static classes of the condition and sort families (Lib.Condition and
// Lib.Sort, one per thread): creation, conversion, tests and the clause of
// any value of the family. Each is also its class's IClass descriptor.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/Sort.h"

namespace keelbase {

class KEELBASE_API ConditionStatic : public StaticClass {
public:
    ConditionStatic() : StaticClass(QStringLiteral("Condition")) {}

    // A value left out arrives as the missing Variant, which stays distinct from an empty text
    // passed on purpose.
    pw::Ref<Condition> NewCondition(const pw::Variant& sField, const pw::Variant& sFieldInDB, int32_t lOperator = 0,
                                    const pw::Variant& vValue = pw::Variant::missing(), int32_t lDataType = 0,
                                    bool blNeedEncrypt = false, const QString& sViewName = {});
    pw::Ref<Condition> NewConditionFrClause(const QString& sClause);
    pw::Ref<ConditionClause> NewConditionClause() { return pw::makeRef<ConditionClause>(); }
    pw::Ref<Condition> Convert(const pw::Variant& vCd);
    pw::Ref<ConditionClause> CConditionClause(const pw::Variant& vCdClause);
    bool IsCondition(const pw::Variant& vCondition);
    bool IsConditionClause(const pw::Variant& vConditionClause);
    bool Usable(const pw::Variant& vCondition);
    pw::Ref<Condition> ErrorInstance();
    // Declaring this overload hides every ToString of the base by name, so the using declaration
    // below brings them back.
    QString ToString(const pw::Variant& vCondition, int32_t lUseFor = pw::qoUseForDB);
    pw::Ref<Clause> ToClause(const pw::Variant& vCondition, int32_t lUseFor = pw::qoUseForDB);
    pw::Ref<Clause> fToClause(const pw::Variant& vCondition, int32_t lUseFor = pw::qoUseForDB)
    {
        return ToClause(vCondition, lUseFor);
    }

    using StaticClass::ToString;
    pw::Ref<pw::Object> NewInstance() override { return pw::makeRef<Condition>(); }
    pw::Ref<pw::Object> NullInstance() override;
    bool WithInstanceMember() override { return true; }
    bool IsTypeOf(pw::Variant& o) override;
    // The cast picks the const overload. A plain Convert(o) on a mutable Variant would match this
    // override best and recurse without end.
    pw::Ref<pw::Object> Convert(pw::Variant& o) override { return Convert(static_cast<const pw::Variant&>(o)); }

    const pw::MemberTable* memberTable() const override;
};

class KEELBASE_API SortStatic : public StaticClass {
public:
    SortStatic() : StaticClass(QStringLiteral("Sort")) {}

    pw::Ref<Sort> Convert(const pw::Variant& vSt);
    // Always a list: a new empty one where a null or error list would be due.
    pw::Ref<SortClause> CSortClause(const pw::Variant& vStClause);
    bool IsSort(const pw::Variant& vSort);
    bool IsSortClause(const pw::Variant& vSortClause);
    bool Usable(const pw::Variant& vSort);
    pw::Ref<Sort> ErrorInstance();
    QString ToString(const pw::Variant& vSort, int32_t lUseFor = pw::qoUseForDB);
    pw::Ref<Clause> ToClause(const pw::Variant& vSort, int32_t lUseFor = pw::qoUseForDB);

    using StaticClass::ToString;
    // A default Sort has neither names nor literal text, so its IsNull() is already true although
    // its null flag is not set.
    pw::Ref<pw::Object> NewInstance() override { return pw::makeRef<Sort>(); }
    pw::Ref<pw::Object> NullInstance() override;
    bool WithInstanceMember() override { return true; }
    bool IsTypeOf(pw::Variant& o) override;
    // As in ConditionStatic, the const cast keeps this override from calling itself.
    pw::Ref<pw::Object> Convert(pw::Variant& o) override { return Convert(static_cast<const pw::Variant&>(o)); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
