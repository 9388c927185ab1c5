// Inserting objects: the insert kinds, where a new object lands, the three
// insert events and the undo of an insertion.

#include "../../platform/MetafileWriter.h"
#include "DesignerEdit.h"
#include "MemoryGrowth.h"
#include "TestFiles.h"

#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/designer/InsertKinds.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/Url.h"

#include "paintwell/gif/GifFrameWriter.h"
#include "platform/DragData.h"

#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>

using namespace designertest;

namespace {

struct InsertEvent {
    QString name;
    int32_t kind = 0, from = 0;
};

struct Insertion : DesignerEdit {
    std::vector<InsertEvent> inserts;
    std::function<void(const QString&, pw::Args&)> handler;

    Insertion()
    {
        ui->eventSource().connect([this](const QString& event, pw::Args& args) {
            if (!event.contains(QLatin1String("InsertObject"))) return;
            inserts.push_back({event, args[3].toLong(), args[4].toLong()});
            if (handler) handler(event, args);
        });
    }
    QString relRect(const pw::Ref<layerdeck::qoLayer>& l)
    {
        return QStringLiteral("%1,%2,%3,%4").arg(l->left(0)).arg(l->Top(0)).arg(l->Width()).arg(l->Height());
    }
    pw::Ref<IWSObject> objectOf(const pw::Ref<layerdeck::qoLayer>& l)
    {
        return pw::refCast<IWSObject>(l->TagVariant().toObject());
    }
};

TEST(InsertKinds, TheTwoMapsMatchTheirTables)
{
    const std::pair<int32_t, int32_t> toInsert[] = {
        {qoIWSText, 2},   {qoIWSPicture, 3}, {qoIWSPGif, 13},   {qoIWSHotArea, 4},  {12, 0},
        {qoIWSButton, 5}, {qoIWSPPPT, 6},    {qoIWSPWord, 7},   {qoIWSPExcel, 8},   {qoIWSPPdf, 9},
        {qoIWSPHtml, 14}, {qoIWSPFlash, 10}, {qoIWSPVideo, 11}, {qoIWControl, 16},  {qoIWCombination, -1},
        {0, -1},          {3, -1},           {-5, -1}};
    for (auto [code, kind] : toInsert) EXPECT_EQ(KindToInsertKind(code), kind) << code;
    const std::pair<int32_t, int32_t> toKind[] = {
        {2, 1},        {3, 2},        {4, 8},         {5, 16},       {6, 0x2000}, {7, 0x4000},
        {8, 0x8000},   {9, 0x10000},  {10, 0x40000},  {11, 0x80000}, {12, 0},     {13, 4},
        {14, 0x20000}, {16, 0x100000}, {0, -1},       {1, -1},       {15, -1},    {-1, -1}, {17, -1}};
    for (auto [kind, code] : toKind) EXPECT_EQ(InsertKindToKind(kind), code) << kind;
}

TEST(InsertKinds, TheKindsThatExistMakeTheirObjects)
{
    struct Case {
        int32_t kind, type, w, h;
    };
    for (const Case c : {Case{0, qoIWSButton, 100, 40}, Case{1, qoIWSButton, 100, 40}, Case{-1, qoIWSButton, 100, 40},
                         Case{2, qoIWSText, 100, 50}, Case{4, qoIWSHotArea, 100, 50},
                         Case{5, qoIWSButton, 100, 30}, Case{16, qoIWControl, 200, 20}}) {
        const pw::Ref<IWSObject> o = CreateWsObjectByKind(c.kind, qoWOFromCode, {}, {}, 0);
        ASSERT_TRUE(o) << c.kind;
        EXPECT_EQ(o->GetType(), c.type) << c.kind;
        EXPECT_EQ(o->Width(), c.w) << c.kind;
        EXPECT_EQ(o->Height(), c.h) << c.kind;
    }
    EXPECT_EQ(pw::refCast<Text>(CreateWsObjectByKind(2, qoWOFromCode, {}, {}, 0))->GetText(), QStringLiteral("文本"));
    EXPECT_EQ(CreateWsObjectByKind(3, qoWOFromCode, {}, {}, 0)->GetType(), qoIWSPicture);
    EXPECT_FALSE(CreateWsObjectByKind(2, qoWOFromFile, {}, {}, 0));
    for (int32_t kind : {12, 15, 17, -2})
        EXPECT_FALSE(CreateWsObjectByKind(kind, qoWOFromCode, {}, {}, 0)) << kind;
}

TEST_F(Insertion, KindsNotInTheLibraryRaiseOnlyTheFirstEvent)
{
    load();
    // Every object kind has an insert kind now; insert kind 15 still makes nothing.
    EXPECT_FALSE(ui->InsertWsObject(ui->Layer(), 10, 10, 15, qoWOFromCode, {}, {}, 0));
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].name, QStringLiteral("BeforeInsertObject"));
    EXPECT_EQ(inserts[0].kind, 15);
    EXPECT_EQ(list->Count(), 0);
}

