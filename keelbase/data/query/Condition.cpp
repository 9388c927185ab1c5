/*
 * Turns a field test or a ready-made text into a Clause with one text for record sets and one for
 * the database. fInit stores a test and fInitEx a text; ToClause checks the names, formats the
 * value and writes both forms, or answers a refusal with an error clause. Append writes its own
 * clause, takes the text of the other side and wraps the joined text as a new string condition, so
 * joins can be chained.
 */
#include "keelbase/data/query/Condition.h"

#include "keelbase/data/query/modStaticFuncsForCdSt.h"

#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/modFuncs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <algorithm>
#include <cstdint>

namespace keelbase {

namespace {
const pw::ClassRegistration conditionClassRegistration{"Keelbase", "Condition",
                                                       [] { return pw::Ref<pw::Object>(pw::makeRef<Condition>()); }};

// Counts on the order of the operator constants: a code above qoLessOrEqual, apart from qoLike,
// can take the list path in ToClause. A new constant placed up there would be treated as a list
// operator too.
bool isListOperator(int32_t op) { return op > pw::qoLessOrEqual && op != pw::qoLike; }

// The comparison text of a single test; a list operator compares each
// element (" = " for IN, " <> " for NOT IN).
QString conditionOperatorText(int32_t op)
{
    switch (op) {
        case pw::qoEqual: return QStringLiteral(" = ");
        case pw::qoGreater: return QStringLiteral(" > ");
        case pw::qoGreaterOrEqual: return QStringLiteral(" >= ");
        case pw::qoNotEqual: return QStringLiteral(" <> ");
        case pw::qoLess: return QStringLiteral(" < ");
        case pw::qoLessOrEqual: return QStringLiteral(" <= ");
        case pw::qoLike: return QStringLiteral(" LIKE ");
        case pw::qoIn: return QStringLiteral(" = ");
        default:
            // A negative code raises an error; any other code without a case of its own, NOT IN
            // among them, compares with " <> ".
            if (op < 0) pw::raise(pw::err::kInvalidUseOfNull);
            return QStringLiteral(" <> ");
    }
}

pw::Ref<Clause> conditionErrorClause(int32_t useFor)
{
    auto clause = pw::makeRef<Clause>();
    clause->fInitError(pw::qoConditionClause, useFor);
    return clause;
}

pw::Ref<Clause> conditionClauseOf(int32_t useFor, const QString& forRs, const QString& forDB)
{
    auto clause = pw::makeRef<Clause>();
    clause->fInit(pw::qoConditionClause, useFor, forRs, forDB);
    return clause;
}

// Indexes and counts of the list form are 16-bit.
void checkListBounds16(const pw::Array& items)
{
    // An upper bound of 32767 is refused as well: 0 to 32766 passes with 32767 elements, while -1
    // to 32766 has 32768 and raises the overflow error. The 64-bit type keeps the subtraction
    // itself from overflowing.
    constexpr int64_t kLow = INT16_MIN, kHigh = INT16_MAX;
    const int64_t lower = items.lbound(1), upper = items.ubound(1);
    if (lower < kLow || upper >= kHigh || upper - lower + 1 > kHigh) pw::raise(pw::err::kOverflow);
}
}  // namespace

// "Orders" and "Orders_" both give "Orders_"; an empty name gives no prefix.
QString viewPrefixOf(const QString& viewName)
{
    if (viewName.isEmpty()) return {};
    return viewName.endsWith(u'_') ? viewName : viewName + u'_';
}

bool namesAreWritable(std::initializer_list<QString> names)
{
    return std::all_of(names.begin(), names.end(),
                       [](const QString& name) { return name.isEmpty() || modFuncs::IsSqlName(name); });
}

const std::vector<Field<ConditionRecord>>& Condition::fields()
{
    using R = ConditionRecord;
    // Field is written with its namespace because the member Condition::Field hides the template
    // of that name inside this function.
    static const std::vector<keelbase::Field<R>> list{
        field(u"IsString"_qs, &R::IsString), field(u"sClause"_qs, &R::sClause),
        field(u"Field"_qs, &R::Field),       field(u"FieldInDB"_qs, &R::FieldInDB),
        field(u"Operator"_qs, &R::Operator), field(u"Value"_qs, &R::Value),
        field(u"DataType"_qs, &R::DataType), field(u"NeedEncrypt"_qs, &R::NeedEncrypt),
        field(u"ViewName"_qs, &R::ViewName), field(u"IsNull"_qs, &R::IsNull),
        field(u"IsError"_qs, &R::IsError)};
    return list;
}

void Condition::fInit(const QString& sField, const QString& sFieldInDB, int32_t lOperator, const pw::Variant& vValue,
                      int32_t lDataType, bool blNeedEncrypt, const QString& sViewName)
{
    record_.Field = sField;
    // With a view, ToClause puts the prefix straight before this name, so quoting it here would
    // put the quotes in the middle: view "v" and field "Order" have to join as v_Order.
    record_.FieldInDB = sViewName.isEmpty() ? modFuncs::QuoteReservedFieldName(sFieldInDB) : sFieldInDB;
    record_.Operator = lOperator;
    record_.Value = vValue;
    record_.DataType = lDataType;
    record_.NeedEncrypt = blNeedEncrypt;
    record_.ViewName = sViewName;
}

bool Condition::fInitEx(const QString& sClause)
{
    record_.IsString = true;
    record_.sClause = sClause.trimmed();
    return true;
}

pw::Ref<Clause> Condition::ToClause(int32_t lUseFor)
{
    const ConditionRecord& r = record_;
    // The error instance (a refused conversion or join) cannot be written;
    // any text it gave would restrict less than was asked.
    if (r.IsError) return conditionErrorClause(lUseFor);
    if (r.IsString) return conditionClauseOf(lUseFor, r.sClause, r.sClause);
    const QString prefix = viewPrefixOf(r.ViewName);
    const QString nameForRs = prefix + r.Field, nameForDB = prefix + r.FieldInDB;
    // Runs before the name check, so a negative operator raises an error here rather than giving
    // an error clause.
    const QString comparison = conditionOperatorText(r.Operator);
    // Names stand unquoted in the text, so only checked names are written.
    if (!namesAreWritable({nameForRs, nameForDB})) return conditionErrorClause(lUseFor);

    QString literalForDB, literalForRs;
    // A list operator with a single value is written as a plain comparison: for the literal 5, IN
    // gives "Id = 5" and NOT IN gives "Id <> 5".
    if (!isListOperator(r.Operator) || !r.Value.isArray()) {
        if (!modFuncs::FormatSqlLiteral(r.Value, r.DataType, r.NeedEncrypt, true, literalForDB, literalForRs))
            return conditionErrorClause(lUseFor);
        return conditionClauseOf(lUseFor, nameForRs + comparison + literalForRs, nameForDB + comparison + literalForDB);
    }

    const pw::Array& items = r.Value.array();
    if (!items.isSized() || items.bounds().front().count == 0) return conditionClauseOf(lUseFor, {}, {});
    checkListBounds16(items);
    const bool in = r.Operator == pw::qoIn;
    QStringList forRs, forDB;
    for (int32_t i = items.lbound(1), last = items.ubound(1); i <= last; ++i) {
        pw::Variant element;
        try {
            element = items.dims() == 1 ? items.get(i) : items.at(i - items.lbound(1));
        } catch (const pw::Error&) {
            return conditionErrorClause(lUseFor);
        }
        // One element that cannot be formatted refuses the whole list. Leaving the 2 out of NOT IN
        // (1,2) would let through rows that were to be kept out.
        if (!modFuncs::FormatSqlLiteral(element, r.DataType, r.NeedEncrypt, true, literalForDB, literalForRs))
            return conditionErrorClause(lUseFor);
        forRs << nameForRs + comparison + literalForRs;
        forDB << literalForDB;
    }
    // For Id and the literals 1 and 2, IN gives "Id = 1 OR Id = 2" for record sets and "Id IN
    // (1,2)" for the database; NOT IN gives "Id <> 1 AND Id <> 2" and "Id NOT IN (1,2)".
    return conditionClauseOf(lUseFor, forRs.join(in ? u" OR "_qs : u" AND "_qs),
                             nameForDB + (in ? u" IN ("_qs : u" NOT IN ("_qs) + forDB.join(u',') + u')');
}

pw::Ref<Condition> Condition::Append(pw::Variant& vCondition, int32_t UseFor, int32_t lRelationshipAlong)
{
    pw::Ref<Clause> ownClause = ToClause(pw::qoUseForDB);
    pw::Variant none = pw::Variant::missing();
    // A refused side makes the join refused: either text alone would select
    // more than the two together.
    if (ownClause->IsError(none) || modStaticFuncsForCdSt::IsRefusedCondition(vCondition)) {
        // The refusal carries on: ToClause answers an error instance with an error clause, so a
        // further Append to this result is refused as well.
        auto refused = pw::makeRef<Condition>();
        refused->fInitError();
        return refused;
    }
    const QString own = ownClause->ToString();
    const QString other =
        modStaticFuncsForCdSt::ClauseTextOf(vCondition, UseFor, modStaticFuncsForCdSt::Family::Condition);
    // An empty side adds nothing, so no AND or OR is left without an operand; two empty sides give
    // an empty text.
    QString joined;
    if (own.isEmpty())
        joined = other;
    else if (other.isEmpty())
        joined = own;
    else
        joined = own + (lRelationshipAlong == pw::qoAnd ? u" AND "_qs : u" OR "_qs) + other;
    // Only the joined text is kept: field, operator and value are not carried over, and ToClause
    // of the result gives the same text for both uses. The condition that Append was called on
    // keeps its own record.
    auto result = pw::makeRef<Condition>();
    result->fInitEx(joined);
    return result;
}

const pw::MemberTable* Condition::memberTable() const
{
    using pw::bind::member;
    using T = Condition;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Field", member(&T::Field))
                                            .get("FieldInDB", member(&T::FieldInDB))
                                            .get("Operator", member(&T::Operator))
                                            .get("Value", member(&T::Value))
                                            .get("DataType", member(&T::DataType))
                                            .get("NeedEncrypt", member(&T::NeedEncrypt))
                                            .get("ViewName", member(&T::ViewName))
                                            .method("Append", member(&T::Append))
                                            .method("ToClause", member(&T::ToClause))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

}  // namespace keelbase
