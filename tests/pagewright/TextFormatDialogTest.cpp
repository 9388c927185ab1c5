// The text and picture format dialog offscreen, on real work spaces and
// host windows: set-up, the tool bar and its commands, the layered
// controls under the mouse, the sample's recorded operations and pixels,
// in-place editing, the picture sources and hostile input.

#include "pagewright/shell/PictureStore.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmTextFormat.h"
#include "pagewright/winlib/StorePictures.h"

#include "CutLabels.h"
#include "MessageDriver.h"
#include "WidgetApp.h"

#include "../../bench/RichTextFixture.h"

#include "layerdeck/layers/modDrawFuncs.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "pagewright/shell/FormatChange.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/widgets/CommandBar.h"
#include "platform/graphics/GdiText.h"
#include "platform/window/Dialogs.h"
#include "platform/window/Messages.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/model/pPropChanges.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>
#include <span>

#include <gtest/gtest.h>

namespace {

using labelfit::cutLabels;
using layerdeck::qoLayer;
using pagewright::shell::frmTextFormat;
using pw::Ref;
using sheetcraft::Picture;
using sheetcraft::Text;
using Button = testsupport::MessageDriver::Button;
namespace dialogs = pw::window::dialogs;

// Choosers that answer what the test sets and count their calls.
class FormatDialogs final : public dialogs::DialogService {
public:
    dialogs::Answer messageBox(const QString& text, const QString&, dialogs::Buttons, dialogs::Icon, int32_t) override
    {
        messages << text;
        return dialogs::Answer::Ok;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool, int32_t) override
    {
        return std::nullopt;
    }
    dialogs::OpenResult open(const dialogs::OpenRequest& request) override
    {
        // A default openResult has no files and acts as a cancelled chooser. A test that fills in
        // files turns the next call into a choice.
        opens.push_back(request);
        return openResult;
    }
    dialogs::SaveResult save(const dialogs::SaveRequest&) override { return {}; }
    std::optional<QString> folder(const QString&, int32_t) override { return std::nullopt; }
    dialogs::ColorResult color(QRgb, const std::array<QRgb, 16>& custom, int32_t) override
    {
        ++colors;
        dialogs::ColorResult r;
        // Hands the caller's custom colours back as they came, as a cancelled chooser changes none
        // of them.
        r.custom = custom;
        return r;  // cancelled
    }
    Ref<pw::StdFont> font(const Ref<pw::StdFont>&, int32_t) override { return {}; }

    QStringList messages;
    std::vector<dialogs::OpenRequest> opens;
    dialogs::OpenResult openResult;
    int colors = 0;
};

// The layer's recorded operations as their type numbers, joined in drawing order. A text with a
// back colour and a border gives "4,8,10", and a layer that records nothing gives an empty string.
QString macroTypes(const Ref<qoLayer>& layer)
{
    QStringList types;
    const auto list = layer->Macros(1, false);
    for (int i = 0; i < list->Count(); ++i) types << QString::number(list->GetMacro(i).Type);
    return types.join(u',');
}

// One row of a dialog's layer table: its name ("" for a GUID text), its
// rectangle and its tooltip ("" for none).
struct LayerRow {
    const char* name;
    QRect rect;
    const char* tip;
};

// Checks the root's children against the rows, in order; answers the GUID
// names met where a row has none.
QStringList expectLayerTable(const pw::Ref<layerdeck::qoLayer>& root, std::span<const LayerRow> rows)
{
    QStringList guids;
    const auto children = root->Children();
    // This has to be EXPECT, because a fatal assertion cannot be used in a function that returns a
    // value. The loop is therefore bounded by the shorter of the two lists and stays in range
    // after a wrong count.
    EXPECT_EQ(children->Count(), int(rows.size()));
    for (int i = 0; i < std::min(children->Count(), int(rows.size())); ++i) {
        const auto layer = children->Item(pw::Variant(i));
        const LayerRow& r = rows[i];
        if (*r.name) {
            EXPECT_EQ(layer->Name(), QString::fromLatin1(r.name));
        } else {
            // QUuid::fromString answers a null id for text that is no GUID, so any other name in
            // such a row fails here.
            EXPECT_FALSE(QUuid::fromString(layer->Name()).isNull()) << layer->Name().toStdString();
            guids << layer->Name();
        }
        EXPECT_EQ(QRect(layer->left(), layer->Top(), layer->Width(), layer->Height()), r.rect) << i;
        if (*r.tip) {
            EXPECT_EQ(layer->TooltipText(), QString::fromUtf8(r.tip));
            // Title and icon are the same for all the tooltips in the tables, so they are checked
            // here and are not part of a row.
            EXPECT_EQ(layer->TooltipTitle(), QStringLiteral("提示"));
            EXPECT_EQ(layer->TooltipIcon(), 2);
        }
    }
    return guids;
}

// Holds one dialog at a time along with the mouse and key driver and the choosers that stand in
// for the real ones. Tests build an object, pass it to open, act through the driver or by calling
// the dialog's handlers, then read the object, the layers or the pixels.
class TextFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
        // Static, so the tests of one process share a single store, and the lambda below can use
        // it without capturing it.
        static const auto store = std::make_shared<pagewright::shell::PictureStore>();
        pagewright::setStorePictureSource([](const QString& name) { const auto item = store->item(name);
            return pagewright::StoreEntry{item.picture, item.rect};
        });
        // The service is a new member for each test, so its counts and recorded requests start
        // empty.
        dialogs::install(service);
    }
    void TearDown() override
    {
        // The dialog goes first, while the chooser service and the graphics library it may use are
        // still there. The graphics library is stopped last.
        dlg.reset();
        dialogs::reset();
        // The clipboard belongs to the application and not to the dialog, so a picture left on it
        // could turn up in a later paste test.
        QApplication::clipboard()->clear();
        paintwell::mGDIPlus::StopGdiPlus();
    }
    // The plainest text the tests start from. With no back colour (-1) and a border width of 0 its
    // sample records the single operation "10", so whatever else appears was added by the test.
    static Ref<Text> plainText(const QString& content = QStringLiteral("示例 Sample"))
    {
        auto t = pw::makeRef<Text>();
        t->LetText(content);
        t->Letfontname(QStringLiteral("宋体"));
        t->LetSize(12);
        t->LetForeColor(0);
        t->LetBackColor(-1);
        t->LetBorderWidth(0);
        t->SetRect(0, 0, 200, 80);
        return t;
    }
    // A picture whose image lives in the object, under source type 1, the same type a paste gives.
    // The arguments sx and sy set the crop origin, from which the sample starts to draw.
    static Ref<Picture> clipboardPicture(int w, int h, int32_t sx = 0, int32_t sy = 0)
    {
        auto p = pw::makeRef<Picture>();
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(QColor(10, 120, 200));
        p->Url()->SetValue(1, {});
        p->SetImage(pw::Picture::fromImage(image));
        p->LetSourceX(sx);
        p->LetSourceY(sy);
        p->LetBorderWidth(0);
        p->LetBackColor(-1);
        p->LetClearMask(false);
        p->LetLayoutMode(0);
        return p;
    }
    // The new dialog is complete before the assignment destroys the previous one, so both exist
    // for a moment unless the test resets dlg first. Tools, layers and bands fetched from the
    // earlier dialog must not be used afterwards.
    frmTextFormat& open(const Ref<sheetcraft::IWSObject>& object)
    {
        dlg = std::make_unique<frmTextFormat>();
        dlg->InitTextFormat(object);
        dlg->show();
        // Lets the show and paint events run, so that tests find the dialog laid out and drawn.
        QCoreApplication::processEvents();
        return *dlg;
    }
    Ref<qoLayer> rootChild(const QString& name) const
    {
        const auto children = dlg->DemoSpace()->Layer()->Children();
        for (int i = 0; i < children->Count(); ++i)
            if (children->Item(pw::Variant(i))->Name() == name) return children->Item(pw::Variant(i));
        return {};
    }
    // Uses left(1) and Top(1), the position in the window that the driver's mouse points are given
    // in. A layer of 249 × 200 at 176, 24 gives 300, 124, as the halves are cut to whole pixels.
    QPoint centreOf(const Ref<qoLayer>& layer) const
    {
        return QPoint(layer->left(1) + layer->Width() / 2, layer->Top(1) + layer->Height() / 2);
    }
    // Looks in the format band, which is filled for a text and empty for a picture. The pointer is
    // good for as long as the current dialog exists.
    pw::widgets::Tool* formatTool(const QString& name) const
    {
        return dlg->Ab()->band(QStringLiteral("tbFormat"))->tool(name);
    }
    // Converted to one fixed format, so the pixel checks do not depend on how the work space
    // stores its picture.
    QImage demoPixels() const { return dlg->DemoSpace()->Picture()->image().convertToFormat(QImage::Format_RGB32); }

    // Members are destroyed from the last to the first. The application object must stay at the
    // top and the dialog at the bottom, so that no widget outlives the application.
    testsupport::ScopedWidgetApp app;
    testsupport::MessageDriver driver;
    std::shared_ptr<FormatDialogs> service = std::make_shared<FormatDialogs>();
    std::unique_ptr<frmTextFormat> dlg;
};

// ---- Set-up ----

