// Brushes through the wrapper classes beside plain QPainter with Qt's
// closest brush: path gradients (an ellipse on the fast path, a 16-sided
// polygon through our rasteriser), a linear gradient with a blend and a
// texture under a turned world transform, each filling a 1024 × 768 32-bit
// ARGB bitmap with anti-aliasing on, alternated in one run. The peers
// paint a premultiplied image, the format the wrapper's canvas draws on.

#include "Paired.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cGraphicsPath.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cLinearGradientBrush.h"
#include "paintwell/gdiplus/cPathGradientBrush.h"
#include "paintwell/gdiplus/cTextureBrush.h"
#include "paintwell/gdiplus/mGDIPlus.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

#include <cmath>
#include <functional>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
constexpr int kWidth = 1024, kHeight = 768;
constexpr uint32_t kCentre = 0xFFFFF0A0, kSurround = 0xFF203080;
const QPointF kFocal(420, 330);

void startApp()
{
    static int argc = 1;
    static char name[] = "brush_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

// A wrapper canvas and a peer image, and the paired run of both fills.
struct Canvases {
    Ref<cBitmap> bitmap = makeRef<cBitmap>();
    Ref<cGraphics> g = makeRef<cGraphics>();
    QImage peer{kWidth, kHeight, QImage::Format_ARGB32_Premultiplied};
    Canvases()
    {
        bitmap->CreateFromSizeFormat(kWidth, kHeight);
        g->CreateFromImage(bitmap->Image());
        g->SetSmoothingMode(4);
        peer.fill(Qt::white);
    }
    ~Canvases() { g->Dispose(); }
};

pw::Variant polygonPoints(int sides)
{
    pw::Array a = pw::Array::sized(pw::vt::Record, 0, sides);
    for (int i = 0; i < sides; ++i) {
        const double t = 2 * M_PI * i / sides;
        a.setAt(i, PointF{float(512 + 500 * std::cos(t)), float(384 + 380 * std::sin(t))});
    }
    return pw::Variant(std::move(a));
}

QPolygonF qtPolygon(int sides)
{
    QPolygonF p;
    for (int i = 0; i < sides; ++i) {
        const double t = 2 * M_PI * i / sides;
        p << QPointF(512 + 500 * std::cos(t), 384 + 380 * std::sin(t));
    }
    return p;
}

// QRadialGradient of the ellipse inscribed in the surface, focal point kFocal.
QBrush radialPeer()
{
    QRadialGradient g(QPointF(0, 0), 1, QPointF((kFocal.x() - 512) / 512, (kFocal.y() - 384) / 384));
    g.setColorAt(0, QColor::fromRgba(kCentre));
    g.setColorAt(1, QColor::fromRgba(kSurround));
    QBrush b(g);
    b.setTransform(QTransform(512, 0, 0, 384, 512, 384));
    return b;
}
}  // namespace

static void BM_PathGradientEllipse(benchmark::State& state)
{
    startApp();
    mGDIPlus::StartGdiPlus();
    {
        Canvases c;
        auto path = makeRef<cGraphicsPath>();
        path->Create();
        path->AddEllipseF(0, 0, kWidth, kHeight);
        auto brush = makeRef<cPathGradientBrush>();
        brush->Create(path);
        brush->SetCenterColorN(int32_t(kCentre));
        brush->SetCenterPointFN(PointF{float(kFocal.x()), float(kFocal.y())});
        pw::Variant count = pw::Variant(int32_t(13));
        pw::Array one = pw::Array::sized(pw::vt::Long, 0, 13);
        for (int i = 0; i < 13; ++i) one.setAt(i, pw::Variant(int32_t(kSurround)));
        brush->SetSurroundColorsN(pw::Variant(std::move(one)), count);
        QPainterPath ellipse;
        ellipse.addEllipse(QRectF(0, 0, kWidth, kHeight));
        const QBrush peerBrush = radialPeer();
        bench::runPaired(
            state, [&] { c.g->fillPath(brush->Brush(), path); },
            [&] {
                QPainter p(&c.peer);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(ellipse, peerBrush);
            });
        brush->Dispose();
        path->Dispose();
    }
    mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_PathGradientEllipse);

