// Drawing through the wrapper classes beside plain QPainter: mixed shapes
// and centred text labels on a 1024 × 768 32-bit ARGB surface, both sides
// with the same settings (anti-aliasing on), alternated in one run. The
// wrapper paints an ARGB bitmap on a premultiplied canvas, so the direct
// side paints a premultiplied image too (a plain ARGB QImage would send
// QPainter down its slow converting path and flatter the wrapper).

#include "Paired.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/graphics/GdipText.h"

#include <QGuiApplication>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <array>
#include <vector>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
// Shared by both benchmarks below: the wrapper's bitmap and the peer's QImage take this size, and
// spread() keeps its rectangles inside it.
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kShapes = 10000, kLabels = 1000;
// The third colour has alpha 0x80, so its brush and its pens must blend with what lies beneath,
// while the other three are opaque.
constexpr std::array<uint32_t, 4> kColours{0xFF204080, 0xFFC03020, 0x8020A040, 0xFF808000};
constexpr std::array<float, 3> kWidths{1, 2.5f, 4};
constexpr std::array<int32_t, 3> kDashes{0, 1, 2};  // solid, dash, dot
// GDI+'s dash patterns in widths, as QPen's custom patterns.
const std::array<QList<qreal>, 3> kQtDashes{QList<qreal>{}, QList<qreal>{3, 1}, QList<qreal>{1, 1}};

// Rectangles, rectangle outlines, ellipses, ellipse outlines, lines,
// triangles, arcs.
constexpr int kKinds = 7;
// Places item i by arithmetic alone, so both sides draw at the same spots in each round. For i =
// 11 it gives x = 1067 % 964 = 103, y = 627 and a size of 31 × 21. The largest size is 59 × 39, so
// a rectangle reaches at most 1022 across and 766 down, inside the surface.
QRect spread(int i) { return QRect((i * 97) % (kWidth - 60), (i * 57) % (kHeight - 40), 20 + i % 40, 10 + i % 30); }

// QRect's right and bottom are the last pixels inside, one less than x + width and y + height: a
// rectangle at (10, 20) of 30 × 15 gives (10, 20), (39, 20) and (10, 34). The corners are whole
// numbers, so the casts to int32_t for the wrapper's points lose nothing.
QPolygonF triangle(const QRect& r) { return QPolygonF({r.topLeft(), r.topRight(), QPointF(r.left(), r.bottom())}); }

// Odd i gives Chinese text and even i Latin, so shaping and glyph lookup meet both scripts. The
// number stays below 100, so the labels repeat after a hundred.
QString label(int i)
{
    static const QString latin = QStringLiteral("Page layout %1 ok");
    static const QString chinese = QStringLiteral("版面设计第%1页内容");
    return (i % 2 ? chinese : latin).arg(i % 100);
}

