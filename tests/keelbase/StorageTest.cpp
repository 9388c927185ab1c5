/*
 * Runs a keelbase Storage against real package files in a temporary folder and checks the answers,
 * the item contents, the staged positions and what is left on disk. The usual path is to open a
 * Storage, add items, which can be read while still staged, call Flush to write them into the
 * package, and read them again from the same Storage or a newly opened one. Packages that Storage
 * would not write itself are built with the pkgtest helpers or made by changing bytes of a written
 * file. An open Storage holds its file, so a test has to close it or let it end before opening
 * that path again.
 */
#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/storage/Storage.h"

#include "platform/Dispatch.h"

#include "StorageTestSupport.h"

#include <QFileInfo>
#include <QImage>

#include <sys/stat.h>

using namespace keelbase;
using pkgtest::readAll;
using testsupport::errorOf;
using V = pw::Variant;

namespace {

// The i / 13 term keeps the sequence from simply repeating every 256 bytes, so swapped or
// misplaced chunks show up in a comparison. Index 0 gives 0, while index 256 gives 1792 + 19 =
// 1811, which masks to 19.
QByteArray pattern(int size)
{
    // The buffer may start uninitialized because the loop below writes each byte of it.
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i) b[i] = char((i * 7 + i / 13) & 0xFF);
    return b;
}

// True only if all four ways of reading come back empty for this key. It cannot tell a refused
// read from an item that holds no data, so a test for refusal needs an item known to have content.
bool noData(StorageItem& item, const V& key = V::missing())
{
    return !item.Bytes(key).array().isSized() && item.Text(key).isEmpty() && !item.Image(key) && !item.Stream(key);
}

// Gives 0 when the file cannot be examined, so two failed calls would compare as equal. An
// unchanged inode shows that the file was not replaced by another one, which equal contents alone
// would not prove.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// GoogleTest makes a new fixture object for each test, so every test starts with its own empty
// folder and no package carries over.
class StorageTest : public ::testing::Test {
protected:
    QString path(const QString& name = u"p.pgst"_qs) const { return dir_.filePath(name); }
    // A failed open is recorded but does not stop the test, and the Storage is returned all the
    // same. A path with no file is fine here: it opens as a new package, and a given password
    // becomes the password of that package.
    pw::Ref<Storage> open(const QString& name = u"p.pgst"_qs, const V& password = V::missing())
    {
        auto s = pw::makeRef<Storage>();
        EXPECT_EQ(s->OpenIt(path(name), password), kOpenOk);
        return s;
    }
    // The lookup ignores case, so "k" finds an item added as "K". Callers use the result at once,
    // so the key should be one that exists unless the test checks for null first.
    pw::Ref<StorageItem> item(Storage& s, const char* key)
    {
        V k = QString::fromUtf8(key);
        return s.Items()->Item(k);
    }
    // Returns the full path, ready to hand to AddFile. Folders named in it must exist already,
    // because only the file is created.
    QString source(const QString& name, const QByteArray& content)
    {
        return pkgtest::writeFile(dir_.filePath(name), content);
    }
    // A package holding "A": bytes 0..99 raw, written with the given CRC setting.
    void writeSmall(bool withCrc)
    {
        auto s = open();
        s->LetWithCrcCheck(withCrc);
        s->AddByteArray(u"A"_qs, V::fromBytes(pattern(100)));
        // Without this the new package would vanish when the Storage ends. The Storage ends with
        // this function, so the caller can open the file or change its bytes straight away.
        s->Flush();
    }
    // Deletes the folder and what is in it when the fixture ends.
    QTemporaryDir dir_;
};

}  // namespace

// ---------------------------------------------------------------- opening

TEST_F(StorageTest, MissingFileOpensAsNewAndClosingLeavesNothing)
{
    // Opening creates the file at once, so a package that was never flushed has to be cleaned up
    // again, both by CloseIt and by the release of the last reference.
    auto s = pw::makeRef<Storage>();
    EXPECT_EQ(s->OpenIt(path()), kOpenOk);
    EXPECT_EQ(s->EditState(), qoStorageEditNew);
    EXPECT_TRUE(s->IsChanged());
    EXPECT_EQ(s->Path(), path());
    EXPECT_TRUE(QFileInfo::exists(path()));  // the empty file holds the share lock
    s->CloseIt();
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_EQ(s->EditState(), qoStorageEditNone);
    EXPECT_EQ(s->Path(), QString());

    // Also when the Storage simply ends.
    EXPECT_EQ(pw::makeRef<Storage>()->OpenIt(path()), kOpenOk);
    // The temporary Storage above ended with its statement, so its file must already be gone here.
    EXPECT_TRUE(pkgtest::namesIn(dir_.path()).isEmpty());
}

TEST_F(StorageTest, FileThatWasThereBeforeIsNeverRemoved)
{
    // The file is empty, just like the one that opening a new package creates. Size alone
    // therefore cannot decide what to remove: only a file made by the open itself may go.
    pkgtest::writeFile(path(), {});
    auto s = pw::makeRef<Storage>();
    EXPECT_EQ(s->OpenIt(path()), kOpenNotPackage);
    EXPECT_TRUE(QFileInfo::exists(path()));
}

