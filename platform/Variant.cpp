/*
 * Implements a value tagged with its kind, the conversions between kinds, the array it can hold,
 * and the decimal, number and date texts the conversions rest on. A number text goes through
 * scanNumber, which splits it into sign, digits and exponent; doubleOf, scaledMagnitude and
 * decimalOf build the wanted kind from that, so Currency and Decimal are read from text without
 * passing through a double. Copies of an array variant share one counted store, and ArrayEdit
 * gives its owner a separate one before changes. Text readers answer nullopt on bad input, while
 * the variant's conversions raise.
 */
#include "platform/Variant.h"

#include "platform/Dispatch.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace pw {

double roundHalfEven(double value)
{
    // std::nearbyint follows the current rounding mode, which is
    // round-to-nearest-even unless someone changed it; do it explicitly.
    double floor = std::floor(value);
    double diff = value - floor;
    if (diff > 0.5) return floor + 1;
    if (diff < 0.5) return floor;
    // Exactly halfway, the even neighbour wins, also below zero: 2.5 gives 2, 3.5 gives 4, and
    // -2.5 has the floor -3, which is odd, so -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

// ---------------------------------------------------------------- number texts

namespace {
using u128 = unsigned __int128;
constexpr int kMaxDecimalScale = 28;
constexpr int kMaxDecimalDigits = 29;
// A Decimal holds a 96-bit whole number, hi above lo. The largest has 29 digits, hence
// kMaxDecimalDigits, but not every 29-digit number fits.
const u128 kMaxMantissa = (u128(1) << 96) - 1;

u128 mantissaOf(const Decimal& d) { return (u128(d.hi) << 64) | d.lo; }

Decimal makeDecimal(u128 mantissa, int scale, bool negative)
{
    Decimal d;
    d.hi = static_cast<uint32_t>(mantissa >> 64);
    d.lo = static_cast<uint64_t>(mantissa);
    d.scale = static_cast<uint8_t>(scale);
    // A zero made here never carries a sign, so it can't print as "-0".
    d.negative = negative && mantissa != 0;
    return d;
}

u128 pow10(int n)  // n <= 38
{
    u128 p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// m / 10^drop, rounded once on the whole dropped part, halves to even.
// sticky: non-zero digits below m's last one were left out.
u128 roundedDown(u128 m, int64_t drop, bool sticky = false)
{
    if (drop <= 0) return m;
    if (drop > 38) return 0;  // m < 2^128 < 10^39 / 2
    u128 p = pow10(int(drop)), q = m / p, rest = m % p, half = p / 2;
    // q is odd when its lowest bit is set, so an exact half goes to the even neighbour: 25 with
    // drop 1 gives 2, 35 gives 4. With sticky the dropped part is really above half, so 25 gives
    // 3.
    if (rest > half || (rest == half && (sticky || (q & 1)))) ++q;
    return q;
}

// A number text taken apart: (negative ? -1 : 1) * digits * 10^exponent,
// with no leading zeros in digits (none at all for zero).
struct NumberText {
    bool negative = false;
    std::string digits;
    int64_t exponent = 0;
    // Digits before the decimal point.
    int64_t width() const { return int64_t(digits.size()) + exponent; }
};

bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }
bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::optional<int32_t> parseRadix(QStringView digits, int radix, int maxDigits)
{
    if (digits.isEmpty() || digits.size() > maxDigits) return std::nullopt;
    uint64_t value = 0;
    for (QChar c : digits) {
        // Anything that is no digit becomes 99, which the radix test below refuses, as it does an
        // 8 in an octal text.
        int d = c.isDigit() && c.unicode() <= '9'              ? c.unicode() - '0'
                : (c.toUpper() >= u'A' && c.toUpper() <= u'F') ? c.toUpper().unicode() - 'A' + 10
                                                               : 99;
        if (d >= radix) return std::nullopt;
        value = value * radix + d;
    }
    if (value > 0xFFFFFFFFu) return std::nullopt;
    // The 32 bits are read as signed, so "&HFFFFFFFF" is -1. The check above is needed because
    // eleven octal digits can hold 33 bits.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The one reader of number texts: blanks around, sign, digits with "." and an
// exponent ("E" or "D"), or "&H"/"&O" integers. Any text, however long its
// digits or exponent, takes one pass.
std::optional<NumberText> scanNumber(const QString& input)
{
    qsizetype b = 0, e = input.size();
    while (b < e && isBlank(input[b])) ++b;
    while (e > b && isBlank(input[e - 1])) --e;
    QStringView s = QStringView(input).mid(b, e - b);
    NumberText n;
    if (s.size() > 2 && s[0] == u'&') {
        QChar r = s[1].toUpper();
        std::optional<int32_t> v = r == u'H'   ? parseRadix(s.mid(2), 16, 8)
                                   : r == u'O' ? parseRadix(s.mid(2), 8, 11)
                                               : std::nullopt;
        if (!v) return std::nullopt;
        n.negative = *v < 0;
        if (*v != 0) n.digits = std::to_string(std::abs(int64_t(*v)));
        return n;
    }
    auto at = [&](qsizetype k) { return k < s.size() ? s[k].unicode() : char16_t(0); };
    qsizetype i = 0;
    if (at(i) == u'+' || at(i) == u'-') n.negative = at(i++) == u'-';
    int64_t mantissaDigits = 0, fractionDigits = 0;
    bool point = false;
    for (;; ++i) {
        char16_t c = at(i);
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (!isDigit(c)) break;
        ++mantissaDigits;
        if (point) ++fractionDigits;
        // Leading zeros are left out but were counted above, so "0.05" keeps the digits "5" with
        // two fraction digits and exponent -2, and "0" is a valid number with no digits.
        if (c != u'0' || !n.digits.empty()) n.digits += char(c);
    }
    if (mantissaDigits == 0) return std::nullopt;
    int64_t exponent = 0;
    char16_t x = at(i);
    if (x == u'E' || x == u'e' || x == u'D' || x == u'd') {
        ++i;
        bool negative = false;
        if (at(i) == u'+' || at(i) == u'-') negative = at(i++) == u'-';
        if (!isDigit(at(i))) return std::nullopt;
        // Saturates far past every kind's range instead of overflowing.
        constexpr int64_t kCap = 1'000'000'000'000'000;
        for (; isDigit(at(i)); ++i) exponent = std::min(exponent * 10 + (at(i) - u'0'), kCap);
        if (negative) exponent = -exponent;
    }
    if (i != s.size()) return std::nullopt;
    n.exponent = exponent - fractionDigits;
    return n;
}

// nullopt past the double's range; a value too small for it is 0.
std::optional<double> doubleOf(const NumberText& n)
{
    double value = 0;
    if (!n.digits.empty()) {
        // A value of width w lies from 10^(w-1) up to 10^w, so above 310 it can't fit a double and
        // below -330 it is 0. Huge exponents are thus settled here and never reach from_chars.
        if (n.width() > 310) return std::nullopt;
        if (n.width() >= -330) {
            std::string ascii = n.digits + 'e' + std::to_string(n.exponent);
            auto [ptr, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
            // out of range leaves value 0; that is right only for the small side
            if (ec == std::errc::result_out_of_range && n.width() > 0) return std::nullopt;
        }
    }
    return n.negative ? -value : value;
}

// The magnitude times 10^scale, rounded once (halves to even); nullopt when
// that has more than 30 digits, past the range of every kind that asks.
std::optional<u128> scaledMagnitude(const NumberText& n, int scale)
{
    if (n.digits.empty()) return u128(0);
    // 38 leading digits fit; the rest can only break a tie.
    const size_t taken = std::min<size_t>(n.digits.size(), 38);
    u128 m = 0;
    for (size_t k = 0; k < taken; ++k) m = m * 10 + u128(n.digits[k] - '0');
    const bool sticky = n.digits.find_first_not_of('0', taken) != std::string::npos;
    // shift is how many places the taken digits still have to move: "1.2345" at scale 2 has digits
    // 12345 and exponent -4, so shift is -2, and 12345 is rounded down to 123.
    const int64_t shift = n.exponent + int64_t(n.digits.size() - taken) + scale;
    if (shift < 0) return roundedDown(m, -shift, sticky);
    // Checked before multiplying, so the product stays below 10^30 and can't overflow 128 bits.
    if (int64_t(taken) + shift > 30) return std::nullopt;
    return m * pow10(int(shift));
}

std::optional<Decimal> decimalOf(const NumberText& n)
{
    // The text's own scale, as far as the whole digits leave room for it.
    int64_t scale = std::clamp<int64_t>(-n.exponent, 0, kMaxDecimalScale);
    // Leaves at most 29 digits in all: with 27 whole digits, at most 2 decimals are kept. More
    // than 29 whole digits make the scale negative, which is refused below.
    if (!n.digits.empty()) scale = std::min(scale, kMaxDecimalDigits - n.width());
    if (scale < 0) return std::nullopt;
    // A second pass, one place fewer, only when 29 digits came out past the maximum.
    for (;; --scale) {
        // For a text of 29 nines, 28 of them decimals, scale 28 gives a mantissa past the maximum;
        // scale 27 rounds it to 10^28, which is the value 10. Each pass starts from the original
        // digits, so a rounded number is never rounded again.
        std::optional<u128> m = scaledMagnitude(n, int(scale));
        if (m && *m <= kMaxMantissa) return makeDecimal(*m, int(scale), n.negative);
        if (scale == 0) return std::nullopt;
    }
}

// A count of ten-thousandths; raises 6 past the Currency range.
Currency currencyOf(std::optional<u128> magnitude, bool negative)
{
    if (!magnitude || *magnitude > u128(INT64_MAX) + (negative ? 1 : 0)) raise(err::kOverflow);
    // The negative side reaches one count further, and subtracting 1 before the cast keeps that
    // magnitude, 2^63, inside int64_t until the sign is applied.
    if (negative && *magnitude != 0) return Currency{-static_cast<int64_t>(*magnitude - 1) - 1};
    return Currency{static_cast<int64_t>(*magnitude)};
}

[[noreturn]] void mismatch() { raise(err::kTypeMismatch); }

// The number a text holds: 13 when it holds none, 6 past the double's range.
double numberOf(const QString& text)
{
    std::optional<NumberText> n = scanNumber(text);
    if (!n) mismatch();
    std::optional<double> v = doubleOf(*n);
    if (!v) raise(err::kOverflow);
    return *v;
}
}  // namespace

// ---------------------------------------------------------------- Decimal

Decimal Decimal::fromInt64(int64_t v)
{
    // Adding 1 before negating keeps INT64_MIN from overflowing; the missing 1 is put back in 128
    // bits.
    u128 magnitude = v < 0 ? u128(-(v + 1)) + 1 : u128(v);
    return makeDecimal(magnitude, 0, v < 0);
}

Decimal Decimal::fromDouble(double v)
{
    if (!std::isfinite(v) || std::fabs(v) >= 7.9228162514264337593543950335e28) raise(err::kOverflow);
    // Going through 15 significant digits drops the binary noise: the double 0.1 becomes exactly 1
    // at scale 1.
    auto d = fromText(text::formatDouble(v, 15));
    if (!d) raise(err::kOverflow);
    return *d;
}

std::optional<Decimal> Decimal::fromText(const QString& text)
{
    std::optional<NumberText> n = scanNumber(text);
    if (!n) return std::nullopt;
    return decimalOf(*n);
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
    // Pads so that at least one digit stands before the point: mantissa 5 at scale 2 becomes
    // "005", then "0.05".
    if (int(digits.size()) <= scale) digits.insert(0, scale - digits.size() + 1, '0');
    // Zeros are trimmed only behind a point, so 100 at scale 0 keeps its own, while 1.50 becomes
    // "1.5".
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

std::optional<double> parseNumber(const QString& text)
{
    std::optional<NumberText> n = scanNumber(text);
    if (!n) return std::nullopt;
    return doubleOf(*n);
}

namespace {
const QDate kEpoch(1899, 12, 30);

double toDays(const QDate& date, int seconds)
{
    double whole = static_cast<double>(kEpoch.daysTo(date));
    double fraction = seconds / 86400.0;
    // Before the epoch the day number is negative but the time still counts forwards, so the
    // fraction moves the value away from zero: 1899-12-29 06:00 is -1.25.
    return whole >= 0 ? whole + fraction : whole - fraction;
}
}  // namespace

namespace {
// Reads 1..maxDigits ASCII digits at i; nullopt when there are none.
std::optional<int> digitsAt(QStringView s, qsizetype& i, int minDigits, int maxDigits)
{
    // Fewer than minDigits is a failure, and i has moved past the digits read even then, so a
    // caller that tries another form must start from an index of its own.
    int value = 0, n = 0;
    while (i < s.size() && n < maxDigits && s[i] >= u'0' && s[i] <= u'9') {
        value = value * 10 + (s[i].unicode() - u'0');
        ++i;
        ++n;
    }
    if (n < minDigits) return std::nullopt;
    return value;
}

// "H:m[:s]" (one or two digits each) from i to the end, as seconds of the day.
std::optional<int> timeAt(QStringView s, qsizetype i)
{
    auto h = digitsAt(s, i, 1, 2);
    if (!h || i >= s.size() || s[i] != u':') return std::nullopt;
    ++i;
    auto m = digitsAt(s, i, 1, 2);
    if (!m) return std::nullopt;
    int sec = 0;
    if (i < s.size()) {
        if (s[i] != u':') return std::nullopt;
        ++i;
        auto ss = digitsAt(s, i, 1, 2);
        if (!ss) return std::nullopt;
        sec = *ss;
    }
    // Hour 24 and second 60 are refused, and so is anything after the last digit. "6:30" gives 6 *
    // 3600 + 30 * 60 = 23400.
    if (i != s.size() || *h > 23 || *m > 59 || sec > 59) return std::nullopt;
    return *h * 3600 + *m * 60 + sec;
}
}  // namespace

std::optional<Date> calendarDate(int year, int month, int day, int seconds)
{
    // Years before 100 lie outside the calendar dates keep (see kMinDate):
    // no date form would write them back; no form reads one past 9999.
    const QDate date(year, month, day);
    if (!date.isValid() || year < 100 || year > 9999 || seconds < 0 || seconds >= 86400) return std::nullopt;
    return Date{toDays(date, seconds)};
}

std::optional<Date> parseDate(QStringView input)
{
    // "yyyy-M-d" or "yyyy/M/d", with an optional time after blanks or a
    // "T"; or a time alone. Read by hand: dates are read for every row a
    // database hands over.
    const QStringView s = QStringView(input).trimmed();
    qsizetype i = 0;
    // Four digits and a separator decide for the date form; from there on a fault is final.
    // Without them a time is tried from index 0, since i may have moved: "12:30" stops after two
    // digits here.
    if (auto year = digitsAt(s, i, 4, 4); year && i < s.size() && (s[i] == u'-' || s[i] == u'/')) {
        ++i;
        auto month = digitsAt(s, i, 1, 2);
        if (!month || i >= s.size() || (s[i] != u'-' && s[i] != u'/')) return std::nullopt;
        ++i;
        auto day = digitsAt(s, i, 1, 2);
        if (!day) return std::nullopt;
        int seconds = 0;
        if (i < s.size()) {
            const qsizetype gap = i;
            while (i < s.size() && (s[i] == u' ' || s[i] == u'T')) ++i;
            if (i == gap) return std::nullopt;
            auto t = timeAt(s, i);
            if (!t) return std::nullopt;
            seconds = *t;
        }
        return calendarDate(*year, *month, *day, seconds);
    }
    // A time alone is a fraction of day 0: "6:00" is 21600 / 86400 = 0.25.
    if (auto t = timeAt(s, 0)) return Date{*t / 86400.0};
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
    // Written by hand, not through the locale machinery: every date a
    // statement or a record carries passes here.
    char text[20];
    auto put2 = [&](int at, int v) {
        text[at] = char('0' + v / 10);
        text[at + 1] = char('0' + v % 10);
    };
    auto putTime = [&](int at) {
        put2(at, int(seconds / 3600));
        text[at + 2] = ':';
        put2(at + 3, int(seconds / 60 % 60));
        text[at + 5] = ':';
        put2(at + 6, int(seconds % 60));
    };
    // Day 0 prints as a time without a date, the form parseDate reads back as a time alone;
    // midnight on it is "00:00:00".
    if (whole == 0) {
        putTime(0);
        return QString::fromLatin1(text, 8);
    }
    int year = 0, month = 0, day = 0;  // one calendar conversion, not three
    kEpoch.addDays(static_cast<qint64>(whole)).getDate(&year, &month, &day);
    put2(0, year / 100);
    put2(2, year % 100);
    text[4] = '-';
    put2(5, month);
    text[7] = '-';
    put2(8, day);
    // The lengths are passed because text has no terminator; a date at midnight leaves the time
    // out. 1.5 prints as "1899-12-31 12:00:00".
    if (seconds == 0) return QString::fromLatin1(text, 10);
    text[10] = ' ';
    putTime(11);
    return QString::fromLatin1(text, 19);
}

QString formatDouble(double value, int significantDigits)
{
    if (value == 0) return QStringLiteral("0");
    char buffer[64];
    // The general form drops trailing zeros and turns to an exponent when the number is too large
    // or too small for the digits: 1e20 at 15 digits gives "1e+20", then "1E+20".
    auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significantDigits);
    if (ec != std::errc()) return {};
    QString s = QString::fromLatin1(buffer, end - buffer);
    return s.replace(u'e', u'E');
}

}  // namespace text

// ---------------------------------------------------------------- Variant

namespace detail {
// A variant's array, shared by copies until one of them changes it. While
// an edit runs (editing > 0) the store is not shared: copies copy it, and
// the edit deletes it if its last variant let go of it meanwhile.
struct ArrayStore {
    explicit ArrayStore(Array a) : array(std::move(a)) {}
    std::atomic<int> refs{1};
    // Needs no atomic: ArrayEdit raises it only after making sure that a single variant holds the
    // store.
    int editing = 0;
    Array array;
};
}  // namespace detail

namespace {
constexpr double kMinDate = -657434.0;      // 0100-01-01
constexpr double kMaxDate = 2958465.99999;  // 9999-12-31 23:59:59

template <class T>
T checkedIntegral(double v)
{
    double r = roundHalfEven(v);
    // The range test comes after rounding and is negated so that NaN fails it: 2147483647.4 rounds
    // to the largest Long and passes, 2147483647.5 rounds up and raises.
    if (!(r >= double(std::numeric_limits<T>::min()) && r <= double(std::numeric_limits<T>::max())))
        raise(err::kOverflow);
    return static_cast<T>(r);
}

// A Long (already rounded) in a narrower integer, or the overflow error.
template <class T>
T narrowed(int32_t v)
{
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) raise(err::kOverflow);
    return static_cast<T>(v);
}

detail::ArrayStore* shareOrCopy(detail::ArrayStore* store)
{
    // An edit hands out a reference to the array inside, so a sharer would see its later changes;
    // a copy made now keeps the present contents.
    if (store->editing > 0) return new detail::ArrayStore(store->array);
    store->refs.fetch_add(1, std::memory_order_relaxed);
    return store;
}

// A store let go of while an edit runs on it is left to that edit to delete.
void release(detail::ArrayStore* store) noexcept
{
    if (store && store->refs.fetch_sub(1, std::memory_order_acq_rel) == 1 && store->editing == 0) delete store;
}

// An object converts through its default member, which may answer an object
// again; the chain is capped so that one answering itself cannot exhaust the
// stack. One count per thread serves every conversion.
constexpr int kMaxDefaultDepth = 16;
thread_local int defaultDepth = 0;

template <class T>
T throughDefault(const Variant& v, T (Variant::*convert)() const)
{
    if (defaultDepth >= kMaxDefaultDepth) mismatch();
    ++defaultDepth;
    // The count is taken back by a destructor because the default member or the conversion may
    // raise; a count left behind would lower the limit for the rest of the thread's life.
    struct Leave {
        ~Leave() { --defaultDepth; }
    } leave;
    return (defaultValue(v.toObject()).*convert)();
}
}  // namespace

void Variant::copyFrom(const Variant& other)
{
    // The caller has already set type_ to other's kind. Placement new builds the member without
    // destroying anything, so no live one may be there.
    switch (storageOf(type_)) {
        case Storage::String: new (&string_) QString(other.string_); break;
        case Storage::Object: new (&object_) Ref<Object>(other.object_); break;
        case Storage::Array: array_ = shareOrCopy(other.array_); break;
        case Storage::Record: new (&record_) std::shared_ptr<const Record>(other.record_); break;
        default: copyTrivial(other);
    }
}

// A move hands the array over as it is, even while an edit runs on it: the
// edit goes on in the variant it moved to.
void Variant::moveFrom(Variant& other) noexcept
{
    switch (storageOf(type_)) {
        case Storage::String: new (&string_) QString(std::move(other.string_)); break;
        case Storage::Object: new (&object_) Ref<Object>(std::move(other.object_)); break;
        case Storage::Array: array_ = std::exchange(other.array_, nullptr); break;
        case Storage::Record: new (&record_) std::shared_ptr<const Record>(std::move(other.record_)); break;
        default: copyTrivial(other); return;
    }
    // The moved-from member is still an object that needs its destructor; an array pointer is null
    // by now, which release accepts.
    other.destroy();
    other.type_ = vt::Empty;
    other.int_ = 0;
}

void Variant::destroy() noexcept
{
    switch (storageOf(type_)) {
        case Storage::String: string_.~QString(); break;
        case Storage::Object: object_.~Ref(); break;
        case Storage::Array: release(array_); break;
        case Storage::Record: record_.~shared_ptr(); break;
        default: break;
    }
}

Variant& Variant::copyAssign(const Variant& other)
{
    // Copying first and then moving keeps this variant whole if the copy raises, and lets other be
    // part of what this one holds.
    if (this != &other) *this = Variant(other);
    return *this;
}

Variant& Variant::moveAssign(Variant& other) noexcept
{
    if (this == &other) return *this;
    // other may live inside what this variant lets go of (an element of its array)
    Variant taken(std::move(other));
    // destroy needs the old type_ to pick the destructor, so the new kind is set only afterwards.
    destroy();
    type_ = taken.type_;
    if (isTrivial(storageOf(type_)))
        copyTrivial(taken);
    else
        moveFrom(taken);
    return *this;
}

void Variant::expect(Storage s) const
{
    PW_ASSERT(storageOf(type_) == s, "a variant's storage read as another kind's");
}
// Serves Boolean, Byte, Integer and Long, and also Currency, where it is the count of
// ten-thousandths.
int64_t Variant::intValue() const
{
    expect(Storage::Int);
    return int_;
}
double Variant::doubleValue() const
{
    expect(Storage::Double);
    return double_;
}
const QString& Variant::stringValue() const
{
    expect(Storage::String);
    return string_;
}
const Decimal& Variant::decimalValue() const
{
    expect(Storage::Decimal);
    return decimal_;
}

Variant::ArrayEdit::ArrayEdit(Variant& owner)
{
    if (!owner.isArray()) mismatch();
    detail::ArrayStore*& held = owner.array_;
    // A store being edited is this variant's alone already (an edit inside an edit).
    if (held->editing == 0 && held->refs.load(std::memory_order_acquire) > 1) {
        auto* own = new detail::ArrayStore(held->array);
        release(std::exchange(held, own));
    }
    // While editing is above zero the store is this thread's alone and
    // outlives its owner, should the owner be assigned meanwhile (release).
    store_ = held;
    ++store_->editing;
}

Variant::ArrayEdit::~ArrayEdit()
{
    if (--store_->editing == 0 && store_->refs.load(std::memory_order_acquire) == 0) delete store_;
}

Array& Variant::ArrayEdit::array() const { return store_->array; }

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
    // Keeps the word as given, so a true value such as 1 survives instead of becoming the word
    // that Variant(true) holds.
    v.int_ = word;
    return v;
}

