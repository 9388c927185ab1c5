// Objects and pages read back from their layers: rectangles, lock bits,
// files of pictures held in memory, and object trees under the tree rule.

#include "DesignerEdit.h"

#include "keelbase/core/ArrayList.h"
#include "platform/Error.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace designertest;

namespace {

struct ReadBack : DesignerEdit {
    pw::Ref<IWSObject> readFromLy(const QString& name, bool saveIt, bool children)
    {
        return iwsObjectStatic()->ReadFromLy(pw::Ref<pw::Object>(ui), layer(name), saveIt, children);
    }
    QString namesOf(const pw::Ref<WsObjects>& list)
    {
        QStringList out;
        for (int32_t i = 0; list && i < list->Count(); ++i) out << list->Item(i)->Name();
        return out.join(u',');
    }
};

// Groups G1 (texts a, b) and G2 (text c, group G3 holding text d).
pw::Ref<Page> groupedPage()
{
    auto p = emptyPage(QStringLiteral("P"));
    auto g1 = groupObject("G1", 10, 10, 300, 200);
    g1->Children()->Add(textObject("a", 0, 0, 50, 20));
    g1->Children()->Add(textObject("b", 60, 0, 50, 20));
    auto g2 = groupObject("G2", 400, 10, 300, 200);
    g2->Children()->Add(textObject("c", 0, 0, 50, 20));
    auto g3 = groupObject("G3", 0, 50, 200, 100);
    g3->Children()->Add(textObject("d", 0, 0, 50, 20));
    g2->Children()->Add(g3);
    p->Children()->Add(g1);
    p->Children()->Add(g2);
    return p;
}

}  // namespace

TEST_F(ReadBack, LockBitsFollowTheLayerAndTheOtherBitsStay)
{
    struct Case {
        bool sizeLocked, positionLocked;
        int32_t before, after;
    };
    for (const Case c : {Case{true, false, 6, 5}, Case{false, false, 31, 28}, Case{false, false, 4, 4}}) {
        load();
        object("A")->LetLockMode(c.before);
        layer("A")->LetIsLockSize(c.sizeLocked);
        layer("A")->LetIsLockPosition(c.positionLocked);
        EXPECT_EQ(readFromLy("A", false, false)->LockMode(), c.after) << c.before;
    }
}

TEST_F(ReadBack, RectangleGuidAndTagChecks)
{
    load();
    layer("B")->OffsetRgn(5, 7);
    layer("B")->SetSize(60, 30);
    EXPECT_EQ(readFromLy("B", false, false), object("B"));
    EXPECT_EQ(rect("B"), "205,17,60,30");
    // An empty GUID takes the layer's name.
    auto nameless = textObject("N");
    nameless->LetGUID({});
    layer("C")->SetTagVariant(pw::Variant(pw::Ref<pw::Object>(nameless)));
    EXPECT_EQ(readFromLy("C", false, false)->GUID(), "{C}");
    // A layer whose tag is no page object.
    layer("C")->SetTagVariant(pw::Variant(pw::Ref<pw::Object>(pw::makeRef<keelbase::ArrayList>())));
    EXPECT_EQ(testsupport::errorOf([&] { readFromLy("C", false, false); }), 13);
}

TEST_F(ReadBack, ChildrenFollowTheChildLayersAllTheWayDown)
{
    load(groupedPage());
    layer("G3")->LetIndex(0);  // G3 in front of c becomes behind it
    layer("d")->OffsetRgn(3, 4);
    const pw::Ref<IWSObject> g2 = readFromLy("G2", false, true);
    EXPECT_EQ(namesOf(g2->Children()), "G3,c");
    EXPECT_EQ(namesOf(object("G3")->Children()), "d");
    EXPECT_EQ(rect("d"), "3,4,50,20");
}

TEST_F(ReadBack, APictureHeldOnlyInMemoryIsWrittenToTheAutoFolder)
{
    QTemporaryDir dir;
    auto p = emptyPage(QStringLiteral("P"));
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(dir.path() + QStringLiteral("/data"));
    p->SetDataProvider(provider);
    auto picture = pictureObject("pic");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    picture->SetImage(pw::Picture::fromImage(image));
    picture->Url()->SetValue(qoSrcClipboard, {});
    picture->MarkChanged(true);
    p->Children()->Add(picture);
    load(p);
    readFromLy("pic", false, false);
    EXPECT_EQ(picture->Url()->SourceType(), qoSrcClipboard);
    readFromLy("pic", true, false);
    EXPECT_EQ(picture->Url()->SourceType(), qoSrcAutoFile);
    EXPECT_TRUE(picture->Url()->value().startsWith(provider->Autopath()));
    EXPECT_TRUE(QFileInfo(picture->Url()->value()).isFile());
}

TEST_F(ReadBack, AGroupsChildLayersBecomeItsChildrenInLayerOrder)
{
    load(groupedPage());
    layer("b")->LetIndex(0);
    ui->ReadData();
    EXPECT_EQ(namesOf(page->Children()), "G1,G2");
    EXPECT_EQ(namesOf(object("G1")->Children()), "b,a");
    EXPECT_EQ(page->Width(), 800);
}

