// Recorded drawing replayed through a layer tree beside the same surface
// calls made directly. 200 layers under a 1024 × 768 root: 20 groups tiling
// it, each with 9 children. Every layer records ten operations in its
// normal list: a fill, a gradient band, a frame, a solid and a dotted line,
// a GDI+ line, a string of 10–20 Chinese and Latin characters, a bordered
// label, a 16 × 16 GDI picture keyed with -2 and a 16 × 16 PNG.
//
// Ours lays the tree out with LayoutDeeply into a DIB-mode surface and its
// GDI+ graphics (after one warm-up layout, so that pictures have settled).
// The peer makes the same surface calls in the same order with the same
// arguments, without layers, lists or records: origins and sizes computed
// beforehand, pens, brushes and fonts made per primitive as the replay
// makes them. Both render once and must give equal pixels before timing.
// The argument 0 leaves the string and the label out, so that the share of
// the layer machinery shows.

#include "Paired.h"
#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"
#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdi/cGDIPen.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/OleColor.h"
#include "platform/StdFont.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/graphics/GdiText.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <vector>

using layerdeck::qoLayer;
using pw::Ref;
namespace gdi = pw::gdi;

namespace {

constexpr int kWidth = 1024, kHeight = 768;
constexpr int kColumns = 5, kRows = 4;  // 20 groups
const QString kFamily = QStringLiteral("宋体");
constexpr float kEmSize = 11;
constexpr int32_t kDotted = 2;

void startApp()
{
    static int argc = 1;
    static char name[] = "replay_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

QString text(int i)
{
    static const QString latin = QStringLiteral("Layer %1 版面");
    static const QString chinese = QStringLiteral("版面第%1层 caption");
    return (i % 2 ? chinese : latin).arg(i);
}

int32_t colour(int i, int salt) { return int32_t((uint32_t(i) * 2654435761u + uint32_t(salt) * 40503u) & 0xFFFFFF); }

// One layer's place and the values of its ten records.
struct Item {
    int x, y, w, h;
    int32_t back, start, end, frame, line, plus, ink, labelBack;
    QString string, caption;
};

std::vector<Item> items()
{
    std::vector<Item> out;
    auto add = [&](int x0, int y0, int x1, int y1) {
        const int i = int(out.size());
        out.push_back({x0, y0, x1 - x0, y1 - y0, colour(i, 1), colour(i, 2), colour(i, 3), colour(i, 4), colour(i, 5),
                       colour(i, 6), colour(i, 7) & 0x7F7F7F, colour(i, 8) | 0x808080, text(i),
                       QStringLiteral("标签 %1").arg(i)});
    };
    for (int g = 0; g < kColumns * kRows; ++g) {
        const int gx0 = g % kColumns * kWidth / kColumns, gx1 = (g % kColumns + 1) * kWidth / kColumns;
        const int gy0 = g / kColumns * kHeight / kRows, gy1 = (g / kColumns + 1) * kHeight / kRows;
        add(gx0, gy0, gx1, gy1);
        for (int k = 0; k < 9; ++k) {
            const int cw = gx1 - gx0, ch = gy1 - gy0;
            add(gx0 + k % 3 * cw / 3, gy0 + k / 3 * ch / 3, gx0 + (k % 3 + 1) * cw / 3, gy0 + (k / 3 + 1) * ch / 3);
        }
    }
    return out;
}

// Local coordinates of the records that do not span the layer.
struct Spots {
    int bandH, lineY, dotY, plusX2, plusY2, textY, textW, labelY, labelW, picX, pngX;
    explicit Spots(const Item& it)
        : bandH(it.h / 4),
          lineY(it.h - 3),
          dotY(it.h - 6),
          plusX2(it.w - 3),
          plusY2(it.h / 2),
          textY(it.h / 4),
          textW(it.w - 8),
          labelY(it.h / 2),
          labelW(it.w - 8),
          picX(it.w - 20),
          pngX(it.w - 40)
    {
    }
};
constexpr int kTextH = 16, kLabelH = 18, kPictureY = 4;

QImage square(QImage::Format format)
{
    QImage image(16, 16, format);
    image.fill(QColor(255, 0, 255));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) image.setPixel(x, y, qRgb(20 * x, 10 * y, 200));
    return image;
}

struct Surface {
    Ref<paintwell::cGDIGraphics> gr;
    Ref<paintwell::cGraphics> grPlus;
    Surface()
    {
        paintwell::cGDIPlusGlobal factory;
        gr = factory.NewcGDIGraphicsFromSize2(kWidth, kHeight);
        grPlus = factory.NewcGraphicsFromHDC(gr->Native());
        grPlus->SetTextRenderingHint(5);
        grPlus->SetSmoothingMode(4);
    }
    ~Surface() { grPlus->Dispose(); }
    QImage pixels() const { return gr->GetPicture()->image().convertToFormat(QImage::Format_RGB32); }
};

Ref<layerdeck::qoLabel> makeLabel(const Item& it, const Spots& s)
{
    auto label = layerdeck::Global().NewLabel();
    label->Letleft(4);
    label->LetTop(s.labelY);
    label->LetWidth(s.labelW);
    label->LetHeight(kLabelH);
    label->LetBackColor(it.labelBack);
    label->LetForeColor(it.ink);
    label->LetBorderStyle(1);
    label->LetBorderColor(it.frame);
    label->LetBorder(15);
    label->LetAlignment(layerdeck::qoAlignCenterCenter);
    label->LetCaption(it.caption);
    return label;
}

struct Tree {
    Ref<qoLayer> root = pw::makeRef<qoLayer>();
    Tree(const std::vector<Item>& list, bool withText, const Ref<pw::Picture>& picture,
         const Ref<paintwell::cImage>& png)
    {
        root->Init("oRoot", 0, 0, kWidth, kHeight, false, false);
        Ref<qoLayer> group;
        for (size_t i = 0; i < list.size(); ++i) {
            const Item& it = list[i];
            const Spots s(it);
            const bool isGroup = i % 10 == 0;
            const Ref<qoLayer> parent = isGroup ? root : group;
            // Children take the group's coordinates: a layer's rectangle is in work-space pixels.
            auto layer = parent->AppendChild3(QStringLiteral("l%1").arg(i), it.x, it.y, it.w, it.h);
            if (isGroup) group = layer;
            auto m = layer->Macros();
            m->DrawBackGround(0, 0, -1, -1, it.back);
            m->DrawGradientBackGround(0, 0, -1, s.bandH, it.start, it.end, true, true, 0);
            m->DrawFrame(0, 0, -1, -1, 0, 1, it.frame, 15);
            m->DrawLine(2, s.lineY, s.plusX2, s.lineY, 0, 1, it.line);
            m->DrawLine(2, s.dotY, s.plusX2, s.dotY, kDotted, 1, it.line);
            m->DrawLinePlus(2, 2, s.plusX2, s.plusY2, 0, 2, it.plus, 0, 0);
            if (withText) {
                m->DrawString(it.string, kFamily, kEmSize, 0, it.ink, 0, 0, 4, s.textY, s.textW, kTextH, -1);
                m->DrawLabel(makeLabel(it, s));
            }
            m->DrawPicture2(picture, s.picX, kPictureY, pw::Variant::missing(), pw::Variant::missing(),
                            pw::Variant::missing(), pw::Variant::missing(), -2);
            m->DrawImagePlus(png, s.pngX, kPictureY);
        }
    }
    void layout(const Surface& on) const
    {
        layerdeck::LayoutContext ctx;
        ctx.gr = on.gr;
        ctx.grPlus = on.grPlus;
        root->LayoutDeeply(ctx, root->Rect());
    }
};

// The replay's calls for every layer, in the walk's order, made directly.
struct Direct {
    const std::vector<Item>& list;
    bool withText;
    Ref<paintwell::cGDIBitmap> picture;
    Ref<paintwell::cImage> png;
    std::vector<std::pair<uint32_t, uint32_t>> labelColours;  // back and ink, translated beforehand
    Ref<pw::StdFont> labelFont = pw::makeRef<pw::StdFont>();
    uint32_t labelFormat = 0;

