// UnZipper over archives made by the RAR program itself (tests/keelbase/rar-fixtures),
// checked against the lists an independent reader made of them (the .exp files).

#include "keelbase/storage/RarHeader.h"
#include "keelbase/storage/UnZipper.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <zlib.h>

#include <map>

using keelbase::UnZipper;
using pw::Variant;

namespace {

const QString kRarFixtureDir = QStringLiteral(PW_RAR_FIXTURES);
const QString kFixtureEntryError = QStringLiteral("Unexpected end of archive");

struct ExpectedFile {
    QString name;
    qint64 size = 0;
    std::optional<uint32_t> crc;
    QString comment;
};

struct Expected {
    QString comment;
    std::vector<ExpectedFile> files;
};

// The archive comment (before the first entry) and each entry's name, unpacked size, CRC and comment.
Expected readFixtureList(const QString& archive)
{
    QFile f(kRarFixtureDir + "/" + archive + ".exp");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << archive.toStdString();
    static const QRegularExpression comment(QStringLiteral("^  comment='(.*)'$"));
    static const QRegularExpression size(QStringLiteral(" dec=(\\d+) "));
    static const QRegularExpression crc(QStringLiteral("^  crc=0x([0-9a-f]{8}) "));
    static const QRegularExpression name(QStringLiteral("^  name=(.*)$"));
    Expected e;
    for (const QString& line : QString::fromUtf8(f.readAll()).split('\n')) {
        QRegularExpressionMatch m;
        if (line.startsWith(QStringLiteral("FILE:")) || line.startsWith(QStringLiteral("R5_FILE:")))
            e.files.emplace_back();
        else if ((m = comment.match(line)).hasMatch())
            (e.files.empty() ? e.comment : e.files.back().comment) =
                m.captured(1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        else if ((m = size.match(line)).hasMatch())
            e.files.back().size = m.captured(1).toLongLong();
        else if ((m = crc.match(line)).hasMatch())
            e.files.back().crc = m.captured(1).toUInt(nullptr, 16);
        else if ((m = name.match(line)).hasMatch())
            e.files.back().name = m.captured(1);
        else if (line.contains(QStringLiteral(",TWEAKED ")))
            e.files.back().crc.reset();  // the list has the stored value, the password's HMAC of the CRC
    }
    return e;
}

uint32_t fixtureCrc(const QByteArray& b)
{
    return uint32_t(::crc32(0, reinterpret_cast<const Bytef*>(b.constData()), uInt(b.size())));
}

// Every file below the folder, relative to it.
QStringList fixtureFilesBelow(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    files.sort();
    return files;
}

struct Fixture {
    const char* archive;
    bool encrypted;         // needs a password
    bool headersEncrypted;  // lists nothing without it
    bool wrongPasswordShows;  // false: no password, or only empty files, which hold nothing to check it by
};

const Fixture kFixturesTable[] = {
    {"rar3-comment-plain.rar", false, false, false}, {"rar3-comment-psw.rar", true, false, false},
    {"rar3-comment-hpsw.rar", true, true, true},     {"rar5-psw.rar", true, false, true},
    {"rar5-psw-blake.rar", true, false, true},       {"rar5-hpsw.rar", true, true, true},
    {"rar3-vols.part1.rar", false, false, false},    {"rar5-vols.part1.rar", false, false, false},
    {"rar15-comment.rar", false, false, false},      {"rar202-comment-psw.rar", true, false, true},
};

class UnZipperFixtureTest : public ::testing::TestWithParam<Fixture> {};

}  // namespace

TEST_P(UnZipperFixtureTest, ListsAndExtractsAsTheIndependentListSays)
{
    const Fixture& f = GetParam();
    const QString path = kRarFixtureDir + "/" + f.archive;
    const Expected e = readFixtureList(f.archive);
    ASSERT_FALSE(e.files.empty());
    qint64 total = 0;
    QStringList names;
    for (const ExpectedFile& file : e.files) total += file.size, names << file.name;
    names.sort();

    UnZipper z;
    Variant need, count, size, comment, message;
    const bool listed = z.CheckPast(path, need, count, size, comment, message);
    EXPECT_EQ(listed, !f.headersEncrypted);
    EXPECT_EQ(need.toBool(), f.encrypted);
    EXPECT_EQ(count.toLong(), f.headersEncrypted ? 0 : int32_t(e.files.size()));
    EXPECT_EQ(size.toLong(), f.headersEncrypted ? 0 : total);
    EXPECT_EQ(comment.toString(), f.headersEncrypted ? QString() : e.comment);

    QTemporaryDir out;
    Variant outMessage;
    EXPECT_EQ(z.Extract(path, Variant(out.path() + "/"), Variant(QStringLiteral("password")), outMessage),
              int16_t(e.files.size()))
        << outMessage.toString().toStdString();
    EXPECT_EQ(z.ArchiveComment(), e.comment);
    EXPECT_EQ(z.TotalObjectsCount(), int32_t(e.files.size()));
    EXPECT_EQ(fixtureFilesBelow(out.path()), names);
    for (const ExpectedFile& file : e.files) {
        SCOPED_TRACE(file.name.toStdString());
        QFile written(out.path() + "/" + file.name);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray data = written.readAll();
        EXPECT_EQ(data.size(), file.size);
        if (file.crc) EXPECT_EQ(fixtureCrc(data), *file.crc);
    }
}

TEST_P(UnZipperFixtureTest, AWrongPasswordIsTheEntryErrorUnlessNothingIsGuarded)
{
    const Fixture& f = GetParam();
    const Expected e = readFixtureList(f.archive);
    QTemporaryDir out;
    UnZipper z;
    Variant message;
    const int16_t extracted = z.Extract(kRarFixtureDir + "/" + f.archive, Variant(out.path() + "/"),
                                        Variant(QStringLiteral("wrong")), message);
    if (f.wrongPasswordShows) {
        EXPECT_EQ(extracted, -1);
        EXPECT_EQ(message.toString(), kFixtureEntryError);
        EXPECT_EQ(fixtureFilesBelow(out.path()), QStringList());
    } else {
        // No password, or only empty files: every file comes out as with the right one.
        QStringList names;
        for (const ExpectedFile& file : e.files) names << file.name;
        names.sort();
        EXPECT_EQ(extracted, int16_t(e.files.size())) << message.toString().toStdString();
        EXPECT_EQ(fixtureFilesBelow(out.path()), names);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UnZipperFixtureTest, ::testing::ValuesIn(kFixturesTable),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             return QString::fromLatin1(info.param.archive)
                                 .remove(QStringLiteral(".rar"))
                                 .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"))
                                 .toStdString();
                         });

// Keys derived once are kept: extracting an encrypted archive again derives none and gives the same files.
TEST(UnZipperKeys, ASecondExtractionDerivesNoKeyAndGivesTheSameFiles)
{
    for (const char* archive : {"rar3-comment-hpsw.rar", "rar5-psw.rar"}) {
        SCOPED_TRACE(archive);
        std::vector<std::map<QString, QByteArray>> runs;
        uint64_t derived = 0;
        for (int run = 0; run < 2; ++run) {
            QTemporaryDir out;
            UnZipper z;
            Variant message;
            derived = keelbase::rar::keyDerivations();
            EXPECT_GT(z.Extract(kRarFixtureDir + "/" + archive, Variant(out.path() + "/"),
                                Variant(QStringLiteral("password")), message),
                      0);
            std::map<QString, QByteArray> files;
            for (const QString& name : fixtureFilesBelow(out.path())) {
                QFile f(out.path() + "/" + name);
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                files[name] = f.readAll();
            }
            runs.push_back(files);
        }
        EXPECT_EQ(keelbase::rar::keyDerivations(), derived);
        EXPECT_FALSE(runs[0].empty());
        EXPECT_EQ(runs[0], runs[1]);
    }
}

// Without its last volume the file split across them is not extracted, and nothing is left of it.
TEST(UnZipperVolumes, AMissingVolumeFailsTheSplitFileAndLeavesNoFile)
{
    for (const char* base : {"rar3-vols", "rar5-vols"}) {
        SCOPED_TRACE(base);
        QTemporaryDir dir, out;
        for (const char* part : {".part1.rar", ".part2.rar"})
            ASSERT_TRUE(QFile::copy(kRarFixtureDir + "/" + base + part, dir.filePath(QString(base) + part)));
        UnZipper z;
        Variant message;
        EXPECT_EQ(z.Extract(dir.filePath(QString(base) + ".part1.rar"), Variant(out.path() + "/"), Variant(), message),
                  -1);
        EXPECT_EQ(message.toString(), kFixtureEntryError);
        EXPECT_EQ(fixtureFilesBelow(out.path()), QStringList());
    }
}

// RAR 1.5 and 2.x keep each file's comment in its header, packed or stored; the walk gives them with the entries.
TEST(UnZipperOldArchives, EachFileHasTheCommentInItsHeader)
{
    for (const char* archive : {"rar15-comment.rar", "rar202-comment-psw.rar"}) {
        SCOPED_TRACE(archive);
        const Expected e = readFixtureList(archive);
        QFile f(kRarFixtureDir + "/" + archive);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const keelbase::rar::OpenVolume open = [&](int index) -> keelbase::rar::Volume {
            if (index > 0) return {};
            return {[&](qint64 at, qsizetype size) { return bytes.mid(at, size); }, bytes.size()};
        };
        const keelbase::rar::Archive walk = keelbase::rar::readArchive(open, QString());
        EXPECT_EQ(walk.comment, e.comment);
        ASSERT_EQ(walk.files.size(), e.files.size());
        for (size_t i = 0; i < e.files.size(); ++i) {
            EXPECT_FALSE(e.files[i].comment.isEmpty());
            EXPECT_EQ(walk.files[i].comment, e.files[i].comment);
        }
    }
}

TEST(UnZipperVolumes, TheNextVolumeIsNamedAsRarNamesIt)
{
    const std::pair<QString, QString> names[] = {
        {"/a/x.part1.rar", "/a/x.part2.rar"}, {"x.part09.rar", "x.part10.rar"}, {"x.part001.RAR", "x.part002.RAR"},
        {"/a/x.rar", "/a/x.r00"},             {"x.r00", "x.r01"},               {"x.r41", "x.r42"},
        {"x.zip", ""},
    };
    for (const auto& [name, next] : names) EXPECT_EQ(keelbase::rar::nextVolumeName(name), next) << name.toStdString();
}
