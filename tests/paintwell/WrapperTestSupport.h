#pragma once
// A fixture for the wrapper classes' tests: starts GDI+ on the test's
// thread as the program does, and at the end checks that every handle the
// test made is freed and leaves the thread's tracker off and empty.

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/graphics/HandleTable.h"

#include <gtest/gtest.h>

class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
        live_ = pw::gfx::HandleTable::instance().liveCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live_) << "a handle outlived its test";
        paintwell::MemoryMgrDisposeAll();
        paintwell::LetMemoryMgrOnOff(false);
        paintwell::mGDIPlus::StopGdiPlus();
    }

private:
    size_t live_ = 0;
};
