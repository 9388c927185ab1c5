// The picture of a remote page: the missing mark, its fetch through the
// page's pool, and the redraw when the copy arrives.

#include "FakeFileStore.h"
#include "GuiApp.h"
#include "HookFixtures.h"
#include "TestFiles.h"

#include "keelbase/runtime/StopWait.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/RemoteNames.h"
#include "sheetcraft/model/modCreator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheetcraft;
using namespace sctest;
using layerdeck::qoLayer;

namespace {

using fakestore::pumpFor;
using fakestore::pumpUntil;

// The recorded drawing of the mark has "object" where that of a fetched picture has the path of
// its copy, which is how the tests tell the two apart.
const QString kRemoteMark = u"1/after 5(object,0,0,14,16,0,0,0)"_qs;

// Drawing a picture whose file is not at hand records the mark and asks the page's pool for the
// file. When the fetch ends, the picture's Url is changed to the cached copy and its layer is
// drawn again. The tests hold a fetch pending by delaying or blocking its name in the fake store,
// then pump until the picture is no longer pending.
class RemotePicture : public ::testing::Test {
protected:
    // The pool has to exist before the designer is made, since newDesigner hands it to the page's
    // provider.
    RemotePicture()
    {
        paintwell::mGDIPlus::StartGdiPlus();
        pool = modCreator::NewRemoteFileGetPool(QString(), cache.path(), u"h"_qs, 1);
        designer = newDesigner();
        fake.store().put(u"a.png"_qs, "not decoded by the recording");
    }
    ~RemotePicture() override { paintwell::mGDIPlus::StopGdiPlus(); }

    // Each designer made here gets the same pool, so their pictures share its workers and its
    // cache folder.
    pw::Ref<TestDesigner> newDesigner()
    {
        auto d = pw::makeRef<TestDesigner>(qoView);
        d->Page()->DataProvider()->SetRemoteFileGetPool(pool);
        return d;
    }
    pw::Ref<Picture> picture(const QString& value)
    {
        auto p = pw::makeRef<Picture>();
        p->Url()->Init(qoSrcFile, value);
        return p;
    }
    // Places and draws the picture on a new layer of the designer.
    pw::Ref<qoLayer> draw(const pw::Ref<Picture>& p, const pw::Ref<TestDesigner>& d)
    {
        // The size 50 by 40 comes back in the record of a drawn picture, as in "0,0,50,40".
        auto layer = d->place(p, 50, 40);
        d->RedrawLayer(layer);
        return layer;
    }
    // Asks the pool for the path, so the expectations follow its naming of copies.
    QString cachePathOf(const QString& name) { return pool->cacheFileOf(name); }

    testsupport::ScopedGuiApp app;
    fakestore::Installed fake;
    QTemporaryDir cache;
    pw::Ref<RemoteFileGetPool> pool;
    pw::Ref<TestDesigner> designer;
};

}  // namespace

TEST_F(RemotePicture, AnInvalidPictureShowsTheMarkAndFetchesOnceThenDrawsTheCopy)
{
    auto p = picture(u"a.png"_qs);
    // The delay keeps the fetch pending across both drawings, so the second one meets a fetch
    // under way.
    fake.store().delayMs[u"a.png"_qs] = 30;
    auto layer = draw(p, designer);
    EXPECT_EQ(recorded(*layer), QStringList{kRemoteMark});
    ASSERT_TRUE(p->IsFetchPending());
    designer->RedrawLayer(layer);  // a second drawing starts none
    // Counted after the drawing by hand, so the one added later is the redraw caused by the
    // arriving copy.
    const int redrawsBefore = designer->redraws;
    ASSERT_TRUE(pumpUntil([&] { return !p->IsFetchPending(); }));
    EXPECT_EQ(fake.store().callCount(), 1);
    EXPECT_EQ(p->Url()->SourceType(), qoSrcFile);
    EXPECT_EQ(p->Url()->value(), cachePathOf(u"a.png"_qs));
    EXPECT_TRUE(p->IsValid());
    // Swapping the name for the cache path does not count as an edit of the picture.
    EXPECT_FALSE(p->IsChanged());
    EXPECT_EQ(designer->redraws, redrawsBefore + 1);
    EXPECT_EQ(designer->ws_->calls.filter(u"Layout2"_qs).size(), 1);
    EXPECT_EQ(recorded(*layer), QStringList{u"1/after 5(%1,0,0,50,40,0,0,-2)"_qs.arg(cachePathOf(u"a.png"_qs))});
}

