// The format dialog's road from a page window in edit mode: the clone in
// the dialog, a command and Esc, then the clone applied to the page as one
// undoable change that undo takes back.

#include "ShellFixture.h"

#include "pagewright/shell/FormatChange.h"
#include "pagewright/shell/frmTextFormat.h"

#include "MessageDriver.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/UnDoReDoList.h"
#include "sheetcraft/model/Url.h"

#include <QApplication>
#include <QTimer>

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
    EXPECT_EQ(list->Count(), 1);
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

    // Esc right away: nothing to apply, no step.
    QTimer::singleShot(0, [&] {
        frmTextFormat* dlg = openFormatDialog();
        ASSERT_TRUE(dlg);
        driver->keyDown(dlg->pic(), 27);
        driver->keyUp(dlg->pic(), 27);
    });
    EXPECT_FALSE(pagewright::shell::editObjectFormat(ui, text, viewer));
    EXPECT_EQ(list->Count(), 1);
}
