// Following a link to the render benchmark's page with the transition
// effect at its home default (BarsMove 5, 1, 30, 1) in a shown 1024 × 768
// window: from the release of the click on the link until the effect's
// first frame is in the window, beside drawing that page directly with
// QPainter. The loader renders the page's whole root for the transition
// before the first frame, so ours is expected within 3 times the peer.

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
#include <QTest>
#include <QWidget>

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

bool pumpUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer patience(30000);
    while (!done() && !patience.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 1);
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
    // Page A shown, no effect running, the press on its link made.
    void showA()
    {
        ui->SetTransitionEffect({});
        completed.clear();
        ui->Navigate(pw::Variant(pageA), qoView);
        pumpUntil([&] { return completed.contains(QStringLiteral("A")) && !effect->IsSliding(); });
        effect->DoBarsMove(5, 1, 30, 1, true);
        ui->SetTransitionEffect(effect);
        QTest::mouseMove(window->widget(), link);
        QTest::mousePress(window->widget(), Qt::LeftButton, {}, link);
    }
    // The release, until the first frame of the effect is in the window.
    void followToFirstFrame()
    {
        const QImage before = shown().copy();
        QTest::mouseRelease(window->widget(), Qt::LeftButton, {}, link);
        pumpUntil([&] { return effect->IsSliding() && shown() != before; });
    }
};

void BM_LinkToFirstFrameVsDirectQPainter(benchmark::State& state)
{
    widgetApp();
    paintwell::mGDIPlus::StartGdiPlus();
    static Navigation& nav = *new Navigation;  // left to the process end, as the application is
    bench::runPaired(
        state, [&] { nav.showA(); }, [&] { nav.followToFirstFrame(); },
        [&] { benchmark::DoNotOptimize(direct(nav.b)); });
    // The last effect plays out before the process may end.
    pumpUntil([&] { return !nav.effect->IsSliding(); });
}

}  // namespace

PAIRED_BENCHMARK(BM_LinkToFirstFrameVsDirectQPainter);
BENCHMARK_MAIN();