TEST_F(Insertion, AButtonWithItsPartsLandsInsideThePage)
{
    load();
    const auto made = ui->NewWsObject(qoIWSButton);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Parent(), ui->Layer());
    EXPECT_EQ(relRect(made), QStringLiteral("1,1,100,30"));
    EXPECT_FALSE(made->CanHittestChildren());
    ASSERT_EQ(made->Children()->Count(), 2);
    const auto icon = made->Children()->Item(0), caption = made->Children()->Item(1);
    EXPECT_EQ(relRect(icon), QStringLiteral("5,5,18,16"));
    EXPECT_EQ(relRect(caption), QStringLiteral("23,3,60,20"));
    const auto iconObject = pw::refCast<Picture>(objectOf(icon));
    ASSERT_TRUE(iconObject);
    EXPECT_FALSE(iconObject->Image());
    const auto text = pw::refCast<Text>(objectOf(caption));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetText(), QStringLiteral("新按钮"));
    EXPECT_EQ(text->Alignment(), 1);
    EXPECT_EQ(text->LineAlignment(), 1);
    const auto button = objectOf(made);
    ASSERT_EQ(button->Children()->Count(), 2);
    EXPECT_EQ(button->Children()->Item(0), pw::Ref<IWSObject>(iconObject));
    EXPECT_EQ(button->GUID(), made->Name());
    EXPECT_EQ(iconObject->GUID(), icon->Name());
    ASSERT_EQ(inserts.size(), 3u);
    for (const InsertEvent& e : inserts) {
        EXPECT_EQ(e.kind, 5) << e.name.toStdString();
        EXPECT_EQ(e.from, qoWOFromCode) << e.name.toStdString();
    }
    EXPECT_EQ(ws()->FirstSelect(), made);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_EQ(last()->UnDoTip(), QStringLiteral("撤销 添加 "));
    EXPECT_EQ(last()->ReDoTip(), QStringLiteral("重做 添加 "));
}

TEST_F(Insertion, AScrolledWorkAreaTakesTheNewObjectToItsCorner)
{
    load();
    ws()->WorkArea()->LetPos(60, 80);
    const auto made = ui->NewWsObject(qoIWSHotArea);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->left(1), 60);
    EXPECT_EQ(made->Top(1), 80);
}

TEST_F(Insertion, CancelledOrEmptyInsertionsChangeNothing)
{
    load();
    EXPECT_FALSE(ui->NewWsObject(qoIWCombination));
    EXPECT_TRUE(inserts.empty());
    handler = [](const QString& event, pw::Args& args) {
        if (event == QLatin1String("BeforeInsertObject")) args[5] = true;
    };
    const int32_t children = ui->Layer()->Children()->Count();
    EXPECT_FALSE(ui->NewWsObject(qoIWSText));
    EXPECT_EQ(ui->Layer()->Children()->Count(), children);
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(list->Count(), 0);
}

