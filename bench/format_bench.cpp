// Opening the format dialog on a text holding the rich-text benchmark's
// 200 KB inline RTF, as the page window's content editor does from its
// deferred tick (the clone, InitTextFormat, the dialog shown and painted
// once offscreen, closed by Esc, the unchanged clone checked for changes),
// beside a QTextEdit of the dialog's size loading the same document's HTML
// form and painted once. The dialog never reads the rich text, so it should
// take at most half the peer's time (Release, medians on a loaded 8-core
// machine: 9 ms against 995 ms, CPU ratio 0.15).

#include "Paired.h"
#include "RichTextFixture.h"

#include "pagewright/shell/FormatChange.h"
#include "pagewright/shell/frmTextFormat.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "sheetcraft/kinds/Text.h"

#include <QApplication>
#include <QTextEdit>

#include <benchmark/benchmark.h>

namespace {

void formatDialogBesideTextEdit(benchmark::State& state)
{
    auto text = pw::makeRef<sheetcraft::Text>();
    text->LetText(QString::fromLatin1(bench::sources().rtf));
    text->LetIsRichText(true);
    const QString& html = bench::sources().html;
    bench::runPaired(
        state,
        [&] {
            const auto clone = text->Clone(true);
            pagewright::shell::frmTextFormat dialog;
            dialog.InitTextFormat(clone);
            dialog.show();
            benchmark::DoNotOptimize(dialog.grab());
            dialog.m_Ws_KeyUp(27);
            if (!pagewright::shell::formatChangesEmpty(text->CompareChanges(clone, false)))
                state.SkipWithError("the clone changed");
        },
        [&] {
            QTextEdit box;
            box.resize(pagewright::shell::frmTextFormat::kClientWidth, pagewright::shell::frmTextFormat::kClientHeight);
            box.setHtml(html);
            box.show();
            benchmark::DoNotOptimize(box.grab());
        });
}
PAIRED_BENCHMARK(formatDialogBesideTextEdit)->Unit(benchmark::kMillisecond);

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