TEST_F(RemotePicture, AFailedFetchLeavesTheMarkAndTheNextDrawingFetchesAgain)
{
    auto p = picture(u"missing.png"_qs);
    auto layer = draw(p, designer);
    ASSERT_TRUE(pumpUntil([&] { return !p->IsFetchPending(); }));
    // The original name stays in the Url after a failure, so the next drawing can ask for the same
    // file again.
    EXPECT_EQ(p->Url()->value(), "missing.png");
    EXPECT_EQ(recorded(*layer), QStringList{kRemoteMark});
    EXPECT_EQ(designer->ws_->calls.filter(u"Layout2"_qs).size(), 0);
    designer->RedrawLayer(layer);
    EXPECT_TRUE(p->IsFetchPending());
    ASSERT_TRUE(pumpUntil([&] { return !p->IsFetchPending(); }));
    // One call for each drawing: a failure is not remembered.
    EXPECT_EQ(fake.store().callCount(), 2);
}

TEST_F(RemotePicture, APictureFollowsOnlyItsOwnFetch)
{
    fake.store().blocking.insert(u"a.png"_qs);
    auto p = picture(u"a.png"_qs);
    draw(p, designer);
    const pw::Ref<RemoteFileGet> worker = p->RemoteGet();
    ASSERT_TRUE(worker);
    // Another fetch's Over on the same worker.
    pw::Args args{pw::Variant(worker->Key()), pw::Variant(u"b.png"_qs), pw::Variant(cachePathOf(u"a.png"_qs)),
                  pw::Variant(int32_t(0)), pw::Variant(QString())};
    // The event has the key of the picture's own worker and the path of its own copy; the name
    // b.png is what marks it as another fetch's. Taking it would end the pending state too early.
    worker->eventSource().raise(u"Over"_qs, args);
    EXPECT_TRUE(p->IsFetchPending());
    EXPECT_EQ(p->Url()->value(), "a.png");
    // A cancelled fetch returns it to idle.
    pool->CancelAll();
    // Checked without pumping: CancelAll has already ended the pending state when it returns.
    EXPECT_FALSE(p->IsFetchPending());
    EXPECT_EQ(p->Url()->value(), "a.png");
}

TEST_F(RemotePicture, TwoPicturesOfOneFileShareOneFetchAndEachLetsGoOfItsOwn)
{
    // Long enough for the first picture to be destroyed while the shared fetch is still running.
    fake.store().delayMs[u"a.png"_qs] = 100;
    auto first = picture(u"a.png"_qs), second = picture(u"a.png"_qs);
    // The first on a layer that does not hold it, so it can end while pending.
    auto bare = designer->root_->AppendChild(u"{bare}"_qs, 0, 0, 50, 40, false);
    first->DrawOnUI(pw::Ref<pw::Object>(designer), bare, qoView);
    draw(second, designer);
    const pw::Ref<RemoteFileGet> worker = first->RemoteGet();
    ASSERT_EQ(worker.get(), second->RemoteGet().get());
    // The count is read by adding a reference and giving it back on the next line, so the probe
    // changes nothing. It reads 3 here and 2 once the first picture has ended: one reference gone,
    // the one that picture held.
    EXPECT_EQ(worker->AddRef(), 3);
    worker->ReleaseRef();
    // The first picture ends while pending: only its own reference goes.
    first = nullptr;
    EXPECT_EQ(worker->AddRef(), 2);
    worker->ReleaseRef();
    ASSERT_TRUE(pumpUntil([&] { return !second->IsFetchPending(); }));
    EXPECT_EQ(second->Url()->value(), cachePathOf(u"a.png"_qs));
    EXPECT_EQ(worker->ReleaseRef(), 0);
    EXPECT_EQ(fake.store().callCount(), 1);
}

