/*
 * Tests field texts against formats, lengths, ranges and identity-number rules, and writes a pass
 * flag and a Chinese message for the user. The public text tests are the base: the Sys procedures
 * call them first and read a number or date only once the text has passed. In the value procedures
 * the not-flag changes only the wording; result stays the outcome of the plain test and is not
 * inverted here. The procedures are reached through a table kept per thread, whose entries can be
 * swapped for others of the same signature. The date used as today is also kept per thread.
 */
#include "checkpost/checks/Checks.h"

#include "platform/Error.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <initializer_list>

namespace checkpost {

using namespace Qt::StringLiterals;

namespace {
using pw::text::leadingNumber;
using pw::text::wildcardMatch;

// Whether the text reads as a date or time at all; its written form is left to IsShortDay and
// IsShortTime.
bool isDateText(const QString& s) { return pw::text::parseDate(s).has_value(); }

bool matchesAny(const QString& value, std::initializer_list<const char16_t*> patterns)
{
    // The first match ends the search, so the order of the patterns does not affect the answer.
    for (const char16_t* pattern : patterns)
        if (wildcardMatch(value, QString::fromUtf16(pattern))) return true;
    return false;
}

// "必须" or, with the not-operation, "不能".
QString must(bool notOperation) { return notOperation ? QStringLiteral("不能") : QStringLiteral("必须"); }

// -1, 0 or 1 as the relation flags 1 (less), 2 (equal), 4 (more).
int32_t relation(double difference) { return difference < 0 ? 1 : difference == 0 ? 2 : 4; }

// A numeric limit: a text is read as a number, and one that is none is a
// type mismatch, as the conversion's.
double limitNumber(const pw::Variant& limit)
{
    // Only text limits take this path; a limit of another type goes through the variant's own
    // conversion below.
    if (limit.isString()) {
        const std::optional<double> number = pw::text::parseNumber(limit.toString());
        if (!number) pw::raise(pw::err::kTypeMismatch);
        return *number;
    }
    return limit.toDouble();
}

pw::Date limitDate(const pw::Variant& limit)
{
    if (limit.isString()) {
        const std::optional<pw::Date> date = pw::text::parseDate(limit.toString());
        if (!date) pw::raise(pw::err::kTypeMismatch);
        return *date;
    }
    return limit.toDate();
}

// The text must already have passed isDateText, because an empty optional is dereferenced here
// without a test. The callers return with a message before they get this far with a bad text.
pw::Date dateOf(const QString& text) { return *pw::text::parseDate(text); }

// Empty means the system clock is used. Being thread-local, a date set on one thread leaves the
// checks on other threads unchanged.
thread_local std::optional<QDate> injectedToday;
}  // namespace

// ---------------------------------------------------------------- text tests

bool IsShortDay(const QString& s)
{
    // The patterns fix only the shape, and 2005-99-99 fits ####-##-## too, so the text must also
    // parse as a date. Month and day may have one or two digits, the year needs four.
    return isDateText(s) && matchesAny(s, {u"####-#-#", u"####-#-##", u"####-##-#", u"####-##-##"});
}

bool IsShortTime(const QString& s)
{
    // The same double test for times: hours, minutes and optional seconds of one or two digits
    // each, so 8:5 and 08:05:00 both have an accepted shape. A text with a date in front fits none
    // of the patterns.
    return isDateText(s) && matchesAny(s, {u"#:#", u"#:##", u"##:#", u"##:##", u"#:#:#", u"#:##:#", u"##:#:#",
                                           u"##:##:#", u"#:#:##", u"#:##:##", u"##:#:##", u"##:##:##"});
}

bool IsNumeric(const QString& s)
{
    if (!pw::text::parseNumber(s)) return false;
    // Zero is accepted before the leading-zero rule below, which would otherwise refuse a plain
    // "0".
    if (leadingNumber(s) == 0) return true;
    // A leading zero is refused, but "0." begins a fraction.
    const QString trimmed = s.trimmed();
    // Without a point any leading zero refuses the text: "007" fails, "70" passes.
    if (!s.contains(u'.')) return !trimmed.startsWith(u'0');
    // With a point exactly one zero may stand before it: "0.5" passes, "00.5" fails.
    return !trimmed.startsWith(u'0') || trimmed.startsWith(u"0.");
}

// Stricter than IsNumeric for values other than zero: the point itself is refused, so "5.0" fails
// although its value is whole, and so does "05".
bool IsInt(const QString& s)
{
    if (!pw::text::parseNumber(s)) return false;
    if (leadingNumber(s) == 0) return true;
    return !s.contains(u'.') && !s.startsWith(u'0');
}

QString FlagNames(int32_t flags, const QString& names)
{
    // Splitting an empty string still gives one empty item, so the loop asks names.isEmpty() and
    // not whether the list is empty.
    const QStringList list = names.split(u',');
    // Unsigned, so that shifting right brings in zeros; a negative flag value would otherwise keep
    // its sign bit and never shift down to 0.
    const uint32_t bits = uint32_t(flags);
    QString joined;
    // Stops after the highest set bit. With the names 小于,等于,大于 the flags 3 give 小于等于; without
    // names the flags 5 give "14". The test bit < 32 comes first because a shift by 32 is
    // undefined. A set bit beyond the end of the list adds nothing.
    for (int bit = 0; bit < 32 && (bits >> bit) != 0; ++bit) {
        if (!(bits & (1u << bit))) continue;
        if (names.isEmpty())
            joined += QString::number(uint32_t(1u) << bit);
        else if (bit < list.size())
            joined += list[bit];
    }
    return joined;
}

// ---------------------------------------------------------------- identity numbers

QDate checkToday() { return injectedToday.value_or(QDate::currentDate()); }

void setCheckToday(QDate date) { injectedToday = date.isValid() ? std::optional<QDate>(date) : std::nullopt; }

namespace {
// The month and day part of the patterns, by whether 29 February exists.
QString monthDay(bool leap)
{
    // Months of 31 days, months of 30 days and February are separate alternatives. The two
    // variants differ only in February, which ends at 29 or at 28.
    return leap ? QStringLiteral("((01|03|05|07|08|10|12)(0[1-9]|[1-2][0-9]|3[0-1])|(04|06|09|11)(0[1-9]|[1-2][0-9]|30)|02(0[1-9]|[1-2][0-9]))")
                : QStringLiteral("((01|03|05|07|08|10|12)(0[1-9]|[1-2][0-9]|3[0-1])|(04|06|09|11)(0[1-9]|[1-2][0-9]|30)|02(0[1-9]|1[0-9]|2[0-8]))");
}

// Each pattern covers the whole number: 6 + 2 + 4 + 3 = 15 characters with a two-digit year, or 6
// + 4 + 4 + 3 + 1 = 18 with a year from 1900 to 2099. They are compiled once, on first use.
const QRegularExpression& idPattern(bool eighteen, bool leap)
{
    // Character classes name ASCII digits only, so full-width digits never match.
    static const QRegularExpression patterns[2][2] = {
        {QRegularExpression(u"^[1-9][0-9]{5}[0-9]{2}"_s + monthDay(false) + u"[0-9]{3}$"_s),
         QRegularExpression(u"^[1-9][0-9]{5}[0-9]{2}"_s + monthDay(true) + u"[0-9]{3}$"_s)},
        {QRegularExpression(u"^[1-9][0-9]{5}(19|20)[0-9]{2}"_s + monthDay(false) + u"[0-9]{3}[0-9Xx]$"_s),
         QRegularExpression(u"^[1-9][0-9]{5}(19|20)[0-9]{2}"_s + monthDay(true) + u"[0-9]{3}[0-9Xx]$"_s)},
    };
    // The two flags serve as indexes 0 and 1, so the rows must stay in the order 15, 18 and the
    // columns in the order common year, leap year.
    return patterns[eighteen][leap];
}

// Two-digit years belong to the 1900s: 85 becomes 1985. An unreadable year stays nullopt.
std::optional<int> plus1900(std::optional<int> year) { return year ? std::optional<int>(1900 + *year) : std::nullopt; }

// The number of the ASCII digits at [from, from + count), or nullopt.
std::optional<int> digitsOf(const QString& s, qsizetype from, qsizetype count)
{
    // The range is not checked against the text, so callers test the length first. They ask for
    // four digits at most, which an int holds easily.
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}
}  // namespace

// The tests run from coarse to fine and the first failure decides the code: region, length, year
// digits, pattern, birth date, check character. The later steps index the string and subtract '0'
// relying on the earlier ones, so the order must stay.
int32_t pCheckPastIDCard(const QString& s)
{
    static const QString regions = QStringLiteral(
        "11,12,13,14,15,21,22,23,31,32,33,34,35,36,37,41,42,43,44,45,46,50,51,52,53,54,61,62,63,64,65,71,81,82,91");
    // Tested before the length, so a text starting with 99 gives 1 however long it is.
    if (!regions.contains(s.left(2))) return 1;
    const bool eighteen = s.size() == 18;
    if (s.size() != 15 && !eighteen) return 5;
    // The code for a bad year or pattern depends on the length: 4 for 18 characters, 2 for 15.
    const int failed = eighteen ? 4 : 2;
    // The year is read before the pattern is applied because it decides whether 29 February may
    // occur in it.
    const std::optional<int> year = eighteen ? digitsOf(s, 6, 4) : plus1900(digitsOf(s, 6, 2));
    if (!year) return failed;
    if (!s.contains(idPattern(eighteen, QDate::isLeapYear(*year)))) return failed;
    // The 15-character form has no check character, so it is finished once its pattern matches.
    if (!eighteen) return -1;
    // The pattern lets years up to 2099 through, so a date still to come is refused here. A birth
    // date of today passes.
    const std::optional<QDate> birthday = BirthdayFromIDNumber(s);
    if (!birthday || *birthday > checkToday()) return 4;
    static constexpr int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    // The first 17 digits are multiplied by their weights and summed; the remainder by 11 picks
    // the expected last character. A sum of 104 leaves 5, which picks 7, and a remainder of 2
    // picks X. The pattern has made sure that these 17 are ASCII digits.
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (s[i].unicode() - u'0') * weights[i];
    return s[17] == QStringLiteral("10X98765432")[sum % 11] ? -1 : 3;
}

// Reads only the date positions; region and check character are not looked at. pCheckPastIDCard
// uses it for 18 characters and SysValidateIDCard for both lengths.
std::optional<QDate> BirthdayFromIDNumber(const QString& s)
{
    // Another length fills none of the three, so the one test below covers a wrong length as well
    // as characters that are not digits.
    std::optional<int> year, month, day;
    if (s.size() == 15) {
        year = plus1900(digitsOf(s, 6, 2));
        month = digitsOf(s, 8, 2);
        day = digitsOf(s, 10, 2);
    } else if (s.size() == 18) {
        year = digitsOf(s, 6, 4);
        month = digitsOf(s, 10, 2);
        day = digitsOf(s, 12, 2);
    }
    if (!year || !month || !day) return std::nullopt;
    const QDate date(*year, *month, *day);
    // QDate marks an impossible day such as 30 February as invalid, and that becomes nullopt too.
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

// ---------------------------------------------------------------- procedures

void SysValidateNotNull(bool notOperation, const QString& value, bool& result, QString& message)
{
    // Nothing is trimmed, so a value of spaces alone counts as filled.
    result = !value.isEmpty();
    message = notOperation ? QStringLiteral("该值的长度不能大于0") : QStringLiteral("该值的长度必须大于0");
}

void SysValidateZope(bool notOperation, const QString& value, bool& result, QString& message)
{
    // Postcodes of whole provinces begin with 0.
    result = wildcardMatch(value, QStringLiteral("######"));
    message = notOperation ? QStringLiteral("该值不能是邮编格式") : QStringLiteral("该值必须是邮编格式");
}

void SysValidatePWZ(bool notOperation, const QString& value, bool& result, QString& message)
{
    // An area code of three or four digits starting with 0, a hyphen, then seven or eight digits
    // not starting with 0. 010-64217530 fits the third pattern.
    result = matchesAny(value, {u"[0]###[-][1-9]#######", u"[0]###[-][1-9]######", u"[0]##[-][1-9]#######",
                                u"[0]##[-][1-9]######"});
    message = u"该值"_s + must(notOperation) + u" 是包含 区号 的电话号码格式！格式如:010-64217530"_s;
}

void SysValidatePhone(bool notOperation, const QString& value, bool& result, QString& message)
{
    // The local part of SysValidatePWZ on its own: seven or eight digits, the first not 0.
    result = matchesAny(value, {u"[1-9]#######", u"[1-9]######"});
    message = u"该值"_s + must(notOperation) + u"是电话号码格式！格式如:64217530"_s;
}

void SysValidateMPhone(bool notOperation, const QString& value, bool& result, QString& message)
{
    // Eleven digits starting with 1, or the same with a 0 in front, which makes twelve.
    result = matchesAny(value, {u"01##########", u"1##########"});
    message = u"该值"_s + must(notOperation) + u"是手机号码格式！格式如:13805716243"_s;
}

void SysValidateEmail(bool notOperation, const QString& value, bool& result, QString& message)
{
    // Without Unicode properties \w is [A-Za-z0-9_]; the whole value must match.
    static const QRegularExpression email(QStringLiteral("^\\w+([-+.]\\w+)*@\\w+([-.]\\w+)*\\.\\w+([-.]\\w+)*$"));
    result = email.match(value).hasMatch();
    message = u"该值"_s + must(notOperation) + u"是 Email格式！格式如:webmaster@pagewright.com.cn"_s;
}

void SysValidateMask(bool notOperation, const QString& value, bool& result, QString& message, const QString& mask)
{
    result = wildcardMatch(value, mask);
    message = u"该值"_s + must(notOperation) + u"按照"_s + mask + u"样式录入！"_s;
}

void SysValidateFinite(bool notOperation, const QString& value, bool& result, QString& message,
                       const QString& list)
{
    // Whole items only; a trailing "|" adds none. Emptiness is the
    // not-empty rule's business.
    QList<QStringView> items = QStringView(list).split(u'|');
    // Only one trailing empty item is dropped: "a|b|" gives a and b. An empty list ends up with no
    // items, so any value that is not empty fails.
    if (!items.isEmpty() && items.back().isEmpty()) items.pop_back();
    // The items are views into list and are compared whole and case-sensitively, so "a" does not
    // match the item "ab".
    result = value.isEmpty() || items.contains(QStringView(value));
    message = notOperation ? u"该值不能是 "_s + list + u" 其中的一项！"_s : u"必须是 "_s + list + u" 其中的一项！"_s;
}

void SysValidateIDCard(bool notOperation, const QString& value, bool& result, QString& message,
                       const QString& birthday)
{
    // Only -1 passes; the other codes all lead to the same message.
    result = pCheckPastIDCard(value) == -1;
    message = u"该值"_s + must(notOperation) + u"是身份证号码！"_s;
    // Must come before the birthday step: that step dereferences the birth date, which is certain
    // to exist only for a number that passed.
    if (!result || birthday.isEmpty()) return;
    const std::optional<pw::Date> given = pw::text::parseDate(birthday);
    if (!given) pw::raise(pw::err::kTypeMismatch);
    // Dates are counted in days from 30 December 1899, so 1 January 1900 is day 2. This puts the
    // birth date on the scale dateDiff works with.
    const pw::Date born{double(QDate(1899, 12, 30).daysTo(*BirthdayFromIDNumber(value)))};
    if (pw::text::dateDiff(u"d", born, *given) != 0) {
        result = false;
        message = u"该值中的生日 "_s + must(notOperation) + u"和所提供的日期相符合！"_s;
    }
}

void SysValidateDataType(bool notOperation, const QString& value, bool& result, QString& message, int32_t dataType)
{
    // Writes result and message together, so that each case below gives only its test and the end
    // of its sentence.
    const auto set = [&](bool passes, const char16_t* text) {
        result = passes;
        message = u"该值"_s + must(notOperation) + QString::fromUtf16(text);
    };
    // The same type codes serve SysValidateRange and SysValidateValueCompare, which treat 1 and 2
    // as numbers and larger ones as dates or times.
    switch (dataType) {
        case 1: set(IsNumeric(value), u"是一个数值！"); break;
        case 2: set(IsInt(value), u"是一个合法整数！"); break;
        case 3: set(isDateText(value), u"是一个有效时间！"); break;
        case 4: set(IsShortDay(value), u"是一个短日期！格式如:2005-05-08。"); break;
        case 5: set(IsShortTime(value), u"是一个短时间！格式如:08:05。"); break;
        // An unknown type passes and leaves message as the caller passed it.
        default: result = true; break;
    }
}

void SysValidateLength(bool notOperation, const QString& value, bool& result, QString& message, int32_t minimum,
                       int32_t maximum, int32_t rangeLimit)
{
    // Counts UTF-16 units, so a character outside the basic plane counts as two.
    const qsizetype length = value.size();
    const QString m = QString::number(minimum), M = QString::number(maximum);
    // 0 asks for exactly the minimum, 1 for at most the maximum, 2 for at least the minimum, 3 for
    // both with the bounds included: 6 to 12 accepts 6 and 12. The negated wording names the
    // opposite range, so not "at most M" reads "more than M".
    switch (rangeLimit) {
        case 0:
            result = length == minimum;
            message = u"该值长度"_s + must(notOperation) + u"等于 "_s + m + u"!"_s;
            break;
        case 1:
            result = length <= maximum;
            message = notOperation ? u"该值长度必须大于 "_s + M + u"!"_s : u"该值长度必须小于等于 "_s + M + u"!"_s;
            break;
        case 2:
            result = length >= minimum;
            message = notOperation ? u"该值长度必须小于 "_s + m + u"!"_s : u"该值长度必须大于等于 "_s + m + u"!"_s;
            break;
        case 3:
            result = length >= minimum && length <= maximum;
            message = notOperation ? u"该值长度应小于 "_s + m + u" 或 大于 "_s + M + u"!"_s
                                   : u"该值长度应介于 "_s + m + u" - "_s + M + u" 包含("_s + m + u","_s + M + u") 之间!"_s;
            break;
        default: result = false; break;
    }
}

void SysValidateRange(bool notOperation, const QString& value, bool& result, QString& message, int32_t dataType,
                      const pw::Variant& minimum, const pw::Variant& maximum, int32_t rangeLimit)
{
    // Set first, so that each early return below counts as a failure.
    result = false;
    if (rangeLimit < 0 || rangeLimit > 3) {
        message.clear();
        return;
    }
    // Only the limits that rangeLimit uses are read. A limit that plays no part may therefore be
    // missing or unreadable without raising an error.
    const bool lower = rangeLimit == 0 || rangeLimit == 2 || rangeLimit == 3;
    const bool upper = rangeLimit == 1 || rangeLimit == 3;
    const QString a = lower ? minimum.toString() : QString(), b = upper ? maximum.toString() : QString();
    const QString W = must(notOperation);
    // Both number types are compared by value here; whether a number is whole is for
    // SysValidateDataType to say.
    if (dataType <= 2) {
        if (!IsNumeric(value)) {
            message = QStringLiteral("该值不是一个合法的数值！");
            return;
        }
        const double v = leadingNumber(value);
        const double low = lower ? limitNumber(minimum) : 0, high = upper ? limitNumber(maximum) : 0;
        switch (rangeLimit) {
            case 0:
                result = v == low;
                message = u"该值"_s + W + u"等于"_s + a + u"！"_s;
                break;
            case 1:
                result = v <= high;
                message = notOperation ? u"该值必须大于 "_s + b + u"！"_s : u"该值必须小于等于 "_s + b + u"！"_s;
                break;
            case 2:
                result = v >= low;
                message = notOperation ? u"该值必须小于 "_s + a + u"！"_s : u"该值必须大于等于 "_s + a + u"！"_s;
                break;
            case 3:
                result = v >= low && v <= high;
                message = notOperation ? u"该值必须小于 "_s + a + u" 或大于 "_s + b + u"！"_s
                                       : u"该值必须介于 "_s + a + u" 至 "_s + b + u"(包含"_s + a + u","_s + b + u")之间！"_s;
                break;
        }
        return;
    }
    if (!isDateText(value)) {
        message = QStringLiteral("该值不是一个合法的时间或日期值！");
        return;
    }
    // The general date test has already passed, so this message speaks only of the short form. The
    // same holds for the short time below.
    if (dataType == 4 && !IsShortDay(value)) {
        message = QStringLiteral("该值的日期不是一个有效的短日期！");
        return;
    }
    if (dataType == 5 && !IsShortTime(value)) {
        message = QStringLiteral("该值的时间不是一个有效的短时间。");
        return;
    }
    // Short dates are compared by the day, other types by the second.
    const QStringView unit = dataType == 4 ? u"d" : u"s";
    const QString L = dataType == 4 ? QStringLiteral("日期") : QStringLiteral("时间");
    const pw::Date v = dateOf(value);
    // Both differences are 0 or more when the value respects the limit: a minimum of 2005-05-08
    // and a value of 2005-05-10 give 2 days. As lambdas they convert a limit only when a case
    // calls them.
    const auto sinceLow = [&] { return pw::text::dateDiff(unit, limitDate(minimum), v); };
    const auto untilHigh = [&] { return pw::text::dateDiff(unit, v, limitDate(maximum)); };
    switch (rangeLimit) {
        case 0:
            result = sinceLow() == 0;
            message = u"该值的"_s + L + W + u"等于"_s + a + u"！"_s;
            break;
        case 1:
            result = untilHigh() >= 0;
            message = notOperation ? u"该值的"_s + L + u"不能在 "_s + b + u" 之前！"_s
                                   : u"该值的"_s + L + u"必须在 "_s + b + u"(包含"_s + b + u") 之前！"_s;
            break;
        case 2:
            result = sinceLow() >= 0;
            message = notOperation ? u"该值的"_s + L + u"不能在 "_s + a + u" 之后！"_s
                                   : u"该值的"_s + L + u"必须在 "_s + a + u"(包含"_s + a + u") 之后！"_s;
            break;
        case 3: {
            // The maximum is converted only if the value is not below the minimum, so an
            // unreadable maximum raises its error only then.
            const bool above = sinceLow() >= 0;
            result = above && untilHigh() >= 0;
            message = notOperation ? u"该值的"_s + L + u"必须小于 "_s + a + u" 或大于 "_s + b + u"！"_s
                                   : u"该值的"_s + L + u"必须介于 "_s + a + u" 至 "_s + b + u"(包含"_s + a + u","_s + b + u")之间！"_s;
            break;
        }
    }
}

// Takes the difference A minus B, turns its sign into a flag 1, 2 or 4 and tests it against
// expected, then holds the size of the difference against the limit. With A 5, B 3, expected 4,
// limit 1 and limitRelation 3, the order is right, but 2 is neither less than nor equal to 1, so
// it fails. The not-flag is not used.
void SysValidateValueCompare(bool, bool& result, QString& message, int32_t dataType, const pw::Variant& valueA,
                             const pw::Variant& valueB, const QString& aliasA, const QString& aliasB,
                             int32_t expected, const pw::Variant& differenceLimit, int32_t limitRelation,
                             int32_t interval)
{
    result = false;
    message.clear();
    const QString nameA = aliasA.isEmpty() ? QStringLiteral("前值") : aliasA;
    const QString nameB = aliasB.isEmpty() ? QStringLiteral("后值") : aliasB;
    const QString a = valueA.toString(), b = valueB.toString();
    const QString either = nameA + u"或是"_s + nameB;
    double d = 0;
    QString unit;
    if (dataType <= 2) {
        if (!IsNumeric(a) || !IsNumeric(b)) {
            message = either + u"不是合法的数值！"_s;
            return;
        }
        // Compared exactly: a difference below one is not equality.
        d = leadingNumber(a) - leadingNumber(b);
    } else {
        if (!isDateText(a) || !isDateText(b)) {
            message = either + u"不是合法的日期或时间值！"_s;
            return;
        }
        if (dataType == 4 && (!IsShortDay(a) || !IsShortDay(b))) {
            message = either + u"不是合法的短日期！"_s;
            return;
        }
        if (dataType == 5 && (!IsShortTime(a) || !IsShortTime(b))) {
            message = either + u"不是合法的短时间！"_s;
            return;
        }
        // Both tables are indexed by interval and must stay in step. An empty unit leaves the bare
        // number in the message.
        static const char16_t* const intervals[] = {nullptr, u"yyyy", u"q", u"m", u"y", u"d", u"w", u"ww", u"h", u"n", u"s"};
        static const char16_t* const units[] = {u"", u"年", u"季度", u"月", u"", u"天", u"", u"周", u"小时", u"分钟", u"秒钟"};
        // Must come before either table is indexed. Number comparisons never read interval, so any
        // value is accepted there.
        if (interval < 0 || interval > 10) pw::raise(pw::err::kInvalidCall);
        const char16_t* name = interval == 0 ? (dataType == 4 ? u"d" : u"s") : intervals[interval];
        unit = QString::fromUtf16(units[interval]);
        // From B to A, so that the sign agrees with the subtraction in the number branch: positive
        // when A is later.
        d = pw::text::dateDiff(QStringView(name), dateOf(b), dateOf(a));
    }
    // Taken before the sign is dropped, since both the test against expected and the order of the
    // names in the message need it.
    const int32_t r = relation(d);
    d = std::fabs(d);
    if (r & expected) {
        const QString limit = differenceLimit.isMissing() || differenceLimit.isEmpty() ? QString() : differenceLimit.toString();
        // The limit counts only when expected leaves out equality and the limit is a number;
        // otherwise the right order alone is enough.
        if ((expected & 2) || limit.isNull() || !IsNumeric(limit) || (relation(d - leadingNumber(limit)) & limitRelation)) {
            result = true;
            return;
        }
        // The larger value is named first, to match the positive difference that was tested.
        const QString names = r == 1 ? nameB + u"减"_s + nameA : nameA + u"减"_s + nameB;
        message = names + u"的差必须"_s + FlagNames(limitRelation, QStringLiteral("小于,等于,大于")) + limit + unit + u"！"_s;
        return;
    }
    message = expected == 0 ? QStringLiteral("错误的参数！")
                            : nameA + u"必须"_s + FlagNames(expected, QStringLiteral("小于,等于,大于")) + nameB + u"！"_s;
}

// ---------------------------------------------------------------- the table

ValidateProcs& validateProcs()
{
    // The position is the index from qoSysValidateFunctionEnum, so the order must follow it. The
    // wrapper type given to each entry is also the signature that SetNormalValidateProc later
    // insists on.
    thread_local ValidateProcs table{
        {PlainCheck(SysValidateNotNull), PlainCheck(SysValidateZope), RangeCheck(SysValidateRange),
         PlainCheck(SysValidatePWZ), PlainCheck(SysValidatePhone), PlainCheck(SysValidateMPhone),
         TextCheck(SysValidateMask), LengthCheck(SysValidateLength), TextCheck(SysValidateIDCard),
         TextCheck(SysValidateFinite), PlainCheck(SysValidateEmail), DataTypeCheck(SysValidateDataType)},
        SysValidateValueCompare};
    return table;
}

bool SetNormalValidateProc(int32_t index, const CheckProc& proc)
{
    if (index < 0 || index > 11) return false;
    CheckProc& entry = validateProcs().procs[size_t(index)];
    // The rule classes call an entry with the argument list of its row, so a replacement must hold
    // the same alternative of the variant.
    if (entry.index() != proc.index()) return false;
    // Calling an empty std::function throws, so it is refused here and not at the first
    // validation.
    const bool empty = std::visit([](const auto& f) { return !f; }, proc);
    if (empty) return false;
    entry = proc;
    return true;
}

}  // namespace checkpost
