/*
 * Keeps the property descriptors of a data class in a numbered list and writes caption, select and
 * group-by texts for a mask of positions. IndexOf turns a position, identifier, key or object into
 * a position, and look-up, replacement and removal by value go through it. The list builders first
 * ask rememberedAt for an earlier answer; otherwise selectedPositions decodes the mask and
 * remember stores the finished text. Remembered texts hold only for the present order of entries,
 * so methods that change the entries call forgetLists. After a read, afterRead links the
 * descriptors again and sifts the stored texts.
 */
#include "keelbase/data/metadata/qoProps.h"

#include "keelbase/core/LanguageStatic.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/core/pLibs.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <climits>
#include <cmath>

namespace keelbase {

namespace {
const pw::ClassRegistration qoPropsClass{"Keelbase", "qoProps",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<qoProps>()); }};

// Marks of the remembered lists: "1" select, "2" group by; caption lists
// have marks of their own, which start with "0".
const QString kSelectMark = QStringLiteral("1");
const QString kGroupbyMark = QStringLiteral("2");
// columnList writes an alias with this text and isWellFormedColumnList splits at it again, so both
// must go on using the one constant, two spaces in front included.
const QString kAsText = QStringLiteral("  As ");

// Only the 16- and 32-bit integer types count. IndexOf therefore answers -1 for a text "2" or a
// floating-point 2 given as a position or identifier, instead of converting it.
bool isPlainInteger(const pw::Variant& v) { return v.type() == pw::vt::Integer || v.type() == pw::vt::Long; }

// |v| of a 16- or 32-bit integer; the most negative 32-bit value has none.
int32_t absoluteOf(const pw::Variant& v)
{
    int32_t n = v.toLong();
    // Negating this value would overflow a signed integer, which C++ leaves undefined, so the
    // error is raised before the sign is touched.
    if (n == INT32_MIN) pw::raise(pw::err::kOverflow);
    return n < 0 ? -n : n;
}

// The underscore is added only where it is lacking, so "V" and "V_" both give "V_" and share one
// remembered list. An empty name stays empty, which columnList takes as a request without a view.
QString viewPrefixOf(const QString& viewName)
{
    if (viewName.isEmpty() || viewName.endsWith(u'_')) return viewName;
    return viewName + u'_';
}

// Raises with the offending name in the message. columnList calls it for the view, the field, the
// property name and the joined name.
void requireSqlName(const QString& name)
{
    if (!modFuncs::IsSqlName(name))
        pw::raise(pw::err::kInvalidCall, QStringLiteral("qoProps"), QStringLiteral("Not a column name: ") + name);
}

// Splits at the separators outside square brackets; ok is false when a
// bracket does not close.
QStringList splitOutsideBrackets(const QString& text, const QString& separator, bool& ok)
{
    // A bracketed name may hold the separator itself: "a,[b,c],d" split at "," gives "a", "[b,c]"
    // and "d". The separator must not be empty, because i would then stop advancing.
    QStringList parts;
    ok = true;
    bool inBrackets = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size();) {
        QChar c = text[i];
        if (inBrackets) {
            if (c == u']') inBrackets = false;
            ++i;
        } else if (c == u'[') {
            inBrackets = true;
            ++i;
        } else if (QStringView(text).mid(i).startsWith(separator)) {
            parts << text.mid(start, i - start);
            i += separator.size();
            start = i;
        } else {
            ++i;
        }
    }
    if (inBrackets) ok = false;
    // The rest after the last separator is added in every case, so the result has at least one
    // part: a text without a separator comes back whole, and one that ends in a separator ends in
    // an empty part.
    parts << text.mid(start);
    return parts;
}

