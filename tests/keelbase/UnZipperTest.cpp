#include "Rar20Packer.h"
#include "RarBuilder.h"
#include "TestSupport.h"
#include "keelbase/storage/UnZipper.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

using namespace keelbase;
using pw::Ref;
using pw::Variant;
using rarbuild::Entry;

namespace {

// Writes every notification into a shared log, prefixed with its tag.
class Recorder : public IUnZipperEventListener {
public:
    Recorder(QStringList& log, QString tag = {}) : log_(log), tag_(std::move(tag)) {}
    std::function<void(UnZipper&)> onProgress, onArchiveInfo;

    void OnOpen(Ref<UnZipper>&, bool ok, const QString& m) override
    {
        add(QStringLiteral("Open(%1,%2)").arg(ok).arg(m));
    }
    void OnArchiveInfo(Ref<UnZipper>& z, bool pw, int32_t n, int32_t size, const QString& c) override
    {
        add(QStringLiteral("Info(%1,%2,%3,%4)").arg(pw).arg(n).arg(size).arg(c));
        if (onArchiveInfo) onArchiveInfo(*z);
    }
    void OnStop(Ref<UnZipper>&) override { add(QStringLiteral("Stop")); }
    void OnError(Ref<UnZipper>&, const QString& m) override { add(QStringLiteral("Error(%1)").arg(m)); }
    void OnProgress(Ref<UnZipper>& z, int32_t n, int32_t size, int32_t done, int32_t doneSize, const QString& name,
                    int32_t entrySize) override
    {
        add(QStringLiteral("Progress(%1,%2,%3,%4,%5,%6)")
                .arg(n)
                .arg(size)
                .arg(done)
                .arg(doneSize)
                .arg(name)
                .arg(entrySize));
        if (onProgress) onProgress(*z);
    }
    void OnFinish(Ref<UnZipper>&, int32_t result, const QString& m) override
    {
        add(QStringLiteral("Finish(%1,%2)").arg(result).arg(m));
    }

private:
    void add(const QString& line) { log_ << tag_ + line; }
    QStringList& log_;
    QString tag_;
};

const QString kEntryError = QStringLiteral("Unexpected end of archive");
const QString kExtensionText = QStringLiteral(
    "You have bypassed the 'select only Rar Archive' function, you cheeky monkey!\r\n\r\nBut I am smart and knew you "
    "would try!");

QByteArray bytesOf(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i) b.append(char(i * 7 + 3));
    return b;
}

const std::vector<Entry> kThree = {{"a.txt", "hello"}, {"empty.txt", ""}, {"dir\\big.bin", bytesOf(1000)}};

struct CheckResult {
    bool ok;
    bool needPassWord;
    int32_t count, size;
    QString comment, message;
};

CheckResult check(UnZipper& z, const QString& path)
{
    Variant need, count, size, comment, message;
    const bool ok = z.CheckPast(path, need, count, size, comment, message);
    return {ok, need.toBool(), count.toLong(), size.toLong(), comment.toString(), message.toString()};
}

class UnZipperTest : public ::testing::Test {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    int16_t extract(UnZipper& z, const QString& archive, const QString& dest, QString& message,
                    const QString& password = {})
    {
        Variant out;
        const int16_t r = z.Extract(archive, Variant(dest), Variant(password), out);
        message = out.toString();
        return r;
    }
    // Every path below the folder, relative to it, with "->" and the target for links.
    static QStringList tree(const QString& folder)
    {
        QStringList paths;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            paths << QDir(folder).relativeFilePath(info.filePath()) +
                         (info.isSymLink() ? "->" + info.symLinkTarget() : "");
        }
        paths.sort();
        return paths;
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    QTemporaryDir dir;
    QStringList log;
};

}  // namespace

