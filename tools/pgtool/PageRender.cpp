#include "PageRender.h"

#include "paintwell/gdiplus/ModuleState.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IUIHost.h"

#include "platform/Error.h"
#include "platform/graphics/Surface.h"
#include "platform/window/FakeHost.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace pgtool {

namespace {

constexpr qint64 kLoadWaitMs = 10000;
// The room the designer leaves around the page in edit mode.
constexpr int kDesignMargin = 300;
// The largest page drawn: 32,767 pixels a side (the surfaces' limit) and
// 64 megapixels (256 MiB of back buffer).
constexpr int32_t kMaxSide = 32767;
constexpr qint64 kMaxPixels = qint64(64) << 20;

// The viewer's host for a render: a windowless host window of the page's
// size, which the designer attaches to and paints into.
class RenderHost : public sheetcraft::IUIHost {
public:
    explicit RenderHost(std::shared_ptr<pw::window::FakeHost> window) : window_(std::move(window)) {}
    int32_t hwnd() override { return static_cast<int32_t>(window_->handle()); }
    int32_t Width() override { return window_->windowSize().width(); }
    int32_t Height() override { return window_->windowSize().height(); }

private:
    std::shared_ptr<pw::window::FakeHost> window_;
};

// The page loaded by the designer in view mode over the host window; what
// the window shows once the load has completed.
QImage drawThroughDesigner(const pw::Ref<sheetcraft::Page>& page, QSize size, bool edit)
{
    const auto window = pw::window::FakeHost::create(QStringLiteral("PictureBox"), size);
    window->show();
    const auto host = pw::makeRef<RenderHost>(window);
    const pw::Ref<sheetcraft::UI> ui =
        pw::refCast<sheetcraft::UI>(pw::makeRef<sheetcraft::Global>()->NewDesigner(host, {}));
    bool complete = false;
    ui->eventSource().connect([&](const QString& event, pw::Args&) {
        if (event == QLatin1String("NavigateComplete")) complete = true;
    });
    struct TearDown {
        sheetcraft::UI& ui;
        pw::window::FakeHost& window;
        ~TearDown()
        {
            ui.Destroy();
            window.destroy();
        }
    } tearDown{*ui, *window};
    ui->LoadPage(page, edit ? sheetcraft::qoEdit : sheetcraft::qoView, false, {}, -1, -1);
    // The load finishes on its timer's tick; a bounded wait for it.
    QElapsedTimer waited;
    waited.start();
    while (!complete && waited.elapsed() < kLoadWaitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (!complete) pw::raise(pw::err::kInvalidCall, QStringLiteral("renderPage"), QStringLiteral("the page did not finish loading"));
    const pw::gfx::SurfacePtr surface = window->surface();
    // A snapshot: it keeps its pixels after the window is gone, uncopied.
    const QImage image = surface ? surface->image() : QImage();
    return image.convertToFormat(QImage::Format_RGB32);
}

}  // namespace

QImage renderPage(const pw::Ref<sheetcraft::Page>& page, const RenderOptions& options)
{
    if (!page) pw::raise(pw::err::kObjectNotSet, QStringLiteral("renderPage"));
    // A page or host of a size no screen shows is refused before anything is made.
    const auto refuse = [](const char* what, QSize size) {
        const qint64 pixels = qint64(size.width()) * size.height();
        if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide || size.height() > kMaxSide ||
            pixels > kMaxPixels)
            pw::raise(pw::err::kInvalidCall, QStringLiteral("renderPage"),
                      QStringLiteral("the %1's size %2 x %3 cannot be drawn")
                          .arg(QLatin1String(what))
                          .arg(size.width())
                          .arg(size.height()));
    };
    const QSize pageSize(page->Width(), page->Height());
    refuse("page", pageSize);
    const QSize host = !options.host.isEmpty() ? options.host
                       : options.edit          ? pageSize + QSize(kDesignMargin, kDesignMargin)
                                               : pageSize;
    refuse("host", host);
    // The graphics layer runs for the drawing; a caller's thread that runs
    // it already (a program's) keeps it running afterwards.
    struct GdiPlus {
        const bool own =
            paintwell::ModuleState::thisThread().gdiPlusToken == 0 && paintwell::mGDIPlus::StartGdiPlus();
        ~GdiPlus()
        {
            if (own) paintwell::mGDIPlus::StopGdiPlus();
        }
    } gdiPlus;
    return drawThroughDesigner(page, host, options.edit);
}

}  // namespace pgtool
