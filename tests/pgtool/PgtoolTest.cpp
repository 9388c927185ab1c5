// pgtool as a user meets it: the built program run on packages in a
// temporary folder, its output, exit status and the files it leaves.

#include "StorageTestSupport.h"

#include "keelbase/storage/Compression.h"
#include "keelbase/storage/StorageFormat.h"
#include "platform/Cp936.h"

#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>
#include <QDir>
#include <QProcess>

#include <random>

namespace {

using pkgtest::readAll;
using pkgtest::writeFile;

struct Outcome {
    int status = -1;
    QByteArray out, err;
};

Outcome finish(QProcess& process)
{
    process.closeWriteChannel();
    // A bound only so that a tool that hangs fails the test instead of the run.
    if (!process.waitForFinished(120'000)) {
        process.kill();
        process.waitForFinished(-1);
        ADD_FAILURE() << "pgtool did not end";
    }
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

Outcome pgtool(const QStringList& args)
{
    QProcess process;
    process.start(QStringLiteral(PGTOOL_PATH), args);
    return finish(process);
}

// Runs a shell line in folder, with the tool as "$PGTOOL": the shell can
// hand the tool arguments whose bytes are not UTF-8.
Outcome shell(const QString& folder, const QString& line)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PGTOOL", QStringLiteral(PGTOOL_PATH));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start("/bin/sh", {"-c", line});
    return finish(process);
}

// A failure as the tool promises it: the status, one line on stderr, nothing on stdout.
void expectFailure(const Outcome& run, int status)
{
    EXPECT_EQ(run.status, status);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.startsWith("pgtool: ")) << run.err.toStdString();
    EXPECT_TRUE(run.err.endsWith('\n') && run.err.count('\n') == 1) << run.err.toStdString();
}

void expectSuccess(const Outcome& run, const QByteArray& out = {})
{
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, out);
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

QByteArray randomBytes(qsizetype size)
{
    std::mt19937 random(7);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes) c = char(random());
    return bytes;
}

// How the format stores one chunk, made here with the compression object
// (whose streams zlib inflates) and the cipher.
QByteArray storedChunk(const QByteArray& piece, int flags, const QString& secret)
{
    if (flags == keelbase::qoStorageFlagEnciphered) return keelbase::modCrypt::rc4(piece, secret);
    if (flags != keelbase::qoStorageFlagCompressed) return piece;
    pw::Variant packed = pw::Variant::fromBytes(piece);
    EXPECT_EQ(pw::makeRef<keelbase::Compression>()->CompressByteArray(packed, Z_DEFAULT_COMPRESSION), Z_OK);
    return packed.toBytes();
}

struct Added {
    QString key;
    QByteArray data;
    int flags = 0;
    QString secret;
    int chunk = 1024;  // the tool's default
};

// The line `ls` gives for an added item.
QByteArray listLine(const Added& a, bool crc)
{
    QByteArray stored;
    int chunks = 0;
    const qsizetype step = a.chunk == 0 ? std::max<qsizetype>(a.data.size(), 1) : a.chunk;
    for (qsizetype at = 0; at < a.data.size(); at += step, ++chunks)
        stored += storedChunk(a.data.mid(at, step), a.flags, a.secret);
    const uLong sum = crc32(0, reinterpret_cast<const Bytef*>(stored.constData()), uInt(stored.size()));
    const QStringList fields{a.key,
                             QStringLiteral("1"),
                             QString::number(a.flags),
                             QString::number(a.data.size()),
                             QString::number(stored.size()),
                             QString::number(chunks),
                             crc ? QString::number(sum, 16).toUpper() : QString()};
    return fields.join(u'\t').toUtf8() + '\n';
}

// pgtool run with its output read here as it comes (counted and checked to
// be zeros, never kept), for its exit status and peak resident size.
struct Streamed {
    int status = -1;
    int64_t bytes = 0;
    bool allZero = true;
    long peakKiB = 0;
};

