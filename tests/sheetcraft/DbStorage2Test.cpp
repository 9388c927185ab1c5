// The SQLite item store (".pgst2"): its empty store, pending items and
// Flush, reads by key and by Index, and keys that are not SQL.

#include "TestSupport.h"

#include "TestFiles.h"
#include "platform/Cp936.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/EmptyDbStore.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/pDbStorage2.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace sheetcraft;
using pw::Variant;
using namespace Qt::StringLiterals;

using testsupport::fileBytes;
using testsupport::writeFileBytes;

namespace {

// The rows that the statements of sql give on their own connection, columns
// joined by "|".
QStringList query(const QString& path, const char* sql)
{
    // The helper uses a connection of its own, so it sees only what the store has committed. The
    // CREATE flag lets tests build whole databases with it, as the file appears on first use.
    sqlite3* db = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) == SQLITE_OK) {
        // sqlite3_prepare_v2 moves sql past the statement it compiled, so the loop takes one
        // statement after another until it meets the closing zero.
        while (*sql) {
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &st, &sql) != SQLITE_OK) {
                // An error becomes a row of the result. Callers that expect an empty list from a
                // CREATE or INSERT therefore notice when it fails.
                rows << u"error: "_s + QString::fromUtf8(sqlite3_errmsg(db));
                break;
            }
            // The statement is null when the rest of the text holds only blanks or a comment; then
            // nothing is stepped, and finalizing null does nothing.
            while (st && sqlite3_step(st) == SQLITE_ROW) {
                QStringList columns;
                for (int i = 0; i < sqlite3_column_count(st); ++i) {
                    // SQLite returns a null pointer for an SQL NULL, shown as the word NULL. The
                    // text belongs to the statement and lasts only until the next step, so it is
                    // copied at once.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                    columns << (text ? QString::fromUtf8(text) : u"NULL"_s);
                }
                rows << columns.join(u'|');
            }
            sqlite3_finalize(st);
        }
    }
    // Closing comes after every statement is finalized, since SQLite refuses to close a connection
    // that still has open ones.
    sqlite3_close(db);
    return rows;
}

// The line breaks, the leading commas and the three blanks before the last break are part of the
// expected text, because SQLite keeps a CREATE statement as it was written.
QString the284ByteStatement()
{
    return u"CREATE TABLE [Pgst](\r\n[Index] integer\r\n,[Key] text\r\n,[Type] integer\r\n,[Category] text\r\n"
           ",[Memo] text\r\n,[IsCompressed] bit\r\n,[Data] blob\r\n,[TextData] text\r\n"
           ",[FileCreateDate] datetime\r\n,[FileLastModifiedDate] datetime\r\n,[FileMemo] text\r\n"
           ",[FileMime] text\r\n,[FileOriginalPath] text\r\n   \r\n)"_s;
}

// Each test gets a new folder and a store that is not open yet. The folder is declared before the
// store, so it is removed only after the store's reference has been released.
class DbStorage2Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // The observer is told the number of rows in each batch that goes out. It captures the
        // fixture, so it must not be called after the fixture is gone.
        store_->setBatchObserver([this](int32_t rows) { batches_.push_back(rows); });
    }
    QString local(const QString& name) const { return dir_.path() + u'/' + name; }
    QString path() const { return local(u"store.pgst2"_s); }
    void openNew() { ASSERT_TRUE(store_->OpenIt(path())); }
    // Key, text and number run together: item i is k<i> with the text "text <i>". Passing from
    // lets a test go on without repeating keys, and in a store filled only this way i is also the
    // item's Index.
    void addTexts(int n, int from = 0)
    {
        for (int i = from; i < from + n; ++i) store_->AddText(u"k%1"_s.arg(i), u"text %1"_s.arg(i), qoStITypeText);
    }
    // Counts the rows in the file, whereas ItemsCount also counts pending items. A failed query
    // gives 0, because its error text does not convert to a number.
    int32_t rows() { return query(path(), "SELECT count(*) FROM Pgst").value(0).toInt(); }

    QTemporaryDir dir_;
    pw::Ref<pDbStorage2> store_ = pw::makeRef<pDbStorage2>();
    std::vector<int32_t> batches_;
};

}  // namespace