TEST_F(TextFormatTest, CaptionPaletteAndFrameFollowTheKind)
{
    open(plainText());
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("文本及样式"));
    EXPECT_EQ(dlg->size(), QSize(460, 305));
    EXPECT_EQ(dlg->pic().position(), QPoint(8, 32));
    // The pixel and layer positions in the tests below are counted in this area. Its corner is at
    // 8, 32 in the dialog, so a point in the dialog's grab is the point in pic plus that offset.
    EXPECT_EQ(dlg->pic().clientSize(), QSize(433, 233));
    const auto caption = dlg->Frame()->Body()->Macros(1, false);
    ASSERT_EQ(caption->Count(), 1);
    EXPECT_EQ(caption->Parmeter(0, 0).toString(), QStringLiteral("文本及样式"));
    // The values have red in the lowest byte, and the index is also the tool's name: tool "17"
    // stands for 0xFF, red, and tool "22" for 0xFF0000, blue.
    const std::array<int32_t, 40> palette = {
        0xFFFFFF, 0xC0C0FF, 0xC0E0FF, 0xC0FFFF, 0xC0FFC0, 0xFFFFC0, 0xFFC0C0, 0xFFC0FF, 0xE0E0E0, 0x8080FF,
        0x80C0FF, 0x80FFFF, 0x80FF80, 0xFFFF80, 0xFF8080, 0xFF80FF, 0xC0C0C0, 0xFF,     0x80FF,   0xFFFF,
        0xFF00,   0xFFFF00, 0xFF0000, 0xFF00FF, 0x808080, 0xC0,     0x40C0,   0x40C0,   0xC000,   0xC000,
        0xC00000, 0xC000C0, 0x0,      0x40,     0x404080, 0x4040,   0x4000,   0x404000, 0x400000, 0x400040};
    EXPECT_EQ(dlg->Palette(), palette);
    // Two neighbouring pairs hold equal colours. The palette is a fixed table of 40 entries, so
    // removing the repeats would shift the index, and with it the name, of every later tool.
    EXPECT_EQ(dlg->Palette()[26], dlg->Palette()[27]);
    EXPECT_EQ(dlg->Palette()[28], dlg->Palette()[29]);
    dlg.reset();
    open(clipboardPicture(64, 48));
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("图片及样式"));
}

// Locking the style takes away the controls but not the sample: the root keeps just the caption
// and the sample, which still draws the object's text.
TEST_F(TextFormatTest, AStyleLockedTextShowsOnlyTheSample)
{
    auto t = plainText();
    t->LetLockMode(frmTextFormat::kLockStyle);
    open(t);
    // Separators are left out, since enabling means nothing for them.
    for (const auto& tool : dlg->Ab()->band(QStringLiteral("tbFormat"))->tools())
        if (tool->data().kind != pw::widgets::ToolKind::Separator)
            EXPECT_FALSE(tool->data().enabled) << tool->name().toStdString();
    const auto children = dlg->DemoSpace()->Layer()->Children();
    ASSERT_EQ(children->Count(), 2);
    EXPECT_EQ(children->Item(pw::Variant(0))->Name(), QStringLiteral("LyDemo"));
    EXPECT_EQ(children->Item(pw::Variant(1))->Name(), QStringLiteral("Demo"));
    EXPECT_EQ(macroTypes(dlg->DemoSpace()->Layer()), QStringLiteral("3")) << "the background only, no style line";
    EXPECT_EQ(macroTypes(dlg->RecordLayer(QStringLiteral("Demo"))), QStringLiteral("10"));
    EXPECT_EQ(dlg->RecordLayer(QStringLiteral("Demo"))->Macros(1, false)->Parmeter(0, 0).toString(), t->GetText());
}

// The picture is larger than the sample and its origin is 20, 20, so the drag of 10, 5 has room on
// all sides and is long enough to count. The same drag moves the origin of an unlocked picture to
// 10, 15, so the lock alone keeps it in place here.
TEST_F(TextFormatTest, APictureWithBothLocksCannotBeCropped)
{
    auto p = clipboardPicture(640, 480, 20, 20);
    p->LetLockMode(frmTextFormat::kLockStyle | frmTextFormat::kLockContent);
    open(p);
    EXPECT_EQ(dlg->DemoCaptionLabel()->Caption(), QStringLiteral("效果展示：已被锁定编辑"));
    EXPECT_EQ(macroTypes(dlg->RecordLayer(QStringLiteral("Demo"))), QStringLiteral("5"));
    const QPoint at = centreOf(dlg->RecordLayer(QStringLiteral("Demo")));
    driver.press(dlg->pic(), Button::Left, at);
    driver.move(dlg->pic(), at + QPoint(10, 5));
    driver.release(dlg->pic(), Button::Left, at + QPoint(10, 5));
    EXPECT_EQ(p->SourceX(), 20);
    EXPECT_EQ(p->SourceY(), 20);
}

TEST_F(TextFormatTest, EscRightAfterOpeningChangesNothingAndUnloadsCleanly)
{
    auto t = plainText();
    // The dialog works on a clone and the original stays outside, so comparing the two shows any
    // change made by opening and closing alone.
    auto clone = pw::refCast<Text>(t->Clone(true));
    open(clone);
    // Fetched before the key is pressed, so the checks after the unload look at the objects the
    // open dialog used.
    const auto demo = dlg->DemoSpace(), frame = dlg->FrameSpace();
    const auto demoRoot = demo->Layer(), frameRoot = frame->Layer();
    const auto frameLayer = dlg->Frame()->Body();
    driver.keyDown(dlg->pic(), 27);
    driver.keyUp(dlg->pic(), 27);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->Unloaded());
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_TRUE(pagewright::shell::formatChangesEmpty(t->CompareChanges(clone, false)));
    // Both work spaces must have let go of their windows, and the layers must have lost their
    // event sinks, or the closed dialog could still be called.
    EXPECT_FALSE(demo->record().attached);
    EXPECT_FALSE(frame->record().attached);
    EXPECT_FALSE(frameLayer->EventSinker()) << "the frame's sink is cleared deeply";
    EXPECT_FALSE(demoRoot->EventSinker());
    EXPECT_FALSE(frameRoot->EventSinker());
}

// ---- The frame on the dialog ----

TEST_F(TextFormatTest, TheFramesCloseButtonPostsCloseAndEndsTheModalWait)
{
    auto t = plainText();
    bool closedInside = false;
    // Built by hand instead of through open, because ShowModal does the showing here.
    dlg = std::make_unique<frmTextFormat>();
    dlg->InitTextFormat(t);
    // The timer is set first and fires inside the event loop of ShowModal. A click placed after
    // ShowModal would come too late, as the call returns only when the dialog has ended.
    QTimer::singleShot(0, [&] {
        const auto close = dlg->Frame()->CloseButton();
        driver.click(dlg->picWin(), Button::Right, centreOf(close));
        closedInside = !dlg->Unloaded();  // posted, not yet handled
    });
    dlg->ShowModal();
    EXPECT_TRUE(closedInside);
    EXPECT_TRUE(dlg->Unloaded());
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(TextFormatTest, TheGrabShowsTheBandAndTheCaption)
{
    open(plainText());
    const QImage grab = dlg->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Written next to the test program to be looked at. The test itself does not depend on the
    // saved picture.
    grab.save(QCoreApplication::applicationDirPath() + QStringLiteral("/format-dialog.png"));
    EXPECT_EQ(grab.pixelColor(0, 0), QColor(0, 45, 150));
    EXPECT_EQ(grab.pixelColor(300, 3), QColor(0, 45, 150)) << "the band's outline";
    EXPECT_EQ(grab.pixelColor(300, 4), QColor(227, 238, 251)) << "the band's first inner row";
    EXPECT_EQ(grab.pixelColor(455, 100), QColor(221, 235, 252)) << "the frame's fill beside pic";
    // The area starts inside the band's outline, because that colour, with a grey value of 45,
    // would itself pass the limit of 80 and be counted as ink. The frame's fill is about 232 and
    // stays out.
    int ink = 0;  // the caption's dark pixels in its rectangle
    for (int y = 8; y < 28; ++y)
        for (int x = 8; x < 208; ++x)
            if (qGray(grab.pixel(x, y)) < 80) ++ink;
    EXPECT_GT(ink, 20);
    // The point 8, 32 of the grab is the pixel 0, 0 of pic.
    EXPECT_EQ(grab.pixelColor(8, 32), QColor(0xDE, 0xE7, 0xFF)) << "the demo's gradient start";
}

// Each label and button shows its whole caption in the program's font, in
// every state that changes a caption: a text before, during and after an
// edit in place, a picture from each source, with and without a back colour.
TEST_F(TextFormatTest, EveryLabelShowsItsWholeCaption)
{
    // Reads dlg anew on each call, so it follows every reopening below. The trace names the state,
    // and a failure lists the labels that were cut.
    auto check = [&](const char* state) {
        SCOPED_TRACE(state);
        const QStringList cut = cutLabels(dlg->DemoSpace()->Layer(), dlg->pic().clientSize());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QStringLiteral("; ")).toStdString();
    };
    auto t = plainText();
    open(t);
    check("a text with no back colour");
    dlg->BeginTextEdit();
    ASSERT_TRUE(dlg->txt()->isVisible());
    check("a text edited in place");
    dlg->txt_KeyUp(27);
    check("a text after the edit");
    // Opened a second time with a colour, because the back colour label has a shorter caption once
    // the "transparent" addition is gone.
    t->LetBackColor(0xFFFFFF);
    open(t);
    check("a text with a back colour");
    open(clipboardPicture(64, 48));
    check("a picture");
    dlg->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/format-dialog-picture.png"));
    // The caption is set directly, as just its width matters here and no file needs to be chosen.
    dlg->PictureInfoLabel()->LetCaption(QStringLiteral("来自Window目录"));
    check("a picture from a file");
    dlg->PictureInfoLabel()->LetCaption(QStringLiteral("来自粘贴板"));
    check("a picture from the clipboard");
    auto locked = clipboardPicture(64, 48);
    locked->LetLockMode(frmTextFormat::kLockContent);
    open(locked);
    check("a picture whose content is locked");
}