Streamed runStreamed(const QStringList& args)
{
    std::vector<QByteArray> words{QByteArrayLiteral(PGTOOL_PATH)};
    for (const QString& a : args) words.push_back(a.toUtf8());
    std::vector<char*> argv;
    for (QByteArray& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = 0;
    Streamed run;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    static char piece[1 << 16];
    for (ssize_t got; (got = ::read(out[0], piece, sizeof piece)) > 0;) {
        run.bytes += got;
        run.allZero = run.allZero && std::all_of(piece, piece + got, [](char c) { return c == 0; });
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    EXPECT_EQ(::wait4(pid, &status, 0, &usage), pid);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKiB = usage.ru_maxrss;
    return run;
}

class PgtoolTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString file(const QString& name, const QByteArray& content) const { return writeFile(path(name), content); }

    // A package holding one raw item "Page".
    QString packageWithPage(const QStringList& options = {})
    {
        const QString package = path(QStringLiteral("p.pgst"));
        expectSuccess(pgtool(QStringList{"add", package, "Page", file("page.txt", "page bytes")} + options));
        return package;
    }

    testsupport::ScopedCoreApp app_;
    QTemporaryDir dir_;
};

TEST_F(PgtoolTest, AddListCatRemove)
{
    QByteArray everyByte;
    for (int i = 0; i < 2560; ++i) everyByte += char(i);
    const QByteArray chinese = QStringLiteral("超文本文档 pages, pictures and text. ").repeated(120).toUtf8();
    const std::vector<Added> items = {
        {QStringLiteral("raw.bin"), everyByte, 0, {}, 1024},
        {QStringLiteral("页面\\图片.txt"), chinese, 1, {}, 2048},
        {QStringLiteral("secret.dat"), randomBytes(3000), 2, QStringLiteral("k1"), 0},
        {QStringLiteral("empty"), {}, 1, {}, 1024},
    };
    for (const bool crc : {false, true}) {
        SCOPED_TRACE(crc ? "with --crc" : "without --crc");
        const QString package = path(crc ? "crc.pgst" : "plain.pgst");
        QByteArray listing;
        for (const Added& a : items) {
            QStringList args{"add", package, a.key, file("source", a.data), "--flags", QString::number(a.flags)};
            if (!a.secret.isEmpty()) args << "--secret" << a.secret;
            if (a.chunk != 1024) args << "--chunk" << QString::number(a.chunk);
            if (crc) args << "--crc";
            expectSuccess(pgtool(args));
            listing += listLine(a, crc);
        }
        expectSuccess(pgtool({"ls", package}), listing);

        for (const Added& a : items) {
            QStringList args{"cat", package, a.key};
            if (!a.secret.isEmpty()) args << "--secret" << a.secret;
            expectSuccess(pgtool(args), a.data);
        }
        expectFailure(pgtool({"cat", package, "secret.dat"}), 1);
        expectFailure(pgtool({"cat", package, "secret.dat", "--secret", "K1"}), 1);

        expectSuccess(pgtool({"rm", package, items[1].key}));
        expectSuccess(pgtool({"ls", package}),
                      listLine(items[0], crc) + listLine(items[2], crc) + listLine(items[3], crc));
        expectFailure(pgtool({"cat", package, items[1].key}), 1);
        expectSuccess(pgtool({"cat", package, "RAW.BIN"}), everyByte);
    }
}

TEST_F(PgtoolTest, KeysAreCodePage936InsideThePackage)
{
    const QString key = QStringLiteral("页面\\图片.txt");
    const QString package = path("p.pgst");
    expectSuccess(pgtool({"add", package, key, file("a", "x")}));
    const QByteArray bytes = readAll(package);
    namespace fmt = keelbase::storageformat;
    const fmt::Trailer trailer = fmt::decodeTrailer(fmt::cipherBlock(bytes.right(fmt::kTrailerSize)));
    const QByteArray directory =
        fmt::cipherBlock(bytes.mid(trailer.directoryStart, trailer.directoryEnd - trailer.directoryStart + 1));
    const QByteArray cp936 = pw::cp936::encode(key);
    EXPECT_NE(cp936, key.toUtf8());
    EXPECT_TRUE(directory.contains(cp936));
    EXPECT_FALSE(directory.contains(key.toUtf8()));
}

TEST_F(PgtoolTest, AMissingPackageIsNoSuchFileAndIsNotCreated)
{
    for (const QStringList& args : {QStringList{"ls", path("none.pgst")}, QStringList{"cat", path("none.pgst"), "A"},
                                    QStringList{"rm", path("none.pgst"), "A"}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome run = pgtool(args);
        expectFailure(run, 1);
        EXPECT_TRUE(run.err.contains("no such file")) << run.err.toStdString();
    }
    EXPECT_EQ(pkgtest::namesIn(dir_.path()), QStringList());
}

// A name whose bytes are not UTF-8 would decode to another name: the tool
// would list or create a different file. It refuses such an argument.
TEST_F(PgtoolTest, ArgumentsThatAreNotUtf8AreRefused)
{
    packageWithPage();
    const QString bad = "\"$(printf 'bad\\377\\376.pgst')\"";
    EXPECT_EQ(shell(dir_.path(), "cp p.pgst " + bad).status, 0);
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
    const QString cases[] = {
        "\"$PGTOOL\" ls " + bad,
        "\"$PGTOOL\" cat " + bad + " Page",
        "\"$PGTOOL\" add " + bad + " New page.txt",
        "\"$PGTOOL\" add \"$(printf 'new\\377.pgst')\" New page.txt",
        "\"$PGTOOL\" add p.pgst \"$(printf 'K\\377')\" page.txt",
        "\"$PGTOOL\" add p.pgst K \"$(printf 'page\\377.txt')\"",
    };
    const QByteArray package = readAll(path("p.pgst"));
    for (const QString& line : cases) {
        SCOPED_TRACE(line.toStdString());
        const Outcome run = shell(dir_.path(), line);
        expectFailure(run, 1);
        EXPECT_TRUE(run.err.contains("is not valid UTF-8")) << run.err.toStdString();
        EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), before);
        EXPECT_EQ(readAll(path("p.pgst")), package);
    }
}

