// A 1024 × 768 page of 200 objects (120 pictures stretched from 12 JPEG and
// PNG files, 70 plain texts in Chinese and Latin on back colours, 10
// buttons with a caption) opened and rendered to an image, beside drawing
// the same directly with QPainter: decoding each file once, drawing each
// picture into its rectangle, filling the back colours and drawing the
// texts in the same fonts. PNG encoding is left out of both.

#include "BenchPage.h"
#include "PageRender.h"
#include "Paired.h"

#include "platform/graphics/GdipText.h"
#include "sheetcraft/model/modCreator.h"

#include <benchmark/benchmark.h>

#include <QPainter>

#include <vector>

namespace {

using namespace sheetcraft;

using benchpage::Drawn;
using benchpage::Fixture;
using benchpage::kHeight;
using benchpage::kWidth;
using benchpage::rgbOf;
using benchpage::startApp;

// Ours: the page file read, its layers built and drawn.
QImage ours(const Fixture& f)
{
    const pw::Ref<Page> page = modCreator::ReadPageFile(f.pageFile, false);
    return pgtool::renderPage(page);
}

// The peer: the same pixels' work straight on a QImage.
QImage direct(const Fixture& f)
{
    QImage out(kWidth, kHeight, QImage::Format_RGB32);
    out.fill(Qt::white);
    std::vector<QImage> decoded;
    for (const QString& file : f.files) decoded.emplace_back(file);
    QPainter p(&out);
    p.setRenderHint(QPainter::TextAntialiasing);
    for (const Drawn& d : f.drawn) {
        if (d.kind == Drawn::Picture) {
            p.drawImage(d.rect, decoded[d.file]);
            continue;
        }
        if (d.back != -1) p.fillRect(d.rect, QColor(rgbOf(d.back)));
        QFont font(pw::gdip::resolveFamily(d.font));
        font.setPointSizeF(d.size);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(d.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, d.text);
    }
    return out;
}

void BM_RenderPageVsDirectQPainter(benchmark::State& state)
{
    startApp();
    static const Fixture fixture;
    bench::runPaired(
        state, [&] { benchmark::DoNotOptimize(ours(fixture)); }, [&] { benchmark::DoNotOptimize(direct(fixture)); });
}

}  // namespace

PAIRED_BENCHMARK(BM_RenderPageVsDirectQPainter);
BENCHMARK_MAIN();