// Esc that reaches the dialog itself (its own focus, not a work space's or
// the editor's) closes it as the close button does, ending the modal wait;
// during an edit in place it only ends the edit.
TEST_F(TextFormatTest, EscOnTheDialogItselfClosesItUnlessItEndsAnEdit)
{
    auto t = plainText(QStringLiteral("原文"));
    dlg = std::make_unique<frmTextFormat>();
    dlg->InitTextFormat(t);
    bool editEnded = false;
    // Runs inside the modal wait. The two Esc keys go to different widgets: the first to the
    // editor, the second to the dialog after it has taken the focus.
    QTimer::singleShot(0, [&] {
        dlg->activateWindow();
        dlg->BeginTextEdit();
        dlg->txt()->setPlainText(QStringLiteral("新的"));
        QTest::keyClick(dlg->txt(), Qt::Key_Escape);
        // Noted between the two keys, because after the second one the dialog is unloaded and the
        // difference could not be seen.
        editEnded = !dlg->txt()->isVisible() && !dlg->Unloaded();
        dlg->setFocus();
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
    });
    dlg->ShowModal();
    EXPECT_TRUE(editEnded);
    // Esc in the editor keeps the typed text. It ends the edit and does not undo it.
    EXPECT_EQ(t->GetText(), QStringLiteral("新的"));
    EXPECT_TRUE(dlg->Unloaded());
    EXPECT_FALSE(dlg->isVisible());
}

// ---- The tool bar ----

TEST_F(TextFormatTest, BandsAndToolsAreBuiltAsTheirTablesSay)
{
    open(plainText());
    auto* ab = dlg->Ab();
    QStringList bands;
    for (const auto& b : ab->bands()) bands << b->name() + u':' + b->caption();
    EXPECT_EQ(bands, QStringList({QStringLiteral("popColors:颜色弹出带区"), QStringLiteral("popLineStyle:线条样式"),
                                  QStringLiteral("popDirPic:浏览图片"), QStringLiteral("tbFormat:格式工具栏")}));
    EXPECT_EQ(ab->band(QStringLiteral("tbFormat"))->kind(), pw::widgets::BandKind::Docked);

    // A sample of the tools from the pop-up bands. Colour tools are numbered by palette index, so
    // "39" has the id 2000 + 39 = 2039 and its index in the caption.
    struct Row {
        const char* band;
        const char* name;
        int id;
        const char* caption;
        const char* category;
    } rows[] = {{"popLineStyle", "tSolid", 3000, "实线", "线条样式"},
                {"popLineStyle", "tDash", 3001, "虚线", "线条样式"},
                {"popLineStyle", "tDot", 3002, "点线", "线条样式"},
                {"popLineStyle", "tDashDot", 3003, "点虚线", "线条样式"},
                {"popLineStyle", "tDashDotDot", 3004, "点点虚线", "线条样式"},
                {"popDirPic", "tDirFromWindows", 4000, "浏览Windows目录...", "浏览图片"},
                {"popDirPic", "tDirFromClipBoard", 4002, "从黏贴板...", "浏览图片"},
                {"popColors", "tNone", 101, "透明", ""},
                {"popColors", "tMoreColors", 102, "更多颜色...", ""},
                {"popColors", "0", 2000, "颜色 0", ""},
                {"popColors", "39", 2039, "颜色 39", ""}};
    for (const auto& r : rows) {
        auto* tool = ab->band(QString::fromLatin1(r.band))->tool(QString::fromLatin1(r.name));
        ASSERT_TRUE(tool) << r.name;
        EXPECT_EQ(tool->data().id, r.id) << r.name;
        // Captions and categories are UTF-8 because they hold Chinese text, while the band and
        // tool names are plain ASCII.
        EXPECT_EQ(tool->data().caption, QString::fromUtf8(r.caption)) << r.name;
        EXPECT_EQ(tool->data().category, QString::fromUtf8(r.category)) << r.name;
    }
    EXPECT_EQ(ab->tool(QStringLiteral("tNone"))->data().widthTwips, 2100);
    EXPECT_TRUE(ab->tool(QStringLiteral("tNone"))->data().checked);
    EXPECT_EQ(ab->tool(QStringLiteral("tMoreColors"))->data().widthTwips, 2100);

    QStringList format;
    for (const auto& t : ab->band(QStringLiteral("tbFormat"))->tools()) {
        format << t->name();
        EXPECT_EQ(t->data().category, QStringLiteral("格式"));
    }
    EXPECT_EQ(format, QStringList({"tBold", "tItalic", "tUnderline", "Separator", "tLeft", "tCenter", "tRight",
                                   "Separator", "tTop", "tVCenter", "tBottom", "Separator", "tFont", "tFontSize"}));
    EXPECT_EQ(formatTool(QStringLiteral("tFont"))->data().kind, pw::widgets::ToolKind::Combo);
    EXPECT_EQ(formatTool(QStringLiteral("tFont"))->data().widthTwips, 2000);
    EXPECT_EQ(formatTool(QStringLiteral("tFont"))->data().comboItems, QFontDatabase::families());
    EXPECT_EQ(formatTool(QStringLiteral("tFontSize"))->data().widthTwips, 600);
    const QStringList sizes = formatTool(QStringLiteral("tFontSize"))->data().comboItems;
    // The sizes run from 4 to 200 in steps of one, both ends included: 200 - 4 + 1 = 197.
    ASSERT_EQ(sizes.size(), 197);
    EXPECT_EQ(sizes.first(), QStringLiteral("4"));
    EXPECT_EQ(sizes.last(), QStringLiteral("200"));
    EXPECT_EQ(formatTool(QStringLiteral("tBold"))->data().picture.size(), QSize(16, 16));

    const auto& colors = ab->band(QStringLiteral("popColors"))->tools();
    // The 40 palette colours stand between tNone and tMoreColors, which makes 42. Colour n is
    // therefore found at position n + 1.
    ASSERT_EQ(colors.size(), 42u);
    EXPECT_EQ(colors.front()->name(), QStringLiteral("tNone"));
    EXPECT_EQ(colors.back()->name(), QStringLiteral("tMoreColors"));
    EXPECT_EQ(colors[1]->name(), QStringLiteral("0"));
}

TEST_F(TextFormatTest, ASwatchIsItsColourInsideADarkOutline)
{
    const QImage swatch = frmTextFormat::DrawColorSwatch(0x40C0).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(swatch.size(), QSize(12, 12));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            // One pixel of outline on each side leaves 10 × 10 pixels of colour. The value 0x40C0
            // has red 0xC0 in the lowest byte, green 0x40 above it and no blue.
            const bool edge = x == 0 || y == 0 || x == 11 || y == 11;
            EXPECT_EQ(swatch.pixelColor(x, y), edge ? QColor(0x40, 0x40, 0x40) : QColor(0xC0, 0x40, 0x00))
                << x << "," << y;
        }
    open(plainText());
    EXPECT_EQ(dlg->Ab()->tool(QStringLiteral("5"))->data().maskColor, QColor(0xD4, 0xD0, 0xC8));
}

// The format band loses its tools as well as its visibility, so formatTool has nothing to find in
// a picture's dialog. The pop-up bands serve both kinds and must still answer.
TEST_F(TextFormatTest, APictureHidesTheFormatBandAndKeepsThePopups)
{
    open(clipboardPicture(64, 48));
    EXPECT_FALSE(dlg->Ab()->band(QStringLiteral("tbFormat"))->visible());
    EXPECT_TRUE(dlg->Ab()->band(QStringLiteral("tbFormat"))->tools().empty());
    QSignalSpy popups(dlg->Ab(), &pw::widgets::CommandBar::popupRequested);
    for (const char* name : {"popColors", "popLineStyle", "popDirPic"}) dlg->Ab()->popupBand(QString::fromLatin1(name));
    EXPECT_EQ(popups.size(), 3);
}

