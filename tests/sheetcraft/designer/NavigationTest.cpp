/*
 * Drives navigation on a designer with a fake window: what enters the history, which targets load
 * a page, and how a preview takes further pages from a package. The history is a list handed to
 * the designer, with a number in slot 0 and the entries from slot 1 on; the designer writes into
 * that same list, so the tests read it back directly. For the preview an in-memory store stands in
 * for the package, behind a data provider set on the shown page. A refused target shows in the
 * designer still holding the very same page object.
 */
#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"

#include "MessageDriver.h"
#include "TestSupport.h"

#include "keelbase/core/ArrayList.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "keelbase/core/ThreadState.h"

#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// Page items of a package by name.
class PackagePages : public IDataStorage {
public:
    // An unknown name gives an empty byte array and no error, which is what the request for
    // missing.pg meets.
    pw::Variant GetItemBytes(const pw::Variant& index) override
    {
        return pw::Variant::fromBytes(items.value(index.toString()));
    }
    QMap<QString, QByteArray> items;
};

QByteArray pageItemBytes(const pw::Ref<pw::Object>& root)
{
    const pw::Variant v = keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Serialize2(root);
    return v.isByteArray() ? v.toBytes() : QByteArray();
}

// Members are built in the order written, so the host exists before the designer that takes it.
// The destructor's body runs before any member goes, so the designer is destroyed while host and
// driver still live.
struct NavDesigner {
    testsupport::MessageDriver driver;
    pw::Ref<TestHost> host = TestHost::onFakeWindow(400, 300);
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    ~NavDesigner() { ui->Destroy(); }
};

QStringList historyOf(keelbase::ArrayList& h)
{
    QStringList out;
    for (int32_t i = 0; i < h.Count(); ++i) out << h.Item(i).toString();
    return out;
}

// A page passed as an object is logged under its GUID, so guid B shows up in the history as B.pg.
pw::Ref<Page> pageWithGuid(const QString& guid)
{
    auto page = emptyPage("P");
    page->LetGUID(guid);
    return page;
}

}  // namespace

TEST(DesignerHistory, LoadsAppendAndTheListKeepsItsFirstPageAndThirtyEntries)
{
    NavDesigner d;
    auto history = pw::makeRef<keelbase::ArrayList>();
    history->Add(pw::Variant(int32_t(1)));
    history->Add(pw::Variant(QStringLiteral("A.pg")));
    d.ui->SetHistory(history);
    d.ui->Navigate(pw::Variant(pw::Ref<pw::Object>(pageWithGuid("B"))), qoView);
    EXPECT_EQ(historyOf(*history), (QStringList{"2", "A.pg", "B.pg"}));
    // Loading the same page again adds a second entry; repeats are not folded together.
    d.ui->Navigate(pw::Variant(pw::Ref<pw::Object>(pageWithGuid("B"))), qoView);
    EXPECT_EQ(historyOf(*history), (QStringList{"3", "A.pg", "B.pg", "B.pg"}));

    history->Clear();
    QStringList full{"30", "A.pg"};
    history->Add(pw::Variant(int32_t(30)));
    history->Add(pw::Variant(QStringLiteral("A.pg")));
    // Fills the list to its limit, one number and thirty entries. The entry e2 is left out of the
    // expected list because the next load pushes it out: slot 1 keeps A.pg, slot 2 falls away and
    // N.pg goes to the end, so the count stays at 31.
    for (int i = 2; i <= 30; ++i) {
        history->Add(pw::Variant(QStringLiteral("e%1").arg(i)));
        if (i > 2) full << QStringLiteral("e%1").arg(i);
    }
    d.ui->Navigate(pw::Variant(pw::Ref<pw::Object>(pageWithGuid("N"))), qoView);
    full << "N.pg";
    EXPECT_EQ(historyOf(*history), full);
    EXPECT_EQ(history->Count(), 31);
}

TEST(DesignerHistory, ReLogLogsOnlyWhatAStoppedLogLeftOut)
{
    NavDesigner d;
    auto history = pw::makeRef<keelbase::ArrayList>();
    history->Add(pw::Variant(int32_t(1)));
    history->Add(pw::Variant(QStringLiteral("A.pg")));
    d.ui->SetHistory(history);
    d.ui->Navigate(pw::Variant(pw::Ref<pw::Object>(pageWithGuid("B"))), qoView);
    // The load was logged already, so this call must not add B.pg a second time.
    d.ui->ReLogHistroy();
    EXPECT_EQ(historyOf(*history), (QStringList{"2", "A.pg", "B.pg"}));
    // While logging is stopped the page still loads, but the list keeps its 3 items until
    // ReLogHistroy adds the missing entry.
    d.ui->LetStopLogHistroy(true);
    d.ui->Navigate(pw::Variant(pw::Ref<pw::Object>(pageWithGuid("C"))), qoView);
    EXPECT_EQ(history->Count(), 3);
    d.ui->ReLogHistroy();
    EXPECT_EQ(historyOf(*history), (QStringList{"3", "A.pg", "B.pg", "C.pg"}));
}

