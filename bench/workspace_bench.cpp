// The work space on a fake host of 1024 × 768 (virtual area the same, no
// bars) holding 200 layers of the kinds pages are made of: 150 with recorded
// fills, gradients, frames and a label of 10–20 characters, 40 with their own
// surface, 10 drawing a picture through the bitmap cache; overlapping, some
// nested two deep. The repaint cases are timed alternately with a plain
// QPainter::fillRect of the same area on a QImage of the back buffer's
// format; the drag cases (50 of the root's children dragged by the mouse,
// 3 pixels a frame) with QPainter drawing the same frame directly.

#include "MessageDriver.h"
#include "Paired.h"
#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdi/cGDIBrush.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/window/FakeHost.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using layerdeck::qoLayer;
using pw::Ref;

namespace {

// Builds a page of layers on a work space attached to a fake window, then times full layout, the
// repaint of one moved layer and two kinds of drag. While Page creates the layers it also notes in
// drawn how they look, so drawPeerPage can paint the same scene by hand from their current
// rectangles. Drag adds a selection and a held mouse button on top of a Page, and its step sends
// one mouse move. The benchmarks keep their Page or Drag in an inner block, so it is destroyed
// between StartGdiPlus and StopGdiPlus.
constexpr int kWidth = 1024, kHeight = 768;

// Creates the application on the first call only and never deletes it. argc and argv are static
// because QGuiApplication keeps referring to them for its whole life.
void startApp()
{
    static int argc = 1;
    static char name[] = "workspace_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
    benchmark::DoNotOptimize(app);
}

// Paints the layers that have their own surface as two flat halves. drawPeerPage repeats the same
// split and colours, so a change here has to be made there too.
class OwnFill : public layerdeck::IDraw {
public:
    void Draw(const Ref<qoLayer>&, const Ref<paintwell::cGDIGraphics>& gr, const Ref<paintwell::cGraphics>&) override
    {
        paintwell::cGDIPlusGlobal factory;
        gr->FillRectangle(factory.NewcGDISolidBrush(0x2080C0)->Brush(), 0, 0, gr->Width(), gr->Height() / 2);
        // Takes the remainder instead of half again, so an odd height leaves no row unpainted: 31
        // becomes 15 and 16.
        gr->FillRectangle(factory.NewcGDISolidBrush(0xC08020)->Brush(), 0, gr->Height() / 2, gr->Width(),
                          gr->Height() - gr->Height() / 2);
    }
};

// Odd numbers give the Chinese text and even ones the Latin text, so the labels exercise both
// scripts.
QString caption(int i)
{
    static const QString latin = QStringLiteral("Layer caption %1");
    static const QString chinese = QStringLiteral("版面第%1层的标题文字");
    return (i % 2 ? chinese : latin).arg(i);
}

// What the peer draws for one layer, in drawing order.
struct Drawn {
    // Kept as a reference to the live layer, so the peer reads its rectangle at drawing time and
    // follows a drag.
    Ref<qoLayer> layer;
    int kind;  // 0 recorded, 1 own surface, 2 cached picture, 3 a plain fill
    QColor fill;
    bool vertical;
    QString caption;
};

// Owns the window, the layer tree and the peer's notes about it. host is declared before ws, so
// the window outlives the work space when members are destroyed.
struct Page {
    std::shared_ptr<pw::window::FakeHost> host = pw::window::FakeHost::create("PictureBox", QSize(kWidth, kHeight));
    Ref<layerdeck::qoWorkSpace> ws = pw::makeRef<layerdeck::qoWorkSpace>();
    QTemporaryDir dir;
    Ref<qoLayer> moved;
    std::vector<Drawn> drawn;
    QImage picture;

