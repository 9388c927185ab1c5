/*
 * Keeps an ordered list of condition and text entries and writes it as a single Clause. The
 * appending methods all go through appendEntry, which grows the four parallel arrays and the
 * counters together, so index i means the same entry in each array. ToClause walks the entries in
 * order, asks each Condition for its own clause and joins the results with relation texts and
 * parentheses. Item looks only at the Condition entries. The field list saves and restores the
 * same record, and since a restored record may have arrays of unequal length, both walks stop at
 * the shortest one.
 */
#include "keelbase/data/query/ConditionClause.h"

#include "keelbase/data/query/QueryArrays.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <algorithm>

namespace keelbase {

namespace {
const pw::ClassRegistration conditionClauseClassRegistration{
    "Keelbase", "ConditionClause", [] { return pw::Ref<pw::Object>(pw::makeRef<ConditionClause>()); }};

// Any other relation, such as the 0 AppendString gives its repeated entries, becomes a single
// space. ToClause writes the relation before the first entry too, so a list holding only a
// condition A joined by qoAnd builds " AND A".
QString conditionListRelationText(int32_t relation)
{
    if (relation == pw::qoAnd) return QStringLiteral(" AND ");
    if (relation == pw::qoOr) return QStringLiteral(" OR ");
    return QStringLiteral(" ");
}

// A read bag can hold arrays of different lengths; only whole entries count.
size_t wholeEntriesOf(const ConditionClauseRecord& r)
{
    // Sizes 3, 3, 2 and 3 give 2: the third entry is not read, and an index below the result is
    // valid in all four arrays.
    return std::min({r.Conditions.size(), r.RelationshipAlongs.size(), r.Parentheses.size(), r.IsConditions.size()});
}

// Code 1 opens before the entry, 2 closes after it and 3 does both, wrapping that one entry. Any
// other code writes no parenthesis.
bool conditionListOpens(int32_t code) { return code == 1 || code == 3; }
bool conditionListCloses(int32_t code) { return code == 2 || code == 3; }

// Ties one of the parallel arrays to a stored array of the given element type. The two closing
// predicates are the write and read conditions, and both look at EntryCount.
template <class T>
Field<ConditionClauseRecord> entryArrayField(QString name, std::vector<T> ConditionClauseRecord::*member,
                                             uint16_t elementType)
{
    using R = ConditionClauseRecord;
    return {std::move(name), [member, elementType](const R& r) { return queryArrayOf(r.*member, elementType); },
            [member](R& r, const pw::Variant& v) { r.*member = queryArrayItems<T>(v); },
            [](const R& r) { return r.EntryCount != 0; }, [](const R& r) { return r.EntryCount != 0; }};
}
}  // namespace

// Count stands first because the conditions on all the other fields test EntryCount, which must
// already be restored when they are evaluated. The stored "Count" is the number of all entries;
// the number the Count() method returns is stored as "CdCount".
const std::vector<Field<ConditionClauseRecord>>& ConditionClause::fields()
{
    using R = ConditionClauseRecord;
    static const std::vector<keelbase::Field<R>> list = [] {
        auto whenEntries = [](keelbase::Field<R> f) {
            f.writeIf = f.readIf = [](const R& r) { return r.EntryCount != 0; };
            return f;
        };
        return std::vector<keelbase::Field<R>>{
            field(u"Count"_qs, &R::EntryCount),
            entryArrayField(u"Conditions"_qs, &R::Conditions, pw::vt::Variant),
            entryArrayField(u"RelationshipAlongs"_qs, &R::RelationshipAlongs, pw::vt::Long),
            entryArrayField(u"Parentheses"_qs, &R::Parentheses, pw::vt::Long),
            entryArrayField(u"IsConditions"_qs, &R::IsConditions, pw::vt::Boolean),
            whenEntries(field(u"CdCount"_qs, &R::CdCount)),
            whenEntries(field(u"IsNull"_qs, &R::IsNull)),
            whenEntries(field(u"IsError"_qs, &R::IsError))};
    }();
    return list;
}

// The only place that adds entries. An element pushed to one array but not to the others would
// shift the meaning of every later index.
void ConditionClause::appendEntry(const pw::Variant& item, bool isCondition, int32_t relation, int32_t parentheses)
{
    record_.Conditions.push_back(item);
    record_.RelationshipAlongs.push_back(relation);
    record_.Parentheses.push_back(parentheses);
    record_.IsConditions.push_back(isCondition);
    ++record_.EntryCount;
    // Text entries are left out of this counter, so Count() matches the range of indexes Item can
    // find.
    if (isCondition) ++record_.CdCount;
}

// Adds text that stays outside Count() and Item. With an empty text, relation qoAnd, parenthesis
// code 1 and a count of 2, ToClause later writes " AND ( (": the second entry has relation 0 and
// so only a space. This is how a group can be opened or closed without a condition.
bool ConditionClause::AppendString(int32_t lRelationshipAlong, const QString& sClause, int32_t lParentheses,
                                   int32_t lParenthesesCount)
{
    // Without parentheses exactly one entry is added, and lParentheses is ignored. It needs a
    // positive relation; otherwise nothing is appended and the result is false.
    if (lParenthesesCount <= 0) {
        if (lRelationshipAlong <= 0) return false;
        appendEntry(pw::Variant(sClause), false, lRelationshipAlong, pw::qoNoParentheses);
        return true;
    }
    for (int32_t i = 0; i < lParenthesesCount; ++i)
        appendEntry(pw::Variant(sClause), false, i == 0 && lRelationshipAlong > 0 ? lRelationshipAlong : 0,
                    lParentheses);
    return true;
}

// Unlike AppendString, a text given here is wrapped in a Condition, so it counts in Count(), can
// be fetched with Item and is written through its own ToClause. A Condition object is held by
// reference, so a later change to it shows in this list.
bool ConditionClause::Append(pw::Variant& vCondition, int32_t lRelationshipAlong, int32_t lParentheses)
{
    pw::Ref<Condition> condition;
    if (vCondition.isString()) {
        condition = pw::makeRef<Condition>();
        condition->fInitEx(vCondition.toString());
    } else if (vCondition.isObject()) {
        condition = pw::refCast<Condition>(vCondition.toObject());
    }
    if (!condition) return false;
    appendEntry(pw::Variant(pw::Ref<pw::Object>(condition)), true, lRelationshipAlong, lParentheses);
    return true;
}

// Succeeds whatever it is given: a name or value that cannot be written is not reported here but
// turns the whole list into the error clause in ToClause.
bool ConditionClause::AppendEx(const QString& sField, const QString& sFieldInDB, int32_t lOperator,
                               const pw::Variant& vValue, int32_t lDataType, bool blNeedEncrypt,
                               int32_t lRelationshipAlong, int32_t lParentheses)
{
    auto condition = pw::makeRef<Condition>();
    condition->fInit(sField, sFieldInDB, lOperator, vValue, lDataType, blNeedEncrypt, QString());
    appendEntry(pw::Variant(pw::Ref<pw::Object>(condition)), true, lRelationshipAlong, lParentheses);
    return true;
}

// Adds to whatever the list already holds; it does not clear earlier entries.
bool ConditionClause::fInitEx(const QString& sClause)
{
    auto condition = pw::makeRef<Condition>();
    condition->fInitEx(sClause);
    appendEntry(pw::Variant(pw::Ref<pw::Object>(condition)), true, pw::qoAnd, pw::qoNoParentheses);
    return true;
}

// Index is zero-based and counts Condition entries only. For the entries text, A, text, B, Item(1)
// is B. A negative index matches nothing, because seen starts at 0.
pw::Ref<Condition> ConditionClause::Item(int32_t Index) const
{
    int32_t seen = 0;
    for (size_t i = 0, n = wholeEntriesOf(record_); i < n; ++i) {
        if (!record_.IsConditions[i]) continue;
        if (seen++ == Index) {
            const pw::Variant& item = record_.Conditions[i];
            if (pw::Ref<Condition> condition = item.isObject() ? pw::refCast<Condition>(item.toObject()) : nullptr)
                return condition;
            // The position was found but a restored slot holds something other than a Condition,
            // so the caller gets the null Condition rather than a neighbouring entry.
            break;
        }
    }
    auto null = pw::makeRef<Condition>();
    null->fInitNull();
    return null;
}

// Builds the record-set and the database text side by side, whatever lUseFor says. A joined by
// qoAnd with code 1, followed by B joined by qoOr with code 2, gives " AND (A OR B)" in each.
pw::Ref<Clause> ConditionClause::ToClause(int32_t lUseFor)
{
    QString forRs, forDB;
    const ConditionClauseRecord& r = record_;
    // An entry that cannot be written (a refused value or name, an error
    // list) makes the whole list the error clause: leaving the entry out
    // would widen what the list selects.
    auto refused = [lUseFor] {
        auto clause = pw::makeRef<Clause>();
        clause->fInitError(pw::qoConditionClause, lUseFor);
        return clause;
    };
    if (r.IsError) return refused();
    for (size_t i = 0, n = wholeEntriesOf(r); i < n; ++i) {
        const int32_t code = r.Parentheses[i];
        QString entryRs, entryDB;
        if (r.IsConditions[i]) {
            const pw::Variant& item = r.Conditions[i];
            pw::Ref<Condition> condition = item.isObject() ? pw::refCast<Condition>(item.toObject()) : nullptr;
            if (!condition) return refused();
            pw::Ref<Clause> clause = condition->ToClause(lUseFor);
            pw::Variant none = pw::Variant::missing();
            // The error test has to come before the usability test: an entry in error must end the
            // walk, whereas one that is merely unusable is passed over.
            if (clause->IsError(none)) return refused();
            if (!clause->Usable(none)) continue;
            entryRs = clause->UseForRs();
            entryDB = clause->UseForDB();
        } else {
            // The stored text restricts the query too; leaving it out would
            // widen the result.
            entryRs = entryDB = r.Conditions[i].toString();
        }
        const QString before =
            conditionListRelationText(r.RelationshipAlongs[i]) + (conditionListOpens(code) ? u"("_qs : QString());
        const QString after = conditionListCloses(code) ? u")"_qs : QString();
        forRs += before + entryRs + after;
        forDB += before + entryDB + after;
    }
    auto clause = pw::makeRef<Clause>();
    // Each written entry adds at least the space of its relation to both texts, so an empty forRs
    // means that no entry was written at all, and testing one of the two is enough.
    if (forRs.isEmpty())
        clause->fInit(pw::qoConditionClause, lUseFor, {}, {});
    else
        clause->fInit(pw::qoConditionClause, lUseFor, forRs, forDB);
    return clause;
}

const pw::MemberTable* ConditionClause::memberTable() const
{
    using pw::bind::member;
    using T = ConditionClause;
    // Built on the first call and shared by all instances. Item is registered under DISPID_VALUE,
    // which makes it the default member. Usable, IsNull and IsError are inherited from
    // NullErrorMarks, so their member pointers have the base's type and T must be named
    // explicitly.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .method("AppendString", member(&T::AppendString))
                                            .method("Append", member(&T::Append))
                                            .method("AppendEx", member(&T::AppendEx))
                                            .get("Count", member(&T::Count))
                                            .get("Item", member(&T::Item), pw::DISPID_VALUE)
                                            .method("ToClause", member(&T::ToClause))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

}  // namespace keelbase