// Whether a stored select (withAliases) or group-by list is one the builders
// could have written: entries of checked names, in a select list each
// optionally followed by "  As " and a checked name.
bool isWellFormedColumnList(const QString& text, bool withAliases)
{
    // The builders write an empty text when all selected descriptors are of the object category,
    // so an empty list is well formed.
    if (text.isEmpty()) return true;
    bool ok = false;
    const QStringList entries = splitOutsideBrackets(text, QStringLiteral(","), ok);
    if (!ok) return false;
    for (const QString& entry : entries) {
        QStringList sides = splitOutsideBrackets(entry, kAsText, ok);
        // Two sides are allowed only in a select list: "Num  As Amount" splits into "Num" and
        // "Amount", while in a group-by list the same entry has one side too many and the whole
        // text is refused.
        if (!ok || sides.size() > (withAliases ? 2 : 1)) return false;
        for (const QString& side : sides)
            if (!modFuncs::IsSqlName(side)) return false;
    }
    return true;
}

template <class T>
pw::Variant arrayOf(const std::vector<T>& values, uint16_t kind)
{
    std::vector<pw::Variant> items(values.begin(), values.end());
    return toVariantArray(items, kind);
}

pw::Variant textArrayOf(const QStringList& texts)
{
    std::vector<pw::Variant> items(texts.begin(), texts.end());
    return toVariantArray(items, pw::vt::String);
}

QStringList textsIn(const pw::Variant& v)
{
    QStringList texts;
    for (const pw::Variant& e : fromVariantArray(v)) texts << e.toString();
    return texts;
}
}  // namespace

const std::vector<Field<qoPropsRecord>>& qoProps::fields()
{
    using R = qoPropsRecord;
    // Made once: every read and write walks this list.
    static const std::vector<Field<R>> list = [] {
        // The details are written only for a list with entries, and the four arrays only when
        // something is remembered. On reading, Items cannot be asked, since it is itself filled
        // under this condition; readCount stands in for it.
        auto whenItems = [](const R& r) { return !r.Items.empty(); };
        auto whenCountRead = [](const R& r) { return r.readCount != 0; };
        auto whenLists = [](const R& r) { return !r.Items.empty() && r.mCount != 0; };
        auto whenListsRead = [](const R& r) { return r.readCount != 0 && r.mCount != 0; };
        auto afterItems = [&](Field<R> f) {
            f.writeIf = whenItems;
            f.readIf = whenCountRead;
            return f;
        };
        auto withLists = [&](Field<R> f) {
            f.writeIf = whenLists;
            f.readIf = whenListsRead;
            return f;
        };
        // The class is stored as the text of its ToString, and reading finds it again through
        // ClassStatic. The condition on expired leaves the field out when there is no living
        // class, so that the getter does not raise.
        Field<R> parent{
            u"ParentProgID"_qs,
            [](const R& r) {
                pw::Ref<pw::IClass> cls = r.parent.lock();
                if (!cls) pw::raise(pw::err::kObjectNotSet);
                return pw::Variant(cls->ToString());
            },
            [](R& r, const pw::Variant& v) { r.parent = staticInstance<ClassStatic>()->GetClass(v.toString()); },
            [](const R& r) { return !r.parent.expired(); },
            {}};
        // The order counts on reading: the conditions of later fields ask readCount and mCount, so
        // the count stands before the items and mCount before the four arrays.
        return std::vector<Field<R>>{
            parent,
            countField<R>(),
            afterItems(itemsField<R>()),
            afterItems(field(u"PrimaryKey"_qs, &R::PrimaryKey)),
            afterItems(field(u"DirectlineCount"_qs, &R::DirectlineCount)),
            afterItems(field(u"lPropsAll"_qs, &R::lPropsAll)),
            afterItems(field(u"mCount"_qs, &R::mCount)),
            withLists({u"mCombinedIDs"_qs,
                       [](const R& r) { return arrayOf(r.mCombinedIDs, pw::vt::Long); },
                       [](R& r, const pw::Variant& v) {
                           std::vector<int32_t> ids;
                           for (const pw::Variant& e : fromVariantArray(v)) ids.push_back(e.toLong());
                           r.mCombinedIDs = std::move(ids);
                       },
                       {},
                       {}}),
            withLists({u"mLists"_qs,
                       [](const R& r) { return textArrayOf(r.mLists); },
                       [](R& r, const pw::Variant& v) { r.mLists = textsIn(v); },
                       {},
                       {}}),
            withLists({u"mMarks"_qs,
                       [](const R& r) { return textArrayOf(r.mMarks); },
                       [](R& r, const pw::Variant& v) { r.mMarks = textsIn(v); },
                       {},
                       {}}),
            withLists({u"mViewNames"_qs,
                       [](const R& r) { return textArrayOf(r.mViewNames); },
                       [](R& r, const pw::Variant& v) { r.mViewNames = textsIn(v); },
                       {},
                       {}}),
        };
    }();
    return list;
}