TEST_F(StorageTest, SignatureAndVersionTexts)
{
    // Signature letters count in either case, and version "6" is taken like "06". "AB" is no
    // number and gets the same answer as an older version. The last signature differs from the
    // right one only in its final character.
    struct Case {
        QByteArray signature, version;
        int32_t result;
    } cases[] = {
        {"01b12627a51c494e822915f185a1f850", "06", kOpenOk},
        {pkgtest::kSignature, "6", kOpenOk},
        {pkgtest::kSignature, "05", kOpenAlreadyOpenOrOlder},
        {pkgtest::kSignature, "AB", kOpenAlreadyOpenOrOlder},
        {pkgtest::kSignature, "07", kOpenNewerVersion},
        {"01B12627A51C494E822915F185A1F85X", "06", kOpenNotPackage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version.toStdString());
        pkgtest::Package p;
        // A directory with no password and no items is 8 bytes: a 2-byte text length, 2 bytes of
        // dimensions and a 4-byte count. With the 54-byte trailer the file is 62 bytes, and build
        // derives e = 7, d = 0 and total = 62.
        p.directory = pkgtest::directory({});
        p.signature = c.signature;
        p.version = c.version;
        pkgtest::writeFile(path(), pkgtest::build(p));
        // The Storage lasts only for this statement, so the file is free to be rewritten for the
        // next row.
        EXPECT_EQ(pw::makeRef<Storage>()->OpenIt(path()), c.result);
    }
}

TEST_F(StorageTest, PasswordIsComparedExactlyAndKeptWhenFlushed)
{
    {
        auto s = open(u"p.pgst"_qs, u"Secret"_qs);
        EXPECT_EQ(s->password(), u"Secret"_qs);
        s->Flush();
    }
    // These differ from the real password by case, by being empty and by a trailing blank, so
    // neither folding nor trimming may take place.
    for (const char* wrong : {"secret", "", "Secret "})
        EXPECT_EQ(pw::makeRef<Storage>()->OpenIt(path(), QString::fromUtf8(wrong)), kOpenRefused) << wrong;

    // Opened with its password and flushed without setting one, it keeps it.
    auto s = open(u"p.pgst"_qs, u"Secret"_qs);
    // Adding an item makes this Flush write the package again, which is where a password that
    // nobody set anew could get lost.
    s->AddText(u"T"_qs, u"x"_qs);
    s->Flush();
    s->CloseIt();
    // Closing forgets the password, so the next open has to supply it again even on the same
    // object.
    EXPECT_EQ(s->password(), QString());
    EXPECT_EQ(s->OpenIt(path(), u"Secret"_qs), kOpenOk);
    EXPECT_EQ(s->Items()->Count(), 1);
}

TEST_F(StorageTest, PasswordCanBeChangedWhileOpen)
{
    auto s = open();
    s->Letpassword(u"new"_qs);
    s->Flush();
    s->CloseIt();
    // With no package open the call is ignored without an error, and the password stays empty.
    s->Letpassword(u"ignored while closed"_qs);
    EXPECT_EQ(s->password(), QString());
    EXPECT_EQ(s->OpenIt(path()), kOpenRefused);
    EXPECT_EQ(s->OpenIt(path(), u"new"_qs), kOpenOk);
    // Stored texts carry a 16-bit byte count, which ends at 65535, so 65536 characters are one too
    // many. The refused call must leave the earlier password in place.
    EXPECT_EQ(errorOf([&] { s->Letpassword(QString(65536, u'p')); }), pw::err::kInvalidCall);
    EXPECT_EQ(s->password(), u"new"_qs);
}

TEST_F(StorageTest, OpeningAnOpenStorageChangesNothing)
{
    auto s = open();
    s->AddText(u"T"_qs, u"x"_qs);
    // The answer is the same code that a package of an older version gets, so callers cannot tell
    // the two apart by the code alone.
    EXPECT_EQ(s->OpenIt(path(u"other.pgst"_qs)), kOpenAlreadyOpenOrOlder);
    EXPECT_EQ(s->Path(), path());
    EXPECT_EQ(s->Items()->Count(), 1);
    EXPECT_FALSE(QFileInfo::exists(path(u"other.pgst"_qs)));
}

TEST_F(StorageTest, BadShareModeCreatesNoFile)
{
    auto s = pw::makeRef<Storage>();
    // The share mode has to be checked before the file is created, or a refused call would leave
    // an empty file behind.
    EXPECT_EQ(s->OpenIt2(path(), V::missing(), 4), kOpenRefused);
    EXPECT_FALSE(QFileInfo::exists(path()));
    EXPECT_FALSE(s->IsOpen());
}

// ---------------------------------------------------------------- round trip

