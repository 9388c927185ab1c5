// The RAR 1.5 and 2.x unpacking: data packed by the 2.x method (test writer,
// every kind of symbol, audio blocks, a window that wraps) comes back whole,
// read in any piece size; cut or damaged data fails and never overruns.

#include "Rar20Packer.h"
#include "RarBuilder.h"
#include "keelbase/storage/RarOldUnpack.h"
#include "keelbase/storage/UnZipper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <memory>

using keelbase::rar::OldUnpacker;

namespace {

// Words from a small list (many matches, near and far), then a long run
// copied from the start (distances past 256 KiB), then random bytes.
QByteArray textLike(int size, uint32_t seed)
{
    static const char* const words[] = {"archive ", "volume ", "header ", "comment ", "the ", "of ", "data\r\n",
                                        "packed ",  "window ", "match ",  "audio ",   "a ",   "zz",  "\t"};
    QByteArray out;
    while (out.size() < size) {
        seed = seed * 1103515245u + 12345u;
        out += words[(seed >> 16) % (sizeof words / sizeof *words)];
    }
    out.truncate(size);
    return out;
}

// Interleaved channels of slow waves with a little noise: what the audio mode is for.
QByteArray waves(int frames, int channels, uint32_t seed)
{
    QByteArray out;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            seed = seed * 1103515245u + 12345u;
            out.append(char(128 + int(100 * std::sin(i * 0.01 * (c + 1))) + int((seed >> 16) % 5)));
        }
    return out;
}

struct Packed {
    QByteArray data, packed;
};

// LZ, audio in two channels, LZ reaching back past 256 KiB (the window
// wraps past 1 MiB), audio in one and four channels, LZ with random bytes.
Packed sample(bool keepTables)
{
    Packed p;
    std::vector<rar20pack::Block> blocks;
    const auto add = [&](const QByteArray& part, int channels) {
        blocks.push_back({channels, p.data.size(), p.data.size() + part.size()});
        p.data += part;
    };
    const QByteArray text = textLike(320 * 1024, 7);
    add(text, 0);
    add(waves(16 * 1024, 2, 3), 2);
    add(text + textLike(20 * 1024, 11), 0);
    add(waves(8 * 1024, 1, 5), 1);
    add(waves(4 * 1024, 4, 9), 4);
    QByteArray noise;
    for (uint32_t i = 0, seed = 1; i < 4096; ++i) noise.append(char((seed = seed * 1103515245u + 12345u) >> 24));
    add(noise + text + textLike(40 * 1024, 13), 0);
    p.packed = rar20pack::Packer().pack(p.data, blocks, keepTables);
    return p;
}

// Unpacks in reads of `piece` bytes: the data, or what came before a failure (then failed is set).
QByteArray unpack(int version, const QByteArray& packed, qint64 size, qint64 piece, bool* failed = nullptr)
{
    qsizetype at = 0;
    OldUnpacker u(version, size, [&](char* to, qint64 capacity) {
        const qint64 n = std::min<qint64>(capacity, packed.size() - at);
        std::memcpy(to, packed.constData() + at, size_t(n));
        at += n;
        return n;
    });
    QByteArray out;
    QByteArray buffer(piece, '\0');
    for (;;) {
        const qint64 n = u.read(buffer.data(), piece);
        if (n < 0 && failed) *failed = true;
        if (n <= 0) break;
        out += buffer.left(n);
        if (out.size() > size) break;  // never: checked by the callers
    }
    return out;
}

}  // namespace

TEST(RarOldUnpack, Rar2DataOfEveryKindComesBackWholeInAnyPieceSize)
{
    // Tables kept from block to block, past the window's 1 MiB, read in odd pieces.
    const Packed p = sample(true);
    ASSERT_GT(p.data.size(), 1024 * 1024);
    EXPECT_LT(p.packed.size(), p.data.size());
    bool failed = false;
    EXPECT_TRUE(unpack(20, p.packed, p.data.size(), 7777, &failed) == p.data);
    EXPECT_FALSE(failed);

    // Fresh tables for each block; one byte at a time; version 26 is the same method.
    Packed small;
    small.data = textLike(30000, 5) + waves(3000, 3, 4) + textLike(20000, 6);
    small.packed = rar20pack::Packer().pack(small.data, {{0, 0, 30000}, {3, 30000, 39000}, {0, 39000, 59000}}, false);
    EXPECT_TRUE(unpack(20, small.packed, small.data.size(), 1, &failed) == small.data);
    EXPECT_TRUE(unpack(26, small.packed, small.data.size(), 1 << 20, &failed) == small.data);
    EXPECT_FALSE(failed);
    // A shorter size stops early.
    EXPECT_TRUE(unpack(20, small.packed, 1000, 64) == small.data.left(1000));
}

