#pragma once
// A fixture for the GDI+ layer's tests: starts GDI+ and checks that every
// handle a test made is freed by its end.

#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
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

namespace gdiptest {
constexpr pw::gdip::ARGB kWhite = 0xFFFFFFFF;

// A 32-bit ARGB bitmap with a graphics on it, cleared, freed with the scope.
struct Canvas {
    pw::gfx::Handle image = 0, graphics = 0;
    explicit Canvas(int w = 40, int h = 40, pw::gdip::ARGB background = kWhite)
    {
        pw::gdip::createBitmapFromScan0(w, h, 0, pw::gdip::pf::k32bppARGB, {}, image);
        pw::gdip::getImageGraphicsContext(image, graphics);
        pw::gdip::graphicsClear(graphics, background);
    }
    ~Canvas()
    {
        pw::gdip::deleteGraphics(graphics);
        pw::gdip::disposeImage(image);
    }
    pw::gdip::ARGB pixel(int x, int y) const
    {
        pw::gdip::ARGB c = 0;
        EXPECT_EQ(pw::gdip::bitmapGetPixel(image, x, y, c), pw::gdip::Status::Ok);
        return c;
    }
};

}  // namespace gdiptest