static void BM_PathGradientPolygon(benchmark::State& state)
{
    startApp();
    mGDIPlus::StartGdiPlus();
    {
        Canvases c;
        constexpr int kSides = 16;
        auto brush = makeRef<cPathGradientBrush>();
        brush->CreatePointFN(polygonPoints(kSides), kSides);
        brush->SetCenterColorN(int32_t(kCentre));
        brush->SetCenterPointFN(PointF{float(kFocal.x()), float(kFocal.y())});
        pw::Array colours = pw::Array::sized(pw::vt::Long, 0, kSides);
        for (int i = 0; i < kSides; ++i) colours.setAt(i, pw::Variant(int32_t(0xFF000000u | uint32_t(i * 0x0F0A05))));
        pw::Variant count = pw::Variant(int32_t(kSides));
        brush->SetSurroundColorsN(pw::Variant(std::move(colours)), count);
        auto path = makeRef<cGraphicsPath>();
        path->Create();
        path->AddPolygonFN(polygonPoints(kSides), kSides);
        QPainterPath polygon;
        polygon.addPolygon(qtPolygon(kSides));
        polygon.closeSubpath();
        const QBrush peerBrush = radialPeer();
        bench::runPaired(
            state, [&] { c.g->fillPath(brush->Brush(), path); },
            [&] {
                QPainter p(&c.peer);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(polygon, peerBrush);
            });
        brush->Dispose();
        path->Dispose();
    }
    mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_PathGradientPolygon);

static void BM_LinearGradientBlend(benchmark::State& state)
{
    startApp();
    mGDIPlus::StartGdiPlus();
    {
        Canvases c;
        auto brush = makeRef<cLinearGradientBrush>();
        brush->CreateLineBrushFromRectWithAngleN(RECT{0, 0, kWidth, kHeight}, int32_t(0xFF2040C0), int32_t(0xFFF0C020),
                                                 30);
        pw::Array factors = pw::Array::sized(pw::vt::Single, 0, 3), positions = pw::Array::sized(pw::vt::Single, 0, 3);
        const float f[] = {0, 1, 0.5f}, at[] = {0, 0.5f, 1};
        for (int i = 0; i < 3; ++i) {
            factors.setAt(i, pw::Variant(f[i]));
            positions.setAt(i, pw::Variant(at[i]));
        }
        brush->SetBlend(3, pw::Variant(std::move(factors)), pw::Variant(std::move(positions)));
        // The same line and stops for Qt.
        const double a = qDegreesToRadians(30.0);
        const QPointF d(std::cos(a), std::sin(a));
        const double half = (kWidth * std::abs(d.x()) + kHeight * std::abs(d.y())) / 2;
        QLinearGradient g(QPointF(512, 384) - d * half, QPointF(512, 384) + d * half);
        const QColor from = QColor::fromRgba(0xFF2040C0), to = QColor::fromRgba(0xFFF0C020);
        const auto mix = [&](double t) {
            return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * t),
                                    float(from.greenF() + (to.greenF() - from.greenF()) * t),
                                    float(from.blueF() + (to.blueF() - from.blueF()) * t));
        };
        g.setStops({{0, mix(0)}, {0.5, mix(1)}, {1, mix(0.5)}});
        g.setSpread(QGradient::RepeatSpread);
        const QBrush peerBrush(g);
        bench::runPaired(
            state, [&] { c.g->FillRectangleN(brush->Native(), 0, 0, kWidth, kHeight); },
            [&] {
                QPainter p(&c.peer);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillRect(QRectF(0, 0, kWidth, kHeight), peerBrush);
            });
        brush->Dispose();
    }
    mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_LinearGradientBlend);

static void BM_TextureTurned(benchmark::State& state)
{
    startApp();
    mGDIPlus::StartGdiPlus();
    {
        Canvases c;
        QImage tile(64, 64, QImage::Format_ARGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) tile.setPixel(x, y, qRgb(x * 4, y * 4, (x ^ y) * 4));
        auto picture = makeRef<cBitmap>();
        picture->CreateFromSizeFormat(64, 64);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) picture->SetPixelN(x, y, int32_t(tile.pixel(x, y)));
        auto brush = makeRef<cTextureBrush>();
        brush->Create(picture->Image());
        c.g->RotateTransform(30);
        QBrush peerBrush(tile);
        bench::runPaired(
            state, [&] { c.g->FillRectangleN(brush->Native(), -400, -600, 1800, 1800); },
            [&] {
                QPainter p(&c.peer);
                p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
                p.rotate(30);
                p.fillRect(QRectF(-400, -600, 1800, 1800), peerBrush);
            });
        brush->Dispose();
        picture->Dispose();
    }
    mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_TextureTurned);

BENCHMARK_MAIN();