Variant Variant::unknown(Ref<Object> obj)
{
    Variant v(obj);
    // Only the kind changes: toObject and the conversions through the default member take either
    // kind, while changeType and sameAs tell them apart.
    v.type_ = vt::Unknown;
    return v;
}

Variant Variant::fromBytes(const QByteArray& bytes) { return Variant(Array::fromBytes(bytes)); }

Variant::Variant(Array array)
    : array_(new detail::ArrayStore(std::move(array))), type_(uint16_t(vt::Array | array_->array.elementType()))
{
}

bool Variant::isNumber() const
{
    switch (type_) {
        case vt::Integer:
        case vt::Long:
        case vt::Single:
        case vt::Double:
        case vt::Currency:
        case vt::Decimal:
        case vt::Byte:
        case vt::Boolean: return true;
        default: return false;
    }
}

double Variant::toDouble() const
{
    // The other numeric conversions and toDate fall back on this one for kinds they don't handle
    // themselves, so Null, arrays and records get their errors here, and objects their way through
    // the default member.
    switch (type_) {
        case vt::Empty: return 0;
        case vt::Null: raise(err::kInvalidUseOfNull);
        case vt::Boolean:
        case vt::Byte:
        case vt::Integer:
        case vt::Long: return static_cast<double>(intValue());
        case vt::Currency: return Currency{intValue()}.toDouble();
        case vt::Single:
        case vt::Double:
        case vt::Date: return doubleValue();
        case vt::Decimal: return decimalValue().toDouble();
        case vt::String: return numberOf(stringValue());
        case vt::Object:
        case vt::Unknown: return throughDefault(*this, &Variant::toDouble);
        default: mismatch();
    }
}