// With the style free, a picture's layered buttons open the three pop-ups
// under the hand, and a choice clicked in each reaches the clone.
TEST_F(TextFormatTest, APicturesLayeredButtonsOpenThePopups)
{
    auto p = clipboardPicture(64, 48);
    open(p);
    // Each row is one trip: the layer to click, the band that must open, the tool to pick from it
    // and whether "no colour" is on offer. Just the back colour offers it in this dialog.
    struct Row {
        const char* layer;
        const char* band;
        const char* choice;
        bool noneShown;
    } rows[] = {{"DirPic", "popDirPic", "tDirFromClipBoard", false},
                {"BdStyle", "popLineStyle", "tDot", false},
                {"btnBkClr", "popColors", "17", true},
                {"btnBClr", "popColors", "22", false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.layer);
        const auto layer = dlg->RecordLayer(QString::fromLatin1(r.layer));
        ASSERT_TRUE(layer);
        pw::widgets::Band* band = dlg->Ab()->band(QString::fromLatin1(r.band));
        ASSERT_TRUE(band && band->menu());
        QMenu* menu = band->menu();
        // Also proves that the choice of the row before has closed its menu where two rows share
        // popColors.
        EXPECT_FALSE(menu->isVisible());
        driver.click(dlg->pic(), Button::Left, centreOf(layer));
        QCoreApplication::processEvents();
        ASSERT_TRUE(menu->isVisible());
        // One button opens one menu, so the menus of all other bands must stay hidden.
        for (const auto& b : dlg->Ab()->bands())
            if (b.get() != band && b->menu()) EXPECT_FALSE(b->menu()->isVisible()) << b->name().toStdString();
        if (std::string(r.band) == "popColors")
            EXPECT_EQ(dlg->Ab()->tool(QStringLiteral("tNone"))->data().visible, r.noneShown);
        QAction* choice = band->tool(QString::fromLatin1(r.choice))->action();
        ASSERT_TRUE(choice);
        // Clicks the entry in the open menu itself and does not call OnToolClick, so the way from
        // the menu to the command is tested too.
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(choice).center());
        QCoreApplication::processEvents();
        EXPECT_FALSE(menu->isVisible());
    }
    // What the four choices left behind. The paste found no picture, so the source is the
    // clipboard type with the "no picture" caption; tDot is style 2, colour 17 is 0xFF and colour
    // 22 is 0xFF0000.
    EXPECT_EQ(p->Url()->SourceType(), 1);
    EXPECT_EQ(dlg->PictureInfoLabel()->Caption(), QStringLiteral("无图片"));
    EXPECT_EQ(p->BorderStyle(), 2);
    EXPECT_EQ(p->BackColor(), 0xFF);
    EXPECT_EQ(p->BorderColor(), 0xFF0000);
}

// With the style locked, the buttons that open the pop-ups do not exist:
// a click where they would stand opens nothing and changes nothing.
TEST_F(TextFormatTest, AStyleLockedPictureHasNoPopupButtons)
{
    auto p = clipboardPicture(64, 48);
    p->LetLockMode(frmTextFormat::kLockStyle);
    // Values set on purpose, so that a pop-up choice slipping through would change something that
    // can be seen.
    p->LetBorderStyle(1);
    p->LetBackColor(0x123456);
    open(p);
    for (const char* name : {"DirPic", "BdStyle", "btnBkClr", "btnBClr", "LySetTransparent", "LySetStretch"})
        EXPECT_FALSE(dlg->RecordLayer(QString::fromLatin1(name))) << name;
    const auto children = dlg->DemoSpace()->Layer()->Children();
    ASSERT_EQ(children->Count(), 2);
    QSignalSpy popups(dlg->Ab(), &pw::widgets::CommandBar::popupRequested);
    // The browse button has no template rectangle of its own. Its place is put together from the
    // left of one template, the top of a second and the size of a third, so the click lands where
    // an unlocked picture has the button.
    const QRect dir(frmTextFormat::Template(QStringLiteral("imgForeColor")).rect.left(),
                    frmTextFormat::Template(QStringLiteral("btnForeColor")).rect.top(),
                    frmTextFormat::Template(QStringLiteral("lbDirPic")).rect.width(),
                    frmTextFormat::Template(QStringLiteral("lbDirPic")).rect.height());
    for (const QRect& at : {dir, frmTextFormat::Template(QStringLiteral("lbStyle")).rect,
                            frmTextFormat::Template(QStringLiteral("btnBackColor")).rect,
                            frmTextFormat::Template(QStringLiteral("btnBorderColor")).rect})
        driver.click(dlg->pic(), Button::Left, at.center());
    QCoreApplication::processEvents();
    EXPECT_EQ(popups.size(), 0);
    for (const auto& b : dlg->Ab()->bands())
        if (b->menu()) EXPECT_FALSE(b->menu()->isVisible()) << b->name().toStdString();
    EXPECT_EQ(p->BorderStyle(), 1);
    EXPECT_EQ(p->BackColor(), 0x123456);
    EXPECT_EQ(p->Url()->SourceType(), 1);
    EXPECT_TRUE(p->Image());
}

TEST_F(TextFormatTest, SyncSetsTheChecksFromTheText)
{
    auto t = plainText();
    // Style 3 is bold (1) and italic (2) together, without underline.
    t->Letstyle(3);
    t->LetAlignment(1);
    t->LetLineAlignment(2);
    open(t);
    // Both alignments count from 0, so 1 is the centre across and 2 the bottom. Every other tool
    // of the two groups must be unchecked.
    const std::map<QString, bool> expected = {{"tBold", true},  {"tItalic", true},   {"tUnderline", false},
                                              {"tLeft", false}, {"tCenter", true},   {"tRight", false},
                                              {"tTop", false},  {"tVCenter", false}, {"tBottom", true}};
    for (const auto& [name, checked] : expected)
        EXPECT_EQ(formatTool(name)->data().checked, checked) << name.toStdString();
    EXPECT_EQ(formatTool(QStringLiteral("tFont"))->data().text, QStringLiteral("宋体"));
    EXPECT_EQ(formatTool(QStringLiteral("tFontSize"))->data().text, QStringLiteral("12"));
}

// ---- Commands ----

TEST_F(TextFormatTest, StyleAndAlignmentCommands)
{
    auto t = plainText();
    t->Letstyle(3);
    open(t);
    // Takes the bold bit out of 3 and leaves the italic bit, 2.
    dlg->OnToolClick(QStringLiteral("tBold"));
    EXPECT_EQ(t->style(), 2);
    EXPECT_FALSE(formatTool(QStringLiteral("tBold"))->data().checked);
    const int before = dlg->RedrawCount();
    dlg->OnToolClick(QStringLiteral("tCenter"));
    EXPECT_EQ(t->Alignment(), 1);
    EXPECT_EQ(dlg->RedrawCount(), before + 1);
    dlg->OnToolClick(QStringLiteral("tCenter"));
    EXPECT_EQ(dlg->RedrawCount(), before + 1) << "an already checked alignment draws nothing";
    // The alignment tools exclude each other, so checking one has to clear the one before.
    EXPECT_FALSE(formatTool(QStringLiteral("tLeft"))->data().checked);
    EXPECT_TRUE(formatTool(QStringLiteral("tCenter"))->data().checked);
}

TEST_F(TextFormatTest, ALineStyleReplacesTheSampleLine)
{
    auto t = plainText();
    open(t);
    // Entry 0 is the background and entry 1 the sample line. The same list is read again after the
    // command and shows the new line.
    const auto root = dlg->DemoSpace()->Layer()->Macros(1, false);
    const int count = root->Count();
    EXPECT_EQ(root->GetMacro(1).Type, layerdeck::qoLyMDrawLine);
    dlg->OnToolClick(QStringLiteral("tDashDot"));
    EXPECT_EQ(t->BorderStyle(), 3);
    // The line must be replaced in its place. An added line would leave the old style drawn under
    // the new one and make the list longer with each choice.
    EXPECT_EQ(root->Count(), count);
    EXPECT_EQ(root->GetMacro(1).Type, layerdeck::qoLyMDrawLine);
    EXPECT_EQ(root->Parmeter(1, 4).toLong(), 3);
}

TEST_F(TextFormatTest, ColoursGoToThePressedButtonsTarget)
{
    auto t = plainText();
    open(t);
    EXPECT_EQ(dlg->BackColorLabel()->Caption(), QStringLiteral("背景颜色（透明）"));
    // The click decides which colour the next palette choice sets. The palette commands carry no
    // target of their own, so leaving the click out would test whatever target was chosen last.
    driver.click(dlg->pic(), Button::Left, centreOf(dlg->RecordLayer(QStringLiteral("btnBkClr"))));
    dlg->OnToolClick(QStringLiteral("0"));
    EXPECT_EQ(t->BackColor(), 0xFFFFFF);
    EXPECT_EQ(dlg->BackColorLabel()->Caption(), QStringLiteral("背景颜色"));
    // The small field beside the button shows the colour as one fill, and its parameter 4 is the
    // colour value.
    EXPECT_EQ(macroTypes(dlg->RecordLayer(QStringLiteral("BkClr"))), QStringLiteral("4"));
    EXPECT_EQ(dlg->RecordLayer(QStringLiteral("BkClr"))->Macros(1, false)->Parmeter(0, 4).toLong(), 0xFFFFFF);
    dlg->OnToolClick(QStringLiteral("tNone"));
    EXPECT_EQ(t->BackColor(), -1);
    EXPECT_EQ(dlg->BackColorLabel()->Caption(), QStringLiteral("背景颜色（透明）"));

    // Moves the target to the text colour, so the choices that follow must leave the back colour
    // alone.
    driver.click(dlg->pic(), Button::Left, centreOf(dlg->RecordLayer(QStringLiteral("btnFClr"))));
    dlg->OnToolClick(QStringLiteral("17"));
    EXPECT_EQ(t->ForeColor(), 0xFF);
    const int before = dlg->RedrawCount();
    dlg->OnToolClick(QStringLiteral("tMoreColors"));
    // The chooser was really opened, so the unchanged colour below comes from its cancelled answer
    // and not from a command that did nothing.
    EXPECT_EQ(service->colors, 1);
    EXPECT_EQ(t->ForeColor(), 0xFF);
    EXPECT_EQ(dlg->RedrawCount(), before) << "a cancelled chooser draws nothing";
}

