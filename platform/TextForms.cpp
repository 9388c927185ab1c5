/*
 * Works on texts and dates in three independent ways: it reads a number off the front of a text,
 * matches a text against a wildcard pattern, and counts the difference of two dates in a named
 * interval. Nothing is kept between calls. leadingNumber only finds where the number ends and
 * leaves the conversion to parseNumber. wildcardMatch first turns the pattern into tokens and then
 * walks them against the text. dateDiff splits both dates into a day and seconds and counts on
 * those.
 */
#include "platform/Error.h"
#include "platform/Variant.h"

#include <QDate>

#include <cmath>
#include <optional>
#include <vector>

namespace pw::text {

namespace {
bool isBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// One pattern element of the wildcard match; each stands for one character
// except a star.
struct PatternToken {
    enum Kind { Star, Any, Digit, Set, Literal } kind;
    QChar literal;
    bool negated = false;
    std::vector<std::pair<QChar, QChar>> ranges = {};  // inclusive; an empty pair list matches nothing

    bool matches(QChar c) const
    {
        switch (kind) {
            case Any: return true;
            case Digit: return c >= u'0' && c <= u'9';
            case Literal: return c == literal;
            case Set: {
                bool in = false;
                for (const auto& [low, high] : ranges) in = in || (c >= low && c <= high);
                // With negated set the answer flips, so a character outside the ranges matches:
                // for "[!0-9]", 'x' gives in = false and the result true.
                return in != negated;
            }
            default: return false;
        }
    }
};

// nullopt for a pattern with an unclosed "[".
std::optional<std::vector<PatternToken>> tokenize(const QString& pattern)
{
    std::vector<PatternToken> tokens;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'*')
            tokens.push_back({PatternToken::Star, {}});
        else if (c == u'?')
            tokens.push_back({PatternToken::Any, {}});
        else if (c == u'#')
            tokens.push_back({PatternToken::Digit, {}});
        else if (c != u'[')
            tokens.push_back({PatternToken::Literal, c});
        else {
            // The first "]" after the bracket closes the list, so a list can't contain "]" itself,
            // while "[[]" matches a literal "[".
            const qsizetype close = pattern.indexOf(u']', i + 1);
            if (close < 0) return std::nullopt;
            QStringView list = QStringView(pattern).mid(i + 1, close - i - 1);
            i = close;
            // "[]" stands for no character at all.
            if (list.isEmpty()) continue;
            PatternToken set{PatternToken::Set, {}};
            if (list.front() == u'!') {
                set.negated = true;
                list = list.mid(1);
            }
            for (qsizetype k = 0; k < list.size(); ++k) {
                // A dash makes a range only with a character on both sides: "[a-cx]" gives a..c
                // and x, but "[a-]" gives the two single characters a and "-".
                if (k + 2 < list.size() && list[k + 1] == u'-') {
                    // A descending range holds nothing.
                    if (list[k] <= list[k + 2]) set.ranges.emplace_back(list[k], list[k + 2]);
                    k += 2;
                } else {
                    set.ranges.emplace_back(list[k], list[k]);
                }
            }
            tokens.push_back(std::move(set));
        }
    }
    return tokens;
}

}  // namespace

// The extent is found here; the platform reader converts it.
double leadingNumber(const QString& input)
{
    QString s;
    for (QChar c : input)
        if (!isBlank(c)) s += c;
    // Past the end this yields 0, which no test below accepts, so the scan needs no bounds checks;
    // upper-casing lets "&h", "e" and "d" through too.
    auto at = [&](qsizetype k) { return k < s.size() ? s[k].toUpper().unicode() : char16_t(0); };
    auto isDigit = [](char16_t c, int radix) {
        if (c >= u'0' && c <= u'9') return c - u'0' < radix;
        return radix == 16 && c >= u'A' && c <= u'F';
    };
    qsizetype i = 0;
    int radix = 10;
    if (at(0) == u'&' && (at(1) == u'H' || at(1) == u'O')) {
        radix = at(1) == u'H' ? 16 : 8;
        i = 2;
    } else if (at(0) == u'+' || at(0) == u'-') {
        i = 1;
    }
    qsizetype digitsFrom = i;
    while (isDigit(at(i), radix)) ++i;
    qsizetype digits = i - digitsFrom;
    if (radix == 10) {
        if (at(i) == u'.')
            for (++i; isDigit(at(i), 10); ++i) ++digits;
        if (digits > 0 && (at(i) == u'E' || at(i) == u'D')) {
            qsizetype e = i + 1;
            if (at(e) == u'+' || at(e) == u'-') ++e;
            // The exponent counts only with a digit in it; otherwise i stays before the letter,
            // and "12Exy" reads as 12.
            if (isDigit(at(e), 10)) {
                while (isDigit(at(e), 10)) ++e;
                i = e;
            }
        }
    }
    if (digits == 0) return 0;
    // A well-formed number the reader refuses is out of range.
    std::optional<double> value = parseNumber(s.left(i));
    if (!value) raise(err::kOverflow);
    return *value;
}