int32_t Variant::toLongConverted() const
{
    switch (type_) {
        case vt::Boolean:
        case vt::Byte:
        case vt::Integer:
        case vt::Long: return static_cast<int32_t>(intValue());
        case vt::Currency: {
            // exact: round the scaled count to whole units, halves to even
            int64_t scaled = intValue();
            // Division truncates towards zero, so r has the sign of the amount: 2.5 is 25000, with
            // q 2 and r 5000, and stays 2; -3.5 gives q -3 and r -5000 and becomes -4.
            int64_t q = scaled / Currency::kScale, r = scaled % Currency::kScale;
            if (r > 5000 || (r == 5000 && (q & 1))) ++q;
            if (r < -5000 || (r == -5000 && (q & 1))) --q;
            if (q < INT32_MIN || q > INT32_MAX) raise(err::kOverflow);
            return static_cast<int32_t>(q);
        }
        default: return checkedIntegral<int32_t>(toDouble());
    }
}

int16_t Variant::toInteger() const { return narrowed<int16_t>(toLong()); }
uint8_t Variant::toByte() const { return narrowed<uint8_t>(toLong()); }

float Variant::toSingle() const
{
    double v = toDouble();
    // Tested before the cast, because converting a double beyond float's range is undefined.
    if (std::fabs(v) > double(std::numeric_limits<float>::max())) raise(err::kOverflow);
    return static_cast<float>(v);
}

