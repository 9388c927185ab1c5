#include "keelbase/core/modFuncs.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/UpperLayers.h"
#include "keelbase/core/VarTypeStatic.h"
#include "platform/Dispatch.h"

#include <algorithm>
#include <array>
#include <vector>

namespace keelbase::modFuncs {

namespace {

constexpr int32_t kAccess = 0;
constexpr int32_t kSqlServer = 1;

// The text form of a value; an error value has none.
QString textOf(const pw::Variant& value)
{
    if (value.isError()) pw::raise(pw::err::kTypeMismatch);
    return value.toString();
}

QString quoted(QString text) { return u'\'' + text.replace(u'\'', QStringLiteral("''")) + u'\''; }

// A number text written as the exact decimal it reads ("0123.50" is
// 123.5, "&H10" is 16), locale-free: a long key keeps all its digits. Past
// the decimal's range only the double is left.
QString exactNumberText(const QString& text)
{
    if (std::optional<pw::Decimal> exact = pw::Decimal::fromText(text)) {
        QString written = exact->toString();
        return written == u"-0" ? QStringLiteral("0") : written;
    }
    return pw::text::formatDouble(leadingNumber(text));
}

// An object stands for its default value in value comparisons.
pw::Variant plainValue(const pw::Variant& value)
{
    return value.isObject() ? pw::defaultValue(value.toObject()) : value;
}

// A comparison an object without a default value cannot take part in is a
// type mismatch, as for any other value that has no plain form.
pw::Variant comparableValue(const pw::Variant& value)
{
    try {
        return plainValue(value);
    } catch (const pw::Error& e) {
        if (e.number() == pw::err::kMemberNotFound) pw::raise(pw::err::kTypeMismatch);
        throw;
    }
}

bool isScalar(const pw::Variant& v) { return v.isEmpty() || v.isString() || v.isNumber() || v.type() == pw::vt::Date; }

template <class T>
int32_t signOf(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Ordering of two values of the same kind.
int32_t orderOfSameKind(const pw::Variant& a, const pw::Variant& b)
{
    if (a.isString()) return signOf(QString::compare(a.toString(), b.toString()), 0);
    if (!a.isNumber() && a.type() != pw::vt::Date) pw::raise(pw::err::kTypeMismatch);
    if (a.type() == pw::vt::Currency) return signOf(a.toCurrency().scaled, b.toCurrency().scaled);
    return signOf(a.toDouble(), b.toDouble());
}

}  // namespace

bool valuesEqual(const pw::Variant& first, const pw::Variant& second)
{
    pw::Variant a = comparableValue(first), b = comparableValue(second);
    if (a.isNull() || b.isNull()) return false;
    if (!isScalar(a) || !isScalar(b)) pw::raise(pw::err::kTypeMismatch);
    if (a.isString() || b.isString()) {
        if (a.isString() != b.isString() && !a.isEmpty() && !b.isEmpty()) return false;
        return a.toString() == b.toString();
    }
    if (a.type() == pw::vt::Currency && b.type() == pw::vt::Currency) return a.toCurrency() == b.toCurrency();
    return a.toDouble() == b.toDouble();
}

void AssignVariant(pw::Variant& target, pw::Variant& source) { target = source; }

pw::Variant LetVariant(pw::Variant& target, pw::Variant& source)
{
    target = plainValue(source);
    return {};
}

int32_t DataTypeCategoryOf(int32_t kind)
{
    if (kind >= pw::vt::Array) return kCategoryArray;
    switch (kind) {
        case pw::vt::String: return kCategoryText;
        case pw::vt::Integer:
        case pw::vt::Long:
        case pw::vt::Single:
        case pw::vt::Double:
        case pw::vt::Currency:
        case pw::vt::Decimal:
        case pw::vt::Byte: return kCategoryNumber;
        case pw::vt::Date: return kCategoryDate;
        case pw::vt::Boolean: return kCategoryBoolean;
        case pw::vt::Variant:
        case pw::vt::Record: return kCategoryArray;
        case pw::vt::Object:
        case pw::vt::Unknown: return kCategoryObject;
        default: return kCategoryOther;
    }
}

bool FormatSqlLiteral(const pw::Variant& value, int32_t category, bool encode, bool check, QString& databaseLiteral,
                      QString& filterLiteral)
{
    try {
        QString text = textOf(value);
        pw::Variant textValue(text);
        pw::Ref<VarTypeStatic> kinds = staticInstance<VarTypeStatic>();
        switch (category) {
            case kCategoryText:
            case kCategoryText2:
                if (encode) text = EncodeValue(text);
                // Both literals double embedded quotes: a quote in the value must
                // not end the literal and change the filter expression.
                databaseLiteral = filterLiteral = quoted(text);
                return true;
            case kCategoryNumber: {
                if (text.isEmpty()) {
                    databaseLiteral = filterLiteral = QStringLiteral("0");
                    return true;
                }
                bool numeric = kinds->IsNumericEx(textValue);
                if (check && !numeric) return false;
                databaseLiteral = filterLiteral =
                    numeric ? exactNumberText(text) : pw::text::formatDouble(leadingNumber(text));
                return true;
            }
            case kCategoryDate: {
                if (text.isEmpty() || text.trimmed().compare(u"null", Qt::CaseInsensitive) == 0) {
                    databaseLiteral = QStringLiteral(" NULL ");
                    filterLiteral.clear();
                    return true;
                }
                bool isDate = kinds->IsDate(textValue);
                if (check && !isDate) return false;
                // The text goes into the literal as it stands, so it must be a date
                // even unchecked; anything else could end the literal early.
                if (!isDate) pw::raise(pw::err::kTypeMismatch);
                // Only the two known engines have a date literal; under any
                // other category the value would be left out of the text.
                int32_t database = DatabaseCategory();
                if (database == kSqlServer)
                    databaseLiteral = u'\'' + text + u'\'';
                else if (database == kAccess)
                    databaseLiteral = u'#' + text + u'#';
                else
                    return false;
                filterLiteral = u'#' + text + u'#';
                return true;
            }
            case kCategoryBoolean: {
                if (check && !kinds->IsBooleanEx(textValue)) return false;
                bool truth = textValue.toBool();
                int32_t database = DatabaseCategory();
                if (database == kSqlServer)
                    databaseLiteral = filterLiteral = truth ? QStringLiteral("1") : QStringLiteral("0");
                else if (database == kAccess)
                    databaseLiteral = filterLiteral = truth ? QStringLiteral("True") : QStringLiteral("False");
                else
                    return false;
                return true;
            }
            default: return false;
        }
    } catch (const pw::Error&) {
        databaseLiteral.clear();
        filterLiteral.clear();
        return false;
    }
}

// Values of fields marked for encryption pass here; stored values are
// compared as they are, so it writes them unchanged.
QString EncodeValue(const QString& text) { return text; }

namespace {
// The thread's current database category (see DatabaseCategory).
struct DatabaseCategoryCell {
    int32_t category = 0;
};

bool isPlainSqlIdentifier(QStringView name)
{
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == u'_')) return false;
    return std::all_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber() || c == u'_'; });
}
}  // namespace

