/*
 * Reads columns of a record set into list-value items, moves a record set to a row that meets a
 * condition, and forwards data-object calls to the object passed in. ListValue turns its argument
 * into items, the items into column names, fetches the rows with one GetRows call and hands each
 * item its column by index. The DataStatic methods share one pattern: Convert casts the argument
 * to IData, and a failed cast yields an empty, false or null result instead of an error. Neither
 * class adds state of its own; what lasts between calls is the record set's current row and what
 * the passed objects keep.
 */
#include "keelbase/data/results/DataStatics.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/QuerySeeds.h"
#include "keelbase/data/query/QueryStatics.h"
#include "keelbase/data/query/modStaticFuncsForCdSt.h"
#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/data/Recordset.h"

#include <cstdlib>

namespace keelbase {

// ---------------------------------------------------------------- RecordsetStatic

namespace {

// The items of a list-value call: one item, or an array of them (raising 13
// for an element that is not one). Empty when the argument is neither.
std::vector<pw::Ref<ListValueSeed>> listValueItemsOf(const pw::Variant& arg)
{
    std::vector<pw::Ref<ListValueSeed>> items;
    if (arg.isObject()) {
        if (auto one = pw::refCast<ListValueSeed>(arg.toObject())) items.push_back(one);
        return items;
    }
    if (!arg.isArray() || arg.array().size() == 0) return items;
    for (const pw::Variant& element : arg.array().items()) {
        // A plain value becomes a null item, so that it meets the same type-mismatch test as an
        // object of the wrong class. The raise leaves no partial list behind.
        auto item = element.isObject() ? pw::refCast<ListValueSeed>(element.toObject()) : pw::Ref<ListValueSeed>();
        if (!item) pw::raise(pw::err::kTypeMismatch);
        items.push_back(item);
    }
    return items;
}

// The item's column: the view name, "_" unless it ends in one, the name.
QString listValueColumnOf(const ListValueSeed& item)
{
    // View "Cust" and property "Name" give "Cust_Name", as does view "Cust_"; an empty view gives
    // "Name". An item without a Prop yields the view prefix alone.
    QString view = item.ViewName();
    if (!view.isEmpty() && !view.endsWith(u'_')) view += u'_';
    return view + (item.Prop() ? item.Prop()->Name() : QString());
}

}  // namespace

bool RecordsetStatic::ListValue(const pw::Variant& ListValueSeedsArr, const pw::Variant& Rs, int32_t Count,
                                int32_t Start, const pw::Variant& sPadLeft, const pw::Variant& sPadRight)
{
    const std::vector<pw::Ref<ListValueSeed>> items = listValueItemsOf(ListValueSeedsArr);
    // Returning here comes before the record set is looked at, so a wrong Rs raises only when
    // there is an item to fill.
    if (items.empty()) return false;
    pw::Ref<pw::data::Recordset> rs = Rs.isObject() ? pw::refCast<pw::data::Recordset>(Rs.toObject()) : nullptr;
    // This stands outside the try below, so a wrong argument reaches the caller while a failing
    // record set does not.
    if (!rs) pw::raise(Rs.isNothing() ? pw::err::kObjectNotSet : pw::err::kTypeMismatch);

    // One name per item in the same order; the loop that hands out results relies on item i being
    // column i of the fetched rows.
    std::vector<pw::Variant> columns;
    for (const auto& item : items) columns.emplace_back(listValueColumnOf(*item));
    pw::Variant rows;
    // An error of the record set leaves rows Empty, which ends in the empty arrays and the false
    // at the bottom.
    try {
        const int32_t count = rs->RecordCount();
        // Only 0 is ruled out, so a negative count still lets Start values from 0 down to -2
        // through.
        if (count != 0) {
            // With 10 rows and Start 3, MoveFirst and Move(2) stand on the third row and GetRows
            // reads on from there. Start 12 fits neither branch, so rows stays Empty. The former
            // current row is not restored.
            if (Start > 0 && count >= Start) {
                rs->MoveFirst();
                rs->Move(Start - 1);
                rows = rs->GetRows(Count, int32_t(pw::data::kStartCurrent), pw::Array::fromList(columns));
            } else if (Start <= 0 && Start >= -2) {
                // Dropping the sign turns -1, 0 and -2 into the start values 1, 0 and 2 that
                // GetRows is given.
                rows = rs->GetRows(Count, int32_t(std::abs(Start)), pw::Array::fromList(columns));
            }
        }
    } catch (const pw::Error&) {
        rows = pw::Variant();
    }
    if (rows.isArray() && rows.array().size() > 0) {
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->LetResult(modFuncs::ListColumnValues(rows, int16_t(i), items[i]->Setting(), sPadLeft, sPadRight));
        return true;
    }
    // Each item gets a fresh empty array, so a result from an earlier call cannot linger when
    // there are no rows.
    for (const auto& item : items) item->LetResult(pw::Variant(pw::Array::sized(pw::vt::Variant, 0, 0)));
    return false;
}

bool RecordsetStatic::Find(const pw::Variant& Rs, const pw::Variant& vCondition, int32_t SearchDirection,
                           const pw::Variant& Start)
{
    // The try spans the cast, the writing of the condition and the search, so a pw::Error from any
    // of them reads as "not found".
    try {
        pw::Ref<pw::data::Recordset> rs = Rs.isObject() ? pw::refCast<pw::data::Recordset>(Rs.toObject()) : nullptr;
        // A condition that cannot be written finds nothing; its empty text
        // would match the current row.
        if (!rs || modStaticFuncsForCdSt::IsRefusedCondition(vCondition)) return false;
        const QString criterion = staticInstance<ConditionStatic>()->ToString(vCondition, pw::qoUseForRs);
        rs->Find(criterion, int32_t(0), SearchDirection, Start);
        // A position of 0 or less counts as standing on no row.
        return rs->AbsolutePosition() > 0;
    } catch (const pw::Error&) {
        return false;
    }
}

bool RecordsetStatic::BindToVsGd(const pw::Variant&, const pw::Variant&, const pw::Variant&) { return false; }

bool RecordsetStatic::IsTypeOf(pw::Variant& o)
{
    return o.isObject() && static_cast<bool>(pw::refCast<pw::data::Recordset>(o.toObject()));
}

const pw::MemberTable* RecordsetStatic::memberTable() const
{
    using pw::bind::member;
    using S = RecordsetStatic;
    // Built on the first call and shared by all instances; the language runs the initialiser of a
    // function-local static once, even with several threads calling.
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("ListValue", member(&S::ListValue))
                                                                 .method("Find", member(&S::Find))
                                                                 .method("BindToVsGd", member(&S::BindToVsGd)));
    return &table;
}

