// The page and project properties dialog, offscreen: its defaults and
// settings, the size slider over the display modes, the colour pop-up,
// the checks of OK, Cancel and the keyboard.

#include "ShellFixture.h"

#include "CutLabels.h"
#include "MessageDriver.h"

#include "pagewright/shell/PictureStore.h"
#include "pagewright/shell/Seams.h"
#include "pagewright/shell/frmNewPg.h"

#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "platform/StdFont.h"
#include "platform/desktop/DisplayModes.h"
#include "platform/desktop/Settings.h"
#include "platform/widgets/CommandBar.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <tuple>

namespace shelltest {
namespace newpagedialog {

using pagewright::shell::frmNewPg;
using pw::desktop::DisplayMode;

// Stands in for the screen's mode list: the dialog sees exactly the modes given here, in this
// order, so slider positions can be checked by number. An empty list still yields a current mode,
// 1280 x 1024, and a request to change the mode is answered with false, so the real screen stays
// as it is.
class FakeModes final : public pw::desktop::DisplayModeProvider {
public:
    explicit FakeModes(std::vector<DisplayMode> m) : modes_(std::move(m)) {}
    std::vector<DisplayMode> modes() const override { return modes_; }
    DisplayMode current() const override { return modes_.empty() ? DisplayMode{1280, 1024, 32, 60} : modes_.front(); }
    bool change(const DisplayMode&) override { return false; }

private:
    std::vector<DisplayMode> modes_;
};

// 1024 x 768 is listed twice, at 60 and 75 Hz, and each entry keeps its own slider position: 0 is
// 1280 x 1024, 1 and 2 are 1024 x 768, 3 is 800 x 600. Position 4, one past the last index, means
// the custom size.
const std::vector<DisplayMode> kWith1024 = {
    {1280, 1024, 32, 60}, {1024, 768, 32, 60}, {1024, 768, 32, 75}, {800, 600, 32, 60}};
// Lacks the default new size of 1024 x 768, so a new dialog opened over it has to start at the
// custom position, here 2.
const std::vector<DisplayMode> kWithout1024 = {{1280, 1024, 32, 60}, {800, 600, 32, 60}};

// A dialog over the test's own settings folder and display modes.
struct NewPageShell : ShellFixture {
    QTemporaryDir config;
    // Read by the member initialiser, which runs before the constructor body redirects the
    // variable; that keeps the caller's value for the destructor.
    QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    std::unique_ptr<frmNewPg> dlg;

