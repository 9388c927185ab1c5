#pragma once
// A fixture for the GDI+ layer's tests: starts GDI+ and checks that every
// handle a test made is freed by its end.

#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/HandleTable.h"
#include "platform/graphics/Startup.h"

#include <gtest/gtest.h>

#include <vector>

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
constexpr pw::gdip::ARGB kInk = 0xFF000000;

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

// A pixel that must or must not be ink.
struct Probe {
    int x, y;
    bool ink;
};

inline void expectProbes(const Canvas& c, const std::vector<Probe>& probes, const char* what)
{
    for (const Probe& p : probes)
        EXPECT_EQ(c.pixel(p.x, p.y) == kInk, p.ink) << what << ": pixel " << p.x << "," << p.y;
}

}  // namespace gdiptest
