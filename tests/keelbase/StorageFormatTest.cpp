/*
 * Tests the package file format from both sides: what encodeDirectory, dateOf and Storage write,
 * and what decodeDirectory and OpenIt make of bytes built by hand. Expected bytes come from the
 * pkgtest helpers, which assemble records, directory and trailer separately from the code under
 * test, so a mistake shared by its encoder and decoder still shows. The damage tests start from
 * sound parts, change a field or a few bytes, write the result to the fixture's path and open it.
 * Damage to the directory or trailer must refuse the whole package, while damage to an item's
 * sizes, position or stored bytes must cost that item alone.
 */
#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageFormat.h"

#include "StorageTestSupport.h"

using namespace keelbase;
using pkgtest::Chunk;
using pkgtest::Rec;

namespace {

// Compression replaces the bytes inside the Variant it is given, so the packed form is read back
// from the same variable.
QByteArray zlibOf(const QByteArray& plain)
{
    pw::Variant bytes = pw::Variant::fromBytes(plain);
    pw::makeRef<Compression>()->CompressByteArray(bytes, -1);
    return bytes.toBytes();
}

// A sound one-item record over data stored raw at offset 0.
Rec rawRecord(const QByteArray& data)
{
    Rec r;
    // Raw storage means both sizes equal the byte count, and the single chunk row repeats them.
    // Tests break one of these equalities at a time.
    r.orig = r.comp = int32_t(data.size());
    r.chunks = {{r.orig, r.comp}};
    return r;
}

// Gives a test its own temporary directory and one package path in it. put() writes to the same
// file that path() names, so a test can lay down bytes and then open them, and a later put()
// replaces the earlier package.
class PackageFile : public ::testing::Test {
protected:
    QString put(const QByteArray& bytes) { return pkgtest::writeFile(dir_.filePath(u"p.pgst"_qs), bytes); }
    QString path() const { return dir_.filePath(u"p.pgst"_qs); }
    QTemporaryDir dir_;
};

}  // namespace

