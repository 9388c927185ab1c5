// The pointer over the sample page's hot area in the real program's window:
// in view mode a linked hot area shows the layer library's hand, as a
// linked button does; the page's background keeps its arrow.

#include "ShellFixture.h"

#include "SamplePage.h"

#include "layerdeck/layers/LibraryCursors.h"
#include "layerdeck/layers/qoLayers.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IWSObject.h"

#include <QCursor>
#include <QTest>

namespace shelltest {
namespace {

TEST(HotAreaPointer, TheViewedPagesHotAreaShowsTheHand)
{
    ShellFixture f;
    const QString sample = samplepage::writeSamplePage(f.root.path());
    frmMain& main = f.load();
    main.show();
    frmPageViewer* viewer = main.OpenPageFile(sample, false);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    ASSERT_EQ(viewer->EditMode(), sheetcraft::qoView);
    QApplication::processEvents();

    const pw::Ref<layerdeck::qoLayer> page = viewer->UserInterface()->Layer();
    pw::Ref<layerdeck::qoLayer> hot;
    for (int32_t i = 0; i < page->Children()->Count() && !hot; ++i) {
        const auto layer = page->Children()->Item(pw::Variant(i));
        const auto object = pw::refCast<sheetcraft::IWSObject>(layer->TagVariant().toObject());
        if (object && object->GetType() == sheetcraft::qoIWSHotArea) hot = layer;
    }
    ASSERT_TRUE(hot);
    const auto space = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
    const pw::Ref<layerdeck::qoWorkArea> area = space->WorkArea();
    const auto inWindow = [&](const pw::Ref<layerdeck::qoLayer>& layer, QPoint offset) {
        return QPoint(layer->left(layerdeck::qoPosRtWorkSpace) - area->LeftPos(),
                      layer->Top(layerdeck::qoPosRtWorkSpace) - area->TopPos()) +
               offset;
    };
    QWidget* surface = viewer->picRoot()->widget();
    // The pointer goes where the events say, as a real mouse's does; the
    // cursor shown is the one of the widget under it, a control on the
    // page or the page's surface.
    const auto pointerAt = [&](QPoint at) {
        QCursor::setPos(surface->mapToGlobal(at));
        QTest::mouseMove(surface, at);
        QApplication::processEvents();
        QWidget* under = surface->childAt(at);
        if (!under) under = surface;
        return under->cursor();
    };

    const QCursor overHot = pointerAt(inWindow(hot, QPoint(hot->Width() / 2, hot->Height() / 2)));
    EXPECT_EQ(overHot.shape(), Qt::BitmapCursor) << "one of the layer library's cursors, not Qt's arrow";
    // Made by the main window's start.
    const layerdeck::LibraryCursor* hand = layerdeck::libraryCursor(layerdeck::qoMPHand);
    ASSERT_TRUE(hand) << "the layer library's cursors are loaded";
    EXPECT_EQ(overHot.hotSpot(), hand->hotSpot);
    EXPECT_EQ(overHot.pixmap().toImage().convertToFormat(QImage::Format_ARGB32),
              hand->image.convertToFormat(QImage::Format_ARGB32));

    // The background beside it: the arrow again.
    const layerdeck::LibraryCursor* arrow = layerdeck::libraryCursor(layerdeck::qoMPDefault);
    ASSERT_TRUE(arrow);
    const QCursor overPage = pointerAt(inWindow(page, QPoint(630, 300)));
    EXPECT_EQ(overPage.hotSpot(), arrow->hotSpot);
}

}  // namespace
}  // namespace shelltest
