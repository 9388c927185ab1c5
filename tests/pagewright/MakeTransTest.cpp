// A form's transparency: the opacity, the shape without the keyed colour,
// made again on a resize, and the restore, on every kind of form.

#include "pagewright/winlib/MakeTrans.h"

#include "platform/window/AdoptedWidget.h"
#include "platform/window/FakeHost.h"
#include "platform/window/WidgetHost.h"

#include "WidgetApp.h"

#include <QApplication>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using namespace pagewright;
using namespace pw::window;

namespace {

std::shared_ptr<FakeHost> makeTransForm()
{
    auto form = FakeHost::create("TransForm", QSize(8, 6));
    // White everywhere (the backing image starts white) but a dark 3 × 2 block.
    form->surface()->pixels()->fill(Qt::white);
    for (int y = 1; y < 3; ++y)
        for (int x = 2; x < 5; ++x) form->surface()->pixels()->setPixel(x, y, qRgb(10, 20, 30));
    return form;
}

}  // namespace

TEST(MakeTransTest, AlphaAndWhiteGiveTheOpacityAndAShapeWithoutWhite)
{
    auto form = makeTransForm();
    MakeTrans trans;
    trans.SetWindowTransparence(static_cast<int32_t>(form->handle()), 170, 0xFFFFFF);
    EXPECT_DOUBLE_EQ(form->opacity(), 170 / 255.0);
    EXPECT_EQ(form->region(), QRegion(QRect(2, 1, 3, 2)));

    // A resize makes the shape again from what the form now shows.
    form->resize(QSize(10, 6));
    form->surface()->pixels()->setPixel(9, 5, qRgb(1, 1, 1));
    form->resize(QSize(10, 7));
    EXPECT_EQ(form->region(), QRegion(QRect(2, 1, 3, 2)) + QRegion(QRect(9, 5, 1, 1)));
}