TEST(DesignerNavigation, LastPageUrlsStartsAsAnEmptyList)
{
    NavDesigner d;
    const pw::Ref<keelbase::ArrayList> urls = d.ui->LastPageUrls();
    ASSERT_TRUE(urls);
    EXPECT_EQ(urls->Count(), 0);
    // A second call returns the same list, not a new empty one.
    EXPECT_EQ(d.ui->LastPageUrls(), urls);
}

TEST(DesignerNavigation, OnlyAPageOrAPageFileLoadsAndNeverAsAPreview)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("next.pg");
    modCreator::writePageFile(file, emptyPage("FromFile"));
    const QString notAPage = dir.filePath("notes.txt");
    {
        QFile f(notAPage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a page");
    }
    NavDesigner d;
    const pw::Ref<Page> shown = emptyPage("Shown");
    // The test starts inside a preview, so that the successful navigation at the end can be seen
    // to leave it.
    d.ui->LoadPage(shown, qoView, true, {}, -1, -1);
    ASSERT_TRUE(d.ui->IsPreplay());
    struct Case {
        const char* what;
        pw::Variant url;
    };
    // None of these may replace the shown page. A file called next.pg does exist in the temporary
    // folder, so the relative path is refused although its name fits.
    const Case ignored[] = {
        {"Nothing", pw::Variant(pw::Ref<pw::Object>())},
        {"a number", pw::Variant(int32_t(3))},
        {"another object", pw::Variant(pw::Ref<pw::Object>(textObject("T")))},
        {"not a page file", pw::Variant(notAPage)},
        {"a relative path", pw::Variant(QStringLiteral("next.pg"))},
        {"a drive path", pw::Variant(QStringLiteral("E:\\docs\\next.Pg"))},
    };
    for (const Case& c : ignored) {
        d.ui->Navigate(c.url, qoView);
        EXPECT_EQ(d.ui->Page(), shown) << c.what;
    }
    d.ui->Navigate(pw::Variant(file), qoView);
    ASSERT_TRUE(d.ui->Page());
    EXPECT_EQ(d.ui->Page()->Caption(), "FromFile");
    EXPECT_FALSE(d.ui->IsPreplay());
    EXPECT_EQ(d.host->Caption(), "FromFile");
}

TEST(DesignerNavigation, PreplayLoadsPackagePagesOnlyThroughThePageReader)
{
    NavDesigner d;
    auto store = pw::makeRef<PackagePages>();
    auto provider = pw::makeRef<DataProvider>();
    provider->useOpenedStorage(store);
    auto next = emptyPage("Next");
    next->LetGUID("{next}");
    // One good page and two bad items: text.pg is a whole stream that holds no page, and
    // damaged.pg is a page cut off after 40 bytes.
    store->items.insert("{next}.pg", pageItemBytes(next));
    store->items.insert("text.pg", pageItemBytes(textObject("T")));
    store->items.insert("damaged.pg", pageItemBytes(next).left(40));

    // A page from a file: no package to take pages from.
    const pw::Ref<Page> fromFile = emptyPage("File");
    d.ui->LoadPage(fromFile, qoView, true, {}, -1, -1);
    d.ui->Preplay("{next}.pg");
    EXPECT_EQ(d.ui->Page(), fromFile);

    const pw::Ref<Page> shown = emptyPage("Shown");
    shown->SetDataProvider(provider);
    d.ui->LoadPage(shown, qoView, true, {}, -1, -1);
    for (const char* refused : {"text.pg", "damaged.pg", "missing.pg"}) {
        d.ui->Preplay(refused);
        EXPECT_EQ(d.ui->Page(), shown) << refused;
    }
    d.ui->Preplay("{next}.pg");
    ASSERT_NE(d.ui->Page(), shown);
    EXPECT_EQ(d.ui->Page()->Caption(), "Next");
    // The new page takes over the provider of the one before it, so the preview can go on from
    // there to further pages of the package.
    EXPECT_EQ(d.ui->Page()->DataProvider(), provider);
    EXPECT_TRUE(d.ui->IsPreplay());
    EXPECT_EQ(d.ui->EditMode(), qoView);
}
