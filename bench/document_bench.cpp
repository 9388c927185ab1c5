// The document pipeline beside what it stands on (Paired.h):
//   1. a 20-page PDF shown page after page in the document view at
//      800 × 600 (a jump to the page, then events until the page's own
//      colour is on the screen), beside QPdfDocument::render of the same
//      pages at the size the view shows them; a fresh view each pair, so
//      nothing rendered before is reused;
//   2. one flat ".odt" converted through the document converter (its
//      content changed a little before each pair, so its cache answers
//      nothing), beside the same soffice command run directly with a
//      profile of its own. Skipped without LibreOffice.

#include "Paired.h"
#include "keelbase/core/ThreadState.h"
#include "pagewright/media/DocumentConverter.h"
#include "pagewright/media/DocumentView.h"
#include "pagewright/media/PdfPagesView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kPages = 20;

QColor colourOf(int page) { return QColor::fromHsv((page * 47) % 360, 200, 220); }

struct Files {
    QTemporaryDir dir;
    QString pdf = dir.filePath(QStringLiteral("twenty.pdf"));
    QString odt = dir.filePath(QStringLiteral("letter.fodt"));
    QString saved = keelbase::ThreadState::current().mainPath;
    Files()
    {
        QDir(dir.path()).mkdir(QStringLiteral("Temporary"));
        QFile::setPermissions(dir.filePath(QStringLiteral("Temporary")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        keelbase::ThreadState::current().mainPath = dir.path();
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF());
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int i = 0; i < kPages; ++i) {
            if (i > 0) writer.newPage();
            painter.fillRect(QRect(QPoint(), writer.pageLayout().paintRectPixels(72).size()), colourOf(i));
        }
        painter.end();
        QFile text(odt);
        if (!text.open(QIODevice::WriteOnly)) std::abort();
        text.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
                   "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                   "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\" "
                   "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:body><office:text>"
                   "<text:p>A letter of one page.</text:p></office:text></office:body></office:document>\n");
    }
    ~Files() { keelbase::ThreadState::current().mainPath = saved; }
};

Files* made = nullptr;  // main's, for the run

Files& files() { return *made; }

bool near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 12 && std::abs(a.green() - b.green()) < 12 && std::abs(a.blue() - b.blue()) < 12;
}

void BM_PdfPagesShown(benchmark::State& state)
{
    std::unique_ptr<pagewright::DocumentView> view;
    QPdfDocument document;
    document.load(files().pdf);
    QSize pageSize;
    bench::runPaired(
        state,
        [&] {
            view = std::make_unique<pagewright::DocumentView>();
            view->resize(800, 600);
            view->show();
            bool done = false;
            QObject::connect(view.get(), &pagewright::DocumentView::navigateComplete, [&] { done = true; });
            view->navigate(files().pdf);
            while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const int width = view->pdfView()->viewport()->width();
            const QSizeF points = document.pagePointSize(0);
            pageSize = QSize(width, int(points.height() * width / points.width()));
        },
        [&] {
            QWidget* viewport = view->pdfView()->viewport();
            for (int page = 0; page < kPages; ++page) {
                view->showPage(page);
                QElapsedTimer patience;
                patience.start();
                while (!near(viewport->grab(QRect(viewport->width() / 2, 40, 1, 1)).toImage().pixelColor(0, 0),
                             colourOf(page))) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                    if (patience.elapsed() > 10000) std::abort();
                }
            }
        },
        [&] {
            for (int page = 0; page < kPages; ++page) {
                const QImage image = document.render(page, pageSize);
                benchmark::DoNotOptimize(image.constBits());
            }
        });
}

void BM_OdtConverted(benchmark::State& state)
{
    const QString soffice = pagewright::DocumentConverter::findProgram();
    if (soffice.isEmpty()) {
        state.SkipWithError("LibreOffice (soffice) not found");
        return;
    }
    QTemporaryDir direct;
    const QString out = direct.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const QStringList arguments = pagewright::DocumentConverter::argumentsFor(
        direct.filePath(QStringLiteral("profile")), out, files().odt, false);
    auto runDirectly = [&] {
        QProcess process;
        process.start(soffice, arguments);
        if (!process.waitForFinished(pagewright::DocumentConverter::kTimeoutMs) || process.exitCode() != 0) std::abort();
    };
    // One converter, as the program has; a new content each pair, so its
    // cache answers nothing.
    pagewright::DocumentConverter converter;
    int pair = 0;
    auto prepare = [&] {
        QFile text(files().odt);
        if (!text.open(QIODevice::Append)) std::abort();
        text.write(QByteArray("<!-- ") + QByteArray::number(++pair) + " -->\n");
    };
    // Waits in an event loop, so the wait takes no processor from soffice.
    auto runOurs = [&] {
        QEventLoop loop;
        converter.convert(files().odt, nullptr, [&](const pagewright::DocumentConverter::Result& result) {
            if (!result.ok()) std::abort();
            loop.quit();
        });
        loop.exec();
    };
    // The first run of each makes its profile: not what is measured.
    runDirectly();
    prepare();
    runOurs();
    bench::runPaired(state, prepare, runOurs, runDirectly);
}

}  // namespace

PAIRED_BENCHMARK(BM_PdfPagesShown)->Iterations(5);
PAIRED_BENCHMARK(BM_OdtConverted)->Iterations(2);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Files files;
    made = &files;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