bool wildcardMatch(const QString& text, const QString& pattern)
{
    const std::optional<std::vector<PatternToken>> tokens = tokenize(pattern);
    if (!tokens) return false;
    const std::vector<PatternToken>& p = *tokens;
    // Greedy match that backs up to the last star on a mismatch.
    size_t at = 0, star = SIZE_MAX;
    qsizetype t = 0, starText = 0;
    while (t < text.size()) {
        if (at < p.size() && p[at].kind == PatternToken::Star) {
            star = at++;
            starText = t;
        } else if (at < p.size() && p[at].matches(text[t])) {
            ++at;
            ++t;
        } else if (star != SIZE_MAX) {
            // Lets the last star take one more character and retries behind it. Text "abcbd" with
            // "a*bd": the star first takes nothing, "b" fits, "c" fails against "d"; the star then
            // grows to "bc" and "bd" matches.
            at = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (at < p.size() && p[at].kind == PatternToken::Star) ++at;
    // With the text used up, the match holds only if no token but stars was left.
    return at == p.size();
}


namespace {
// A date value as a calendar day and the seconds into it. Days before the
// epoch count backwards with the time of day still running forwards.
struct DayAndTime {
    QDate day;
    int64_t seconds;
};

DayAndTime split(Date value)
{
    // Written as a negated test so that NaN is refused as well.
    if (!(value.days > -700000.0 && value.days < 3000000.0)) raise(err::kOverflow);
    const double whole = std::trunc(value.days);
    // The fraction is the time of day on either side of the epoch: -1.25 is the day before it at
    // 21600 seconds, 06:00.
    int64_t seconds = std::llround(std::fabs(value.days - whole) * 86400.0);
    int64_t days = int64_t(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += value.days < 0 ? -1 : 1;
    }
    return {QDate(1899, 12, 30).addDays(days), seconds};
}

int64_t monthsOf(const QDate& d) { return int64_t(d.year()) * 12 + d.month() - 1; }
}  // namespace

int32_t dateDiff(QStringView interval, Date first, Date second)
{
    const DayAndTime a = split(first), b = split(second);
    const int64_t days = a.day.daysTo(b.day);
    const int64_t ja = a.day.toJulianDay(), jb = b.day.toJulianDay();
    auto secondsOf = [](int64_t julian, int64_t seconds) { return julian * 86400 + seconds; };
    auto boundaries = [&](int64_t unit) {
        auto floorDiv = [](int64_t x, int64_t y) { return x / y - ((x % y != 0) && ((x < 0) != (y < 0))); };
        // Counts unit marks crossed, not time elapsed: 10:59:59 to 11:00:00 is one hour, 11:00:00
        // to 11:59:59 none.
        return floorDiv(secondsOf(jb, b.seconds), unit) - floorDiv(secondsOf(ja, a.seconds), unit);
    };
    int64_t count = 0;
    const QString name = interval.toString().toLower();
    if (name == u"yyyy")
        count = b.day.year() - a.day.year();
    else if (name == u"q")
        count = (int64_t(b.day.year()) * 4 + (b.day.month() - 1) / 3) - (int64_t(a.day.year()) * 4 + (a.day.month() - 1) / 3);
    else if (name == u"m")
        count = monthsOf(b.day) - monthsOf(a.day);
    else if (name == u"y" || name == u"d")
        count = days;
    else if (name == u"w")
        count = days / 7;
    else if (name == u"ww") {
        // Sunday is day 7 of Qt's week; each Sunday passed is one boundary.
        auto sundayBefore = [](const QDate& d) { return d.toJulianDay() - d.dayOfWeek() % 7; };
        // From Saturday 2024-01-06 to Sunday 2024-01-07 the two Sundays found are a week apart, so
        // 1; from that Sunday to the next Saturday 0.
        count = (sundayBefore(b.day) - sundayBefore(a.day)) / 7;
    } else if (name == u"h")
        count = boundaries(3600);
    else if (name == u"n")
        count = boundaries(60);
    else if (name == u"s")
        count = secondsOf(jb, b.seconds) - secondsOf(ja, a.seconds);
    else
        raise(err::kInvalidCall);
    // Seconds overflow first, at a little over 68 years between the dates.
    if (count < INT32_MIN || count > INT32_MAX) raise(err::kOverflow);
    return int32_t(count);
}

}  // namespace pw::text