    Page()
    {
        // This local path hides the member picture, which is why the image is stored through
        // this-> further down.
        const QString picture = dir.filePath("picture.png");
        QImage image(120, 80, QImage::Format_RGB32);
        // The factors keep the channels in range: at most 119 * 2 = 238 for red and 79 * 3 = 237
        // for green.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x) image.setPixel(x, y, qRgb(x * 2, y * 3, 128));
        image.save(picture, "PNG");
        auto root = ws->Layer();
        // The backdrop is the root's first child and is not in drawn: the peer paints it as a
        // fixed fill, and Drag skips it by starting at index 1.
        auto page = root->AppendChild3("page", 0, 0, kWidth, kHeight);
        page->Macros()->DrawBackGround(0, 0, -1, -1, 0xF4F4F4);
        Ref<qoLayer> last;
        for (int i = 0; i < 200; ++i) {
            // Scatters the layers the same way on each run. A layer placed on the root stays
            // inside the page: x is at most 843 and w at most 179, y at most 647 and h at most
            // 119. For i = 10 this gives x 46, y 530, w 130, h 50.
            const int x = (i * 89) % (kWidth - 180), y = (i * 53) % (kHeight - 120);
            const int w = 60 + (i * 7) % 120, h = 30 + (i * 11) % 90;
            // Every fifth layer sits inside the one before it.
            const bool nested = i % 5 == 4 && last;
            // The layer before a nested one is never nested itself, since i % 5 is then 3, so
            // nesting stops at two levels.
            Ref<qoLayer> parent = nested ? last : root;
            const int px = nested ? 4 : x, py = nested ? 4 : y;
            // Leaves a margin of 4 on each side of the parent: i = 4 sits in the 81 × 63 layer of
            // i = 3 and gets 73 × 55. The variable pw hides the namespace only for plain names;
            // lookup before :: ignores variables, so pw::makeRef below still compiles.
            const int pw = nested ? std::max(10, last->Width() - 8) : w,
                      ph = nested ? std::max(10, last->Height() - 8) : h;
            Ref<qoLayer> l;
            if (i < 150) {
                l = nested ? parent->AppendChild("r", px, py, pw, ph) : parent->AppendChild3("r", px, py, pw, ph);
                auto m = l->Macros();
                m->DrawBackGround(0, 0, -1, -1, 0x101010 * (i % 15));
                // The band height ph / 3, the two colours and the direction are repeated in
                // drawPeerPage and have to stay in step with it.
                m->DrawGradientBackGround(0, 0, -1, ph / 3, 0xFF8000, 0x0080FF, i % 2 == 0);
                m->DrawFrame(0, 0, -1, -1, 0, 1, 0x404040, 15);
                auto label = layerdeck::Global().NewLabel();
                label->LetWidth(pw);
                label->LetHeight(std::min(ph, 24));
                label->LetCaption(caption(i));
                m->DrawLabel(label);
                // The same grey as the background record above, from 0 up to 0xE0E0E0 as i % 15
                // runs from 0 to 14.
                const int32_t c = 0x101010 * (i % 15);
                drawn.push_back({l, 0, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF), i % 2 == 0, caption(i)});
            } else if (i < 190) {
                l = nested ? parent->AppendChild("s", px, py, pw, ph, true)
                           : parent->AppendChild3("s", px, py, pw, ph, true);
                l->SetDrawer(pw::makeRef<OwnFill>());
                l->Macros()->DrawLine(0, 0, 1, 0, 0, 1, 0);  // a list: the surface shows
                // Called after SetDrawer, so OwnFill is already in place when the surface is
                // drawn.
                l->Draw();
                drawn.push_back({l, 1, {}, false, {}});
            } else {
                l = nested ? parent->AppendChild("p", px, py, pw, ph) : parent->AppendChild3("p", px, py, pw, ph);
                l->Macros()->DrawImagePlusFromFile(picture, 0, 0, pw, ph);
                drawn.push_back({l, 2, {}, false, {}});
            }
            last = l;
        }
        // An opaque 100 × 100 layer with nothing above it.
        moved = root->AppendChild3("moved", 400, 300, 100, 100);
        // Only the green byte is set, so the colour reads the same in either byte order and
        // matches the QColor noted for the peer.
        moved->Macros()->DrawBackGround(0, 0, -1, -1, 0x00C000);
        drawn.push_back({moved, 3, QColor(0, 0xC0, 0), false, {}});
        this->picture = image;
        ws->Attach(static_cast<int32_t>(host->handle()));
        ws->RecalEffectMode(false);
    }
    // Runs before the members are destroyed, so the work space lets go of the window while it
    // still exists.
    ~Page() { ws->Detach(); }
};

void BM_FullRepaintVsFillRect(benchmark::State& state)
{
    startApp();
    paintwell::mGDIPlus::StartGdiPlus();
    {
        // The extra block ends the page's life before StopGdiPlus is called.
        Page page;
        QImage peer(kWidth, kHeight, QImage::Format_RGB32);
        bench::runPaired(
            state, [&] { page.ws->Layout(); },
            [&] {
                QPainter p(&peer);
                p.fillRect(0, 0, kWidth, kHeight, QColor(0xF4, 0xF4, 0xF4));
            });
    }
    paintwell::mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_FullRepaintVsFillRect);

