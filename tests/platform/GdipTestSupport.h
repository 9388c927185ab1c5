#pragma once
// A fixture for the GDI+ layer's tests: starts GDI+ and checks that every
// handle a test made is freed by its end.

#include "platform/graphics/HandleTable.h"
#include "platform/graphics/Startup.h"

#include <gtest/gtest.h>

class GdipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(pw::gdip::startup(token_), pw::gdip::Status::Ok);
        live_ = pw::gfx::HandleTable::instance().liveCount();
    }
    void TearDown() override
    {
        EXPECT_EQ(pw::gfx::HandleTable::instance().liveCount(), live_) << "a handle outlived its test";
        pw::gdip::shutdown(token_);
    }

private:
    uint32_t token_ = 0;
    size_t live_ = 0;
};