// Called at the top of each benchmark, as fonts need a living QGuiApplication and BENCHMARK_MAIN
// makes none.
void startApp()
{
    // QGuiApplication keeps a reference to argc and the argv pointer, so these must outlive this
    // call.
    static int argc = 1;
    static char name[] = "drawing_bench";
    static char* argv[] = {name, nullptr};
    // The static initialiser runs once, so the second benchmark reuses the first one's
    // application. An instance made elsewhere is kept, and app is then null.
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

// Pens and brushes in two parallel sets: the same index must give the same colour, width and dash
// on the wrapper's side and on Qt's, or the two sides would no longer draw the same picture.
struct Tools {
    std::vector<Ref<cPen>> pens;
    std::vector<Ref<cSolidBrush>> brushes;
    std::vector<QPen> qtPens;
    std::vector<QBrush> qtBrushes;
    Tools()
    {
        for (size_t c = 0; c < kColours.size(); ++c) {
            auto brush = makeRef<cSolidBrush>();
            // The cast keeps all 32 bits of the colour; 0xFF204080 merely becomes a negative
            // number.
            brush->CreateN(int32_t(kColours[c]));
            brushes.push_back(brush);
            qtBrushes.push_back(QBrush(QColor::fromRgba(kColours[c])));
            // Pens are stored at c * 3 + w, twelve in all, and the dash is (c + w) % 3: colour 2
            // with width 2 gets 4 % 3 = 1. Shifting by the colour gives one width different dashes
            // in different colours.
            for (size_t w = 0; w < kWidths.size(); ++w) {
                auto pen = makeRef<cPen>();
                pen->CreateFromColorN(int32_t(kColours[c]), pw::Variant(kWidths[w]));
                pen->LetDashStyle(kDashes[(c + w) % kDashes.size()]);
                pens.push_back(pen);
                // Cap and join are named because QPen's own defaults are square caps and bevel
                // joins, which would paint other pixels than flat caps and mitred corners.
                QPen q(QColor::fromRgba(kColours[c]), kWidths[w], Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
                q.setMiterLimit(5);
                // The empty pattern stands for a solid line. setDashPattern would turn the pen
                // into a custom dash line, so solid pens skip it.
                if (!kQtDashes[(c + w) % kDashes.size()].isEmpty())
                    q.setDashPattern(kQtDashes[(c + w) % kDashes.size()]);
                qtPens.push_back(q);
            }
        }
    }
    // The wrapper's objects are released by hand here; the Qt pens and brushes free themselves.
    ~Tools()
    {
        for (auto& p : pens) p->Dispose();
        for (auto& b : brushes) b->Dispose();
    }
};
}  // namespace

// Each side walks the same i from 0 to 9,999 and picks kind, place and tool from it alone. Neither
// surface is cleared between rounds, so later rounds paint over earlier ones on both sides.
static void BM_MixedShapesWrapperVsQPainter(benchmark::State& state)
{
    startApp();
    // The inner block closes before StopGdiPlus, so the Tools destructor disposes its pens and
    // brushes while the graphics layer is still running.
    mGDIPlus::StartGdiPlus();
    {
        auto bitmap = makeRef<cBitmap>();
        bitmap->CreateFromSizeFormat(kWidth, kHeight);
        auto g = makeRef<cGraphics>();
        g->CreateFromImage(bitmap->Image());
        g->SetSmoothingMode(4);
        Tools t;
        QImage peer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        peer.fill(Qt::white);
        // The polygons' point arrays, made once as a caller would keep them.
        std::vector<pw::Variant> polygons;
        // Visits just the shapes with i % 7 == 5, the FillPolygon case, so that shape i finds its
        // points at i / 7: i = 5 gives entry 0, i = 12 entry 1, and the last, 9994, entry 1427. A
        // change to kKinds or to the case numbers must be carried over here.
        for (int i = 5; i < kShapes; i += kKinds) {
            const QPolygonF corners = triangle(spread(i));
            pw::Array a = pw::Array::sized(pw::vt::Record, 0, 3);
            for (int k = 0; k < 3; ++k) a.setAt(k, POINT{int32_t(corners[k].x()), int32_t(corners[k].y())});
            polygons.emplace_back(std::move(a));
        }
        bench::runPaired(
            state,
            [&] {
                for (int i = 0; i < kShapes; ++i) {
                    const QRect r = spread(i);
                    // Twelve pens and seven kinds share no factor, so each outline kind meets each
                    // pen in turn; the same holds for the four brushes and the filled kinds.
                    const auto& pen = t.pens[size_t(i) % t.pens.size()];
                    // Brush() is called for outlines too, so its cost counts for each shape on the
                    // wrapper's side.
                    const auto brush = t.brushes[size_t(i) % t.brushes.size()]->Brush();
                    switch (i % kKinds) {
                        case 0: g->FillRectangle(brush, r.x(), r.y(), r.width(), r.height()); break;
                        case 1: g->DrawRectangle(pen, r.x(), r.y(), r.width(), r.height()); break;
                        case 2: g->FillEllipse(brush, r.x(), r.y(), r.width(), r.height()); break;
                        case 3: g->DrawEllipse(pen, r.x(), r.y(), r.width(), r.height()); break;
                        case 4: g->DrawLine(pen, r.left(), r.top(), r.right(), r.bottom()); break;
                        case 5: g->FillPolygon(brush, polygons[size_t(i / kKinds)], 3); break;
                        default: g->DrawArc(pen, r.x(), r.y(), r.width(), r.height(), float(i % 360), 120); break;
                    }
                }
            },
            [&] {
                QPainter p(&peer);
                p.setRenderHint(QPainter::Antialiasing);
                p.translate(0.5, 0.5);  // the same pixel-centre rule
                for (int i = 0; i < kShapes; ++i) {
                    const QRect r = spread(i);
                    switch (i % kKinds) {
                        case 0: p.fillRect(QRectF(r), t.qtBrushes[size_t(i) % t.qtBrushes.size()]); break;
                        // The four outline kinds share one pen set-up, then branch again on the
                        // kind.
                        case 1:
                        case 3:
                        case 4:
                        case 6:
                            // QPainter takes arc angles in sixteenths of a degree, anticlockwise,
                            // hence the negated products below: for i = 6 the start is -96 and the
                            // span -1920, matching the wrapper's 6 and 120 degrees.
                            p.setPen(t.qtPens[size_t(i) % t.qtPens.size()]);
                            // Without this the brush left by an earlier ellipse or triangle would
                            // fill the outline.
                            p.setBrush(Qt::NoBrush);
                            if (i % kKinds == 1)
                                p.drawRect(QRectF(r));
                            else if (i % kKinds == 3)
                                p.drawEllipse(QRectF(r));
                            else if (i % kKinds == 4)
                                p.drawLine(QLineF(r.left(), r.top(), r.right(), r.bottom()));
                            else
                                p.drawArc(QRectF(r), -(i % 360) * 16, -120 * 16);
                            break;
                        default:
                            // Kinds 2 and 5 come here. The pen of an earlier outline would
                            // otherwise draw an edge around the fill.
                            p.setPen(Qt::NoPen);
                            p.setBrush(t.qtBrushes[size_t(i) % t.qtBrushes.size()]);
                            if (i % kKinds == 2)
                                p.drawEllipse(QRectF(r));
                            else
                                p.drawPolygon(triangle(r));
                            break;
                    }
                }
            });
        // The graphics object goes first, as it draws on the bitmap's image.
        g->Dispose();
        bitmap->Dispose();
    }
    mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_MixedShapesWrapperVsQPainter);

// Both sides lay out the same prepared strings in 160 × 30 boxes at spread()'s corners. Only the
// corner is taken from it, so a box near the right edge can run past the surface and be clipped.
static void BM_CentredLabelsWrapperVsQPainter(benchmark::State& state)
{
    startApp();
    mGDIPlus::StartGdiPlus();
    {
        auto bitmap = makeRef<cBitmap>();
        bitmap->CreateFromSizeFormat(kWidth, kHeight);
        auto g = makeRef<cGraphics>();
        g->CreateFromImage(bitmap->Image());
        g->SetSmoothingMode(4);
        auto font = makeRef<cFont>();
        font->Create(QStringLiteral("Noto Sans CJK SC"), 12, 0, pw::Variant(int32_t(2)));
        auto format = makeRef<cStringFormat>();
        format->Create();
        format->LetAlignment(1);
        // Both directions are set because the peer's Qt::AlignCenter centres across and down.
        format->LetLineAlignment(1);
        auto ink = makeRef<cSolidBrush>();
        ink->CreateN(int32_t(0xFF000000));
        auto box = makeRef<cRectF>();
        QFont qtFont(pw::gdip::resolveFamily(QStringLiteral("Noto Sans CJK SC")));
        // A pixel size keeps the text's height independent of the image's resolution, which a
        // point size would not.
        qtFont.setPixelSize(12);
        QImage peer(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
        peer.fill(Qt::white);
        std::vector<QString> labels;
        // Built beforehand, so formatting the strings is part of neither side's work.
        for (int i = 0; i < kLabels; ++i) labels.push_back(label(i));
        bench::runPaired(
            state,
            [&] {
                for (int i = 0; i < kLabels; ++i) {
                    const QRect r = spread(i);
                    // One rectangle object is refilled for each label, so the loop allocates no
                    // new one.
                    box->Create(float(r.x()), float(r.y()), 160, 30);
                    g->DrawStringRectF(labels[size_t(i)], font, ink->Brush(), format, box);
                }
            },
            [&] {
                // The painter is made anew in each round, while the wrapper's graphics object
                // lives through them all; pen and font are set once per round.
                QPainter p(&peer);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::black);
                p.setFont(qtFont);
                for (int i = 0; i < kLabels; ++i) {
                    const QRect r = spread(i);
                    p.drawText(QRectF(r.x(), r.y(), 160, 30), Qt::AlignCenter | Qt::TextWordWrap, labels[size_t(i)]);
                }
            });
        // Tools are disposed before the graphics object that used them, and that before its
        // bitmap.
        ink->Dispose();
        format->Dispose();
        font->Dispose();
        g->Dispose();
        bitmap->Dispose();
    }
    mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_CentredLabelsWrapperVsQPainter);

BENCHMARK_MAIN();
