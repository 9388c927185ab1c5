/*
 * Offers the shared entry points for making, converting, testing and writing conditions and sorts.
 * New objects, including the null and error ones, are made here and filled through their fInit
 * methods. Conversion, tests and clause writing are passed on to modStaticFuncsForCdSt, with a
 * kind or a Family telling it whether the caller means conditions or sorts. The two classes keep
 * no state of their own in this code, so their calls need no particular order.
 */
#include "keelbase/data/query/QueryStatics.h"

#include "keelbase/data/query/modStaticFuncsForCdSt.h"
#include "platform/Binding.h"

namespace keelbase {

using modStaticFuncsForCdSt::Family;

// ---------------------------------------------------------------- ConditionStatic

pw::Ref<Condition> ConditionStatic::NewCondition(const pw::Variant& sField, const pw::Variant& sFieldInDB,
                                                 int32_t lOperator, const pw::Variant& vValue, int32_t lDataType,
                                                 bool blNeedEncrypt, const QString& sViewName)
{
    auto condition = pw::makeRef<Condition>();
    // With neither name given, the operator, value and remaining arguments are ignored and the
    // Condition keeps its record's defaults. It is not marked null, unlike the one from
    // NullInstance. If just one name is missing, that one is passed on as an empty string.
    if (sField.isMissing() && sFieldInDB.isMissing()) return condition;
    condition->fInit(sField.isMissing() ? QString() : sField.toString(),
                     sFieldInDB.isMissing() ? QString() : sFieldInDB.toString(), lOperator, vValue, lDataType,
                     blNeedEncrypt, sViewName);
    return condition;
}

pw::Ref<Condition> ConditionStatic::NewConditionFrClause(const QString& sClause)
{
    auto condition = pw::makeRef<Condition>();
    condition->fInitEx(sClause);
    return condition;
}

// The shared converter returns a general object, and refCast narrows it. The result is null if
// that object is not a Condition, so callers must check it before use.
pw::Ref<Condition> ConditionStatic::Convert(const pw::Variant& vCd)
{
    return pw::refCast<Condition>(
        modStaticFuncsForCdSt::ConvertToQueryObject(vCd, modStaticFuncsForCdSt::kConditionKind));
}

// The kind constant and the class in the cast have to agree: with another kind the cast would find
// a different class and give null.
pw::Ref<ConditionClause> ConditionStatic::CConditionClause(const pw::Variant& vCdClause)
{
    return pw::refCast<ConditionClause>(
        modStaticFuncsForCdSt::ConvertToQueryObject(vCdClause, modStaticFuncsForCdSt::kConditionClauseKind));
}

bool ConditionStatic::IsCondition(const pw::Variant& vCondition)
{
    return modStaticFuncsForCdSt::IsQueryObjectOfKind(vCondition, modStaticFuncsForCdSt::kConditionKind);
}

bool ConditionStatic::IsConditionClause(const pw::Variant& vConditionClause)
{
    return modStaticFuncsForCdSt::IsQueryObjectOfKind(vConditionClause, modStaticFuncsForCdSt::kConditionClauseKind);
}

bool ConditionStatic::Usable(const pw::Variant& vCondition)
{
    return modStaticFuncsForCdSt::IsUsableValue(vCondition, Family::Condition);
}

// Makes a new object on each call, so a caller that changes it does not affect anyone else's. Both
// marks are set, so IsNull is true as well as IsError.
pw::Ref<Condition> ConditionStatic::ErrorInstance()
{
    auto condition = pw::makeRef<Condition>();
    condition->fInitError();
    return condition;
}

// Takes the same arguments as ToClause but returns text instead of a Clause object. The Family
// argument is what separates it from SortStatic::ToString, so it must stay Condition here.
QString ConditionStatic::ToString(const pw::Variant& vCondition, int32_t lUseFor)
{
    return modStaticFuncsForCdSt::ClauseTextOf(vCondition, lUseFor, Family::Condition);
}

pw::Ref<Clause> ConditionStatic::ToClause(const pw::Variant& vCondition, int32_t lUseFor)
{
    return modStaticFuncsForCdSt::ClauseOf(vCondition, lUseFor, Family::Condition);
}

// Only the null mark is set: IsNull is true, IsError is false and Usable is false. It is returned
// as a plain Object, so a caller that needs the Condition has to cast it.
pw::Ref<pw::Object> ConditionStatic::NullInstance()
{
    auto condition = pw::makeRef<Condition>();
    condition->fInitNull();
    return condition;
}

// The parameter is a non-const reference, but it is only passed on to a const one, so the caller's
// value is not changed.
bool ConditionStatic::IsTypeOf(pw::Variant& o) { return IsCondition(o); }

const pw::MemberTable* ConditionStatic::memberTable() const
{
    using pw::bind::member;
    using S = ConditionStatic;
    // Convert and ToString are overloaded, so the casts pick the version to bind; without them the
    // member pointer would be ambiguous. ErrorInstance is bound as a property rather than a
    // method. NullInstance and IsTypeOf are not listed here.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("NewCondition", member(&S::NewCondition))
            .method("NewConditionFrClause", member(&S::NewConditionFrClause))
            .method("NewConditionClause", member(&S::NewConditionClause))
            .method("Convert", member(static_cast<pw::Ref<Condition> (S::*)(const pw::Variant&)>(&S::Convert)))
            .method("CConditionClause", member(&S::CConditionClause))
            .method("IsCondition", member(&S::IsCondition))
            .method("IsConditionClause", member(&S::IsConditionClause))
            .method("Usable", member(&S::Usable))
            .get("ErrorInstance", member(&S::ErrorInstance))
            .method("ToString", member(static_cast<QString (S::*)(const pw::Variant&, int32_t)>(&S::ToString)))
            .method("ToClause", member(&S::ToClause))
            .method("fToClause", member(&S::fToClause)));
    return &table;
}