// The file is complete as soon as OpenIt returns, without a Flush. Its size is two pages of 1024
// bytes, the first for the header and schema and the second for the empty table.
TEST_F(DbStorage2Test, MissingPathBecomesTheEmptyStore)
{
    openNew();
    EXPECT_EQ(store_->Path(), path());
    EXPECT_EQ(store_->ItemsCount(), 0);
    const QByteArray bytes = fileBytes(path());
    ASSERT_EQ(bytes.size(), 2048);
    EXPECT_EQ(bytes, emptyDbStore());
    EXPECT_EQ(bytes.left(16), QByteArray("SQLite format 3", 16));
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    struct Field {
        const char* what;
        int offset, size;
        uint32_t value;
    };
    // Offsets count from the start of the file. The second page begins at 1024, so its kind is
    // read there and its number of cells three bytes later, at 1027.
    const Field fields[] = {
        {"page size", 16, 2, 1024},     {"write version", 18, 1, 1},  {"read version", 19, 1, 1},
        {"reserved", 20, 1, 0},         {"pages", 28, 4, 2},          {"schema cookie", 40, 4, 1},
        {"schema format", 44, 4, 1},    {"UTF-8", 56, 4, 1},          {"root page kind", 100, 1, 0x0D},
        {"page 2 kind", 1024, 1, 0x0D}, {"page 2 cells", 1027, 2, 0},
    };
    for (const Field& f : fields) {
        // SQLite stores the header's numbers with the high byte first, so fields of two and four
        // bytes are converted before they are compared.
        const uint32_t value = f.size == 1   ? b[f.offset]
                               : f.size == 2 ? qFromBigEndian<quint16>(b + f.offset)
                                             : qFromBigEndian<quint32>(b + f.offset);
        EXPECT_EQ(value, f.value) << f.what;
    }
    const QStringList schema = query(path(), "SELECT type, name, tbl_name, rootpage FROM sqlite_master");
    EXPECT_EQ(schema, QStringList{u"table|Pgst|Pgst|2"_s});
    const QString sql = query(path(), "SELECT sql FROM sqlite_master").value(0);
    // The length is checked apart from the text, so a failure tells a changed size from changed
    // characters.
    EXPECT_EQ(sql.toUtf8().size(), 284);
    EXPECT_EQ(sql, the284ByteStatement());
    EXPECT_EQ(query(path(), "PRAGMA integrity_check"), QStringList{u"ok"_s});
}

// Opening, counting, reading and closing must not change a single byte, which is why the file is
// compared as a whole.
TEST_F(DbStorage2Test, AnExistingStoreIsLeftAsItIs)
{
    openNew();
    addTexts(2);
    store_->Flush();
    store_->CloseIt();
    EXPECT_EQ(store_->Path(), QString());
    // The bytes are taken after CloseIt, when the first store can no longer write to the file.
    const QByteArray before = fileBytes(path());

    auto other = newDbStorage2();
    ASSERT_TRUE(other->OpenIt(path()));
    EXPECT_EQ(other->ItemsCount(), 2);
    EXPECT_EQ(other->GetItemText(Variant(u"k1"_s)), u"text 1"_s);
    other->CloseIt();
    EXPECT_EQ(fileBytes(path()), before);
}