// ---------------------------------------------------------------- key rule

int32_t qoProps::IndexOf(const pw::Variant& Value, int32_t lVIA)
{
    const int32_t count = Count();
    auto position = [&](int32_t at) { return at >= 0 && at < count ? at : -1; };
    switch (lVIA) {
        // The sign is dropped in this mode too, so -2 asks for position 2. A position at or past
        // the count is a miss.
        case qoPropsViaPosition:
            if (!isPlainInteger(Value)) return -1;
            return position(absoluteOf(Value));
        // An identifier is the bit of a position in a mask, so the position is its base-2
        // logarithm: 8 gives 3, and so does -8. A value with several bits goes to the nearest
        // exponent: 5 (about 2.32) gives 2, 6 (about 2.58) gives 3.
        case qoPropsViaID: {
            if (!isPlainInteger(Value)) return -1;
            int32_t id = absoluteOf(Value);
            // The logarithm of 0 is not defined.
            if (id == 0) pw::raise(pw::err::kInvalidCall);
            return position(id == 1 ? 0 : int32_t(std::lround(std::log2(double(id)))));
        }
        case qoPropsViaKey: {
            // These kinds are sorted out before toString, so they are plain misses and never reach
            // the conversion to text.
            if (Value.isObject() || Value.isNull() || Value.isArray() || Value.isMissing() || Value.isError())
                return -1;
            const QString key = Value.toString();
            // The key stored in the entry is compared, without regard to case. Add does not refuse
            // a duplicate key, and of several equal ones the lowest position is found.
            for (int32_t i = 0; i < count; ++i)
                if (items()[size_t(i)]->Key().toString().compare(key, Qt::CaseInsensitive) == 0) return i;
            return -1;
        }
        case qoPropsViaObject: {
            auto prop = itemIn(Value);
            if (!prop) return -1;
            // Identity counts here, not content: another descriptor with the same name is a miss.
            for (int32_t i = 0; i < count; ++i)
                if (itemAt(i).get() == prop.get()) return i;
            return -1;
        }
        default: return -1;
    }
}

// A miss gives Nothing, but errors of IndexOf pass through: identifier 0 raises kInvalidCall and
// the most negative 32-bit value kOverflow.
pw::Ref<qoProp> qoProps::Item(const pw::Variant& Index, int32_t lVIA)
{
    int32_t at = IndexOf(Index, lVIA);
    return at < 0 ? nullptr : itemAt(at);
}

// ---------------------------------------------------------------- changes

int32_t qoProps::Add(const pw::Ref<qoProp>& o)
{
    if (!o) return -1;
    // Identifiers are 32-bit signed: index 31 has none.
    if (Count() >= 31) pw::raise(pw::err::kOverflow);
    const int32_t at = Count();
    o->LetfIndex(at);
    o->LetfParent(pw::Ref<qoProps>(this));
    items().push_back(KeyValuePair::make(keyOf(*o), pw::Variant(o)));
    // Bit n stands for position n: three calls on a new list make it 1 | 2 | 4 = 7.
    // selectedPositions needs this mask to turn a negative selection into its complement.
    record_.lPropsAll |= int32_t(1) << at;
    forgetLists();
    return at;
}