TEST_F(Insertion, AHandlerMayChangeTheObjectBeforeItsLayerIsMade)
{
    load();
    handler = [](const QString& event, pw::Args& args) {
        if (event == QLatin1String("InsertObject")) pw::refCast<IWSObject>(args[5].toObject())->LetWidth(0);
    };
    const auto made = ui->NewWsObject(qoIWSText);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Width(), 100);
}

TEST_F(Insertion, TextsGoIntoAcceptingVisibleContainers)
{
    load(everyKindPage());
    select({"C"});  // a button: takes texts and pictures
    auto made = ui->NewWsObject(qoIWSText);
    EXPECT_EQ(made->Parent(), layer("C"));
    select({"D"});  // a picture inside the button
    made = ui->NewWsObject(qoIWSText);
    EXPECT_EQ(made->Parent(), layer("C"));
    select({"A"});  // a picture on the page
    made = ui->NewWsObject(qoIWSText);
    EXPECT_EQ(made->Parent(), ui->Layer());
    select({"C"});
    made = ui->NewWsObject(qoIWSHotArea);  // the button takes no hot area
    EXPECT_EQ(made->Parent(), ui->Layer());
}

TEST_F(Insertion, AFinishedObjectIsPlacedWithoutEvents)
{
    load();
    auto t = modCreator::NewTextFromString(QStringLiteral("x"), false, 300, 0);
    const auto made = ui->NewWsObject2(t);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->Width(), 300);
    EXPECT_EQ(made->Height(), 100);
    EXPECT_TRUE(inserts.empty());
    EXPECT_EQ(list->Count(), 1);
    EXPECT_FALSE(ui->NewWsObject2(groupObject("G")));
}

TEST_F(Insertion, InViewModeNothingIsRecorded)
{
    load({}, qoView);
    EXPECT_TRUE(ui->NewWsObject(qoIWSText));
    EXPECT_EQ(list->Count(), 0);
}

// Slide shows and players, from code and from a file, each one undoable
// insertion; a GIF from a file takes its picture's size.
TEST_F(Insertion, SlideShowsAndPlayersFromCodeAndFromAFile)
{
    QTemporaryDir dir;
    const QString gif = dir.filePath(QStringLiteral("one.gif"));
    {
        std::vector<uint8_t> pixels(30 * 20, 1);
        paintwell::gif::IndexCell cell{pixels.data(), 30, 30, 20};
        paintwell::gif::ColorTable colours{};
        QFile f(gif);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(paintwell::gif::writeOneFrameGif(cell, colours));
    }
    struct Case {
        int32_t kind, type;
        QString file;
        QSize fromFile;
    };
    const Case cases[] = {
        {6, qoIWSPPPT, "/d/talk.ppt", {280, 260}},  {7, qoIWSPWord, "/d/a.doc", {280, 260}},
        {8, qoIWSPExcel, "/d/a.xls", {280, 260}},   {9, qoIWSPPdf, "/d/a.pdf", {280, 260}},
        {10, qoIWSPFlash, "/d/a.swf", {280, 260}},  {11, qoIWSPVideo, "/d/a.avi", {280, 260}},
        {13, qoIWSPGif, gif, {30, 20}},             {14, qoIWSPHtml, "/d/a.htm", {280, 260}},
    };
    load();
    const int32_t atLoad = ui->Layer()->Children()->Count();
    int32_t commands = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (const int32_t from : {int32_t(qoWOFromCode), int32_t(qoWOFromFile)}) {
            const QString file = from == qoWOFromFile ? c.file : QString();
            const auto made = ui->InsertWsObject(ui->Layer(), 20, 20, c.kind, from, file, {}, 0);
            ASSERT_TRUE(made) << from;
            const pw::Ref<IWSObject> object = objectOf(made);
            EXPECT_EQ(object->GetType(), c.type);
            const QSize size = from == qoWOFromFile ? c.fromFile : QSize(280, 260);
            EXPECT_EQ(QSize(made->Width(), made->Height()), size);
            EXPECT_EQ(object->Url()->value(), file);
            if (from == qoWOFromFile) EXPECT_EQ(object->Url()->SourceType(), qoSrcFile);
            EXPECT_EQ(list->Count(), ++commands);
        }
    }
    // Each undoes on its own.
    for (int32_t i = 0; i < commands; ++i) ui->UnDo();
    EXPECT_EQ(ui->Layer()->Children()->Count(), atLoad);
}

