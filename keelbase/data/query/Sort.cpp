/*
 * Turns sort keys into ordering text, in two versions side by side: one with the names for a
 * record set, one with the names for the database. A Sort is either a field with a direction or a
 * literal text, and its ToClause chooses by the IsString flag once the null and error flags are
 * ruled out. A SortClause keeps references to such keys in order; its ToClause asks each key for a
 * clause, drops the unusable ones and joins the rest. Both classes hold their data in a record
 * that the fields() tables map to and from property bags, so a record read from a bag can have
 * states the init methods would not produce.
 */
#include "keelbase/data/query/Sort.h"

#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/Condition.h"
#include "keelbase/data/query/QueryArrays.h"
#include "keelbase/data/query/modStaticFuncsForCdSt.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration sortClassRegistration{"Keelbase", "Sort",
                                                  [] { return pw::Ref<pw::Object>(pw::makeRef<Sort>()); }};
const pw::ClassRegistration sortClauseClassRegistration{"Keelbase", "SortClause",
                                                        [] { return pw::Ref<pw::Object>(pw::makeRef<SortClause>()); }};

// Stores both texts whatever useFor says; SortClause::ToClause depends on that, as it reads both
// from each key's clause.
pw::Ref<Clause> sortClauseOf(int32_t useFor, const QString& forRs, const QString& forDB)
{
    auto clause = pw::makeRef<Clause>();
    clause->fInit(pw::qoSortClause, useFor, forRs, forDB);
    return clause;
}

}  // namespace

// ---------------------------------------------------------------- Sort

const std::vector<Field<SortRecord>>& Sort::fields()
{
    using R = SortRecord;
    // Built once, on the first call. The lambda is there because the setter of the IsString field
    // must be replaced before the list is made.
    static const std::vector<keelbase::Field<R>> list = [] {
        // A literal flag that is no Boolean leaves the key a field key.
        keelbase::Field<R> literal = field(u"IsString"_qs, &R::IsString);
        literal.set = [](R& r, const pw::Variant& v) {
            try {
                r.IsString = v.toBool();
            } catch (const pw::Error&) {
                r.IsString = false;
            }
        };
        return std::vector<keelbase::Field<R>>{literal,
                                               field(u"sClause"_qs, &R::sClause),
                                               field(u"Field"_qs, &R::Field),
                                               field(u"FieldInDB"_qs, &R::FieldInDB),
                                               field(u"SortType"_qs, &R::SortType),
                                               field(u"ViewName"_qs, &R::ViewName),
                                               field(u"IsNull"_qs, &R::IsNull),
                                               field(u"IsError"_qs, &R::IsError)};
    }();
    return list;
}

// Leaves the literal, null and error flags as they are, so it makes a field key only of a fresh
// Sort. Names are not checked here: the result is true even for a name that ToClause later
// refuses.
bool Sort::fInit(const QString& sField, const QString& sFieldInDB, int32_t lSortType, const QString& sViewName)
{
    record_.Field = sField;
    // Brackets are added only without a view; with one, ToClause puts the view prefix in front of
    // the bare name. Field is stored as given in both cases.
    record_.FieldInDB = sViewName.isEmpty() ? modFuncs::QuoteReservedFieldName(sFieldInDB) : sFieldInDB;
    record_.SortType = lSortType;
    record_.ViewName = sViewName;
    return true;
}

// Trimming makes a text of blanks empty, and IsNull() then reports the literal as null.
bool Sort::fInitEx(const QString& sClause)
{
    record_.sClause = sClause.trimmed();
    record_.IsString = true;
    return true;
}

bool Sort::fInitNull()
{
    record_.IsNull = true;
    return true;
}

bool Sort::fInitError()
{
    // An error key is a null key too, so code that only asks IsNull() also passes over it.
    record_.IsNull = record_.IsError = true;
    return true;
}

void Sort::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    if (op) return ReadProperties(*op);
    ValueClass::ReadProperties(op);
    // Set after the base call, so that nothing the base does to SortType outlives it.
    record_.SortType = pw::qoAscending;
}

