// Packing a start page into a package: the items, their keys and types, the
// rewritten references and every failure, against a small set of pages
// written with the page library's own writer.

#include "PageRender.h"
#include "ShellFixture.h"

#include "pagewright/project/modCompile.h"
#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/Seams.h"

#include "keelbase/storage/Storage.h"
#include "platform/richtext/RichTextBox.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"

#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <sqlite3.h>
#include <sys/resource.h>

#include <csignal>

namespace shelltest {
namespace {

using pagewright::project::modCompile::Pack;
using pagewright::project::modCompile::startPageKey;
using sheetcraft::modCreator::NewSuperLink;

// Failures after the package was begun start with this text and carry the reason behind the line
// break, so tests match it as a prefix and then check that the answer is longer.
const QString kFailed = QStringLiteral("打包失败！\r\n");
// Anchored at the start alone: a key goes on after the closing brace with its extension, which
// callers check separately.
const QRegularExpression kGuid(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}"));

// One package row in a form common to both formats. The compressed flag comes from ".pgst"
// records; for ".pgst2" it stays false and says nothing.
struct Item {
    QString key;
    int32_t type = 0;
    QString category, memo;
    bool compressed = false;
};

// Every item of a package in index order, read beside the stores.
std::vector<Item> itemsOf(const QString& packageFile)
{
    // The suffix picks the reader. ".pgst2" does not end with ".pgst", so it falls through to the
    // SQLite branch below.
    std::vector<Item> items;
    if (packageFile.endsWith(QStringLiteral(".pgst"))) {
        keelbase::Storage s;
        // EXPECT rather than ASSERT, because GoogleTest's fatal checks need a function that
        // returns void.
        EXPECT_EQ(s.OpenIt(packageFile, pw::Variant(QString())), 1);
        for (int32_t i = 0; i < s.Items()->Count(); ++i) {
            const auto& r = s.Items()->fItemAt(i)->fGetRecord();
            items.push_back({r.Key, r.ItemData, r.Category, r.Memo, (r.Flags & keelbase::qoStorageFlagCompressed) != 0});
        }
        s.CloseIt();
        return items;
    }
    sqlite3* db = nullptr;
    // Opened read-only, so the check can neither create a missing package nor alter the one under
    // test.
    EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(packageFile).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // The square brackets quote the column names, which Index needs because it is an SQL keyword.
    // Ordering by it gives the same sequence the other branch gets by position.
    EXPECT_EQ(sqlite3_prepare_v2(db, "SELECT [Key],[Type],[Category],[Memo] FROM Pgst ORDER BY [Index]", -1, &st, nullptr),
              SQLITE_OK);
    // The text pointer is valid until the next step of the statement, so it is copied into a
    // QString at once. A NULL column becomes a null QString, which compares equal to "".
    const auto text = [&](int c) { return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c))); };
    while (sqlite3_step(st) == SQLITE_ROW) items.push_back({text(0), sqlite3_column_int(st, 1), text(2), text(3), false});
    // The statement goes before the connection: sqlite3_close refuses to close while a prepared
    // statement is still open.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return items;
}

QByteArray gifBytes()
{
    static const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xff, 0xff, 0xff, 0, 0, 0,
                                        ',', 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 'D', 1, 0, ';'};
    // The length is passed explicitly because the data contains zero bytes, at which a plain
    // C-string conversion would stop.
    return QByteArray(reinterpret_cast<const char*>(gif), sizeof gif);
}

// A failed open ends this helper but not the test that called it. The QFile destructor flushes and
// closes, so the bytes are on disk before a pack reads them.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

pw::Ref<sheetcraft::IWSObject> picture(const QString& file)
{
    auto p = sheetcraft::modCreator::NewPictureFromFile(file);
    // Records the path as the picture's source. This is the value the tests later find replaced by
    // a package key.
    p->Url()->SetValue(sheetcraft::qoSrcFile, file);
    return p;
}

pw::Ref<sheetcraft::IWSObject> linked(pw::Ref<sheetcraft::IWSObject> o, int32_t action, const QString& target)
{
    // Changes the object it was given and hands the same one back, so calls can be nested inside
    // add().
    o->SetSuperLink(NewSuperLink(action, target));
    return o;
}
pw::Ref<sheetcraft::IWSObject> hotLink(int32_t action, const QString& target)
{
    // A hot area brings no picture or text item of its own, so whatever it adds to the package
    // comes from its link.
    return linked(sheetcraft::modCreator::NewHotArea(40, 20), action, target);
}