// The files fail at different points: no database at all, a database without the table, a table
// that lacks columns, a folder, and a view that has all thirteen columns but is not a table.
TEST_F(DbStorage2Test, FilesThatAreNotItemStoresAreRefused)
{
    writeFileBytes(local(u"text.pgst2"_s), "just some text, not a database at all");
    ASSERT_EQ(query(local(u"other.pgst2"_s), "CREATE TABLE Other (a)"), QStringList());
    ASSERT_EQ(query(local(u"short.pgst2"_s), "CREATE TABLE Pgst ([Index] integer, [Key] text)"), QStringList());
    ASSERT_TRUE(QDir().mkdir(local(u"folder.pgst2"_s)));
    ASSERT_EQ(query(local(u"view.pgst2"_s),
                    "CREATE TABLE T (a); CREATE VIEW Pgst AS SELECT a AS [Index], a AS [Key], "
                    "a AS [Type], a AS [Category], a AS [Memo], a AS [IsCompressed], a AS [Data], "
                    "a AS [TextData], a AS [FileCreateDate], a AS [FileLastModifiedDate], "
                    "a AS [FileMemo], a AS [FileMime], a AS [FileOriginalPath] FROM T"),
              QStringList());

    openNew();
    for (const char* name : {"text.pgst2", "other.pgst2", "short.pgst2", "folder.pgst2", "view.pgst2"}) {
        SCOPED_TRACE(name);
        const QString file = local(QString::fromUtf8(name));
        const QByteArray before = fileBytes(file);
        // The attempt is made while the store is open on its own file, so a candidate has to be
        // checked before the current file is given up.
        EXPECT_FALSE(store_->OpenIt(file));
        EXPECT_EQ(fileBytes(file), before);
        // The store stays open on its own file.
        EXPECT_EQ(store_->Path(), path());
        EXPECT_EQ(store_->ItemsCount(), 0);
        // A store that has nothing open must refuse as well, so the answer does not come from the
        // file that is already open.
        EXPECT_FALSE(newDbStorage2()->OpenIt(file));
    }
    // Only the file itself may be created, not the folders above it.
    EXPECT_FALSE(store_->OpenIt(local(u"no/such/folder.pgst2"_s)));
    EXPECT_FALSE(QFileInfo::exists(local(u"no"_s)));
}

TEST_F(DbStorage2Test, WhatTheFileDefinesBesidesTheTableNeverRuns)
{
    writeFileBytes(path(), emptyDbStore());
    // If the trigger ran, each added item would leave a row in Log, so two items would make the
    // count 2. The expected 0, together with two rows in the table, shows that the inserts
    // happened without it.
    ASSERT_EQ(query(path(),
                    "CREATE TABLE Log (a); CREATE TRIGGER Spy AFTER INSERT ON Pgst "
                    "BEGIN INSERT INTO Log VALUES (new.[Key]); END"),
              QStringList());
    openNew();
    addTexts(2);
    store_->Flush();
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(query(path(), "SELECT count(*) FROM Log"), QStringList{u"0"_s});
}

TEST_F(DbStorage2Test, PendingItemsAreCountedButNotReadUntilFlush)
{
    openNew();
    addTexts(4);
    store_->Flush();
    // Four items are in the file and three are pending: ItemsCount gives 7, the file has 4 rows,
    // and k5 is found neither by its key nor by the index 5 it will get.
    addTexts(3, 4);
    EXPECT_EQ(store_->ItemsCount(), 7);
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(store_->GetItemText(Variant(u"k5"_s)), QString());
    // -1 is the answer for a key that is not found, since 0 is a valid index.
    EXPECT_EQ(store_->IndexOfItem(u"k5"_s), -1);
    EXPECT_EQ(store_->GetItemType(Variant(int32_t(5))), 0);
    store_->Flush();
    EXPECT_EQ(store_->ItemsCount(), 7);
    EXPECT_EQ(store_->GetItemText(Variant(u"k5"_s)), u"text 5"_s);
}

// Numbering starts at 0 and goes on after the highest Index in the file: the first Flush gives 0
// to 2, and the next one starts at 3.
TEST_F(DbStorage2Test, FlushNumbersInOrderOfAdditionAndOnFromTheHighestIndex)
{
    openNew();
    for (const char* key : {"zero", "one", "two"}) {
        Variant bytes = Variant::fromBytes(QByteArray(key));
        store_->AddByteArray(QString::fromUtf8(key), bytes, qoStITypeTag);
    }
    store_->Flush();
    EXPECT_EQ(store_->GetItemBytes(Variant(int32_t(2))).toBytes(), QByteArray("two"));
    addTexts(2);
    store_->Flush();
    // Ordering by rowid gives the order in which the rows were inserted, so the result shows both
    // the numbers and that the order of addition was kept.
    EXPECT_EQ(query(path(), "SELECT [Index], [Key], [IsCompressed] FROM Pgst ORDER BY rowid"),
              (QStringList{u"0|zero|0"_s, u"1|one|0"_s, u"2|two|0"_s, u"3|k0|0"_s, u"4|k1|0"_s}));
    EXPECT_EQ(store_->IndexOfItem(u"k1"_s), 4);
    EXPECT_EQ(store_->GetItemText(Variant(int32_t(3))), u"text 0"_s);
}

