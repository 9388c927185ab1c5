// The live side of a view-mode page of 50 hosted text and combo boxes over a
// 1024 × 768 widget host: the designer's walk creating, placing, registering
// and attaching them (the snapshot copied onto each) until the host is
// painted, beside creating, placing and showing the same 50 QLineEdit and
// QComboBox widgets with the same texts, fonts and colours set directly and
// painting the same host. Ours is expected within 2 times the peer.

#include "Paired.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

namespace {

using namespace sheetcraft;

// Loads one page into the designer, then pairs two ways of filling an empty host with the same
// boxes. items() gives both sides their text and geometry: hostedPage() writes them into control
// snapshots for the designer, while the peer lambda sets them on Qt widgets directly. BenchHost
// joins the designer to the window its controls are made in. Loading must complete and the peer's
// window must be exposed before runPaired starts. Its first lambda empties both hosts, and the
// other two each fill one and paint it.
constexpr int kWidth = 1024, kHeight = 768, kControls = 50;

QApplication& widgetApp()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
    // statics and not locals.
    static int argc = 1;
    static char name[] = "hosted_bench";
    static char* argv[] = {name, nullptr};
    // Qt reads the platform name while the application object is constructed, so this has to come
    // before the next line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The designer's host over a widget host whose ApplyControl makes our
// controls in its window, hidden, as the program's host does.
class BenchHost : public IUIHost {
public:
    // Shares ownership of the window, so it outlives every call the designer makes through this
    // host.
    explicit BenchHost(std::shared_ptr<pw::window::WidgetHost> window) : window_(std::move(window)) {}
    int32_t hwnd() override { return static_cast<int32_t>(window_->handle()); }
    // Sizes pass through unscaled: a box 180 wide on the page stays 180 here, which matches the
    // geometry the peer sets in pixels.
    int32_t ScaleX(int32_t w, int32_t, int32_t) override { return w; }
    int32_t ScaleY(int32_t h, int32_t, int32_t) override { return h; }
    int32_t Width() override { return kWidth; }
    int32_t Height() override { return kHeight; }
    pw::Ref<pw::Object> Object() override { return surface_; }
    pw::Ref<pw::Object> ApplyControl(const QString& sProgID, const QString& sName, const QString&) override
    {
        return pw::controls::ControlRegistry::create(sProgID, window_->widget(), sName, false);
    }

private:
    std::shared_ptr<pw::window::WidgetHost> window_;
    pw::Ref<pw::Object> surface_ = pw::makeRef<Url>();
};

struct Item {
    bool combo;
    QString text;
    QRect at;
};

// Even indexes are text boxes and odd ones combo boxes, in five columns 200 apart and ten rows 60
// apart. Item 7 is a combo box in column 2 of row 1, at (410, 70). The last, item 49, starts at
// (810, 550) and ends at 990 by 570, inside the host.
std::vector<Item> items()
{
    std::vector<Item> out;
    for (int i = 0; i < kControls; ++i) {
        const bool combo = i % 2 == 1;
        out.push_back({combo, QStringLiteral("项目 %1").arg(i),
                       QRect(10 + (i % 5) * 200, 10 + (i / 5) * 60, combo ? 180 : 180, combo ? 20 : 30)});
    }
    return out;
}

const QFont& itemFont()
{
    static const QFont font(QStringLiteral("宋体"), 11);
    return font;
}
constexpr int32_t kBack = 0xE0F0FF, kFore = 0x202080;  // OLE colours (BGR)
// Red is the lowest byte, so kBack 0xE0F0FF becomes red 0xFF, green 0xF0, blue 0xE0. Both sides
// start from the same constant, and only the peer needs this conversion.
QColor colourOf(int32_t ole) { return QColor(ole & 0xFF, (ole >> 8) & 0xFF, (ole >> 16) & 0xFF); }

pw::Ref<Page> hostedPage()
{
    auto page = modCreator::NewPage(QStringLiteral("{HOSTED}"), QStringLiteral("hosted"), kWidth, kHeight, 0xFFFFFF);
    int n = 0;
    for (const Item& item : items()) {
        auto control = pw::makeRef<Global>()->NewWsControlFromVBProgID(
            item.combo ? QStringLiteral("VB.ComboBox") : QStringLiteral("VB.TextBox"), -1, -1);
        control->LetControlName(QStringLiteral("c%1").arg(n));
        // The counter moves on here, after the name has used it, so a control's name and GUID
        // carry the same number: c0 with {c0}.
        control->LetGUID(QStringLiteral("{c%1}").arg(n++));
        control->SetRect(item.at.x(), item.at.y(), item.at.width(), item.at.height());
        // The properties go onto the mock's object by late-bound name, before the page is loaded;
        // no live control exists yet.
        const pw::Ref<pw::Object> snapshot = control->Mock()->Object();
        auto let = [&](const char* name, const pw::Variant& v) {
            pw::invoke(snapshot, QString::fromLatin1(name), pw::kPropertyLet, {v});
        };
        let("Text", pw::Variant(item.text));
        let("fontname", pw::Variant(itemFont().family()));
        let("FontSize", pw::Variant(float(itemFont().pointSizeF())));
        let("BackColor", pw::Variant(kBack));
        let("ForeColor", pw::Variant(kFore));
        page->Children()->Add(control);
    }
    return page;
}

// Runs the event loop until the condition holds or 30 seconds pass. The condition is tested once
// more at the end, so one met during the last round of events still counts as success.
bool pumpUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer patience(30000);
    while (!done() && !patience.hasExpired()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void BM_HostedControlsOfAShownPageVsWidgets(benchmark::State& state)
{
    widgetApp();
    auto window = pw::window::WidgetHost::create("PictureBox", QSize(kWidth, kHeight));
    window->show();
    auto host = pw::makeRef<BenchHost>(window);
    auto ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    bool complete = false;
    // Connected before LoadPage, so a completion raised during that call is not missed. The
    // handler writes to a local of this function by reference.
    ui->eventSource().connect([&](const QString& event, pw::Args&) {
        if (event == QLatin1String("NavigateComplete")) complete = true;
    });
    ui->LoadPage(hostedPage(), qoView, false, {}, -1, -1);
    if (!pumpUntil([&] { return complete; })) {
        state.SkipWithError("the page never completed");
        return;
    }

    QWidget peerHost;
    peerHost.resize(kWidth, kHeight);
    peerHost.show();
    // A window not yet exposed skips its repaint: the peer paints as ours does.
    if (!pumpUntil([&] { return peerHost.windowHandle() && peerHost.windowHandle()->isExposed(); })) {
        state.SkipWithError("the peer's window was never exposed");
        return;
    }
    // The widgets are children of peerHost; these pointers exist so the reset can delete them
    // between passes. Deleting a child also takes it out of its parent, so nothing is freed twice.
    std::vector<QWidget*> peers;
    const std::vector<Item> all = items();

    bench::runPaired(
        state,
        [&] {
            ui->UnloadPlayers();
            ui->EventCollection()->Clear();
            for (QWidget* w : peers) delete w;
            peers.clear();
            // A widget released with deleteLater goes away only when its DeferredDelete event is
            // delivered. Delivering those here keeps leftover destruction out of the two fill
            // lambdas.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        },
        [&] {
            ui->AttachPlayers(ui->Layer()->Children());
            // repaint() paints before it returns, whereas update() would only schedule the paint
            // and leave it out of this lambda.
            window->widget()->repaint();
        },
        [&] {
            for (const Item& item : all) {
                QWidget* w = nullptr;
                if (item.combo) {
                    auto* combo = new QComboBox(&peerHost);
                    // Must precede setEditText, which has no effect on a combo box without an edit
                    // field.
                    combo->setEditable(true);
                    combo->setEditText(item.text);
                    w = combo;
                } else {
                    auto* line = new QLineEdit(&peerHost);
                    line->setText(item.text);
                    w = line;
                }
                w->setFont(itemFont());
                // Works on a copy of the widget's palette, so roles other than the field's
                // background and text keep their values.
                QPalette palette = w->palette();
                palette.setColor(QPalette::Base, colourOf(kBack));
                palette.setColor(QPalette::Text, colourOf(kFore));
                w->setPalette(palette);
                w->setGeometry(item.at);
                // A child added to a parent that is already visible stays hidden until it is shown
                // itself.
                w->show();
                peers.push_back(w);
            }
            peerHost.repaint();
        });
    // Ends the designer while its host, the window and the application still exist.
    ui->Destroy();
}
PAIRED_BENCHMARK(BM_HostedControlsOfAShownPageVsWidgets);

}  // namespace

BENCHMARK_MAIN();