TEST_F(TextFormatTest, MouseUpRoutes)
{
    auto t = plainText();
    open(t);
    QSignalSpy popups(dlg->Ab(), &pw::widgets::CommandBar::popupRequested);
    auto clickOn = [&](const char* name) {
        driver.click(dlg->pic(), Button::Left, centreOf(dlg->RecordLayer(QString::fromLatin1(name))));
    };
    struct Route {
        const char* layer;
        const char* popup;
        bool noneVisible;
    } routes[] = {{"btnFClr", "popColors", false},
                  {"btnBkClr", "popColors", true},
                  {"btnBClr", "popColors", true},
                  {"BdStyle", "popLineStyle", true}};
    for (const auto& r : routes) {
        // Starts each row at zero, so the count below is that of a single click.
        popups.clear();
        // Shows the "no colour" tool beforehand, so that finding it hidden afterwards is the work
        // of the click and not left over from the row before.
        if (std::string(r.layer) == "btnBClr") dlg->Ab()->setToolVisible(QStringLiteral("tNone"), true);
        clickOn(r.layer);
        ASSERT_EQ(popups.size(), 1) << r.layer;
        EXPECT_EQ(popups[0][0].toString(), QString::fromLatin1(r.popup)) << r.layer;
        if (std::string(r.layer) != "BdStyle")
            EXPECT_EQ(dlg->Ab()->tool(QStringLiteral("tNone"))->data().visible,
                      r.noneVisible && std::string(r.layer) == "btnBkClr")
                << r.layer;
    }
    clickOn("LySetTag");
    EXPECT_TRUE(t->IsTag());
    clickOn("LySetTag");
    EXPECT_FALSE(t->IsTag());

    // The picture gets a dialog of its own with another command bar, which is why a second spy is
    // needed below.
    dlg.reset();
    auto p = clipboardPicture(64, 48);
    open(p);
    QSignalSpy pictureUps(dlg->Ab(), &pw::widgets::CommandBar::popupRequested);
    clickOn("DirPic");
    ASSERT_EQ(pictureUps.size(), 1);
    EXPECT_EQ(pictureUps[0][0].toString(), QStringLiteral("popDirPic"));
    const int before = dlg->RedrawCount();
    clickOn("LySetTransparent");
    EXPECT_TRUE(p->ClearMask());
    clickOn("LySetTransparent");
    EXPECT_FALSE(p->ClearMask());
    // One redraw for switching on and one for switching off.
    EXPECT_EQ(dlg->RedrawCount(), before + 2);
    clickOn("LySetStretch");
    EXPECT_EQ(p->LayoutMode(), 1);
}

// ---- Hostile input ----

TEST_F(TextFormatTest, HostileSizesAndNamesAreRefusedWithoutARedraw)
{
    // The limits lie close together: 32767 is taken and 32768 refused. 1e39 fits a double but not
    // a float, and 1e400 fits neither, so both conversions are put to the test. A font name
    // holding "|" is refused, while an unknown name is taken.
    struct Row {
        const char* tool;
        QString typed;
        bool taken;
    } rows[] = {{"tFontSize", QStringLiteral("abc"), false},       {"tFontSize", QString(), false},
                {"tFontSize", QStringLiteral("0"), false},         {"tFontSize", QStringLiteral("-3"), false},
                {"tFontSize", QStringLiteral("32768"), false},     {"tFontSize", QStringLiteral("1e30"), false},
                {"tFontSize", QStringLiteral("1e39"), false},      {"tFontSize", QStringLiteral("1e400"), false},
                {"tFontSize", QStringLiteral("12.5"), true},       {"tFontSize", QStringLiteral("32767"), true},
                {"tFont", QStringLiteral("宋体|x"), false},        {"tFont", QString(), false},
                {"tFont", QStringLiteral("NoSuchFont 字体"), true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.tool) + " " + r.typed.toStdString());
        auto t = plainText();
        open(t);
        // Copied before the input, so a refused value can be shown to have changed no property at
        // all, not just the one typed.
        auto before = pw::refCast<Text>(t->Clone(true));
        const int redraws = dlg->RedrawCount();
        formatTool(QString::fromLatin1(r.tool))->setText(r.typed);
        // Called directly after setting the text, as the combo would after typing. Bad input has
        // to be turned down without an exception.
        EXPECT_NO_THROW(dlg->OnToolComboChange(QString::fromLatin1(r.tool)));
        const auto changes = before->CompareChanges(t, false);
        if (r.taken) {
            EXPECT_EQ(dlg->RedrawCount(), redraws + 1);
            if (std::string(r.tool) == "tFont")
                EXPECT_EQ(t->fontname(), r.typed);
            else
                EXPECT_EQ(t->Size(), r.typed.toFloat());
        } else {
            EXPECT_EQ(dlg->RedrawCount(), redraws);
            EXPECT_TRUE(pagewright::shell::formatChangesEmpty(changes));
            // A refused value is also taken off the tool bar: the combo goes back to what the
            // object holds.
            EXPECT_EQ(formatTool(QString::fromLatin1(r.tool))->data().text,
                      std::string(r.tool) == "tFont" ? t->fontname() : QString::number(t->Size()));
        }
        dlg.reset();
    }
}

TEST_F(TextFormatTest, AnUnknownFontStillDrawsInk)
{
    auto t = plainText(QStringLiteral("墨迹 Ink"));
    // Large letters give enough dark pixels to tell real text from a few stray ones.
    t->LetSize(24);
    open(t);
    formatTool(QStringLiteral("tFont"))->setText(QStringLiteral("NoSuchFont 字体"));
    dlg->OnToolComboChange(QStringLiteral("tFont"));
    // The image and left(1) and Top(1) share the same origin, so the layer's position can be used
    // directly to read pixels.
    const QImage image = demoPixels();
    const auto demo = dlg->RecordLayer(QStringLiteral("Demo"));
    int ink = 0;
    for (int y = demo->Top(1); y < demo->Top(1) + 60; ++y)
        for (int x = demo->left(1); x < demo->left(1) + demo->Width(); ++x)
            if (qGray(image.pixel(x, y)) < 100) ++ink;
    EXPECT_GT(ink, 30);
}