    void draw(const Surface& on) const
    {
        paintwell::cGDIGraphics& gr = *on.gr;
        paintwell::cGraphics& grPlus = *on.grPlus;
        const uint32_t dc = uint32_t(gr.Native());
        paintwell::cGDIPlusGlobal factory;
        for (size_t i = 0; i < list.size(); ++i) {
            const Item& it = list[i];
            const Spots s(it);
            const int x = it.x, y = it.y;
            gr.FillRectangle(factory.NewcGDISolidBrush(it.back)->Brush(), x, y, it.w, it.h);
            gr.FillRectangle2(x, y, it.w, s.bandH, it.start, it.end, true, true, 0);
            gr.DrawRectangle(factory.NewcGDIPen(0, it.frame, 1), x, y, it.w, it.h);
            gr.DrawLine(factory.NewcGDIPen(0, it.line, 1), x + 2, y + s.lineY, x + s.plusX2, y + s.lineY);
            gr.DrawLine(factory.NewcGDIPen(kDotted, it.line, 1), x + 2, y + s.dotY, x + s.plusX2, y + s.dotY);
            {
                auto brush = factory.NewcSolidBrush(factory.NewcColorFromRGBColor(it.plus, 255));
                auto pen = factory.NewcPenFromBrush(brush->Brush(), 2.0f);
                pen->LetDashStyle(0);
                pen->LetStartCap(0);
                pen->LetEndCap(0);
                grPlus.DrawLine(pen, x + 2, y + 2, x + s.plusX2, y + s.plusY2);
            }
            if (withText) {
                auto font = factory.NewcFont(kFamily, kEmSize, 0, 2);
                auto format = factory.NewcStringFormat(0, 0);
                format->LetAlignment(0);
                format->LetLineAlignment(0);
                auto brush = factory.NewcSolidBrush(factory.NewcColorFromRGBColor(it.ink, 255));
                auto box = factory.NewcRectF(4.0f + float(x), float(s.textY) + float(y), float(s.textW), float(kTextH));
                grPlus.DrawStringRectF(it.string, font, brush->Brush(), format, box, -1);
                label(dc, x + 4, y + s.labelY, s.labelW, it, labelColours[i]);
            }
            gr.DrawImage(picture->Native(), x + s.picX, y + kPictureY, -1, -1, 0, 0, -2, 0);
            grPlus.DrawImageRectv(png, x + s.pngX, y + kPictureY, 16, 16);
        }
    }

