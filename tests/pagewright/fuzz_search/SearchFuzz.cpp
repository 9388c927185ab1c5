/*
 * Writes the input out as a store file, opens it and drives the page search and the building of
 * search entries over it. run takes search words from the store's own text items, and hands both
 * the pages found and the pages those items name to build, which counts the results. A pw::Error
 * ends the work quietly, so only crashes and other exceptions stand out. seeds makes sound stores
 * through the same interface and puts the kind byte in front, so its results can go straight into
 * run.
 */
#include "SearchFuzz.h"

#include "pagewright/shell/frmSearch.h"

#include "platform/Error.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

namespace searchfuzz {

namespace {

constexpr int32_t kPageType = sheetcraft::qoStITypePg | sheetcraft::qoStITypeFile;
constexpr int32_t kThumbType = sheetcraft::qoStITypePgThumbnailImage | sheetcraft::qoStITypeFile;

pw::Ref<sheetcraft::IDataStorage> newStore(bool database)
{
    return database ? sheetcraft::newDbStorage2() : sheetcraft::newQoStorage();
}

// The process's own folder for the store file.
const QTemporaryDir& folder()
{
    // Made once per process, so fuzzers running side by side do not overwrite each other's store
    // file.
    static const QTemporaryDir dir;
    return dir;
}

void build(sheetcraft::IDataStorage* store, const QString& key, Outcome& outcome)
{
    const std::optional<pagewright::shell::SearchEntry> entry = pagewright::shell::searchEntryOf(store, key);
    // A key without an entry, such as one naming a missing page, is skipped and not counted.
    // Thumbnails are counted only after their entry, so thumbnails never exceeds entries.
    if (!entry) return;
    ++outcome.entries;
    // The texts an entry shows.
    (void)(entry->caption.size() + entry->memo.size());
    if (entry->thumbnail) ++outcome.thumbnails;
}

// Encodes a small image in memory, so the seeds need no image file on disk.
QByteArray png()
{
    QImage image(24, 18, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

Outcome run(const uint8_t* data, size_t size)
{
    Outcome outcome;
    if (size < 1 || !folder().isValid()) return outcome;
    const bool database = data[0] & 1;
    // One fixed name per kind, so each run replaces the file of the run before it.
    const QString path = folder().filePath(database ? QStringLiteral("p.pgst2") : QStringLiteral("p.pgst"));
    QFile::remove(path);
    {
        // The inner scope closes the file, and so flushes it, before the store opens the same
        // path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return outcome;
        file.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const pw::Ref<sheetcraft::IDataStorage> store = newStore(database);
    // Counts gathered before an error stay in the outcome, and opened stays true if the error came
    // after the store had opened.
    try {
        if (!store->OpenIt(path)) return outcome;
        outcome.opened = true;
        // A plain word, words with uneven spaces and a non-ASCII letter, and the bar that also
        // divides a page's memo.
        QStringList texts = {QStringLiteral("rain"), QStringLiteral("  e  春 "), QStringLiteral("|")};
        QStringList named;  // the pages the text items name
        const int32_t count = store->ItemsCount();
        // The cap bounds the work when a damaged file claims a huge number of items.
        for (int32_t i = 0; i < count && i < 256; ++i) {
            pw::Variant type, memo, category;
            store->OutPut(pw::Variant(i), type, memo, category);
            // Types are sets of bits, so the text bit is masked out; an equality test would miss
            // tag items, which carry the text and tag bits together.
            if (!(type.toLong() & sheetcraft::qoStITypeText)) continue;
            named << memo.toString();
            const QStringList words = pagewright::shell::searchKeywords(store->GetItemText(pw::Variant(i)));
            // Blank text yields no keywords, and front() on an empty list is not allowed.
            if (!words.isEmpty()) texts << words.front();
        }
        // Each text is searched in both kinds, so the three fixed texts alone make six searches. A
        // page found by several of them is built again each time.
        for (const QString& text : texts)
            for (const int32_t kind : {0, 1}) {
                const QStringList found = pagewright::shell::SearchPages(store.get(), text, kind);
                outcome.found += int(found.size());
                for (const QString& key : found) build(store.get(), key, outcome);
            }
        // Builds the named pages even when no search found them, which also tries keys whose page
        // is missing.
        for (const QString& key : named) build(store.get(), key, outcome);
    } catch (const pw::Error&) {
        // A store that refuses its file is a clear error, not a crash.
    }
    store->CloseIt();
    return outcome;
}

std::vector<QByteArray> seeds()
{
    std::vector<QByteArray> made;
    QTemporaryDir dir;
    for (const bool database : {false, true}) {
        const QString path = dir.filePath(database ? QStringLiteral("s.pgst2") : QStringLiteral("s.pgst"));
        const pw::Ref<sheetcraft::IDataStorage> store = newStore(database);
        // A store that does not open gives no seed; the replay test notices by counting them.
        if (!store->OpenIt(path)) continue;
        const auto bytesItem = [&](const QString& key, int32_t type, const QByteArray& bytes, const QString& memo) {
            pw::Variant value = pw::Variant::fromBytes(bytes);
            store->AddByteArray(key, value, type, pw::Variant(QString()), pw::Variant(memo));
        };
        const auto textItem = [&](const QString& key, int32_t type, const QString& text, const QString& page) {
            store->AddText(key, text, type, pw::Variant(QStringLiteral("text")), pw::Variant(page));
        };
        bytesItem(QStringLiteral("{A}.pg"), kPageType, "page", QStringLiteral("Page A|the first"));
        // A thumbnail's key is its page's key with ".1" added.
        bytesItem(QStringLiteral("{A}.pg.1"), kThumbType, png(), {});
        bytesItem(QStringLiteral("{B}.pg"), kPageType, "page", QStringLiteral("memo without a bar"));
        // A PNG signature and header chunk take 33 bytes, so the first 40 keep the size of the
        // image but no pixel data.
        bytesItem(QStringLiteral("{B}.pg.1"), kThumbType, png().left(40), {});
        textItem(QStringLiteral("1"), sheetcraft::qoStITypeText, QStringLiteral("spring rain"), QStringLiteral("{A}.pg"));
        textItem(QStringLiteral("2"), sheetcraft::qoStITypeText | sheetcraft::qoStITypeTag, QStringLiteral("春 tag"),
                 QStringLiteral("{B}.pg"));
        // Names a page that is not in the store, and spells the word in capitals against the
        // lower-case search text.
        textItem(QStringLiteral("3"), sheetcraft::qoStITypeText, QStringLiteral("RAIN"), QStringLiteral("{gone}.pg"));
        // The store is flushed and closed before its file is read back, so the seed holds all the
        // items.
        store->Flush();
        store->CloseIt();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        made.push_back(QByteArray(1, database ? '\1' : '\0') + file.readAll());
    }
    return made;
}

}  // namespace searchfuzz
