/*
 * Keeps a keyed item store in one SQLite table, Pgst, through a library whose functions are loaded
 * at run time. Added items wait in memory in pending_ until Flush writes them in a single
 * transaction, a batch of rows per INSERT. Reads go the other way: a getter hands its Index or key
 * to onRow, which steps a cached statement and passes the row to a small callback. OpenIt must
 * succeed before a read or a non-empty Flush, because both need the connection it sets up; adding
 * items needs no open store.
 */
#include "sheetcraft/model/pDbStorage2.h"

#include "keelbase/core/Paths.h"
#include "keelbase/storage/StorageFormat.h"
#include "platform/Cp936.h"
#include "platform/data/LibSqlite.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/EmptyDbStore.h"
#include "sheetcraft/model/Enums.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <limits>
#include <optional>

namespace sheetcraft {

using pw::Variant;

namespace {

const char* const kSource = "pDbStorage2";

// The function table is usable once load() has succeeded, which OpenIt checks before its first
// call through here.
const pw::data::libsqlite::Functions& sq() { return pw::data::libsqlite::loaded(); }

// The columns of Pgst, in order.
constexpr std::array<const char*, 13> kColumns = {"Index",
                                                  "Key",
                                                  "Type",
                                                  "Category",
                                                  "Memo",
                                                  "IsCompressed",
                                                  "Data",
                                                  "TextData",
                                                  "FileCreateDate",
                                                  "FileLastModifiedDate",
                                                  "FileMemo",
                                                  "FileMime",
                                                  "FileOriginalPath"};

// What the reading members take of a row, in this column order.
enum RowColumn { cType, cCategory, cMemo, cData, cTextData, cFileCreateDate, cFileLastModifiedDate, cFileOriginalPath };
// The select list here and in kRowByIndex must keep the order of RowColumn, since Row reads by
// position: cData is 3 and cFileOriginalPath is 7.
const char* const kRowByKey =
    "SELECT [Type],[Category],[Memo],[Data],[TextData],[FileCreateDate],[FileLastModifiedDate],[FileOriginalPath] "
    "FROM Pgst WHERE [Key] = ?1 LIMIT 1";
const char* const kRowByIndex =
    "SELECT [Type],[Category],[Memo],[Data],[TextData],[FileCreateDate],[FileLastModifiedDate],[FileOriginalPath] "
    "FROM Pgst WHERE [Index] = ?1 LIMIT 1";

// Ten parameters a row; IsCompressed is always 0.
const char* const kInsertColumns =
    "INSERT INTO Pgst ([Index],[Key],[Type],[Category],[Memo],[IsCompressed],[Data],[TextData],"
    "[FileCreateDate],[FileLastModifiedDate],[FileOriginalPath]) VALUES ";
// Ten marks for eleven columns: the literal 0 stands in the IsCompressed place and takes no
// parameter number.
const char* const kInsertRow = "(?,?,?,?,?,0,?,?,?,?,?)";
// A full batch binds kBatchRows times this many parameters in one statement, so a change to either
// must stay within SQLite's limit on variables.
constexpr int kRowParameters = 10;

// Turns an SQLite result into a numbered error: SQLITE_BUSY, which is 5, is raised as
// kObjectErrorBase + 5. The message comes from the connection when there is one, so call this
// before another SQLite call replaces it.
[[noreturn]] void raiseSqlite(sqlite3* db, int code)
{
    pw::raise(pw::kObjectErrorBase + code, QString::fromLatin1(kSource),
              QString::fromUtf8(db ? sq().sqlite3_errmsg(db) : sq().sqlite3_errstr(code)));
}

struct Finalize {
    void operator()(sqlite3_stmt* s) const { sq().sqlite3_finalize(s); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Leaves a statement reset and unbound when the scope ends.
struct ResetOnExit {
    // Borrowed, not owned: the statement must outlive this guard.
    sqlite3_stmt* st;
    ~ResetOnExit()
    {
        sq().sqlite3_reset(st);
        // Resetting alone keeps the bound values. A reused statement would then carry the old
        // row's values, or pointers to texts that are gone, into its next run.
        sq().sqlite3_clear_bindings(st);
    }
};

QString columnText(sqlite3_stmt* st, int column)
{
    // The text is asked for before its length, because this call may convert the value to UTF-8
    // and sqlite3_column_bytes then counts the converted form. The result is copied, so it
    // outlives the statement's next step or reset.
    const auto* text = reinterpret_cast<const char*>(sq().sqlite3_column_text(st, column));
    return text ? QString::fromUtf8(text, sq().sqlite3_column_bytes(st, column)) : QString();
}

QByteArray columnBytes(sqlite3_stmt* st, int column)
{
    // SQLite gives a null pointer for a zero-length blob as well as for NULL, so both come back as
    // an empty array.
    const void* data = sq().sqlite3_column_blob(st, column);
    return data ? QByteArray(static_cast<const char*>(data), sq().sqlite3_column_bytes(st, column)) : QByteArray();
}

// Texts go in as UTF-16 that lives until the statement has run.
int bindText(sqlite3_stmt* st, int parameter, const QString& text)
{
    // The length is in bytes, two for each UTF-16 unit: "abc" is bound with 6. SQLITE_STATIC means
    // SQLite makes no copy, so the caller must keep the text alive and unchanged until the step.
    return sq().sqlite3_bind_text16(st, parameter, text.utf16(), int(text.size() * sizeof(char16_t)), SQLITE_STATIC);
}

int bindBytes(sqlite3_stmt* st, int parameter, const QByteArray& bytes)
{
    // A zero-length blob, not NULL, for an empty array.
    return bytes.isEmpty() ? sq().sqlite3_bind_zeroblob(st, parameter, 0)
                           : sq().sqlite3_bind_blob(st, parameter, bytes.constData(), int(bytes.size()), SQLITE_STATIC);
}

// A file's times in the system's one date-and-time form; the creation time
// is the birth time where the file system keeps one.
QString fileDateText(const QDateTime& moment) { return pw::text::formatDate(keelbase::storageformat::dateOf(moment)); }

}  // namespace

// Owns the database handle and the statements prepared on it. The statements are cached for the
// life of the connection, so repeated look-ups skip the parsing.
struct pDbStorage2::Connection {
    sqlite3* db = nullptr;
    Statement count, highestIndex, rowByKey, rowByIndex, indexOfKey, insertBatch;

