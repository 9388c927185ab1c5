// The GDI surface's per-repaint copies at 1024 × 768: a constant-alpha blend
// (DrawDcAlphaBlend, same size) and a colour-keyed copy (DrawGraphics with a
// mask), each against a plain loop over the same two pixel buffers doing the
// same arithmetic (Paired.h).

#include "Paired.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/graphics/Gdi.h"

#include <QImage>

namespace {

constexpr int kW = 1024, kH = 768;
constexpr uint32_t kKey = 0xFF00FF;  // COLORREF of magenta

struct Pair {
    paintwell::cGDIPlusGlobal g;
    pw::Ref<paintwell::cGDIGraphics> src = g.NewcGDIGraphicsFromSize2(kW, kH);
    pw::Ref<paintwell::cGDIGraphics> dst = g.NewcGDIGraphicsFromSize2(kW, kH);
    Pair()
    {
        src->Clear(0x336699);
        dst->Clear(0x102030);
        for (int y = 0; y < kH; y += 3)
            for (int x = 0; x < kW; x += 2) src->SetPixel(x, y, int32_t(kKey));
    }
    // The two surfaces' buffers, as the plain loops see them.
    QImage& pixelsOf(paintwell::cGDIGraphics& s, pw::gfx::Surface::Pixels& keep)
    {
        keep = pw::gdi::dcSurface(uint32_t(s.Native()))->pixels();
        return *keep;
    }
};

void BM_AlphaBlendFull(benchmark::State& state)
{
    Pair p;
    bench::runPaired(
        state, [&] { p.dst->DrawDcAlphaBlend(p.src->Native(), 0, 0, kW, kH, 0, 0, kW, kH, 128); },
        [&] {
            pw::gfx::Surface::Pixels sp, dp;
            const QImage& s = p.pixelsOf(*p.src, sp);
            QImage& d = p.pixelsOf(*p.dst, dp);
            const uint32_t a = 128, na = 127;
            for (int y = 0; y < kH; ++y) {
                const auto* sr = reinterpret_cast<const QRgb*>(s.constScanLine(y));
                auto* dr = reinterpret_cast<QRgb*>(d.scanLine(y));
                for (int x = 0; x < kW; ++x) {
                    const QRgb sv = sr[x], dv = dr[x];
                    const uint32_t r = ((sv >> 16 & 0xFF) * a + (dv >> 16 & 0xFF) * na + 127) / 255;
                    const uint32_t g = ((sv >> 8 & 0xFF) * a + (dv >> 8 & 0xFF) * na + 127) / 255;
                    const uint32_t b = ((sv & 0xFF) * a + (dv & 0xFF) * na + 127) / 255;
                    dr[x] = 0xFF000000u | r << 16 | g << 8 | b;
                }
            }
        });
}
PAIRED_BENCHMARK(BM_AlphaBlendFull);

void BM_KeyedCopyFull(benchmark::State& state)
{
    Pair p;
    bench::runPaired(
        state, [&] { p.dst->DrawGraphics(p.src, 0, 0, -1, -1, 0, 0, int32_t(kKey)); },
        [&] {
            pw::gfx::Surface::Pixels sp, dp;
            const QImage& s = p.pixelsOf(*p.src, sp);
            QImage& d = p.pixelsOf(*p.dst, dp);
            const QRgb key = 0xFF00FF;  // the same colour as a QRgb
            for (int y = 0; y < kH; ++y) {
                const auto* sr = reinterpret_cast<const QRgb*>(s.constScanLine(y));
                auto* dr = reinterpret_cast<QRgb*>(d.scanLine(y));
                for (int x = 0; x < kW; ++x)
                    if ((sr[x] & 0xFFFFFF) != key) dr[x] = sr[x] | 0xFF000000u;
            }
        });
}
PAIRED_BENCHMARK(BM_KeyedCopyFull);

}  // namespace
