#pragma once
// A fixture for the wrapper classes' tests: starts GDI+ on the test's
// thread as the program does, and at the end checks that every handle the
// test made is freed and leaves the thread's tracker off and empty.

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/graphics/GdipImage.h"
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

namespace wrappertest {
// A 32bppARGB image of the layer and a graphics on it through the wrapper.
struct Canvas {
    paintwell::NativeHandle image = 0;
    pw::Ref<paintwell::cGraphics> g = pw::makeRef<paintwell::cGraphics>();
    explicit Canvas(int w = 40, int h = 40)
    {
        pw::gdip::createBitmapFromScan0(w, h, 0, pw::gdip::pf::k32bppARGB, {}, image);
        EXPECT_EQ(g->CreateFromImageN(int32_t(image)), paintwell::qoOk);
    }
    ~Canvas()
    {
        g->Dispose();
        pw::gdip::disposeImage(image);
    }
    uint32_t pixel(int x, int y) const
    {
        pw::gdip::ARGB c = 0;
        EXPECT_EQ(pw::gdip::bitmapGetPixel(image, x, y, c), pw::gdip::Status::Ok);
        return c;
    }
};

}  // namespace wrappertest