TEST_F(StorageTest, EveryKindFlagAndCrcSettingRoundTrips)
{
    // 2500 bytes is more than two chunks of the default size 1024, so reading back has to join
    // several chunks.
    const QByteArray bytes = pattern(2500);
    const QString text = u"中文文本 mixed with ASCII, 第二行\r\n€"_qs;
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    const pw::Ref<pw::Picture> picture = pw::Picture::fromImage(image);
    const QString file = source(u"source.bin"_qs, bytes);

    // Four types, three flags and two CRC settings make 24 packages. The number gives each one its
    // own file, so no combination opens the package of another.
    int serial = 0;
    for (int32_t type : {qoStorageItemFile, qoStorageItemByteArray, qoStorageItemText, qoStorageItemImage})
        for (int32_t flags : {qoStorageFlagRaw, qoStorageFlagCompressed, qoStorageFlagEnciphered})
            for (bool crc : {false, true}) {
                SCOPED_TRACE(testing::Message() << "type " << type << " flags " << flags << " crc " << crc);
                const QString name = QStringLiteral("rt%1.pgst").arg(++serial);
                // Only the enciphered items get a key. The same value is used for adding and for
                // reading, since a missing key must match an item that has none.
                const V key = flags == qoStorageFlagEnciphered ? V(u"密钥"_qs) : V::missing();
                {
                    // This scope ends before the package is opened again, so the check below reads
                    // from disk and not from staged data.
                    auto s = open(name);
                    s->LetWithCrcCheck(crc);
                    pw::Ref<StorageItem> added;
                    switch (type) {
                        case qoStorageItemFile: added = s->AddFile(u"K"_qs, file, 1, {}, {}, flags, key); break;
                        case qoStorageItemByteArray:
                            added = s->AddByteArray(u"K"_qs, V::fromBytes(bytes), 1, {}, {}, flags, key);
                            break;
                        case qoStorageItemText: added = s->AddText(u"K"_qs, text, 1, {}, {}, flags, key); break;
                        default: added = s->AddImage(u"K"_qs, picture, 1, {}, {}, flags, key);
                    }
                    ASSERT_TRUE(added);
                    s->Flush();
                }
                auto s = open(name);
                pw::Ref<StorageItem> back = item(*s, "k");
                ASSERT_TRUE(back);
                EXPECT_EQ(back->ItemType(), type);
                EXPECT_EQ(back->Flags(), flags);
                // The CRC text is empty exactly when checking was off at the time of the flush.
                EXPECT_EQ(back->fGetRecord().CRC.isEmpty(), !crc);
                switch (type) {
                    case qoStorageItemText: EXPECT_EQ(back->Text(key), text); break;
                    case qoStorageItemImage: {
                        pw::Ref<pw::Picture> loaded = back->Image(key);
                        ASSERT_TRUE(loaded);
                        // Pixel (4, 2) is the last one of the 5 by 3 image, so a picture cut short
                        // would not pass.
                        EXPECT_EQ(loaded->image().pixel(4, 2), image.pixel(4, 2));
                        // Bytes on an image item gives the picture's persisted form, not its bare
                        // pixels.
                        EXPECT_EQ(back->Bytes(key).toBytes(), picture->persistedBytes());
                        break;
                    }
                    default: EXPECT_EQ(back->Bytes(key).toBytes(), bytes);
                }
            }
}

TEST_F(StorageTest, StreamIsLeftAtItsEnd)
{
    auto s = open();
    s->AddByteArray(u"B"_qs, V::fromBytes("abcdef"));
    for (int pass = 0; pass < 2; ++pass) {  // staged, then stored
        pw::Ref<pw::SystemStream> stream = item(*s, "B")->Stream();
        ASSERT_TRUE(stream);
        // The stream is handed out positioned after its last byte, so a caller must seek to 0
        // before reading. A read without the seek would give nothing.
        EXPECT_EQ(stream->pos(), 6);
        ASSERT_TRUE(stream->seek(0));
        EXPECT_EQ(stream->read(100), QByteArray("abcdef"));
        s->Flush();
    }
}