// ---------------------------------------------------------------- DataStatic

namespace {
// An argument that is no object travels on as a null reference, which leaves the response to the
// data object.
pw::Ref<pw::Object> objectArgOf(const pw::Variant& v) { return v.isObject() ? v.toObject() : pw::Ref<pw::Object>(); }
}  // namespace

// This cast is the one check made on o, which is why the methods below test its result before they
// call through it.
pw::Ref<pw::IData> DataStatic::Convert(const pw::Variant& o)
{
    return o.isObject() ? pw::refCast<pw::IData>(o.toObject()) : pw::Ref<pw::IData>();
}

pw::Variant DataStatic::GetValue(const pw::Variant& o, int32_t lProp)
{
    pw::Ref<pw::IData> data = Convert(o);
    return data ? data->GetValue(lProp) : pw::Variant();
}

pw::Variant DataStatic::LetValue(const pw::Variant& o, int32_t lProp, const pw::Variant& Newval)
{
    if (pw::Ref<pw::IData> data = Convert(o)) data->LetValue(lProp, Newval);
    return {};
}

pw::Variant DataStatic::GetValues(const pw::Variant& o, int32_t lProps)
{
    pw::Ref<pw::IData> data = Convert(o);
    return data ? data->GetValues(lProps) : pw::Variant();
}