void Sort::ReadProperties(pw::IProperties& op)
{
    ValueClass::ReadProperties(op);
    try {
        // Asks the bag again with the missing Variant as the default, because the record alone
        // cannot tell an absent SortType from a stored one.
        if (op.ReadProperty(u"SortType"_qs, pw::Variant::missing()).isMissing()) record_.SortType = pw::qoAscending;
    } catch (const pw::Error&) {
        record_.SortType = pw::qoAscending;
    }
}

bool Sort::IsNull()
{
    if (record_.IsNull) return true;
    if (record_.IsString) return record_.sClause.isEmpty();
    // One name is enough: Field "Name" with an empty FieldInDB is not null.
    return record_.Field.isEmpty() && record_.FieldInDB.isEmpty();
}

bool Sort::IsError(pw::Variant& oErrInfos)
{
    handOutEmptyErrInfos(oErrInfos);
    return record_.IsError;
}

// Looks at flags and empty texts only. A key whose name the check refuses still counts as usable
// here; the refusal shows first in the clause from ToClause.
bool Sort::Usable(pw::Variant& oErrInfos)
{
    handOutEmptyErrInfos(oErrInfos);
    return !IsNull() && !record_.IsError;
}

pw::Ref<Clause> Sort::ToClause(int32_t lUseFor)
{
    auto clause = pw::makeRef<Clause>();
    // Tests the flags and not IsNull(), so a literal without text passes on and gives a clause
    // with two empty texts.
    if (record_.IsNull || record_.IsError) {
        clause->fInitNull(pw::qoSortClause, lUseFor);
        return clause;
    }
    // No direction is added to a literal: its own text has to carry ASC or DESC, and SortType is
    // ignored.
    if (record_.IsString) return sortClauseOf(lUseFor, record_.sClause, record_.sClause);
    const QString prefix = viewPrefixOf(record_.ViewName);
    const QString nameForRs = prefix + record_.Field, nameForDB = prefix + record_.FieldInDB;
    // Names stand unquoted in the text, so only checked names are written.
    if (!namesAreWritable({nameForRs, nameForDB})) {
        clause->fInitError(pw::qoSortClause, lUseFor);
        return clause;
    }
    // Any value other than qoAscending sorts descending. With an empty prefix and Field "Name",
    // the record set text becomes "Name ASC ", trailing blank included.
    const QString direction = record_.SortType == pw::qoAscending ? u" ASC "_qs : u" DESC "_qs;
    return sortClauseOf(lUseFor, nameForRs + direction, nameForDB + direction);
}

pw::Ref<Sort> Sort::Append(pw::Variant& vSort, int32_t UseFor)
{
    // This key always gives its database text; UseFor applies to the other sort alone.
    const QString own = ToClause(pw::qoUseForDB)->ToString();
    const QString other = modStaticFuncsForCdSt::ClauseTextOf(vSort, UseFor, modStaticFuncsForCdSt::Family::Sort);
    // "a" and "b" give "a, b". If one side is empty the other stands alone without a comma, and
    // two empty sides give an empty literal, which is a null sort. Neither input is changed.
    QString joined = own.isEmpty() ? other : other.isEmpty() ? own : own + u", "_qs + other;
    auto result = pw::makeRef<Sort>();
    result->fInitEx(joined);
    return result;
}