// For rich text the tests pass the path of an ".rtf" file as content; for plain text, the words
// themselves.
pw::Ref<sheetcraft::Text> text(const QString& content, bool rich, bool tag = false)
{
    auto t = sheetcraft::modCreator::NewTextFromString(content, rich, 100, 20);
    t->LetIsTag(tag);
    return t;
}

// The fixture set: A (start) reaches B, B reaches A and C, C reaches A.
struct PackSet : ShellFixture {
    QString dir, a, b, c, d, rtf;
    // One character on either side of the tag limit: 20 characters are packed as a tag, 21 as
    // plain text.
    QString tag20 = QString(20, u'签'), tag21 = QString(21, u'签');

    PackSet()
    {
        // The base fixture is already built here, so its temporary root exists and the set lives
        // below it.
        dir = root.path() + QStringLiteral("/set");
        QDir().mkpath(dir);
        const auto image = [&](const QString& name, const char* format) {
            QImage img(4, 3, QImage::Format_RGB32);
            img.fill(Qt::red);
            EXPECT_TRUE(img.save(dir + u'/' + name, format));
            return dir + u'/' + name;
        };
        // "x.jpg" is used by pages A and B to show that a shared picture is stored once. The
        // capital "PIC.JPG" checks that the category is lowered to "jpg".
        const QString shared = image("x.jpg", "JPG"), upper = image("PIC.JPG", "JPG"), bmp = image("p.bmp", "BMP"),
                      png = image("p.png", "PNG");
        // The two GIFs have equal bytes but different uses, a picture and a link target, and are
        // expected as two items of different types.
        writeFile(dir + "/p.gif", gifBytes());
        writeFile(dir + "/b.gif", gifBytes());
        // 1,048,576 bytes is the largest linked file kept inside the package. The next file, one
        // byte longer, is copied to the "Datas" folder instead.
        writeFile(dir + "/exact.bin", QByteArray(1048576, 'e'));
        writeFile(dir + "/big.bin", QByteArray(1048577, 'b'));
        rtf = dir + "/real.rtf";
        writeFile(rtf, "{\\rtf1\\ansi Hello {\\b bold} world\\par}");
        a = dir + "/A.pg";
        b = dir + "/B.pg";
        c = dir + "/C.pg";
        d = dir + "/D.pg";

        // The order of the add() calls below is part of the tests: urlOf and linkOf address
        // children by position, from 0 for the shared picture to 13 for the link to B. Append new
        // children at the end, or renumber those checks and the item table.
        auto pa = sheetcraft::modCreator::NewPage("{A}", "页A", 320, 200, 0xFFFFFF);
        pa->LetMemo("备注A");
        const auto add = [](const pw::Ref<sheetcraft::Page>& p, const pw::Ref<sheetcraft::IWSObject>& o) {
            p->Children()->Add(o);
        };
        add(pa, picture(shared));
        add(pa, picture(upper));
        add(pa, picture(bmp));
        add(pa, picture(png));
        add(pa, picture(dir + "/p.gif"));
        add(pa, linked(sheetcraft::modCreator::NewButton(40, 20), sheetcraft::qoSLALaunchAFile, dir + "/b.gif"));
        // A tag loses its link when packed, while the longer text after it keeps both action and
        // target. Page D is reached through qoSLANewPage alone, so it gets no item in the package.
        add(pa, linked(text(tag20, false, true), sheetcraft::qoSLANewPage, d));
        add(pa, linked(text(tag21, false, true), sheetcraft::qoSLANewPage, d));
        // This file is not created, so the text is packed as an empty item rather than failing the
        // run.
        add(pa, text(dir + "/missing.rtf", true));
        add(pa, text(rtf, true));
        add(pa, hotLink(sheetcraft::qoSLALaunchAFile, dir + "/exact.bin"));
        add(pa, hotLink(sheetcraft::qoSLALaunchAFile, dir + "/big.bin"));
        // No such file exists either. Packing goes on, and the link comes out with no action and
        // an empty target.
        add(pa, hotLink(sheetcraft::qoSLALaunchAFile, dir + "/missing.pg"));
        add(pa, hotLink(sheetcraft::qoSLALaunchAFile, b));
        // The thumbnail is a plain marker, not an image, so a test can tell whose thumbnail it got
        // back under the page key plus ".1".
        sheetcraft::modCreator::writePageFile(a, pa, QByteArray("thumbA"));

        auto pb = sheetcraft::modCreator::NewPage("{B}", "页B", 320, 200, 0xFFFFFF);
        add(pb, picture(shared));
        // Closes a cycle, A to B to A. Packing has to end anyway and write each page once.
        add(pb, hotLink(sheetcraft::qoSLALaunchAFile, a));
        add(pb, hotLink(sheetcraft::qoSLALaunchAFile, c));
        sheetcraft::modCreator::writePageFile(b, pb, QByteArray("thumbB"));

        auto pc = sheetcraft::modCreator::NewPage("{C}", "页C", 320, 200, 0xFFFFFF);
        add(pc, hotLink(sheetcraft::qoSLALaunchAFile, a));
        sheetcraft::modCreator::writePageFile(c, pc, QByteArray("thumbC"));
        sheetcraft::modCreator::writePageFile(d, sheetcraft::modCreator::NewPage("{D}", "页D", 320, 200, 0));
    }

