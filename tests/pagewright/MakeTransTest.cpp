// A form's transparency on a fake host: the opacity, the shape without the
// keyed colour, made again on a resize, and the restore.

#include "pagewright/winlib/MakeTrans.h"

#include "platform/window/FakeHost.h"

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
