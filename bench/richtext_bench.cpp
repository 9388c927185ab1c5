// Reading and laying out a 200 KB RTF document in the rich-edit form, beside
// loading the same text and formats as HTML into QTextDocument (the target is
// within twice the HTML time). The compared cases run interleaved in random
// order, repetition by repetition.

#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/RtfReader.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr qsizetype kDocumentBytes = 200 << 10;
constexpr double kLayoutWidth = 600;

struct Sources {
    QByteArray rtf;
    QString html;
};

// The same paragraphs twice over: Chinese text as code page 936 bytes in RTF,
// bold, coloured and sized runs, alternating alignment.
const Sources& sources()
{
    static const Sources s = [] {
        Sources out;
        out.rtf =
            "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl{\\f0\\fnil\\fcharset134 "
            "\\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
            "\\viewkind4\\uc1";
        out.html = QStringLiteral("<html><body>");
        const char* chinese = "\\'d6\\'d0\\'ce\\'c4\\'ce\\'c4\\'b1\\'be\\'b2\\'e2\\'ca\\'d4";  // 中文文本测试
        const QString chineseText = QStringLiteral("中文文本测试");
        for (int n = 0; out.rtf.size() < kDocumentBytes; ++n) {
            const bool centered = n % 3 == 0;
            out.rtf += centered ? "\\pard\\qc" : "\\pard";
            out.rtf += "\\f0\\fs21 ";
            out.rtf += chinese;
            out.rtf += "\\f1  The quick brown fox \\b jumps\\b0  over \\cf1 the lazy\\cf0  dog, \\fs28 again\\fs21  ";
            out.rtf += QByteArray::number(n);
            out.rtf += " and once more with a longer tail of plain words to wrap the line.\\par\r\n";
            out.html += centered ? QStringLiteral("<p align=\"center\">") : QStringLiteral("<p>");
            out.html += QStringLiteral(
                            "<span style=\"font-family:'宋体'; font-size:10.5pt\">%1</span><span "
                            "style=\"font-family:Arial; font-size:10.5pt\"> The quick brown fox <b>jumps</b> over "
                            "<span style=\"color:#ff0000\">the lazy</span> dog, <span style=\"font-size:14pt\">"
                            "again</span> %2 and once more with a longer tail of plain words to wrap the line."
                            "</span></p>")
                            .arg(chineseText)
                            .arg(n);
        }
        out.rtf += "}\r\n";
        out.html += QStringLiteral("</body></html>");
        return out;
    }();
    return s;
}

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

BENCHMARK(rtfReadAndLayOut)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(htmlLoadAndLayOut)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(rtfReadOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(htmlLoadOnly)->Unit(benchmark::kMillisecond)->Repetitions(5);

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