    QString pack(const QString& target, bool highQuality = false, dialogs::Answer saveAs = dialogs::Answer::Yes)
    {
        // Queued before the call because Pack asks the save-as question while it runs. An empty
        // string returned by Pack means success.
        shown->answers.push_back(saveAs);
        return Pack(a, target, highQuality);
    }

    // A packed page read as the viewer reads it, from the package.
    pw::Ref<sheetcraft::Page> packedPage(const QString& packageFile, const QString& key)
    {
        // This provider is shared by the whole program. It is pointed at the package for the
        // reading and then set back to the data root; otherwise later reads would look in the
        // wrong place.
        const auto provider = sheetcraft::uiStatic()->DataProvider();
        EXPECT_TRUE(provider->LoadStorage(packageFile));
        const pw::Variant bytes = provider->Storage()->GetItemBytes(pw::Variant(key));
        // The page is read through the provider, so the storage stays open until this has
        // finished.
        auto read = sheetcraft::modCreator::readPageBytes(bytes.toBytes(), pw::Variant(provider));
        provider->Storage()->CloseIt();
        provider->LoadPath(pagewright::shell::values().dataRoot);
        return read.page;
    }
};

sheetcraft::Url& urlOf(const pw::Ref<sheetcraft::Page>& page, int32_t child)
{
    // The reference leads into an object held by the page, so the caller must keep the page alive
    // while using it.
    return *page->Children()->Item(child)->Url();
}
sheetcraft::SuperLink& linkOf(const pw::Ref<sheetcraft::Page>& page, int32_t child)
{
    return *page->Children()->Item(child)->SuperLink();
}

