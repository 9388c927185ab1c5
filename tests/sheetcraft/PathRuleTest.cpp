// The one rule between the paths a page stores and the local paths the
// model holds: every form of a data root names the same folder, and a
// stored value the author did not change goes back as it was read.

#include "SheetcraftTestSupport.h"

#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"

#include <gtest/gtest.h>

#include "platform/Picture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace sheetcraft;
using namespace sctest;

namespace {

// Writes the Url with the provider passed along and returns the text of record "1", so the result
// depends on the provider's folders as well as on the Url's own value.
QString storedValue(const pw::Ref<Url>& u, const pw::Ref<DataProvider>& provider)
{
    return textOf(writtenWith(u, pw::Variant(provider)), "1");
}

// Runs the opposite way to storedValue: record "0" carries the source type and record "1" the
// stored text, and the read gets the provider so that it can turn the text into a full path.
pw::Ref<Url> readUrl(int32_t type, const QString& stored, const pw::Ref<DataProvider>& provider)
{
    auto u = pw::makeRef<Url>();
    readWith(u, bagOf({{"0", pw::Variant(type)}, {"1", pw::Variant(stored)}}), pw::Variant(provider));
    return u;
}

// With the rich text flag on, the text is a path to a document, which is why it is stored relative
// to the users folder as a file Url is.
pw::Ref<Text> richText(const QString& path)
{
    auto t = pw::makeRef<Text>();
    t->LetIsRichText(true);
    t->LetText(path);
    return t;
}

QString storedRichText(const pw::Ref<Text>& t, const pw::Ref<DataProvider>& provider)
{
    return textOf(writtenWith(t, pw::Variant(provider)), "1");
}

pw::Ref<Text> readRichText(const QString& stored, const pw::Ref<DataProvider>& provider)
{
    // Writes a whole Text first so that the bag has its other records too. Record "1" is then
    // overwritten directly, because the writer would put the path into its own form and the exact
    // spelling under test would be lost.
    auto written = writtenWith(richText(stored), pw::Variant(provider));
    pw::Variant value(stored);
    written->WriteProperty(QStringLiteral("1"), value);
    auto t = pw::makeRef<Text>();
    readWith(t, written, pw::Variant(provider));
    return t;
}

// A data folder, a link to it, and the forms of a root that name it.
class PathRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("data/Users"))));
        ASSERT_TRUE(QFile::link(dir_.filePath(QStringLiteral("data")), dir_.filePath(QStringLiteral("link"))));
        // canonicalPath gives an empty string for a folder that does not exist, so the folder is
        // made first. It also resolves links above the temporary folder, which the expected paths
        // below rely on.
        clean_ = QDir(dir_.filePath(QStringLiteral("data"))).canonicalPath();
    }

    struct Root {
        const char* what;
        QString given;
    };
    // Gives seven spellings of one folder. For a clean path /t/data they include /t//data,
    // /t/data/Users/.. and /t/link. The relative one is worked out against the working folder at
    // the time of the call, so that folder must not change before LoadPath.
    std::vector<Root> roots() const
    {
        return {{"clean", clean_},
                {"trailing separator", clean_ + u'/'},
                {"with /.", clean_ + QStringLiteral("/.")},
                {"with //", QDir(clean_).absolutePath().replace(QStringLiteral("/data"), QStringLiteral("//data"))},
                {"with ..", clean_ + QStringLiteral("/Users/..")},
                {"through a link", dir_.filePath(QStringLiteral("link"))},
                {"relative", QDir::current().relativeFilePath(clean_)}};
    }

    QTemporaryDir dir_;
    // Has no separator at its end, so the tests add "/Users/" or "/Auto/" with a leading one.
    QString clean_;
};

}  // namespace

TEST_F(PathRuleTest, EveryFormOfARootStoresAndReadsTheSameValues)
{
    const QString users = clean_ + QStringLiteral("/Users/"), autos = clean_ + QStringLiteral("/Auto/");
    for (const Root& root : roots()) {
        SCOPED_TRACE(root.what);
        auto provider = pw::makeRef<DataProvider>();
        provider->LoadPath(root.given);
        // DefaultPath keeps the spelling it was given while the two derived folders come out
        // resolved: a root of /t/link still reports /t/link, but its users folder is
        // /t/data/Users/.
        EXPECT_EQ(provider->DefaultPath(), root.given);
        EXPECT_EQ(provider->UsersPath(), users);
        EXPECT_EQ(provider->Autopath(), autos);

        // Values made from the provider's folders and from the clean path.
        EXPECT_EQ(storedValue(url(qoSrcFile, provider->UsersPath() + "img/logo.png"), provider), "img\\logo.png");
        EXPECT_EQ(storedValue(url(qoSrcFile, users + "img/logo.png"), provider), "img\\logo.png");
        // The source type picks the base folder: an automatic file is relative to the auto folder,
        // a plain file to the users folder.
        EXPECT_EQ(storedValue(url(qoSrcAutoFile, provider->Autopath() + "{A}.jpg"), provider), "{A}.jpg");
        EXPECT_EQ(storedRichText(richText(provider->UsersPath() + "docs/a.rtf"), provider), "docs\\a.rtf");

        // Stored values read into the clean folder.
        EXPECT_EQ(readUrl(qoSrcFile, "img\\logo.png", provider)->value(), users + "img/logo.png");
        EXPECT_EQ(readUrl(qoSrcAutoFile, "{A}.jpg", provider)->value(), autos + "{A}.jpg");
        EXPECT_EQ(readRichText("docs\\a.rtf", provider)->GetText(), users + "docs/a.rtf");
    }
}