TEST_F(StorageTest, ChunksFollowChunkSize)
{
    // For 2500 bytes, size 1024 gives 1024 + 1024 + 452. Size 0 means one chunk for everything,
    // and a size above the data length gives one chunk of the real length, not a padded one. Both
    // numbers of a pair agree because the bytes are stored raw.
    struct Case {
        int32_t chunkSize;
        std::vector<qoStorageSectionType> chunks;
    } cases[] = {
        {1024, {{1024, 1024}, {1024, 1024}, {452, 452}}},
        {0, {{2500, 2500}}},
        {5000, {{2500, 2500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chunkSize);
        auto s = open(QStringLiteral("c%1.pgst").arg(c.chunkSize));
        s->LetChunkSize(c.chunkSize);
        s->AddByteArray(u"B"_qs, V::fromBytes(pattern(2500)));
        s->Flush();
        const qoStorageSectionsType& sections = item(*s, "B")->fGetSections();
        EXPECT_EQ(sections.Items, c.chunks);
        EXPECT_EQ(sections.Count, int32_t(c.chunks.size()));
        EXPECT_EQ(item(*s, "B")->Bytes().toBytes(), pattern(2500));
    }
}

TEST_F(StorageTest, NegativeChunkSizeIsRefused)
{
    auto s = pw::makeRef<Storage>();
    EXPECT_EQ(s->ChunkSize(), 1024);
    // The value is refused with an error and the old one stays in force, here the default of 1024.
    EXPECT_EQ(errorOf([&] { s->LetChunkSize(-1); }), pw::err::kInvalidCall);
    EXPECT_EQ(s->ChunkSize(), 1024);
}

TEST_F(StorageTest, EmptyDataGivesNoChunks)
{
    auto s = open();
    s->AddByteArray(u"B"_qs, pw::Array(pw::vt::Byte));
    s->AddText(u"T"_qs, QString());
    s->AddFile(u"F"_qs, source(u"empty.txt"_qs, {}));
    // A null picture is accepted and becomes an item without data, unlike a duplicate key, which
    // adds no item.
    s->AddImage(u"I"_qs, nullptr);
    for (pw::Ref<StorageItem> i : s->Items()->fGetState().items) {
        SCOPED_TRACE(i->Key().toStdString());
        // Start -1 marks a staged item that has no place in the staging buffer. Position 0 would
        // not do as a mark, because it is where real data can begin.
        EXPECT_EQ(i->fGetStart(), -1);
    }
    s->Flush();
    for (pw::Ref<StorageItem> i : s->Items()->fGetState().items) {
        SCOPED_TRACE(i->Key().toStdString());
        EXPECT_EQ(i->fGetOriginalSize(), 0);
        EXPECT_TRUE(i->fGetSections().Items.empty());
        EXPECT_TRUE(noData(*i));
    }
}

// ---------------------------------------------------------------- adding

TEST_F(StorageTest, ExistingKeyInAnyCaseAddsNothing)
{
    auto s = open();
    ASSERT_TRUE(s->AddText(u"Page"_qs, u"x"_qs));
    const QString file = source(u"f.txt"_qs, "f");
    // The add returns null and leaves the existing item alone, whatever the kind of either one, so
    // callers have to check the result to know whether their data was taken.
    EXPECT_FALSE(s->AddFile(u"PAGE"_qs, file));
    EXPECT_FALSE(s->AddByteArray(u"page"_qs, V::fromBytes("b")));
    EXPECT_FALSE(s->AddText(u"pAGE"_qs, u"t"_qs));
    EXPECT_FALSE(s->AddImage(u"Page"_qs, nullptr));
    EXPECT_EQ(s->Items()->Count(), 1);
}

TEST_F(StorageTest, AddsRefuseWhatTheDirectoryCannotHold)
{
    auto s = open();
    // One more than the largest 16-bit byte count. The calls below try it in turn as key,
    // category, memo and secret key. "T" is never added, so none of them can fail merely as a
    // duplicate.
    const QString tooLong(65536, u'x');
    EXPECT_FALSE(s->AddByteArray(tooLong, V::fromBytes("b")));
    EXPECT_FALSE(s->AddText(u"T"_qs, u"t"_qs, 0, tooLong));
    EXPECT_FALSE(s->AddText(u"T"_qs, u"t"_qs, 0, {}, tooLong));
    EXPECT_FALSE(s->AddText(u"T"_qs, u"t"_qs, 0, {}, {}, 0, tooLong));
    EXPECT_FALSE(s->AddFile(u"F"_qs, path(u"missing.txt"_qs)));
    EXPECT_EQ(s->Items()->Count(), 0);
    // The backing list is checked as well as the count, so that a refused add leaves no half-made
    // entry behind.
    EXPECT_EQ(s->Items()->fGetState().items.size(), 0u);
    // Nothing is added to a closed Storage.
    auto closed = pw::makeRef<Storage>();
    EXPECT_FALSE(closed->AddText(u"T"_qs, u"t"_qs));
    EXPECT_FALSE(closed->AddPath(dir_.path()));
}

TEST_F(StorageTest, AddedFileRecordsItsSource)
{
    auto s = open();
    const QString file = source(u"photo.JPG"_qs, "jpeg bytes");
    pw::Ref<StorageItem> i = s->AddFile(u"P"_qs, file, 5, u"cat"_qs, u"memo"_qs);
    ASSERT_TRUE(i);
    EXPECT_EQ(i->FileMime(), u"image/jpeg"_qs);
    EXPECT_EQ(i->FileOriginalPath(), file);
    EXPECT_EQ(i->ItemData(), 5);
    EXPECT_EQ(i->EditState(), qoStorageEditNew);
    // A file item keeps its bytes in the source file until the flush, and its start of 0 goes with
    // that.
    EXPECT_EQ(i->fGetStart(), 0);
    EXPECT_EQ(i->fGetOriginalSize(), 10);
    EXPECT_NE(i->FileLastModifiedDate().days, 0);
    // 32 hexadecimal digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(i->guid().size(), 38);
    EXPECT_EQ(i->Bytes().toBytes(), QByteArray("jpeg bytes"));
}

TEST_F(StorageTest, AddPathKeysAreRelativeWithStoredSeparators)
{
    // Of the six files, sub/skip.tmp is left out by its extension and sub/a.txt because its key is
    // taken already, which leaves four to add.
    QDir(dir_.path()).mkpath(u"tree/sub/deeper"_qs);
    source(u"tree/a.txt"_qs, "a");
    source(u"tree/b.ZIP"_qs, "b");
    source(u"tree/noext"_qs, "n");
    source(u"tree/sub/a.txt"_qs, "sa");
    source(u"tree/sub/skip.tmp"_qs, "t");
    source(u"tree/sub/deeper/c.bin"_qs, "c");
    for (const QString& root : {path(u"tree"_qs), path(u"tree/"_qs)}) {
        SCOPED_TRACE(root.toStdString());
        auto s = pw::makeRef<Storage>();
        ASSERT_EQ(s->OpenIt(path(u"tree.pgst"_qs)), kOpenOk);
        // Differs from the key of sub/a.txt only in case. AddPath must skip that file, keep this
        // item and still report success.
        ASSERT_TRUE(s->AddByteArray(u"SUB\\A.TXT"_qs, V::fromBytes("already")));
        // The lists are, in order, extensions to skip, to compress and to encipher, followed by
        // the secret key. They match without regard to case: "TMP" covers skip.tmp and "zip"
        // covers b.ZIP. A file in none of them is stored raw.
        EXPECT_TRUE(s->AddPath(root, u"TMP"_qs, u"zip,txt"_qs, u"bin"_qs, u"k"_qs));
        const QStringList keys = [&] {
            QStringList out;
            for (const V& k : fromVariantArray(s->Items()->AllKeys())) out << k.toString();
            return out;
        }();
        EXPECT_EQ(keys,
                  (QStringList{u"SUB\\A.TXT"_qs, u"a.txt"_qs, u"b.ZIP"_qs, u"noext"_qs, u"sub\\deeper\\c.bin"_qs}));
        EXPECT_EQ(item(*s, "b.ZIP")->Flags(), qoStorageFlagCompressed);
        EXPECT_EQ(item(*s, "noext")->Flags(), qoStorageFlagRaw);
        EXPECT_EQ(item(*s, "sub\\deeper\\c.bin")->Flags(), qoStorageFlagEnciphered);
        // The key is recorded on a.txt although that item is compressed and not enciphered, so it
        // is needed to read the item too.
        EXPECT_EQ(item(*s, "a.txt")->SecretKey(), u"k"_qs);
        // Nothing was flushed, so closing removes tree.pgst and the second pass, with the trailing
        // slash, starts from a new package again.
        s->CloseIt();
    }
    auto s = pw::makeRef<Storage>();
    ASSERT_EQ(s->OpenIt(path(u"x.pgst"_qs)), kOpenOk);
    // A file given in place of a folder is refused.
    EXPECT_FALSE(s->AddPath(path(u"tree/a.txt"_qs)));
}

// ---------------------------------------------------------------- staging

TEST_F(StorageTest, RemovingAStagedItemMovesTheLaterOnes)
{
    auto s = open();
    const QString file = source(u"f.bin"_qs, "file");
    s->AddByteArray(u"First"_qs, V::fromBytes("11111"));
    s->AddFile(u"File"_qs, file);
    s->AddByteArray(u"Second"_qs, V::fromBytes("222"));
    s->AddByteArray(u"Nothing"_qs, pw::Array(pw::vt::Byte));
    s->AddText(u"Third"_qs, u"33"_qs);
    // First takes positions 0 to 4 of the staging buffer. File takes no room, since its bytes stay
    // in the source, so Second begins at 5 and Third at 5 + 3 = 8.
    EXPECT_EQ(item(*s, "Second")->fGetStart(), 5);

    // Cutting out the 5 bytes of First moves Second from 5 to 0 and Third from 8 to 3. File has no
    // bytes in the buffer, so its start must not be pushed below 0.
    s->Items()->RemoveAt(0);
    EXPECT_EQ(item(*s, "File")->fGetStart(), 0);
    EXPECT_EQ(item(*s, "Second")->fGetStart(), 0);
    EXPECT_EQ(item(*s, "Third")->fGetStart(), 3);
    s->Items()->Remove(u"nothing"_qs);  // no bytes: the buffer stays as it is
    EXPECT_EQ(item(*s, "Third")->fGetStart(), 3);
    EXPECT_EQ(item(*s, "Second")->Bytes().toBytes(), QByteArray("222"));
    EXPECT_EQ(item(*s, "Third")->Text(), u"33"_qs);
    s->Flush();
    EXPECT_EQ(s->Items()->AllKeys().array().size(), 3);
    EXPECT_EQ(item(*s, "Third")->Text(), u"33"_qs);
    EXPECT_EQ(item(*s, "File")->Bytes().toBytes(), QByteArray("file"));
}

// ---------------------------------------------------------------- flushing

TEST_F(StorageTest, FlushKeepsTheItemsAndReadsFromTheNewFile)
{
    writeSmall(false);
    auto s = open();
    s->AddText(u"T"_qs, u"text"_qs);
    // Both references are taken before the flush and used after it, so Flush must update the
    // existing items and not put new objects in their place.
    pw::Ref<StorageItem> a = item(*s, "A");
    pw::Ref<StorageItem> t = item(*s, "T");
    s->Flush();
    EXPECT_FALSE(s->IsChanged());
    EXPECT_EQ(s->EditState(), qoStorageEditStored);
    EXPECT_EQ(s->Items()->Count(), 2);
    EXPECT_EQ(s->Items()->fItemAt(0), a);  // the same objects, in order
    EXPECT_EQ(s->Items()->fItemAt(1), t);
    EXPECT_EQ(t->EditState(), qoStorageEditStored);
    EXPECT_EQ(a->Bytes().toBytes(), pattern(100));
    EXPECT_EQ(t->Text(), u"text"_qs);
    // No temporary or side file is left, and none other ever made.
    EXPECT_EQ(pkgtest::namesIn(dir_.path()), QStringList{u"p.pgst"_qs});

    const QByteArray written = readAll(path());
    // With nothing changed, Flush must not write at all. Equal bytes could also come from a
    // rewritten copy, so the inode is compared too, here and again after the package is reopened.
    const ino_t inode = inodeOf(path());
    s->Flush();
    EXPECT_EQ(inodeOf(path()), inode);
    EXPECT_EQ(readAll(path()), written);
    s->CloseIt();
    s->OpenIt(path());
    s->Flush();
    EXPECT_EQ(inodeOf(path()), inode);
}

TEST_F(StorageTest, FlushHoldsThePackageExclusively)
{
    auto s = open();
    s->Flush();
    auto other = pw::makeRef<Storage>();
    // The hold must still cover the package after Flush has written it. A second Storage gets in
    // only once the first is closed.
    EXPECT_EQ(other->OpenIt(path()), kOpenRefused);
    s->CloseIt();
    EXPECT_EQ(other->OpenIt(path()), kOpenOk);
}

TEST_F(StorageTest, MetadataChangesAreWritten)
{
    writeSmall(false);
    {
        auto s = open();
        EXPECT_FALSE(s->IsChanged());
        pw::Ref<StorageItem> a = item(*s, "A");
        a->LetCategory(u"类别"_qs);
        a->LetMemo(u"memo"_qs);
        a->LetItemData(42);
        // Changing the details of an item is enough to mark the package as changed. Otherwise
        // Flush would skip the write and lose them.
        EXPECT_TRUE(s->IsChanged());
        s->Flush();
    }
    auto s = open();
    pw::Ref<StorageItem> a = item(*s, "A");
    EXPECT_EQ(a->Category(), u"类别"_qs);
    EXPECT_EQ(a->Memo(), u"memo"_qs);
    EXPECT_EQ(a->ItemData(), 42);
    EXPECT_EQ(a->Bytes().toBytes(), pattern(100));
}

TEST_F(StorageTest, RemovedStoredItemIsDroppedByFlush)
{
    writeSmall(false);
    auto s = open();
    s->AddText(u"T"_qs, u"t"_qs);
    s->Flush();
    s->Items()->Remove(u"a"_qs);
    EXPECT_TRUE(s->IsChanged());
    s->Flush();
    s->CloseIt();
    ASSERT_EQ(s->OpenIt(path()), kOpenOk);
    EXPECT_EQ(s->Items()->Count(), 1);
    EXPECT_EQ(item(*s, "T")->Text(), u"t"_qs);
    // With A's 100 bytes dropped, T's data moves to the front of the package.
    EXPECT_EQ(item(*s, "T")->fGetStart(), 0);
}

TEST_F(StorageTest, FailedFlushLeavesEverythingAsItWas)
{
    writeSmall(false);
    const QByteArray before = readAll(path());
    const QString file = source(u"src.bin"_qs, "0123456789");
    auto s = open();
    s->AddByteArray(u"B"_qs, V::fromBytes("bb"));
    s->AddFile(u"Src"_qs, file);

    // The damage builds up on one Storage: the second case starts from what the first failure
    // left. A source of 5 bytes where 10 were recorded is an invalid call, while a removed source
    // is reported as file not found.
    struct Case {
        const char* name;
        std::function<void()> damage;
        int32_t error;
    } cases[] = {
        {"source shortened", [&] { pkgtest::writeFile(file, "01234"); }, pw::err::kInvalidCall},
        {"source gone", [&] { QFile::remove(file); }, pw::err::kFileNotFound},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        try {
            s->Flush();
            ADD_FAILURE() << "Flush did not fail";
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), c.error);
            // The error names both the item key and the source path, so that a user can find the
            // file at fault.
            EXPECT_TRUE(e.description().contains(u"Src"_qs)) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(file)) << e.description().toStdString();
        }
        EXPECT_EQ(readAll(path()), before);
        EXPECT_TRUE(s->IsOpen());
        EXPECT_TRUE(s->IsChanged());
        EXPECT_EQ(s->Items()->Count(), 3);
        EXPECT_EQ(item(*s, "B")->EditState(), qoStorageEditNew);
        EXPECT_EQ(item(*s, "B")->Bytes().toBytes(), QByteArray("bb"));
        EXPECT_EQ(item(*s, "A")->Bytes().toBytes(), pattern(100));
        // Two names are the package and the source file. Once the source is deleted only the
        // package remains, so any leftover working file would raise the count.
        EXPECT_EQ(pkgtest::namesIn(dir_.path()).size(), c.error == pw::err::kFileNotFound ? 1 : 2);
    }
    // Put right, the same Storage writes.
    s->Items()->Remove(u"Src"_qs);
    s->Flush();
    EXPECT_EQ(item(*s, "B")->EditState(), qoStorageEditStored);
}