// Runs one set of expectations over both formats: first the raw rows, then the contents through
// the store classes, then the links of the packed pages. Keys made at random are taken from the
// rows and reused to check the links.
TEST(Pack, TheItemsKeysAndReferencesOfBothKinds)
{
    for (const QString& ext : {QStringLiteral(".pgst"), QStringLiteral(".pgst2")}) {
        SCOPED_TRACE(ext.toStdString());
        // A new set for each format gives a new root folder; Pack refuses a target folder that
        // already exists.
        PackSet f;
        QStringList added;
        // Queued by hand because this call needs the callback, which the pack() helper does not
        // pass on.
        f.shown->answers.push_back(dialogs::Answer::Yes);
        ASSERT_EQ(Pack(f.a, f.root.path() + "/out" + ext, false, [&](const QString& p) { added << p; }), QString());
        EXPECT_EQ(sheetcraft::uiStatic()->Mode(), sheetcraft::qoUINormal);
        // The target names a folder, not the file: "/out.pgst" becomes the folder "/out" holding
        // "起始页.pgst".
        const QString packageFile = f.root.path() + "/out/起始页" + ext;
        EXPECT_EQ(added, QStringList{packageFile});
        ASSERT_EQ(f.shown->messages.size(), 1u);
        EXPECT_EQ(f.shown->messages[0].text, "打包的文档在预演时，是否允许用户另存页面内容？");
        EXPECT_EQ(f.shown->messages[0].title, QString());
        EXPECT_EQ(f.shown->messages[0].buttons, dialogs::Buttons::YesNo);

        const std::vector<Item> items = itemsOf(packageFile);
        // Four header items, eleven contents (4 to 14) and three pages with a thumbnail each: 4 +
        // 11 + 6 = 21. It is an ASSERT because the checks below index the vector directly.
        ASSERT_EQ(items.size(), 21u);
        const bool kind1 = ext == ".pgst";
        // A key written with a leading "~" stands for a GUID followed by the rest, so "~.gif"
        // accepts a braced GUID ending in ".gif". Other keys must match exactly.
        const auto expect = [&](size_t i, const QString& key, int32_t type, const QString& category,
                                const QString& memo, bool compressed) {
            SCOPED_TRACE(i);
            if (key.startsWith(u'~'))
                EXPECT_TRUE(kGuid.match(items[i].key).hasMatch() && items[i].key.endsWith(key.mid(1))) << items[i].key.toStdString();
            else
                EXPECT_EQ(items[i].key, key);
            EXPECT_EQ(items[i].type, type);
            EXPECT_EQ(items[i].category, category);
            EXPECT_EQ(items[i].memo, memo);
            // The SQLite reader cannot tell compression, so the flag is compared for ".pgst"
            // alone.
            if (kind1) EXPECT_EQ(items[i].compressed, compressed);
        };
        expect(0, "Header", 4, "", "", true);
        expect(1, "Version", 4, "", "", true);
        expect(2, "IsHighQuality", 4, "", "", false);
        expect(3, "CanNotSaveAs", 4, "", "", false);
        // Plain number keys equal the item's position in the package. B's use of the same picture
        // therefore adds no row and shifts no later key.
        expect(4, "4", 3, "jpg", "", false);  // the shared picture, once
        expect(5, "5", 3, "jpg", "", false);  // ".JPG"
        // The bitmap is stored compressed; JPEG, PNG and GIF are compressed formats already and
        // are stored as they are.
        expect(6, "6", 3, "bmp", "", true);
        expect(7, "7", 65, "png", "", false);
        expect(8, "8", 3, "gif", "", false);   // a GIF of a picture object
        expect(9, "~.gif", 1, "gif", "", false);  // a GIF behind a button
        expect(10, "10", 12, "text", startPageKey(), true);  // 20 characters: a tag
        expect(11, "11", 4, "text", startPageKey(), true);   // 21: plain
        expect(12, "12", 4, "text", startPageKey(), true);   // the missing ".rtf"
        expect(13, "13", 4, "text", startPageKey(), true);
        // The file one byte larger and the missing page have no row at all, so the next item is
        // already a page.
        expect(14, "~.bin", 1, "bin", "", false);  // exactly 1,048,576 bytes
        // Page keys other than the start page's differ from run to run. They are read here,
        // checked for their form below and then used to follow the links.
        const QString keyC = items[15].key, keyB = items[17].key;
        // Linked pages are finished before the page that links to them: A waits for B and B for C,
        // which gives C, B, A. The memo is caption, "|" and page memo, so a page without a memo
        // ends in the bar.
        expect(15, "~.pg", 129, "pg", "页C|", true);
        expect(16, keyC + ".1", 257, "pgimg", "", false);
        expect(17, "~.pg", 129, "pg", "页B|", true);
        expect(18, keyB + ".1", 257, "pgimg", "", false);
        expect(19, startPageKey(), 129, "pg", "页A|备注A", true);
        expect(20, startPageKey() + ".1", 257, "pgimg", "", false);

        const auto store = ext == ".pgst" ? sheetcraft::newQoStorage() : sheetcraft::newDbStorage2();
        ASSERT_TRUE(store->OpenIt(packageFile));
        EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("Header"))), "PagePackage");
        EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("Version"))), "1.0.0.0");
        EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("IsHighQuality"))), "0");
        EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("CanNotSaveAs"))), "False");
        EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("10"))), f.tag20);
        EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("12"))), "");
        // The RTF is expected as the rich text box writes it out again, not as the file's bytes,
        // so the expectation goes through the same control.
        pw::RichTextBox box;
        box.LoadFile(f.rtf);
        EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("13"))), box.TextRTF());
        EXPECT_EQ(store->GetItemBytes(pw::Variant(startPageKey() + ".1")).toBytes(), "thumbA");
        EXPECT_EQ(store->GetItemBytes(pw::Variant(items[9].key)).toBytes(), gifBytes());
        EXPECT_EQ(store->GetItemBytes(pw::Variant(QStringLiteral("8"))).toBytes(), gifBytes());
        store->CloseIt();

        // The references of the packed pages, read as the viewer reads them.
        const auto pa = f.packedPage(packageFile, startPageKey());
        ASSERT_TRUE(pa);
        // The file said "{A}"; the packed start page carries this fixed GUID instead.
        EXPECT_EQ(pa->GUID(), "{0F23E07F-2238-4828-B322-8B159BEB9EAE}");
        EXPECT_EQ(urlOf(pa, 0).value(), "4");
        // The source type still says file, although the value is now a package key.
        EXPECT_EQ(urlOf(pa, 0).SourceType(), sheetcraft::qoSrcFile);
        EXPECT_EQ(urlOf(pa, 4).value(), "8");
        EXPECT_EQ(linkOf(pa, 5).Url()->value(), items[9].key);
        EXPECT_EQ(linkOf(pa, 6).Action(), sheetcraft::qoSLANone);  // the tag lost its link
        EXPECT_EQ(linkOf(pa, 6).Url()->value(), "");
        EXPECT_EQ(linkOf(pa, 7).Action(), sheetcraft::qoSLANewPage);  // not LaunchAFile: unchanged
        EXPECT_EQ(linkOf(pa, 7).Url()->value(), f.d);
        EXPECT_EQ(linkOf(pa, 10).Url()->value(), items[14].key);
        // The large file's key is relative to the package, so the viewer
        // reads it as the copy in "Datas".
        const QString big = linkOf(pa, 11).Url()->value();
        EXPECT_TRUE(big.startsWith(f.root.path() + "/out/Datas/{") && big.endsWith(".bin")) << big.toStdString();
        EXPECT_EQ(QFile(big).size(), 1048577);
        // One file in the folder shows that the file of exactly 1,048,576 bytes was not copied out
        // as well.
        EXPECT_EQ(QDir(f.root.path() + "/out/Datas").entryList(QDir::Files).size(), 1);
        EXPECT_EQ(linkOf(pa, 12).Action(), sheetcraft::qoSLANone);  // the missing page
        EXPECT_EQ(linkOf(pa, 12).Url()->value(), "");
        EXPECT_EQ(linkOf(pa, 13).Url()->value(), keyB);
        const auto pb = f.packedPage(packageFile, keyB);
        ASSERT_TRUE(pb);
        // A linked page's own GUID is rewritten too, so that its key is that GUID plus ".pg".
        EXPECT_EQ(pb->GUID() + ".pg", keyB);
        EXPECT_EQ(urlOf(pb, 0).value(), "4");  // the shared picture's one key
        // B is written before A, yet its link back already holds A's final key: the start page's
        // key is fixed in advance.
        EXPECT_EQ(linkOf(pb, 1).Url()->value(), startPageKey());
        EXPECT_EQ(linkOf(pb, 2).Url()->value(), keyC);
        const auto pc = f.packedPage(packageFile, keyC);
        ASSERT_TRUE(pc);
        EXPECT_EQ(linkOf(pc, 0).Url()->value(), startPageKey());
        // The page files themselves are untouched.
        EXPECT_EQ(sheetcraft::modCreator::ReadPageFile(f.a, false)->Children()->Item(0)->Url()->value(),
                  f.dir + "/x.jpg");
    }
}