// Index must name an existing entry, and o goes in front of it. Nothing as o, or an Index outside
// 0 to Count() - 1, leaves the list unchanged, so this method does not append.
void qoProps::Insert(int32_t Index, const pw::Ref<qoProp>& o)
{
    if (!o || Index < 0 || Index >= Count()) return;
    items().insert(items().begin() + Index, KeyValuePair::make(keyOf(*o), pw::Variant(o)));
    forgetLists();
}

void qoProps::LetItem(const pw::Variant& Index, const pw::Ref<qoProp>& o, int32_t lVIA)
{
    int32_t at = IndexOf(Index, lVIA);
    if (at < 0) return;
    // The entry keeps its position and its stored key; only the value is exchanged. Nothing is not
    // turned away here, unlike in Add and Insert.
    items()[size_t(at)]->LetValue(pw::Variant(o));
    forgetLists();
}

// Index is an identifier, not a position: 4 replaces the entry at position 2. If itemIn finds no
// descriptor in RHS, the list stays as it is.
void qoProps::LetItem(int32_t Index, pw::Variant& RHS)
{
    if (auto prop = itemIn(RHS)) LetItem(pw::Variant(Index), prop, qoPropsViaID);
}

void qoProps::Remove(const pw::Variant& Value, int32_t lVIA)
{
    int32_t at = IndexOf(Value, lVIA);
    if (at >= 0) RemoveAt(at);
}

// An Index out of range is ignored. Later entries move down by one, so a mask then selects other
// descriptors than before and the remembered texts no longer fit.
void qoProps::RemoveAt(int32_t Index)
{
    if (Index < 0 || Index >= Count()) return;
    items().erase(items().begin() + Index);
    forgetLists();
}

// The count and the four arrays are emptied together, because rememberedAt indexes the arrays up
// to mCount. Any new method that changes the entries has to call this as well.
void qoProps::forgetLists()
{
    record_.mCount = 0;
    record_.mCombinedIDs.clear();
    record_.mLists.clear();
    record_.mMarks.clear();
    record_.mViewNames.clear();
}

// ---------------------------------------------------------------- list texts

std::vector<int32_t> qoProps::selectedPositions(int32_t lProps)
{
    std::vector<int32_t> positions;
    const int32_t count = Count();
    if (count == 0) return positions;
    // 0 selects all entries, which is also what the builders use when the caller leaves the mask
    // out.
    if (lProps == 0) {
        for (int32_t i = 0; i < count; ++i) positions.push_back(i);
        return positions;
    }
    uint32_t selection = uint32_t(lProps);
    // A negative mask means all but these. With four entries lPropsAll is 15, so -5 gives 5 ^ 15 =
    // 10, the positions 1 and 3. A bit that lPropsAll lacks is switched on instead: -16 gives 16 ^
    // 15 = 31, and bit 4 then raises below.
    if (lProps < 0) selection = uint32_t(absoluteOf(pw::Variant(lProps))) ^ uint32_t(record_.lPropsAll);
    for (int32_t bit = 0; bit < 32; ++bit) {
        if (!(selection & (uint32_t(1) << bit))) continue;
        if (bit >= count) pw::raise(pw::err::kSubscriptOutOfRange);
        positions.push_back(bit);
    }
    return positions;
}

// Searches for an earlier list with the same selection and mark. A null viewPrefix leaves the view
// out of the comparison, as caption lists have none. Prefixes are compared without regard to case,
// so a request for view "v" may get the text written for "V".
int32_t qoProps::rememberedAt(int32_t lProps, const QString& mark, const QString* viewPrefix) const
{
    for (int32_t i = 0; i < record_.mCount; ++i) {
        if (record_.mCombinedIDs[size_t(i)] != lProps || record_.mMarks[i] != mark) continue;
        if (viewPrefix && record_.mViewNames[i].compare(*viewPrefix, Qt::CaseInsensitive) != 0) continue;
        return i;
    }
    return -1;
}

