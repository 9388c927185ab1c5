// Component pages of a page from the remote file store: fetched through the
// page's pool once per designer, entered into the component cache, with the
// host window disabled while the fetch waits.

#include "../FakeFileStore.h"
#include "DesignerEdit.h"

#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include "TestFiles.h"

#include <QTemporaryDir>
#include <QTimer>

using namespace designertest;

namespace {

struct RemoteComponents : DesignerEdit {
    fakestore::Installed fake;
    QTemporaryDir cache;
    pw::Ref<DataProvider> provider = pw::makeRef<DataProvider>();
    pw::Ref<Page> comp = emptyPage("Comp", 300, 200);

    RemoteComponents()
    {
        provider->SetRemoteFileGetPool(modCreator::NewRemoteFileGetPool(QString(), cache.path(), u"h"_qs, 1));
        comp->Children()->Add(textObject("X", 10, 10, 100, 30));
        QTemporaryDir scratch;
        modCreator::writePageFile(scratch.filePath("c.pg"), comp);
        fake.store().put(u"parts\\c.pg"_qs, testsupport::fileBytes(scratch.filePath("c.pg")));
    }
    // A page in Url mode holding an instance of the component named.
    pw::Ref<Page> pageWithInstance(const QString& url)
    {
        auto p = emptyPage("P");
        auto instance = groupObject("I", 50, 60, 300, 200);
        instance->LetTemplete(comp->GUID());
        instance->SetUrl(modCreator::NewUrl(qoSrcFile, url));
        p->Children()->Add(instance);
        p->SetDataProvider(provider);
        return p;
    }
    int instancesOfX()
    {
        int count = 0;
        std::function<void(const pw::Ref<layerdeck::qoLayer>&)> walk = [&](const pw::Ref<layerdeck::qoLayer>& l) {
            for (const auto& child : l->Children()->snapshot()) {
                const auto o = pw::refCast<IWSObject>(child->TagVariant().toObject());
                if (o && o->Name() == u"X"_qs) ++count;
                walk(child);
            }
        };
        walk(ui->Layer());
        return count;
    }
};

}  // namespace

TEST_F(RemoteComponents, AnInstanceShowsTheFetchedComponentAndAnInsertTakesItFromTheCache)
{
    std::vector<bool> enabled;
    fake.store().delayMs[u"parts\\c.pg"_qs] = 150;
    QTimer::singleShot(60, [&] { enabled.push_back(host->window()->enabled()); });
    load(pageWithInstance(u"parts\\c.pg"_qs), qoView);
    EXPECT_EQ(enabled, std::vector<bool>{false});
    EXPECT_TRUE(host->window()->enabled());
    EXPECT_EQ(instancesOfX(), 1);
    EXPECT_EQ(ui->TemplateCache().TemplateCacheCount(), 1);
    // A second instance of the same Url comes from the cache.
    EXPECT_TRUE(ui->InsertComponent(ui->Layer(), u"parts\\c.pg"_qs, 0, 0));
    EXPECT_EQ(instancesOfX(), 2);
    EXPECT_EQ(fake.store().callCount(), 1);
}

TEST_F(RemoteComponents, RefusedNamesFetchNothing)
{
    for (const QString& url : {u"..\\x.pg"_qs, u"C:\\x.pg"_qs}) {
        load(pageWithInstance(url), qoView);
        EXPECT_EQ(instancesOfX(), 0);
        EXPECT_FALSE(ui->InsertComponent(ui->Layer(), url, 0, 0));
    }
    EXPECT_EQ(fake.store().callCount(), 0);
}

TEST_F(RemoteComponents, ADestroyDuringTheFetchEndsTheLoadAfterTheWait)
{
    fake.store().delayMs[u"parts\\c.pg"_qs] = 150;
    QTimer::singleShot(50, [&] { ui->Destroy(); });
    load(pageWithInstance(u"parts\\c.pg"_qs), qoView);
    EXPECT_FALSE(ui->Page());
    EXPECT_TRUE(host->window()->enabled());
    // An insert whose fetch sees a Destroy ends too.
    ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list));
    load(pageWithInstance(u"none.pg"_qs), qoEdit);
    QTimer::singleShot(50, [&] { ui->Destroy(); });
    EXPECT_FALSE(ui->InsertComponent(ui->Layer(), u"parts\\c.pg"_qs, 0, 0));
    EXPECT_FALSE(ui->Page());
}
