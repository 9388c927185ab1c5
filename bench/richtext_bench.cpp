// Reading and laying out a 200 KB RTF document in the rich-edit form, beside
// loading the same text and formats as HTML into QTextDocument (the target is
// at most the HTML time). The compared cases run interleaved in random
// order, repetition by repetition.

#include "Paired.h"
#include "RichTextFixture.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr double kLayoutWidth = 600;

using bench::sources;

void layOut(QTextDocument& doc)
{
    doc.setTextWidth(kLayoutWidth);
    benchmark::DoNotOptimize(doc.documentLayout()->documentSize());
}

void rtfReadAndLayOut(benchmark::State& state)
{
    const QByteArray& rtf = sources().rtf;
    for (auto _ : state) {
        pw::RichTextBox box;
        if (pw::rtf::read(rtf, box.document()) != pw::rtf::ReadResult::Ok) state.SkipWithError("not read");
        layOut(box.document());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void htmlLoadAndLayOut(benchmark::State& state)
{
    const QString& html = sources().html;
    for (auto _ : state) {
        pw::RichTextBox box;  // the same document set-up: 96 dpi layout device, no margin
        box.document().setHtml(html);
        layOut(box.document());
    }
    state.SetBytesProcessed(state.iterations() * sources().rtf.size());
}

void rtfReadOnly(benchmark::State& state)
{
    const QByteArray& rtf = sources().rtf;
    for (auto _ : state) {
        QTextDocument doc;
        benchmark::DoNotOptimize(pw::rtf::read(rtf, doc));
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}

void htmlLoadOnly(benchmark::State& state)
{
    const QString& html = sources().html;
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        benchmark::DoNotOptimize(doc.characterCount());
    }
    state.SetBytesProcessed(state.iterations() * sources().rtf.size());
}

// The same two, timed alternately in one benchmark: the ratio counter is RTF
// over HTML (CPU medians 110 ms against 74 ms before, 56 ms against 89 ms after).
void rtfBesideHtml(benchmark::State& state)
{
    const QByteArray& rtf = sources().rtf;
    const QString& html = sources().html;
    bench::runPaired(
        state,
        [&] {
            pw::RichTextBox box;
            if (pw::rtf::read(rtf, box.document()) != pw::rtf::ReadResult::Ok) state.SkipWithError("not read");
            layOut(box.document());
        },
        [&] {
            pw::RichTextBox box;
            box.document().setHtml(html);
            layOut(box.document());
        });
}
PAIRED_BENCHMARK(rtfBesideHtml)->Unit(benchmark::kMillisecond);

BENCHMARK(rtfReadAndLayOut)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(htmlLoadAndLayOut)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(rtfReadOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(htmlLoadOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);

// Documents that are large rather than malformed, read and drawn on an A4
// page the way the surface draws a rich-text box: each should take well under
// a second, and none may hang. CPU medians on a loaded 8-core machine, before
// -> after the layout bounds: 2,700 paragraphs at 1638 pt never finished ->
// 27 ms; 400,000 paragraphs over 300 s -> 2.4 to 3.3 s; 65,536 rows 92 s -> 4.5 s;
// 800 KB without a break 27.6 s -> 0.55 s; 100,000 cells 18 s -> 0.24 s;
// 2,000 pictures 38 s and 1,960 MB -> refused after the budget, 3.8 s.
// Then long tables split every 1,024 rows and block formats set only when
// they change (CPU, old and new readers run alternately, load about 70):
// 400,000 paragraphs 2.6 to 3.0 s -> 2.0 to 2.8 s; 65,536 rows 4.4 to 5.0 s
// -> 0.5 to 0.7 s. Then reading in steps, drawn as the surface draws (CPU,
// load 30 to 70): 400,000 paragraphs 2.0 s -> 54 to 85 ms.
QByteArray repeated(const QByteArray& head, const QByteArray& unit, int count, const QByteArray& tail = "}")
{
    return head + unit.repeated(count) + tail;
}

QByteArray pngHex()
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toHex();
}

const std::vector<std::pair<const char*, QByteArray>>& largeDocuments()
{
    static const std::vector<std::pair<const char*, QByteArray>> documents = {
        {"2,700 paragraphs at 1638 pt", repeated("{\\rtf1\\fs3276 ", "a\\par ", 2700)},
        {"400,000 paragraphs", repeated("{\\rtf1 ", "a\\par ", 400000)},
        {"65,536 one-cell rows", repeated("{\\rtf1 ", "\\trowd\\cellx1000\\intbl a\\cell\\row ", 65536)},
        {"800 KB without a break", repeated("{\\rtf1 ", "x", 800 << 10)},
        {"100,000 cells in one narrow row", repeated("{\\rtf1\\trowd\\cellx100\\intbl ", "a\\cell ", 100000, "\\row}")},
        {"2,000 pictures of a million pixels", repeated("{\\rtf1 ", "{\\pict\\pngblip " + pngHex() + "}", 2000)},
    };
    return documents;
}

// Drawn as the surface draws RTF text: set into a fresh box, which reads it
// in steps, and drawn.
void largeDocumentDrawn(benchmark::State& state)
{
    const auto& [name, rtf] = largeDocuments()[size_t(state.range(0))];
    const QString text = QString::fromLatin1(rtf);
    state.SetLabel(name);
    QImage page(794, 1123, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&page);
        benchmark::DoNotOptimize(pw::drawRichText(painter, page.size(), text, 0, 0, page.width(), page.height()));
    }
    state.counters["input_KiB"] = double(rtf.size()) / 1024;
}
BENCHMARK(largeDocumentDrawn)->DenseRange(0, 5)->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The floor under the 400,000 paragraphs: Qt's own cost of as many blocks,
// taken as plain text, read and drawn the same way beside the RTF (ratio
// 1.3 to 1.7 on a machine loaded about 60).
void manyParagraphsBesidePlainText(benchmark::State& state)
{
    const QByteArray& rtf = largeDocuments()[1].second;
    const QString plain = QStringLiteral("a\n").repeated(400000);
    QImage page(794, 1123, QImage::Format_ARGB32_Premultiplied);
    const int k = pw::rtf::kTwipsPerPixel;
    const QRect rc(0, 0, page.width() * k, page.height() * k);
    auto drawn = [&](auto&& fill) {
        pw::RichTextBox box;
        fill(box.document());
        QPainter painter(&page);
        benchmark::DoNotOptimize(box.formatRange(painter, rc, rc));
    };
    bench::runPaired(
        state, [&] { drawn([&](QTextDocument& doc) { pw::rtf::read(rtf, doc); }); },
        [&] { drawn([&](QTextDocument& doc) { doc.setPlainText(plain); }); });
}
BENCHMARK(manyParagraphsBesidePlainText)->UseManualTime()->Iterations(2)->Repetitions(3)->Unit(benchmark::kMillisecond);

// The 400,000 paragraphs drawn the surface's way (read in steps) beside the
// whole read that came before it, both from the same string (wall-time
// ratio 0.03 to 0.05 at load 30 to 70).
void manyParagraphsStepwiseBesideWhole(benchmark::State& state)
{
    const QString text = QString::fromLatin1(largeDocuments()[1].second);
    QImage page(794, 1123, QImage::Format_ARGB32_Premultiplied);
    const int k = pw::rtf::kTwipsPerPixel;
    const QRect rc(0, 0, page.width() * k, page.height() * k);
    bench::runPaired(
        state,
        [&] {
            QPainter painter(&page);
            benchmark::DoNotOptimize(pw::drawRichText(painter, page.size(), text, 0, 0, page.width(), page.height()));
        },
        [&] {
            pw::RichTextBox box;
            pw::rtf::read(text, box.document());
            QPainter painter(&page);
            benchmark::DoNotOptimize(box.formatRange(painter, rc, rc));
        });
}
BENCHMARK(manyParagraphsStepwiseBesideWhole)
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Fonts need a GUI application; the compared cases interleave unless the
// command line says otherwise.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