// The four arrays and mCount grow by one together, which keeps them parallel. An empty text is
// remembered like any other.
QString qoProps::remember(int32_t lProps, QString text, const QString& viewPrefix, const QString& mark)
{
    record_.mCombinedIDs.push_back(lProps);
    record_.mLists << text;
    record_.mViewNames << viewPrefix;
    record_.mMarks << mark;
    ++record_.mCount;
    return text;
}

QString qoProps::GetCaptionList(const pw::Variant& lProps, const pw::Variant& bReturnFormatString,
                                const pw::Variant& sSplitter, const pw::Variant& lLang)
{
    const int32_t selection = lProps.isMissing() ? 0 : lProps.toLong();
    const bool format = !bReturnFormatString.isMissing() && bReturnFormatString.toBool();
    const QString splitter = sSplitter.isMissing() ? QStringLiteral("|") : sSplitter.toString();
    int32_t lang = lLang.isMissing() ? -1 : lLang.toLong();
    // The thread's language replaces -1 before the mark is made. A list is thus remembered under
    // the language it was written in, and after a change of the thread's language the old captions
    // are not given out.
    if (lang == -1) lang = staticInstance<LanguageStatic>()->Language();
    // The mark holds what shapes the text besides the selection: a plain list split by "|" in
    // language 7 has the mark "0False|7".
    const QString mark = u'0' + QString::fromLatin1(format ? "True" : "False") + splitter + QString::number(lang);
    if (int32_t at = rememberedAt(selection, mark, nullptr); at >= 0) return record_.mLists[at];

    const std::vector<int32_t> positions = selectedPositions(selection);
    // Nothing is left when the list is empty or a negative mask excludes all: with three entries,
    // -7 gives 7 ^ 7 = 0. This answer is not remembered.
    if (positions.empty()) return {};
    QStringList captions;
    for (int32_t at : positions) {
        pw::Ref<qoProp> prop = itemAt(at);
        if (!prop) pw::raise(pw::err::kObjectNotSet);
        // A descriptor of the object category may be selected but adds no caption and no empty
        // place between splitters.
        if (prop->DataType() == modFuncs::kCategoryObject) continue;
        pw::Ref<qoCaption> caption = prop->Caption();
        if (!caption) pw::raise(pw::err::kObjectNotSet);
        captions << (format ? QStringLiteral("^") : QString()) + caption->Value(pw::Variant(lang));
    }
    return remember(selection, captions.join(splitter), {}, mark);
}

// Serves both builders; the flag picks the mark and whether aliases are written. For field "Num"
// named "Amount" and view "V", a select list has "V_Num  As Amount" and a group-by list "V_Num";
// without a view they have "Num  As Amount" and "Num".
QString qoProps::columnList(const pw::Variant& lProps, const pw::Variant& sViewName, bool select)
{
    const int32_t selection = lProps.isMissing() ? 0 : lProps.toLong();
    const QString viewName = sViewName.isMissing() ? QString() : sViewName.toString();
    if (!viewName.isEmpty()) requireSqlName(viewName);
    const QString prefix = viewPrefixOf(viewName);
    const QString& mark = select ? kSelectMark : kGroupbyMark;
    if (int32_t at = rememberedAt(selection, mark, &prefix); at >= 0) return record_.mLists[at];

    const std::vector<int32_t> positions = selectedPositions(selection);
    if (positions.empty()) return {};
    QStringList columns;
    for (int32_t at : positions) {
        pw::Ref<qoProp> prop = itemAt(at);
        if (!prop) pw::raise(pw::err::kObjectNotSet);
        if (prop->DataType() == modFuncs::kCategoryObject) continue;
        const QString field = prop->DataSource();
        const QString name = prop->Name();
        // A select column is aliased unless it is written bare under its own name.
        const bool aliased = select && (!prefix.isEmpty() || field.compare(name, Qt::CaseInsensitive) != 0);
        // Both names of every listed descriptor are checked, written or not,
        // so a list answers alike whichever builder is asked first.
        requireSqlName(field);
        requireSqlName(name);
        // The view joins the field into one written name, which must be one
        // name too ("[x]" and "v " are names, "[x]_num" and "v _num" not).
        if (!prefix.isEmpty()) requireSqlName(prefix + field);
        QString column = prefix.isEmpty() ? modFuncs::QuoteReservedFieldName(field) : prefix + field;
        if (aliased) column += kAsText + modFuncs::QuoteReservedFieldName(name);
        columns << column;
    }
    // A name that fails its check raises before this point, so no unfinished list is remembered.
    return remember(selection, columns.join(u','), prefix, mark);
}

