// The program's skin entry points: the switch, and cSkinner forwarding.

#include "WidgetApp.h"
#include "pagewright/winlib/cSkinner.h"
#include "pagewright/winlib/mSkinner.h"
#include "platform/skin/SkinManager.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace pagewright;

namespace {

class SkinnerTest : public ::testing::Test {
protected:
    ~SkinnerTest() override { mSkinner::SkinEnabled = false; }
    testsupport::ScopedWidgetApp app;
};

TEST_F(SkinnerTest, WithTheProgramSwitchOffBothCallsAnswerZero)
{
    mSkinner::SkinEnabled = false;
    QWidget form;
    cSkinner skinner;
    EXPECT_EQ(skinner.AttachSkin(&form), 0);
    EXPECT_EQ(mSkinner::AttachSkin(&form), 0);
    EXPECT_EQ(mSkinner::Manager().SkinnedWindowCount(), 0);
    EXPECT_EQ(skinner.DetachSkin(&form), 0);
}

TEST_F(SkinnerTest, TheClassForwardsToTheModule)
{
    mSkinner::SkinEnabled = true;
    QWidget form;
    new QPushButton("OK", &form);
    cSkinner skinner;
    EXPECT_EQ(skinner.AttachSkin(&form), 1);
    EXPECT_EQ(mSkinner::Manager().SkinnedWindowCount(), 2);
    EXPECT_EQ(mSkinner::AttachSkin(&form), 0);
    EXPECT_EQ(skinner.DetachSkin(&form), 1);
    EXPECT_EQ(mSkinner::DetachSkin(&form), 0);
    EXPECT_EQ(mSkinner::Manager().SkinnedWindowCount(), 0);
}

}  // namespace
