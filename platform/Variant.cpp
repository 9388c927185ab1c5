#include "platform/Variant.h"

#include "platform/Dispatch.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <charconv>
#include <cmath>
#include <limits>

namespace pw {

double roundHalfEven(double value)
{
    // std::nearbyint follows the current rounding mode, which is
    // round-to-nearest-even unless someone changed it; do it explicitly.
    double floor = std::floor(value);
    double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// ---------------------------------------------------------------- Decimal

namespace {
using u128 = unsigned __int128;
constexpr int kMaxDecimalScale = 28;
const u128 kMaxMantissa = (u128(1) << 96) - 1;

u128 mantissaOf(const Decimal& d) { return (u128(d.hi) << 64) | d.lo; }

Decimal makeDecimal(u128 mantissa, int scale, bool negative)
{
    Decimal d;
    d.hi = static_cast<uint32_t>(mantissa >> 64);
    d.lo = static_cast<uint64_t>(mantissa);
    d.scale = static_cast<uint8_t>(scale);
    d.negative = negative && mantissa != 0;
    return d;
}
}  // namespace

Decimal Decimal::fromInt64(int64_t v)
{
    u128 magnitude = v < 0 ? u128(-(v + 1)) + 1 : u128(v);
    return makeDecimal(magnitude, 0, v < 0);
}

Decimal Decimal::fromDouble(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 7.9228162514264337593543950335e28) raise(err::kOverflow);
    auto d = fromText(text::formatDouble(v, 15));
    if (!d) raise(err::kOverflow);
    return *d;
}

std::optional<Decimal> Decimal::fromText(const QString& text)
{
    QString s = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    u128 mantissa = 0;
    int scale = 0, digits = 0, dropped = 0;
    bool seenPoint = false, any = false;
    for (; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == u'.' && !seenPoint) {
            seenPoint = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > '9') break;
        any = true;
        if (digits == 0 && c == u'0') {
            if (seenPoint) ++scale;
            continue;
        }
        if (digits < 29 && mantissa * 10 + (c.unicode() - '0') <= kMaxMantissa) {
            mantissa = mantissa * 10 + (c.unicode() - '0');
            ++digits;
            if (seenPoint) ++scale;
        } else if (!seenPoint) {
            ++dropped;  // too many integer digits: keep the magnitude
        }
    }
    if (!any) return std::nullopt;
    int exponent = 0;
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e')) {
        bool ok = false;
        exponent = s.mid(i + 1).toInt(&ok);
        if (!ok) return std::nullopt;
        i = s.size();
    }
    if (i != s.size()) return std::nullopt;
    scale -= exponent + dropped;
    while (scale < 0) {
        if (mantissa * 10 > kMaxMantissa) return std::nullopt;
        mantissa *= 10;
        ++scale;
    }
    while (scale > kMaxDecimalScale) {
        u128 rest = mantissa % 10;
        mantissa /= 10;
        if (rest > 5 || (rest == 5 && (mantissa & 1))) ++mantissa;
        --scale;
    }
    return makeDecimal(mantissa, scale, negative);
}

double Decimal::toDouble() const
{
    double v = static_cast<double>(mantissaOf(*this)) / std::pow(10.0, scale);
    return negative ? -v : v;
}