QString qoProps::GetSelList(const pw::Variant& lProps, const pw::Variant& sViewName)
{
    return columnList(lProps, sViewName, true);
}

QString qoProps::GetGroupbyList(const pw::Variant& lProps, const pw::Variant& sViewName)
{
    return columnList(lProps, sViewName, false);
}

// ---------------------------------------------------------------- reading

void qoProps::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    ValueClass::ReadProperties(op);
    // The base class has to fill the record first, since the links and checks work on the fields
    // already read.
    afterRead();
}

void qoProps::ReadProperties(pw::IProperties& op)
{
    ValueClass::ReadProperties(op);
    afterRead();
}

void qoProps::afterRead()
{
    record_.readCount = 0;
    for (int32_t i = 0; i < Count(); ++i)
        if (pw::Ref<qoProp> prop = itemAt(i)) prop->LetfParent(pw::Ref<qoProps>(this));

    // The remembered lists: as many as all four arrays hold, and of those
    // only the select and group-by texts the builders could have written.
    qsizetype n = std::max<qsizetype>(0, record_.mCount);
    // A stored mCount of 5 with arrays of 5, 5, 4 and 5 entries gives 4, and a negative one gives
    // 0, so the loop reads no array past its end.
    n = std::min({n, qsizetype(record_.mCombinedIDs.size()), record_.mLists.size(), record_.mMarks.size(),
                  record_.mViewNames.size()});
    qoPropsRecord kept;
    for (qsizetype i = 0; i < n; ++i) {
        const QString& mark = record_.mMarks[i];
        const QString& text = record_.mLists[i];
        // A refused entry is left out of all four arrays, and the builder writes it anew at the
        // next request. Entries with other marks, such as caption lists, are kept without this
        // test.
        if (mark == kSelectMark && !isWellFormedColumnList(text, true)) continue;
        if (mark == kGroupbyMark && !isWellFormedColumnList(text, false)) continue;
        kept.mCombinedIDs.push_back(record_.mCombinedIDs[size_t(i)]);
        kept.mLists << text;
        kept.mMarks << mark;
        kept.mViewNames << record_.mViewNames[i];
        ++kept.mCount;
    }
    // The count is replaced along with the arrays, so mCount equals the size of each of them
    // again.
    record_.mCount = kept.mCount;
    record_.mCombinedIDs = std::move(kept.mCombinedIDs);
    record_.mLists = kept.mLists;
    record_.mMarks = kept.mMarks;
    record_.mViewNames = kept.mViewNames;
}