// add reads only a regular file that a package can hold, and refuses the
// rest before it reads anything or creates the package.
TEST_F(PgtoolTest, AddTakesOnlyARegularFileThatFits)
{
    const QString fifo = path("fifo"), folder = path("folder"), huge = path("huge");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);  // and no writer
    ASSERT_TRUE(QDir().mkdir(folder));
    QFile sparse(huge);
    ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
    ASSERT_TRUE(sparse.resize(qint64(1) << 31));  // one byte past what 32-bit offsets reach
    sparse.close();
    const struct {
        QString source;
        const char* message;
    } cases[] = {
        {fifo, "is not a regular file"},
        {folder, "is not a regular file"},
        {huge, "is larger than a package can hold"},
        {"/dev/zero", "is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source.toStdString());
        const Outcome run = pgtool({"add", path("p.pgst"), "K", c.source});
        expectFailure(run, 1);
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("p.pgst")));
    }
}

TEST_F(PgtoolTest, ListingEscapesControlCharactersInKeys)
{
    const QString package = path("p.pgst");
    const QString key = QStringLiteral("a\nb\tc\x1b[31md\u202Ee\\f");
    expectSuccess(pgtool({"add", package, key, file("x", "x")}));
    const Outcome listed = pgtool({"ls", package});
    expectSuccess(listed, "a\\x0Ab\\x09c\\x1B[31md\\u202Ee\\f\t1\t0\t1\t1\t1\t\n");
    expectSuccess(pgtool({"cat", package, key}), "x");
}

TEST_F(PgtoolTest, PasswordOnAddProtectsANewPackage)
{
    const QString package = packageWithPage({"--password", "Sesame"});
    const Outcome refused = pgtool({"ls", package});
    expectFailure(refused, 7);
    expectFailure(pgtool({"ls", package, "--password", "sesame"}), 7);
    expectSuccess(pgtool({"cat", package, "Page", "--password", "Sesame"}), "page bytes");
    expectSuccess(pgtool({"add", package, "Two", path("page.txt"), "--password", "Sesame"}));
    EXPECT_EQ(pgtool({"ls", package, "--password", "Sesame"}).out.count('\n'), 2);
    EXPECT_FALSE(refused.err.contains("Sesame"));
}

TEST_F(PgtoolTest, CrcOptionTurnsCheckingOnAndThePackageKeepsIt)
{
    const QString package = packageWithPage();
    const auto crcColumn = [&] {
        QStringList texts;
        for (const QByteArray& line : pgtool({"ls", package}).out.split('\n'))
            if (!line.isEmpty()) texts << QString::fromUtf8(line.split('\t').value(6));
        return texts;
    };
    EXPECT_EQ(crcColumn(), QStringList{""});
    expectSuccess(pgtool({"add", package, "B", path("page.txt"), "--crc"}));
    const QString pageCrc = listLine({"Page", "page bytes", 0, {}, 1024}, true).split('\t').value(6).trimmed();
    EXPECT_EQ(crcColumn(), QStringList({pageCrc, pageCrc}));
    expectSuccess(pgtool({"add", package, "C", path("page.txt")}));
    EXPECT_EQ(crcColumn(), QStringList({pageCrc, pageCrc, pageCrc}));
}

TEST_F(PgtoolTest, DamagedDataIsNoData)
{
    const QString package = packageWithPage({"--crc"});
    QByteArray bytes = readAll(package);
    bytes[0] = char(bytes[0] ^ 1);  // the first stored byte of "Page"
    writeFile(package, bytes);
    expectFailure(pgtool({"cat", package, "Page"}), 1);
}

TEST_F(PgtoolTest, EmptyItemCatsNothing)
{
    const QString package = path("p.pgst");
    expectSuccess(pgtool({"add", package, "E", file("empty", {}), "--flags", "2", "--secret", "s"}));
    expectSuccess(pgtool({"ls", package}), "E\t1\t2\t0\t0\t0\t\n");
    expectSuccess(pgtool({"cat", package, "E"}));
}