TEST_F(StorageTest, UserTmpFileBesideThePackageIsLeftAlone)
{
    // Flush must not use these names for its own working files, or it would overwrite or delete
    // what the user keeps there.
    const QString tmp = pkgtest::writeFile(path(u"p.pgst.tmp"_qs), "mine");
    pkgtest::writeFile(path(u"p.pgst.info"_qs), "mine too");
    auto s = open();
    s->AddText(u"T"_qs, u"t"_qs);
    s->Flush();
    EXPECT_EQ(readAll(tmp), QByteArray("mine"));
    EXPECT_EQ(readAll(path(u"p.pgst.info"_qs)), QByteArray("mine too"));
}

// ---------------------------------------------------------------- reading

TEST_F(StorageTest, SecretKeysAreComparedExactly)
{
    auto s = open();
    s->AddByteArray(u"Locked"_qs, V::fromBytes("locked"), 0, {}, {}, qoStorageFlagEnciphered, u"Key"_qs);
    s->AddByteArray(u"Open"_qs, V::fromBytes("open"));
    for (int pass = 0; pass < 2; ++pass) {  // staged, then stored
        SCOPED_TRACE(pass);
        pw::Ref<StorageItem> locked = item(*s, "Locked");
        EXPECT_EQ(locked->Bytes(u"Key"_qs).toBytes(), QByteArray("locked"));
        EXPECT_EQ(locked->Text(u"Key"_qs), u"locked"_qs);
        // A missing key, another case, an empty key and a trailing blank all have to fail, in the
        // staged pass as in the stored one.
        for (const V& wrong : {V::missing(), V(u"key"_qs), V(u""_qs), V(u"Key "_qs)})
            EXPECT_TRUE(noData(*locked, wrong));
        // This name hides the fixture's open helper for the rest of the loop body.
        pw::Ref<StorageItem> open = item(*s, "Open");
        EXPECT_EQ(open->Bytes().toBytes(), QByteArray("open"));
        // For an item without a secret key, an empty key counts as none. Any other key is refused,
        // even though the data is not enciphered.
        EXPECT_EQ(open->Bytes(u""_qs).toBytes(), QByteArray("open"));
        EXPECT_TRUE(noData(*open, u"x"_qs));
        s->Flush();
    }
}