Currency Variant::toCurrency() const
{
    switch (type_) {
        case vt::Currency: return Currency{intValue()};
        case vt::Boolean:
        case vt::Byte:
        case vt::Integer:
        case vt::Long: return Currency{intValue() * Currency::kScale};
        // exact decimal digits: "0.00015" must not pass through a double
        case vt::String: {
            // "0.00015" has the digits 15 and exponent -5; at scale 4 that is 1.5 counts, rounded
            // half to even to 2, so 0.0002.
            std::optional<NumberText> n = scanNumber(stringValue());
            if (!n) mismatch();
            return currencyOf(scaledMagnitude(*n, 4), n->negative);
        }
        case vt::Decimal: {
            const Decimal& d = decimalValue();
            u128 m = mantissaOf(d);
            // Moves the mantissa from the Decimal's scale to four places, rounding only when
            // digits are dropped; a 96-bit mantissa times 10^4 still fits 128 bits.
            return currencyOf(d.scale > 4 ? roundedDown(m, d.scale - 4) : m * pow10(4 - d.scale), d.negative);
        }
        default: {
            double scaled = roundHalfEven(toDouble() * Currency::kScale);
            // The bound is 2^63 and is itself excluded, since int64_t can't hold it; the negated
            // test refuses NaN.
            if (!(std::fabs(scaled) < 9.2233720368547758e18)) raise(err::kOverflow);
            return Currency{static_cast<int64_t>(scaled)};
        }
    }
}

