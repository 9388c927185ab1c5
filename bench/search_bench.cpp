// The search view's full-text search over a package of 5,000 text items
// (each store kind), beside a plain loop that reads the same texts from the
// store and tests each with a case-insensitive contains: at most 1.5 times
// the loop. And the focus view's wiping tick at 1920 × 1080 (the layout,
// its disc and the window's new shape), beside a QPainter that draws the
// same disc onto a QImage of that size and gives a plain widget the same
// shape: at most twice that.

#include "Paired.h"

#include "pagewright/shell/frmFocus.h"
#include "pagewright/shell/frmSearch.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/Clock.h"
#include "sheetcraft/model/DataStorages.h"
#include "sheetcraft/model/Enums.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTexts = 5000, kPages = 100;

// 5,000 texts over 100 pages; one text in 50 holds the word searched for.
pw::Ref<sheetcraft::IDataStorage> filledStore(const QString& path, bool database)
{
    const auto store = database ? sheetcraft::newDbStorage2() : sheetcraft::newQoStorage();
    if (!store->OpenIt(path)) return {};
    for (int i = 0; i < kTexts; ++i) {
        const QString page = QStringLiteral("{page-%1}.pg").arg(i % kPages);
        const QString text = QStringLiteral("第 %1 段 some ordinary words of a page text, number %2%3")
                                 .arg(i)
                                 .arg(i * 7919)
                                 .arg(i % 50 == 0 ? QStringLiteral(" Lantern") : QString());
        store->AddText(QString::number(i), text, sheetcraft::qoStITypeText, pw::Variant(QStringLiteral("text")),
                       pw::Variant(page));
    }
    store->Flush();
    return store;
}

void fullTextSearchBesideAPlainLoop(benchmark::State& state)
{
    const bool database = state.range(0) != 0;
    QTemporaryDir dir;
    const auto store = filledStore(dir.filePath(database ? "p.pgst2" : "p.pgst"), database);
    if (!store) {
        state.SkipWithError("the store did not open");
        return;
    }
    const QString word = QStringLiteral("lantern");
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(pagewright::shell::SearchPages(store.get(), word, 1)); },
        [&] {
            int hits = 0;
            const int32_t count = store->ItemsCount();
            for (int32_t i = 0; i < count; ++i)
                hits += store->GetItemText(pw::Variant(i)).contains(word, Qt::CaseInsensitive);
            benchmark::DoNotOptimize(hits);
        });
    store->CloseIt();
}

void wipingTickBesideAPainterAndAMask(benchmark::State& state)
{
    const QSize screen(1920, 1080);
    auto clock = std::make_shared<pw::ManualClock>();
    pw::installClock(clock);  // the view's own tick stays put
    QPoint mouse(0, 540);
    // The mouse moves a disc's radius each tick, across and back.
    const auto step = [&] {
        mouse.rx() += 50;
        if (mouse.x() > screen.width()) mouse.setX(0);
    };
    {
        pagewright::shell::frmFocus view;
        view.mousePosition = [&] { return mouse; };
        view.Init(false);
        view.show();
        view.setWindowState(Qt::WindowNoState);
        view.setGeometry(QRect(QPoint(0, 0), screen));
        QApplication::processEvents();

        QImage image(screen, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QWidget plain;
        plain.setGeometry(QRect(QPoint(0, 0), screen));
        plain.show();
        QRegion clear;
        bench::runPaired(
            state, step, [&] { view.Tmr_Timer(); },
            [&] {
                const QRect disc = pagewright::shell::frmFocus::PlusDiscBox(mouse, view.Diameter());
                QPainter p(&image);
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::white);
                p.drawEllipse(disc);
                p.end();
                clear += QRegion(disc, QRegion::Ellipse);
                plain.setMask(QRegion(plain.rect()).subtracted(clear));
            });
        state.counters["width"] = view.width();
        state.counters["height"] = view.height();
    }
    pw::resetClock();
}

PAIRED_BENCHMARK(fullTextSearchBesideAPlainLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
PAIRED_BENCHMARK(wipingTickBesideAPainterAndAMask)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    paintwell::mGDIPlus::StartGdiPlus();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    paintwell::mGDIPlus::StopGdiPlus();
    return 0;
}
