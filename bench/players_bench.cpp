// One scroll step of a shown page holding 20 video players (the real
// media-player control, no file loaded) over a 1024 × 768 widget host: the
// work area moves by a step and the designer moves every player's frame
// and media player over its layer, then the window takes its events. The
// peer scrolls the same page in a second designer whose host has no
// surface (so it makes no players) and moves 20 plain QWidgets over the
// same places by setGeometry. Ours is expected within 1.3 times the peer.

#include "Paired.h"

#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/modCreator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

using namespace sheetcraft;

constexpr int kPlayers = 20;

// The designer's host over a widget host, making controls through the
// registry inside its picture box, as the program's page window does.
class BenchHost : public IUIHost {
public:
    BenchHost(std::shared_ptr<pw::window::WidgetHost> window, bool surface)
        : window_(window), box_(pw::makeRef<pw::controls::PictureBox>(window, QStringLiteral("picRoot"))),
          surface_(surface)
    {
    }
    int32_t hwnd() override { return static_cast<int32_t>(window_->handle()); }
    int32_t ScaleX(int32_t w, int32_t, int32_t) override { return w; }
    int32_t ScaleY(int32_t h, int32_t, int32_t) override { return h; }
    int32_t Width() override { return window_->windowSize().width(); }
    int32_t Height() override { return window_->windowSize().height(); }
    pw::Ref<pw::Object> Object() override { return surface_ ? box_ : nullptr; }
    QWidget* surface() const { return box_->widget(); }
    QString Caption() override { return {}; }
    void LetCaption(const QString&) override {}
    bool Selected() override { return false; }
    void LetSelected(bool) override {}
    pw::Ref<pw::Object> ApplyControl(const QString& progId, const QString& name, const QString&) override
    {
        auto control = pw::controls::ControlRegistry::create(progId, box_->widget(), name);
        if (auto windowed = pw::refCast<pw::controls::WindowedControl>(control)) windowed->LetVisible(false);
        if (control) made_.push_back(control);
        return control;
    }
    QString LibName() override { return QStringLiteral("Sheetcraft"); }

private:
    std::shared_ptr<pw::window::WidgetHost> window_;
    pw::Ref<pw::controls::PictureBox> box_;
    bool surface_;
    std::vector<pw::Ref<pw::controls::IControl>> made_;
};

void startApp()
{
    static int argc = 1;
    static char name[] = "players_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    (void)app;
    static const bool started = paintwell::mGDIPlus::StartGdiPlus();
    (void)started;
}

QRect placeOf(int i) { return QRect(20 + (i % 5) * 190, 40 + (i / 5) * 180, 160, 120); }

// A shown page of 20 video objects in a designer over its own widget host.
struct Shown {
    std::shared_ptr<pw::window::WidgetHost> window = pw::window::WidgetHost::create("PictureBox", QSize(1024, 768));
    pw::Ref<BenchHost> host;
    pw::Ref<UI> ui;

    explicit Shown(bool surface)
    {
        window->show();
        host = pw::makeRef<BenchHost>(window, surface);
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
        auto page = modCreator::NewPage(QStringLiteral("{BENCH}"), QStringLiteral("bench"), 1000, 4000, 0xFFFFFF);
        for (int i = 0; i < kPlayers; ++i) {
            auto video = modCreator::NewWsPlayer(160, 120);
            video->Init(qoIWSPVideo, QString());
            const QRect r = placeOf(i);
            video->SetRect(r.x(), r.y(), r.width(), r.height());
            video->LetGUID(QStringLiteral("{V%1}").arg(i));
            page->Children()->Add(video);
        }
        bool complete = false;
        const int cookie = ui->eventSource().connect([&](const QString& event, pw::Args&) {
            if (event == QLatin1String("NavigateComplete")) complete = true;
        });
        ui->LoadPage(page, qoView, false, {}, -1, -1);
        QElapsedTimer waited;
        waited.start();
        while (!complete && waited.elapsed() < 10000) QApplication::processEvents();
        ui->eventSource().disconnect(cookie);
    }
    ~Shown() { ui->Destroy(); }
    pw::Ref<layerdeck::qoWorkArea> area() const { return ui->WorkSpaceObject()->WorkArea(); }
};

void BM_ScrollStepWithVideoPlayersVsPlainWidgets(benchmark::State& state)
{
    startApp();
    Shown ours(true), peer(false);
    if (ours.ui->Players().size() != size_t(kPlayers) || !peer.ui->Players().empty()) {
        state.SkipWithError("the players were not made");
        return;
    }
    ours.area()->LetTopPos(40);
    peer.area()->LetTopPos(40);
    if (ours.area()->TopPos() != 40 || peer.area()->TopPos() != 40) {
        state.SkipWithError("the pages do not scroll");
        return;
    }
    std::vector<QWidget*> plain;
    for (int i = 0; i < kPlayers; ++i) {
        auto* w = new QWidget(peer.host->surface());
        w->setAutoFillBackground(true);
        w->setGeometry(placeOf(i));
        w->show();
        plain.push_back(w);
    }
    QApplication::processEvents();

    int step = 0;
    bench::runPaired(
        state, [&] { step = (step + 1) % 2; },
        [&] {
            ours.area()->LetTopPos(step * 40);
            ours.ui->RepositionPlacedWindows();
            QApplication::processEvents();
        },
        [&] {
            peer.area()->LetTopPos(step * 40);
            for (int i = 0; i < kPlayers; ++i) plain[size_t(i)]->setGeometry(placeOf(i).translated(0, -step * 40));
            QApplication::processEvents();
        });
}
PAIRED_BENCHMARK(BM_ScrollStepWithVideoPlayersVsPlainWidgets);

}  // namespace

BENCHMARK_MAIN();
