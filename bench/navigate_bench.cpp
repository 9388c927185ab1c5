// Following a link to the render benchmark's page with a transition effect
// in a shown 1024 × 768 window.
//
// Link to first frame: with the effect at its home default (BarsMove 5, 1,
// 30, 1), from the release of the click on the link until the effect's
// first frame is in the window, beside drawing that page directly with
// QPainter. The loader renders the page's whole root for the transition
// before the first frame, so ours is expected within 3 times the peer.
//
// Frame rate: the frames the window shows per second while Slide (5, 0, 10)
// or BarsMove (5, 1, 30, 1) plays from A to B, beside a peer that composes
// the same frames from the same two pictures with QPainter on the
// user-interface thread on a 16 ms QTimer, Qt's own widget showing each. Both
// count the widget's paints, and a 1 ms timer on the user-interface thread
// finds its longest stall meanwhile: ours from the effect's start to its
// finish report, the peer's from its timer's start to its last frame. Ours
// is expected at least at the peer's rate, with no longer a stall.

#include "Paired.h"
#include "RenderFixture.h"

#include "keelbase/runtime/ClassLoader.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/designer/UITransitionEffect.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/SuperLink.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace {

using namespace renderfixture;

// The designer's host over a widget host window.
class BenchHost : public IUIHost {
public:
    explicit BenchHost(std::shared_ptr<pw::window::HostWindow> window) : window_(std::move(window)) {}
    int32_t hwnd() override { return static_cast<int32_t>(window_->handle()); }
    int32_t ScaleX(int32_t w, int32_t, int32_t) override { return w; }
    int32_t ScaleY(int32_t h, int32_t, int32_t) override { return h; }
    int32_t Width() override { return window_->windowSize().width(); }
    int32_t Height() override { return window_->windowSize().height(); }
    pw::Ref<pw::Object> Object() override { return {}; }
    QString Caption() override { return caption_; }
    void LetCaption(const QString& value) override { caption_ = value; }
    bool Selected() override { return false; }
    void LetSelected(bool) override {}
    pw::Ref<pw::Object> ApplyControl(const QString&, const QString&, const QString&) override { return {}; }
    QString LibName() override { return QStringLiteral("Sheetcraft"); }

private:
    std::shared_ptr<pw::window::HostWindow> window_;
    QString caption_;
};