int32_t DatabaseCategory() { return threadTable<DatabaseCategoryCell>()->category; }

void LetDatabaseCategory(int32_t category) { threadTable<DatabaseCategoryCell>()->category = category; }

bool IsSqlName(const QString& name)
{
    QStringView trimmed = QStringView(name).trimmed();
    if (trimmed.size() >= 3 && trimmed.front() == u'[' && trimmed.back() == u']') {
        QStringView inner = trimmed.mid(1, trimmed.size() - 2);
        return std::none_of(inner.begin(), inner.end(), [](QChar c) {
            return c == u']' || c == u'"' || c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
                   c == QChar::ParagraphSeparator;
        });
    }
    qsizetype dot = trimmed.indexOf(u'.');
    if (dot < 0) return isPlainSqlIdentifier(trimmed);
    return isPlainSqlIdentifier(trimmed.left(dot)) && isPlainSqlIdentifier(trimmed.mid(dot + 1));
}

QString QuoteReservedFieldName(const QString& fieldName)
{
    static const std::array<QString, 11> kReserved = {
        QStringLiteral("description"), QStringLiteral("guid"),     QStringLiteral("index"),   QStringLiteral("key"),
        QStringLiteral("memo"),        QStringLiteral("name"),     QStringLiteral("no"),      QStringLiteral("note"),
        QStringLiteral("value"),       QStringLiteral("password"), QStringLiteral("position")};
    QString key = fieldName.trimmed().toLower();
    if (key.isEmpty()) return {};
    if (std::find(kReserved.begin(), kReserved.end(), key) != kReserved.end()) return u'[' + fieldName + u']';
    return fieldName;
}