TEST_F(RemotePicture, AGoneDesignerOrLayerIsNotCalledAndTheUrlIsStillSet)
{
    // The delay lets the inner block end, and the designer with it, before the copy arrives.
    fake.store().delayMs[u"a.png"_qs] = 50;
    // The designer goes before the end.
    auto p = picture(u"a.png"_qs);
    {
        auto gone = newDesigner();
        draw(p, gone);
    }
    ASSERT_TRUE(pumpUntil([&] { return !p->IsFetchPending(); }));
    EXPECT_EQ(p->Url()->value(), cachePathOf(u"a.png"_qs));
    // The layer is taken out of the designer's tree.
    auto q = picture(u"a.png"_qs);
    // The store now holds other bytes than the copy that the first half left in the cache.
    fake.store().put(u"a.png"_qs, "changed", QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC));
    auto layer = draw(q, designer);
    // The local reference keeps the layer object alive, so what is tested is a layer outside the
    // tree, not a destroyed one.
    designer->root_->Children()->Remove(pw::Variant(layer->Name()));
    const int redraws = designer->redraws;
    ASSERT_TRUE(pumpUntil([&] { return !q->IsFetchPending(); }));
    EXPECT_EQ(q->Url()->value(), cachePathOf(u"a.png"_qs));
    EXPECT_EQ(designer->redraws, redraws);
    EXPECT_EQ(designer->ws_->calls.filter(u"Layout2"_qs).size(), 0);
}

TEST_F(RemotePicture, NamesThatStartNoFetch)
{
    // The page background.
    auto background = picture(u"a.png"_qs);
    // Being the tag of the root layer is what makes this picture the background.
    designer->root_->LetTagVariant(pw::Variant(pw::Ref<pw::Object>(background)));
    background->DrawOnUI(pw::Ref<pw::Object>(designer), designer->root_, qoView);
    EXPECT_FALSE(background->IsFetchPending());
    // An empty name, one that climbs out of its folder and one with a control character all show
    // the mark and ask for nothing.
    for (const QString& value : {QString(), u"..\\x.png"_qs, u"a\tb.png"_qs}) {
        auto p = picture(value);
        auto layer = draw(p, designer);
        EXPECT_EQ(recorded(*layer), QStringList{kRemoteMark});
        EXPECT_FALSE(p->IsFetchPending()) << value.toStdString();
    }
    // No worker was made, so none of these names reached the pool as a request.
    EXPECT_EQ(pool->Count(), 0);
}

TEST_F(RemotePicture, ARemotePageNamesNoLocalFileOutsideTheCache)
{
    auto secret = picture(u"/home/x/secret.png"_qs);
    auto layer = draw(secret, designer);
    EXPECT_EQ(recorded(*layer), QStringList{kRemoteMark});
    EXPECT_FALSE(secret->IsFetchPending());
    const QString copy = cachePathOf(u"a.png"_qs);
    // The copy is put in place by hand, so it can be drawn with no fetch. A full path inside the
    // cache has to stay usable, because a fetched picture's Url holds just that.
    testsupport::writeFileBytes(copy, "x");
    auto cached = picture(copy);
    layer = draw(cached, designer);
    EXPECT_EQ(recorded(*layer), QStringList{u"1/after 5(%1,0,0,50,40,0,0,-2)"_qs.arg(copy)});
    EXPECT_EQ(pool->Count(), 0);
}

TEST_F(RemotePicture, ClonesAndRebirthNeverCopyTheFetch)
{
    // Blocked so that the fetch is still pending when the picture is cloned and reborn.
    fake.store().blocking.insert(u"a.png"_qs);
    auto p = picture(u"a.png"_qs);
    draw(p, designer);
    auto clone = pw::refCast<Picture>(p->Clone(true));
    EXPECT_FALSE(clone->IsFetchPending());
    auto reborn = pw::makeRef<Picture>();
    reborn->Rebirth(p);
    EXPECT_FALSE(reborn->IsFetchPending());
    // Ends the blocked call before the fixture is taken down.
    pool->CancelAll();
}