// A picture pasted into a page is saved under the auto folder and stored
// relative to it, whatever form the root was given in.
TEST_F(PathRuleTest, APastedPictureIsStoredRelativeToTheAutoFolder)
{
    for (const Root& root : roots()) {
        SCOPED_TRACE(root.what);
        auto provider = pw::makeRef<DataProvider>();
        provider->LoadPath(root.given);
        QImage image(4, 3, QImage::Format_RGB32);
        image.fill(Qt::blue);
        auto picture = pw::makeRef<Picture>();
        picture->SetImage(pw::Picture::fromImage(image));
        picture->Url()->SetValue(qoSrcClipboard, {});
        picture->LetIsChanged(true);
        picture->saveWith(*provider);
        const QString stored = textOf(writtenWith(picture->Url(), pw::Variant(provider)), "1");
        EXPECT_FALSE(stored.contains(u'/')) << stored.toStdString();
        EXPECT_TRUE(stored.startsWith(u'{') && stored.endsWith(QStringLiteral(".jpg"))) << stored.toStdString();
        // Looks under the clean path even when the provider was loaded through the link, so the
        // file must land in that one folder.
        EXPECT_TRUE(QFile::exists(clean_ + QStringLiteral("/Auto/") + stored));
    }
}

TEST_F(PathRuleTest, AnUnchangedStoredValueIsWrittenBackAsRead)
{
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(clean_);
    // Built again from its full path, sub/x.png would come out as sub\x.png, so a match here means
    // the spelling itself was remembered.
    const QString values[] = {"sub/x.png", "sub\\..\\x.png", ".\\x.png", "trailing\\", "docs\\\\a.png", "a.png"};
    for (const int32_t type : {qoSrcFile, qoSrcAutoFile}) {
        for (const QString& stored : values) {
            SCOPED_TRACE(qPrintable(QString::number(type) + u' ' + stored));
            const pw::Ref<Url> u = readUrl(type, stored, provider);
            EXPECT_EQ(storedValue(u, provider), stored);
            // A clone has to carry the stored spelling along with the path.
            EXPECT_EQ(storedValue(u->Clone(true), provider), stored);
        }
    }
    for (const QString stored : {"docs\\\\a.rtf", "sub/b.rtf", ".\\c.rtf"}) {
        SCOPED_TRACE(qPrintable(stored));
        const pw::Ref<Text> t = readRichText(stored, provider);
        // Shows that the read did turn the text into another path, so the match below is not just
        // a text passed through untouched.
        EXPECT_NE(t->GetText(), stored);
        EXPECT_EQ(storedRichText(t, provider), stored);
        EXPECT_EQ(storedRichText(pw::refCast<Text>(t->Clone(true)), provider), stored);
    }
}

TEST_F(PathRuleTest, AChangedValueIsWrittenInTheStoredForm)
{
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(clean_);
    const QString users = provider->UsersPath();
    const pw::Ref<Url> u = readUrl(qoSrcFile, "sub/x.png", provider);
    u->Letvalue(users + "sub/y.png");
    EXPECT_EQ(storedValue(u, provider), "sub\\y.png");
    // The tail is the same sub/x.png that was read at first, yet it comes out with a backslash:
    // setting a value drops the remembered spelling.
    u->SetValue(qoSrcAutoFile, provider->Autopath() + "sub/x.png");
    EXPECT_EQ(storedValue(u, provider), "sub\\x.png");

    const pw::Ref<Text> t = readRichText("docs//a.rtf", provider);
    t->LetText(users + "docs/b.rtf");
    EXPECT_EQ(storedRichText(t, provider), "docs\\b.rtf");

    // The same value read under another root is that root's path.
    auto other = pw::makeRef<DataProvider>();
    other->LoadPath(dir_.filePath(QStringLiteral("elsewhere")));
    const pw::Ref<Url> moved = readUrl(qoSrcFile, "sub/x.png", provider);
    // The value lies under the first root's users folder, outside the other root, so the full path
    // is written in place of the remembered sub/x.png.
    EXPECT_EQ(storedValue(moved, other), moved->value());
}