Date Variant::toDate() const
{
    switch (type_) {
        case vt::Date: return Date{doubleValue()};
        case vt::String:
            // A text must be in one of the date forms; a plain number in a text is not taken as a
            // day count.
            if (auto d = text::parseDate(stringValue())) return *d;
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
        case vt::Decimal: return decimalValue();
        case vt::Boolean:
        case vt::Byte:
        case vt::Integer:
        case vt::Long: return Decimal::fromInt64(intValue());
        case vt::Currency: {
            Decimal d = Decimal::fromInt64(intValue());
            // The count of ten-thousandths is already the mantissa, so only the scale needs
            // setting: 1.5 is 15000 at scale 4.
            d.scale = 4;
            return d;
        }
        case vt::String: {
            std::optional<NumberText> n = scanNumber(stringValue());
            if (!n) mismatch();
            // A text that is no number and one too large raise different errors, which is why the
            // two steps are taken here instead of calling Decimal::fromText.
            if (std::optional<Decimal> d = decimalOf(*n)) return *d;
            raise(err::kOverflow);
        }
        default: return Decimal::fromDouble(toDouble());
    }
}

bool Variant::toBoolConverted() const
{
    switch (type_) {
        case vt::Empty: return false;
        case vt::Boolean:
        case vt::Byte:
        case vt::Integer:
        case vt::Long:
        case vt::Currency: return intValue() != 0;
        case vt::Null: raise(err::kInvalidUseOfNull);
        // The two words are tried first, in any letter case and with blanks around them; any other
        // text must hold a number.
        case vt::String: {
            QString s = stringValue().trimmed();
            if (s.compare(u"True", Qt::CaseInsensitive) == 0) return true;
            if (s.compare(u"False", Qt::CaseInsensitive) == 0) return false;
            return numberOf(s) != 0;
        }
        case vt::Object:
        case vt::Unknown: return throughDefault(*this, &Variant::toBool);
        case vt::Decimal: return mantissaOf(decimalValue()) != 0;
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
        case vt::Boolean: return intValue() ? QStringLiteral("True") : QStringLiteral("False");
        case vt::Byte:
        case vt::Integer:
        case vt::Long: return QString::number(intValue());
        // A Single is kept as a double, so 7 digits hide the noise of the widening: 0.1 prints as
        // "0.1", not as 0.100000001 and so on.
        case vt::Single: return text::formatDouble(doubleValue(), 7);
        case vt::Double: return text::formatDouble(doubleValue(), 15);
        // Goes by Decimal to stay exact and to drop trailing zeros: 15000 counts print as "1.5".
        case vt::Currency: return toDecimal().toString();
        case vt::Decimal: return decimalValue().toString();
        case vt::Date: return text::formatDate(Date{doubleValue()});
        case vt::String: return stringValue();
        case vt::Error: return QStringLiteral("Error %1").arg(errorCode().scode);
        case vt::Object:
        case vt::Unknown: return throughDefault(*this, &Variant::toString);
        default: mismatch();
    }
}