TEST(RarOldUnpack, CutOrDamagedDataFailsWithoutOverrunning)
{
    Packed p;
    p.data = textLike(6000, 3) + waves(1500, 2, 1);
    p.packed = rar20pack::Packer().pack(p.data, {{0, 0, 6000}, {2, 6000, p.data.size()}}, true);
    for (const qsizetype cut : {qsizetype(0), qsizetype(1), qsizetype(30), p.packed.size() / 2, p.packed.size() - 2}) {
        bool failed = false;
        const QByteArray out = unpack(20, p.packed.left(cut), p.data.size(), 4096, &failed);
        EXPECT_TRUE(failed) << cut;
        EXPECT_LT(out.size(), p.data.size()) << cut;
    }
    // Changed bytes: whatever comes out is never more than the size, for both methods.
    for (const int version : {15, 20}) {
        for (qsizetype at = 0; at < p.packed.size(); at += 37) {
            QByteArray bad = p.packed;
            bad[at] = char(bad[at] ^ 0x5A);
            EXPECT_LE(unpack(version, bad, p.data.size(), 4096).size(), p.data.size());
        }
    }
    EXPECT_FALSE(OldUnpacker::unpack(20, p.packed.left(10), p.data.size()));
    EXPECT_FALSE(OldUnpacker::unpack(29, p.packed, p.data.size()));
}