const pw::MemberTable* qoProps::memberTable() const
{
    using pw::bind::member;
    using L = qoProps;
    // Reads the optional look-up mode at the given place; when it is left out, the index is taken
    // as an identifier.
    auto withVia = [](pw::Args& args, size_t at) {
        return args.size() > at && !args[at].isMissing() ? args[at].toLong() : int32_t(qoPropsViaID);
    };
    // Item(Index, [lVIA]) = value: the value comes last.
    auto letItem = [withVia](pw::Object& self, pw::Args& args) -> pw::Variant {
        if (args.size() < 2 || args.size() > 3) pw::raise(pw::err::kWrongArgumentCount);
        pw::Variant& value = args.back();
        auto prop = value.isObject() ? pw::refCast<qoProp>(value.toObject()) : nullptr;
        // A value that is no object or an object of another class is refused, while Nothing passes
        // and is stored.
        if (!value.isObject() || (value.toObject() && !prop)) pw::raise(pw::err::kTypeMismatch);
        // The value is cut off before the mode is looked up. With only an index and a value, head
        // has one element and the mode falls back to the identifier; in args the value itself
        // would be taken for the mode.
        pw::Args head(args.begin(), args.end() - 1);
        dynamic_cast<L&>(self).LetItem(head[0], prop, withVia(head, 1));
        return {};
    };
    // The casts choose one overload each, as Add, IndexOf, Remove and others also exist in a form
    // for the general list interface.
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .get("AllKeys", member(&L::AllKeys))
            .get("Keys", member(&L::Keys))
            .method("GetCaptionList", member(&L::GetCaptionList))
            .method("GetSelList", member(&L::GetSelList))
            .method("GetGroupbyList", member(&L::GetGroupbyList))
            .get("PrimaryKey", member(&L::PrimaryKey))
            .let("PrimaryKey", member(&L::LetPrimaryKey))
            .method("Add", member(static_cast<int32_t (L::*)(const pw::Ref<qoProp>&)>(&L::Add)))
            .method("IndexOf", member(static_cast<int32_t (L::*)(const pw::Variant&, int32_t)>(&L::IndexOf)))
            .get("Item", pw::MemberCall([withVia](pw::Object& self, pw::Args& args) -> pw::Variant {
                     if (args.empty() || args.size() > 2) pw::raise(pw::err::kWrongArgumentCount);
                     return pw::Variant(dynamic_cast<L&>(self).Item(args[0], withVia(args, 1)));
                 }),
                 pw::DISPID_VALUE)
            .let("Item", pw::MemberCall(letItem), pw::DISPID_VALUE)
            .set("Item", pw::MemberCall(letItem), pw::DISPID_VALUE)
            .method("Remove", member(static_cast<void (L::*)(const pw::Variant&, int32_t)>(&L::Remove)))
            .method("Clear", member(static_cast<void (L::*)()>(&L::Clear)))
            .method("RemoveAt", member(static_cast<void (L::*)(int32_t)>(&L::RemoveAt)))
            .get("Count", member(static_cast<int32_t (L::*)()>(&L::Count)))
            .get("DirectlineCount", member(&L::DirectlineCount))
            .let("DirectlineCount", member(&L::LetDirectlineCount))
            .get("Parent", member(&L::Parent))
            .let("Parent", member(&L::LetParent))
            .set("Parent", member(&L::SetParent))
            .method("Contains", member(static_cast<bool (L::*)(const pw::Variant&)>(&L::Contains)))
            .method("CopyTo", member(static_cast<void (L::*)(pw::Variant&, pw::Variant&)>(&L::CopyTo)))
            .method("Insert", member(static_cast<void (L::*)(int32_t, const pw::Ref<qoProp>&)>(&L::Insert)))
            .method("GetEnumerator",
                    member(static_cast<pw::Ref<pw::IEnumerator> (L::*)(pw::Variant&, pw::Variant&)>(&L::GetEnumerator)))
            .method("NewEnum", member(static_cast<pw::Ref<pw::Object> (L::*)()>(&L::NewEnum)))
            .method("Usable", member<L>(&L::Usable))
            .get("IsNull", member<L>(&L::IsNull))
            .method("IsError", member<L>(&L::IsError))));
    return &table;
}

}  // namespace keelbase