void BM_MovedLayerRepaintVsFillRect(benchmark::State& state)
{
    startApp();
    paintwell::mGDIPlus::StartGdiPlus();
    {
        Page page;
        QImage peer(kWidth, kHeight, QImage::Format_RGB32);
        // The sign flips on each pass, so the layer swings between (400, 300) and (410, 310) and
        // does not wander off over many iterations.
        int step = 10;
        bench::runPaired(
            state,
            [&] {
                // Copied before the move, because both places need a repaint: the old one to bring
                // back what lay beneath, the new one to show the layer.
                const paintwell::RECT old = page.moved->Rect();
                page.moved->OffsetRgn(step, step);
                step = -step;
                const paintwell::RECT now = page.moved->Rect();
                page.ws->Layout(old.Left, old.Top, old.Right - old.Left, old.Bottom - old.Top);
                page.ws->Layout(now.Left, now.Top, now.Right - now.Left, now.Bottom - now.Top);
            },
            [&] {
                QPainter p(&peer);
                // Fills the same two 100 × 100 areas. The peer keeps one direction, which makes no
                // difference to the amount of pixels.
                p.fillRect(400, 300, 100, 100, QColor(0xF4, 0xF4, 0xF4));
                p.fillRect(410, 310, 100, 100, QColor(0, 0xC0, 0));
            });
    }
    paintwell::mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_MovedLayerRepaintVsFillRect);

// The drag cases: 50 of the root's children selected through their
// Selected (let), the topmost ("moved") first-selected and pressed, then
// one 3-pixel move per frame with the left button held, back and forth.
struct Drag {
    testsupport::MessageDriver driver;
    Page page;
    std::vector<Ref<qoLayer>> selected;
    QImage window = QImage(kWidth, kHeight, QImage::Format_RGB32);
    QImage own, cached;  // an own surface's and a cached picture's look, at their first size
    int frame = 0;

    explicit Drag(int32_t behavior)
    {
        // Comes before the selections below so that they can add up to 50 layers.
        page.ws->LetMultiSelect(true);
        const auto children = page.ws->Layer()->Children()->items();
        // Takes root children 1, 4, 7 and so on up to 145, which makes 49. The root has 162
        // children with the moved layer last, at index 161, so it is not picked twice when it is
        // added below.
        for (size_t i = 1; i < children.size() && selected.size() < 49; i += 3) selected.push_back(children[i]);
        selected.push_back(page.moved);
        for (const auto& l : selected) {
            l->LetDragBehavior(behavior);
            l->LetSelected(true);
        }
        page.ws->SetFirstSelected(page.moved);
        // Pressed last, once selection and behaviour are set. at(0) is (450, 350), the middle of
        // the moved layer, so the press lands on it.
        driver.press(*page.host, testsupport::MessageDriver::Button::Left, at(0));
    }
    ~Drag() { driver.release(*page.host, testsupport::MessageDriver::Button::Left, at(frame)); }
    // Gives the mouse position as a triangle wave: frame 1 is (453, 351), frame 20 the far end
    // (510, 370), frame 21 is (507, 369) and frame 40 is back at the start. It depends on the
    // frame number alone, so two counters can trace the same path.
    static QPoint at(int frame)
    {
        const int k = frame % 40;  // 20 steps out, 20 back
        const int d = 3 * (k < 20 ? k : 40 - k);
        return QPoint(450 + d, 350 + d / 3);
    }
    // Increments first, so the first move goes to at(1) and not to the point already pressed.
    void step() { driver.move(*page.host, at(++frame)); }
    // Where each selected layer is drawn in this frame.
    QPoint offsetNow() const { return at(frame) - at(0); }
};

