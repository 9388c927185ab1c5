/*
 * Checks the small helpers that storage code builds on: whether an array held in a Variant has
 * been sized, whether a path names an existing file, and how guids are made and written as text.
 * The helpers are called directly, without opening a package. The file test makes real entries in
 * a temporary directory, and the guid tests cover random values for their form and fixed values
 * for exact text.
 */
#include "keelbase/storage/modFuncsForStorage.h"
#include "keelbase/storage/modSysFuncs.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

using namespace keelbase;

TEST(StorageHelpers, ArrayEmptinessFollowsSizing)
{
    pw::Variant bytes = pw::Array(pw::vt::Byte);
    EXPECT_TRUE(modFuncsForStorage::IsArrayEmpty(bytes));
    // editArray changes the array held inside the Variant, so the next call sees the new state.
    // Erasing it later returns it to unsized, which counts as empty again.
    bytes.editArray([](pw::Array& held) { held.redim({pw::ArrayBound{0, 1}}); });
    EXPECT_FALSE(modFuncsForStorage::IsArrayEmpty(bytes));
    bytes.editArray([](pw::Array& held) { held.erase(); });
    EXPECT_TRUE(modFuncsForStorage::IsArrayEmpty(bytes));

    // Sized with no element still has a dimension.
    EXPECT_FALSE(modFuncsForStorage::IsArrayEmpty(pw::Variant::fromBytes({})));
    // A Variant that holds no array at all also counts as empty, so callers need not test for that
    // first.
    EXPECT_TRUE(modFuncsForStorage::IsArrayEmpty(pw::Variant()));

    pw::Variant names = pw::Array(pw::vt::String);
    EXPECT_TRUE(modFuncsForStorage::IsStringArrayEmpty(names));
    names = pw::Array::fromList({pw::Variant("a")}, pw::vt::String);
    EXPECT_FALSE(modFuncsForStorage::IsStringArrayEmpty(names));
}

TEST(StorageHelpers, FileExistsOnlyForFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("a.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    // Qt resource paths start with a colon. Here the colon starts only the file name, so the file
    // must be looked for on disk like any other.
    ASSERT_TRUE(QFile(file).copy(dir.path() + "/:x"));

    // A QString can carry a zero character, where a C string would end. The last case must not be
    // shortened to the existing a.txt, just as the trailing slash must not be ignored.
    struct Case {
        QString path;
        bool exists;
    } cases[] = {
        {file, true},
        {dir.path() + "/:x", true},
        {dir.filePath("sub"), false},
        {dir.filePath("missing.txt"), false},
        {dir.filePath("*.txt"), false},  // no wildcards
        {file + "/", false},
        {QString(), false},
        {"", false},
        {file + QChar(0) + "x", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(modSysFuncs::FileExists(c.path), c.exists);
    }
}

TEST(StorageHelpers, NewGuidStringForm)
{
    // The fixed 4 and the [89AB] digit are the version and variant marks of a random UUID.
    // Lower-case hex digits do not match.
    static const QRegularExpression form(
        QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$"));
    QSet<QString> seen;
    for (int i = 0; i < 50; ++i) {
        QString guid = modSysFuncs::NewGuidString();
        // 32 hex digits, four hyphens and two braces make 38.
        EXPECT_EQ(guid.size(), 38);
        // hyphens at 10, 15, 20 and 25 counting from 1
        EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
        seen.insert(guid);
    }
    EXPECT_EQ(seen.size(), 50);
}

TEST(StorageHelpers, GuidFieldsAreZeroPadded)
{
    // The fields have leading zeros on purpose: 0x0ABC must give 0ABC, and the single byte 0x0A
    // must give 0A. Dropping them would shorten the text and shift the groups.
    QUuid guid(0x0000ABCDu, 0x0ABC, 0x00F1, 0x0A, 0x0B, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05);
    EXPECT_EQ(modSysFuncs::guidString(guid), "{0000ABCD-0ABC-00F1-0A0B-000102030405}");
    EXPECT_EQ(
        modSysFuncs::guidString(QUuid(0xFFFFFFFFu, 0xFFFF, 0x8000, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF)),
        "{FFFFFFFF-FFFF-8000-FFFF-FFFFFFFFFFFF}");
}