// The query layer, which this layer cannot include, answers for its classes.
int32_t QueryObjectKind(pw::Variant& value)
{
    if (!value.isObject() || !upperLayers().queryObjectKind) return -1;
    pw::Ref<pw::Object> object = value.toObject();
    return object ? upperLayers().queryObjectKind(object) : -1;
}

bool IsArrayWithItems(pw::Variant& value)
{
    if (!value.isArray()) return false;
    const pw::Array& array = value.array();
    // Counted rather than "upper bound is not -1", which misjudges arrays
    // whose lower bound is not 0.
    return array.isSized() && array.bounds().front().count > 0;
}

int32_t IndexOfInArray(pw::Variant& array, pw::Variant& value, int32_t mode, bool ignoreCase)
{
    if (mode != kSearchText && mode != kSearchEqual && mode != kSearchCompare) return -1;
    const pw::Array& items = array.array();
    // 64-bit, so an upper bound of the largest index does not wrap
    for (int64_t i = items.lbound(1), last = items.ubound(1); i <= last; ++i) {
        pw::Variant element = items.get(static_cast<int32_t>(i));
        bool match = false;
        switch (mode) {
            case kSearchText:
                match =
                    !element.isNull() && !value.isNull() &&
                    textOf(element).compare(textOf(value), ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
                break;
            case kSearchEqual: match = valuesEqual(element, value); break;
            case kSearchCompare: match = CompareVariants(element, value) == 0; break;
        }
        if (match) return static_cast<int32_t>(i);
    }
    return -1;
}

int32_t CompareVariants(pw::Variant& first, pw::Variant& second)
{
    if (first.isNull()) return second.isNull() ? 0 : -1;
    if (first.isEmpty()) return second.isEmpty() ? 0 : -1;
    if (second.isEmpty() || second.isNull()) return 1;
    if (first.isObject()) return 0;
    if (first.type() != second.type()) return 0;
    return orderOfSameKind(first, second);
}

pw::Variant ListColumnValues(pw::Variant& rows, int16_t column, int32_t flags, pw::Variant prefix, pw::Variant suffix)
{
    bool skipNull = (flags & kListSkipNull) != 0;
    bool distinct = (flags & kListDistinct) != 0;
    std::vector<pw::Variant> listed;
    try {
        // An absent pad adds nothing.
        QString before = prefix.isMissing() ? QString() : textOf(prefix);
        QString after = suffix.isMissing() ? QString() : textOf(suffix);
        // Index 0 holds Empty and never counts as a match, so Empty values
        // are listed every time.
        pw::Variant seen(pw::Array::fromList({pw::Variant()}));
        const pw::Array& table = rows.array();
        for (int64_t row = table.lbound(2), last = table.ubound(2); row <= last; ++row) {
            const std::array<int32_t, 2> at = {column, static_cast<int32_t>(row)};
            pw::Variant value = table.get(at);
            if (skipNull && value.isNull()) continue;
            if (distinct) {
                if (IndexOfInArray(seen, value, kSearchCompare, false) > 0) continue;
                seen.editArray([&](pw::Array& seenItems) {
                    seenItems.redimPreserve(static_cast<int32_t>(seenItems.size() + 1));
                    seenItems.set(seenItems.ubound(1), value);
                });
            }
            listed.emplace_back(before + (value.isNull() ? QString() : textOf(value)) + after);
        }
    } catch (const pw::Error&) {
        // stop at the first error and answer what was listed
    }
    if (listed.empty()) return pw::Variant(pw::Array(pw::vt::Variant));
    return pw::Variant(pw::Array::fromList(listed));
}

}  // namespace keelbase::modFuncs