TEST_F(UnZipperTest, ArchivesThatDoNotOpenGiveTheirTextAndOnlyOnOpen)
{
    const QByteArray three = rarbuild::rar4(kThree);
    QByteArray rar5Encrypted = QByteArray::fromHex("526172211a070100");
    {
        QByteArray h;
        rarbuild::vint(h, 4), rarbuild::vint(h, 0), rarbuild::vint(h, 0), rarbuild::vint(h, 0);
        rar5Encrypted += rarbuild::rar5Header(h);
    }
    QByteArray badCrc = three;
    badCrc[7] = char(badCrc[7] ^ 0x55);
    const QByteArray oldComment =
        QByteArray::fromHex("526172211a0700") + rarbuild::rar4MainWithComment("an old comment") + rarbuild::rar4End();
    struct Case {
        const char* what;
        QString path;
        QString message;
        bool needPassWord;
    };
    const Case cases[] = {
        {"missing", dir.filePath("missing.rar"), "The file is not exists", false},
        {"upper-case extension", write("X.RAR", three), kExtensionText, false},
        {"short name", write("rar", three), kExtensionText, false},
        {"no entries", write("empty.rar", rarbuild::rar4({})), "", false},
        {"no entries, RAR5", write("empty5.rar", rarbuild::rar5({})), "", false},
        {"encrypted headers", write("hidden.rar", rarbuild::rar4(kThree, 0x0080)), "", true},
        {"encrypted headers, RAR5", write("hidden5.rar", rar5Encrypted), "", true},
        {"a text file", write("x.rar", "just some text\n"), "The archive is corrupt or damaged", false},
        {"a cut signature", write("cut0.rar", three.left(5)), "The archive is corrupt or damaged", false},
        {"a cut main header", write("cut.rar", three.left(12)), "Unexpected End of Archive", false},
        {"a cut main header, RAR5", write("cut5.rar", rarbuild::rar5(kThree).left(11)), "Unexpected End of Archive",
         false},
        // Cut after the first bytes of the main header, which tell its size: still a cut archive.
        {"a main header cut before its last byte", write("cut1.rar", three.left(7 + 13 - 1)),
         "Unexpected End of Archive", false},
        {"a main header cut before its last byte, RAR5", write("cut15.rar", rarbuild::rar5(kThree).left(8 + 8 - 1)),
         "Unexpected End of Archive", false},
        {"a main header cut inside its comment", write("cutc.rar", oldComment.left(7 + 13 + 13 + 2)),
         "Unexpected End of Archive", false},
        {"a wrong header CRC", write("crc.rar", badCrc), "The archive header corrupt or damaged", false},
        {"a wrong header CRC, RAR5", write("crc5.rar", rarbuild::rar5(kThree).replace(8, 1, QByteArray(1, char(0x5A)))),
         "The archive header corrupt or damaged", false},
        {"a folder", (QDir(dir.path()).mkdir("folder.rar"), dir.filePath("folder.rar")), "The file is not exists",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnZipper z;
        const CheckResult r = check(z, c.path);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.needPassWord, c.needPassWord);
        EXPECT_EQ(r.count, 0);

        log.clear();
        z.AddEventListener(pw::makeRef<Recorder>(log));
        QString message = "stale";
        EXPECT_EQ(extract(z, c.path, dir.filePath("out"), message), -1);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(z.ErrMessage(), c.message);
        EXPECT_EQ(log, QStringList{QStringLiteral("Open(0,%1)").arg(c.message)});
        EXPECT_FALSE(z.IsOnWork());
    }
}