    // A filled, framed label with a centred caption: brush, pen and font
    // selected, used and released as the label drawing does.
    void label(uint32_t dc, int l, int t, int w, const Item& it, std::pair<uint32_t, uint32_t> colours) const
    {
        const uint32_t brush = gdi::createSolidBrush(colours.first);
        gdi::fillRect(dc, l, t, l + w, t + kLabelH, brush);
        gdi::deleteObject(brush);
        {
            const uint32_t pen = gdi::createPen(0, 1, uint32_t(it.frame)), old = gdi::selectObject(dc, pen);
            const int r = l + w - 1, b = t + kLabelH - 1;
            const QPoint points[] = {{l, t}, {r, t}, {r, b}, {l, b}, {l, t}};
            gdi::polyline(dc, points, 5);
            gdi::selectObject(dc, old);
            gdi::deleteObject(pen);
        }
        const uint32_t old = gdi::selectObject(dc, labelFont->handle());
        const uint32_t oldColour = gdi::setTextColor(dc, colours.second);
        gdi::drawText(dc, it.caption, -1, QRect(l + 1, t + 1, w - 2, kLabelH - 2), labelFormat);
        gdi::setTextColor(dc, oldColour);
        gdi::selectObject(dc, old);
    }
};

uint32_t translated(int32_t ole) { return pw::translateOleColor(uint32_t(ole)).value_or(0xFFFFFFFF); }

void BM_ReplayVsDirectCalls(benchmark::State& state)
{
    startApp();
    paintwell::mGDIPlus::StartGdiPlus();
    {
        const bool withText = state.range(0) != 0;
        QTemporaryDir dir;
        const QString pngFile = dir.filePath("square.png");
        square(QImage::Format_ARGB32).save(pngFile, "PNG");
        paintwell::cGDIPlusGlobal factory;
        const Ref<pw::Picture> picture = pw::Picture::fromImage(square(QImage::Format_RGB32));
        const Ref<paintwell::cImage> png = factory.NewcImageFromFile(pngFile);
        const std::vector<Item> list = items();

        const Tree tree(list, withText, picture, png);
        Direct direct{list, withText, factory.NewcGDIBitmapFromPicture(picture, 0, 0, -1, -1), png, {}};
        const auto sample = makeLabel(list[0], Spots(list[0]));
        direct.labelFont->LetSize(sample->Font()->Size());
        direct.labelFormat = gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE;
        for (const Item& it : list) direct.labelColours.emplace_back(translated(it.labelBack), translated(it.ink));

        Surface ours, peer;
        tree.layout(ours);  // warm-up: the pictures settle into their records
        tree.layout(ours);
        direct.draw(peer);
        if (ours.pixels() != peer.pixels()) {
            state.SkipWithError("the replay and the direct calls drew different pixels");
        } else {
            bench::runPaired(
                state, [&] { tree.layout(ours); }, [&] { direct.draw(peer); });
        }
    }
    paintwell::mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_ReplayVsDirectCalls)->ArgName("text")->Arg(1)->Arg(0);

}  // namespace

BENCHMARK_MAIN();