QApplication& widgetApp()
{
    static int argc = 1;
    static char name[] = "navigate_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Sleeps in the event loop between checks, as the program's own loop does:
// a spinning check would take a core from the worker drawing the frames.
bool pumpUntil(const std::function<bool()>& done)
{
    QTimer wakeUp;  // checks at least this often whatever arrives
    wakeUp.start(5);
    const QDeadlineTimer patience(30000);
    while (!done() && !patience.hasExpired()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

struct Navigation {
    Fixture b;
    QString pageA;
    std::shared_ptr<pw::window::WidgetHost> window = pw::window::WidgetHost::create("PictureBox", {kWidth, kHeight});
    pw::Ref<BenchHost> host;
    pw::Ref<UI> ui;
    pw::Ref<UITransitionEffect> effect;
    QStringList completed;
    const QPoint link{112 + 100, 100};

    Navigation()
    {
        auto a = modCreator::NewPage(QStringLiteral("{A}"), QStringLiteral("A"), 800, 600, 0xFFFFFF);
        a->Image()->LetBackColor(0x3030F0);
        auto hot = modCreator::NewHotArea(200, 200);
        hot->LetGUID(QStringLiteral("{link}"));
        hot->SetRect(0, 0, 200, 200);
        hot->SetSuperLink(modCreator::NewSuperLink(qoSLALaunchAFile, b.pageFile));
        a->Children()->Add(hot);
        pageA = b.dir.filePath(QStringLiteral("a.pg"));
        modCreator::writePageFile(pageA, a);
        window->show();
        host = pw::makeRef<BenchHost>(window);
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
        const QString library = QDir(keelbase::modCreateObj::libraryFolder()).filePath(QStringLiteral(PW_GRAPHICS_LIBRARY));
        effect = pw::refCast<UITransitionEffect>(pw::makeRef<Global>()->NewUITransitionEffect(library, "cEffect"));
        ui->eventSource().connect([this](const QString& event, pw::Args&) {
            if (event == QLatin1String("NavigateComplete")) completed << host->Caption();
        });
    }
    QImage shown() const { return window->surface()->image(); }
    // Page A shown, no effect running, the press on its link made; the
    // effect chosen is BarsMove at its home default unless told.
    void showA(const std::function<void(UITransitionEffect&)>& choose = {})
    {
        ui->SetTransitionEffect({});
        completed.clear();
        ui->Navigate(pw::Variant(pageA), qoView);
        pumpUntil([&] { return completed.contains(QStringLiteral("A")) && !effect->IsSliding(); });
        if (choose)
            choose(*effect);
        else
            effect->DoBarsMove(5, 1, 30, 1, true);
        ui->SetTransitionEffect(effect);
        QTest::mouseMove(window->widget(), link);
        QTest::mousePress(window->widget(), Qt::LeftButton, {}, link);
        // What the window shows before the release, taken here so that the
        // span timed from the release does not include copying it.
        beforeRelease = shown().copy();
    }
    // The release, until the first frame of the effect is in the window.
    void followToFirstFrame()
    {
        QTest::mouseRelease(window->widget(), Qt::LeftButton, {}, link);
        pumpUntil([&] { return effect->IsSliding() && shown() != beforeRelease; });
    }
    QImage beforeRelease;
};

Navigation& navigation()
{
    widgetApp();
    paintwell::mGDIPlus::StartGdiPlus();
    static Navigation& nav = *new Navigation;  // left to the process end, as the application is
    return nav;
}

void BM_LinkToFirstFrameVsDirectQPainter(benchmark::State& state)
{
    Navigation& nav = navigation();
    bench::runPaired(
        state, [&] { nav.showA(); }, [&] { nav.followToFirstFrame(); },
        [&] { benchmark::DoNotOptimize(direct(nav.b)); });
    // The last effect plays out before the process may end.
    pumpUntil([&] { return !nav.effect->IsSliding(); });
}


// Counts a widget's paints and, with a 1 ms timer, the longest time the
// user-interface thread's event loop went without running it.
class FrameWatch : public QObject {
public:
    explicit FrameWatch(QWidget* widget)
    {
        widget->installEventFilter(this);
        tick_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick_, &QTimer::timeout, [this] { note(); });
    }
    void start()
    {
        paints_ = 0;
        longest_ = 0;
        counting_ = true;
        clock_.start();
        last_ = 0;
        tick_.start(1);
    }
    void stop()
    {
        note();
        tick_.stop();
        counting_ = false;
        seconds_ = double(clock_.nsecsElapsed()) * 1e-9;
    }
    double framesPerSecond() const { return seconds_ > 0 ? paints_ / seconds_ : 0; }
    double longestStallMs() const { return double(longest_) * 1e-6; }
    double seconds() const { return seconds_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (counting_ && event->type() == QEvent::Paint) ++paints_;
        return false;
    }

private:
    void note()
    {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer tick_;
    QElapsedTimer clock_;
    qint64 last_ = 0, longest_ = 0;
    int paints_ = 0;
    bool counting_ = false;
    double seconds_ = 0;
};

// The peer: the effect's frames composed with QPainter from the two
// pictures, one per tick of a 16 ms timer, each shown by the widget.
class QPainterTransition : public QWidget {
public:
    QPainterTransition()
    {
        resize(kWidth, kHeight);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
    }
    // Slide upwards by steps, or bars of one row moving in by steps, from
    // a to b, as the effect composes them.
    void prepare(const QImage& a, const QImage& b, bool slide, int steps)
    {
        a_ = a.convertToFormat(QImage::Format_RGB32);
        b_ = b.convertToFormat(QImage::Format_RGB32);
        back_ = a_.copy();
        slide_ = slide;
        steps_ = steps;
        p_ = 0;
        phase_ = 0;
        done_ = false;
    }
    void play() { timer_.start(16); }
    bool done() const { return done_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, back_);
    }

private:
    void copy(const QImage& from, int x, int y, int w, int h, int sx, int sy, QPainter& p)
    {
        if (w > 0 && h > 0) p.drawImage(QPoint(x, y), from, QRect(sx, sy, w, h));
    }
    void tick()
    {
        const int W = back_.width(), H = back_.height();
        QPainter p(&back_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (slide_) {
            const int half = H / 2;
            if (phase_ == 0) {
                copy(a_, 0, 0, W, H - p_, 0, p_, p);
                copy(b_, 0, H - p_, W, p_, 0, H - 2 * p_, p);
                p_ += steps_;
                if (p_ >= half) phase_ = 1;
            } else if (p_ >= 0) {
                copy(a_, 0, 0, W, p_, 0, p_, p);
                copy(b_, 0, p_, W, H - p_, 0, 0, p);
                p_ -= steps_;
            } else {
                return finish();
            }
        } else {
            if (p_ >= W) {
                p.drawImage(0, 0, b_);
                update();
                return finish();
            }
            bool anchor = true;
            for (int row = 0; row <= H; ++row, anchor = !anchor) {
                const int x = anchor ? 0 : W - p_;
                copy(b_, x, row, p_, 1, W - p_ - x, row, p);
            }
            p_ += steps_;
        }
        update();
    }
    void finish()
    {
        timer_.stop();
        done_ = true;
    }

    QImage a_, b_, back_;
    QTimer timer_;
    bool slide_ = true, done_ = true;
    int steps_ = 10, p_ = 0, phase_ = 0;
};

// range(0): 0 Slide (5, 0, 10), 1 BarsMove (5, 1, 30, 1).
void BM_TransitionFrameRateVsQPainterTimer(benchmark::State& state)
{
    Navigation& nav = navigation();
    const bool slide = state.range(0) == 0;
    const auto choose = [slide](UITransitionEffect& e) {
        if (slide)
            e.DoSlide(5, 0, 10);
        else
            e.DoBarsMove(5, 1, 30, 1, true);
    };
    static QPainterTransition& peer = *new QPainterTransition;
    peer.show();
    FrameWatch oursWatch(nav.window->widget()), peerWatch(&peer);
    QImage a, b;
    // Ours ends where the effect's finish is handled, as the peer's ends
    // with its last frame: the load's layout of B at its next tick is not
    // the transition's, and is done before the peer starts, so that it
    // lands in neither span.
    bool oursPlaying = false;
    nav.effect->setFinishListener([&](const UITransitionEffect::FinishReport&) {
        if (oursPlaying && !nav.effect->IsSliding()) {
            oursWatch.stop();
            oursPlaying = false;
        }
    });
    const auto ours = [&] {
        nav.showA(choose);
        a = nav.shown().copy();
        nav.completed.clear();
        QTest::mouseRelease(nav.window->widget(), Qt::LeftButton, {}, nav.link);  // loads B, starts the effect
        oursPlaying = true;
        oursWatch.start();
        pumpUntil([&] { return !oursPlaying; });
        b = nav.shown().copy();  // the effect's last frame
        pumpUntil([&] { return !nav.completed.isEmpty(); });
    };
    const auto painted = [&] {
        peer.prepare(a, b, slide, slide ? 10 : 30);
        peerWatch.start();
        peer.play();
        pumpUntil([&] { return peer.done(); });
        peerWatch.stop();
    };
    ours();  // the two pictures for a peer that goes first
    double fps = 0, peerFps = 0, stall = 0, peerStall = 0;
    bool peerFirst = false;
    for (auto _ : state) {
        if (peerFirst) painted();
        ours();
        if (!peerFirst) painted();
        peerFirst = !peerFirst;
        fps += oursWatch.framesPerSecond();
        peerFps += peerWatch.framesPerSecond();
        stall += oursWatch.longestStallMs();  // each run's longest, averaged: one preemption moves little
        peerStall += peerWatch.longestStallMs();
        state.SetIterationTime(oursWatch.seconds());
    }
    const double n = double(state.iterations());
    state.counters["fps"] = fps / n;
    state.counters["peer_fps"] = peerFps / n;
    state.counters["fps_ratio"] = peerFps > 0 ? fps / peerFps : 0;  // at least 1
    state.counters["stall_ms"] = stall / n;
    state.counters["peer_stall_ms"] = peerStall / n;
    state.counters["stall_ratio"] = peerStall > 0 ? stall / peerStall : 0;  // at most 1
    nav.effect->setFinishListener({});
}

}  // namespace

PAIRED_BENCHMARK(BM_LinkToFirstFrameVsDirectQPainter);
BENCHMARK(BM_TransitionFrameRateVsQPainterTimer)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(4)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
