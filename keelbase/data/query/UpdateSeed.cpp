/*
 * Collects pairs of column and value and writes them as the SET part of an UPDATE or the column
 * and VALUES lists of an INSERT. Append and AppendEx do the checking up front: updateColumnOf
 * settles the column, the value is formatted as a SQL literal, and fAppend then stores both texts.
 * The clause methods only put the stored texts together. The pairs lie in two parallel lists, so
 * an index must mean the same pair in both, and readers stop at the shorter list.
 */
#include "keelbase/data/query/UpdateSeed.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/VarTypeStatic.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/data/query/Condition.h"
#include "keelbase/data/query/QueryArrays.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration updateSeedClassRegistration{"Keelbase", "UpdateSeed",
                                                        [] { return pw::Ref<pw::Object>(pw::makeRef<UpdateSeed>()); }};

// The column text: the view prefix and the name, or the name bracketed
// when reserved; empty when it would not pass the name check.
std::optional<QString> updateColumnOf(const QString& name, const pw::Variant& viewName)
{
    const QString view = viewName.isMissing() ? QString() : viewName.toString();
    const QString column = view.isEmpty() ? modFuncs::QuoteReservedFieldName(name) : viewPrefixOf(view) + name;
    // An empty column skips the check and comes back as an empty text; nullopt is kept for a
    // refused name.
    if (!column.isEmpty() && !modFuncs::IsSqlName(column)) return std::nullopt;
    return column;
}

bool flagOf(const pw::Variant& v) { return !v.isMissing() && v.toBool(); }

std::vector<QString> updateTextsFrom(const pw::Variant& v)
{
    std::vector<QString> texts;
    for (const pw::Variant& item : queryArrayItems<pw::Variant>(v)) texts.push_back(item.toString());
    return texts;
}
}  // namespace

const std::vector<Field<UpdateSeedRecord>>& UpdateSeed::fields()
{
    using R = UpdateSeedRecord;
    // One helper serves both text lists. Its inner lambdas copy the member pointer, because the
    // static list outlives this call.
    auto texts = [](QString name, std::vector<QString> R::*member) {
        return keelbase::Field<R>{std::move(name),
                                  [member](const R& r) { return queryArrayOf(r.*member, pw::vt::String); },
                                  [member](R& r, const pw::Variant& v) { r.*member = updateTextsFrom(v); },
                                  [](const R& r) { return r.Count != 0; }, [](const R& r) { return r.Count != 0; }};
    };
    static const std::vector<keelbase::Field<R>> list{
        field(u"Count"_qs, &R::Count), texts(u"DataSources"_qs, &R::DataSources), texts(u"Values"_qs, &R::Values)};
    return list;
}

bool UpdateSeed::fAppend(const QString& sColumn, const QString& sValue)
{
    // A damaged record read from a bag must not misalign the pairs.
    record_.DataSources.resize(static_cast<size_t>(record_.Count));
    // With Count 2, three columns and one value, the columns are cut to 2 and the values filled up
    // to 2 with an empty text, so the new pair gets index 2 in both lists.
    record_.Values.resize(static_cast<size_t>(record_.Count));
    record_.DataSources.push_back(sColumn);
    record_.Values.push_back(sValue);
    ++record_.Count;
    return true;
}

// Each check comes before fAppend, so a false result leaves the seed unchanged.
bool UpdateSeed::Append(const QString& sDataSource, int32_t lDataType, const pw::Variant& vValue,
                        const pw::Variant& bNeedEncrypt, const pw::Variant& sViewName)
{
    const QString name = sDataSource.trimmed();
    if (name.isEmpty()) return false;
    std::optional<QString> column = updateColumnOf(name, sViewName);
    if (!column) return false;
    QString literal, filterLiteral;
    // Only literal is stored; filterLiteral is a second output of the call that is not used here.
    if (!modFuncs::FormatSqlLiteral(vValue, lDataType, flagOf(bNeedEncrypt), true, literal, filterLiteral))
        return false;
    return fAppend(*column, literal);
}