TEST(MakeTransTest, AlphaAndKeyGiveTheOpacityAndTheShape)
{
    struct Case {
        const char* name;
        int32_t alpha, colour;
        double opacity;
        QRegion shape;  // empty: the whole window
    };
    const Case cases[] = {
        {"translucent, no key", 128, -1, 128 / 255.0, QRegion()},
        {"opaque but the key", 255, 0xFFFFFF, 1.0, QRegion(QRect(2, 1, 3, 2))},
        {"translucent, a key no pixel has", 170, 0x00FF00, 170 / 255.0, QRegion(QRect(0, 0, 8, 6))},
        {"alpha beyond a byte", 300, -1, 1.0, QRegion()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto form = makeTransForm();
        MakeTrans trans;
        trans.SetWindowTransparence(static_cast<int32_t>(form->handle()), c.alpha, c.colour);
        EXPECT_DOUBLE_EQ(form->opacity(), c.opacity);
        EXPECT_EQ(form->region(), c.shape);
        EXPECT_FALSE(form->showsNothing());
    }
}

TEST(MakeTransTest, NoColourKeepsTheWholeShape)
{
    auto form = makeTransForm();
    MakeTrans trans;
    trans.SetWindowTransparence(static_cast<int32_t>(form->handle()), 255, -1);
    EXPECT_DOUBLE_EQ(form->opacity(), 1.0);
    EXPECT_TRUE(form->region().isEmpty());  // the whole window
}

TEST(MakeTransTest, RestoreWithoutASetChangesNothing)
{
    auto form = makeTransForm();
    form->setOpacity(0.5);
    form->setRegion(QRegion(QRect(0, 0, 4, 4)));
    MakeTrans trans;
    trans.Restore(static_cast<int32_t>(form->handle()));
    EXPECT_DOUBLE_EQ(form->opacity(), 0.5);
    EXPECT_EQ(form->region(), QRegion(QRect(0, 0, 4, 4)));
}

TEST(MakeTransTest, RestoreBringsBackTheEarlierOpacityAndShape)
{
    auto form = makeTransForm();
    form->setOpacity(0.75);
    form->setRegion(QRegion(QRect(0, 0, 6, 6)));
    MakeTrans trans;
    trans.SetWindowTransparence(static_cast<int32_t>(form->handle()), 170, 0xFFFFFF);
    trans.Restore(static_cast<int32_t>(form->handle()));
    EXPECT_DOUBLE_EQ(form->opacity(), 0.75);
    EXPECT_EQ(form->region(), QRegion(QRect(0, 0, 6, 6)));
    // No longer watching the size.
    form->resize(QSize(12, 12));
    EXPECT_EQ(form->region(), QRegion(QRect(0, 0, 6, 6)));
}

TEST(MakeTransTest, AFormWhollyOfTheKeyColourShowsNothing)
{
    testsupport::ScopedWidgetApp app;
    auto form = WidgetHost::create("KeyedForm", QSize(8, 6));
    form->surface()->pixels()->fill(Qt::white);
    MakeTrans trans;
    trans.SetWindowTransparence(static_cast<int32_t>(form->handle()), 170, 0xFFFFFF);
    // A mask that leaves out every pixel of the window, not no mask at all.
    const QRegion mask = form->widget()->mask();
    EXPECT_FALSE(mask.isEmpty());
    EXPECT_TRUE((mask & form->widget()->rect()).isEmpty());
    EXPECT_TRUE(form->showsNothing());

    // Pixels of another colour bring the shape back to them.
    form->surface()->pixels()->setPixel(3, 2, qRgb(0, 0, 0));
    form->resize(QSize(8, 7));
    EXPECT_FALSE(form->showsNothing());
    EXPECT_EQ(form->widget()->mask(), QRegion(QRect(3, 2, 1, 1)));

    trans.Restore(static_cast<int32_t>(form->handle()));
    EXPECT_TRUE(form->widget()->mask().isEmpty());
    EXPECT_TRUE(form->region().isEmpty());
    EXPECT_FALSE(form->showsNothing());
}

TEST(MakeTransTest, AnAdoptedFormIsKeyedFromWhatItPaints)
{
    testsupport::ScopedWidgetApp app;
    QWidget form;
    form.resize(40, 30);
    form.setAutoFillBackground(true);
    QPalette white = form.palette();
    white.setColor(QPalette::Window, Qt::white);
    form.setPalette(white);
    auto* block = new QWidget(&form);
    block->setGeometry(10, 5, 6, 4);
    block->setAutoFillBackground(true);
    QPalette dark = block->palette();
    dark.setColor(QPalette::Window, QColor(10, 20, 30));
    block->setPalette(dark);
    form.show();
    auto window = AdoptedWidget::adopt(&form);

    MakeTrans trans;
    trans.SetWindowTransparence(static_cast<int32_t>(window->handle()), 170, 0xFFFFFF);
    EXPECT_DOUBLE_EQ(form.windowOpacity(), 170 / 255.0);
    EXPECT_EQ(form.mask(), QRegion(QRect(10, 5, 6, 4)));

    // A resize takes the shape again from the form's new painting.
    block->setGeometry(0, 0, 3, 3);
    form.resize(50, 30);
    EXPECT_EQ(form.mask(), QRegion(QRect(0, 0, 3, 3)));
}

TEST(MakeTransTest, AnAdoptedFormsShapeFollowsItsLayoutOnAResize)
{
    testsupport::ScopedWidgetApp app;
    QWidget form;
    form.resize(40, 30);
    form.setAutoFillBackground(true);
    QPalette white = form.palette();
    white.setColor(QPalette::Window, Qt::white);
    form.setPalette(white);
    auto* layout = new QVBoxLayout(&form);
    layout->setContentsMargins(5, 5, 5, 5);
    auto* block = new QWidget;
    block->setAutoFillBackground(true);
    QPalette dark = block->palette();
    dark.setColor(QPalette::Window, QColor(10, 20, 30));
    block->setPalette(dark);
    layout->addWidget(block);
    form.show();
    auto window = AdoptedWidget::adopt(&form);
    MakeTrans trans;
    trans.SetWindowTransparence(static_cast<int32_t>(window->handle()), 255, 0xFFFFFF);
    EXPECT_EQ(form.mask(), QRegion(QRect(5, 5, 30, 20)));
    form.resize(60, 50);
    EXPECT_EQ(form.mask(), QRegion(QRect(5, 5, 50, 40)));
}