// ---------------------------------------------------------------- SortStatic

pw::Ref<Sort> SortStatic::Convert(const pw::Variant& vSt)
{
    // Follows the same path as ConditionStatic::Convert, with the same null result when the
    // converted object is not a Sort.
    return pw::refCast<Sort>(modStaticFuncsForCdSt::ConvertToQueryObject(vSt, modStaticFuncsForCdSt::kSortKind));
}

pw::Ref<SortClause> SortStatic::CSortClause(const pw::Variant& vStClause)
{
    return pw::refCast<SortClause>(
        modStaticFuncsForCdSt::ConvertToQueryObject(vStClause, modStaticFuncsForCdSt::kSortClauseKind));
}

bool SortStatic::IsSort(const pw::Variant& vSort)
{
    // QueryValueKind has its own numbering: a Sort is 3 and a SortClause 4, whereas queryKindOf
    // gives them 2 and 3. The two sets of numbers must not be mixed.
    return modStaticFuncsForCdSt::QueryValueKind(vSort, Family::Sort) == 3;
}

bool SortStatic::IsSortClause(const pw::Variant& vSortClause)
{
    return modStaticFuncsForCdSt::QueryValueKind(vSortClause, Family::Sort) == 4;
}

bool SortStatic::Usable(const pw::Variant& vSort) { return modStaticFuncsForCdSt::IsUsableValue(vSort, Family::Sort); }

// A new object per call, as with the condition's error instance.
pw::Ref<Sort> SortStatic::ErrorInstance()
{
    auto key = pw::makeRef<Sort>();
    key->fInitError();
    return key;
}

QString SortStatic::ToString(const pw::Variant& vSort, int32_t lUseFor)
{
    return modStaticFuncsForCdSt::ClauseTextOf(vSort, lUseFor, Family::Sort);
}

// Family::Sort makes the shared writer treat the value as a sort; the same call with
// Family::Condition serves ConditionStatic::ToClause.
pw::Ref<Clause> SortStatic::ToClause(const pw::Variant& vSort, int32_t lUseFor)
{
    return modStaticFuncsForCdSt::ClauseOf(vSort, lUseFor, Family::Sort);
}

pw::Ref<pw::Object> SortStatic::NullInstance()
{
    auto key = pw::makeRef<Sort>();
    key->fInitNull();
    return key;
}

// Accepts exactly what IsSort accepts, so a value QueryValueKind reports as 4, a SortClause, is
// not of this type.
bool SortStatic::IsTypeOf(pw::Variant& o) { return IsSort(o); }

const pw::MemberTable* SortStatic::memberTable() const
{
    using pw::bind::member;
    using S = SortStatic;
    // As in the condition table, the casts select one overload of Convert and of ToString. The
    // table is built once, on the first call, and then reused.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Convert", member(static_cast<pw::Ref<Sort> (S::*)(const pw::Variant&)>(&S::Convert)))
            .method("CSortClause", member(&S::CSortClause))
            .method("IsSort", member(&S::IsSort))
            .method("IsSortClause", member(&S::IsSortClause))
            .method("Usable", member(&S::Usable))
            .get("ErrorInstance", member(&S::ErrorInstance))
            .method("ToString", member(static_cast<QString (S::*)(const pw::Variant&, int32_t)>(&S::ToString)))
            .method("ToClause", member(&S::ToClause)));
    return &table;
}

}  // namespace keelbase