// Without an IData the && stops before the grid argument is read. The caller cannot tell that
// false from one the object itself returned.
bool DataStatic::ReadFromVsGd(const pw::Variant& o, const pw::Variant& vsGd, int32_t lProps, const QString& sViewName,
                              int32_t lAbsPos)
{
    pw::Ref<pw::IData> data = Convert(o);
    return data && data->ReadFromVsGd(objectArgOf(vsGd), lProps, sViewName, lAbsPos);
}

bool DataStatic::WriteToVsGd(const pw::Variant& o, const pw::Variant& vsGd, int32_t lProps, const QString& sViewName,
                             int32_t lAbsPos)
{
    pw::Ref<pw::IData> data = Convert(o);
    return data && data->WriteToVsGd(objectArgOf(vsGd), lProps, sViewName, lAbsPos);
}

// Properties, view name, position and the on-fly flag pass through unchecked; only the two object
// arguments are unwrapped here.
bool DataStatic::ReadFromRs(const pw::Variant& o, const pw::Variant& Rs, int32_t lProps, const QString& sViewName,
                            int32_t lAbsPos, bool bIsOnFly)
{
    pw::Ref<pw::IData> data = Convert(o);
    return data && data->ReadFromRs(objectArgOf(Rs), lProps, sViewName, lAbsPos, bIsOnFly);
}

bool DataStatic::WriteToRs(const pw::Variant& o, const pw::Variant& Rs, int32_t lProps, const QString& sViewName,
                           int32_t lAbsPos, bool bIsOnFly)
{
    pw::Ref<pw::IData> data = Convert(o);
    return data && data->WriteToRs(objectArgOf(Rs), lProps, sViewName, lAbsPos, bIsOnFly);
}

bool DataStatic::ReadFromQoForm(const pw::Variant& o, const pw::Variant& frm, int32_t lProps, const QString& sViewName)
{
    pw::Ref<pw::IData> data = Convert(o);
    return data && data->ReadFromQoForm(objectArgOf(frm), lProps, sViewName);
}

bool DataStatic::WriteToQoForm(const pw::Variant& o, const pw::Variant& frm, int32_t lProps, const QString& sViewName)
{
    pw::Ref<pw::IData> data = Convert(o);
    return data && data->WriteToQoForm(objectArgOf(frm), lProps, sViewName);
}

// Null can mean that o is no IData or that the object itself returned null.
pw::Ref<pw::Object> DataStatic::GetUpdateSeed(const pw::Variant& o, int32_t lProps, const QString& sViewName)
{
    pw::Ref<pw::IData> data = Convert(o);
    return data ? data->GetUpdateSeed(lProps, sViewName) : pw::Ref<pw::Object>();
}

const pw::MemberTable* DataStatic::memberTable() const
{
    using pw::bind::member;
    using S = DataStatic;
    // Convert is overloaded on const and non-const Variant, so the cast has to name the const
    // form; a bare member pointer would be ambiguous.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Convert", member(static_cast<pw::Ref<pw::IData> (S::*)(const pw::Variant&)>(&S::Convert)))
            .method("GetValue", member(&S::GetValue))
            .method("LetValue", member(&S::LetValue))
            .method("GetValues", member(&S::GetValues))
            .method("ReadFromVsGd", member(&S::ReadFromVsGd))
            .method("WriteToVsGd", member(&S::WriteToVsGd))
            .method("ReadFromRs", member(&S::ReadFromRs))
            .method("WriteToRs", member(&S::WriteToRs))
            .method("ReadFromQoForm", member(&S::ReadFromQoForm))
            .method("WriteToQoForm", member(&S::WriteToQoForm))
            .method("GetUpdateSeed", member(&S::GetUpdateSeed)));
    return &table;
}

}  // namespace keelbase