TEST(PageReadBack, AnObjectDraggedIntoAnotherGroupReadsBackThere)
{
    struct Fixture : ReadBack {
        void TestBody() override {}
    } f;
    f.load(groupedPage());
    // The author moves c from G2 into G1 (in front of b); its object still
    // stands in G2's list.
    ASSERT_TRUE(f.layer("G1")->AppendChild2(f.layer("c"), 120, 0));
    ASSERT_EQ(f.layer("c")->Parent(), f.layer("G1"));
    f.ui->ReadData();
    EXPECT_EQ(f.namesOf(f.object("G1")->Children()), "a,b,c");
    EXPECT_EQ(f.namesOf(f.object("G2")->Children()), "G3");
    EXPECT_EQ(f.namesOf(f.page->Children()), "G1,G2");
}

TEST(PageReadBack, AFailedReadLeavesEveryListAsItWas)
{
    struct Fixture : ReadBack {
        void TestBody() override {}
    } f;
    // One object held by two layers, as a page file sharing it loads it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shared.pg"));
    f.load(groupedPage());
    modCreator::writePageFile(file, f.page);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray before = written.readAll();
    written.close();
    f.page->LetUrl(file);
    const pw::Ref<IWSObject> a = f.object("a");
    f.layer("c")->SetTagVariant(pw::Variant(pw::Ref<pw::Object>(a)));
    f.layer("b")->LetIndex(0);
    EXPECT_EQ(testsupport::errorOf([&] { f.ui->ReadData(); }), 5);
    // The save reads back first, so it writes nothing.
    f.page->LetIsChanged(true);
    EXPECT_EQ(testsupport::errorOf([&] { f.ui->Save({}, true); }), 5);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"shared.pg"});
    EXPECT_EQ(f.namesOf(f.object("G1")->Children()), "a,b");
    EXPECT_EQ(f.namesOf(f.object("G2")->Children()), "c,G3");
    EXPECT_EQ(f.namesOf(f.page->Children()), "G1,G2");

    // A tree nested past 80 levels, made by moving layers after loading.
    f.load(groupedPage());
    pw::Ref<layerdeck::qoLayer> parent = f.layer("G1");
    for (int i = 0; i < 85; ++i) {
        auto group = groupObject(QStringLiteral("n%1").arg(i), 0, 0, 10, 10);
        auto child = parent->AppendChild(group->GUID(), 0, 0, 10, 10, false);
        child->SetTagVariant(pw::Variant(pw::Ref<pw::Object>(group)));
        parent = child;
    }
    EXPECT_EQ(testsupport::errorOf([&] { f.ui->ReadData(); }), 5);
    EXPECT_EQ(f.namesOf(f.object("G1")->Children()), "a,b");
    EXPECT_EQ(f.namesOf(f.object("G2")->Children()), "c,G3");
    EXPECT_EQ(f.namesOf(f.page->Children()), "G1,G2");
}

// The read-back works the layers' effect modes out afresh: a visible layer
// over the GIF's layer gives it one.
TEST_F(ReadBack, AnAnimatedGifLayerStopsThePageFromPaintingByItself)
{
    for (const bool covered : {true, false}) {
        SCOPED_TRACE(covered);
        auto p = emptyPage(QStringLiteral("P"));
        auto gif = modCreator::NewWsPlayer(40, 40);
        gif->Init(qoIWSPGif, QString());
        p->Children()->Add(placed(gif, QStringLiteral("g"), 10, 10, 40, 40));
        if (covered) p->Children()->Add(textObject("over", 20, 20, 60, 30));
        load(p);
        page->ReadFromLayer(pw::Ref<pw::Object>(ui), ws()->Layer());
        EXPECT_EQ(layer("g")->EffectMode() > 0, covered);
        EXPECT_EQ(page->CanAutoPaint(), !covered);
        EXPECT_EQ(gif->AnimationMode(), covered ? 1 : -1);
    }
}

TEST_F(ReadBack, ASaveWritesASlideShowsPictures)
{
    QTemporaryDir dir;
    auto p = emptyPage(QStringLiteral("P"));
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(dir.path() + QStringLiteral("/data"));
    p->SetDataProvider(provider);
    auto show = modCreator::NewPPTFromFile(QStringLiteral("/d/a.ppt"), 280, 260);
    show->ImageList()->Add(1, {}, {});
    QImage image(16, 12, QImage::Format_RGB32);
    image.fill(Qt::green);
    show->ImageList()->SetImageO(0, pw::Picture::fromImage(image));
    p->Children()->Add(placed(show, QStringLiteral("s"), 10, 10, 280, 260));
    load(p);
    readFromLy("s", false, false);
    EXPECT_FALSE(show->ImageList()->Saved());
    readFromLy("s", true, false);
    EXPECT_TRUE(show->ImageList()->Saved());
    EXPECT_TRUE(QFileInfo(show->ImageList()->GetImage(0)).isFile());
    EXPECT_TRUE(show->ImageList()->GetImage(0).startsWith(provider->Autopath()));
}