// A metafile picture is inserted at the size its header gives, nothing
// drawn until its layer is, at the size it is shown: a small EMF claiming
// 16384 × 16384 pixels at 1200 DPI (a gigabyte at its own size), from a
// file and dropped, is made at that size and, shown at 280 × 180 (as an
// insert handler may set it), costs that size.
TEST_F(Insertion, AMetafileIsSizedFromItsHeaderAndDrawnAtTheSizeShown)
{
    constexpr qint64 kBound = qint64(32) << 20;
    constexpr int kSide = metafiletest::kClaimedSide;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("giant.emf"));
    const QByteArray bytes = metafiletest::claimedGiantEmf();
    testsupport::writeFileBytes(file, bytes);
    QMimeData dropped;
    dropped.setData(QStringLiteral("image/emf"), bytes);
    const pw::Ref<pw::DragData> data = pw::makeRef<pw::DragData>(&dropped);
    QSize made;
    handler = [&made](const QString& event, pw::Args& args) {
        if (event != QLatin1String("InsertObject")) return;
        const auto object = pw::refCast<IWSObject>(args[5].toObject());
        made = QSize(object->Width(), object->Height());
        object->LetWidth(280);
        object->LetHeight(180);
    };
    load();
    for (const int32_t from : {int32_t(qoWOFromFile), int32_t(qoWOFromOleDrag)}) {
        SCOPED_TRACE(from);
        made = QSize();
        const testsupport::MemoryGrowth growth;
        const auto shown = ui->InsertWsObject(ui->Layer(), 20, 20, 3, from, from == qoWOFromFile ? file : QString(),
                                              pw::Ref<pw::Object>(data), 0);
        ASSERT_TRUE(shown);
        EXPECT_EQ(objectOf(shown)->GetType(), qoIWSPicture);
        EXPECT_EQ(made, QSize(kSide, kSide)) << "made at its own size";
        EXPECT_EQ(QSize(shown->Width(), shown->Height()), QSize(280, 180));
        EXPECT_TRUE(growth.under(kBound));
    }
}

TEST_F(Insertion, UndoRemovesRedoBringsBackTheSameLayer)
{
    load();
    select({"B"});
    const QString before = ws()->FirstSelectParent()->Children()->SelectedLayers()->GetNamesList(true, ",");
    const auto made = ui->NewWsObject(qoIWSText);
    const QString name = made->Name();
    const auto object = objectOf(made);
    ui->UnDo();
    EXPECT_FALSE(modUnDoReDoFuncs::FindLayerByName(ws()->Layer(), name));
    EXPECT_EQ(ws()->FirstSelectParent()->Children()->SelectedLayers()->GetNamesList(true, ","), before);
    EXPECT_EQ(ui->DeletedObjectFiles()->Count(), 0);
    ui->ReDo();
    const auto again = modUnDoReDoFuncs::FindLayerByName(ws()->Layer(), name);
    ASSERT_TRUE(again);
    EXPECT_EQ(objectOf(again), object);
    EXPECT_EQ(ws()->FirstSelect(), again);
}

TEST_F(Insertion, UndoOfAnInsertionWithNothingSelectedSelectsNothing)
{
    load();
    ws()->ClearSelection(false);
    ui->NewWsObject(qoIWSHotArea);
    ui->UnDo();
    EXPECT_FALSE(ws()->FirstSelect());
}

}  // namespace