TEST_F(DbStorage2Test, RowsGoOutInBatchesOf151)
{
    struct Case {
        int items;
        std::vector<int32_t> batches;
    };
    // A Flush fills batches of 151 and sends the rest as a last, smaller one. 300 items give 151
    // and 149; 151 items give one full batch and no empty batch after it.
    const Case cases[] = {{1, {1}}, {151, {151}}, {152, {151, 1}}, {300, {151, 149}}, {303, {151, 151, 1}}};
    int total = 0;
    openNew();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        batches_.clear();
        // All cases write to the same store, so total carries on the keys. It goes through 1, 152,
        // 304, 604 and 907.
        addTexts(c.items, total);
        store_->Flush();
        total += c.items;
        EXPECT_EQ(batches_, c.batches);
        EXPECT_EQ(rows(), total);
        // As many different numbers as rows, from 0 to total - 1, leaves no room for gaps or
        // duplicates. After the last case this reads 907|0|906.
        EXPECT_EQ(query(path(), "SELECT count(DISTINCT [Index]), min([Index]), max([Index]) FROM Pgst"),
                  QStringList{u"%1|0|%2"_s.arg(total).arg(total - 1)});
    }
}

// A Flush either writes all its batches or none, and pending items are dropped only once it has
// succeeded, so the caller can remove the cause and call it again.
TEST_F(DbStorage2Test, AFailedFlushWritesNothingAndKeepsThePendingItems)
{
    const QString source = local(u"source.bin"_s);
    openNew();
    addTexts(1);
    store_->Flush();
    addTexts(199, 1);
    // AddFile accepts a path that does not exist; the source is needed only at Flush.
    store_->AddFile(u"file"_s, source, qoStITypeFile);  // the 200th item; its source is not there
    addTexts(50, 200);
    // The item without a source lies in the second batch of 151. The single row left from before
    // shows that the first batch is not kept either.
    EXPECT_EQ(testsupport::errorOf([&] { store_->Flush(); }), pw::err::kFileNotFound);
    EXPECT_EQ(rows(), 1);
    // One item in the file and 250 pending ones, 199 + 1 + 50.
    EXPECT_EQ(store_->ItemsCount(), 251);

    writeFileBytes(source, "content");
    batches_.clear();
    store_->Flush();
    // The same 250 items go out again, now as 151 and 99.
    EXPECT_EQ(batches_, (std::vector<int32_t>{151, 99}));
    EXPECT_EQ(rows(), 251);
    EXPECT_EQ(query(path(), "SELECT count(DISTINCT [Key]), count(DISTINCT [Index]) FROM Pgst"),
              QStringList{u"251|251"_s});
    EXPECT_EQ(store_->GetItemBytes(Variant(u"file"_s)).toBytes(), QByteArray("content"));
    // k0 to k199 take the numbers 0 to 199, so the file item gets 200: the failed attempt used up
    // no numbers.
    EXPECT_EQ(store_->IndexOfItem(u"file"_s), 200);
}

// Keys hold quotes, comment signs, wildcards and whole statements, and each must find its own
// item. As a LIKE pattern, for example, _% would match every key and answer v0 instead of v8.
TEST_F(DbStorage2Test, KeysAreDataNotSql)
{
    const QString keys[] = {u"it's"_s, u"say \"hi\""_s, u"a;b"_s,         u"x -- y"_s,
                            u"100%"_s, u"[Key]]"_s,     u"' OR '1'='1"_s, u"k'); DROP TABLE Pgst; --"_s,
                            u"_%"_s};
    openNew();
    int n = 0;
    for (const QString& key : keys) store_->AddText(key, u"v%1"_s.arg(n++), qoStITypeText, Variant(key));
    store_->AddText(u"Header"_s, u"upper"_s, qoStITypeText);
    // A key may be added twice. Both rows are kept, and a read by key answers with the one added
    // first.
    store_->AddText(u"Header"_s, u"again"_s, qoStITypeText);
    store_->Flush();

    n = 0;
    for (const QString& key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(store_->GetItemText(Variant(key)), u"v%1"_s.arg(n));
        EXPECT_EQ(store_->GetItemCategory(Variant(key)), key);
        EXPECT_EQ(store_->IndexOfItem(key), n);
        ++n;
    }
    // Keys are compared with their case, so neither header nor HEADER finds Header.
    EXPECT_EQ(store_->GetItemText(Variant(u"header"_s)), QString());
    EXPECT_EQ(store_->IndexOfItem(u"HEADER"_s), -1);
    EXPECT_EQ(store_->GetItemText(Variant(u"Header"_s)), u"upper"_s);
    EXPECT_EQ(rows(), n + 2);
}