    // The settings folder and the display modes are replaced before a dialog exists, because each
    // dialog takes its defaults and its slider range from them when it is opened. Tests that store
    // settings must therefore do so after building the shell and before calling open.
    explicit NewPageShell(std::vector<DisplayMode> modes = kWith1024)
    {
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        pw::desktop::displaymodes::install(std::make_shared<FakeModes>(std::move(modes)));
        pagewright::shell::installPictureStoreSource();  // as start-up does
    }
    // The dialog goes first, while the fake modes and the temporary folder are still in place. The
    // folder itself is removed afterwards, when the members are destroyed.
    ~NewPageShell()
    {
        dlg.reset();
        pw::desktop::displaymodes::reset();
        // A null value means that the variable was not set at all, which differs from set but
        // empty, so it is removed again instead of being written back as an empty string.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    }
    // May be called several times in one test: the earlier dialog is replaced, but the settings
    // folder stays, so a later dialog reads what an earlier one saved. The memo handed over is the
    // same in both modes; a new dialog leaves its memo box empty all the same, and a modifying one
    // shows it. Zero sizes and an empty caption suit new mode, which fills in its own defaults.
    frmNewPg& open(bool isNew, bool isPage, const QString& caption = {}, int32_t w = 0, int32_t h = 0,
                   int32_t color = 0)
    {
        dlg = std::make_unique<frmNewPg>();
        dlg->Init(isNew, caption, QStringLiteral("memo"), w, h, color, isPage);
        dlg->show();
        QApplication::processEvents();
        return *dlg;
    }
    // Writes under the application name the dialog reads, into whichever folder XDG_CONFIG_HOME
    // names at that moment; without a living NewPageShell that would be the user's own settings.
    static void store(const QString& section, const QString& key, const QString& value)
    {
        pw::desktop::SaveSetting(QStringLiteral("Qo"), section, key, value);
    }
    // Types the size and presses OK: the message shown, empty when accepted.
    QString ok(const QString& width, const QString& height, const QString& caption = QStringLiteral("x"))
    {
        dlg->txtCaption()->setText(caption);
        dlg->txtWidth()->setText(width);
        dlg->txtHeight()->setText(height);
        // Drops messages from earlier presses, so that a text returned below belongs to this
        // click.
        shown->messages.clear();
        dlg->cmdOk()->click();
        return shown->messages.empty() ? QString() : shown->messages.back().text;
    }
    // Reads the colour as painted, not as stored: the swatch is a layer drawn on the picture
    // widget, so the widget is grabbed and one pixel taken 4 to the right of and 12 below the
    // layer's corner.
    QRgb swatchPixel() const
    {
        const auto layer = dlg->SwatchLayer();
        return dlg->pic().widget()->grab().toImage().pixel(layer->left(1) + 4, layer->Top(1) + 12);
    }
};

// Each variant gets its own shell and so an empty settings folder. The zero width, height and
// colour passed by open must be replaced by 1024, 768 and white, and the memo that was passed must
// not appear.
TEST(NewPageDialog, NewModeWithoutSettingsShowsTheVariantsDefaults)
{
    for (const bool isPage : {true, false}) {
        NewPageShell f;
        frmNewPg& d = f.open(true, isPage);
        EXPECT_EQ(d.txtCaption()->text(), isPage ? "新构件" : "新项目");
        EXPECT_EQ(d.txtWidth()->text(), "1024");
        EXPECT_EQ(d.txtHeight()->text(), "768");
        EXPECT_EQ(d.txtMemo()->toPlainText(), "");
        EXPECT_EQ(d.BackColor(), 0xFFFFFF);
        EXPECT_EQ(QColor(f.swatchPixel()), QColor(Qt::white));
        EXPECT_EQ(d.size(), QSize(290, 250));
        EXPECT_EQ(d.CaptionLabel(), isPage ? "标        题：" : "项 目  名 称");
        EXPECT_FALSE(d.txtWidth()->isReadOnly());
        const QString tip = d.ColorButtonLayer()->TooltipText();
        EXPECT_EQ(tip, isPage ? "设置页面的背景颜色" : "设置项目中的页面背景颜色");
        EXPECT_EQ(d.ColorButtonLayer()->TooltipIcon(), 2);
        EXPECT_EQ(d.Slider()->Slider()->TooltipText(), "拖拽滑块自动填写默认尺寸");
    }
}

TEST(NewPageDialog, TheTitlesByVariantAndMode)
{
    const struct {
        bool isNew, isPage;
        const char* title;
    } cases[] = {{true, true, "新建超文本页面"}, {false, true, "修改页面属性"}, {true, false, "新建项目"},
                 {false, false, "修改项目属性"}};
    for (const auto& c : cases) {
        NewPageShell f;
        f.open(c.isNew, c.isPage, "A", 640, 480, 0);
        EXPECT_EQ(f.dlg->Title(), c.title);
        EXPECT_EQ(f.dlg->windowTitle(), c.title);
    }
}

// With 1024 x 768 in the list the slider takes the first match, position 1 and not its 75 Hz twin
// at 2. Without it the slider goes to the end, position 2 for a list of two, and the label changes
// from the system to the custom wording.
TEST(NewPageDialog, TheSliderStartsOnTheListedModeElseAtItsRightEnd)
{
    {
        NewPageShell f(kWith1024);
        f.open(true, true);
        EXPECT_EQ(f.dlg->Slider()->Value(), 1);
        EXPECT_EQ(f.dlg->SizeLabel()->Caption(), "系统尺寸:1024×768");
    }
    {
        NewPageShell f(kWithout1024);
        f.open(true, true);
        EXPECT_EQ(f.dlg->Slider()->Value(), 2);
        EXPECT_EQ(f.dlg->SizeLabel()->Caption(), "自定义尺寸:1024×768");
    }
}

// Positions 0 to 3 are the listed modes and 4 is the custom size. Values outside are brought to
// the nearest end: -5 acts as 0 and 99 as 4.
TEST(NewPageDialog, TheSliderFillsTheSizeOrPutsTheOpeningSizeBack)
{
    NewPageShell f(kWith1024);
    frmNewPg& d = f.open(true, true);
    const struct {
        int32_t value;
        const char *width, *height, *label;
    } cases[] = {{0, "1280", "1024", "系统尺寸:1280×1024"},   {3, "800", "600", "系统尺寸:800×600"},
                 {4, "1024", "768", "自定义尺寸:1024×768"}, {-5, "1280", "1024", "系统尺寸:1280×1024"},
                 {99, "1024", "768", "自定义尺寸:1024×768"}};
    for (const auto& c : cases) {
        // A width that no row expects, so a move that fails to write the box shows up. It also
        // proves that position 4 restores the size the dialog opened with, 1024, and not what the
        // box held last.
        d.txtWidth()->setText("1");
        d.SizeSliderMoved(c.value);
        EXPECT_EQ(d.txtWidth()->text(), c.width) << c.value;
        EXPECT_EQ(d.txtHeight()->text(), c.height) << c.value;
        EXPECT_EQ(d.SizeLabel()->Caption(), c.label) << c.value;
    }
}

// An existing page keeps its size: both boxes are read-only on a grey ground and the thumb's drag
// mode is 0. Since 640 x 480 is in no listed mode, the label uses the custom wording.
TEST(NewPageDialog, ModifyModeKeepsTheSizeReadOnlyAndTheThumbStill)
{
    NewPageShell f;
    frmNewPg& d = f.open(false, true, "Page", 640, 480, 0xFF);
    EXPECT_EQ(d.txtCaption()->text(), "Page");
    EXPECT_EQ(d.txtMemo()->toPlainText(), "memo");
    for (QLineEdit* box : {d.txtWidth(), d.txtHeight()}) {
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    }
    EXPECT_EQ(d.Slider()->Slider()->DragDropMode(), 0);
    EXPECT_EQ(d.SizeLabel()->Caption(), "自定义尺寸:640×480");
}

// Saving happens on OK in modify mode too, and the page variant's next new dialog starts from
// those values. Caption and memo lose their outer blanks on the way: "  Kept  " is answered and
// stored as "Kept".
TEST(NewPageDialog, AcceptingAModifiedPageWritesTheDefaultsOfTheNextNewPage)
{
    NewPageShell f;
    f.open(false, true, "Old", 640, 480, 0);
    // Colour tool 17 gives 0x0000FF, which the swatch further down paints as red: the red part
    // sits in the lowest byte, the reverse of Qt's RGB order.
    f.dlg->OnToolClick("17");
    f.dlg->txtMemo()->setPlainText("  a memo  ");
    EXPECT_EQ(f.ok("640", "480", "  Kept  "), "");
    const auto answer = f.dlg->Answer();
    EXPECT_EQ(answer.caption, "Kept");
    EXPECT_EQ(answer.memo, "a memo");
    EXPECT_EQ(answer.width, 640);
    EXPECT_EQ(answer.backColor, 0x0000FF);
    EXPECT_TRUE(f.dlg->isHidden());

    // No caption, size or colour is passed, so what the boxes show now can come from nowhere but
    // the settings written by the OK above.
    f.open(true, true);
    EXPECT_EQ(f.dlg->txtCaption()->text(), "Kept");
    EXPECT_EQ(f.dlg->txtWidth()->text(), "640");
    EXPECT_EQ(f.dlg->txtHeight()->text(), "480");
    EXPECT_EQ(f.dlg->BackColor(), 0x0000FF);
    EXPECT_EQ(QColor(f.swatchPixel()), QColor(Qt::red));
    // The project variant keeps its own defaults.
    f.open(true, false);
    EXPECT_EQ(f.dlg->txtCaption()->text(), "新项目");
}

// Each row is one press of OK. A refused press gives one reason, puts the focus in the box at
// fault, leaves the dialog open and answers width 0, which is how callers tell refusal from
// acceptance.
TEST(NewPageDialog, TheChecksOfOk)
{
    // Widths from 11 to 2999 and heights from 11 to 9999 pass; the rows sit on both sides of most
    // of these ends. Digit grouping is no number, but hexadecimal with blanks around it is: "
    // &H400 " reads as 4 x 256 = 1024. A fraction may be typed, and 1024.5 answers 1024, yet
    // 2999.5 is out of range, so the fraction must not simply be cut off before the range check,
    // which would let it through as 2999.
    const struct {
        const char *caption, *width, *height, *message, *focus;
        int32_t readWidth;
    } cases[] = {
        {"x", "10", "768", "宽度不在合理范围内！", "txtWidth", 0},
        {"x", "3000", "768", "宽度不在合理范围内！", "txtWidth", 0},
        {"x", "11", "768", "", "", 11},
        {"x", "2999", "768", "", "", 2999},
        {"x", "1024", "10", "高度不在合理范围内！", "txtHeight", 0},
        {"x", "1024", "10000", "高度不在合理范围内！", "txtHeight", 0},
        {"x", "1024", "9999", "", "", 1024},
        {"x", "abc", "768", "宽度不是一个有效数字！", "txtWidth", 0},
        {"x", "1,024", "768", "宽度不是一个有效数字！", "txtWidth", 0},
        {"x", "12,345", "768", "宽度不是一个有效数字！", "txtWidth", 0},
        {"x", "1024", "abc", "高度不是一个有效数字！", "txtHeight", 0},
        {"x", "1024.5", "768", "", "", 1024},
        {"x", " &H400 ", "768", "", "", 1024},
        {"x", "2999.5", "768", "宽度不在合理范围内！", "txtWidth", 0},
        {"   ", "1024", "768", "标题不能为空！", "txtCaption", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height + " '" + c.caption + "'");
        // A fresh shell for each row, since an accepted row saves its values and they would become
        // the defaults of the next.
        NewPageShell f;
        f.open(true, true);
        f.dlg->activateWindow();
        EXPECT_EQ(f.ok(c.width, c.height, c.caption), c.message);
        EXPECT_EQ(f.dlg->Accepted(), QString(c.message).isEmpty());
        EXPECT_EQ(f.dlg->Answer().width, c.readWidth);
        if (*c.focus) {
            ASSERT_TRUE(f.dlg->focusWidget());
            EXPECT_EQ(f.dlg->focusWidget()->objectName(), c.focus);
            EXPECT_TRUE(f.dlg->isVisible());
        }
    }
}

// Text, a fraction and a number too large for 32 bits each fall back to the default. All three
// values are checked for each bad key, so one bad entry must not disturb the others.
TEST(NewPageDialog, StoredNumbersThatAreNotWholeReadAsTheDefault)
{
    for (const char* key : {"Width", "Height", "BkgColor"})
        for (const char* stored : {"abc", "1.5", "99999999999"}) {
            SCOPED_TRACE(std::string(key) + "=" + stored);
            NewPageShell f;
            NewPageShell::store("PgSettings", key, stored);
            f.open(true, true);
            EXPECT_EQ(f.dlg->txtWidth()->text(), "1024");
            EXPECT_EQ(f.dlg->txtHeight()->text(), "768");
            EXPECT_EQ(f.dlg->BackColor(), 0xFFFFFF);
        }
    NewPageShell f;
    // A stored whole number is shown even when it is out of range. The limits apply when OK is
    // pressed, so 5000 appears in the box and is refused there.
    NewPageShell::store("PgSettings", "Width", "5000");
    f.open(true, true);
    EXPECT_EQ(f.dlg->txtWidth()->text(), "5000");
    EXPECT_EQ(f.ok("5000", "768"), "宽度不在合理范围内！");
}

// The pop-up's tool names and ids are a contract with OnToolClick: colour i is named by its number
// and has the id 2000 + i, so tool 17 is 2017. The entry for more colours comes last, as the 41st
// tool.
TEST(NewPageDialog, TheColourPopup)
{
    NewPageShell f;
    frmNewPg& d = f.open(true, true);
    auto* band = d.Ab()->band("popColors");
    ASSERT_TRUE(band);
    EXPECT_EQ(band->caption(), "颜色弹出带区");
    const auto& tools = band->tools();
    ASSERT_EQ(tools.size(), 41u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(tools[size_t(i)]->name(), QString::number(i));
        EXPECT_EQ(tools[size_t(i)]->data().id, 2000 + i);
        EXPECT_EQ(tools[size_t(i)]->data().caption, "颜色 " + QString::number(i));
    }
    EXPECT_EQ(tools[40]->name(), "tMoreColors");
    EXPECT_EQ(tools[40]->data().id, 102);
    EXPECT_EQ(tools[40]->data().caption, "更多颜色...");
    // The transparent tool exists in the command bar but is not part of the pop-up band, so it has
    // to be looked up through the bar.
    ASSERT_TRUE(d.Ab()->tool("tNone"));
    EXPECT_EQ(d.Ab()->tool("tNone")->data().id, 101);
    EXPECT_EQ(d.Ab()->tool("tNone")->data().caption, "透明");
    EXPECT_FALSE(band->tool("tNone"));

    // Goes through the tool's action, as a user's click does, and so covers the wiring from the
    // band to the dialog; the calls below enter the handler directly.
    band->tool("17")->action()->trigger();
    EXPECT_EQ(d.BackColor(), 0x0000FF);
    d.OnToolClick("tMoreColors");  // the scripted chooser cancels
    EXPECT_EQ(d.BackColor(), 0x0000FF);
    // Choosing the transparent tool leaves both the stored colour and the painted swatch as they
    // were.
    d.OnToolClick("tNone");
    EXPECT_EQ(d.BackColor(), 0x0000FF);
    EXPECT_EQ(QColor(f.swatchPixel()), QColor(Qt::red));
}

// A width of 0 is the callers' sign that the dialog was left without OK. Three ways out are run,
// each on a new dialog: the Cancel button, the frame's close button, and OK for contrast.
TEST(NewPageDialog, CancelAndTheCloseButtonLeaveTheWidthAtZero)
{
    NewPageShell f;
    // As the callers run it: Output shows it modally.
    f.dlg = std::make_unique<frmNewPg>();
    f.dlg->Init(true, {}, {}, 0, 0, 0, true);
    // The click has to be scheduled before Output, which blocks in its modal loop until the dialog
    // is left. Giving the dialog as the timer's context drops the click if the dialog is gone by
    // then.
    QTimer::singleShot(50, f.dlg.get(), [&] { f.dlg->cmdCancel()->click(); });
    EXPECT_EQ(f.dlg->Output().width, 0);

    f.dlg = std::make_unique<frmNewPg>();
    f.dlg->Init(true, {}, {}, 0, 0, 0, true);
    QTimer::singleShot(50, f.dlg.get(), [&] {
        // The close button is a layer painted in the picture area and not a widget, so it is
        // pressed by position, 8 pixels inside its corner, and looked up when the timer fires,
        // with the dialog already on screen.
        const auto close = f.dlg->Frame()->CloseButton();
        testsupport::MessageDriver driver;
        driver.click(f.dlg->pic(), testsupport::MessageDriver::Button::Left,
                     QPoint(close->left(1) + 8, close->Top(1) + 8));
    });
    EXPECT_EQ(f.dlg->Output().width, 0);
    EXPECT_TRUE(f.dlg->Unloaded());

    // And OK answers what it holds.
    f.dlg = std::make_unique<frmNewPg>();
    f.dlg->Init(true, {}, {}, 0, 0, 0, true);
    QTimer::singleShot(50, f.dlg.get(), [&] { f.dlg->cmdOk()->click(); });
    EXPECT_EQ(f.dlg->Output().width, 1024);
}

// The caption text is selected on opening, so typing replaces the default at once, and Tab leads
// on to the width. Return runs the same checks as OK, and Escape leaves without accepting.
TEST(NewPageDialog, TheCaptionBoxFirstAndSelectedEnterChecksEscCancels)
{
    NewPageShell f;
    frmNewPg& d = f.open(true, true);
    d.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(d.focusWidget(), d.txtCaption());
    EXPECT_EQ(d.txtCaption()->selectedText(), "新构件");
    EXPECT_EQ(d.txtCaption()->nextInFocusChain(), d.txtWidth());

    d.txtCaption()->setText("  ");
    QTest::keyClick(d.txtCaption(), Qt::Key_Return);
    // Exactly one message: a single Return must not run the check twice, for example through both
    // the box and a default button.
    ASSERT_EQ(f.shown->messages.size(), 1u);
    EXPECT_EQ(f.shown->messages[0].text, "标题不能为空！");
    EXPECT_EQ(f.shown->messages[0].buttons, dialogs::Buttons::Ok);
    EXPECT_TRUE(d.isVisible());
    QTest::keyClick(d.txtCaption(), Qt::Key_Escape);
    EXPECT_TRUE(d.isHidden());
    EXPECT_FALSE(d.Accepted());
}

// The slider's thumb shows where it lies, and dragging it to the left end
// chooses the first listed size, which OK answers.
TEST(NewPageDialog, TheThumbShowsAndDraggingItChoosesASize)
{
    NewPageShell f(kWithout1024);
    frmNewPg& d = f.open(true, false);
    const auto thumb = d.Slider()->Slider();
    // The thumb's picture lies at (2, 1) of its layer, 6 x 10.
    const QPoint centre(thumb->left(1) + 5, thumb->Top(1) + 6);
    EXPECT_EQ(QColor(d.pic().widget()->grab().toImage().pixel(centre)), QColor(0x1F, 0x4E, 0x8C));

    testsupport::MessageDriver driver;
    driver.move(d.pic(), centre);
    driver.press(d.pic(), testsupport::MessageDriver::Button::Left, centre);
    // Moves left in four steps of 20 pixels, with the button held, to the 80 pixels where it is
    // released. Several small moves act as a real drag does, and the slider ends at position 0,
    // the first listed mode.
    for (int step = 1; step <= 4; ++step) driver.move(d.pic(), centre - QPoint(20 * step, 0));
    driver.release(d.pic(), testsupport::MessageDriver::Button::Left, centre - QPoint(80, 0));
    EXPECT_EQ(d.Slider()->Value(), 0);
    EXPECT_EQ(d.SizeLabel()->Caption(), "系统尺寸:1280×1024");
    EXPECT_EQ(d.txtWidth()->text(), "1280");
    EXPECT_EQ(d.txtHeight()->text(), "1024");
    d.cmdOk()->click();
    EXPECT_EQ(d.Answer().width, 1280);
    EXPECT_EQ(d.Answer().height, 1024);
}

// Every text of the dialog shows whole, the size label with the longest
// sizes too (in a smaller font only where its own does not fit), and each
// size box has its caption in the room just before it.
TEST(NewPageDialog, EveryTextShowsWholeAndEachSizeBoxHasItsCaption)
{
    const struct {
        int32_t width, height;
        const char* label;
        bool ownFont;
    } cases[] = {{1024, 768, "自定义尺寸:1024×768", true},
                 {1280, 1024, "系统尺寸:1280×1024", true},
                 {2999, 9999, "自定义尺寸:2999×9999", false},
                 {32767, 32767, "自定义尺寸:32767×32767", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        NewPageShell f(kWithout1024);
        frmNewPg& d = f.open(false, true, "Page", c.width, c.height, 0);
        EXPECT_EQ(d.SizeLabel()->Caption(), c.label);
        EXPECT_EQ(d.SizeLabel()->Font()->Size() == 9, c.ownFont);
        const QStringList cut = labelfit::cutLabels(d.WorkSpace()->Layer(), d.pic().clientSize());
        EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
    }

    NewPageShell f;
    frmNewPg& d = f.open(true, false);
    // The captions of the size boxes are drawn by layers and cannot be found as child widgets, so
    // the layers under the work space are searched for a label with the wanted text.
    const auto children = d.WorkSpace()->Layer()->Children();
    // The third part of each tuple is the box that comes before the caption. The width caption has
    // none and passes a null rectangle, which skips the overlap check; the height caption must
    // keep clear of the width box.
    for (const auto& [caption, box, before] :
         {std::tuple{"宽：", d.txtWidth(), QRect()}, std::tuple{"高：", d.txtHeight(), d.txtWidth()->geometry()}}) {
        SCOPED_TRACE(caption);
        QRect at;
        for (int i = 0; i < children->Count(); ++i) {
            const auto layer = children->Item(pw::Variant(i));
            const auto list = layer->Macros(1, false);
            // A layer's first drawing step tells what it is; layers with no step, or whose first
            // step is not a label, are passed over before the cast to a label.
            if (list->Count() == 0 || list->GetMacro(0).Type != layerdeck::qoLyMDrawLabel) continue;
            const auto label = pw::refCast<layerdeck::qoLabel>(list->Parmeter(0, 0).toObject());
            if (label && label->Caption() == QString::fromUtf8(caption))
                at = QRect(layer->left(), layer->Top(), layer->Width(), layer->Height());
        }
        ASSERT_FALSE(at.isNull());
        // Its text (inside a one-pixel margin) ends where the box begins,
        // on the box's row, and no other box covers it.
        EXPECT_EQ(at.right(), box->geometry().left() - 1);
        EXPECT_EQ(at.top(), box->geometry().top());
        // Allows one shared column, the caption's empty margin: with the box before ending at 100
        // a caption may start at 100, but not at 99.
        if (!before.isNull()) EXPECT_LT(before.right(), at.left() + 1);
    }
}

// Only the size of the picture is checked; the image is written beside the test program, where it
// can be looked at.
TEST(NewPageDialog, ThePicture)
{
    NewPageShell f;
    f.open(true, true);
    const QImage image = f.dlg->grab().toImage();
    EXPECT_EQ(image.size(), QSize(290, 250));
    image.save(QCoreApplication::applicationDirPath() + "/new-page-dialog.png");
}

}  // namespace newpagedialog
}  // namespace shelltest