TEST_F(TextFormatTest, LineBreaksShowTwoLines)
{
    // The three ways to end a line. The pair \r\n must count as one break, and a lone \r must
    // count as well.
    for (const QString& br : {QStringLiteral("\r\n"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        auto t = plainText(QStringLiteral("第一行") + br + QStringLiteral("第二行"));
        t->LetSize(20);
        open(t);
        const QImage image = demoPixels();
        const auto demo = dlg->RecordLayer(QStringLiteral("Demo"));
        // Rows holding ink: two separate bands.
        int bands = 0;
        bool inBand = false;
        for (int y = demo->Top(1); y < demo->Top(1) + demo->Height(); ++y) {
            bool ink = false;
            // Stops at the first dark pixel, because one is enough to mark the row.
            for (int x = demo->left(1); x < demo->left(1) + demo->Width() && !ink; ++x)
                ink = qGray(image.pixel(x, y)) < 100;
            // Counts just the step from an empty row to one with ink. Ink in rows 5 to 20 and 30
            // to 45 would therefore count as 2, however tall the letters are.
            if (ink && !inBand) ++bands;
            inBand = ink;
        }
        // The size in the message tells the two-character break from the single ones.
        EXPECT_EQ(bands, 2) << br.size();
        dlg.reset();
    }
}

TEST_F(TextFormatTest, RichTextPassesThroughEveryCommand)
{
    // The rich-text benchmark's 200 KB document: code page 936 bytes as \'hh runs.
    QString inline_ = QString::fromLatin1(bench::sources().rtf);
    inline_.insert(inline_.size() - 3, QStringLiteral("\\u20013? \\u-3998? "));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString malformed = folder.path() + QStringLiteral("/broken.rtf");
    {
        QFile file(malformed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 \\'c");  // cut inside a group and a byte escape
    }
    // Inline rich text, a path to a file that does not exist, and a file that breaks off. The
    // capital .RTF makes sure the ending is matched without regard to case.
    for (const QString& content : {inline_, QStringLiteral("/no/such/folder/文档.RTF"), malformed}) {
        auto t = plainText(content);
        t->LetIsRichText(true);
        open(t);
        for (const char* tool : {"tBold", "tItalic", "tUnderline", "tLeft", "tCenter", "tRight", "tTop", "tVCenter",
                                 "tBottom", "tSolid", "tDash", "tDot", "tDashDot", "tDashDotDot", "tNone", "3"})
            dlg->OnToolClick(QString::fromLatin1(tool));
        formatTool(QStringLiteral("tFont"))->setText(QStringLiteral("Arial"));
        dlg->OnToolComboChange(QStringLiteral("tFont"));
        // Rich text cannot be edited in place, so neither the direct call nor a key may open the
        // editor.
        dlg->BeginTextEdit();
        EXPECT_FALSE(dlg->txt()->isVisible());
        dlg->m_Ws_KeyUp('A');
        EXPECT_FALSE(dlg->txt()->isVisible());
        EXPECT_EQ(t->GetText(), content);
        const QString shown = dlg->RecordLayer(QStringLiteral("Demo"))->Macros(1, false)->Parmeter(0, 0).toString();
        EXPECT_EQ(shown, content.endsWith(QLatin1String(".rtf"), Qt::CaseInsensitive)
                             ? QStringLiteral("来自文件：") + content
                             : QStringLiteral("这是一段富文本"));
        EXPECT_EQ(dlg->DemoCaptionLabel()->Caption(), QStringLiteral("富文本：暂不支持编辑"));
        dlg.reset();
    }
}

// ---- The sample and its layers ----

TEST_F(TextFormatTest, RedrawDemoRecordsWhatTheObjectNeeds)
{
    // The expected types are in drawing order from back to front: 4 is the background, 8 the
    // frame, 5 the picture and 10 the text. make builds the object just before it is opened, so no
    // row shares one with another.
    struct Row {
        const char* what;
        std::function<Ref<sheetcraft::IWSObject>()> make;
        QString types;
    } rows[] = {
        {"plain text", [] { return Ref<sheetcraft::IWSObject>(plainText()); }, QStringLiteral("10")},
        {"text with background and border",
         [] {
             auto t = plainText();
             t->LetBackColor(0xFF);
             t->LetBorderWidth(2);
             return Ref<sheetcraft::IWSObject>(t);
         },
         QStringLiteral("4,8,10")},
        {"border width 0 draws no frame",
         [] {
             auto t = plainText();
             t->LetBackColor(0xFF);
             return Ref<sheetcraft::IWSObject>(t);
         },
         QStringLiteral("4,10")},
        {"clipboard picture", [] { return Ref<sheetcraft::IWSObject>(clipboardPicture(640, 480)); },
         QStringLiteral("5")},
        {"file picture of extent 0",
         [] {
             auto p = pw::makeRef<Picture>();
             p->Url()->SetValue(3, QCoreApplication::applicationFilePath());
             p->LetBorderWidth(0);
             p->LetBackColor(-1);
             return Ref<sheetcraft::IWSObject>(p);
         },
         QStringLiteral("5")},
        {"picture without source", [] { return Ref<sheetcraft::IWSObject>(pw::makeRef<Picture>()); }, QString()},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const auto object = r.make();
        open(object);
        const auto demo = dlg->RecordLayer(QStringLiteral("Demo"));
        EXPECT_EQ(macroTypes(demo), r.types);
        dlg.reset();
    }
    // The clipboard picture: drawn from its crop origin, no larger than the sample.
    auto p = clipboardPicture(640, 480, 20, 10);
    open(p);
    auto list = dlg->RecordLayer(QStringLiteral("Demo"))->Macros(1, false);
    // From the origin 20, 10 the source has 620 × 470 pixels left, more than the sample's 249 ×
    // 200, so the sample's size is the limit.
    EXPECT_EQ(list->Parmeter(0, 3).toLong(), 249);
    EXPECT_EQ(list->Parmeter(0, 4).toLong(), 200);
    EXPECT_EQ(list->Parmeter(0, 5).toLong(), 20);
    EXPECT_EQ(list->Parmeter(0, 6).toLong(), 10);
    EXPECT_EQ(list->Parmeter(0, 7).toLong(), -1);
    dlg->OnToolClick(QStringLiteral("x"));  // any other name: the redraw
    dlg.reset();
    auto file = pw::makeRef<Picture>();
    // The test program itself serves as the file: it surely exists, and it is no picture. The
    // operation is still recorded, with extent 0.
    file->Url()->SetValue(3, QCoreApplication::applicationFilePath());
    open(file);
    list = dlg->RecordLayer(QStringLiteral("Demo"))->Macros(1, false);
    EXPECT_EQ(macroTypes(dlg->RecordLayer(QStringLiteral("Demo"))), QStringLiteral("5"));
    EXPECT_EQ(list->Parmeter(0, 3).toLong(), 0);
    EXPECT_EQ(list->Parmeter(0, 4).toLong(), 0);
    dlg.reset();
    auto small = clipboardPicture(100, 50, 30, 0);
    small->LetClearMask(true);
    open(small);
    list = dlg->RecordLayer(QStringLiteral("Demo"))->Macros(1, false);
    // Here the source is the limit: 100 - 30 = 70 wide and 50 - 0 = 50 high.
    EXPECT_EQ(list->Parmeter(0, 3).toLong(), 70) << "the source's rest";
    EXPECT_EQ(list->Parmeter(0, 4).toLong(), 50);
    // With the mask switched on, parameter 7 is -2. Without it, as for the picture above, it is
    // -1.
    EXPECT_EQ(list->Parmeter(0, 7).toLong(), -2);
}

TEST_F(TextFormatTest, TheLayerTableOfAText)
{
    auto t = plainText();
    // Makes the tag switch start as set, which the radio state below has to show.
    t->LetIsTag(true);
    open(t);
    // Labels grown to their text in the program's font (rows of 20 pixels);
    // the border controls upward, over their line and slider.
    const LayerRow rows[] = {{"FClr", {8, 20, 9, 25}, ""},
                {"btnFClr", {24, 24, 35, 18}, "设置字体的颜色"},
                {"tipFClr", {64, 24, 97, 20}, ""},
                {"BkClr", {8, 48, 9, 25}, ""},
                {"btnBkClr", {24, 52, 35, 18}, "设置字块的背景颜色，如果选择 无，代表背景是透明的"},
                {"tipBkClr", {64, 52, 98, 20}, ""},
                {"BClr", {8, 76, 9, 25}, ""},
                {"btnBClr", {24, 80, 35, 18}, "设置字块边框颜色"},
                {"tipBClr", {64, 80, 97, 20}, ""},
                {"BdWidth", {8, 102, 81, 20}, ""},
                {"BdArrow", {3, 123, 9, 8}, ""},
                {"BdStyle", {8, 130, 81, 20}, ""},
                {"LySetTag", {8, 160, 59, 20}, ""},
                {"LyDemo", {176, 2, 249, 20}, ""},
                {"Demo", {176, 24, 249, 200}, ""}};
    // An empty answer means that no child of a text's dialog goes by a generated name.
    EXPECT_TRUE(expectLayerTable(dlg->DemoSpace()->Layer(), rows).isEmpty());
    EXPECT_EQ(dlg->RecordLayer(QStringLiteral("LySetTag"))->Macros(1, false)->RadioState(), 1);
    // The slider's thumb can take the focus, while the buttons that open a pop-up cannot.
    EXPECT_TRUE(dlg->RecordLayer(QStringLiteral("BdArrow"))->CanGetFocus());
    EXPECT_FALSE(dlg->RecordLayer(QStringLiteral("btnFClr"))->CanGetFocus());
}

TEST_F(TextFormatTest, TheLayerTableOfAPicture)
{
    auto p = clipboardPicture(64, 48);
    p->LetClearMask(true);
    p->LetLayoutMode(0);
    open(p);
    const LayerRow rows[] = {{"", {8, 2, 417, 20}, ""},
                {"", {8, 24, 49, 20}, ""},
                {"", {64, 24, 99, 20}, ""},
                {"BkClr", {8, 48, 9, 25}, ""},
                {"btnBkClr", {24, 52, 35, 18}, "设置字块的背景颜色，如果选择 无，代表背景是透明的"},
                {"tipBkClr", {64, 52, 98, 20}, ""},
                {"BClr", {8, 76, 9, 25}, ""},
                {"btnBClr", {24, 80, 35, 18}, "设置字块边框颜色"},
                {"tipBClr", {64, 80, 97, 20}, ""},
                {"BdWidth", {8, 102, 81, 20}, ""},
                {"BdArrow", {3, 123, 9, 8}, ""},
                {"BdStyle", {8, 130, 81, 20}, ""},
                {"LySetTransparent", {8, 160, 57, 20}, ""},
                {"LySetStretch", {72, 160, 57, 20}, ""},
                {"LyDemo", {176, 2, 254, 20}, ""},
                {"Demo", {176, 24, 249, 200}, ""}};
    const auto children = dlg->DemoSpace()->Layer()->Children();
    ASSERT_EQ(children->Count(), int(std::size(rows)));
    // The first three rows have no fixed name, so their names come back from here to be compared
    // with each other.
    const QStringList guids = expectLayerTable(dlg->DemoSpace()->Layer(), rows);
    EXPECT_EQ(QSet<QString>(guids.begin(), guids.end()).size(), 3) << "three names of their own";
    // The layer's own name is a GUID, yet it is recorded under "DirPic". RecordLayer therefore
    // works with the dialog's own key and not with Name.
    EXPECT_EQ(children->Item(pw::Variant(1)), dlg->RecordLayer(QStringLiteral("DirPic")));
    // The browse button: its label, the arrow at 32, 4 and the button behaviour.
    EXPECT_EQ(macroTypes(dlg->RecordLayer(QStringLiteral("DirPic"))),
              QString::number(layerdeck::qoLyMDrawLabel) + u',' + QString::number(layerdeck::qoLyMDrawPicture) + u',' +
                  QString::number(layerdeck::qoLyMTActAsButton));
    // Nothing has been chosen in this dialog yet, so both labels are empty although the object
    // already holds an image.
    EXPECT_EQ(dlg->PicturePathLabel()->Caption(), QString());
    EXPECT_EQ(dlg->PictureInfoLabel()->Caption(), QString());
    EXPECT_EQ(dlg->RecordLayer(QStringLiteral("LySetTransparent"))->Macros(1, false)->RadioState(), 1);
    EXPECT_EQ(dlg->RecordLayer(QStringLiteral("LySetStretch"))->Macros(1, false)->RadioState(), 0);
    // An unlocked picture's sample can be dragged to move the crop.
    EXPECT_EQ(dlg->RecordLayer(QStringLiteral("Demo"))->DragDropMode(), 1);
    EXPECT_EQ(dlg->RecordLayer(QStringLiteral("Demo"))->MousePointer(), 16);
    EXPECT_FALSE(dlg->RecordLayer(QStringLiteral("DirPic"))->CanGetFocus());
}

TEST_F(TextFormatTest, TheBorderWidthThumbSetsTheWidth)
{
    auto t = plainText();
    open(t);
    const auto arrow = dlg->RecordLayer(QStringLiteral("BdArrow"));
    // Takes the thumb's centre anew each time, as the drag before has moved it. The way is split
    // into four moves, for 200 the points 50, 100, 150 and 200.
    auto dragArrowBy = [&](int dx) {
        const QPoint at = centreOf(arrow);
        driver.press(dlg->pic(), Button::Left, at);
        for (int step = 1; step <= 4; ++step) driver.move(dlg->pic(), at + QPoint(dx * step / 4, 0));
        driver.release(dlg->pic(), Button::Left, at + QPoint(dx, 0));
    };
    dragArrowBy(200);
    // From 3 the drag of 200 would end at 203, but the thumb stops at 105. That is the end of the
    // track and stands for width 10, as 3 stands for width 0.
    EXPECT_EQ(arrow->left(), 105);
    EXPECT_EQ(t->BorderWidth(), 10);
    EXPECT_EQ(dlg->BorderWidthLabel()->Caption(), QStringLiteral("边框宽度 10"));
    // The frame, 8, appears as soon as the width is above 0 and is gone again once the width is
    // back at 0.
    EXPECT_EQ(macroTypes(dlg->RecordLayer(QStringLiteral("Demo"))), QStringLiteral("8,10"));
    dragArrowBy(-200);
    EXPECT_EQ(arrow->left(), 3);
    EXPECT_EQ(t->BorderWidth(), 0);
    EXPECT_EQ(macroTypes(dlg->RecordLayer(QStringLiteral("Demo"))), QStringLiteral("10"));
}

TEST_F(TextFormatTest, DraggingThePictureMovesTheCropOrigin)
{
    // The origin moves against the drag: 20 - 10 = 10 and 20 - 5 = 15, because pulling the picture
    // to the right uncovers more of its left part.
    struct Row {
        int32_t x, y;  // the origin before
        QPoint drag;
        int32_t wantX, wantY;
        int32_t lock;
    } rows[] = {{20, 20, {10, 5}, 10, 15, 0},
                {0, 0, {10, 5}, 0, 0, 0},        // past the origin: stores 0
                {20, 20, {3, 2}, 20, 20, 0},     // under 5 pixels: no move
                {20, 20, {-10, -5}, 30, 25, 0},  // left and up: more of the right part
                {20, 20, {10, 5}, 20, 20, frmTextFormat::kLockContent}};
    for (const auto& r : rows) {
        // At 640 × 480 the picture reaches well past the sample, so in these rows the right and
        // lower limits play no part.
        auto p = clipboardPicture(640, 480, r.x, r.y);
        p->LetLockMode(r.lock);
        open(p);
        const QPoint at = centreOf(dlg->RecordLayer(QStringLiteral("Demo")));
        driver.press(dlg->pic(), Button::Left, at);
        driver.move(dlg->pic(), at + r.drag / 2);
        driver.move(dlg->pic(), at + r.drag);
        driver.release(dlg->pic(), Button::Left, at + r.drag);
        EXPECT_EQ(p->SourceX(), r.wantX) << r.drag.x();
        EXPECT_EQ(p->SourceY(), r.wantY) << r.drag.y();
        dlg.reset();
    }
}

// ---- Editing in place ----

TEST_F(TextFormatTest, EditingInPlaceStartsOnAKeyAndEndsOnEsc)
{
    auto t = plainText(QStringLiteral("原文"));
    dlg = std::make_unique<frmTextFormat>();
    dlg->InitTextFormat(t);
    // The whole edit runs inside the modal wait, as in use. The last two lines must close the
    // dialog, otherwise ShowModal would not return and the test would hang.
    QTimer::singleShot(0, [&] {
        driver.keyDown(dlg->pic(), 'A');
        driver.keyUp(dlg->pic(), 'A');
        EXPECT_TRUE(dlg->txt()->isVisible());
        EXPECT_EQ(dlg->txt()->toPlainText(), QStringLiteral("原文"));
        // The text starts out selected, so typing replaces it.
        EXPECT_EQ(dlg->txt()->textCursor().selectedText(), QStringLiteral("原文"));
        EXPECT_EQ(dlg->DemoCaptionLabel()->Caption(), QStringLiteral("效果展示：按Esc键即可完成编辑"));
        dlg->txt()->setPlainText(QStringLiteral("第一行\n第二行"));
        dlg->txt_KeyUp(27);
        EXPECT_FALSE(dlg->txt()->isVisible());
        // The editor separates lines with \n and the object stores \r\n, so the dialog converts
        // when the edit ends.
        EXPECT_EQ(t->GetText(), QStringLiteral("第一行\r\n第二行"));
        EXPECT_EQ(dlg->DemoCaptionLabel()->Caption(), QStringLiteral("效果展示：双击下方即可完成编辑"));
        // This Esc belonged to the edit, and only the one sent to pic afterwards closes the
        // dialog.
        EXPECT_FALSE(dlg->Unloaded());
        driver.keyDown(dlg->pic(), 27);
        driver.keyUp(dlg->pic(), 27);
    });
    dlg->ShowModal();
    EXPECT_TRUE(dlg->Unloaded());
}

TEST_F(TextFormatTest, LosingTheFocusEndsTheEdit)
{
    auto t = plainText(QStringLiteral("原文"));
    open(t);
    dlg->activateWindow();
    dlg->BeginTextEdit();
    ASSERT_TRUE(dlg->txt()->isVisible());
    dlg->txt()->setPlainText(QStringLiteral("新的"));
    // The handler is called directly, so the result does not depend on how the offscreen platform
    // moves the focus. Losing the focus stores the text just as Esc does.
    dlg->txt_LostFocus();
    EXPECT_FALSE(dlg->txt()->isVisible());
    EXPECT_EQ(t->GetText(), QStringLiteral("新的"));
}

TEST_F(TextFormatTest, ALargePasteIsStoredWhole)
{
    // Grows to at least 1 << 20 = 1048576 UTF-16 units. It includes characters that take two
    // units, which a cut by length could split, and no line break, so the stored text must equal
    // the paste exactly.
    QString big;
    big.reserve(1 << 20);
    while (big.size() < (1 << 20)) big += QStringLiteral("中文 text 𠀀 😀 ");
    auto t = plainText(QStringLiteral("x"));
    open(t);
    dlg->BeginTextEdit();
    dlg->txt()->selectAll();
    dlg->txt()->insertPlainText(big);
    const int before = dlg->RedrawCount();
    dlg->txt_KeyUp(27);
    EXPECT_EQ(t->GetText(), big);
    // One redraw for the whole edit, however long the text is.
    EXPECT_EQ(dlg->RedrawCount(), before + 1);
}

// ---- Picture sources ----

TEST_F(TextFormatTest, APictureFileChoiceAndItsCancel)
{
    auto p = clipboardPicture(64, 48);
    // A reference to a value shared by the whole program, not a copy. The test therefore clears it
    // at the end, so that the folder is not carried into later tests.
    auto& last = pagewright::shell::values().lastFileFolder;
    last = QStringLiteral("/kept/");
    open(p);
    const auto image = p->Image();
    // No files are set in the service yet, so this first call is the cancelled one. It must leave
    // the image, the source type and the remembered folder as they were.
    dlg->OnToolClick(QStringLiteral("tDirFromWindows"));
    ASSERT_EQ(service->opens.size(), 1u);
    EXPECT_EQ(service->opens[0].title, QStringLiteral("选择图片"));
    EXPECT_EQ(service->opens[0].folder, QStringLiteral("/kept/"));
    EXPECT_EQ(service->opens[0].view, dialogs::FileView::Thumbnails);
    EXPECT_FALSE(service->opens[0].showReadOnly);
    EXPECT_EQ(p->Image(), image);
    EXPECT_EQ(p->Url()->SourceType(), 1);
    EXPECT_EQ(last, QStringLiteral("/kept/"));

    const QString file = QCoreApplication::applicationFilePath();
    service->openResult.files = QStringList{file};
    dlg->OnToolClick(QStringLiteral("tDirFromWindows"));
    // The + 1 keeps the closing slash, which the remembered folder includes: "/a/b.png" gives
    // "/a/".
    const QString folder = file.left(file.lastIndexOf(u'/') + 1);
    EXPECT_EQ(last, folder);
    EXPECT_EQ(p->Url()->SourceType(), 3);
    // The path is stored whatever the file holds, as the test program chosen here is no picture.
    EXPECT_EQ(p->Url()->value(), file);
    EXPECT_EQ(dlg->PicturePathLabel()->Caption(), file);
    EXPECT_EQ(dlg->PictureInfoLabel()->Caption(), QStringLiteral("来自Window目录"));
    EXPECT_TRUE(p->IsChanged());
    last.clear();
}

// An encoded picture of w × h as the clipboard carries it.
QByteArray formatDialogEncoded(int w, int h, const char* format)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkMagenta);
    QByteArray bytes;
    // The buffer writes straight into bytes, so nothing has to be copied out after saving.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A small PNG whose header says side × side pixels, its CRC mended so that
// only the size is wrong.
QByteArray formatDialogPngClaiming(quint32 side)
{
    // A PNG starts with 8 bytes of signature, 4 of length and 4 of chunk type. The width thus
    // stands at byte 16 and the height at 20, both with the highest byte first: 20000 is 00 00 4E
    // 20.
    QByteArray png = formatDialogEncoded(4, 4, "PNG");
    for (int i = 0; i < 2; ++i)
        for (int b = 0; b < 4; ++b) png[16 + i * 4 + b] = char((side >> (24 - 8 * b)) & 0xFF);
    quint32 crc = 0xFFFFFFFFu;
    // The checksum covers the chunk's type and its 13 data bytes, 12 to 28, and is stored right
    // after them at 29. Without mending it a decoder could refuse the picture for its checksum,
    // and the size would not be tested.
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(png[i]);
        // The bracket is all ones if the lowest bit is set and zero otherwise, so the polynomial
        // is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int b = 0; b < 4; ++b) png[29 + b] = char((crc >> (24 - 8 * b)) & 0xFF);
    return png;
}

TEST_F(TextFormatTest, TheClipboardSource)
{
    struct Row {
        const char* what;
        QImage image;  // held by Qt in memory
        std::vector<std::pair<QString, QByteArray>> encoded;
        QString info;
        QSize size;
    } rows[] = {
        {"empty", QImage(), {}, QStringLiteral("无图片"), {}},
        // Past the graphics layer's pixel limit (held small as one bit a pixel).
        {"held past the limit", QImage(17000, 17000, QImage::Format_Mono), {}, QStringLiteral("无图片"), {}},
        {"held", QImage(40, 30, QImage::Format_RGB32), {}, QStringLiteral("来自粘贴板"), {40, 30}},
        {"png bytes", QImage(), {{"image/png", formatDialogEncoded(24, 18, "PNG")}}, QStringLiteral("来自粘贴板"),
         {24, 18}},
        {"jpeg bytes", QImage(), {{"image/jpeg", formatDialogEncoded(16, 8, "JPG")}}, QStringLiteral("来自粘贴板"),
         {16, 8}},
        {"bmp bytes beside a text", QImage(),
         {{"text/plain", "words"}, {"image/bmp", formatDialogEncoded(5, 7, "BMP")}}, QStringLiteral("来自粘贴板"),
         {5, 7}},
        {"png saying 20000 × 20000", QImage(), {{"image/png", formatDialogPngClaiming(20000)}},
         QStringLiteral("无图片"), {}},
        {"bytes that do not decode", QImage(), {{"image/png", "not a picture"}}, QStringLiteral("无图片"), {}},
        {"text only", QImage(), {{"text/plain", "words"}}, QStringLiteral("无图片"), {}},
    };
    // Not const, because the held images are filled in the loop. A row uses its image if it has
    // one, otherwise its encoded bytes, and with neither the clipboard is emptied.
    for (auto& r : rows) {
        SCOPED_TRACE(r.what);
        if (!r.image.isNull()) {
            // A QImage made from a size alone has undefined pixels, so it is filled before use.
            r.image.fill(1);
            QApplication::clipboard()->setImage(r.image);
        } else if (!r.encoded.empty()) {
            // Not deleted here, because the clipboard takes ownership of the data.
            auto* data = new QMimeData;
            for (const auto& [type, bytes] : r.encoded) data->setData(type, bytes);
            QApplication::clipboard()->setMimeData(data);
        } else
            QApplication::clipboard()->clear();
        auto p = pw::makeRef<Picture>();
        open(p);
        dlg->OnToolClick(QStringLiteral("tDirFromClipBoard"));
        EXPECT_EQ(p->Url()->SourceType(), 1);
        EXPECT_EQ(dlg->PictureInfoLabel()->Caption(), r.info);
        // Without an image the size compared is a default QSize, the same as the {} in the rows.
        EXPECT_EQ(p->Image() ? p->Image()->image().size() : QSize(), r.size);
        // Holds for the failed rows too: a paste that brings no picture still sets the source and
        // counts as a change.
        EXPECT_TRUE(p->IsChanged());
        dlg.reset();
    }
}

}  // namespace

namespace {

// The page written to a page file and read back, and its first object.
Ref<Text> readBackFirstText(const Ref<Text>& t, const QString& folder)
{
    // The page is just the container that the file format needs around the text. Its size and
    // colour play no part in the comparison.
    auto page =
        sheetcraft::modCreator::NewPage(QStringLiteral("{page-format}"), QStringLiteral("F"), 320, 200, 0xF0F0F0);
    page->Children()->Add(t);
    const QString path = folder + QStringLiteral("/format.pg");
    sheetcraft::modCreator::writePageFile(path, page);
    const auto read = sheetcraft::modCreator::ReadPageFile(path, false);
    // A page that cannot be read gives an empty reference, which the caller has to check before
    // using it.
    return read ? pw::refCast<Text>(read->Children()->Item(0)) : Ref<Text>();
}

}  // namespace

TEST_F(TextFormatTest, WhatTheDialogStoresReadsBackFromAPageFile)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Counted in UTF-16 units of two bytes: half of 2 << 20 units make the 2 MB of the row's name.
    // It holds line breaks, unlike the large paste above, so their conversion is tested at full
    // size as well.
    QString big;
    while (big.size() < (2 << 20) / 2) big += QStringLiteral("第一行 line\r\n");
    struct Row {
        const char* what;
        QString typedFont, edited;
    } rows[] = {{"an uninstalled font", QStringLiteral("NoSuchFont 字体"), {}},
                {"2 MB pasted", {}, big},
                {"code page 936 and beyond", {}, QStringLiteral("中文 𠀀 😀 end")}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        auto t = plainText();
        open(t);
        // A row tests either the font or the text, and an empty typedFont selects the text.
        if (!r.typedFont.isEmpty()) {
            formatTool(QStringLiteral("tFont"))->setText(r.typedFont);
            dlg->OnToolComboChange(QStringLiteral("tFont"));
        } else {
            dlg->BeginTextEdit();
            dlg->txt()->selectAll();
            // The editor is given \n, and the object must end up with \r\n again, equal to the
            // text of the row.
            dlg->txt()->insertPlainText(QString(r.edited).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            dlg->txt_KeyUp(27);
            EXPECT_EQ(t->GetText(), r.edited);
        }
        dlg.reset();
        // Each row writes over the same file in the temporary folder, so the file must be read
        // back before the next row begins.
        const auto back = readBackFirstText(t, folder.path());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->fontname(), t->fontname());
        EXPECT_EQ(back->GetText(), t->GetText());
    }
}