QString Decimal::toString() const
{
    u128 m = mantissaOf(*this);
    std::string digits;
    do {
        digits.insert(digits.begin(), char('0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    if (int(digits.size()) <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    if (scale > 0) {
        digits.insert(digits.size() - scale, 1, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    if (negative) digits.insert(0, 1, '-');
    return QString::fromLatin1(digits.data(), qsizetype(digits.size()));
}

// ---------------------------------------------------------------- text forms

namespace text {

namespace {
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

std::optional<double> parseRadix(const QString& digits, int radix, int maxDigits)
{
    if (digits.isEmpty() || digits.size() > maxDigits) return std::nullopt;
    uint64_t value = 0;
    for (QChar c : digits) {
        int d = c.isDigit() && c.unicode() <= '9' ? c.unicode() - '0'
                : (c.toUpper() >= u'A' && c.toUpper() <= u'F') ? c.toUpper().unicode() - 'A' + 10
                                                               : 99;
        if (d >= radix) return std::nullopt;
        value = value * radix + d;
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
}
}  // namespace

std::optional<double> parseNumber(const QString& input)
{
    qsizetype b = 0, e = input.size();
    while (b < e && isBlank(input[b])) ++b;
    while (e > b && isBlank(input[e - 1])) --e;
    QString s = input.mid(b, e - b);
    if (s.size() > 2 && s[0] == u'&') {
        QChar r = s[1].toUpper();
        if (r == u'H') return parseRadix(s.mid(2), 16, 8);
        if (r == u'O') return parseRadix(s.mid(2), 8, 11);
        return std::nullopt;
    }
    // sign, digits, optional fraction, optional exponent; at least one digit
    std::string ascii;
    ascii.reserve(size_t(s.size()));
    int i = 0, mantissaDigits = 0;
    auto at = [&](int k) { return k < s.size() ? s[k].unicode() : char16_t(0); };
    if (at(i) == u'+' || at(i) == u'-') ascii += char(at(i++));
    while (at(i) >= u'0' && at(i) <= u'9') ascii += char(at(i++)), ++mantissaDigits;
    if (at(i) == u'.') {
        ascii += '.';
        ++i;
        while (at(i) >= u'0' && at(i) <= u'9') ascii += char(at(i++)), ++mantissaDigits;
    }
    if (mantissaDigits == 0) return std::nullopt;
    char16_t x = at(i);
    if (x == u'E' || x == u'e' || x == u'D' || x == u'd') {
        ascii += 'e';
        ++i;
        if (at(i) == u'+' || at(i) == u'-') ascii += char(at(i++));
        int expDigits = 0;
        while (at(i) >= u'0' && at(i) <= u'9') ascii += char(at(i++)), ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != s.size()) return std::nullopt;
    const char* first = ascii.data();
    if (*first == '+') ++first;  // from_chars takes no plus sign
    double value = 0;
    auto [ptr, ec] = std::from_chars(first, ascii.data() + ascii.size(), value);
    if (ec != std::errc() || ptr != ascii.data() + ascii.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

namespace {
const QDate kEpoch(1899, 12, 30);

double toDays(const QDate& date, int seconds)
{
    double whole = static_cast<double>(kEpoch.daysTo(date));
    double fraction = seconds / 86400.0;
    return whole >= 0 ? whole + fraction : whole - fraction;
}
}  // namespace

std::optional<Date> parseDate(const QString& input)
{
    static const QRegularExpression dateForm(
        QStringLiteral(R"(^(\d{4})[-/](\d{1,2})[-/](\d{1,2})(?:[ T]+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
    static const QRegularExpression timeForm(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?$)"));
    QString s = input.trimmed();
    auto timeOf = [](const QRegularExpressionMatch& m, int first) -> std::optional<int> {
        if (m.captured(first).isEmpty()) return 0;
        int h = m.captured(first).toInt(), min = m.captured(first + 1).toInt(), sec = m.captured(first + 2).toInt();
        if (h > 23 || min > 59 || sec > 59) return std::nullopt;
        return h * 3600 + min * 60 + sec;
    };
    if (auto m = dateForm.match(s); m.hasMatch()) {
        QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        auto seconds = timeOf(m, 4);
        if (!date.isValid() || !seconds) return std::nullopt;
        return Date{toDays(date, *seconds)};
    }
    if (auto m = timeForm.match(s); m.hasMatch()) {
        auto seconds = timeOf(m, 1);
        if (!seconds) return std::nullopt;
        return Date{*seconds / 86400.0};
    }
    return std::nullopt;
}

QString formatDate(Date value)
{
    // Days outside the calendar the system knows (or not a number at all)
    // can come from damaged files; they show as the plain number.
    if (!(value.days >= -657434.0 && value.days < 2958466.0)) return formatDouble(value.days);
    double whole = std::trunc(value.days);
    int64_t seconds = std::llround(std::fabs(value.days - whole) * 86400.0);
    if (seconds >= 86400) {
        seconds -= 86400;
        whole += value.days < 0 ? -1 : 1;
    }
    QTime time = QTime(0, 0).addSecs(int(seconds));
    if (whole == 0) return time.toString(QStringLiteral("HH:mm:ss"));
    QDate date = kEpoch.addDays(static_cast<qint64>(whole));
    QString day = QStringLiteral("%1-%2-%3")
                      .arg(date.year(), 4, 10, QLatin1Char('0'))
                      .arg(date.month(), 2, 10, QLatin1Char('0'))
                      .arg(date.day(), 2, 10, QLatin1Char('0'));
    if (seconds == 0) return day;
    return day + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

QString formatDouble(double value, int significantDigits)
{
    if (value == 0) return QStringLiteral("0");
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general,
                                   significantDigits);
    if (ec != std::errc()) return {};
    QString s = QString::fromLatin1(buffer, end - buffer);
    return s.replace(u'e', u'E');
}

}  // namespace text

// ---------------------------------------------------------------- Variant

namespace {
constexpr double kMinDate = -657434.0;  // 0100-01-01
constexpr double kMaxDate = 2958465.99999;  // 9999-12-31 23:59:59

[[noreturn]] void mismatch() { raise(err::kTypeMismatch); }

template <class T>
T checkedIntegral(double v)
{
    double r = roundHalfEven(v);
    if (!(r >= double(std::numeric_limits<T>::min()) && r <= double(std::numeric_limits<T>::max())))
        raise(err::kOverflow);
    return static_cast<T>(r);
}
}  // namespace

Variant Variant::null()
{
    Variant v;
    v.type_ = vt::Null;
    return v;
}

Variant Variant::missing() { return Variant(ErrorCode{DISP_E_PARAMNOTFOUND}); }

Variant Variant::booleanFromRaw(int16_t word)
{
    Variant v(true);
    v.value_ = int64_t{word};
    return v;
}

Variant Variant::unknown(Ref<Object> obj)
{
    Variant v(obj);
    v.type_ = vt::Unknown;
    return v;
}

Variant Variant::fromBytes(const QByteArray& bytes) { return Variant(Array::fromBytes(bytes)); }

Variant::Variant(Array array)
    : type_(uint16_t(vt::Array | array.elementType())), value_(std::make_shared<Array>(std::move(array)))
{
}

bool Variant::isNumber() const
{
    switch (type_) {
    case vt::Integer: case vt::Long: case vt::Single: case vt::Double: case vt::Currency:
    case vt::Decimal: case vt::Byte: case vt::Boolean:
        return true;
    default:
        return false;
    }
}

double Variant::toDouble() const
{
    switch (type_) {
    case vt::Empty: return 0;
    case vt::Null: raise(err::kInvalidUseOfNull);
    case vt::Boolean: case vt::Byte: case vt::Integer: case vt::Long:
        return static_cast<double>(std::get<int64_t>(value_));
    case vt::Currency: return Currency{std::get<int64_t>(value_)}.toDouble();
    case vt::Single: case vt::Double: case vt::Date: return std::get<double>(value_);
    case vt::Decimal: return std::get<Decimal>(value_).toDouble();
    case vt::String:
        if (auto v = text::parseNumber(std::get<QString>(value_))) return *v;
        mismatch();
    case vt::Object: case vt::Unknown: return defaultValue(toObject()).toDouble();
    default: mismatch();
    }
}

int32_t Variant::toLong() const
{
    switch (type_) {
    case vt::Boolean: case vt::Byte: case vt::Integer: case vt::Long:
        return static_cast<int32_t>(std::get<int64_t>(value_));
    case vt::Currency: {
        // exact: round the scaled count to whole units, halves to even
        int64_t scaled = std::get<int64_t>(value_);
        int64_t q = scaled / Currency::kScale, r = scaled % Currency::kScale;
        if (r > 5000 || (r == 5000 && (q & 1))) ++q;
        if (r < -5000 || (r == -5000 && (q & 1))) --q;
        if (q < INT32_MIN || q > INT32_MAX) raise(err::kOverflow);
        return static_cast<int32_t>(q);
    }
    default: return checkedIntegral<int32_t>(toDouble());
    }
}

int16_t Variant::toInteger() const { return checkedIntegral<int16_t>(toLong()); }
uint8_t Variant::toByte() const { return checkedIntegral<uint8_t>(toLong()); }

float Variant::toSingle() const
{
    double v = toDouble();
    if (std::fabs(v) > double(std::numeric_limits<float>::max())) raise(err::kOverflow);
    return static_cast<float>(v);
}

Currency Variant::toCurrency() const
{
    switch (type_) {
    case vt::Currency: return Currency{std::get<int64_t>(value_)};
    case vt::Boolean: case vt::Byte: case vt::Integer: case vt::Long:
        return Currency{std::get<int64_t>(value_) * Currency::kScale};
    case vt::String: case vt::Decimal: {
        // exact decimal digits: "0.00015" must not pass through a double
        Decimal d = toDecimal();
        u128 m = mantissaOf(d);
        int scale = d.scale;
        for (; scale < 4; ++scale) m *= 10;
        for (; scale > 4; --scale) {
            u128 rest = m % 10;
            m /= 10;
            if (rest > 5 || (rest == 5 && (m & 1))) ++m;
        }
        if (m > u128(INT64_MAX)) raise(err::kOverflow);
        int64_t scaled = static_cast<int64_t>(m);
        return Currency{d.negative ? -scaled : scaled};
    }
    default: {
        double scaled = roundHalfEven(toDouble() * Currency::kScale);
        if (!(std::fabs(scaled) < 9.2233720368547758e18)) raise(err::kOverflow);
        return Currency{static_cast<int64_t>(scaled)};
    }
    }
}

Date Variant::toDate() const
{
    switch (type_) {
    case vt::Date: return Date{std::get<double>(value_)};
    case vt::String:
        if (auto d = text::parseDate(std::get<QString>(value_))) return *d;
        mismatch();
    default: {
        double days = toDouble();
        if (!(days >= kMinDate && days <= kMaxDate)) raise(err::kOverflow);  // NaN too
        return Date{days};
    }
    }
}

Decimal Variant::toDecimal() const
{
    switch (type_) {
    case vt::Decimal: return std::get<Decimal>(value_);
    case vt::Boolean: case vt::Byte: case vt::Integer: case vt::Long:
        return Decimal::fromInt64(std::get<int64_t>(value_));
    case vt::Currency: {
        Decimal d = Decimal::fromInt64(std::get<int64_t>(value_));
        d.scale = 4;
        return d;
    }
    case vt::String:
        if (auto d = Decimal::fromText(std::get<QString>(value_))) return *d;
        if (text::parseNumber(std::get<QString>(value_))) raise(err::kOverflow);
        mismatch();
    default: return Decimal::fromDouble(toDouble());
    }
}

bool Variant::toBool() const
{
    switch (type_) {
    case vt::Empty: return false;
    case vt::Null: raise(err::kInvalidUseOfNull);
    case vt::String: {
        QString s = std::get<QString>(value_).trimmed();
        if (s.compare(u"True", Qt::CaseInsensitive) == 0) return true;
        if (s.compare(u"False", Qt::CaseInsensitive) == 0) return false;
        if (auto v = text::parseNumber(s)) return *v != 0;
        mismatch();
    }
    case vt::Object: case vt::Unknown: return defaultValue(toObject()).toBool();
    case vt::Decimal: return std::get<Decimal>(value_).lo != 0 || std::get<Decimal>(value_).hi != 0;
    default:
        if (isNumber() || type_ == vt::Date) return toDouble() != 0;
        mismatch();
    }
}

QString Variant::toString() const
{
    switch (type_) {
    case vt::Empty: return {};
    case vt::Null: raise(err::kInvalidUseOfNull);
    case vt::Boolean: return std::get<int64_t>(value_) ? QStringLiteral("True") : QStringLiteral("False");
    case vt::Byte: case vt::Integer: case vt::Long: return QString::number(std::get<int64_t>(value_));
    case vt::Single: return text::formatDouble(std::get<double>(value_), 7);
    case vt::Double: return text::formatDouble(std::get<double>(value_), 15);
    case vt::Currency: {
        Decimal d = toDecimal();
        return d.toString();
    }
    case vt::Decimal: return std::get<Decimal>(value_).toString();
    case vt::Date: return text::formatDate(Date{std::get<double>(value_)});
    case vt::String: return std::get<QString>(value_);
    case vt::Error: return QStringLiteral("Error %1").arg(errorCode().scode);
    case vt::Object: case vt::Unknown: return defaultValue(toObject()).toString();
    default: mismatch();
    }
}

Ref<Object> Variant::toObject() const
{
    if (!isObject()) mismatch();
    return std::get<Ref<Object>>(value_);
}

ErrorCode Variant::errorCode() const
{
    if (type_ != vt::Error) mismatch();
    return ErrorCode{static_cast<int32_t>(std::get<int64_t>(value_))};
}

std::shared_ptr<const Record> Variant::record() const
{
    if (type_ != vt::Record) mismatch();
    return std::get<std::shared_ptr<const Record>>(value_);
}

Variant Variant::changeType(uint16_t kind) const
{
    if (kind == type_ || kind == vt::Variant) return *this;
    switch (kind) {
    case vt::Empty: return {};
    case vt::Null: return null();
    case vt::Boolean: return Variant(toBool());
    case vt::Byte: return Variant(toByte());
    case vt::Integer: return Variant(toInteger());
    case vt::Long: return Variant(toLong());
    case vt::Single: return Variant(toSingle());
    case vt::Double: return Variant(toDouble());
    case vt::Currency: return Variant(toCurrency());
    case vt::Date: return Variant(toDate());
    case vt::Decimal: return Variant(toDecimal());
    case vt::String: return Variant(toString());
    case vt::Object: return Variant(toObject());
    case vt::Unknown: return unknown(toObject());
    default: mismatch();
    }
}

const Array& Variant::array() const
{
    if (!isArray()) mismatch();
    return *std::get<std::shared_ptr<Array>>(value_);
}

Array& Variant::arrayMut()
{
    if (!isArray()) mismatch();
    auto& held = std::get<std::shared_ptr<Array>>(value_);
    if (held.use_count() > 1) held = std::make_shared<Array>(*held);
    return *held;
}

QByteArray Variant::toBytes() const
{
    if (!isByteArray()) mismatch();
    return array().bytes();
}

bool Variant::sameAs(const Variant& other) const
{
    if (type_ != other.type_) return false;
    if (isArray()) {
        const Array &a = array(), &b = other.array();
        if (a.bounds() != b.bounds()) return false;
        if (a.elementType() == vt::Byte) return a.bytes() == b.bytes();
        for (int64_t i = 0; i < a.size(); ++i)
            if (!a.at(i).sameAs(b.at(i))) return false;
        return true;
    }
    if (type_ == vt::Record) return record() == other.record();
    return value_ == other.value_;
}

// ---------------------------------------------------------------- Array

Array::Array(uint16_t elementType) : elementType_(elementType & ~uint16_t(vt::Array)) {}

Array Array::sized(uint16_t elementType, int32_t lower, int32_t count)
{
    return sized(elementType, {ArrayBound{lower, count}});
}

Array Array::sized(uint16_t elementType, std::vector<ArrayBound> bounds)
{
    Array a(elementType);
    a.redim(std::move(bounds));
    return a;
}

Array Array::fromBytes(const QByteArray& bytes)
{
    Array a(vt::Byte);
    a.bounds_ = {ArrayBound{0, static_cast<int32_t>(bytes.size())}};
    a.bytes_ = bytes;
    return a;
}

Array Array::fromList(const std::vector<Variant>& items, uint16_t elementType)
{
    Array a = sized(elementType, 0, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) a.setAt(int64_t(i), items[i]);
    return a;
}

int32_t Array::lbound(int dim) const
{
    if (dim < 1 || dim > dims()) raise(err::kSubscriptOutOfRange);
    return bounds_[size_t(dim - 1)].lower;
}

int32_t Array::ubound(int dim) const
{
    if (dim < 1 || dim > dims()) raise(err::kSubscriptOutOfRange);
    return bounds_[size_t(dim - 1)].upper();
}

int64_t Array::size() const
{
    if (bounds_.empty()) return 0;
    int64_t n = 1;
    for (const ArrayBound& b : bounds_) n *= b.count;
    return n;
}

void Array::allocate()
{
    // Element counts are bounded by what a 32-bit program could address.
    constexpr int64_t kMaxElements = int64_t(1) << 31;
    int64_t n = 1;
    for (const ArrayBound& b : bounds_) {
        if (b.count < 0 || int64_t(b.lower) + b.count - 1 > INT32_MAX) raise(err::kSubscriptOutOfRange);
        n *= b.count;
        if (n > kMaxElements) raise(err::kOutOfMemory);
    }
    if (elementType_ == vt::Byte) {
        bytes_ = QByteArray(qsizetype(n), '\0');
        return;
    }
    Variant zero;
    switch (elementType_) {
    case vt::Variant: case vt::Record: break;
    case vt::Object: zero = Variant(nullptr); break;
    case vt::Error: zero = Variant(ErrorCode{0}); break;
    default: zero = Variant().changeType(elementType_);
    }
    items_.assign(size_t(n), zero);
}

void Array::redim(std::vector<ArrayBound> bounds)
{
    if (bounds.empty()) raise(err::kSubscriptOutOfRange);
    std::vector<ArrayBound> previous = std::exchange(bounds_, std::move(bounds));
    try {
        allocate();
    } catch (...) {
        bounds_ = std::move(previous);
        throw;
    }
}

void Array::redimPreserve(int32_t count)
{
    if (!isSized()) return redim({ArrayBound{0, count}});
    if (count < 0) raise(err::kSubscriptOutOfRange);
    // The last dimension varies slowest, so the kept elements are a prefix.
    Array grown = sized(elementType_, [&] {
        auto b = bounds_;
        b.back().count = count;
        return b;
    }());
    int64_t keep = std::min(size(), grown.size());
    if (elementType_ == vt::Byte) std::copy_n(bytes_.constData(), keep, grown.bytes_.data());
    else std::copy_n(items_.begin(), keep, grown.items_.begin());
    *this = std::move(grown);
}

void Array::erase()
{
    bounds_.clear();
    bytes_.clear();
    items_.clear();
}

int64_t Array::position(std::span<const int32_t> indexes) const
{
    if (indexes.size() != bounds_.size()) raise(err::kSubscriptOutOfRange);
    int64_t pos = 0, stride = 1;
    for (size_t d = 0; d < indexes.size(); ++d) {
        int64_t offset = int64_t(indexes[d]) - bounds_[d].lower;
        if (offset < 0 || offset >= bounds_[d].count) raise(err::kSubscriptOutOfRange);
        pos += offset * stride;
        stride *= bounds_[d].count;
    }
    return pos;
}

Variant Array::get(int32_t index) const { return at(position(std::span(&index, 1))); }
Variant Array::get(std::span<const int32_t> indexes) const { return at(position(indexes)); }
void Array::set(int32_t index, const Variant& value) { setAt(position(std::span(&index, 1)), value); }
void Array::set(std::span<const int32_t> indexes, const Variant& value) { setAt(position(indexes), value); }

Variant Array::at(int64_t position) const
{
    if (position < 0 || position >= size()) raise(err::kSubscriptOutOfRange);
    if (elementType_ == vt::Byte) return Variant(static_cast<uint8_t>(bytes_[qsizetype(position)]));
    return items_[size_t(position)];
}

void Array::setAt(int64_t position, const Variant& value)
{
    if (position < 0 || position >= size()) raise(err::kSubscriptOutOfRange);
    if (elementType_ == vt::Byte) bytes_[qsizetype(position)] = static_cast<char>(value.toByte());
    else items_[size_t(position)] = coerce(value);
}

Variant Array::coerce(const Variant& value) const
{
    switch (elementType_) {
    case vt::Variant: return value;
    case vt::Object: return Variant(value.toObject());
    case vt::Record: value.record(); return value;
    default: return value.changeType(elementType_);
    }
}

const QByteArray& Array::bytes() const
{
    if (elementType_ != vt::Byte) mismatch();
    return bytes_;
}

void Array::setBytes(const QByteArray& bytes)
{
    if (elementType_ != vt::Byte) mismatch();
    int32_t lower = isSized() ? bounds_.front().lower : 0;
    bounds_ = {ArrayBound{lower, static_cast<int32_t>(bytes.size())}};
    bytes_ = bytes;
}

}  // namespace pw
