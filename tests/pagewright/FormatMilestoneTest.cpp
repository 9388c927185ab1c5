// The format dialog's road from a page window in edit mode: the clone in
// the dialog, a command and Esc, then the clone applied to the page through
// the designer's property command, one undoable step that undo takes back.

#include "ShellFixture.h"

#include "pagewright/shell/FormatChange.h"
#include "pagewright/shell/frmTextFormat.h"

#include "MessageDriver.h"
#include "../../bench/RichTextFixture.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/widgets/CommandBar.h"
#include "sheetcraft/model/modCreator.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/ContentCommands.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/UnDoReDoList.h"
#include "sheetcraft/model/Url.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>

#include <functional>
#include <optional>

using namespace shelltest;
using pagewright::shell::frmTextFormat;

namespace {

pw::Ref<layerdeck::qoLayer> layerOfObject(const pw::Ref<layerdeck::qoLayer>& from, const pw::Ref<pw::Object>& object)
{
    if (!from) return {};
    if (from->TagVariant().isObject() && from->TagVariant().toObject() == object) return from;
    const auto children = from->Children();
    for (int i = 0; i < children->Count(); ++i)
        if (auto found = layerOfObject(children->Item(pw::Variant(i)), object)) return found;
    return {};
}

frmTextFormat* openFormatDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmTextFormat*>(w); d && d->isVisible()) return d;
    return nullptr;
}

struct FormatMilestone : ::testing::Test {
    ShellFixture f;
    // After the page has loaded: the driver's manual clock holds the designer's ticks.
    std::optional<testsupport::MessageDriver> driver;
    void SetUp() override { sheetcraft::uiStatic()->UnDoReDoList()->Clear(); }
    void TearDown() override { sheetcraft::uiStatic()->UnDoReDoList()->Clear(); }
};

}  // namespace

