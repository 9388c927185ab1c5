// A page file holding a hosted text box and a hosted combo box, opened in
// the real main window: for viewing it shows both real controls over their
// layers, a click into the text box selects its text, scrolling moves both
// and another page removes them; for design it shows their placeholders and
// the text box's rows in the property grid.

#include "ShellFixture.h"

#include "layerdeck/layers/Enums.h"
#include "pagewright/winlib/mSkinner.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/controls/Control.h"
#include "platform/skin/SkinManager.h"
#include "platform/widgets/PropertyGrid.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/HostedSkin.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/pPropChanges.h"
#include "signalry/hub/EventCollection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <memory>

using namespace shelltest;

namespace hostedmilestone {

pw::Ref<sheetcraft::WsControl> hostedControl(const char* progId, const QString& name, int32_t l, int32_t t)
{
    auto control = pw::makeRef<sheetcraft::Global>()->NewWsControlFromVBProgID(QString::fromLatin1(progId), -1, -1);
    control->LetControlName(name);
    control->LetGUID(QStringLiteral("{%1}").arg(name));
    control->SetRect(l, t, control->Width(), control->Height());
    return control;
}

void let(const pw::Ref<sheetcraft::WsControl>& control, const char* name, const pw::Variant& value)
{
    pw::invoke(control->Mock()->Object(), QString::fromLatin1(name), pw::kPropertyLet, {value});
}

// A page larger than the window, so that it scrolls.
pw::Ref<sheetcraft::Page> hostedPage()
{
    auto page = ShellFixture::page(QStringLiteral("Hosted"), {}, 900, 2000);
    auto text = hostedControl("VB.TextBox", QStringLiteral("txtCity"), 200, 80);
    let(text, "Text", pw::Variant(QStringLiteral("北京 Beijing")));
    let(text, "AutoSelectAll", pw::Variant(true));
    page->Children()->Add(text);
    auto combo = hostedControl("VB.ComboBox", QStringLiteral("cboKind"), 200, 140);
    let(combo, "Text", pw::Variant(QStringLiteral("first")));
    page->Children()->Add(combo);
    return page;
}

QImage saved(QWidget* widget, const char* name)
{
    QApplication::processEvents();
    const QImage shot = widget->grab().toImage();
    EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + u'/' + QString::fromLatin1(name)));
    return shot;
}

}  // namespace hostedmilestone

using namespace hostedmilestone;