// How the search view reads a packed set: page memos "caption|memo", the
// thumbnail under the page key + ".1", and text items naming their page.
TEST(Pack, TheSearchViewsReadingHolds)
{
    PackSet f;
    ASSERT_EQ(f.pack(f.root.path() + "/s.pgst"), QString());
    const auto store = sheetcraft::newQoStorage();
    ASSERT_TRUE(store->OpenIt(f.root.path() + "/s/起始页.pgst"));
    QStringList tagPages, textPages;
    for (int32_t i = 0; i < store->ItemsCount(); ++i) {
        pw::Variant type, memo, category;
        store->OutPut(pw::Variant(i), type, memo, category);
        // The type is a set of bits. The tag's 12 passes both this test and the next, while a
        // plain text's 4 passes just the next.
        if (type.toLong() & sheetcraft::qoStITypeTag) tagPages << memo.toString();
        // The header items have type 4 as well, so the category is what keeps them out. That
        // leaves items 10 to 13, the four counted below.
        if (type.toLong() & sheetcraft::qoStITypeText && category.toString() == "text") textPages << memo.toString();
    }
    EXPECT_EQ(tagPages, QStringList{startPageKey()});
    EXPECT_EQ(textPages.size(), 4);
    const int32_t page = store->IndexOfItem(startPageKey());
    ASSERT_GE(page, 0);
    EXPECT_EQ(store->GetItemMemo(pw::Variant(page)).section(u'|', 0, 0), "页A");
    // Takes everything after the first bar, so a memo that itself contains "|" would come back
    // whole.
    EXPECT_EQ(store->GetItemMemo(pw::Variant(page)).section(u'|', 1), "备注A");
    EXPECT_EQ(store->GetItemBytes(pw::Variant(startPageKey() + ".1")).toBytes(), "thumbA");
    store->CloseIt();
}

