/*
 * Holds error records, lists of them and a result that carries such a list beside a value, and
 * publishes all three to late-bound callers through member tables. A list search goes through
 * IndexOf, which turns an index, key, source or number into a position or -1; Item and LetItem
 * build on that answer. A miss is no error: reading gives a fresh null record and writing does
 * nothing. Raise turns a stored record into a thrown pw::Error.
 */
#include "keelbase/core/ErrInfo.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <cmath>
#include <optional>

namespace keelbase {

namespace {
// These three objects sit at namespace scope, so they are constructed during static
// initialization. Each lambda converts its new object to a plain Object reference, which gives all
// factories the same return type.
const pw::ClassRegistration errInfoClass{"Keelbase", "ErrInfo",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<ErrInfo>()); }};
const pw::ClassRegistration errInfosClass{"Keelbase", "ErrInfos",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<ErrInfos>()); }};
const pw::ClassRegistration resultClass{"Keelbase", "Result",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<Result>()); }};

// The text of a value that has one; Null, objects, arrays and error values have none.
std::optional<QString> textOf(const pw::Variant& v)
{
    // Filters out the kinds that cannot match a text before converting, so a search by key or
    // source with one of them ends as a miss.
    if (v.isNull() || v.isObject() || v.isArray() || v.isError() || v.type() == pw::vt::Record) return std::nullopt;
    return v.toString();
}

// Only an omitted argument takes the fallback; an argument that was passed is used even when its
// text is empty.
QString textOr(const pw::Variant& v, const QString& fallback) { return v.isMissing() ? fallback : v.toString(); }
}  // namespace

// ---------------------------------------------------------------- ErrInfo

const std::vector<Field<ErrInfoRecord>>& ErrInfo::fields()
{
    using R = ErrInfoRecord;
    // Pairs each field's text name with its place in the record; built on the first call and
    // shared by all instances.
    static const std::vector<Field<R>> list{field(u"Key"_qs, &R::Key), field(u"Number"_qs, &R::Number),
                                            field(u"Source"_qs, &R::Source), field(u"Description"_qs, &R::Description),
                                            field(u"IsNull"_qs, &R::IsNull)};
    return list;
}

void ErrInfo::Raise(const pw::Variant& lNumber, const pw::Variant& sSource, const pw::Variant& sDescription,
                    const pw::Variant&, const pw::Variant&)
{
    // Each omitted argument is filled from this record on its own, so a caller can replace the
    // description alone and keep the stored number and source. The last two parameters are
    // accepted but not used.
    int32_t number = lNumber.isMissing() ? record_.Number : lNumber.toLong();
    throw pw::Error(number, textOr(sSource, record_.Source), textOr(sDescription, record_.Description));
}

// Overwrites the four descriptive fields and leaves IsNull as it was.
void ErrInfo::fInit(const QString& Key, int32_t Number, const QString& Source, const QString& Description)
{
    record_.Key = Key;
    record_.Number = Number;
    record_.Source = Source;
    record_.Description = Description;
}

const pw::MemberTable* ErrInfo::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .method("Clear", member(&ErrInfo::Clear))
                                            .get("Key", member(&ErrInfo::Key))
                                            .let("Key", member(&ErrInfo::LetKey))
                                            .get("Number", member(&ErrInfo::Number))
                                            .let("Number", member(&ErrInfo::LetNumber))
                                            .get("Source", member(&ErrInfo::Source))
                                            .let("Source", member(&ErrInfo::LetSource))
                                            .get("Description", member(&ErrInfo::Description))
                                            .let("Description", member(&ErrInfo::LetDescription))
                                            .method("Raise", member(&ErrInfo::Raise))));
    return &table;
}

// ---------------------------------------------------------------- ErrInfos

const std::vector<Field<ErrInfosRecord>>& ErrInfos::fields()
{
    using R = ErrInfosRecord;
    static const std::vector<Field<R>> list{itemsField<R>(), countField<R>(), field(u"IsNull"_qs, &R::IsNull)};
    return list;
}

void ErrInfos::Append(const pw::Variant& sKey, const pw::Variant& lNumber, const pw::Variant& sSource,
                      const pw::Variant& sDescription)
{
    auto record = pw::makeRef<ErrInfo>();
    // Omitted arguments become an empty text or the number 0, so the new record takes nothing from
    // records already in the list.
    record->fInit(textOr(sKey, {}), lNumber.isMissing() ? 0 : lNumber.toLong(), textOr(sSource, {}),
                  textOr(sDescription, {}));
    Add(record);
}