Ref<Object> Variant::toObject() const
{
    if (!isObject()) mismatch();
    return object_;
}

ErrorCode Variant::errorCode() const
{
    if (type_ != vt::Error) mismatch();
    return ErrorCode{static_cast<int32_t>(int_)};
}

std::shared_ptr<const Record> Variant::record() const
{
    if (type_ != vt::Record) mismatch();
    return record_;
}

Variant Variant::changeType(uint16_t kind) const
{
    // The same kind, or Variant, gives a plain copy. This is also the only way to ask for an
    // array, record or error kind, since the switch has no case for them.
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
    return array_->array;
}

QByteArray Variant::toBytes() const
{
    if (!isByteArray()) mismatch();
    return array().bytes();
}

bool Variant::sameAs(const Variant& other) const
{
    // Strict on the kind: an Integer 1 and a Long 1 differ.
    if (type_ != other.type_) return false;
    switch (storageOf(type_)) {
        case Storage::None: return true;
        case Storage::Int: return int_ == other.int_;
        case Storage::Double: return double_ == other.double_;
        case Storage::Decimal: return decimal_ == other.decimal_;
        case Storage::String: return string_ == other.string_;
        case Storage::Object: return object_ == other.object_;
        // Compares the pointers, so two records with equal fields held apart are not the same.
        case Storage::Record: return record_ == other.record_;
        case Storage::Array: {
            const Array &a = array(), &b = other.array();
            if (a.bounds() != b.bounds()) return false;
            if (a.elementType() == vt::Byte) return a.bytes() == b.bytes();
            for (int64_t i = 0; i < a.size(); ++i)
                if (!a.at(i).sameAs(b.at(i))) return false;
            return true;
        }
    }
    return false;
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
        // Tested after each dimension: n is at most 2^31 before the step and a count is below
        // 2^31, so the product can't overflow 64 bits.
        n *= b.count;
        if (n > kMaxElements) raise(err::kOutOfMemory);
    }
    if (elementType_ == vt::Byte) {
        bytes_ = QByteArray(qsizetype(n), '\0');
        return;
    }
    // Elements start with their kind's own zero, got by converting Empty: 0 for numbers, an empty
    // text for String. Object needs its own case because toObject raises on Empty.
    Variant zero;
    switch (elementType_) {
        case vt::Variant:
        case vt::Record: break;
        case vt::Object: zero = Variant(nullptr); break;
        case vt::Error: zero = Variant(ErrorCode{0}); break;
        default: zero = Variant().changeType(elementType_);
    }
    items_.assign(size_t(n), zero);
}