TEST_F(StorageTest, ChangedStoredByteFailsTheCrcCheckOnly)
{
    for (bool crc : {true, false}) {
        SCOPED_TRACE(crc);
        writeSmall(crc);
        QByteArray file = readAll(path());
        // The data of A begins at the start of the file, so file byte 10 is item byte 10. The
        // pattern value there is 70, and flipping the lowest bit makes it 71.
        file[10] = char(file[10] ^ 0x01);
        pkgtest::writeFile(path(), file);
        auto s = open();
        pw::Ref<StorageItem> a = item(*s, "A");
        if (crc) {
            EXPECT_TRUE(noData(*a));
        } else {
            QByteArray expected = pattern(100);
            expected[10] = char(expected[10] ^ 0x01);
            EXPECT_EQ(a->Bytes().toBytes(), expected);
        }
        s->CloseIt();
        // Needed before the next round: writeSmall would otherwise open this package, find "A"
        // there already and add nothing, leaving the damaged byte in place.
        QFile::remove(path());
    }
}

TEST_F(StorageTest, ItemsWithoutCrcTextStayReadable)
{
    writeSmall(false);
    {
        // CRC checking turned on later: stored items get a CRC text.
        auto s = open();
        s->LetWithCrcCheck(true);
        s->AddText(u"T"_qs, u"t"_qs);
        s->Flush();
        EXPECT_FALSE(item(*s, "A")->fGetRecord().CRC.isEmpty());
    }
    auto s = open();
    EXPECT_TRUE(s->WithCrcCheck());
    EXPECT_EQ(item(*s, "A")->Bytes().toBytes(), pattern(100));

    // A package that says it has CRCs but whose item records none.
    pkgtest::Rec r;
    // The record keeps its empty CRC text while the trailer flag passed below is 1. An absent CRC
    // must count as nothing to check, not as a mismatch.
    r.orig = r.comp = 5;
    r.chunks = {{5, 5}};
    pkgtest::writeFile(path(u"old.pgst"_qs), pkgtest::onePackage(r, "hello", 1));
    auto old = open(u"old.pgst"_qs);
    EXPECT_EQ(old->Items()->fItemAt(0)->Bytes().toBytes(), QByteArray("hello"));
}