TEST_F(FormatMilestone, BoldAndStretchReachThePageAsOneUndoableStepEach)
{
    frmMain& main = f.load();
    auto page = ShellFixture::page(QStringLiteral("F"));
    auto picture = pw::makeRef<sheetcraft::Picture>();
    picture->SetRect(10, 60, 120, 90);
    picture->LetGUID(QStringLiteral("{picture-F}"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    picture->Url()->SetValue(1, {});
    picture->SetImage(pw::Picture::fromImage(image));
    picture->LetLayoutMode(0);
    page->Children()->Add(picture);
    frmPageViewer* viewer = main.ShowPage(page, true, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    driver.emplace();
    const auto ui = viewer->UserInterface();
    const auto loaded = viewer->LoadedPage();
    auto text = pw::refCast<sheetcraft::Text>(loaded->Children()->Item(0));
    auto pic = pw::refCast<sheetcraft::Picture>(loaded->Children()->Item(1));
    ASSERT_TRUE(text && pic);
    const auto textLayer = layerOfObject(ui->WorkSpaceObject()->Layer(), pw::Ref<pw::Object>(text));
    ASSERT_TRUE(textLayer);
    auto recordedStyle = [&] {
        const auto list = textLayer->Macros(1, false);
        for (int i = 0; i < list->Count(); ++i)
            if (list->GetMacro(i).Type == layerdeck::qoLyMDrawString) return list->Parmeter(i, 3).toLong();
        return -1;
    };
    EXPECT_EQ(recordedStyle(), 0);

    QImage grab;
    QTimer::singleShot(0, [&] {
        frmTextFormat* dlg = openFormatDialog();
        ASSERT_TRUE(dlg);
        grab = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
        dlg->OnToolClick(QStringLiteral("tBold"));
        driver->keyDown(dlg->pic(), 27);
        driver->keyUp(dlg->pic(), 27);
    });
    EXPECT_TRUE(pagewright::shell::editObjectFormat(ui, text, viewer));
    ASSERT_FALSE(grab.isNull());
    EXPECT_EQ(grab.pixelColor(300, 3), QColor(0, 45, 150)) << "the frame's band";
    EXPECT_EQ(text->style(), 1);
    EXPECT_EQ(recordedStyle(), 1);
    const auto list = sheetcraft::uiStatic()->UnDoReDoList();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(pw::refCast<sheetcraft::pRDPropChanges>(list->Item(0)));
    list->DoIt(true);
    EXPECT_EQ(text->style(), 0);
    EXPECT_EQ(recordedStyle(), 0);

    QTimer::singleShot(0, [&] {
        frmTextFormat* dlg = openFormatDialog();
        ASSERT_TRUE(dlg);
        const auto stretch = dlg->RecordLayer(QStringLiteral("LySetStretch"));
        const QPoint at(stretch->left(1) + 5, stretch->Top(1) + 5);
        driver->click(dlg->pic(), testsupport::MessageDriver::Button::Left, at);
        driver->keyDown(dlg->pic(), 27);
        driver->keyUp(dlg->pic(), 27);
    });
    EXPECT_TRUE(pagewright::shell::editObjectFormat(ui, pic, viewer));
    EXPECT_EQ(pic->LayoutMode(), 1);
    EXPECT_EQ(list->Count(), 1) << "the undone step gave way to the new one";

    // Esc right away: nothing to apply, no step (the designer would record
    // a text's unchanged set).
    QTimer::singleShot(0, [&] {
        frmTextFormat* dlg = openFormatDialog();
        ASSERT_TRUE(dlg);
        driver->keyDown(dlg->pic(), 27);
        driver->keyUp(dlg->pic(), 27);
    });
    EXPECT_FALSE(pagewright::shell::editObjectFormat(ui, text, viewer));
    EXPECT_EQ(list->Count(), 1);
}

namespace {

// Closes the open dialog by Esc in the sample, after what act does in it.
void closeFormatDialogAfter(testsupport::MessageDriver& driver, std::function<void(frmTextFormat&)> act = {})
{
    QTimer::singleShot(0, [&driver, act] {
        frmTextFormat* dlg = openFormatDialog();
        ASSERT_TRUE(dlg);
        if (act) act(*dlg);
        driver.keyDown(dlg->pic(), 27);
        driver.keyUp(dlg->pic(), 27);
    });
}

}  // namespace

TEST_F(FormatMilestone, TheFormatGoesToTheOtherSelectedTextsOnlyWhenSomethingChanged)
{
    frmMain& main = f.load();
    auto page = ShellFixture::page(QStringLiteral("F"));
    auto second = sheetcraft::modCreator::NewTextFromString(QStringLiteral("G"), false, 200, 30);
    second->SetRect(10, 80, 200, 30);
    second->LetGUID(QStringLiteral("{text-G}"));
    second->LetForeColor(0x0000FF);
    page->Children()->Add(second);
    frmPageViewer* viewer = main.ShowPage(page, true, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    driver.emplace();
    const auto ui = viewer->UserInterface();
    const auto ws = ui->WorkSpaceObject();
    const auto loaded = viewer->LoadedPage();
    auto first = pw::refCast<sheetcraft::Text>(loaded->Children()->Item(0));
    auto other = pw::refCast<sheetcraft::Text>(loaded->Children()->Item(1));
    ASSERT_TRUE(first && other);
    const auto firstLayer = layerOfObject(ws->Layer(), pw::Ref<pw::Object>(first));
    const auto otherLayer = layerOfObject(ws->Layer(), pw::Ref<pw::Object>(other));
    ASSERT_TRUE(firstLayer && otherLayer);
    ws->SelectLys(firstLayer->Parent(), 2, {firstLayer->Name(), otherLayer->Name()}, false);
    ASSERT_EQ(ws->FirstSelect(), firstLayer);
    const auto list = sheetcraft::uiStatic()->UnDoReDoList();

    // Unchanged: the other text keeps its own colour and nothing is recorded.
    closeFormatDialogAfter(*driver);
    EXPECT_FALSE(pagewright::shell::editObjectFormat(ui, first, viewer));
    EXPECT_EQ(other->ForeColor(), 0x0000FF);
    EXPECT_EQ(list->Count(), 0);

    // Bold: both texts take the first one's format, in one step.
    closeFormatDialogAfter(*driver, [](frmTextFormat& dlg) { dlg.OnToolClick(QStringLiteral("tBold")); });
    EXPECT_TRUE(pagewright::shell::editObjectFormat(ui, first, viewer));
    EXPECT_EQ(first->style(), 1);
    EXPECT_EQ(other->style(), 1);
    EXPECT_EQ(other->ForeColor(), first->ForeColor());
    EXPECT_EQ(other->GetText(), QStringLiteral("G"));
    ASSERT_EQ(list->Count(), 1);
    list->DoIt(true);
    EXPECT_EQ(first->style(), 0);
    EXPECT_EQ(other->style(), 0);
    EXPECT_EQ(other->ForeColor(), 0x0000FF);
}

TEST_F(FormatMilestone, APictureGivesTheOtherSelectedPicturesItsStyleOnly)
{
    frmMain& main = f.load();
    auto page = ShellFixture::page(QStringLiteral("F"));
    auto addPicture = [&](const char* guid, int top, int w, int h, int32_t border) {
        auto picture = pw::makeRef<sheetcraft::Picture>();
        picture->SetRect(10, top, 120, 60);
        picture->LetGUID(QString::fromLatin1(guid));
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        picture->Url()->SetValue(1, {});
        picture->SetImage(pw::Picture::fromImage(image));
        picture->LetLayoutMode(0);
        picture->LetBorderColor(border);
        page->Children()->Add(picture);
    };
    addPicture("{picture-P}", 50, 64, 48, 0x000000);
    addPicture("{picture-Q}", 120, 30, 20, 0x00FF00);
    frmPageViewer* viewer = main.ShowPage(page, true, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    driver.emplace();
    const auto ui = viewer->UserInterface();
    const auto ws = ui->WorkSpaceObject();
    const auto loaded = viewer->LoadedPage();
    auto p = pw::refCast<sheetcraft::Picture>(loaded->Children()->Item(1));
    auto q = pw::refCast<sheetcraft::Picture>(loaded->Children()->Item(2));
    ASSERT_TRUE(p && q);
    const auto pLayer = layerOfObject(ws->Layer(), pw::Ref<pw::Object>(p));
    const auto qLayer = layerOfObject(ws->Layer(), pw::Ref<pw::Object>(q));
    ASSERT_TRUE(pLayer && qLayer);
    ws->SelectLys(pLayer->Parent(), 2, {pLayer->Name(), qLayer->Name()}, false);
    ASSERT_EQ(ws->FirstSelect(), pLayer);
    const auto qImage = q->Image();
    const QString qGuid = q->GUID();

    closeFormatDialogAfter(*driver, [this](frmTextFormat& dlg) {
        const auto stretch = dlg.RecordLayer(QStringLiteral("LySetStretch"));
        driver->click(dlg.pic(), testsupport::MessageDriver::Button::Left,
                      QPoint(stretch->left(1) + 5, stretch->Top(1) + 5));
    });
    EXPECT_TRUE(pagewright::shell::editObjectFormat(ui, p, viewer));
    EXPECT_EQ(p->LayoutMode(), 1);
    EXPECT_EQ(q->LayoutMode(), 1);
    EXPECT_EQ(q->BorderColor(), 0x000000);
    EXPECT_EQ(q->Image(), qImage) << "the sibling keeps its own picture";
    EXPECT_EQ(q->GUID(), qGuid);
    const auto list = sheetcraft::uiStatic()->UnDoReDoList();
    ASSERT_EQ(list->Count(), 1);
    list->DoIt(true);
    EXPECT_EQ(p->LayoutMode(), 0);
    EXPECT_EQ(q->LayoutMode(), 0);
    EXPECT_EQ(q->BorderColor(), 0x00FF00);
}

namespace {

// Closes the format dialog by Esc once it has opened, after what act does
// in it; for dialogs opened by a later tick rather than by the test.
void escWhenFormatDialogOpens(testsupport::MessageDriver& driver, bool& closed,
                              std::function<void(frmTextFormat&)> act = {})
{
    closed = false;
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [&driver, &closed, act, poll] {
        frmTextFormat* dlg = openFormatDialog();
        if (!dlg) return;
        poll->stop();
        poll->deleteLater();
        if (act) act(*dlg);
        driver.keyDown(dlg->pic(), 27);
        driver.keyUp(dlg->pic(), 27);
        closed = true;
    });
    poll->start(0);
}

}  // namespace

TEST_F(FormatMilestone, TheEditorAPageWindowOpensRecordsAStepOnlyForAChange)
{
    frmMain& main = f.load();
    frmPageViewer* viewer = main.ShowPage(ShellFixture::page(QStringLiteral("F")), true, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    driver.emplace();
    const auto ui = viewer->UserInterface();
    const auto ws = ui->WorkSpaceObject();
    auto text = pw::refCast<sheetcraft::Text>(viewer->LoadedPage()->Children()->Item(0));
    ASSERT_TRUE(text);
    const auto textLayer = layerOfObject(ws->Layer(), pw::Ref<pw::Object>(text));
    ASSERT_TRUE(textLayer);
    const auto area = ws->WorkArea();
    const QPoint middle(textLayer->left(1) + textLayer->Width() / 2 - area->LeftPos(),
                        textLayer->Top(1) + textLayer->Height() / 2 - area->TopPos());
    const auto list = sheetcraft::uiStatic()->UnDoReDoList();
    const QString before = text->GetText();
    // The editor opens on a later tick, with the page window's own dialog.
    auto openAndWait = [&](bool& closed, const std::function<void()>& open) {
        open();
        for (int i = 0; i < 200 && !closed; ++i) {
            driver->rest(5);
            QApplication::processEvents();
        }
        return closed;
    };

    // A double click on the text, then Esc: nothing recorded, nothing changed.
    bool closed = false;
    escWhenFormatDialogOpens(*driver, closed);
    EXPECT_TRUE(openAndWait(closed, [&] {
        driver->doubleClick(*viewer->picRoot(), testsupport::MessageDriver::Button::Left, middle);
    }));
    EXPECT_EQ(list->Count(), 0);
    EXPECT_EQ(text->style(), 0);
    EXPECT_EQ(text->GetText(), before);

    // The menu's command, bold, Esc: one step, which undo takes back.
    escWhenFormatDialogOpens(*driver, closed, [](frmTextFormat& dlg) { dlg.OnToolClick(QStringLiteral("tBold")); });
    EXPECT_TRUE(openAndWait(closed, [&] { viewer->ObjectCommand(QStringLiteral("btnWsFormatAndContent")); }));
    EXPECT_EQ(text->style(), 1);
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(pw::refCast<sheetcraft::pRDPropChanges>(list->Item(0)));
    list->DoIt(true);
    EXPECT_EQ(text->style(), 0);
}

// A rich text held inline passes through every command of the dialog: once
// applied, it reads through the rich-text layer as before and the page
// draws it as before.
TEST_F(FormatMilestone, AnInlineRichTextComesBackAsItWent)
{
    frmMain& main = f.load();
    QString rtf = QString::fromLatin1(bench::sources().rtf);
    rtf.insert(rtf.size() - 3, QStringLiteral("\\u20013? \\u-3998? "));
    auto page = sheetcraft::modCreator::NewPage(QStringLiteral("{page-R}"), QStringLiteral("R"), 400, 300, 0xFFFFFF);
    auto rich = sheetcraft::modCreator::NewTextFromString(rtf, true, 300, 200);
    rich->SetRect(10, 10, 300, 200);
    rich->LetGUID(QStringLiteral("{text-R}"));
    rich->LetBorderWidth(0);
    rich->LetBackColor(-1);
    page->Children()->Add(rich);
    frmPageViewer* viewer = main.ShowPage(page, true, true);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    driver.emplace();
    const auto ui = viewer->UserInterface();
    const auto ws = ui->WorkSpaceObject();
    auto text = pw::refCast<sheetcraft::Text>(viewer->LoadedPage()->Children()->Item(0));
    ASSERT_TRUE(text && text->IsRichText());
    const auto layer = layerOfObject(ws->Layer(), pw::Ref<pw::Object>(text));
    ASSERT_TRUE(layer);
    const QRect area(layer->left(1), layer->Top(1), layer->Width(), layer->Height());
    auto drawn = [&] {
        ws->Layout();
        return ws->Picture()->image().copy(area).convertToFormat(QImage::Format_RGB32);
    };
    // Selected, as the content editor leaves it: its handles in both pictures.
    ws->SelectLayer2(layer->Name(), true);
    QApplication::processEvents();
    const QImage before = drawn();
    int ink = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x)
            if (qGray(before.pixel(x, y)) < 100) ++ink;
    ASSERT_GT(ink, 50) << "the rich text is drawn";
    pw::RichTextBox was;
    was.LetTextRTF(rtf);

    closeFormatDialogAfter(*driver, [](frmTextFormat& dlg) {
        for (const char* tool : {"tBold", "tItalic", "tUnderline", "tCenter", "tRight", "tVCenter", "tBottom",
                                 "tDash", "tDot", "tDashDot", "tDashDotDot", "tSolid", "tNone", "3"})
            dlg.OnToolClick(QString::fromLatin1(tool));
        for (const auto& [tool, typed] : {std::pair{"tFont", "Arial"}, std::pair{"tFontSize", "30"}}) {
            dlg.Ab()->band(QStringLiteral("tbFormat"))->tool(QString::fromLatin1(tool))->setText(QString::fromLatin1(typed));
            dlg.OnToolComboChange(QString::fromLatin1(tool));
        }
        dlg.m_Ws_KeyUp('A');  // no editing in place
        EXPECT_FALSE(dlg.txt()->isVisible());
    });
    EXPECT_TRUE(pagewright::shell::editObjectFormat(ui, text, viewer));
    EXPECT_EQ(text->style(), 7) << "the commands reached the object";
    EXPECT_EQ(text->GetText(), rtf);
    pw::RichTextBox now;
    now.LetTextRTF(text->GetText());
    EXPECT_EQ(now.Text(), was.Text());
    EXPECT_EQ(now.TextRTF(), was.TextRTF()) << "the same format runs";
    EXPECT_EQ(ws->FirstSelect(), layer);
    EXPECT_TRUE(drawn() == before) << "the page draws it as before";
}
