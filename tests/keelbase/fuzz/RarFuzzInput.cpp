#include "RarFuzzInput.h"

#include "Rar20Packer.h"
#include "RarBuilder.h"
#include "keelbase/storage/UnZipper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace rarfuzz {

namespace {

// Every name in the folder itself (not below it).
QStringList namesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

// No link anywhere below out, so nothing written there can lead outside.
bool holdsNoLinks(const QString& out)
{
    QDirIterator it(out, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (QFileInfo(it.next()).isSymLink()) return false;
    return true;
}

}  // namespace

void run(const uint8_t* data, size_t size)
{
    QTemporaryDir root;
    if (!root.isValid()) return;
    const QString archive = QDir(root.path()).filePath("in.rar");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly)) return;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString out = QDir(root.path()).filePath("out");
    keelbase::UnZipper z;
    pw::Variant need, count, total, comment, message;
    z.CheckPast(archive, need, count, total, comment, message);
    pw::Variant outMessage;
    z.Extract(archive, pw::Variant(out), pw::Variant(), outMessage);
    // Again with the seeds' password: the deciphering paths.
    z.Extract(archive, pw::Variant(out), pw::Variant(QStringLiteral("password")), outMessage);
    QStringList names = namesIn(root.path());
    names.removeAll("in.rar");
    names.removeAll("out");
    if (!names.isEmpty() || !holdsNoLinks(out) || z.IsOnWork()) {
        std::fprintf(stderr, "extraction left something outside its folder\n");
        std::abort();
    }
}

std::vector<QByteArray> seeds()
{
    using rarbuild::Entry;
    Entry folder{"dir", ""};
    folder.kind = Entry::Folder;
    Entry link{"lnk", "../target"};
    link.kind = Entry::Link;
    Entry secret{"secret.txt", "ciphered"};
    secret.encrypted = true;
    // Packed by the RAR 2.x method: LZ then audio.
    Entry packed{"old.txt", QByteArray("an old packed entry, an old packed entry: ") + QByteArray(40, 'x')};
    for (int i = 0; i < 120; ++i) packed.data.append(char(128 + (i % 16) * (i % 2 ? 3 : -3)));
    packed.packed20 = rar20pack::Packer().pack(packed.data, {{0, 0, 82}, {2, 82, packed.data.size()}}, true);
    // A solid pair: the second file's packed data goes on from the first's.
    const QByteArray solidData = QByteArray("solid solid solid: ") + QByteArray(30, 'y') + "solid solid!";
    const std::vector<QByteArray> solidFiles =
        rar20pack::Packer().packFiles(solidData, {{0, 0, 30}, {0, 30, solidData.size(), true, false}}, true);
    Entry solidFirst{"s1.txt", solidData.left(30)}, solidSecond{"s2.txt", solidData.mid(30)};
    solidFirst.packed20 = solidFiles[0];
    solidSecond.packed20 = solidFiles[1];
    solidSecond.solid = true;
    // A stored file between them, marked solid as files of a solid archive may be.
    Entry storedBetween{"between.txt", "stored between"};
    storedBetween.solid = true;
    const std::vector<Entry> plain = {
        {"a.txt", "hello"}, {"empty.txt", ""}, folder, {"dir\\b.bin", QByteArray(300, 'b')}};
    return {
        rarbuild::rar4(plain),
        rarbuild::rar5(plain),
        rarbuild::rar4({{"\xD6\xD0\xCE\xC4.txt", "zh"}}),
        rarbuild::rar4({{"a.txt", "hello"}, secret}),
        rarbuild::rar4({link, {"lnk/x", "x"}}),
        rarbuild::rar4({{"../x", "x"}, {"a/../../y", "y"}, {"C:z", "z"}}),
        rarbuild::rar4({}),
        rarbuild::rar4(plain, 0x0001),
        rarbuild::rar5Encrypted({{"a.txt", "hello"}, {"b.bin", QByteArray(40, 'b')}}, "password", false),
        rarbuild::rar5Encrypted({{"a.txt", "hello"}}, "password", true),
        rarbuild::rar4({packed}),
        rarbuild::rar4({solidFirst, solidSecond}, 0x0008),
        rarbuild::rar4({solidFirst, storedBetween, solidSecond}, 0x0008),
        // Made by RAR 1.5 (a packed comment and entry) and RAR 2.0 (entries
        // under its cipher, password "password"): tests/keelbase/rar-fixtures.
        QByteArray::fromHex(
            "526172211a07003a227302002c00000000000000b0627500001f0010000f34f2d00f92e507a3f5feb48f4a0f5ded15e1"
            "34400096067408804800070000000700000000a9077fe2309e633d0f3309002000000046494c45312e545854b4dc7500"
            "001f0012000f30abb166696c6531636f6d6d656e74202d2d2d2d2d13d37af080089c14df740880480008000000080000"
            "0000f706433c339e633d0f3009002000000046494c45322e54585427147500001f0012000f30709466696c6532636f6d"
            "6d656e74202d2d2d2d2d6261616161720d0a"),
        QByteArray::fromHex(
            "526172211a0700bd017302003300000000000000f80575000026000a001434ee5010004c0000000000010a6da0a82b9f"
            "0795fe07aba381ada9801002740c804200200000000700000000ba7d197a6e03633d143309002000000046494c45312e"
            "545854215175000019000c000f30de5966696c6531636f6d6d656e7453e67d7e73ce062bbb04ed851c102af6bfab4c2d"
            "84e7358cd767352f8cc6bce725e2740c804200200000000700000000e3c35f787103633d143309002000000046494c45"
            "322e545854ad6475000019000c000f303d5e66696c6532636f6d6d656e74d390be1d43efd4bf795a957c2daec3491213"
            "04fb97d6b7f9e77712aa065ec0a8"),
    };
}

}  // namespace rarfuzz