// The lowest byte is red: 0xFF8000 becomes red 0, green 128, blue 255.
QColor fromRef(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The page as the peer draws it: every layer's records by hand, in the
// tree's drawing order, at the layers' current places.
void drawPeerPage(QPainter& p, const Page& page, const QImage& picture)
{
    p.fillRect(0, 0, kWidth, kHeight, QColor(0xF4, 0xF4, 0xF4));
    // The order of drawn is the order of creation, so a nested layer is painted right after its
    // parent and the moved layer last.
    for (const auto& d : page.drawn) {
        const auto r = d.layer->Rect();
        const QRect box(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
        switch (d.kind) {
        case 0: {
            p.fillRect(box, d.fill);
            const QRect band(box.left(), box.top(), box.width(), box.height() / 3);
            QLinearGradient g(band.topLeft(), d.vertical ? band.bottomLeft() : band.topRight());
            g.setColorAt(0, fromRef(0xFF8000));
            g.setColorAt(1, fromRef(0x0080FF));
            p.fillRect(band, g);
            p.setPen(fromRef(0x404040));
            // With a one-pixel pen drawRect covers one pixel more to the right and below than its
            // rectangle, so the box is shrunk to keep the frame inside.
            p.drawRect(box.adjusted(0, 0, -1, -1));
            p.setPen(Qt::black);
            p.drawText(QRect(box.left(), box.top(), box.width(), std::min(box.height(), 24)), Qt::AlignLeft,
                       d.caption);
            break;
        }
        case 1:
            p.fillRect(box.left(), box.top(), box.width(), box.height() / 2, fromRef(0x2080C0));
            p.fillRect(box.left(), box.top() + box.height() / 2, box.width(), box.height() - box.height() / 2,
                       fromRef(0xC08020));
            break;
        // Scales the 120 × 80 picture to the box on each call, with no cached scaled copy.
        case 2: p.drawImage(box, picture); break;
        default: p.fillRect(box, d.fill);
        }
    }
}

void BM_DragMoveWhileDraggingVsQPainter(benchmark::State& state)
{
    startApp();
    paintwell::mGDIPlus::StartGdiPlus();
    {
        Drag drag(1);
        // Supplies the size and format for the peer image, so both sides paint on the same kind of
        // surface.
        const QImage buffer = drag.page.ws->Picture()->image();
        QImage peer(buffer.size(), buffer.format());
        QImage peerWindow(kWidth, kHeight, QImage::Format_RGB32);
        peer.fill(0);
        peerWindow.fill(0);
        bench::runPaired(
            state, [&] { drag.step(); },
            [&] {
                {
                    // The block ends this painter before peer is read as the source of the window
                    // copy.
                    QPainter p(&peer);
                    // Draws the benchmark's own page, so the layers appear wherever the latest
                    // drag.step() left them.
                    drawPeerPage(p, drag.page, drag.page.picture);
                }
                QPainter w(&peerWindow);
                // Source mode copies the pixels without blending, as a plain transfer to the
                // window.
                w.setCompositionMode(QPainter::CompositionMode_Source);
                w.drawImage(0, 0, peer);
            });
    }
    paintwell::mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_DragMoveWhileDraggingVsQPainter);

void BM_DragGhostsVsQPainter(benchmark::State& state)
{
    startApp();
    paintwell::mGDIPlus::StartGdiPlus();
    {
        Drag drag(0);
        // Taken after the press but before the first step, so the snapshots show the selected
        // layers at their starting places.
        const QImage buffer = drag.page.ws->Picture()->image();
        // The peer's snapshots: each selected layer as the page shows it.
        std::vector<std::pair<QRect, QImage>> snapshots;
        for (const auto& l : drag.selected) {
            const auto r = l->Rect();
            const QRect box(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
            snapshots.push_back({box, buffer.copy(box)});
        }
        QImage frame(buffer.size(), buffer.format());
        QImage peerWindow(kWidth, kHeight, QImage::Format_RGB32);
        frame.fill(0);
        peerWindow.fill(0);
        // The peer counts its own frames, so it follows the same path whichever lambda runs first
        // in a pair.
        int peerFrame = 0;
        bench::runPaired(
            state, [&] { drag.step(); },
            [&] {
                // The snapshots sit at their frame 0 places, so only the distance from there is
                // added: frame 5 shifts them by (15, 5).
                const QPoint offset = Drag::at(++peerFrame) - Drag::at(0);
                {
                    QPainter p(&frame);
                    // Source mode replaces the previous frame outright; SourceOver is then needed
                    // for the translucent snapshots.
                    p.setCompositionMode(QPainter::CompositionMode_Source);
                    p.drawImage(0, 0, buffer);
                    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
                    // The fills go down in a loop of their own. In a shared loop, a later fill
                    // would cover an earlier snapshot where two layers overlap.
                    for (const auto& [box, image] : snapshots) p.fillRect(box.translated(offset), QColor(7, 178, 1));
                    // Set after the fills so they stay opaque. At about 0.75 roughly a quarter of
                    // the fill colour shows through the snapshots.
                    p.setOpacity(190.0 / 255.0);
                    for (const auto& [box, image] : snapshots) p.drawImage(box.translated(offset).topLeft(), image);
                }
                QPainter w(&peerWindow);
                w.setCompositionMode(QPainter::CompositionMode_Source);
                w.drawImage(0, 0, frame);
            });
    }
    paintwell::mGDIPlus::StopGdiPlus();
}
PAIRED_BENCHMARK(BM_DragGhostsVsQPainter);

}  // namespace

// The stock main creates no Qt application, so each benchmark above calls startApp() first.
BENCHMARK_MAIN();
