/*
 * Turns UTC seconds into time text and back, splits listing entries, and converts text lists to
 * and from variant arrays. Both directions of the time text go through an OLE date. Reading
 * formats its result again and accepts only an identical text, so timeText and readTimeText must
 * change together.
 */
#include "keelbase/storage/StoreText.h"

#include "platform/Variant.h"

#include <cmath>

namespace keelbase::storeText {

namespace {
constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kEpochDays = 25569;  // 1970-01-01 as an OLE date

// ASCII digits only; QChar::isDigit would also accept those of other scripts.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
}  // namespace

double oleDateOf(int64_t utcSeconds)
{
    return double(kEpochDays) + double(utcSeconds) / double(kSecondsPerDay);
}

std::optional<int64_t> secondsOfOleDate(double days)
{
    // The calendar the date texts know: years 100 to 9999.
    if (!(days >= -657434.0 && days < 2958466.0)) return std::nullopt;
    // Rounded because a second, 1/86400 of a day, has no exact double: truncating could lose one.
    return int64_t(std::llround((days - double(kEpochDays)) * double(kSecondsPerDay)));
}

QString timeText(int64_t utcSeconds)
{
    // At midnight only the 10 characters of the date come back; without the added time,
    // readTimeText would refuse the text for its length.
    QString text = pw::text::formatDate(pw::Date{oleDateOf(utcSeconds)});
    if (text.size() == 10) text += QStringLiteral(" 00:00:00");  // midnight keeps its time
    return text;
}

std::optional<int64_t> readTimeText(const QString& text)
{
    // Exactly the one form: digits where digits go, the separators in place.
    static const QString pattern = QStringLiteral("dddd-dd-dd dd:dd:dd");
    if (text.size() != pattern.size()) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (pattern[i] == u'd' ? !isDigit(text[i]) : text[i] != pattern[i]) return std::nullopt;
    const std::optional<pw::Date> date = pw::text::parseDate(text);
    if (!date) return std::nullopt;
    const std::optional<int64_t> seconds = secondsOfOleDate(date->days);
    // A text the calendar would move (month 13, 25 o'clock) is not ours.
    if (!seconds || timeText(*seconds) != text) return std::nullopt;
    return seconds;
}

std::optional<ListingEntry> readListingEntry(const QString& entry)
{
    // Splitting at the last bar lets a path hold bars itself: "a|b|x" gives path "a|b" and no
    // time, yet still an entry.
    const qsizetype bar = entry.lastIndexOf(u'|');
    if (bar <= 0) return std::nullopt;
    return ListingEntry{entry.left(bar), readTimeText(entry.mid(bar + 1))};
}

pw::Variant textArray(const QStringList& texts)
{
    pw::Array array = pw::Array::sized(pw::vt::String, 0, int32_t(texts.size()));
    for (qsizetype i = 0; i < texts.size(); ++i) array.set(int32_t(i), pw::Variant(texts[i]));
    return pw::Variant(std::move(array));
}

QStringList textsOf(const pw::Variant& value)
{
    QStringList texts;
    // A byte array gives an empty list too, not its bytes as texts.
    if (!value.isArray() || value.isByteArray()) return texts;
    for (const pw::Variant& item : value.array().items()) texts << item.toString();
    return texts;
}

}  // namespace keelbase::storeText