// Every command on a package that cannot be opened ends with the open
// result and leaves the file as it was.
TEST_F(PgtoolTest, OpenFailuresExitWithTheOpenResult)
{
    const QByteArray valid = readAll(packageWithPage());
    pkgtest::Package cutDirectory;
    cutDirectory.directory = QByteArray(
        "\x0a\x00"
        "ab",
        4);  // a 10-byte password text in 4 bytes
    pkgtest::Package older, newer, locked;
    older.version = "05";
    newer.version = "07";
    locked.directory = pkgtest::directory({"Secret", {}, {}, {}, {}});
    const struct {
        const char* name;
        QByteArray bytes;
        int status;
    } fixtures[] = {
        {"older version", pkgtest::build(older), 2},
        {"newer version", pkgtest::build(newer), 3},
        {"file cut short", valid.chopped(1), 4},
        {"under 54 bytes", "not a package", 4},
        {"directory cut", pkgtest::build(cutDirectory), 6},
        {"password differs", pkgtest::build(locked), 7},
    };
    const QString source = file("source", "x");
    for (const auto& f : fixtures) {
        SCOPED_TRACE(f.name);
        const QString package = file("bad.pgst", f.bytes);
        const QStringList commands[] = {{"ls", package},
                                        {"cat", package, "Page"},
                                        {"add", package, "New", source},
                                        {"rm", package, "Page"},
                                        {"ls", package, "--password", "secret"}};
        for (const QStringList& args : commands) {
            SCOPED_TRACE(args.join(' ').toStdString());
            const Outcome run = pgtool(args);
            expectFailure(run, f.status);
            EXPECT_FALSE(run.err.contains("secret"));
            EXPECT_EQ(readAll(package), f.bytes);
        }
    }
    expectSuccess(pgtool({"ls", file("ok.pgst", pkgtest::build(locked)), "--password", "Secret"}));
}

// Bad arguments, unknown keys and duplicates end with 1 and change nothing.
TEST_F(PgtoolTest, OtherFailuresExitWithOne)
{
    const QString package = packageWithPage();
    const QByteArray before = readAll(package);
    const QString source = path("page.txt");
    const QStringList cases[] = {
        {},
        {"frob", package},
        {"ls"},
        {"ls", package, "extra"},
        {"cat", package},
        {"add", package, "K"},
        {"add", package, "K", source, "--flags", "3", "--secret", "S3cr3t"},
        {"add", package, "K", source, "--flags", "one"},
        {"add", package, "K", source, "--chunk", "-1"},
        {"add", package, "K", source, "--chunk"},
        {"add", package, "K", source, "--force"},
        {"ls", package, "--secret", "S3cr3t"},
        {"ls", package, "--password=S3cr3t"},
        {"rm", package, "Page", "--crc"},
        {"add", package, "K", path("missing.txt")},
        {"add", package, "PAGE", source},
        {"cat", package, "Nope"},
        {"rm", package, "Nope"},
        {"cat", package, "Page", "--secret", "S3cr3t"},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome run = pgtool(args);
        expectFailure(run, 1);
        EXPECT_FALSE(run.err.contains("S3cr3t"));
        EXPECT_EQ(readAll(package), before);
    }
    EXPECT_EQ(pkgtest::namesIn(dir_.path()), QStringList({"p.pgst", "page.txt"}));
}

}  // namespace

namespace {

// A legal package of about 1 MiB whose one zlib item holds 1 GiB of zeros
// in 1 MiB chunks: cat writes it a run at a time, so its memory stays far
// below the item's size (compared with listing the same package).
TEST_F(PgtoolTest, CatOfAHugeItemKeepsMemoryNearOneRun)
{
    constexpr int32_t kChunk = 1 << 20, kChunks = 1024;
    const QByteArray chunk = storedChunk(QByteArray(kChunk, '\0'), keelbase::qoStorageFlagCompressed, {});
    pkgtest::Rec r;
    r.key = "Zeros";
    r.flags = keelbase::qoStorageFlagCompressed;
    QByteArray data;
    for (int i = 0; i < kChunks; ++i) {
        data += chunk;
        r.chunks.push_back({kChunk, int32_t(chunk.size())});
    }
    r.orig = kChunk * kChunks;
    r.comp = int32_t(data.size());
    const QString package = file("zeros.pgst", pkgtest::onePackage(r, data));

    const Streamed listed = runStreamed({"ls", package});
    ASSERT_EQ(listed.status, 0);
    const Streamed cat = runStreamed({"cat", package, "Zeros"});
    ASSERT_EQ(cat.status, 0);
    EXPECT_EQ(cat.bytes, int64_t(kChunk) * kChunks);
    EXPECT_TRUE(cat.allZero);
    EXPECT_LT(cat.peakKiB - listed.peakKiB, 64 * 1024) << "cat " << cat.peakKiB << " KiB, ls " << listed.peakKiB;
}

}  // namespace