TEST_F(StorageTest, NewSecretKeyReEnciphersStoredItems)
{
    for (bool crc : {false, true}) {
        SCOPED_TRACE(crc);
        const QString name = crc ? u"crc.pgst"_qs : u"plain.pgst"_qs;
        {
            auto s = open(name);
            s->LetWithCrcCheck(crc);
            s->AddByteArray(u"E"_qs, V::fromBytes(pattern(3000)), 0, {}, {}, qoStorageFlagEnciphered, u"old"_qs);
            s->Flush();
            const QString oldCrc = item(*s, "E")->fGetRecord().CRC;
            // Until the next Flush the bytes on disk are still enciphered under the old key, while
            // readers must already give the new one. The item therefore has to deal with both keys
            // in between.
            item(*s, "E")->LetSecretKey(u"new"_qs);
            // Readable under the new key before the flush too.
            EXPECT_EQ(item(*s, "E")->Bytes(u"new"_qs).toBytes(), pattern(3000));
            s->Flush();
            if (crc) {
                // The plain content is the same as before, so a different CRC text shows that it
                // depends on the enciphered form.
                EXPECT_NE(item(*s, "E")->fGetRecord().CRC, oldCrc);
            }
        }
        auto s = open(name);
        EXPECT_EQ(item(*s, "E")->Bytes(u"new"_qs).toBytes(), pattern(3000));
        EXPECT_TRUE(noData(*item(*s, "E"), u"old"_qs));
        // 3000 bytes split into 1024 + 1024 + 952, and enciphering again keeps that layout.
        EXPECT_EQ(item(*s, "E")->fGetSections().Count, 3);
    }
}