    ~Connection()
    {
        // Member destructors would run only after this body, that is after the close. With
        // statements still alive, sqlite3_close_v2 would leave the connection lingering until the
        // last of them was finalized.
        count.reset();
        highestIndex.reset();
        rowByKey.reset();
        rowByIndex.reset();
        indexOfKey.reset();
        insertBatch.reset();
        // A failed sqlite3_open_v2 can still leave a handle, which is closed here too.
        if (db) sq().sqlite3_close_v2(db);
    }

    // The statement in slot, prepared on first use.
    sqlite3_stmt* prepared(Statement& slot, const char* sql)
    {
        // The text counts only on the first call for a slot, so a slot must be given the same SQL
        // each time.
        if (!slot) slot.reset(prepare(sql));
        return slot.get();
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        // The persistent flag tells SQLite that the statement will be kept and reused for long.
        const int rc = sq().sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr);
        if (rc != SQLITE_OK) raiseSqlite(db, rc);
        return st;
    }
    void exec(const char* sql)
    {
        const int rc = sq().sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) raiseSqlite(db, rc);
    }
    // Steps a statement that gives one row of one integer; fallback when it
    // gives none or NULL.
    int64_t single(sqlite3_stmt* st, int64_t fallback)
    {
        ResetOnExit reset{st};
        const int rc = sq().sqlite3_step(st);
        // No row at all is how a look-up of an unknown key ends; max() over an empty table instead
        // gives one row holding NULL, caught below.
        if (rc == SQLITE_DONE) return fallback;
        if (rc != SQLITE_ROW) raiseSqlite(db, rc);
        return sq().sqlite3_column_type(st, 0) == SQLITE_NULL ? fallback : sq().sqlite3_column_int64(st, 0);
    }
    // Reads find a row by its Index or its Key; without an index on that
    // column a walk over all items reads the whole table once per item.
    // Flush makes both in its transaction, so a file gets them when this
    // store first writes it, and one without them still reads, only slower.
    // An index changes nothing that a reader of the table sees, so a file
    // that will not take one (its name held by a table, say) is written
    // without it.
    void indexTheLookUpColumns()
    {
        for (const char* sql : {"CREATE INDEX IF NOT EXISTS [PgstIndex] ON Pgst([Index])",
                                "CREATE INDEX IF NOT EXISTS [PgstKey] ON Pgst([Key])"}) {
            // Calls SQLite directly rather than through exec, because a failure here is tolerated
            // as long as the transaction is still open. A nonzero sqlite3_get_autocommit means
            // SQLite has already rolled it back.
            const int rc = sq().sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            // A failure that ended the transaction ends the Flush too.
            if (rc != SQLITE_OK && sq().sqlite3_get_autocommit(db)) raiseSqlite(db, rc);
        }
    }
    // Whether the database holds Pgst with its thirteen columns in order.
    bool hasItemTable()
    {
        Statement kind(prepare("SELECT type FROM sqlite_master WHERE name = 'Pgst' COLLATE NOCASE"));
        if (sq().sqlite3_step(kind.get()) != SQLITE_ROW || columnText(kind.get(), 0) != u"table") return false;
        Statement st(prepare("SELECT name FROM pragma_table_info('Pgst')"));
        size_t n = 0;
        int rc;
        while ((rc = sq().sqlite3_step(st.get())) == SQLITE_ROW) {
            // The size test comes first, so that a fourteenth column ends the walk before kColumns
            // is read past its end.
            if (n == kColumns.size() ||
                columnText(st.get(), 0).compare(QLatin1String(kColumns[n]), Qt::CaseInsensitive) != 0)
                return false;
            ++n;
        }
        // Both parts are needed: too few columns end the loop normally with n below 13, and a
        // failed step ends it with another code than SQLITE_DONE.
        return rc == SQLITE_DONE && n == kColumns.size();
    }
};

// A view of the row its statement stands on, valid only until that statement is stepped again or
// reset. Callbacks of onRow must copy out what they need and not keep it.
struct pDbStorage2::Row {
    sqlite3_stmt* st;
    int32_t type() const { return sq().sqlite3_column_int(st, cType); }
    // Tests one bit, so a type that carries other flags beside it still counts as text.
    bool isText() const { return (type() & qoStITypeText) != 0; }
    QString text(int column) const { return columnText(st, column); }
    QByteArray bytes(int column) const { return columnBytes(st, column); }
    // The item's text: a text item's own, else its bytes read in code page 936.
    QString itemText() const { return isText() ? text(cTextData) : pw::cp936::decode(bytes(cData)); }
};

pDbStorage2::pDbStorage2() = default;

// Defaulted here, where Connection is a complete type and can be destroyed. Items still in
// pending_ are not written.
pDbStorage2::~pDbStorage2() = default;

bool pDbStorage2::OpenIt(const QString& sFile)
{
    // The name goes to SQLite as a C string, which would end at an embedded zero and so name
    // another file.
    if (sFile.isEmpty() || sFile.contains(QChar(0))) return false;
    if (!pw::data::libsqlite::load()) return false;
    // Creates the file from the empty store when there is none. An existing file is no failure
    // here and goes on to the checks below.
    if (keelbase::paths::writeNewFile(sFile, emptyDbStore()) == keelbase::paths::NewFileResult::Failed) return false;
    auto connection = std::make_unique<Connection>();
    const QByteArray name = QFile::encodeName(sFile);
    // Without SQLITE_OPEN_CREATE the open cannot make a file of its own; the step above has
    // already seen to that.
    if (sq().sqlite3_open_v2(name.constData(), &connection->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return false;
    // The file is content: whatever its schema holds besides Pgst (triggers,
    // views, functions in defaults) never runs, and no statement may damage
    // the file's structure.
    for (const auto& [option, value] : {std::pair{SQLITE_DBCONFIG_DEFENSIVE, 1},
                                        {SQLITE_DBCONFIG_ENABLE_TRIGGER, 0},
                                        {SQLITE_DBCONFIG_ENABLE_VIEW, 0},
                                        {SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0}})
        if (sq().sqlite3_db_config(connection->db, option, value, nullptr) != SQLITE_OK) return false;
    try {
        if (!connection->hasItemTable()) return false;
    } catch (const pw::Error&) {
        return false;  // not a database
    }
    // The new connection takes over only after the checks have passed, so a failed OpenIt leaves
    // an earlier open store in use.
    connection_ = std::move(connection);
    path_ = sFile;
    return true;
}

void pDbStorage2::CloseIt()
{
    // Destroying the Connection finalizes its statements and closes the database; later reads
    // raise until OpenIt succeeds again.
    connection_.reset();
    path_.clear();
}

pDbStorage2::Connection& pDbStorage2::open()
{
    if (!connection_)
        pw::raise(pw::err::kInvalidCall, QString::fromLatin1(kSource), QStringLiteral("The store is not open"));
    return *connection_;
}

// Queues an item in memory. The type is stored as given, and the readers use its qoStITypeText bit
// to choose between TextData and Data, so an item added as text needs that bit for its text to be
// found. Keys are not compared with those already there. A missing category or memo becomes an
// empty text.
void pDbStorage2::add(Pending::Kind kind, const QString& key, const QString& text, const QByteArray& bytes,
                      int32_t type, const Variant& category, const Variant& memo)
{
    const auto textOf = [](const Variant& v) { return v.isMissing() ? QString() : v.toString(); };
    pending_.push_back(Pending{kind, key, text, bytes, type, textOf(category), textOf(memo)});
}

void pDbStorage2::AddText(const QString& sKey, const QString& sText, int32_t lType, const Variant& sCategory,
                          const Variant& sMemo, const Variant& bCompress)
{
    add(Pending::Text, sKey, sText, {}, lType, sCategory, sMemo);
}

void pDbStorage2::AddByteArray(const QString& sKey, Variant& bData, int32_t lType, const Variant& sCategory,
                               const Variant& sMemo, const Variant& bCompress)
{
    // The bytes are taken out of the Variant now, not at Flush.
    add(Pending::Bytes, sKey, {}, bData.toBytes(), lType, sCategory, sMemo);
}

void pDbStorage2::AddFile(const QString& sKey, const QString& sFile, int32_t lType, const Variant& sCategory,
                          const Variant& sMemo, const Variant& bCompress)
{
    // Only the path is queued. The file is read during Flush, so it must still exist then, and its
    // content and dates are those of that moment.
    add(Pending::File, sKey, sFile, {}, lType, sCategory, sMemo);
}

// Writes the pending items as a whole or not at all. They leave pending_ only after the commit, so
// after a failure they are all still queued and another Flush tries them again.
void pDbStorage2::Flush()
{
    if (pending_.empty()) return;
    Connection& c = open();
    // Takes the write lock at once, so no other connection can add rows between reading the
    // highest Index and inserting after it.
    c.exec("BEGIN IMMEDIATE");
    try {
        c.indexTheLookUpColumns();
        // Numbers go on from the highest Index: with 41 stored, the first new item gets 42. An
        // empty table gives the fallback -1, so numbering starts at 0.
        const int64_t next = c.single(c.prepared(c.highestIndex, "SELECT max([Index]) FROM Pgst"), -1) + 1;
        for (size_t first = 0; first < pending_.size(); first += kBatchRows) {
            const size_t count = std::min<size_t>(kBatchRows, pending_.size() - first);
            writeBatch(first, count, next + int64_t(first));
        }
        c.exec("COMMIT");
    } catch (...) {
        // The result is ignored because SQLite may have ended the transaction itself, and the
        // first error is the one to report.
        sq().sqlite3_exec(c.db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    pending_.clear();
}

// Inserts pending_[first] to pending_[first + count - 1] with one statement, numbering them upward
// from firstIndex. Flush must have the store open and the transaction begun.
void pDbStorage2::writeBatch(size_t first, size_t count, int64_t firstIndex)
{
    Connection& c = *connection_;
    const auto sqlFor = [](size_t rows) {
        QByteArray sql = kInsertColumns;
        for (size_t i = 0; i < rows; ++i) sql += (i ? "," : "") + QByteArray(kInsertRow);
        return sql;
    };
    // A full batch reuses its statement; the last, shorter one has its own.
    Statement partial;
    sqlite3_stmt* st = nullptr;
    if (count == size_t(kBatchRows)) {
        st = c.prepared(c.insertBatch, sqlFor(count).constData());
    } else {
        partial.reset(c.prepare(sqlFor(count).constData()));
        st = partial.get();
    }
    // Declared after partial, so it is destroyed first and resets the statement before partial
    // finalizes it.
    ResetOnExit reset{st};
    // File contents and dates live until the batch has run.
    std::vector<QByteArray> contents;
    std::vector<QString> dates;
    contents.reserve(count);
    // A file item adds two dates, creation and last change.
    dates.reserve(2 * count);
    // A new limit of -1 changes nothing and just returns the current one: the longest value this
    // connection accepts, which bounds the file read below.
    const int maxLength = sq().sqlite3_limit(c.db, SQLITE_LIMIT_LENGTH, -1);
    const auto ok = [&](int result) {
        if (result != SQLITE_OK) raiseSqlite(c.db, result);
    };
    for (size_t i = 0; i < count; ++i) {
        const Pending& item = pending_[first + i];
        // SQLite counts parameters from 1, so row 0 uses 1 to 10 and row 1 uses 11 to 20. Within a
        // row, p + 6 is Data and p + 7 is TextData, as IsCompressed has no number.
        const int p = int(i) * kRowParameters;
        ok(sq().sqlite3_bind_int64(st, p + 1, firstIndex + int64_t(i)));
        ok(bindText(st, p + 2, item.key));
        ok(sq().sqlite3_bind_int(st, p + 3, item.type));
        ok(bindText(st, p + 4, item.category));
        ok(bindText(st, p + 5, item.memo));
        // Each kind binds only its own columns. The rest stay NULL, which for the reused batch
        // statement relies on the bindings having been cleared after the last run.
        switch (item.kind) {
            case Pending::Text: ok(bindText(st, p + 7, item.text)); break;
            case Pending::Bytes: ok(bindBytes(st, p + 6, item.bytes)); break;
            case Pending::File: {
                std::optional<QByteArray> content = keelbase::paths::readRegularFile(item.text, maxLength);
                // Raising here makes Flush roll back, so one unreadable source file keeps the
                // other pending items out of the table too.
                if (!content)
                    pw::raise(pw::err::kFileNotFound, QString::fromLatin1(kSource),
                              QStringLiteral("Cannot read the source file: ") + item.text);
                contents.push_back(std::move(*content));
                ok(bindBytes(st, p + 6, contents.back()));
                const QFileInfo info(item.text);
                const QDateTime born = info.birthTime();
                // Where the file system gives no birth time, the last change stands in and both
                // dates are the same.
                dates.push_back(fileDateText(born.isValid() ? born : info.lastModified()));
                ok(bindText(st, p + 8, dates.back()));
                dates.push_back(fileDateText(info.lastModified()));
                ok(bindText(st, p + 9, dates.back()));
                ok(bindText(st, p + 10, item.text));
                break;
            }
        }
    }
    const int rc = sq().sqlite3_step(st);
    if (rc != SQLITE_DONE) raiseSqlite(c.db, rc);
    // Runs before the commit: the rows reported may still be rolled back, and an error raised by
    // the callback undoes the whole Flush.
    if (batchWritten_) batchWritten_(int32_t(count));
}

// Counts stored and pending items together: 40 rows and 3 unflushed items give 43. The look-ups
// below find stored rows only. The sum is capped at the largest int32_t.
int32_t pDbStorage2::ItemsCount()
{
    Connection& c = open();
    const int64_t rows = c.single(c.prepared(c.count, "SELECT count(*) FROM Pgst"), 0);
    return int32_t(std::min<int64_t>(rows + int64_t(pending_.size()), std::numeric_limits<int32_t>::max()));
}

// Finds one row, by key for a String and by Index for a number, and hands it to read while the
// statement stands on it. False means no such row or an Index of another type, and read has not
// run. The callback must not look up another item the same way, since that would reuse the
// statement under it.
bool pDbStorage2::onRow(const Variant& Index, const std::function<void(const Row&)>& read)
{
    Connection& c = open();
    sqlite3_stmt* st = nullptr;
    int rc = SQLITE_OK;
    switch (Index.type()) {
        case pw::vt::String:
            st = c.prepared(c.rowByKey, kRowByKey);
            rc = bindText(st, 1, Index.toString());
            break;
        case pw::vt::Byte:
        case pw::vt::Integer:
        case pw::vt::Long:
            st = c.prepared(c.rowByIndex, kRowByIndex);
            rc = sq().sqlite3_bind_int64(st, 1, Index.toLong());
            break;
        case pw::vt::Single:
        case pw::vt::Double:
        case pw::vt::Currency:
        case pw::vt::Decimal:
            st = c.prepared(c.rowByIndex, kRowByIndex);
            // Bound as a double rather than rounded, so 2.0 finds Index 2 while 2.5 finds no
            // whole-numbered row.
            rc = sq().sqlite3_bind_double(st, 1, Index.toDouble());
            break;
        default: return false;  // Empty, Null, objects, Booleans, dates, arrays
    }
    ResetOnExit reset{st};
    if (rc != SQLITE_OK) raiseSqlite(c.db, rc);
    rc = sq().sqlite3_step(st);
    if (rc == SQLITE_DONE) return false;
    if (rc != SQLITE_ROW) raiseSqlite(c.db, rc);
    read(Row{st});
    return true;
}

Variant pDbStorage2::GetItemBytes(const Variant& Index)
{
    QByteArray bytes;
    const bool found = onRow(Index, [&](const Row& row) {
        // A text item has no bytes of its own, so its text is encoded in code page 936, the
        // reverse of what itemText does for a byte item.
        bytes = row.isText() ? pw::cp936::encode(row.text(cTextData)) : row.bytes(cData);
    });
    // An item that is not found gets the base class's answer, which keeps it apart from a found
    // item with empty content.
    return found ? Variant::fromBytes(bytes) : IDataStorage::GetItemBytes(Index);
}

QString pDbStorage2::GetItemText(const Variant& Index)
{
    QString text;
    onRow(Index, [&](const Row& row) { text = row.itemText(); });
    return text;
}

// Lets the caller decide from type and memo before the text is read and decoded. The predicate
// also runs, with 0 and an empty memo, when there is no such item, so it is called once either way
// unless an error is raised.
QString pDbStorage2::itemTextIf(const Variant& Index, const std::function<bool(int32_t, const QString&)>& takesText)
{
    QString text;
    const bool found = onRow(Index, [&](const Row& row) {
        if (takesText(row.type(), row.text(cMemo))) text = row.itemText();
    });
    if (!found) takesText(0, QString());
    return text;
}

bool pDbStorage2::SaveItemToFile(const Variant& Index, const QString& sFile)
{
    const QFileInfo target(sFile);
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well.
    if (target.exists() || target.isSymLink()) return false;
    const QByteArray bytes = GetItemBytes(Index).toBytes();
    // An item with no bytes leaves no file behind.
    if (bytes.isEmpty()) return false;
    switch (keelbase::paths::writeNewFile(sFile, bytes)) {
        case keelbase::paths::NewFileResult::Written: return true;
        // The file can appear after the test above; writeNewFile reports that, and the answer is
        // the same as if it had been there before.
        case keelbase::paths::NewFileResult::Exists: return false;
        case keelbase::paths::NewFileResult::Failed: break;
    }
    pw::raise(pw::err::kPathFileAccess, QString::fromLatin1(kSource),
              QStringLiteral("Cannot write the file: ") + sFile);
}

int32_t pDbStorage2::GetItemType(const Variant& Index)
{
    int32_t type = 0;
    onRow(Index, [&](const Row& row) { type = row.type(); });
    return type;
}

QString pDbStorage2::GetItemMemo(const Variant& Index)
{
    QString memo;
    onRow(Index, [&](const Row& row) { memo = row.text(cMemo); });
    return memo;
}

QString pDbStorage2::GetItemCategory(const Variant& Index)
{
    QString category;
    onRow(Index, [&](const Row& row) { category = row.text(cCategory); });
    return category;
}

int32_t pDbStorage2::IndexOfItem(const QString& sKey)
{
    Connection& c = open();
    sqlite3_stmt* st = c.prepared(c.indexOfKey, "SELECT [Index] FROM Pgst WHERE [Key] = ?1 LIMIT 1");
    const int rc = bindText(st, 1, sKey);
    if (rc != SQLITE_OK) {
        // The guard in single has not started yet, so a failed bind has to clean up the cached
        // statement here.
        ResetOnExit reset{st};
        raiseSqlite(c.db, rc);
    }
    // -1 tells that no stored item has the key, since stored numbering starts at 0.
    return int32_t(c.single(st, -1));
}

void pDbStorage2::GetItemFileInfo(const Variant& Index, Variant& sOutCreateDate, Variant& sOutLastModifiedDate,
                                  Variant& sOutMemo, Variant& sOutMime, Variant& sOutOriginalPath)
{
    onRow(Index, [&](const Row& row) {
        // For an item without the file bit, as for one not found, the caller's variables keep the
        // values they came with.
        if (!(row.type() & qoStITypeFile)) return;
        sOutCreateDate = row.text(cFileCreateDate);
        sOutLastModifiedDate = row.text(cFileLastModifiedDate);
        sOutOriginalPath = row.text(cFileOriginalPath);
    });
}

void pDbStorage2::OutPut(const Variant& Index, Variant& lOutType, Variant& sOutMemo, Variant& sOutCategory)
{
    // When the item is not found the three outputs are left untouched, so the caller should set
    // them beforehand.
    onRow(Index, [&](const Row& row) {
        lOutType = row.type();
        sOutMemo = row.text(cMemo);
        sOutCategory = row.text(cCategory);
    });
}

// The store comes back closed; OpenIt has to be called before reading or flushing.
pw::Ref<IDataStorage> newDbStorage2() { return pw::makeRef<pDbStorage2>(); }

}  // namespace sheetcraft