void Array::redim(std::vector<ArrayBound> bounds)
{
    if (bounds.empty()) raise(err::kSubscriptOutOfRange);
    // allocate reads bounds_, so the new ones go in first. The old ones come back if it raises,
    // and its checks run before the elements are touched.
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
        // Only the last dimension's count changes: 3 by 4 becomes 3 by 5, and the 12 old elements
        // stay at positions 0 to 11. The new ones hold their kind's zero.
        b.back().count = count;
        return b;
    }());
    int64_t keep = std::min(size(), grown.size());
    if (elementType_ == vt::Byte)
        std::copy_n(bytes_.constData(), keep, grown.bytes_.data());
    else
        std::copy_n(items_.begin(), keep, grown.items_.begin());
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
        // Widened first, as an index minus a negative lower bound can pass 32 bits.
        int64_t offset = int64_t(indexes[d]) - bounds_[d].lower;
        if (offset < 0 || offset >= bounds_[d].count) raise(err::kSubscriptOutOfRange);
        // The first index varies fastest. With counts 3 and 4 and lower bounds 0, the indexes (1,
        // 2) give 1 * 1 + 2 * 3 = 7.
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
    // Goes through uint8_t because char may be signed, and 200 would come out negative.
    if (elementType_ == vt::Byte) return Variant(static_cast<uint8_t>(bytes_[qsizetype(position)]));
    return items_[size_t(position)];
}

void Array::setAt(int64_t position, const Variant& value)
{
    if (elementType_ == vt::Byte) {
        if (position < 0 || position >= bytes_.size()) raise(err::kSubscriptOutOfRange);
        // A value that toByte can't convert raises before anything is stored, so the element stays
        // as it was.
        bytes_[qsizetype(position)] = static_cast<char>(value.toByte());
        return;
    }
    // Every other kind keeps one item per element.
    if (position < 0 || size_t(position) >= items_.size()) raise(err::kSubscriptOutOfRange);
    if (elementType_ == vt::Variant)
        items_[size_t(position)] = value;
    else
        items_[size_t(position)] = coerce(value);
}

Variant Array::coerce(const Variant& value) const
{
    switch (elementType_) {
        case vt::Variant: return value;
        case vt::Object: return Variant(value.toObject());
        // record is called for its check alone: it raises on another kind.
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
    // Keeps the first dimension's lower bound; an array of several dimensions becomes one of a
    // single dimension.
    int32_t lower = isSized() ? bounds_.front().lower : 0;
    bounds_ = {ArrayBound{lower, static_cast<int32_t>(bytes.size())}};
    bytes_ = bytes;
}

}  // namespace pw