// A picture keyed by its top-left colour lets the page show through there
// when its page is played from the package, whatever item type it became.
TEST(Pack, APackedPicturesKeyColourStaysSeeThrough)
{
    const QRgb yellow = qRgb(255, 255, 0), key = qRgb(0, 200, 0), ink = qRgb(0, 0, 200);
    // Both formats keep colours exactly, which a match on the key colour needs, and they end up
    // under different item types: 65 for PNG and 3 for BMP.
    for (const char* format : {"PNG", "BMP"}) {
        SCOPED_TRACE(format);
        ShellFixture f;
        // A square of ink on a ground of the key colour.
        QImage image(QSize(20, 20), QImage::Format_RGB32);
        image.fill(key);
        for (int y = 5; y < 15; ++y)
            for (int x = 5; x < 15; ++x) image.setPixel(x, y, ink);
        const QString file = f.root.filePath(QStringLiteral("keyed.") + QString::fromLatin1(format).toLower());
        ASSERT_TRUE(image.save(file, format));
        auto page = sheetcraft::modCreator::NewPage("{K}", "K", 100, 100, 0x00FFFF);
        // Page colours have red in the lowest byte, so 0x00FFFF is red 255, green 255, blue 0: the
        // yellow expected below.
        page->Image()->LetBackColor(0x00FFFF);
        auto p = pw::refCast<sheetcraft::Picture>(picture(file));
        ASSERT_TRUE(p);
        // The picture covers page pixels 20 to 39 both ways, and its ink, 5 to 14 in the image,
        // lands on 25 to 34. So (21,21) and (38,38) fall on the key ground and (30,30) on ink.
        p->SetRect(20, 20, 20, 20);
        p->LetClearMask(true);
        page->Children()->Add(p);
        const QString pageFile = f.root.filePath("K.pg");
        sheetcraft::modCreator::writePageFile(pageFile, page);

        f.shown->answers.push_back(dialogs::Answer::Yes);
        ASSERT_EQ(Pack(pageFile, f.root.filePath("k.pgst"), false), QString());
        const auto provider = sheetcraft::uiStatic()->DataProvider();
        ASSERT_TRUE(provider->LoadStorage(f.root.filePath("k/起始页.pgst")));
        const pw::Variant bytes = provider->Storage()->GetItemBytes(pw::Variant(startPageKey()));
        const auto packed = sheetcraft::modCreator::readPageBytes(bytes.toBytes(), pw::Variant(provider)).page;
        QImage shown;
        // Rendered while the storage is open, since the packed page's picture lives in the
        // package.
        if (packed) shown = pgtool::renderPage(packed);
        provider->Storage()->CloseIt();
        provider->LoadPath(pagewright::shell::values().dataRoot);
        // Checked after the provider is restored: a failing ASSERT leaves the test at once and
        // would otherwise leave the shared provider on this package.
        ASSERT_TRUE(packed);
        ASSERT_EQ(shown.size(), QSize(100, 100));
        EXPECT_EQ(shown.pixel(21, 21), yellow);
        EXPECT_EQ(shown.pixel(38, 38), yellow);
        EXPECT_EQ(shown.pixel(30, 30), ink);
    }
}

TEST(Pack, TheFlagsAndTheQuestion)
{
    PackSet f;
    // The question asks whether saving is allowed but the flag stores the opposite, so answering
    // No gives "True".
    ASSERT_EQ(f.pack(f.root.path() + "/q.pgst", true, dialogs::Answer::No), QString());
    const auto store = sheetcraft::newQoStorage();
    ASSERT_TRUE(store->OpenIt(f.root.path() + "/q/起始页.pgst"));
    EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("CanNotSaveAs"))), "True");
    EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("IsHighQuality"))), "1");
    store->CloseIt();
}

TEST(Pack, CapitalsAreAcceptedAndASecondRunWritesNothing)
{
    PackSet f;
    // The extension is matched without regard to case, and the package file itself gets the
    // lower-case form.
    ASSERT_EQ(f.pack(f.root.path() + "/X.PGST2"), QString());
    EXPECT_TRUE(QFileInfo(f.root.path() + "/X/起始页.pgst2").isFile());
    EXPECT_TRUE(QFileInfo(f.root.path() + "/X/Datas").isDir());
    const QDateTime before = QFileInfo(f.root.path() + "/X/起始页.pgst2").lastModified();
    EXPECT_EQ(f.pack(f.root.path() + "/X.PGST2"), "目标包目录已经存在，打包失败！");
    // An unchanged time shows that the refused second run did not rewrite the first package.
    EXPECT_EQ(QFileInfo(f.root.path() + "/X/起始页.pgst2").lastModified(), before);
    EXPECT_EQ(QDir(f.root.path() + "/X").entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(), 2);
}