TEST(HostedControlsMilestone, AViewedPageShowsItsControlsAndADesignedOneItsPlaceholders)
{
    ShellFixture f;
    frmMain& main = f.load();
    const QString file = f.write(QStringLiteral("Users/hosted.pg"), hostedPage());
    const QString other = f.write(QStringLiteral("Users/other.pg"), ShellFixture::page(QStringLiteral("Other")));

    frmPageViewer* viewer = main.OpenPageFile(file, false);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    QWidget* surface = viewer->picRootBox()->widget();
    QPointer<QLineEdit> text;
    QPointer<QComboBox> combo;
    ASSERT_TRUE(ShellFixture::waitFor([&] {
        text = surface->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        combo = surface->findChild<QComboBox*>(QString(), Qt::FindDirectChildrenOnly);
        return text && combo && text->isVisible() && combo->isVisible();
    }));
    EXPECT_EQ(text->text(), QStringLiteral("北京 Beijing"));
    EXPECT_EQ(combo->currentText(), QStringLiteral("first"));

    // Each stands over its layer.
    const pw::Ref<sheetcraft::UI> ui = viewer->DesignerUI();
    ASSERT_TRUE(ui);
    auto layerOf = [&](const char* guid) {
        return sheetcraft::modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), QString::fromLatin1(guid));
    };
    const auto textLayer = layerOf("{txtCity}");
    ASSERT_TRUE(textLayer);
    EXPECT_EQ(text->pos(), QPoint(textLayer->left(layerdeck::qoPosRtWorkSpace), textLayer->Top(layerdeck::qoPosRtWorkSpace)));
    EXPECT_EQ(text->size(), QSize(200, 30));
    saved(viewer, "hosted-controls-view.png");

    // A click into the text box gives it the focus; its GotFocus reaches the
    // designer's event collection through the control's sink, whose focus
    // hook, registered by the designer, selects the whole text.
    pw::Ref<signalry::ObjectInfo> record = ui->EventCollection()->Item(pw::Variant(QStringLiteral("txtCity")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->Object().get(), static_cast<pw::Object*>(pw::refCast<sheetcraft::WsControl>(
                                          textLayer->TagVariant().toObject())->Host().get()));
    ASSERT_TRUE(bool(record->HookOf(signalry::HookSlot::GotFocus)));
    QStringList heard;
    const auto heardCookie = ui->EventCollection()->eventSource().connect(
        [&](const QString& event, pw::Args&) { heard << event; });
    QTest::mouseClick(text, Qt::LeftButton, Qt::NoModifier, QPoint(text->width() - 5, text->height() / 2));
    ASSERT_TRUE(ShellFixture::waitFor([&] { return text->hasFocus(); }, 2000));
    ShellFixture::waitFor([&] { return text->selectedText() == text->text(); }, 2000);
    EXPECT_EQ(text->selectedText(), QStringLiteral("北京 Beijing"));
    EXPECT_TRUE(heard.contains(QStringLiteral("GotFocus")));
    ui->EventCollection()->eventSource().disconnect(heardCookie);

    // Scrolling the page moves both with it.
    const QPoint textAt = text->pos(), comboAt = combo->pos();
    const auto area = ui->WorkSpaceObject()->WorkArea();
    ASSERT_TRUE(area);
    area->LetPos(0, 60);
    ShellFixture::waitFor([&] { return text->pos() != textAt; }, 2000);
    const int32_t shifted = area->TopPos();
    ASSERT_GT(shifted, 0);
    EXPECT_EQ(text->pos(), textAt - QPoint(0, shifted));
    EXPECT_EQ(combo->pos(), comboAt - QPoint(0, shifted));

    // Another page takes them away; the window's own controls stay.
    const auto own = pw::refCast<pw::controls::IControl>(
        viewer->host()->ApplyControl(QStringLiteral("VB.Label"), QStringLiteral("lblOwn"), {}));
    ASSERT_TRUE(own && own->widget());
    QPointer<QWidget> ownWidget = own->widget();
    ui->Navigate(pw::Variant(other), sheetcraft::qoView);
    ASSERT_TRUE(ShellFixture::waitFor([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return !text && !combo;
    }));
    EXPECT_TRUE(ownWidget);
    EXPECT_TRUE(viewer->picRootBox()->widget());

    // Designed, the page shows placeholders and the text box's grid.
    frmPageViewer* designer = main.OpenPageFile(file, true);
    ASSERT_TRUE(ShellFixture::loaded(designer));
    QWidget* designSurface = designer->picRootBox()->widget();
    EXPECT_FALSE(designSurface->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly));
    const pw::Ref<sheetcraft::UI> designUi = designer->DesignerUI();
    const auto designed =
        sheetcraft::modUnDoReDoFuncs::FindLayerByName(designUi->WorkSpaceObject()->Layer(), QStringLiteral("{txtCity}"));
    ASSERT_TRUE(designed);
    const auto designArea = designUi->WorkSpaceObject()->WorkArea();
    const QPoint inside(designed->left(layerdeck::qoPosRtWorkSpace) + 20 - (designArea ? designArea->LeftPos() : 0),
                        designed->Top(layerdeck::qoPosRtWorkSpace) + 10 - (designArea ? designArea->TopPos() : 0));
    QWidget* designWidget = designer->picRoot()->widget();
    // The pointer goes where the events say, as a real mouse's does.
    QCursor::setPos(designWidget->mapToGlobal(inside));
    QTest::mouseMove(designWidget, inside);
    QTest::mouseClick(designWidget, Qt::LeftButton, {}, inside);
    QApplication::processEvents();
    pw::widgets::PropertyGrid* grid = main.propertyGrid();
    ASSERT_TRUE(ShellFixture::waitFor([&] { return grid->items()->count() > 0; }));
    QStringList names;
    for (int32_t i = 0; i < grid->items()->count(); ++i) names << grid->items()->item(i)->name();
    EXPECT_TRUE(names.contains(QStringLiteral("Font"))) << names.join(u',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("ProgID")));
    EXPECT_TRUE(names.contains(QStringLiteral("AutoSelectAll")));
    EXPECT_FALSE(names.contains(QStringLiteral("FontBold")));
    saved(designer, "hosted-controls-design.png");
}

TEST(HostedControlsMilestone, HostedControlsAreSkinnedByThePageLibrarysOwnManager)
{
    ShellFixture f;
    frmMain& main = f.load();
    const QString file = f.write(QStringLiteral("Users/hosted.pg"), hostedPage());
    const QString other = f.write(QStringLiteral("Users/other.pg"), ShellFixture::page(QStringLiteral("Other")));
    // The program skins its own forms, as its start-up can ask.
    pagewright::mSkinner::SkinEnabled = true;
    const std::unique_ptr<bool, void (*)(bool*)> skinOff(&pagewright::mSkinner::SkinEnabled,
                                                         [](bool* on) { *on = false; });
    frmPageViewer* viewer = main.OpenPageFile(other, false);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    const pw::Ref<sheetcraft::UI> ui = viewer->DesignerUI();
    ASSERT_TRUE(ui);
    ui->LetUseSkinnerForControls(true);
    const int32_t programCount = pagewright::mSkinner::Manager().SkinnedWindowCount();
    const int32_t libraryCount = sheetcraft::hostedSkin::Manager().SkinnedWindowCount();

    ui->Navigate(pw::Variant(file), sheetcraft::qoView);
    QWidget* surface = viewer->picRootBox()->widget();
    QPointer<QLineEdit> text;
    ASSERT_TRUE(ShellFixture::waitFor([&] {
        text = surface->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
        return text && text->isVisible();
    }));
    EXPECT_TRUE(sheetcraft::hostedSkin::Manager().state(text));
    EXPECT_GT(sheetcraft::hostedSkin::Manager().SkinnedWindowCount(), libraryCount);
    EXPECT_FALSE(pagewright::mSkinner::Manager().state(text));
    EXPECT_EQ(pagewright::mSkinner::Manager().SkinnedWindowCount(), programCount);
}