// ---------------------------------------------------------------- SaveToFile

TEST_F(StorageTest, SaveToFileReplacesTheTargetWhole)
{
    writeSmall(false);
    const QString file = source(u"src.txt"_qs, "source file");
    auto s = open();
    s->AddFile(u"F"_qs, file, 0, {}, {}, qoStorageFlagCompressed);
    s->AddByteArray(u"Empty"_qs, pw::Array(pw::vt::Byte));
    // 500 bytes is longer than any content saved below, so an old tail left in the target would be
    // noticed.
    const QString target = pkgtest::writeFile(path(u"out.bin"_qs), QByteArray(500, 'o'));
    struct Case {
        const char* key;
        QByteArray content;
    } cases[] = {
        {"A", pattern(100)},      // stored
        {"F", "source file"},     // added file: copied unchanged
        {"Empty", QByteArray()},  // length 0: an empty file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Nothing has been flushed since F was added, so its compressed flag has no effect on the
        // bytes saved: the source is copied as it is.
        item(*s, c.key)->SaveToFile(target);
        EXPECT_EQ(readAll(target), c.content);
        EXPECT_TRUE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(target + u".tmp"_qs));
    }
}

TEST_F(StorageTest, UnreadableItemLeavesTheTargetUntouched)
{
    writeSmall(true);
    QByteArray file = readAll(path());
    file[3] = char(file[3] ^ 0x40);
    pkgtest::writeFile(path(), file);
    const QString target = pkgtest::writeFile(path(u"keep.bin"_qs), "precious");
    auto s = open();
    // The plain readers answer a failed CRC with empty results, but SaveToFile raises an error. It
    // must do so before touching the target, and without leaving a partial file in the folder.
    EXPECT_EQ(errorOf([&] { item(*s, "A")->SaveToFile(target); }), pw::err::kInvalidCall);
    EXPECT_EQ(readAll(target), QByteArray("precious"));
    EXPECT_EQ(pkgtest::namesIn(dir_.path()), (QStringList{u"keep.bin"_qs, u"p.pgst"_qs}));
}

// ---------------------------------------------------------------- small answers

TEST_F(StorageTest, TypeNamesAndVersion)
{
    auto s = pw::makeRef<Storage>();
    auto i = pw::makeRef<StorageItem>();
    // Types outside 0 to 3 give an empty name from the Storage but "UnKnown" from the item.
    struct Case {
        int32_t type;
        QString storage, item;
    } cases[] = {{0, u"File"_qs, u"File"_qs},   {1, u"ByteArray"_qs, u"ByteArray"_qs}, {2, u"Text"_qs, u"Text"_qs},
                 {3, u"Image"_qs, u"Image"_qs}, {4, QString(), u"UnKnown"_qs},         {-1, QString(), u"UnKnown"_qs}};
    for (const Case& c : cases) {
        EXPECT_EQ(s->pGetStorageTypeName(c.type), c.storage);
        // The same item is set up afresh for each row, with only the type differing.
        i->fInit({}, {}, c.type, 0, {}, {}, {}, {}, 0, {}, {});
        EXPECT_EQ(i->ItemTypeToString(), c.item);
    }
    EXPECT_EQ(s->Version(), u"06"_qs);
    EXPECT_EQ(s->pGetMIME(u".JPG"_qs), u"image/jpeg"_qs);
    EXPECT_FALSE(s->IsChanged());
    EXPECT_EQ(s->EditState(), qoStorageEditNone);
}

TEST_F(StorageTest, LateBoundMembers)
{
    auto s = pw::makeRef<Storage>();
    // The members are found by name at run time, so a wrong name or argument list shows up when
    // this test runs and not when it is compiled.
    EXPECT_EQ(pw::invoke(s, u"OpenIt"_qs, pw::kMethod, {path()}).toLong(), kOpenOk);
    pw::invoke(s, u"AddText"_qs, pw::kMethod, {u"T"_qs, u"text"_qs});
    pw::Ref<pw::Object> items = pw::invoke(s, u"Items"_qs, pw::kPropertyGet).toObject();
    pw::Ref<pw::Object> t = pw::invoke(items, u"Item"_qs, pw::kPropertyGet, {u"t"_qs}).toObject();
    EXPECT_EQ(pw::invoke(t, u"Text"_qs, pw::kPropertyGet).toString(), u"text"_qs);
    EXPECT_EQ(pw::invoke(s, u"Version"_qs, pw::kPropertyGet).toString(), u"06"_qs);
}

// A package object may move between threads: the file it opened is found
// through its own stream, not through the closing thread's open files.
TEST_F(StorageTest, AnEmptyPackageOpenedOnOneThreadAndClosedOnAnotherIsRemoved)
{
    auto storage = pw::makeRef<Storage>();
    // The checks that follow rely on the open being finished, so the helper must not return before
    // the other thread has run it.
    testsupport::onFreshThread([&] { EXPECT_EQ(storage->OpenIt(path()), kOpenOk); });
    ASSERT_TRUE(QFileInfo::exists(path()));
    storage->CloseIt();
    EXPECT_FALSE(QFileInfo::exists(path()));
}