TEST(Pack, EachFailureAnswersItsTextAndLeavesNothing)
{
    PackSet f;
    writeFile(f.dir + "/broken.pg", "not a page file at all");
    writeFile(f.dir + "/bad.rtf", "this is not rich text");
    auto linksBroken = sheetcraft::modCreator::NewPage("{E}", "E", 100, 100, 0);
    // The start page itself is sound. The broken file is met while following its link, so this
    // failure comes after packing has begun.
    linksBroken->Children()->Add(hotLink(sheetcraft::qoSLALaunchAFile, f.dir + "/broken.pg"));
    const QString brokenStart = f.write("set/E.pg", linksBroken);
    auto badRtf = sheetcraft::modCreator::NewPage("{F}", "F", 100, 100, 0);
    badRtf->Children()->Add(text(f.dir + "/bad.rtf", true));
    const QString badRtfStart = f.write("set/F.pg", badRtf);
    // An ordinary file where a parent folder is needed, so the folder below it cannot be created.
    writeFile(f.root.path() + "/plainfile", "x");

    const struct {
        const char* name;
        QString start, target, answerStart;
        QString leftBehind;  // the folder that must not exist afterwards
    } rows[] = {
        {"unknown extension", f.a, f.root.path() + "/u.zip",
         "创建打包目录不成功，打包失败！\r\n打包文件的扩展名必须是 .pgst 或 .pgst2", f.root.path() + "/u"},
        {"missing start page", f.dir + "/none.pg", f.root.path() + "/m.pgst",
         "当前起始页面不存在，请重新选择起始页面！", f.root.path() + "/m"},
        {"target folder cannot be made", f.a, f.root.path() + "/plainfile/t.pgst",
         "创建打包目录不成功，打包失败！\r\n", f.root.path() + "/plainfile/t"},
        {"a page that cannot be read", brokenStart, f.root.path() + "/e.pgst", kFailed, f.root.path() + "/e"},
        {"an .rtf that is not RTF", badRtfStart, f.root.path() + "/r.pgst2", kFailed, f.root.path() + "/r"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        f.shown->answers.push_back(dialogs::Answer::Yes);
        bool added = false;
        const QString answer = Pack(r.start, r.target, false, [&](const QString&) { added = true; });
        EXPECT_TRUE(answer.startsWith(r.answerStart)) << answer.toStdString();
        // An expected text ending in a line break is followed by a reason, which must not be
        // empty. The other rows already hold their full wording.
        if (r.answerStart.endsWith(u'\n')) EXPECT_GT(answer.size(), r.answerStart.size());
        EXPECT_FALSE(QFileInfo::exists(r.leftBehind));
        // The callback announces a finished package, so a failed run must not call it.
        EXPECT_FALSE(added);
        EXPECT_EQ(sheetcraft::uiStatic()->Mode(), sheetcraft::qoUINormal);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// A package file that cannot be made (its path one step too long for the
// system, though its folder is not) or written (a file-size limit smaller
// than the package): each answers its text and leaves no folder and no
// half-written package behind.
TEST(Pack, AStoreThatCannotBeMadeOrWrittenLeavesNothing)
{
    PackSet f;
    // The fixed seed gives the same bytes on each run. Random bytes hardly compress, so the
    // package stays well above the 262,144-byte limit used below, while 600,000 is still small
    // enough to be stored inside it.
    QRandomGenerator random(92);
    QByteArray blob(600000, Qt::Uninitialized);
    for (char& c : blob) c = char(random.bounded(256));
    writeFile(f.dir + "/blob.bin", blob);
    auto page = sheetcraft::modCreator::NewPage("{G}", "G", 100, 100, 0);
    page->Children()->Add(hotLink(sheetcraft::qoSLALaunchAFile, f.dir + "/blob.bin"));
    const QString start = f.write("set/G.pg", page);

    // A folder whose path leaves no room for "/起始页.pgst" (15 bytes) within
    // the system's 4,096, while "/Datas" still fits.
    QString deep = f.root.path();
    while (QFile::encodeName(deep).size() < 4096 - 15 - 200) deep += u'/' + QString(190, u'd');
    // Creates the parent alone; the last folder is left for Pack to make and to remove again.
    QDir().mkpath(deep);
    // The folder's path comes to 4,081 bytes whatever the root's length. "/Datas" brings it to
    // 4,087, which fits; "/起始页.pgst" brings it to 4,096, which does not, because the limit
    // includes the terminating zero. The filler name is 9 to 199 characters, within the limit for
    // one path component.
    const QString tooLong = deep + u'/' + QString(4096 - 15 - QFile::encodeName(deep).size() - 1, u'p');
    // These two confirm the lengths first, so a wrong set-up is not mistaken for a fault in Pack.
    ASSERT_LT(QFile::encodeName(tooLong + "/Datas").size(), 4096);
    ASSERT_GE(QFile::encodeName(tooLong + "/起始页.pgst").size(), 4096);
    for (const QString& ext : {QStringLiteral(".pgst"), QStringLiteral(".pgst2")}) {
        SCOPED_TRACE(ext.toStdString());
        f.shown->answers.push_back(dialogs::Answer::Yes);
        const QString answer = Pack(start, tooLong + ext, false, [](const QString&) { ADD_FAILURE(); });
        EXPECT_TRUE(answer.startsWith("创建打包文件不成功，打包失败！\r\n")) << answer.toStdString();
        EXPECT_GT(answer.size(), QString("创建打包文件不成功，打包失败！\r\n").size());
        EXPECT_FALSE(QFileInfo::exists(tooLong));
        EXPECT_EQ(sheetcraft::uiStatic()->Mode(), sheetcraft::qoUINormal);
    }

    // No file of this process may grow past 256 KiB while it packs.
    struct FileSizeLimit {
        rlimit before{};
        void (*previous)(int) = nullptr;
        FileSizeLimit()
        {
            getrlimit(RLIMIT_FSIZE, &before);
            // By default this signal ends the process. Ignored, it lets the oversized write return
            // an error that Pack can report, so it is set before the limit drops.
            previous = std::signal(SIGXFSZ, SIG_IGN);
            rlimit small = before;
            // The soft limit alone is lowered; the hard limit stays, which lets the destructor
            // raise it again without special rights.
            small.rlim_cur = 256 * 1024;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        ~FileSizeLimit()
        {
            // Undone in reverse order: the limit is lifted while the signal is still ignored.
            setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, previous);
        }
    };
    for (const QString& ext : {QStringLiteral(".pgst"), QStringLiteral(".pgst2")}) {
        SCOPED_TRACE(ext.toStdString());
        f.shown->answers.push_back(dialogs::Answer::Yes);
        QString answer;
        {
            // The limit covers the whole process, so it lasts for the call alone and is gone
            // before the checks below write any output.
            FileSizeLimit limit;
            answer = Pack(start, f.root.path() + "/full" + ext, false, [](const QString&) { ADD_FAILURE(); });
        }
        EXPECT_TRUE(answer.startsWith(kFailed)) << answer.toStdString();
        EXPECT_GT(answer.size(), kFailed.size());
        EXPECT_FALSE(QFileInfo::exists(f.root.path() + "/full"));
        EXPECT_EQ(sheetcraft::uiStatic()->Mode(), sheetcraft::qoUINormal);
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    }
}

// A recording explorer in place of the project explorer.
struct RecordingFolderView : pagewright::shell::FolderView {
    // Borrowed from the test, whose list must outlive the view.
    QStringList* added;
    explicit RecordingFolderView(QStringList* list) : added(list) {}
    void Init(QTreeWidget*, pagewright::shell::KeyedImageList*, pw::widgets::CommandBar*, const QString&, int32_t,
              int32_t, bool) override
    {
    }
    void LoadPath(const QString&) override {}
    void AddFile(const QString& sFile) override { *added << sFile; }
};

// Drives the command from the window's handler to the finished file: the target comes from the
// save dialog, the save-as question is answered, and the new package is passed to the explorer.
TEST(Pack, TheExplorersPackCommandPacksWithHighQualityAndAddsThePackage)
{
    QStringList added;
    // The maker is set before the fixture exists, so the window gets the recording view when it
    // loads. It captures the list by reference.
    pagewright::shell::setFolderViewMaker([&] { return std::make_unique<RecordingFolderView>(&added); });
    {
        PackSet f;
        pagewright::shell::laterDialogs() = {};
        f.load();
        f.shown->saveResult.file = f.root.path() + "/explorer.pgst";
        f.shown->answers.push_back(dialogs::Answer::Yes);
        f.window->mFolderView_CompileFile(f.a);
        const QString packageFile = f.root.path() + "/explorer/起始页.pgst";
        EXPECT_EQ(added, QStringList{packageFile});
        // The last message is the one to check, since the save-as question is shown before it.
        EXPECT_EQ(f.shown->messages.back().text, "打包完毕");
        const auto store = sheetcraft::newQoStorage();
        ASSERT_TRUE(store->OpenIt(packageFile));
        EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("IsHighQuality"))), "1");
        EXPECT_EQ(store->GetItemText(pw::Variant(QStringLiteral("CanNotSaveAs"))), "False");
        store->CloseIt();
        // The window goes while the list its view writes to is still alive.
        f.window.reset();
    }
    // The maker is global and refers to a local list, so it must be removed before this test
    // returns.
    pagewright::shell::setFolderViewMaker(nullptr);
}

}  // namespace
}  // namespace shelltest