TEST_F(TextFormatTest, ATextSampleMovesWithoutTouchingTheObjectAndEscInTheFrameCloses)
{
    auto t = plainText();
    // The copy is made before the dialog opens, so the comparison covers the opening as well as
    // the drag.
    auto before = pw::refCast<Text>(t->Clone(true));
    open(t);
    const auto demo = dlg->RecordLayer(QStringLiteral("Demo"));
    const QPoint at = centreOf(demo);
    driver.press(dlg->pic(), Button::Left, at);
    driver.move(dlg->pic(), at + QPoint(10, 6));
    driver.move(dlg->pic(), at + QPoint(20, 12));
    driver.release(dlg->pic(), Button::Left, at + QPoint(20, 12));
    // The sample starts at 176, 24, and the drag of 20, 12 takes it to 196, 36. For a text this
    // moves the layer and nothing else, where for a picture the same gesture sets the crop.
    EXPECT_EQ(QPoint(demo->left(), demo->Top()), QPoint(196, 36)) << "the sample moved in the work space";
    EXPECT_TRUE(pagewright::shell::formatChangesEmpty(before->CompareChanges(t, false)));
    // Sent to the frame's window and not to pic, since either of them can have the focus when Esc
    // is pressed.
    driver.keyDown(dlg->picWin(), 27);
    driver.keyUp(dlg->picWin(), 27);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dlg->Unloaded());
}
