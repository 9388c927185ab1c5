/*
 * Drives cRegistry through its setters and checks what arrives in the settings files that hold the
 * hives, reading back either through the same object or directly through hiveFile, past the class
 * under test. The object keeps hive, section, value name and value type between calls, so the
 * order of setter calls matters, and a successful read changes the type it holds. Each test
 * creates its ScopedXdgFolders before it touches a hive. The later tests cover file associations,
 * which must appear alike under HKEY_CLASSES_ROOT and HKEY_LOCAL_MACHINE\SOFTWARE\Classes, and
 * finally the desktop files that result from them.
 */
#include "pagewright/winlib/cRegistry.h"

#include "platform/Error.h"
#include "platform/desktop/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>

#include "DesktopTestSupport.h"
#include "TestFiles.h"
#include "TestSupport.h"

using namespace pagewright;
using desktoptest::ScopedXdgFolders;
using pw::Variant;

// Answers 0 when stat fails, so two results are worth comparing only for a file known to exist.
static ino_t inodeOfFile(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

namespace {

// The error f raises; number 0 when it raises none.
pw::Error registryErrorOf(const std::function<void()>& f)
{
    // Only pw::Error is caught; an exception of another type goes on to the test framework and
    // fails the test there.
    try {
        f();
    } catch (const pw::Error& e) {
        return e;
    }
    // Reached only when f returned normally. The number 0 then fails the caller's comparison with
    // the expected error number.
    return pw::Error(0, {}, {});
}

// An empty value name addresses the key's default value. The value type is not set here, so a test
// that writes must call LetValueType itself.
cRegistry registryAt(int32_t hive, const QString& section, const QString& value = {})
{
    cRegistry r;
    r.LetClassKey(hive);
    r.LetSectionKey(section);
    r.LetValueKey(value);
    return r;
}

// The stored type of a value, 0 when it is missing.
uint32_t storedTypeOf(int32_t hive, const QString& section, const QString& name)
{
    // Asks the hive file and not a cRegistry, so the type a test has set on its object cannot pass
    // for the stored one.
    const std::optional<pw::desktop::StoredValue> v = pw::desktop::hiveFile(hive)->value(section, name);
    return v ? v->type : 0;
}

// Walks from lbound to ubound inclusive, whatever the base is. The base is lost in the list, so
// tests that care about it check lbound separately. An array that was never sized gives an empty
// list before its bounds are asked for.
QStringList arrayTexts(const pw::Array& array)
{
    QStringList out;
    if (!array.isSized()) return out;
    for (int32_t i = array.lbound(); i <= array.ubound(); ++i) out << array.get(i).toString();
    return out;
}

TEST(cRegistry, AMissingValueGivesDefaultAndKeepsValueType)
{
    ScopedXdgFolders folders;
    cRegistry r = registryAt(HKEY_CURRENT_USER, "Software\\Pagewright", "Missing");
    r.LetDefault(Variant(QStringLiteral("fallback")));
    // A read that finds a value replaces ValueType with the stored type. REG_BINARY set beforehand
    // shows that a read that finds nothing leaves it alone.
    r.LetValueType(REG_BINARY);
    EXPECT_TRUE(r.Value().sameAs(Variant(QStringLiteral("fallback"))));
    EXPECT_EQ(r.ValueType(), REG_BINARY);
    r.LetClassKey(0x1234);  // no such hive
    EXPECT_TRUE(r.Value().sameAs(Variant(QStringLiteral("fallback"))));
    EXPECT_FALSE(r.KeyExists());
}

TEST(cRegistry, TextsWithAReferenceAreStoredExpandableAndReadBackExpanded)
{
    ScopedXdgFolders folders;
    // The environment belongs to the whole process, so both names are unset again at the end of
    // the test. One name is the beginning of the other, which would show up a lookup that stops at
    // a partial match.
    qputenv("ab", "AB-VALUE");
    qputenv("a", "A-VALUE");
    struct Case {
        const char* text;
        uint32_t storedType;
        const char* readBack;
    };
    // A reference needs a name between two percent signs. "100%" and "%a" have one sign and "%%"
    // has no name, so these stay REG_SZ. An unset name still makes the text expandable but reads
    // back unchanged: "%a%\%ab%;%unset_pw_name%" gives "A-VALUE\AB-VALUE;%unset_pw_name%".
    const Case cases[] = {
        {"%ab%", REG_EXPAND_SZ, "AB-VALUE"},
        {"%a%", REG_EXPAND_SZ, "A-VALUE"},
        {"x %a%\\%ab%;%unset_pw_name%", REG_EXPAND_SZ, "x A-VALUE\\AB-VALUE;%unset_pw_name%"},
        {"100%", REG_SZ, "100%"},
        {"%%", REG_SZ, "%%"},
        {"%a", REG_SZ, "%a"},
    };
    // The text alone decides between the two types: asking for either one must give the same
    // stored type.
    for (const int32_t asked : {REG_SZ, REG_EXPAND_SZ}) {
        for (const Case& c : cases) {
            // The text also serves as the value name, so each case has a value of its own; the
            // second pass overwrites those of the first.
            cRegistry r = registryAt(HKEY_CURRENT_USER, "Software\\Pagewright", c.text);
            r.LetValueType(asked);
            r.LetValue(Variant(QString::fromUtf8(c.text)));
            EXPECT_EQ(storedTypeOf(HKEY_CURRENT_USER, "Software\\Pagewright", c.text), c.storedType) << c.text;
            // Clears the type asked for, so that the ValueType checked below can only come from
            // the read. Value must therefore be called before ValueType.
            r.LetValueType(0);
            EXPECT_EQ(r.Value().toString(), QString::fromUtf8(c.readBack)) << c.text;
            EXPECT_EQ(r.ValueType(), int32_t(c.storedType)) << c.text;
        }
    }
    qunsetenv("ab");
    qunsetenv("a");
}

TEST(cRegistry, ValuesOfEveryKindRoundTrip)
{
    ScopedXdgFolders folders;
    struct Case {
        int32_t type;
        Variant written;
        int32_t readType;
        Variant read;
    };
    // The length is given because the first byte is zero; without it the array would end there and
    // be empty.
    const QByteArray bytes("\x00\x01\xFE", 3);
    const Case cases[] = {
        {REG_SZ, Variant(QStringLiteral("超文本文档")), REG_SZ, Variant(QStringLiteral("超文本文档"))},
        {REG_SZ, Variant(int32_t(12)), REG_SZ, Variant(QStringLiteral("12"))},
        {REG_BINARY, Variant::fromBytes(bytes), REG_BINARY, Variant::fromBytes(bytes)},
        {REG_DWORD, Variant(int32_t(-2)), REG_DWORD, Variant(int32_t(-2))},
        {REG_DWORD, Variant(int16_t(7)), REG_DWORD, Variant(int32_t(7))},
        // Written in the machine's order as REG_DWORD, so it reads back unswapped.
        {REG_DWORD_BIG_ENDIAN, Variant(int32_t(0x01020304)), REG_DWORD, Variant(int32_t(0x01020304))},
    };
    // All cases write the same value "v", so each write must replace the type left by the case
    // before as well as the data.
    for (const Case& c : cases) {
        cRegistry r = registryAt(HKEY_CURRENT_USER, "Software\\Kinds", "v");
        r.LetValueType(c.type);
        r.LetValue(c.written);
        r.LetValueType(0);
        EXPECT_TRUE(r.Value().sameAs(c.read)) << c.type;
        EXPECT_EQ(r.ValueType(), c.readType);
    }
}

TEST(cRegistry, StoredKindsTheClassNeverWritesAreReadByType)
{
    ScopedXdgFolders folders;
    // Written through the file layer because the class cannot produce these: its own big-endian
    // write is stored as a plain REG_DWORD, as the test above shows.
    pw::desktop::SettingsFile hive = *pw::desktop::hiveFile(HKEY_CURRENT_USER);
    // The explicit length 3 keeps the zero character between "a" and "b", which must survive both
    // the storing and the reading.
    ASSERT_TRUE(
        hive.setValue("K", "multi", pw::desktop::StoredValue::fromText(QString::fromUtf8("a\0b", 3), REG_MULTI_SZ)));
    ASSERT_TRUE(hive.setValue("K", "big", pw::desktop::StoredValue::fromNumber(0x01020304u, REG_DWORD_BIG_ENDIAN)));
    cRegistry r = registryAt(HKEY_CURRENT_USER, "K", "multi");
    EXPECT_EQ(r.Value().toString(), QString::fromUtf8("a\0b", 3));
    EXPECT_EQ(r.ValueType(), REG_MULTI_SZ);
    r.LetValueKey("big");
    // The type makes the reader swap the bytes: 01 02 03 04 becomes 04 03 02 01, so 0x01020304 is
    // read as 0x04030201.
    EXPECT_EQ(r.Value().toLong(), 0x04030201);
    EXPECT_EQ(r.ValueType(), REG_DWORD_BIG_ENDIAN);
}

// A value that has no 32-bit integer form cannot be a REG_DWORD: the write
// fails with the write error instead of reporting success with nothing written.
TEST(cRegistry, DwordOfANonIntegerFailsInsteadOfCountingAsSuccess)
{
    ScopedXdgFolders folders;
    // No conversion is tried: the text "12" is refused although it looks like a number, whereas
    // the 16-bit integer in the round-trip test is widened and accepted.
    for (const Variant& v : {Variant(1.5), Variant(QStringLiteral("12")), Variant(true)}) {
        cRegistry r = registryAt(HKEY_CURRENT_USER, "Software\\Pagewright", "Count");
        r.LetValueType(REG_DWORD);
        const pw::Error e = registryErrorOf([&] { r.LetValue(v); });
        EXPECT_EQ(e.number(), static_cast<int32_t>(0x800469A9u));
        EXPECT_EQ(e.source(), "pagewright.cRegistry");
        // The message shows the hive as a signed decimal: HKEY_CURRENT_USER is 0x80000001, which
        // is -2147483647 as a 32-bit integer.
        EXPECT_EQ(
            e.description(),
            "Failed to set registry value Key: '-2147483647',Section: 'Software\\Pagewright',Key: 'Count' to value: '" +
                v.toString() + "'");
        // Type 0 means the value is missing, so the failed write has left nothing behind.
        EXPECT_EQ(storedTypeOf(HKEY_CURRENT_USER, "Software\\Pagewright", "Count"), 0u);
    }
}

TEST(cRegistry, WritesThatCannotBeMadeRaiseThePartsErrors)
{
    ScopedXdgFolders folders;
    cRegistry r = registryAt(HKEY_CLASSES_ROOT, "Pagewright.pg", "v");
    // A type the class does not handle gives the same write error as a value that does not fit
    // REG_DWORD.
    r.LetValueType(99);
    pw::Error e = registryErrorOf([&] { r.LetValue(Variant(QStringLiteral("x"))); });
    EXPECT_EQ(e.number(), static_cast<int32_t>(0x800469A9u));
    EXPECT_EQ(e.description(),
              "Failed to set registry value Key: '-2147483648',Section: 'Pagewright.pg',Key: 'v' to value: 'x'");

    // Text is not a byte array, and this failure differs from the one above: number 26001 and an
    // empty source.
    r.LetValueType(REG_BINARY);
    e = registryErrorOf([&] { r.LetValue(Variant(QStringLiteral("x"))); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.source(), "");

    r.LetClassKey(0x1234);
    // Back to a type that suits the text, so that the unknown hive is the only cause left for the
    // failure. Its number 0x1234 appears in the message as 4660.
    r.LetValueType(REG_SZ);
    e = registryErrorOf([&] { r.LetValue(Variant(QStringLiteral("x"))); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(),
              "Failed to set registry value Key: '4660',Section: 'Pagewright.pg',Key: 'v' to value: 'x'");
}

TEST(cRegistry, KeysAreCreatedTestedAndDeletedWithThePartsTexts)
{
    ScopedXdgFolders folders;
    // Creating "a\b" brings its parent "a" into being too; the steps below rely on both keys.
    cRegistry r = registryAt(HKEY_CLASSES_ROOT, "a\\b");
    EXPECT_FALSE(r.KeyExists());
    EXPECT_TRUE(r.CreateKey());
    EXPECT_TRUE(r.KeyExists());

    // "a" still holds the subkey "b", and a key with subkeys is not deleted. Children have to go
    // first, as the end of this test does.
    r.LetSectionKey("a");
    pw::Error e = registryErrorOf([&] { r.DeleteKey(); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.source(), "pagewright.cRegistry");
    EXPECT_EQ(e.description(), "Failed to delete registry Key: '-2147483648',Section: 'a");

    // The key exists but the value does not, which gives the delete error. A missing key, tried
    // further down, fails earlier with the text about opening it.
    r.LetSectionKey("a\\b");
    r.LetValueKey("v");
    e = registryErrorOf([&] { r.DeleteValue(); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(), "Failed to delete registry Key: '-2147483648',Section: 'a\\b',Key: 'v");
    r.LetValueType(REG_SZ);
    r.LetValue(Variant(QStringLiteral("x")));
    EXPECT_TRUE(r.DeleteValue());

    r.LetSectionKey("missing");
    e = registryErrorOf([&] { r.DeleteValue(); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(), "Failed to open key '-2147483648',Section: 'missing' for delete access");

    r.LetSectionKey("a\\b");
    EXPECT_TRUE(r.DeleteKey());
    r.LetSectionKey("a");
    EXPECT_TRUE(r.DeleteKey());
    EXPECT_FALSE(r.KeyExists());

    r.LetClassKey(0x1234);
    e = registryErrorOf([&] { r.CreateKey(); });
    EXPECT_EQ(e.number(), 26001);
    EXPECT_EQ(e.description(), "Failed to create registry Key: 'a");
}

TEST(cRegistry, EnumerationsAreOneBasedAndAnswerTrueForAMissingKey)
{
    ScopedXdgFolders folders;
    cRegistry r = registryAt(HKEY_CURRENT_USER, "Software\\List");
    // The four elements and the count of 99 are leftovers on purpose: a call on a missing key must
    // clear both, not just answer true.
    pw::Array names = pw::Array::sized(pw::vt::String, 0, 3);
    int32_t count = 99;
    EXPECT_TRUE(r.EnumerateValues(names, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(names.isSized());
    // Sized again because the call above emptied the array; otherwise the second enumeration would
    // have nothing to clear.
    names = pw::Array::sized(pw::vt::String, 0, 3);
    EXPECT_TRUE(r.EnumerateSections(names, count));
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(names.isSized());

    r.LetValueType(REG_SZ);
    // The empty name writes the key's default value, which is enumerated like a named one and
    // makes the count 3.
    for (const char* name : {"", "Width", "高度"}) {
        r.LetValueKey(QString::fromUtf8(name));
        r.LetValue(Variant(QStringLiteral("1")));
    }
    // The second path creates "Two" only as the parent of "Deeper". Sections lists direct subkeys,
    // so "Two" is expected and "Deeper" is not.
    for (const char* sub : {"Software\\List\\One", "Software\\List\\Two\\Deeper"}) {
        // A separate object, so that r keeps pointing at the parent key for the enumerations that
        // follow.
        cRegistry k = registryAt(HKEY_CURRENT_USER, sub);
        k.CreateKey();
    }
    EXPECT_TRUE(r.EnumerateValues(names, count));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(names.lbound(), 1);
    EXPECT_EQ(names.ubound(), count);
    EXPECT_EQ(arrayTexts(names), QStringList({"", "Width", "高度"}));
    EXPECT_TRUE(r.EnumerateSections(names, count));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(names.lbound(), 1);
    EXPECT_EQ(arrayTexts(names), QStringList({"One", "Two"}));
}

// Every key and default value of a hive, in the file's order.
QStringList classValues(int32_t hive, const QString& prefix)
{
    QStringList out;
    const pw::desktop::SettingsFile file = *pw::desktop::hiveFile(hive);
    // A std::function, because the lambda has to call itself. Each key comes before its subkeys,
    // and a key without a default value adds no line but is still descended into.
    std::function<void(const QString&)> walk = [&](const QString& key) {
        // Cutting the prefix makes the lists of two hives comparable: "SOFTWARE\Classes\.pg" loses
        // 17 characters and becomes ".pg".
        if (const auto v = file.value(key, "")) out << key.mid(prefix.size()) + " = " + v->text;
        for (const QString& sub : file.subkeyNames(key)) walk(key.isEmpty() ? sub : key + "\\" + sub);
    };
    // The prefix ends in a backslash, which is part of no key name, so it is dropped for the
    // starting key. An empty prefix starts at the hive's root.
    walk(prefix.isEmpty() ? QString() : prefix.chopped(1));
    return out;
}

TEST(cRegistry, CreateEXEAssociationWithoutFlagsWritesOnlyTheTypeTheOpenVerbAndTheIcon)
{
    ScopedXdgFolders folders;
    cRegistry r;
    // The path comes with blanks around it, which must be trimmed before it is quoted in the
    // command. The index -1 leaves the icon path as the only source of DefaultIcon.
    r.CreateEXEAssociation("  /opt/pagewright/pagewright ", "Pagewright.pg", QStringLiteral("超文本文档"), "pg", "",
                           false, "", false, "", false, "", -1, "/opt/pagewright/AboutIcon.ico");
    const QStringList expected = {
        ".pg = Pagewright.pg",
        QStringLiteral("Pagewright.pg = 超文本文档"),
        "Pagewright.pg\\shell\\open = &Open",
        "Pagewright.pg\\shell\\open\\command = \"/opt/pagewright/pagewright\" \"%1\"",
        "Pagewright.pg\\DefaultIcon = /opt/pagewright/AboutIcon.ico",
    };
    EXPECT_EQ(classValues(HKEY_CLASSES_ROOT, ""), expected);
    EXPECT_EQ(classValues(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\"), expected);
    EXPECT_EQ(pw::desktop::hiveFile(HKEY_LOCAL_MACHINE)->subkeyNames(""), QStringList{"SOFTWARE"});
    // The call leaves the object on the second hive it wrote. Code that goes on using the object
    // must set its hive again, as the tests below do.
    EXPECT_EQ(r.ClassKey(), HKEY_LOCAL_MACHINE);
    // The command holds "%1" with a single percent sign, so it is no reference and is not stored
    // as REG_EXPAND_SZ.
    EXPECT_EQ(storedTypeOf(HKEY_CLASSES_ROOT, "Pagewright.pg\\shell\\open\\command", ""), uint32_t(REG_SZ));
}

TEST(cRegistry, CreateEXEAssociationWritesEveryVerbInTheTablesOrder)
{
    ScopedXdgFolders folders;
    cRegistry r;
    // The path is quoted already and must not be quoted twice. Empty captions are replaced by
    // defaults, "&Install pgst" being built from the extension, while "Open it" is kept. Index 0
    // without an icon path gives the program path followed by ",0".
    r.CreateEXEAssociation("\"/opt/pw/pagewright\"", "Pw.pgst", "Pack", "pgst", "Open it", true, "", true, "", true, "",
                           0, "");
    const QStringList expected = {
        ".pgst = Pw.pgst",
        "Pw.pgst = Pack",
        "Pw.pgst\\shell\\open = Open it",
        "Pw.pgst\\shell\\open\\command = \"/opt/pw/pagewright\" \"%1\"",
        "Pw.pgst\\shell\\print = &Print",
        "Pw.pgst\\shell\\print\\command = \"/opt/pw/pagewright\" /p \"%1\"",
        "Pw.pgst\\shell\\add = &Install pgst",
        "Pw.pgst\\shell\\add\\command = \"/opt/pw/pagewright\" /a \"%1\"",
        "Pw.pgst\\shell\\new = &New",
        "Pw.pgst\\shell\\new\\command = \"/opt/pw/pagewright\" /n \"%1\"",
        "Pw.pgst\\DefaultIcon = \"/opt/pw/pagewright\",0",
    };
    EXPECT_EQ(classValues(HKEY_CLASSES_ROOT, ""), expected);
    EXPECT_EQ(classValues(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\"), expected);

    // The icon path, written after the index, wins.
    r.CreateEXEAssociation("/opt/pw/pagewright", "Pw.pgst", "Pack", "pgst", "", false, "", false, "", false, "", 2,
                           "/icons/pack.ico");
    // The association call left the object on HKEY_LOCAL_MACHINE, where this section would lie
    // below SOFTWARE\Classes.
    r.LetClassKey(HKEY_CLASSES_ROOT);
    r.LetSectionKey("Pw.pgst\\DefaultIcon");
    r.LetValueKey("");
    EXPECT_EQ(r.Value().toString(), "/icons/pack.ico");
}

TEST(cRegistry, AdditionalAssociationsNeedTriplesAndADefinedClass)
{
    ScopedXdgFolders folders;
    const auto list = [](std::vector<Variant> items) { return Variant(pw::Array::fromList(items)); };
    cRegistry r;
    r.LetClassKey(HKEY_CLASSES_ROOT);
    struct Case {
        const char* what;
        Variant items;
        int32_t number;
        const char* description;
    };
    const char* invalid =
        "Invalid parameter list passed to CreateAdditionalEXEAssociations - expected Name/Text/Command";
    // The first three rows fail on the list itself: four items are no whole number of triples, and
    // the others hold no usable array. The last is a proper triple and fails only because "Pw.pg"
    // does not exist yet, so this table must run before the class is created below.
    const Case cases[] = {
        {"four items", list({"a", "b", "c", "d"}), static_cast<int32_t>(0x800469ACu), invalid},
        {"not an array", Variant(QStringLiteral("a")), static_cast<int32_t>(0x800469ACu), invalid},
        {"never sized", Variant(pw::Array(pw::vt::Variant)), static_cast<int32_t>(0x800469ACu), invalid},
        {"class not defined", list({"edit", "&Edit", "cmd"}), static_cast<int32_t>(0x800469ADu),
         "Error - attempt to create additional associations before class defined."},
    };
    for (const Case& c : cases) {
        const pw::Error e = registryErrorOf([&] { r.CreateAdditionalEXEAssociations("Pw.pg", c.items); });
        EXPECT_EQ(e.number(), c.number) << c.what;
        EXPECT_EQ(e.source(), "pagewright.cRegistry") << c.what;
        EXPECT_EQ(e.description(), c.description) << c.what;
    }

    r.CreateEXEAssociation("/p/pw", "Pw.pg", "Page", "pg", "", false, "", false, "", false, "", -1, "");
    r.LetClassKey(HKEY_CLASSES_ROOT);
    // Six items make two verbs, "edit" and "show", each with its caption and command.
    r.CreateAdditionalEXEAssociations("Pw.pg", list({"edit", "&Edit", "\"/p/pw\" /e \"%1\"", "show", "Show", "x"}));
    const QStringList hkcr = classValues(HKEY_CLASSES_ROOT, "");
    EXPECT_TRUE(hkcr.contains("Pw.pg\\shell\\edit = &Edit"));
    EXPECT_TRUE(hkcr.contains("Pw.pg\\shell\\edit\\command = \"/p/pw\" /e \"%1\""));
    EXPECT_TRUE(hkcr.contains("Pw.pg\\shell\\show\\command = x"));
    // The additional verbs must reach both hives too; comparing the lists also checks that their
    // order agrees.
    EXPECT_EQ(classValues(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\"), hkcr);
    EXPECT_EQ(r.ClassKey(), HKEY_LOCAL_MACHINE);
}

}  // namespace

namespace {

// The calls the start-up makes at every start of a first instance.
void registerAsTheStartUpDoes(const QString& installFolder)
{
    cRegistry pages;
    // Captions are passed for print and new, but their flags are false, so no such verbs are made;
    // the desktop entry is later expected to have no Actions line.
    pages.CreateEXEAssociation(installFolder + "/pagewright.exe", "*.Pg", QStringLiteral("超文本文档"), "pg", "&Open",
                               false, "&Print", false, "&New", false, "", -1, installFolder + "/AboutIcon.ico");
    cRegistry packages;
    packages.CreateEXEAssociation(installFolder + "/pagewright.exe", "*.Pgst", QStringLiteral("打包文档"), "pgst",
                                  "&Open", false, "&Print", false, "&New", false, "", -1,
                                  installFolder + "/AboutIcon.ico");
}

QStringList filesOfTheTwoFolders(const ScopedXdgFolders& folders)
{
    // Leaves out the install folder, which lies below the same root and holds the icon the test
    // itself made.
    return ScopedXdgFolders::filesBelow(folders.root()).filter(QRegularExpression("^(config|data)/"));
}

TEST(cRegistry, TheStartUpsAssociationsReachTheDesktop)
{
    ScopedXdgFolders folders;
    // A blank and non-ASCII characters in the path exercise the quoting and the encoding of the
    // Exec line.
    const QString install = folders.root() + QStringLiteral("/程序 files");
    ASSERT_TRUE(QDir().mkpath(install));
    // The icon must exist before the associations are made, since images are produced from it. Its
    // size of 32 by 32 decides the 32x32 folders looked at below.
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    ASSERT_TRUE(icon.save(install + "/AboutIcon.ico", "ICO"));
    registerAsTheStartUpDoes(install);

    const QString package = QString::fromUtf8(testsupport::fileBytes(folders.data() + "/mime/packages/pagewright.xml"));
    // Both associations share one package file, so the second call must add its type without
    // losing the first.
    EXPECT_EQ(package.count("<mime-type "), 2);
    EXPECT_TRUE(package.contains(QStringLiteral("<comment>超文本文档</comment>")));
    EXPECT_TRUE(package.contains(QStringLiteral("<comment>打包文档</comment>")));
    EXPECT_TRUE(package.contains("<glob pattern=\"*.pg\"/>"));
    EXPECT_TRUE(package.contains("<glob pattern=\"*.pgst\"/>"));
    EXPECT_FALSE(package.contains("pgst2"));

    const QString entry =
        QString::fromUtf8(testsupport::fileBytes(folders.data() + "/applications/pagewright.desktop"));
    // The registry command's "%1" has become "%f", the desktop entry's field for a single file.
    EXPECT_TRUE(entry.contains("\nExec=\"" + install + "/pagewright.exe\" %f\n")) << entry.toStdString();
    EXPECT_TRUE(entry.contains("\nMimeType=application/x-pagewright-pg;application/x-pagewright-pgst;\n"));
    EXPECT_FALSE(entry.contains("Actions="));
    EXPECT_TRUE(QFileInfo::exists(folders.data() + "/icons/hicolor/32x32/apps/pagewright.png"));
    EXPECT_TRUE(QFileInfo::exists(folders.data() + "/icons/hicolor/32x32/mimetypes/application-x-pagewright-pgst.png"));

    // Nothing may be written outside the two XDG folders and the install folder.
    for (const QString& f : ScopedXdgFolders::filesBelow(folders.root()))
        EXPECT_TRUE(f.startsWith("config/") || f.startsWith("data/") || f.startsWith(QStringLiteral("程序 files/")))
            << f.toStdString();

    // A second start writes no file again: each keeps its inode.
    std::map<QString, ino_t> before;
    const QStringList files = filesOfTheTwoFolders(folders);
    for (const QString& f : files) before[f] = ::inodeOfFile(folders.root() + u'/' + f);
    registerAsTheStartUpDoes(install);
    // The set of files is compared first: the inode check below walks the old list and would not
    // notice an additional file.
    EXPECT_EQ(filesOfTheTwoFolders(folders), files);
    for (const QString& f : files) EXPECT_EQ(::inodeOfFile(folders.root() + u'/' + f), before[f]) << f.toStdString();
}

}  // namespace
