#pragma once
// The texts the remote file store and its clients exchange: the time text
// of a file ("yyyy-MM-dd HH:mm:ss", the time in UTC, seconds included) and
// a listing entry ("path|time text"). The store, its client and publishing
// read them with these functions only.

#include "keelbase/core/Api.h"
#include "platform/Variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace keelbase::storeText {

// Seconds since 1970-01-01 00:00 UTC as the time text.
KEELBASE_API QString timeText(int64_t utcSeconds);
// The seconds of a time text; nullopt for a text in any other form, which
// counts as "no time".
KEELBASE_API std::optional<int64_t> readTimeText(const QString& text);

// The same instant as an OLE Automation date (days since 1899-12-30), and
// back in whole seconds (nullopt for a value outside the calendar).
KEELBASE_API double oleDateOf(int64_t utcSeconds);
KEELBASE_API std::optional<int64_t> secondsOfOleDate(double days);

struct ListingEntry {
    QString path;                   // relative, "\" between parts
    std::optional<int64_t> time;    // nullopt when the entry's time does not read
};
// A file entry of a listing: the path before the last "|", the time after
// it. nullopt when there is no "|" or the path is empty.
KEELBASE_API std::optional<ListingEntry> readListingEntry(const QString& entry);

// The store's text arrays: texts as an array of texts (lower bound 0), and
// the elements of any array as texts (none for a value that is not one).
KEELBASE_API pw::Variant textArray(const QStringList& texts);
KEELBASE_API QStringList textsOf(const pw::Variant& value);

}  // namespace keelbase::storeText