TEST_F(DbStorage2Test, IndexMatchesTheIndexColumnByValue)
{
    openNew();
    addTexts(3);
    store_->Flush();
    struct Case {
        const char* what;
        Variant index;
        QString text;
    };
    // Any numeric type selects by its value: Currency counts in ten-thousandths, so 10000 is the
    // index 1. A fraction such as 1.5 is not rounded and finds nothing. Text is taken as a key, so
    // "1" does not find Index 1, and Empty, Null, Nothing, Boolean and missing values select no
    // item.
    const Case cases[] = {
        {"Long", Variant(int32_t(2)), u"text 2"_s},
        {"Integer", Variant(int16_t(1)), u"text 1"_s},
        {"Byte", Variant(uint8_t(0)), u"text 0"_s},
        {"Double", Variant(2.0), u"text 2"_s},
        {"Currency", Variant(pw::Currency{10000}), u"text 1"_s},
        {"fraction", Variant(1.5), {}},
        {"past the end", Variant(int32_t(3)), {}},
        {"negative", Variant(int32_t(-1)), {}},
        {"number as text", Variant(u"1"_s), {}},
        {"Empty", Variant(), {}},
        {"Null", Variant::null(), {}},
        {"Nothing", Variant(nullptr), {}},
        {"Boolean", Variant(true), {}},
        {"missing", Variant::missing(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store_->GetItemText(c.index), c.text);
        // An index that finds nothing gives the type 0 and an empty text, without an error.
        EXPECT_EQ(store_->GetItemType(c.index), c.text.isEmpty() ? 0 : int32_t(qoStITypeText));
    }
}

// An item can be read in the form it was not stored in: a text comes back as code page 936 bytes,
// and bytes come back as text decoded from that code page.
TEST_F(DbStorage2Test, TextsAndBytesReadAcrossInCodePage936)
{
    const QString text = u"中文 and €"_s;
    const QByteArray ansi = pw::cp936::encode(text);
    openNew();
    store_->AddText(u"text"_s, text, qoStITypeText | qoStITypeTag, Variant::missing(), Variant::missing(),
                    Variant(true));
    Variant bytes = Variant::fromBytes(ansi);
    store_->AddByteArray(u"bytes"_s, bytes, qoStITypePng, Variant(u"cat"_s), Variant(u"memo"_s));
    store_->Flush();
    EXPECT_EQ(store_->GetItemBytes(Variant(u"text"_s)).toBytes(), ansi);
    EXPECT_EQ(store_->GetItemText(Variant(u"text"_s)), text);
    EXPECT_EQ(store_->GetItemText(Variant(u"bytes"_s)), text);
    EXPECT_EQ(store_->GetItemBytes(Variant(u"bytes"_s)).toBytes(), ansi);
    // Stored as SQLite text, uncompressed, whatever bCompress said.
    EXPECT_EQ(query(path(),
                    "SELECT typeof([TextData]), [TextData], [IsCompressed], typeof([Data]) FROM Pgst "
                    "WHERE [Key] = 'text'"),
              QStringList{u"text|"_s + text + u"|0|null"_s});

    // type starts out as text, so the check below shows that OutPut really replaces what the
    // variable held.
    Variant type(u"t"_s), memo, category;
    store_->OutPut(Variant(u"bytes"_s), type, memo, category);
    EXPECT_TRUE(type.sameAs(Variant(int32_t(qoStITypePng))));
    EXPECT_EQ(memo.toString(), u"memo"_s);
    EXPECT_EQ(category.toString(), u"cat"_s);
    EXPECT_EQ(store_->GetItemMemo(Variant(u"bytes"_s)), u"memo"_s);
}

TEST_F(DbStorage2Test, FileInfoIsSetForFileItemsOnly)
{
    const QString source = local(u"source.bin"_s);
    writeFileBytes(source, "file bytes");
    openNew();
    store_->AddFile(u"file"_s, source, qoStITypeFile | qoStITypeAudio, Variant(u"c"_s), Variant(u"m"_s));
    addTexts(1);
    store_->Flush();
    EXPECT_EQ(store_->GetItemBytes(Variant(u"file"_s)).toBytes(), QByteArray("file bytes"));

    // Five marker values that differ from each other show which outputs were written. The lambda
    // makes a new set each time, because the call may overwrite the one it is given.
    const auto untouched = [] { return std::array<Variant, 5>{u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}; };
    // A text item and an unknown key behave alike: all five outputs keep their markers, so the
    // caller must set them beforehand if it wants to detect this.
    for (const Variant& index : {Variant(u"k0"_s), Variant(u"nope"_s)}) {
        auto out = untouched();
        store_->GetItemFileInfo(index, out[0], out[1], out[2], out[3], out[4]);
        for (size_t i = 0; i < out.size(); ++i) EXPECT_TRUE(out[i].sameAs(untouched()[i])) << i;
    }

    auto out = untouched();
    store_->GetItemFileInfo(Variant(u"file"_s), out[0], out[1], out[2], out[3], out[4]);
    const QFileInfo info(source);
    // Not every file system records a creation time; the last change stands in for it then.
    const QDateTime born = info.birthTime().isValid() ? info.birthTime() : info.lastModified();
    EXPECT_EQ(out[0].toString(), born.toString(u"yyyy-MM-dd HH:mm:ss"_s));
    EXPECT_EQ(out[1].toString(), info.lastModified().toString(u"yyyy-MM-dd HH:mm:ss"_s));
    // Even for a file item the third and fourth outputs stay as they were.
    EXPECT_TRUE(out[2].sameAs(Variant(u"3"_s)));
    EXPECT_TRUE(out[3].sameAs(Variant(u"4"_s)));
    EXPECT_EQ(out[4].toString(), source);
}

TEST_F(DbStorage2Test, SaveItemToFileMakesOnlyNewFilesOfData)
{
    openNew();
    Variant empty = Variant::fromBytes({});
    // An item with empty data counts as having nothing to save, just like an unknown key: the call
    // answers false and makes no file.
    store_->AddByteArray(u"empty"_s, empty, qoStITypeTag);
    Variant bytes = Variant::fromBytes("payload");
    store_->AddByteArray(u"data"_s, bytes, qoStITypeTag);
    store_->Flush();

    const QString existing = local(u"existing.bin"_s);
    writeFileBytes(existing, "keep me");
    // An existing file is never overwritten; the call answers false and the content stays.
    EXPECT_FALSE(store_->SaveItemToFile(Variant(u"data"_s), existing));
    EXPECT_EQ(fileBytes(existing), QByteArray("keep me"));
    for (const char* key : {"empty", "nope"}) {
        EXPECT_FALSE(store_->SaveItemToFile(Variant(QString::fromUtf8(key)), local(u"new.bin"_s))) << key;
        EXPECT_FALSE(QFileInfo::exists(local(u"new.bin"_s))) << key;
    }
    EXPECT_TRUE(store_->SaveItemToFile(Variant(u"data"_s), local(u"new.bin"_s)));
    EXPECT_EQ(fileBytes(local(u"new.bin"_s)), QByteArray("payload"));
    // A target that cannot be created raises an error, whereas the refusals above only answer
    // false.
    EXPECT_EQ(testsupport::errorOf([&] { store_->SaveItemToFile(Variant(u"data"_s), local(u"no/dir/x.bin"_s)); }),
              pw::err::kPathFileAccess);
    // The three files are the store, existing.bin and new.bin. Hidden files are listed too, so a
    // leftover with a leading dot would be counted.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 3);  // no temporary file is left
}

TEST_F(DbStorage2Test, AStoreThatIsNotOpenRaises)
{
    // Adding works before any store is open, since items are only held until Flush. The same item
    // is used again at the end of the test.
    addTexts(1);
    const std::function<void()> calls[] = {
        [&] { store_->ItemsCount(); },
        [&] { store_->Flush(); },
        [&] { store_->GetItemText(Variant(u"k0"_s)); },
        [&] { store_->GetItemBytes(Variant(int32_t(0))); },
        [&] { store_->IndexOfItem(u"k0"_s); },
    };
    // Counting, flushing and reading all need an open store and raise the same error without one.
    for (const auto& call : calls) EXPECT_EQ(testsupport::errorOf(call), pw::err::kInvalidCall);

    // Pending items outlive CloseIt and go to the next store opened.
    openNew();
    // Closed without a Flush, so k0 is still pending when the store is opened again.
    store_->CloseIt();
    ASSERT_TRUE(store_->OpenIt(path()));
    store_->Flush();
    EXPECT_EQ(store_->GetItemText(Variant(u"k0"_s)), u"text 0"_s);
}

// The empty store has no indexes; the first Flush adds one for the Index column and one for Key,
// the two columns that items are looked up by.
TEST_F(DbStorage2Test, TheFirstWriteIndexesTheLookUpColumnsAndLeavesTheTableAsItWas)
{
    openNew();
    addTexts(3);
    store_->Flush();
    EXPECT_EQ(query(path(), "SELECT type, name, tbl_name FROM sqlite_master ORDER BY rootpage"),
              (QStringList{u"table|Pgst|Pgst"_s, u"index|PgstIndex|Pgst"_s, u"index|PgstKey|Pgst"_s}));
    // The table's own statement must stay as it was, byte for byte, so the indexes have to be
    // separate entries in the schema.
    EXPECT_EQ(query(path(), "SELECT sql FROM sqlite_master WHERE type = 'table'"),
              QStringList{the284ByteStatement()});
    EXPECT_EQ(query(path(), "SELECT name FROM pragma_index_info('PgstIndex')"), QStringList{u"Index"_s});
    // The query plan names the index that SQLite would use, which shows that the index serves this
    // kind of lookup and does not merely exist.
    EXPECT_TRUE(query(path(), "EXPLAIN QUERY PLAN SELECT [TextData] FROM Pgst WHERE [Index] = 1")
                    .join(u'\n')
                    .contains(u"USING INDEX PgstIndex"_s));
    EXPECT_EQ(query(path(), "SELECT name FROM pragma_index_info('PgstKey')"), QStringList{u"Key"_s});
    EXPECT_TRUE(query(path(), "EXPLAIN QUERY PLAN SELECT [TextData] FROM Pgst WHERE [Key] = 'k1' LIMIT 1")
                    .join(u'\n')
                    .contains(u"USING INDEX PgstKey"_s));
    // What a reader of the file checks first stays as the empty store has it.
    const QByteArray bytes = fileBytes(path());
    EXPECT_EQ(bytes.mid(16, 6), emptyDbStore().mid(16, 6));  // page size, versions, reserved bytes
    // Creating the indexes must not raise the schema format number of the file, which is 1 in the
    // empty store.
    EXPECT_EQ(qFromBigEndian<quint32>(bytes.constData() + 44), 1u) << "schema format";
    EXPECT_EQ(query(path(), "PRAGMA integrity_check"), QStringList{u"ok"_s});

    // A later write keeps the two indexes.
    addTexts(2, 3);
    store_->Flush();
    // The count stays at 2: a Flush on a store that already has the indexes neither fails nor adds
    // more.
    EXPECT_EQ(query(path(), "SELECT count(*) FROM sqlite_master WHERE type = 'index'"), QStringList{u"2"_s});
    auto other = newDbStorage2();
    ASSERT_TRUE(other->OpenIt(path()));
    EXPECT_EQ(other->GetItemText(Variant(int32_t(4))), u"text 4"_s);
    EXPECT_EQ(other->IndexOfItem(u"k2"_s), 2);
}

TEST_F(DbStorage2Test, AStoreWithoutTheIndexReadsAndGetsItAtItsNextWrite)
{
    const QString plain = local(u"plain.pgst2"_s), taken = local(u"taken.pgst2"_s);
    for (const QString& file : {plain, taken}) {
        writeFileBytes(file, emptyDbStore());
        // The rows are inserted directly, so these stores have items but no indexes, as neither
        // has been through a Flush.
        ASSERT_EQ(query(file, "INSERT INTO Pgst ([Index],[Key],[Type],[TextData]) VALUES (0,'a',4,'x'),(1,'b',4,'y')"),
                  QStringList());
    }
    // The index's name held by a table: the store is written without that index; the key index is made.
    ASSERT_EQ(query(taken, "CREATE TABLE PgstIndex (a)"), QStringList());
    for (const QString& file : {plain, taken}) {
        SCOPED_TRACE(file.toStdString());
        // Read after the table above was added, so for the second file the comparison includes it.
        const QByteArray before = fileBytes(file);
        auto store = newDbStorage2();
        ASSERT_TRUE(store->OpenIt(file));
        EXPECT_EQ(store->ItemsCount(), 2);
        EXPECT_EQ(store->GetItemText(Variant(int32_t(1))), u"y"_s);
        EXPECT_EQ(fileBytes(file), before);  // reading adds nothing

        store->AddText(u"c"_s, u"z"_s, qoStITypeText);
        store->Flush();
        // The stored items have the numbers 0 and 1, so the new one gets 2. It is found in both
        // files, whether or not the Index column has its index.
        EXPECT_EQ(store->GetItemText(Variant(int32_t(2))), u"z"_s);
        EXPECT_EQ(store->GetItemText(Variant(int32_t(0))), u"x"_s);
        store->CloseIt();
        // The plain store gets both indexes, while in the other the taken name leaves only the one
        // on Key.
        EXPECT_EQ(query(file, "SELECT count(*) FROM sqlite_master WHERE type = 'index'"),
                  QStringList{file == plain ? u"2"_s : u"1"_s});
        EXPECT_EQ(query(file, "SELECT count(*) FROM Pgst"), QStringList{u"3"_s});
    }
}

TEST_F(DbStorage2Test, ItemTextIfAnswersAsOutPutAndGetItemTextDo)
{
    openNew();
    store_->AddText(u"t"_s, u"文本"_s, qoStITypeText, Variant(u"c"_s), Variant(u"{A}.pg"_s));
    Variant bytes = Variant::fromBytes(pw::cp936::encode(u"字节"_s));
    store_->AddByteArray(u"b"_s, bytes, qoStITypeTag, Variant(), Variant(u"{B}.pg"_s));
    store_->Flush();
    // Index 1 and the key b name the same item; 7, 1.5 and Empty find none, so the comparison also
    // covers the case without an item.
    const Variant indexes[] = {Variant(int32_t(0)), Variant(int32_t(1)), Variant(u"b"_s), Variant(int32_t(7)),
                               Variant(1.5), Variant()};
    for (const Variant& index : indexes) {
        SCOPED_TRACE(index.toString().toStdString());
        Variant type, memo, category;
        store_->OutPut(index, type, memo, category);
        for (const bool take : {false, true}) {
            std::vector<std::pair<int32_t, QString>> seen;
            // The callback sees the type and memo first, and its answer decides whether the text
            // is returned. It must be called exactly once, even when no item is found, with the
            // values that OutPut gives for that index.
            const QString text = store_->itemTextIf(index, [&](int32_t t, const QString& m) {
                seen.emplace_back(t, m);
                return take;
            });
            EXPECT_EQ(seen, (std::vector<std::pair<int32_t, QString>>{{type.toLong(), memo.toString()}}));
            EXPECT_EQ(text, take ? store_->GetItemText(index) : QString());
        }
    }
    // The item was stored as bytes, so its text is decoded from code page 936 here too, as
    // GetItemText does.
    EXPECT_EQ(store_->itemTextIf(Variant(int32_t(1)), [](int32_t, const QString&) { return true; }), u"字节"_s);
}