TEST_F(UnZipperTest, CommentsOfTheOldFormatAreCodePage936AndRar5CommentsUtf8)
{
    // "中文注释" and a second line, as code page 936 bytes and as UTF-8.
    const QByteArray gbk = "\xD6\xD0\xCE\xC4\xD7\xA2\xCA\xCD\r\nRAR";
    const QString text = QString::fromUtf8("中文注释\r\nRAR");
    const std::vector<Entry> one = {{"a.txt", "hello"}};
    const auto withMainComment = [&](const QByteArray& packed20) {
        return QByteArray::fromHex("526172211a0700") + rarbuild::rar4MainWithComment(gbk, packed20) +
               rarbuild::rar4File(one.front()) + rarbuild::rar4End();
    };
    const struct {
        const char* what;
        QByteArray archive;
    } cases[] = {
        {"RAR 1.5 main header, stored", withMainComment({})},
        {"RAR 2.x main header, packed", withMainComment(rar20pack::Packer().pack(gbk, {{0, 0, gbk.size()}}, false))},
        {"RAR 3.x comment block", rarbuild::rar4(one, 0, gbk)},
        {"RAR5 comment header", rarbuild::rar5(one, 0, text.toUtf8())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UnZipper z;
        const CheckResult r = check(z, write("comment.rar", c.archive));
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.comment, text);
    }
}

TEST_F(UnZipperTest, ThreeEntriesCheckAndExtractBelowTheDestination)
{
    struct Case {
        const char* what;
        QByteArray archive;
        QString dest;  // below the temporary folder
    };
    const Case cases[] = {
        {"RAR4, separator", rarbuild::rar4(kThree), "out/"},
        {"RAR4, no separator", rarbuild::rar4(kThree), "out"},
        {"RAR4, backslash", rarbuild::rar4(kThree), "out\\"},
        {"RAR4, missing folders", rarbuild::rar4(kThree), "deep/er/out"},
        {"RAR5", rarbuild::rar5(kThree), "out/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString archive = QDir(root.path()).filePath("three.rar");
        {
            QFile f(archive);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.archive);
        }
        UnZipper z;
        const CheckResult r = check(z, archive);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.count, 3);
        EXPECT_EQ(r.size, 1005);
        EXPECT_EQ(r.message, "");
        EXPECT_FALSE(r.needPassWord);

        log.clear();
        z.AddEventListener(pw::makeRef<Recorder>(log));
        QString message = "stale";
        EXPECT_EQ(extract(z, archive, QDir(root.path()).filePath(c.dest), message), 3);
        EXPECT_EQ(message, "");
        EXPECT_EQ(log, QStringList({"Open(1,)", "Info(0,3,1005,)", "Progress(3,1005,1,5,a.txt,5)",
                                    "Progress(3,1005,2,5,empty.txt,0)", "Progress(3,1005,3,1005,dir/big.bin,1000)",
                                    "Finish(3,)"}));
        EXPECT_FALSE(z.IsOnWork());
        EXPECT_EQ(z.ObjectsUnpacked(), 3);
        EXPECT_EQ(z.ArchiveSizeUnpacked(), 1005);
        EXPECT_EQ(z.TotalObjectsCount(), 3);
        const QDir out(QDir(root.path()).filePath(QString(c.dest).remove(QRegularExpression("[/\\\\]$"))));
        EXPECT_EQ(tree(out.path()), QStringList({"a.txt", "dir", "dir/big.bin", "empty.txt"}));
        EXPECT_EQ(contents(out.filePath("a.txt")), "hello");
        EXPECT_EQ(contents(out.filePath("empty.txt")), "");
        EXPECT_EQ(contents(out.filePath("dir/big.bin")), bytesOf(1000));
        EXPECT_EQ(
            QFileInfo(out.filePath("a.txt")).permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ExeUser),
            QFile::Permissions());
    }
}

TEST_F(UnZipperTest, ExtractingAgainReplacesFilesAndLinksWithoutWritingThroughThem)
{
    const QString archive = write("three.rar", rarbuild::rar4(kThree));
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    const QString victim = write("victim.txt", "untouched");
    ASSERT_TRUE(QFile::link(victim, QDir(out).filePath("a.txt")));
    write("out/empty.txt", "old contents");
    UnZipper z;
    QString message;
    EXPECT_EQ(extract(z, archive, out, message), 3);
    EXPECT_EQ(contents(victim), "untouched");
    EXPECT_FALSE(QFileInfo(QDir(out).filePath("a.txt")).isSymLink());
    EXPECT_EQ(contents(QDir(out).filePath("a.txt")), "hello");
    EXPECT_EQ(contents(QDir(out).filePath("empty.txt")), "");
}