// Through the archive reader: a packed entry extracts to its data; packed data cut inside fails
// the entry, with no file left of it.
TEST(RarOldUnpack, PackedEntriesExtractAndCutOnesFailAndLeaveNoFile)
{
    const QByteArray data = textLike(50000, 5) + waves(4000, 2, 2);
    rarbuild::Entry whole{"whole.txt", data};
    whole.packed20 = rar20pack::Packer().pack(data, {{0, 0, 50000}, {2, 50000, data.size()}}, false);
    rarbuild::Entry cut = whole;
    cut.name = "cut.txt";
    cut.packed20.truncate(cut.packed20.size() / 2);
    struct Case {
        std::vector<rarbuild::Entry> entries;
        int16_t result;
        QStringList files;
    };
    const Case cases[] = {
        {{whole}, 1, {"whole.txt"}},
        {{whole, cut}, -1, {"whole.txt"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir, out;
        const QString path = dir.filePath("old.rar");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rarbuild::rar4(c.entries));
        f.close();
        keelbase::UnZipper z;
        pw::Variant message;
        EXPECT_EQ(z.Extract(path, pw::Variant(out.path() + "/"), pw::Variant(), message), c.result);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), c.files);
        QFile written(out.filePath("whole.txt"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_TRUE(written.readAll() == data);
        if (c.result < 0) EXPECT_EQ(message.toString(), QStringLiteral("Unexpected end of archive"));
    }
}

// A solid archive: each file's packed data goes on with the window, tables and state of the file
// before (matches reach into it; new tables come at the end of the file before); through
// UnZipper too, across stored files, where a solid file without a packed one before it fails.
TEST(RarOldUnpack, SolidFilesGoOnFromTheFileBefore)
{
    const QByteArray first = textLike(50000, 21);
    const QByteArray data = first + first.mid(1000, 30000) + waves(5000, 2, 8) + textLike(20000, 22);
    const std::vector<qsizetype> ends = {50000, 80000, 90000, 110000};
    const std::vector<QByteArray> files = rar20pack::Packer().packFiles(
        data, {{0, 0, 50000}, {0, 50000, 80000, true, false}, {2, 80000, 90000, true}, {0, 90000, 110000, true}}, true);
    ASSERT_EQ(files.size(), 4u);

    std::unique_ptr<OldUnpacker> u;
    qsizetype from = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        const QByteArray packed = files[i];
        auto at = std::make_shared<qsizetype>(0);
        const keelbase::rar::PackedInput input = [packed, at](char* to, qint64 capacity) {
            const qint64 n = std::min<qint64>(capacity, packed.size() - *at);
            std::memcpy(to, packed.constData() + *at, size_t(n));
            *at += n;
            return n;
        };
        const qint64 size = ends[i] - from;
        if (!u)
            u = std::make_unique<OldUnpacker>(20, size, input);
        else
            ASSERT_TRUE(u->continueSolid(size, input));
        QByteArray out(size, '\0');
        qint64 done = 0;
        for (qint64 n = 1; n > 0 && done < size; done += std::max<qint64>(n, 0)) n = u->read(out.data() + done, 5000);
        EXPECT_EQ(done, size);
        EXPECT_TRUE(out == data.mid(from, size));
        from = ends[i];
    }

    std::vector<rarbuild::Entry> entries;
    from = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        rarbuild::Entry e{QByteArray("f") + QByteArray::number(int(i)), data.mid(from, ends[i] - from)};
        e.packed20 = files[i];
        e.solid = i > 0;
        entries.push_back(e);
        from = ends[i];
    }
    // Stored files leave the unpacker as it was: a solid file after one goes on from the packed file
    // before it, whether the stored file is marked solid, as files of a solid archive may be, or not.
    rarbuild::Entry stored{"stored.txt", "between"};
    rarbuild::Entry storedSolid{"stored-solid.txt", "also between"};
    storedSolid.solid = true;
    struct Case {
        std::vector<rarbuild::Entry> entries;
        int16_t result;
        int whole;  // how many of the first entries come out
    };
    const Case cases[] = {
        {entries, 4, 4},
        {{entries[0], stored, entries[1]}, 3, 3},
        {{entries[0], storedSolid, entries[1], stored, entries[2], entries[3]}, 6, 6},
        {{stored, entries[1]}, -1, 1},  // no packed file before it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        QTemporaryDir dir, out;
        QFile f(dir.filePath("solid.rar"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rarbuild::rar4(c.entries, 0x0008));
        f.close();
        keelbase::UnZipper z;
        pw::Variant message;
        EXPECT_EQ(z.Extract(f.fileName(), pw::Variant(out.path() + "/"), pw::Variant(), message), c.result);
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), c.whole);
        for (int i = 0; i < c.whole; ++i) {
            QFile written(out.filePath(QString::fromLatin1(c.entries[size_t(i)].name)));
            ASSERT_TRUE(written.open(QIODevice::ReadOnly));
            EXPECT_TRUE(written.readAll() == c.entries[size_t(i)].data);
        }
    }
}

// Archives made by RAR 2.0 itself (libarchive's test suite): their packed entries extract whole,
// each checked against the CRC its header holds.
TEST(RarOldUnpack, EntriesPackedByRar2ExtractWhole)
{
    struct Case {
        const char* archive;
        std::vector<std::pair<QString, QByteArray>> files;  // name, contents (or empty: only the CRC below)
        uint32_t firstCrc;
    };
    const Case cases[] = {
        {"libarchive-rar2-v20.rar", {{"clam.exe", {}}}, 0xef073cfd},
        {"libarchive-rar2-v20-multimember.rar",
         {{"a.txt", "This is a.txt, the first member.\n"}, {"b.txt", "And this is b.txt, the second one.\n"}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        QTemporaryDir out;
        keelbase::UnZipper z;
        pw::Variant message;
        EXPECT_EQ(z.Extract(QStringLiteral(PW_RAR_FIXTURES) + "/" + c.archive, pw::Variant(out.path() + "/"),
                            pw::Variant(), message),
                  int16_t(c.files.size()))
            << message.toString().toStdString();
        for (const auto& [name, contents] : c.files) {
            QFile f(out.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray data = f.readAll();
            if (!contents.isEmpty()) EXPECT_TRUE(data == contents) << name.toStdString();
            if (c.firstCrc) EXPECT_EQ(rarbuild::crc(data), c.firstCrc);
        }
    }
}