const pw::MemberTable* Sort::memberTable() const
{
    using pw::bind::member;
    using T = Sort;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Field", member(&T::Field))
                                            .get("FieldInDB", member(&T::FieldInDB))
                                            .get("SortType", member(&T::SortType))
                                            .get("ViewName", member(&T::ViewName))
                                            .method("Append", member(&T::Append))
                                            .method("ToClause", member(&T::ToClause))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

// ---------------------------------------------------------------- SortClause

const std::vector<Field<SortClauseRecord>>& SortClause::fields()
{
    using R = SortClauseRecord;
    static const std::vector<keelbase::Field<R>> list{
        field(u"Count"_qs, &R::Count),
        {u"Items"_qs, [](const R& r) { return queryArrayOf(r.Items, pw::vt::Variant); },
         [](R& r, const pw::Variant& v) {
             // Only sorts are kept; a damaged bag must not make the count lie.
             r.Items.clear();
             for (const pw::Variant& item : queryArrayItems<pw::Variant>(v))
                 if (item.isObject() && pw::refCast<Sort>(item.toObject())) r.Items.push_back(item);
             // Replaces the Count read by the field listed before it: a bag that claims 5 but
             // brings 3 sorts ends with 3.
             r.Count = static_cast<int32_t>(r.Items.size());
         },
         [](const R& r) { return r.Count != 0; }, [](const R& r) { return r.Count != 0; }}};
    return list;
}

void SortClause::appendKey(const pw::Ref<keelbase::Sort>& key)
{
    // Brings the list to Count entries first, so the new key lands at index Count. With Count 3
    // and only 2 items, the gap is filled by an empty Variant, which Item() reports as a null
    // sort; surplus items are cut off.
    record_.Items.resize(static_cast<size_t>(record_.Count));
    record_.Items.emplace_back(pw::Ref<pw::Object>(key));
    ++record_.Count;
}

// The Sort object itself is stored, not a copy, so a later change to it shows in this list. On
// false the list is unchanged.
bool SortClause::Append(pw::Variant& vSort)
{
    if (vSort.isString()) return fInitEx(vSort.toString());
    pw::Ref<keelbase::Sort> key = vSort.isObject() ? pw::refCast<keelbase::Sort>(vSort.toObject()) : nullptr;
    if (!key) return false;
    appendKey(key);
    return true;
}

bool SortClause::AppendEx(const QString& sField, const QString& sFieldInDB, int32_t lSortType)
{
    auto key = pw::makeRef<keelbase::Sort>();
    // The empty view name makes fInit bracket a reserved database name.
    key->fInit(sField, sFieldInDB, lSortType, QString());
    appendKey(key);
    return true;
}

// Adds a literal key to the list; unlike Sort::fInitEx it replaces nothing.
bool SortClause::fInitEx(const QString& sClause)
{
    auto key = pw::makeRef<keelbase::Sort>();
    key->fInitEx(sClause);
    appendKey(key);
    return true;
}

// Index counts from 0. The result is never a null reference, which lets ToClause call through it
// without a test.
pw::Ref<keelbase::Sort> SortClause::Item(int32_t Index) const
{
    if (Index >= 0 && Index < record_.Count && static_cast<size_t>(Index) < record_.Items.size()) {
        const pw::Variant& item = record_.Items[static_cast<size_t>(Index)];
        if (pw::Ref<keelbase::Sort> key = item.isObject() ? pw::refCast<keelbase::Sort>(item.toObject()) : nullptr)
            return key;
    }
    auto null = pw::makeRef<keelbase::Sort>();
    null->fInitNull();
    return null;
}

pw::Ref<Clause> SortClause::ToClause(int32_t lUseFor)
{
    QStringList forRs, forDB;
    for (int32_t i = 0; i < record_.Count; ++i) {
        pw::Ref<Clause> clause = Item(i)->ToClause(lUseFor);
        pw::Variant none = pw::Variant::missing();
        // A null key or one with a refused name drops out without notice, and the remaining keys
        // still form the list.
        if (!clause->Usable(none)) continue;
        forRs << clause->UseForRs();
        forDB << clause->UseForDB();
    }
    // Keys giving "a ASC " and "b DESC " join to "a ASC ,b DESC ".
    return sortClauseOf(lUseFor, forRs.join(u','), forDB.join(u','));
}

const pw::MemberTable* SortClause::memberTable() const
{
    using pw::bind::member;
    using T = SortClause;
    // Item has the default dispatch id, so a script can index the list object directly.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .method("Append", member(&T::Append))
                                            .method("AppendEx", member(&T::AppendEx))
                                            .get("Count", member(&T::Count))
                                            .method("ToClause", member(&T::ToClause))
                                            .get("Item", member(&T::Item), pw::DISPID_VALUE)
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

}  // namespace keelbase