TEST_F(UnZipperTest, StopInTheFirstProgressEndsAfterThatEntry)
{
    const QString archive = write("three.rar", rarbuild::rar4(kThree));
    UnZipper z;
    auto recorder = pw::makeRef<Recorder>(log);
    recorder->onProgress = [](UnZipper& u) { u.StopProcessing(); };
    z.AddEventListener(recorder);
    z.StopProcessing();  // a request made before the extraction is dropped
    QString message;
    EXPECT_EQ(extract(z, archive, dir.filePath("out"), message), 1);
    EXPECT_EQ(log, QStringList({"Open(1,)", "Info(0,3,1005,)", "Progress(3,1005,1,5,a.txt,5)", "Stop", "Finish(1,)"}));
    EXPECT_EQ(tree(dir.filePath("out")), QStringList{"a.txt"});
}

TEST_F(UnZipperTest, AnEncryptedEntryNeedsAPasswordAndEndsTheExtractionThere)
{
    Entry secret{"b.txt", "ciphered bytes"};
    secret.encrypted = true;
    const QString archive = write("secret.rar", rarbuild::rar4({{"a.txt", "hello"}, secret, {"c.txt", "after"}}));
    for (const QString& password : {QString(), QStringLiteral("secret")}) {
        SCOPED_TRACE(password.toStdString());
        UnZipper z;
        const CheckResult r = check(z, archive);
        EXPECT_TRUE(r.ok);
        EXPECT_TRUE(r.needPassWord);
        EXPECT_EQ(r.count, 3);

        log.clear();
        z.AddEventListener(pw::makeRef<Recorder>(log));
        QTemporaryDir out;
        QString message;
        EXPECT_EQ(extract(z, archive, out.path(), message, password), -1);
        EXPECT_EQ(message, kEntryError);
        EXPECT_TRUE(z.NeedPassWord());
        EXPECT_EQ(log, QStringList({"Open(1,)", "Info(1,3,24,)", "Progress(3,24,1,5,a.txt,5)",
                                    "Error(" + kEntryError + ")", "Finish(-1," + kEntryError + ")"}));
        EXPECT_EQ(tree(out.path()), QStringList{"a.txt"});
        EXPECT_FALSE(z.IsOnWork());
    }
}

TEST_F(UnZipperTest, ListenersGetTheirOwnPairsInListOrderAndDuplicatesTwice)
{
    const QString archive = write("one.rar", rarbuild::rar4({{"a.txt", "hello"}}));
    UnZipper z;
    EXPECT_FALSE(z.GetEventListeners().array().isSized());
    auto a = pw::makeRef<Recorder>(log, "A:");
    auto b = pw::makeRef<Recorder>(log, "B:");
    z.AddEventListener(a);
    z.AddEventListener(b);
    z.AddEventListener(a);
    const Variant listeners = z.GetEventListeners();
    EXPECT_EQ(listeners.array().lbound(), 0);
    EXPECT_EQ(listeners.array().ubound(), 2);
    QString message;
    EXPECT_EQ(extract(z, archive, dir.filePath("out"), message), 1);
    EXPECT_EQ(log.mid(0, 6), QStringList({"A:Open(1,)", "A:Info(0,1,5,)", "B:Open(1,)", "B:Info(0,1,5,)", "A:Open(1,)",
                                          "A:Info(0,1,5,)"}));

    z.RemoveEventListener(a);  // the first entry goes; the later one stays
    log.clear();
    Entry secret{"b.txt", "x"};
    secret.encrypted = true;
    EXPECT_EQ(extract(z, write("bad.rar", rarbuild::rar4({secret})), dir.filePath("out2"), message), -1);
    EXPECT_EQ(log.mid(4), QStringList({"B:Error(" + kEntryError + ")", "B:Finish(-1," + kEntryError + ")",
                                       "A:Error(" + kEntryError + ")", "A:Finish(-1," + kEntryError + ")"}));
}