bool UpdateSeed::AppendEx(const QString& sDataSource, int32_t lDataType, const QString& sValue,
                          const pw::Variant& bNeedEncrypt, const pw::Variant& sViewName)
{
    std::optional<QString> column = updateColumnOf(sDataSource, sViewName);
    if (!column) return false;
    // Encoding happens once, here, for every data type. The format calls below therefore pass
    // false where Append passes the encryption flag.
    const QString text = flagOf(bNeedEncrypt) ? modFuncs::EncodeValue(sValue) : sValue;
    QString literal, filterLiteral;
    switch (lDataType) {
        case modFuncs::kCategoryText:
        case modFuncs::kCategoryText2:
        case modFuncs::kCategoryDate:
            if (!modFuncs::FormatSqlLiteral(pw::Variant(text), lDataType, false, true, literal, filterLiteral))
                return false;
            break;
        case modFuncs::kCategoryNumber:
            // Checked and written as Append writes it: the text becomes SQL.
            if (!text.isEmpty() &&
                !modFuncs::FormatSqlLiteral(pw::Variant(text), lDataType, false, true, literal, filterLiteral))
                return false;
            break;
        case modFuncs::kCategoryBoolean: {
            pw::Variant value(text);
            const int32_t category = modFuncs::DatabaseCategory();
            if (category == 1) {
                // Text that is not numeric raises a type mismatch, whereas the other refusals in
                // this method return false.
                if (!staticInstance<VarTypeStatic>()->IsNumericEx(value)) pw::raise(pw::err::kTypeMismatch);
                if (!modFuncs::FormatSqlLiteral(value, modFuncs::kCategoryNumber, false, true, literal, filterLiteral))
                    return false;
                // Drops the sign, so a literal of -1 is stored as 1.
                if (literal.startsWith(u'-')) literal.remove(0, 1);
            } else if (category == 0) {
                if (!modFuncs::FormatSqlLiteral(value, lDataType, false, true, literal, filterLiteral)) return false;
            } else {
                // A Boolean is written for database categories 0 and 1; any other category refuses
                // the pair.
                return false;
            }
            break;
        }
        default: return false;
    }
    return fAppend(*column, literal);
}

// Builds a new seed with this seed's pairs first, then those of oSeed; both sources stay as they
// are. A null oSeed gives a plain copy. A column present in both appears twice, as duplicates are
// not merged.
pw::Ref<UpdateSeed> UpdateSeed::Join(const pw::Ref<UpdateSeed>& oSeed)
{
    auto joined = pw::makeRef<UpdateSeed>();
    for (const UpdateSeed* from : {static_cast<const UpdateSeed*>(this), static_cast<const UpdateSeed*>(oSeed.get())}) {
        if (!from) continue;
        const UpdateSeedRecord& r = from->record_;
        // The smallest of the three sizes counts: 3 columns, 2 values and Count 5 give 2 pairs. A
        // negative Count is raised to 0 before the cast, which would otherwise turn it into a huge
        // number and take it out of the comparison.
        for (size_t i = 0, n = std::min({r.DataSources.size(), r.Values.size(), size_t(std::max(r.Count, 0))}); i < n;
             ++i)
            joined->fAppend(r.DataSources[i], r.Values[i]);
    }
    return joined;
}

QString UpdateSeed::ToUpdataClause(const pw::Variant&) const
{
    QStringList pairs;
    for (size_t i = 0, n = std::min(record_.DataSources.size(), record_.Values.size()); i < n; ++i)
        pairs << record_.DataSources[i] + u" = "_qs + record_.Values[i];
    // Pairs a, 1 and b, 2 give " SET a = 1 , b = 2 ". An empty seed still yields the keyword with
    // nothing after it, so a complete statement needs at least one pair.
    return u" SET "_qs + pairs.join(u" , "_qs) + u' ';
}

QString UpdateSeed::ToInsertClause(const pw::Variant&) const
{
    const size_t n = std::min(record_.DataSources.size(), record_.Values.size());
    QStringList columns, values;
    for (size_t i = 0; i < n; ++i) {
        columns << record_.DataSources[i];
        values << record_.Values[i];
    }
    // The same pairs give " ( a , b ) VALUES ( 1 , 2 )". Columns and values match by position
    // alone, hence the single loop that fills both lists.
    return u" ( "_qs + columns.join(u" , "_qs) + u" ) VALUES ( "_qs + values.join(u" , "_qs) + u" )"_qs;
}

const pw::MemberTable* UpdateSeed::memberTable() const
{
    using pw::bind::member;
    using T = UpdateSeed;
    // fAppend is not listed here, since it stores its texts without the checks of Append and
    // AppendEx.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .method("Append", member(&T::Append))
                                            .method("AppendEx", member(&T::AppendEx))
                                            .method("Join", member(&T::Join))
                                            .method("ToUpdataClause", member(&T::ToUpdataClause))
                                            .method("ToInsertClause", member(&T::ToInsertClause))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

}  // namespace keelbase