TEST(StorageFormat, AMomentsDateIsItsLocalTimeToTheWholeSecond)
{
    // The 999 milliseconds must be dropped, not rounded up: the expected time stays at second 15.
    const QDate day(2008, 1, 2);
    EXPECT_EQ(storageformat::dateOf(QDateTime(day, QTime(10, 30, 15, 999))),
              *pw::text::parseDate(u"2008-01-02 10:30:15"_qs));
    // The expected value is converted with the machine's own time zone, so the check holds
    // wherever the test runs, even where local time falls on the next day.
    const QDateTime utc(day, QTime(23, 59, 59), Qt::UTC);
    EXPECT_EQ(storageformat::dateOf(utc), *pw::text::parseDate(utc.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss"_qs)));
    // A moment that cannot be expressed gives the zero date instead of an error. That covers an
    // invalid QDateTime and, below, the year 99.
    EXPECT_EQ(storageformat::dateOf(QDateTime()), pw::Date{});
    EXPECT_EQ(storageformat::dateOf(QDateTime(QDate(99, 12, 31), QTime(12, 0))), pw::Date{});
}

TEST(StorageFormat, DirectoryRoundTripsEveryField)
{
    // Nearly every field gets its own value, so two fields swapped between encoder and decoder
    // would break the final comparison.
    qoStorageRecordInfoType r;
    r.guid = u"{1}"_qs;
    // Text outside ASCII takes more than one byte per character, so this fails if the length
    // prefix counts characters.
    r.Key = u"页面\\a.txt"_qs;
    r.Type = 3;
    r.ItemData = -7;
    r.CreatedDate = {45000.5};
    r.LastModifiedDate = {45001.25};
    r.Category = u"cat"_qs;
    r.Memo = u"备注"_qs;
    r.Flags = 1;
    r.CRC = u"CBF43926"_qs;
    r.SecretKey = u"k"_qs;
    r.FileCreatedDate = {1.5};
    r.FileLastModifiedDate = {2.5};
    r.FileOriginalPath = u"/x/a.txt"_qs;
    r.FileMime = u"text/plain"_qs;
    r.Start = 12;
    r.OriginalSize = 3000;
    r.CompressedSize = 30;
    // The rows add up to the record's sizes: 2000 + 1000 = 3000 original and 20 + 10 = 30
    // compressed. The trailing 2 must equal the number of rows, since a differing count is refused
    // on decoding.
    r.CompressedSections = {{{2000, 20}, {1000, 10}}, 2};
    // The second record is left at its defaults, so empty texts and an empty chunk table make the
    // round trip as well. The last value is the record count and has to match the list.
    qoStorageRecordsInfoType d{u"密码"_qs, {r, qoStorageRecordInfoType{}}, 2};

    qoStorageRecordsInfoType back;
    ASSERT_EQ(storageformat::decodeDirectory(storageformat::encodeDirectory(d), back), kOpenOk);
    EXPECT_EQ(back, d);
}

// A round trip cannot notice a layout error made the same way in both directions. Here the same
// record is described twice, once for each encoder, and the bytes must be identical.
TEST(StorageFormat, EncodingMatchesTheIndependentEncoder)
{
    Rec r = rawRecord("hello");
    r.key = "K";
    r.crc = "ABC";
    r.created = 45000.5;
    qoStorageRecordInfoType mine;
    // The Rec supplies a ready guid, so it is copied over. Fields set on neither side rely on both
    // types having matching defaults.
    mine.guid = QString::fromLatin1(r.guid);
    mine.Key = u"K"_qs;
    mine.Type = 1;
    mine.CreatedDate = {45000.5};
    mine.CRC = u"ABC"_qs;
    mine.OriginalSize = mine.CompressedSize = 5;
    mine.CompressedSections = {{{5, 5}}, 1};
    EXPECT_EQ(storageformat::encodeDirectory({u"pw"_qs, {mine}, 1}), pkgtest::directory({"pw", {r}}));
    // No items: the Items array is written unsized.
    EXPECT_EQ(storageformat::encodeDirectory({}), QByteArray::fromHex("0000"
                                                                      "0000"
                                                                      "00000000"));
}

TEST(StorageFormat, TextsPastSixteenBitsAreRefused)
{
    // A text is stored behind a 16-bit byte count, so 65535 is the largest length that fits and
    // 65536 is the first that does not.
    const QString fits(65535, u'a'), tooLong(65536, u'a');
    EXPECT_TRUE(storageformat::fitsText(fits));
    EXPECT_FALSE(storageformat::fitsText(tooLong));
    // The limit applies to encoded bytes, not characters: 32768 * 2 = 65536, one byte too many
    // although the QString is only half as long as the one that fits.
    EXPECT_FALSE(storageformat::fitsText(QString(32768, QChar(0x4E2D))));  // two bytes each in code page 936
    qoStorageRecordsInfoType d;
    d.password = tooLong;
    // The encoder must raise an error here. Cutting the count to 16 bits would turn 65536 into 0
    // and make the reader take the text's bytes for the fields after it.
    EXPECT_EQ(testsupport::errorOf([&] { storageformat::encodeDirectory(d); }), pw::err::kInvalidCall);
}

TEST_F(PackageFile, EmptyPackageHasTheFormatsLayout)
{
    {
        // Opening a path with no file yet starts a new package. The inner scope releases this
        // Storage before the file is compared and opened again.
        auto s = pw::makeRef<Storage>();
        ASSERT_EQ(s->OpenIt(path()), kOpenOk);
        s->Flush();
    }
    pkgtest::Package empty;
    empty.directory = pkgtest::directory({});
    EXPECT_EQ(pkgtest::readAll(path()), pkgtest::build(empty));

    auto s = pw::makeRef<Storage>();
    EXPECT_EQ(s->OpenIt(path()), kOpenOk);
    EXPECT_EQ(s->EditState(), qoStorageEditStored);
    EXPECT_EQ(s->Items()->Count(), 0);
    EXPECT_FALSE(s->WithCrcCheck());
}

TEST_F(PackageFile, WrittenItemsMatchTheIndependentEncoder)
{
    QByteArray written;
    // Guids and dates are made while the items are added, so they cannot be written down
    // beforehand. The records are copied out to feed the independent encoder with the same values.
    qoStorageRecordInfoType first, second;
    {
        auto s = pw::makeRef<Storage>();
        ASSERT_EQ(s->OpenIt(path(), u"pw"_qs), kOpenOk);
        s->LetWithCrcCheck(true);
        s->AddByteArray(u"A"_qs, pw::Variant::fromBytes("hello"), 7, u"c"_qs, u"m"_qs);
        // An unsized array is accepted as an item without data. It still gets a record, a CRC text
        // and a Start.
        s->AddByteArray(u"Empty"_qs, pw::Array(pw::vt::Byte));
        s->Flush();
        first = s->Items()->fItemAt(0)->fGetRecord();
        second = s->Items()->fItemAt(1)->fGetRecord();
    }
    // Copies the values that vary into a Rec. Type, flags, secret key and the file fields are left
    // out, so the comparison also requires Storage to have written Rec's defaults for them.
    auto encoded = [](const qoStorageRecordInfoType& r) {
        Rec e;
        e.guid = r.guid.toLatin1();
        e.key = r.Key.toLatin1();
        e.itemData = r.ItemData;
        e.created = r.CreatedDate.days;
        e.modified = r.LastModifiedDate.days;
        e.category = r.Category.toLatin1();
        e.memo = r.Memo.toLatin1();
        e.crc = r.CRC.toLatin1();
        e.start = r.Start;
        // These items are stored raw, so the original size serves for both. An item without bytes
        // gets no chunk row at all, not a row of zeros.
        e.orig = e.comp = r.OriginalSize;
        if (r.OriginalSize) e.chunks = {{r.OriginalSize, r.OriginalSize}};
        return e;
    };
    EXPECT_EQ(first.CRC, u"3610A686"_qs);  // CRC-32 of "hello"
    EXPECT_EQ(second.CRC, u"0"_qs);        // of no bytes at all
    EXPECT_EQ(second.Start, 5);            // where the writer had got to
    pkgtest::Package p;
    // The second item adds nothing to the data area, so the five bytes of the first are the whole
    // of it.
    p.data = "hello";
    p.directory = pkgtest::directory({"pw", {encoded(first), encoded(second)}});
    p.itemCount = 2;
    p.crcFlag = 1;
    EXPECT_EQ(pkgtest::readAll(path()), pkgtest::build(p));
}

TEST_F(PackageFile, EncoderPackagesOpenAndRead)
{
    const QByteArray packed = zlibOf(QByteArray(3000, 'z'));
    Rec raw = rawRecord("hello");
    Rec zipped;
    zipped.key = "Z";
    zipped.flags = qoStorageFlagCompressed;
    // The packed bytes follow the five of "hello", so this item begins at offset 5.
    zipped.start = 5;
    zipped.orig = 3000;
    zipped.comp = int32_t(packed.size());
    zipped.chunks = {{3000, zipped.comp}};
    pkgtest::Package p;
    p.data = "hello" + packed;
    p.directory = pkgtest::directory({{}, {raw, zipped}});
    p.itemCount = 2;
    put(pkgtest::build(p));

    auto s = pw::makeRef<Storage>();
    ASSERT_EQ(s->OpenIt(path()), kOpenOk);
    // The second key is stored as "Z" and asked for as "z", so this also checks that look-ups
    // ignore letter case in a package read from disk.
    pw::Variant a = u"A"_qs, z = u"z"_qs;
    EXPECT_EQ(s->Items()->Item(a)->Bytes().toBytes(), QByteArray("hello"));
    EXPECT_EQ(s->Items()->Item(z)->Bytes().toBytes(), QByteArray(3000, 'z'));
}

TEST_F(PackageFile, HostilePackagesAreRefused)
{
    const QByteArray data = "hello";
    // This helper and the two after it rebuild a sound package and let the caller alter one part:
    // the record, the directory or the trailer. With a single fault per file, the expected result
    // can be tied to that fault.
    auto withRecord = [&](auto change) {
        Rec r = rawRecord(data);
        change(r);
        return pkgtest::onePackage(r, data);
    };
    auto withDir = [&](auto change) {
        pkgtest::Dir d{{}, {rawRecord(data)}};
        change(d);
        pkgtest::Package p;
        p.data = data;
        p.directory = pkgtest::directory(d);
        p.itemCount = 1;
        return pkgtest::build(p);
    };
    auto withPackage = [&](auto change) {
        pkgtest::Package p;
        p.data = data;
        p.directory = pkgtest::directory({{}, {rawRecord(data)}});
        p.itemCount = 1;
        change(p);
        return pkgtest::build(p);
    };
    // Takes raw bytes as the entire directory, for blocks that the directory builder cannot
    // express. A length of -1 reads as 65535 in 16 bits, far more than the three bytes that follow
    // it.
    auto plainDirectory = [](const QByteArray& plain) {
        pkgtest::Package p;
        p.directory = plain;
        return pkgtest::build(p);
    };
    const QByteArray good = pkgtest::onePackage(rawRecord(data), data);
    // The trailer is 54 bytes, so size - 54 is the offset just past the directory, whose last byte
    // E is at size - 55. Setting E to size - 54 therefore overshoots by one, setting D there
    // leaves an empty block, and size - 50 puts D beyond E + 1.
    struct Case {
        const char* name;
        QByteArray file;
        // Two refusals are told apart: kOpenNotPackage when signature, offsets, dimensions or
        // counts contradict each other, and kOpenDirectoryCut when a length or element count asks
        // for more bytes than the block holds.
        int32_t result;
    } cases[] = {
        {"shorter than a trailer", good.right(53), kOpenNotPackage},
        {"bad signature", withPackage([](auto& p) { p.signature = "X1B12627A51C494E822915F185A1F850"; }),
         kOpenNotPackage},
        {"total length differs", withPackage([](auto& p) { p.total = 9999; }), kOpenNotPackage},
        {"E past the directory", withPackage([&](auto& p) { p.e = int32_t(good.size()) - 54; }), kOpenNotPackage},
        {"E negative", withPackage([](auto& p) { p.e = -1; }), kOpenNotPackage},
        {"D negative", withPackage([](auto& p) { p.d = -1; }), kOpenNotPackage},
        {"D past E + 1", withPackage([&](auto& p) { p.d = int32_t(good.size()) - 50; }), kOpenNotPackage},
        {"empty directory block", withPackage([&](auto& p) { p.d = int32_t(good.size()) - 54; }), kOpenNotPackage},
        {"Count differs from elements", withDir([](auto& d) { d.count = 2; }), kOpenNotPackage},
        {"two-dimensional Items", withDir([](auto& d) { d.dims = 2; }), kOpenNotPackage},
        {"negative element count", withDir([](auto& d) { d.elements = -1; }), kOpenNotPackage},
        {"element count past the block", withDir([](auto& d) { d.elements = d.count = 1000000; }), kOpenDirectoryCut},
        {"huge element count", withDir([](auto& d) { d.elements = d.count = INT32_MAX; }), kOpenDirectoryCut},
        {"text past the block", plainDirectory(pkgtest::Out().i16(-1).raw("abc").b), kOpenDirectoryCut},
        {"two-dimensional chunk table", withRecord([](Rec& r) { r.chunkDims = 2; }), kOpenNotPackage},
        {"chunk Count differs", withRecord([](Rec& r) { r.chunkCount = 3; }), kOpenNotPackage},
        {"chunk elements past the block", withRecord([](Rec& r) { r.chunkElements = 5000; }), kOpenDirectoryCut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.file);
        auto s = pw::makeRef<Storage>();
        EXPECT_EQ(s->OpenIt(path()), c.result);
        // A refusal must leave nothing half open: no open state and no items from the part that
        // was decoded before the fault.
        EXPECT_FALSE(s->IsOpen());
        EXPECT_EQ(s->Items()->Count(), 0);
    }
    // The unaltered package opens at the same path, which shows that the refusals above came from
    // the changes and not from the base file.
    put(good);
    auto s = pw::makeRef<Storage>();
    EXPECT_EQ(s->OpenIt(path()), kOpenOk);
}

// A record that does not fit the data area damages its own item only: the
// package opens, the other items read, and that item reads as no data.
TEST_F(PackageFile, DamagedRecordsOpenAndReadAsNoData)
{
    const QByteArray data = "hello";
    Rec good = rawRecord(data);
    good.key = "Good";
    // Examples against five data bytes: Start 1 makes the chunk end at 6, and a compressed size of
    // 4 disagrees with the chunk's 5. The changes are plain function pointers, so the lambdas
    // cannot capture anything.
    struct Case {
        const char* name;
        void (*change)(Rec&);
    } cases[] = {
        {"chunk past the data area", [](Rec& r) { r.start = 1; }},
        {"chunk table far out of range", [](Rec& r) { r.start = 2000000000; }},
        {"negative Start", [](Rec& r) { r.start = -1; }},
        {"sizes do not add up", [](Rec& r) { r.comp = 4; }},
        {"raw chunk sizes differ", [](Rec& r) { r.chunks[0].orig = 6; }},
        {"negative OriginalSize", [](Rec& r) { r.orig = -5; }},
        {"negative chunk size",
         [](Rec& r) {
             // The sums still come to 5, since -1 + 6 = 5, so a check of the totals alone would
             // pass. The negative size has to be caught by itself.
             r.chunks = {{-1, -1}, {6, 6}};
         }},
        {"huge zlib OriginalSize",
         [](Rec& r) {
             r.flags = qoStorageFlagCompressed;
             // Both places get the same huge size so that the totals agree. What is left to catch
             // is a claim of 2000000000 bytes unpacked from five stored ones.
             r.orig = r.chunks[0].orig = 2000000000;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rec damaged = rawRecord(data);
        damaged.key = "Damaged";
        c.change(damaged);
        pkgtest::Package p;
        p.data = data;
        // Both records describe the same five bytes, so the good item reading correctly proves
        // that the data area is intact and the fault lies in the other record.
        p.directory = pkgtest::directory({{}, {damaged, good}});
        p.itemCount = 2;
        put(pkgtest::build(p));
        auto s = pw::makeRef<Storage>();
        ASSERT_EQ(s->OpenIt(path()), kOpenOk);
        ASSERT_EQ(s->Items()->Count(), 2);
        pw::Ref<StorageItem> bad = s->Items()->fItemAt(0);
        EXPECT_FALSE(bad->Bytes().array().isSized());
        EXPECT_TRUE(bad->Text().isEmpty());
        EXPECT_FALSE(bad->Stream());
        EXPECT_EQ(s->Items()->fItemAt(1)->Bytes().toBytes(), data);
        // Its damage is not copied into a new package.
        s->Items()->fItemAt(1)->LetMemo(u"changed"_qs);
        // The memo change gives Flush something to write, which would mean carrying the damaged
        // item along. It must raise an error, and the file must stay byte for byte as it was.
        EXPECT_NE(testsupport::errorOf([&] { s->Flush(); }), 0);
        EXPECT_EQ(pkgtest::readAll(path()), pkgtest::build(p));
    }
}

// The trailer's item count only guards the directory's end: the items are
// the directory's records, whatever count the trailer gives.
TEST_F(PackageFile, TrailerCountDifferingFromTheDirectoryOpensItsItems)
{
    Rec second = rawRecord("lo");
    second.key = "B";
    second.start = 3;
    Rec first = rawRecord("hel");
    // The directory holds two records, so these counts are too low, too high and negative. None
    // may add, drop or hide an item.
    for (int32_t count : {0, 1, 3, -7}) {
        SCOPED_TRACE(count);
        pkgtest::Package p;
        p.data = "hello";
        p.directory = pkgtest::directory({{}, {first, second}});
        p.itemCount = count;
        put(pkgtest::build(p));
        auto s = pw::makeRef<Storage>();
        ASSERT_EQ(s->OpenIt(path()), kOpenOk);
        ASSERT_EQ(s->Items()->Count(), 2);
        EXPECT_EQ(s->Items()->fItemAt(0)->Bytes().toBytes(), QByteArray("hel"));
        EXPECT_EQ(s->Items()->fItemAt(1)->Bytes().toBytes(), QByteArray("lo"));
    }
}

TEST_F(PackageFile, TextLengthPastTheBlockIsACutDirectory)
{
    // The directory ends right after a text's byte count that asks for more.
    pkgtest::Package p;
    // The two bytes kept are the length of "pw", which is 2, but a single byte of text follows.
    p.directory = pkgtest::Out().text("pw").b.left(2) + QByteArray("p");
    put(pkgtest::build(p));
    auto s = pw::makeRef<Storage>();
    EXPECT_EQ(s->OpenIt(path()), kOpenDirectoryCut);
    // And a record cut in the middle.
    p.directory = pkgtest::directory({{}, {rawRecord("hello")}});
    // The directory is shortened before build() lays out the file, so the trailer fits the shorter
    // block and the fault is met while decoding the record.
    p.directory.chop(30);
    p.itemCount = 1;
    p.data = "hello";
    put(pkgtest::build(p));
    // The same Storage is used again, so a refused open must not prevent a later OpenIt.
    EXPECT_EQ(s->OpenIt(path()), kOpenDirectoryCut);
}

TEST_F(PackageFile, DamagedItemDataReadsAsNoData)
{
    const QByteArray packed = zlibOf(QByteArray(100, 'q'));
    QByteArray broken = packed;
    // XOR with a nonzero mask changes the byte whatever its value, and the length stays the same.
    // The record's sizes therefore still fit, and the fault appears only on unpacking.
    broken[4] = char(broken[4] ^ 0x55);
    // The claimed original size goes into both the record and its chunk, so they agree with each
    // other. With 90 given for data that unpacks to 100 bytes, only the unpacked length reveals
    // the mismatch.
    auto zipped = [&](int32_t orig, const QByteArray& stored) {
        Rec r;
        r.flags = qoStorageFlagCompressed;
        r.orig = orig;
        r.comp = int32_t(stored.size());
        r.chunks = {{orig, r.comp}};
        return r;
    };
    Rec joinedShort = rawRecord("hello");
    joinedShort.orig = 4;  // chunks join to 5 bytes
    struct Case {
        const char* name;
        Rec record;
        QByteArray data;
    } cases[] = {
        {"inflate fails", zipped(100, broken), broken},
        {"inflates to another length", zipped(90, packed), packed},
        {"joined length differs", joinedShort, "hello"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put(pkgtest::onePackage(c.record, c.data));
        auto s = pw::makeRef<Storage>();
        // Opening succeeds because these faults concern one item's data; they come out when that
        // item is read.
        ASSERT_EQ(s->OpenIt(path()), kOpenOk);
        pw::Ref<StorageItem> item = s->Items()->fItemAt(0);
        EXPECT_FALSE(item->Bytes().array().isSized());
        EXPECT_TRUE(item->Text().isEmpty());
        EXPECT_FALSE(item->Stream());
    }
}