TEST_F(UnZipperTest, ChineseNamesComeOutAsTheirFileNames)
{
    struct Case {
        const char* what;
        QByteArray archive;
    };
    // "中文.txt" and "目录\文件.txt": code page 936 bytes in RAR4 without the Unicode flag, UTF-8 in RAR5.
    const Case cases[] = {
        {"RAR4", rarbuild::rar4({{"\xD6\xD0\xCE\xC4.txt", "zh"}, {"\xC4\xBF\xC2\xBC\\\xCE\xC4\xBC\xFE.txt", "in"}})},
        {"RAR5", rarbuild::rar5({{"中文.txt", "zh"}, {"目录/文件.txt", "in"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir out;
        UnZipper z;
        QString message;
        EXPECT_EQ(extract(z, write("zh.rar", c.archive), out.path(), message), 2);
        EXPECT_EQ(contents(QDir(out.path()).filePath(QString::fromUtf8("中文.txt"))), "zh");
        EXPECT_EQ(contents(QDir(out.path()).filePath(QString::fromUtf8("目录/文件.txt"))), "in");
    }
}

TEST_F(UnZipperTest, HostileEntriesTakeTheErrorEndAndTouchNothingOutside)
{
    Entry link{"lnk", "../outside-target"};
    link.kind = Entry::Link;
    struct Case {
        const char* what;
        std::vector<Entry> entries;
    };
    const Case cases[] = {
        {"../x", {{"../x", "x"}}},
        {"a/../../x", {{"a/../../x", "x"}}},
        {"/abs", {{"/abs-pw-test", "x"}}},
        {"\\abs", {{"\\abs-pw-test", "x"}}},
        {"C:x", {{"C:x", "x"}}},
        {"a\\..\\..\\x", {{"a\\..\\..\\x", "x"}}},
        {"empty name", {{"", "x"}}},
        {"dot only", {{"./.", "x"}}},
        {"link entry", {link}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString archive = QDir(root.path()).filePath("hostile.rar");
        {
            QFile f(archive);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(rarbuild::rar4(c.entries));
        }
        const QString dest = QDir(root.path()).filePath("a/b/out");
        QDir().mkpath(dest);
        const QStringList before = tree(root.path());
        UnZipper z;
        z.AddEventListener(pw::makeRef<Recorder>(log));
        log.clear();
        QString message;
        EXPECT_EQ(extract(z, archive, dest, message), -1);
        EXPECT_EQ(message, kEntryError);
        EXPECT_EQ(log.value(log.size() - 1), "Finish(-1," + kEntryError + ")");
        EXPECT_EQ(tree(root.path()), before);
        EXPECT_FALSE(QFileInfo::exists("/abs-pw-test"));
    }
}

TEST_F(UnZipperTest, ALinkInTheDestinationIsNeverFollowed)
{
    const QString outside = dir.filePath("outside");
    const QString dest = dir.filePath("out");
    QDir().mkpath(outside);
    QDir().mkpath(dest);
    ASSERT_TRUE(QFile::link(outside, QDir(dest).filePath("sub")));
    for (const QByteArray& name : {QByteArray("sub/f"), QByteArray("sub")}) {
        SCOPED_TRACE(name.toStdString());
        Entry e{name, "x"};
        if (name == "sub") e.kind = Entry::Folder, e.data.clear();
        const std::vector<Entry> entries =
            name == "sub" ? std::vector<Entry>{e, {"sub/f", "x"}} : std::vector<Entry>{e};
        UnZipper z;
        QString message;
        EXPECT_EQ(extract(z, write("via-link.rar", rarbuild::rar4(entries)), dest, message), -1);
        EXPECT_EQ(message, kEntryError);
        EXPECT_TRUE(tree(outside).isEmpty());
    }
}

TEST_F(UnZipperTest, EncryptedRar5DataAndHeadersOpenWithTheirPasswordOnly)
{
    const std::vector<Entry> two = {{"a.txt", "hello"}, {"dir/b.bin", bytesOf(100)}};
    for (const bool headers : {false, true}) {
        SCOPED_TRACE(headers ? "headers" : "data");
        const QString archive = write("enc.rar", rarbuild::rar5Encrypted(two, "pass word", headers));
        UnZipper z;
        const CheckResult r = check(z, archive);
        EXPECT_EQ(r.ok, !headers);
        EXPECT_TRUE(r.needPassWord);
        EXPECT_EQ(r.count, headers ? 0 : 2);
        EXPECT_EQ(r.comment, headers ? QString() : QStringLiteral("a comment"));

        struct Try {
            QString password;
            int16_t result;
            QStringList tree;
        };
        for (const Try& t : {Try{"pass word", 2, {"a.txt", "dir", "dir/b.bin"}}, Try{"password", -1, {}},
                             Try{"", -1, {}}}) {
            SCOPED_TRACE(t.password.toStdString());
            QTemporaryDir out;
            QString message;
            EXPECT_EQ(extract(z, archive, out.path(), message, t.password), t.result);
            EXPECT_EQ(tree(out.path()), t.tree);
            if (t.result < 0) EXPECT_EQ(message, headers && t.password.isEmpty() ? QString() : kEntryError);
        }
    }
}

TEST_F(UnZipperTest, EncryptedEntriesLongerThanOneReadArePassedOverAndExtractWhole)
{
    // Sizes about the 64 KiB reads and the 16-byte blocks: the test pass skips each entry's data from
    // wherever the read before it stopped.
    std::vector<Entry> entries;
    for (const int size : {70001, 5, 65536 + 16, 200000, 31})
        entries.push_back({"f" + QByteArray::number(size), bytesOf(size)});
    const QByteArray full = rarbuild::rar5Encrypted(entries, "pw", false);
    int32_t total = 0;
    for (const Entry& e : entries) total += int32_t(e.data.size());
    const auto dataOf = [&](size_t i) { return full.indexOf(QByteArray(entries[i].name)) + entries[i].name.size(); };
    const struct {
        const char* what;
        qsizetype length;
        int extracted;  // the entries before the cut
        int counted;    // by the test pass; -1: not asked
    } cases[] = {
        {"whole", full.size(), 5, 5},
        // The cut entry's header is whole: the test pass counts it, the extraction fails on its data.
        {"cut inside the fourth entry's data", dataOf(3) + 100000, 3, 4},
        {"cut inside the first entry's data", dataOf(0) + 40000, 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = write("big-enc.rar", full.left(c.length));
        UnZipper z;
        const CheckResult r = check(z, archive);
        EXPECT_TRUE(r.needPassWord);
        if (c.extracted == 5) EXPECT_EQ(r.size, total);
        if (c.counted >= 0) EXPECT_EQ(r.count, c.counted);
        QTemporaryDir out;
        QString message;
        EXPECT_EQ(extract(z, archive, out.path(), message, "pw"), c.extracted == 5 ? 5 : -1);
        if (c.extracted < 5) EXPECT_EQ(message, kEntryError);
        QStringList names;
        for (int i = 0; i < c.extracted; ++i) {
            names << QString::fromUtf8(entries[size_t(i)].name);
            EXPECT_EQ(contents(QDir(out.path()).filePath(names.last())), entries[size_t(i)].data);
        }
        names.sort();
        EXPECT_EQ(tree(out.path()), names);
    }
}

TEST_F(UnZipperTest, ALoneVolumeOfWholeEntriesExtractsThemAll)
{
    const std::pair<const char*, QByteArray> volumes[] = {{"vol.rar", rarbuild::rar4(kThree, 0x0001)},
                                                          {"vol5.rar", rarbuild::rar5(kThree, 0x01)}};
    for (const auto& [name, bytes] : volumes) {
        SCOPED_TRACE(name);
        UnZipper z;
        QTemporaryDir out;
        QString message;
        EXPECT_EQ(extract(z, write(name, bytes), out.path(), message), 3);
        EXPECT_EQ(tree(out.path()), QStringList({"a.txt", "dir", "dir/big.bin", "empty.txt"}));
    }
}

TEST_F(UnZipperTest, AnArchiveCutInsideItsThirdHeaderExtractsTwoAndFails)
{
    const QByteArray full = rarbuild::rar4(kThree);
    const qsizetype third = full.indexOf("dir\\big.bin") - 10;
    const QString archive = write("cut.rar", full.left(third));
    UnZipper z;
    z.AddEventListener(pw::makeRef<Recorder>(log));
    const QString out = dir.filePath("out");
    QString message;
    EXPECT_EQ(extract(z, archive, out, message), -1);
    EXPECT_EQ(message, kEntryError);
    EXPECT_EQ(tree(out), QStringList({"a.txt", "empty.txt"}));
    EXPECT_EQ(z.ObjectsUnpacked(), 2);
    EXPECT_EQ(log.last(), "Finish(-1," + kEntryError + ")");
    // The walk counts the entries before the damage.
    EXPECT_EQ(check(z, archive).count, 2);
}

TEST_F(UnZipperTest, EntriesWhoseDataIsNotWhatTheyClaimAreErrorsAndLeaveNoFile)
{
    // The bad entry "b.txt" comes between two good ones; its end block is 7 bytes in RAR4, 8 in RAR5.
    const auto archive = [](bool rar5, Entry bad) {
        const std::vector<Entry> entries = {{"a.txt", "first"}, bad, {"c.txt", "third"}};
        return rar5 ? rarbuild::rar5(entries) : rarbuild::rar4(entries);
    };
    const auto eaten = [](bool rar5, qsizetype data) { return int64_t(data + (rar5 ? 8 : 7)); };
    for (const bool rar5 : {false, true}) {
        Entry badCrc{"b.txt", "second"};
        badCrc.badCrc = true;
        Entry cutShort{"b.txt", "second"};
        cutShort.declaredPackedSize = 5000;
        const struct {
            const char* what;
            QByteArray bytes;
        } cases[] = {
            {"CRC fails", archive(rar5, badCrc)},
            {"data runs past the end", archive(rar5, cutShort)},
            {"data swallows the end block", rar5 ? rarbuild::rar5({{"a.txt", "first"},
                                                                   [&] {
                                                                       Entry e{"b.txt", "second"};
                                                                       e.declaredPackedSize = eaten(true, 6);
                                                                       return e;
                                                                   }()})
                                                 : rarbuild::rar4({{"a.txt", "first"},
                                                                   [&] {
                                                                       Entry e{"b.txt", "second"};
                                                                       e.declaredPackedSize = eaten(false, 6);
                                                                       return e;
                                                                   }()})},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(rar5 ? "RAR5, " : "RAR4, ") + c.what);
            QTemporaryDir root;
            const QString path = QDir(root.path()).filePath("bad.rar");
            {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(c.bytes);
            }
            const QString out = QDir(root.path()).filePath("out");
            UnZipper z;
            log.clear();
            z.AddEventListener(pw::makeRef<Recorder>(log));
            QString message;
            EXPECT_EQ(extract(z, path, out, message), -1);
            EXPECT_FALSE(message.isEmpty());
            EXPECT_TRUE(log.filter(QStringLiteral("Error(")).size() == 1) << log.join(u'\n').toStdString();
            EXPECT_EQ(tree(out), QStringList({"a.txt"}));
            EXPECT_EQ(contents(QDir(out).filePath("a.txt")), "first");
        }
    }
}

TEST_F(UnZipperTest, ALaterEntryOfTheSameNameReplacesTheEarlierOne)
{
    const std::vector<Entry> entries = {{"a.txt", "one"}, {"a.txt", "two!"}, {"b.txt", "three"}};
    for (const bool rar5 : {false, true}) {
        SCOPED_TRACE(rar5 ? "RAR5" : "RAR4");
        QTemporaryDir root;
        const QString path = QDir(root.path()).filePath("twice.rar");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(rar5 ? rarbuild::rar5(entries) : rarbuild::rar4(entries));
        }
        UnZipper z;
        EXPECT_EQ(check(z, path).count, 3);
        const QString out = QDir(root.path()).filePath("out");
        QString message;
        EXPECT_EQ(extract(z, path, out, message), 3) << message.toStdString();
        EXPECT_EQ(tree(out), QStringList({"a.txt", "b.txt"}));
        EXPECT_EQ(contents(QDir(out).filePath("a.txt")), "two!");
        EXPECT_EQ(contents(QDir(out).filePath("b.txt")), "three");
    }
}

TEST_F(UnZipperTest, ASecondExtractWhileOneRunsIsRefusedAndChangesNothing)
{
    const QString archive = write("three.rar", rarbuild::rar4(kThree));
    UnZipper z;
    auto recorder = pw::makeRef<Recorder>(log);
    int16_t nested = 0;
    QString nestedMessage;
    int32_t countsInside[2] = {};
    recorder->onProgress = [&](UnZipper& u) {
        if (nested) return;
        Variant out;
        nested = u.Extract(archive, Variant(dir.filePath("other")), Variant(), out);
        nestedMessage = out.toString();
        countsInside[0] = u.ObjectsUnpacked();
        countsInside[1] = u.TotalObjectsCount();
    };
    z.AddEventListener(recorder);
    QString message;
    EXPECT_EQ(extract(z, archive, dir.filePath("out"), message), 3);
    EXPECT_EQ(nested, -1);
    EXPECT_EQ(nestedMessage, "The extractor is busy");
    EXPECT_EQ(countsInside[0], 1);
    EXPECT_EQ(countsInside[1], 3);
    EXPECT_EQ(log.filter("Open").size(), 1);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("other")));
}

TEST_F(UnZipperTest, SizesPastThe32BitRangeAreClamped)
{
    Entry huge{"huge.bin", ""};
    huge.declaredSize = 0xFFFFFFF0;
    UnZipper z;
    const CheckResult r = check(z, write("huge.rar", rarbuild::rar4({huge, {"a.txt", "hello"}})));
    EXPECT_EQ(r.count, 2);
    EXPECT_EQ(r.size, 2147483647);
}

TEST_F(UnZipperTest, IsCreatableByNameAndReachableLateBound)
{
    Ref<pw::Object> o = pw::ClassRegistry::create("Keelbase", "UnZipper");
    ASSERT_TRUE(pw::refCast<UnZipper>(o));
    const QString archive = write("three.rar", rarbuild::rar4(kThree));
    Variant need, count, size, comment, message;
    pw::Args byRef = {Variant(archive), need, count, size, comment, message};
    EXPECT_TRUE(pw::invoke(*o, "CheckPast", pw::kMethod, byRef).toBool());
    EXPECT_EQ(byRef[2].toLong(), 3);
    EXPECT_EQ(byRef[3].toLong(), 1005);
}

TEST_F(UnZipperTest, PendingEventsRunOncePerEntrySoAQueuedStopEndsTheExtraction)
{
    testsupport::ScopedCoreApp app;
    const QString archive = write("three.rar", rarbuild::rar4(kThree));
    UnZipper z;
    auto recorder = pw::makeRef<Recorder>(log);
    // Queued after the test walk: only the extraction's own event processing can run it.
    recorder->onArchiveInfo = [](UnZipper& u) { QTimer::singleShot(0, [&u] { u.StopProcessing(); }); };
    z.AddEventListener(recorder);
    QString message;
    EXPECT_EQ(extract(z, archive, dir.filePath("out"), message), 0);
    EXPECT_EQ(log, QStringList({"Open(1,)", "Info(0,3,1005,)", "Stop", "Finish(0,)"}));
}
