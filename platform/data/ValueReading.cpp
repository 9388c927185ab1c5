#include "platform/data/ValueReading.h"

#include "platform/data/Engine.h"

#include <limits>

namespace pw::data {

Variant wholeNumber(int64_t value)
{
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
        return int32_t(value);
    return Decimal::fromInt64(value);
}

int32_t fieldTypeOfDeclared(const QString& declaredType)
{
    // The first word decides: "VARCHAR(50)", "DOUBLE PRECISION", "DECIMAL(10, 2)".
    QString word;
    for (QChar c : declaredType.trimmed()) {
        if (!c.isLetter() && c != u'_') break;
        word += c.toUpper();
    }
    static const std::pair<const char16_t*, int32_t> table[] = {
        {u"SMALLINT", ft::SmallInt}, {u"INT", ft::Integer},       {u"INTEGER", ft::Integer},
        {u"BIGINT", ft::BigInt},     {u"REAL", ft::Double},       {u"FLOAT", ft::Double},
        {u"DOUBLE", ft::Double},     {u"MONEY", ft::Currency},    {u"CURRENCY", ft::Currency},
        {u"DECIMAL", ft::Numeric},   {u"NUMERIC", ft::Numeric},   {u"BOOLEAN", ft::Boolean},
        {u"BIT", ft::Boolean},       {u"DATE", ft::Date},         {u"DATETIME", ft::Date},
        {u"TIMESTAMP", ft::Date},    {u"BLOB", ft::LongVarBinary},
    };
    for (auto [name, type] : table)
        if (word == QStringView(name)) return type;
    return ft::VarWChar;
}

namespace {

std::optional<Decimal> decimalOf(const Variant& stored)
{
    switch (stored.type()) {
        case vt::Long: return Decimal::fromInt64(stored.toLong());
        case vt::Decimal: return stored.toDecimal();
        case vt::Double:
            try {
                return Decimal::fromDouble(stored.toDouble());
            } catch (const Error&) {
                return std::nullopt;
            }
        case vt::String: return Decimal::fromText(stored.toString().trimmed());
        default: return std::nullopt;
    }
}

}  // namespace

Variant valueForField(Variant stored, int32_t fieldType)
{
    if (stored.isNull() || stored.isEmpty()) return Variant::null();
    try {
        switch (fieldType) {
            case ft::SmallInt:
            case ft::Integer: {
                if (stored.type() == vt::Long) {  // the common case, kept cheap
                    const int32_t v = stored.toLong();
                    if (fieldType == ft::SmallInt && v >= INT16_MIN && v <= INT16_MAX) return int16_t(v);
                    return stored;
                }
                auto d = decimalOf(stored);
                if (!d || d->scale != 0) return stored;
                Variant whole(*d);
                int32_t value = 0;
                try {
                    value = whole.toLong();
                } catch (const Error&) {
                    return whole;  // past 32 bits: kept exact
                }
                if (fieldType == ft::SmallInt && value >= INT16_MIN && value <= INT16_MAX) return int16_t(value);
                return value;
            }
            case ft::BigInt:
            case ft::Numeric:
            case ft::Decimal:
                if (auto d = decimalOf(stored)) return *d;
                return stored;
            case ft::Single:
                if (stored.isString()) {
                    if (auto n = text::parseNumber(stored.toString())) return Variant(*n).toSingle();
                    return stored;
                }
                return stored.toSingle();
            case ft::Double:
                if (stored.isString()) {
                    if (auto n = text::parseNumber(stored.toString())) return *n;
                    return stored;
                }
                return stored.toDouble();
            case ft::Currency:
                if (auto d = decimalOf(stored)) return Variant(*d).toCurrency();
                return stored;
            case ft::Boolean:
                if (stored.isString()) {
                    const QString t = stored.toString().trimmed();
                    for (QStringView yes : {u"true", u"t", u"1", u"-1"})
                        if (t.compare(yes, Qt::CaseInsensitive) == 0) return true;
                    for (QStringView no : {u"false", u"f", u"0"})
                        if (t.compare(no, Qt::CaseInsensitive) == 0) return false;
                    return stored;
                }
                return stored.toDouble() != 0;
            case ft::Date:
                if (stored.isString())
                    if (auto d = text::parseDate(stored.toString())) return *d;
                return stored;
            case ft::LongVarBinary:
                return stored.isString() ? Variant::fromBytes(stored.toString().toUtf8()) : stored;
            default: return stored.isString() || stored.isByteArray() ? stored : Variant(stored.toString());
        }
    } catch (const Error&) {
        // Out of the kind's range: the value as stored, never a wrong one.
        return stored;
    }
}

}  // namespace pw::data
