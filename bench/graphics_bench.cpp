// The graphics layer's hot paths: the handle table, and filling a page
// background with tiles through a cached bitmap or through DrawImage.

#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/Startup.h"

#include <benchmark/benchmark.h>

using namespace pw;

namespace {
struct Started {
    uint32_t token = 0;
    Started() { gdip::startup(token); }
    ~Started() { gdip::shutdown(token); }
};

// A 1024 × 768 page and a 32 × 32 opaque tile.
struct Page {
    gfx::Handle page = 0, graphics = 0, tile = 0;
    Page()
    {
        gdip::createBitmapFromScan0(1024, 768, 0, gdip::pf::k32bppARGB, {}, page);
        gdip::getImageGraphicsContext(page, graphics);
        QImage t(32, 32, QImage::Format_ARGB32);
        t.fill(qRgb(200, 180, 160));
        gdip::createBitmapFromImage(t, gdip::pf::k32bppARGB, tile);
    }
    ~Page()
    {
        gdip::disposeImage(tile);
        gdip::deleteGraphics(graphics);
        gdip::disposeImage(page);
    }
};
}  // namespace

static void BM_HandleAddFindRemove(benchmark::State& state)
{
    Started started;
    for (auto _ : state) {
        gfx::Handle brush = 0;
        gdip::createSolidFill(0xFF000000, brush);
        gdip::ARGB colour = 0;
        gdip::getSolidFillColor(brush, colour);
        gdip::deleteBrush(brush);
        benchmark::DoNotOptimize(colour);
    }
}
BENCHMARK(BM_HandleAddFindRemove);

static void BM_TileBackgroundCached(benchmark::State& state)
{
    Started started;
    Page p;
    gfx::Handle cached = 0;
    gdip::createCachedBitmap(p.tile, p.graphics, cached);
    for (auto _ : state)
        for (int y = 0; y < 768; y += 32)
            for (int x = 0; x < 1024; x += 32) gdip::drawCachedBitmap(p.graphics, cached, x, y);
    gdip::deleteCachedBitmap(cached);
}
BENCHMARK(BM_TileBackgroundCached);

static void BM_TileBackgroundDrawImage(benchmark::State& state)
{
    Started started;
    Page p;
    for (auto _ : state)
        for (int y = 0; y < 768; y += 32)
            for (int x = 0; x < 1024; x += 32) gdip::drawImageRect(p.graphics, p.tile, float(x), float(y), 32, 32);
}
BENCHMARK(BM_TileBackgroundDrawImage);