int32_t ErrInfos::IndexOf(const pw::Variant& Index, int32_t GetVIA)
{
    const int32_t count = Count();
    // Comes before any look at Index, so an empty list answers -1 even for an object, which would
    // raise 13 in a filled one.
    if (count == 0) return -1;
    // Answers the lowest matching position, so the earliest of several records with the same key,
    // source or number wins. Slots without a record are skipped.
    auto firstWhere = [&](auto matches) {
        for (int32_t i = 0; i < count; ++i)
            if (auto record = itemAt(i); record && matches(*record)) return i;
        return -1;
    };
    switch (GetVIA) {
        case qoViaIndex: {
            if (Index.isNull()) return -1;
            if (Index.isObject()) pw::raise(pw::err::kTypeMismatch);
            double at = Index.toDouble();  // raises 13 for a text that is no number
            // The range is tested on the unrounded number. In a list of three, -0.4 and 2.2 both
            // miss although they would round to valid positions, while 0.5 gives 0 and 1.5 gives
            // 2, since halves go to the even neighbour.
            if (at < 0 || at > count - 1) return -1;
            // 2.6 in a list of three rounds to 3: past the end, so a miss.
            double position = pw::roundHalfEven(at);
            return position <= count - 1 ? static_cast<int32_t>(position) : -1;
        }
        case qoViaKey:
        case qoViaSource: {
            std::optional<QString> text = textOf(Index);
            if (!text) return -1;
            return firstWhere([&](ErrInfo& r) {
                // Keys and sources match regardless of letter case, unlike the keys of Hashtable.
                return (GetVIA == qoViaKey ? r.Key() : r.Source()).compare(*text, Qt::CaseInsensitive) == 0;
            });
        }
        case qoViaNumber:
            if (!Index.isNumber()) return -1;  // a text never equals a number
            // Compared as a Double rather than converted to Long first, so 5.5 is not rounded into
            // a match with 6.
            return firstWhere([&](ErrInfo& r) { return r.Number() == Index.toDouble(); });
        // An unknown search mode counts as a miss, not as an error.
        default: return -1;
    }
}

pw::Ref<ErrInfo> ErrInfos::Item(const pw::Variant& Index, int32_t GetVIA)
{
    int32_t at = IndexOf(Index, GetVIA);
    // The record given on a miss is not part of the list, so changes made to it are not kept
    // there.
    return at < 0 ? itemOnMiss() : itemAt(at);
}

void ErrInfos::LetItem(const pw::Variant& Index, const pw::Ref<ErrInfo>& o, int32_t GetVIA)
{
    int32_t at = IndexOf(Index, GetVIA);
    // Assigns through LetValue of the record already in the slot, so the list keeps the same
    // object there and others holding it see the change.
    if (at >= 0) items()[size_t(at)]->LetValue(pw::Variant(o));
}

pw::Ref<ErrInfo> ErrInfos::itemOnMiss()
{
    auto record = pw::makeRef<ErrInfo>();
    record->fInitNull();
    return record;
}

const pw::MemberTable* ErrInfos::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .get("AllKeys", member(&ErrInfos::AllKeys))
            .get("Keys", member(&ErrInfos::Keys))
            .method("Add", member(static_cast<int32_t (ErrInfos::*)(const pw::Ref<ErrInfo>&)>(&ErrInfos::Add)))
            .method("Append", member(&ErrInfos::Append))
            .get("Item", pw::MemberCall([](pw::Object& self, pw::Args& args) -> pw::Variant {
                     if (args.empty() || args.size() > 2) pw::raise(pw::err::kWrongArgumentCount);
                     int32_t via = args.size() == 2 && !args[1].isMissing() ? args[1].toLong() : qoViaIndex;
                     return pw::Variant(dynamic_cast<ErrInfos&>(self).Item(args[0], via));
                 }),
                 pw::DISPID_VALUE)
            .get("Count", member(static_cast<int32_t (ErrInfos::*)()>(&ErrInfos::Count)))
            .method("RemoveAt", member(static_cast<void (ErrInfos::*)(int32_t)>(&ErrInfos::RemoveAt)))
            .method("Clear", member(static_cast<void (ErrInfos::*)()>(&ErrInfos::Clear)))));
    return &table;
}

// ---------------------------------------------------------------- Result

const std::vector<Field<ResultRecord>>& Result::fields()
{
    using R = ResultRecord;
    static const std::vector<Field<R>> list{field(u"ErrorInfos"_qs, &R::ErrorInfos), field(u"Value"_qs, &R::Value),
                                            field(u"IsNull"_qs, &R::IsNull)};
    return list;
}

const pw::MemberTable* Result::memberTable() const
{
    using pw::bind::member;
    // ErrorInfos can only be read here. Value has separate let and set entries, so assigning a
    // plain value and assigning an object reach different methods.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("ErrorInfos", member(&Result::ErrorInfos))
                                            .get("Value", member(&Result::Value))
                                            .let("Value", member(&Result::LetValue))
                                            .set("Value", member(&Result::SetValue))));
    return &table;
}

}  // namespace keelbase
