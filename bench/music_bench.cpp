// The music window's relayout on mouse movement: a full Layout of its
// 290 × 260 surface with nine filled rows, the play bar and the frame,
// beside drawing the same gradient, rows, texts and pictures directly with
// QPainter into a 290 × 260 image. It should take at most three times the
// direct drawing.

#include "Paired.h"

#include "pagewright/media/frmMusic.h"
#include "pagewright/shell/PictureStore.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"

#include <QApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// The saved values of a list of nine rows.
class NineRows : public virtual pw::IProperties {
public:
    // Answers by name alone: "0" and "2" give 9, "4" gives 50, and a name starting with s gives a
    // path built from the rest of it, so "s3" gives "/music/song 3.mp3". Other names get the
    // caller's default back.
    pw::Variant ReadProperty(const QString& name, const pw::Variant& vDefault) override
    {
        if (name == u"0") return pw::Variant(int32_t(9));
        if (name == u"2") return pw::Variant(int32_t(9));
        if (name == u"4") return pw::Variant(int32_t(50));
        if (name.startsWith(u's')) return pw::Variant(QStringLiteral("/music/song %1.mp3").arg(name.mid(1)));
        return vDefault;
    }
    bool WriteProperty(const QString&, pw::Variant&) override { return false; }
    int32_t Count() override { return 0; }
    bool Contains(const pw::Variant&) override { return false; }
};

void musicRelayoutBesideDirectDrawing(benchmark::State& state)
{
    // Declared first, so the folder is deleted only after the other locals here are destroyed.
    QTemporaryDir root;
    sheetcraft::uiStatic()->DataProvider()->LoadPath(root.path());
    pagewright::shell::installPictureStoreSource();
    auto app = pw::makeRef<pagewright::Application>();
    pw::Ref<pw::IProperties> rows = pw::makeRef<NineRows>();
    // The rows are read in before the window is shown and laid out.
    app->MusicList()->ReadProperties(rows);
    QString folder;
    pagewright::frmMusic window;
    window.Show(app, &folder, false);
    const auto ws = window.WorkSpace();

    // Pictures, scaling and font are prepared outside the timed lambda, so the direct side pays
    // only for drawing them.
    const pagewright::shell::PictureStore store;
    const QPixmap bar = store.item(QStringLiteral("picPlayBar")).picture.scaled(265, 39);
    const QPixmap marker = store.item(QStringLiteral("imgIsPlaying")).picture;
    const QFont font(QStringLiteral("Noto Sans CJK SC"), 12);
    bench::runPaired(
        state, [&] { ws->Layout(); },
        [&] {
            // Allocated anew on each run, so its cost counts. The pixels start uninitialised, and
            // the gradient fill covers them all.
            QImage image(290, 260, QImage::Format_RGB32);
            QPainter p(&image);
            QLinearGradient g(0, 0, 0, 260);
            g.setColorAt(0, QColor(222, 231, 255));
            g.setColorAt(1, QColor(148, 182, 231));
            p.fillRect(image.rect(), g);
            p.setPen(QColor(0, 45, 150));
            // A one-pixel outline extends one past the given size, so 289 × 259 reaches the last
            // column and row of the image.
            p.drawRect(0, 0, 289, 259);
            p.fillRect(0, 0, 290, 25, QColor(128, 167, 225));
            p.setFont(font);
            for (int i = 0; i < 9; ++i) {
                // Rows start at y = 35, 55 and so on to 195; the ninth ends at 215, just above the
                // bar drawn at 216.
                const QRect row(11, 35 + i * 20, 248, 20);
                if (i == 0) {
                    p.fillRect(row, QColor(128, 128, 255));
                    // Still uses the frame's pen, because the text pen is set only afterwards.
                    p.drawRect(row.adjusted(0, 0, -1, -1));
                }
                p.setPen(i == 0 ? Qt::white : Qt::black);
                p.drawText(row, Qt::AlignVCenter, QStringLiteral("%1.song %2.mp3").arg(i + 1).arg(i));
                if (i == 0) p.drawPixmap(row.left() + 234, row.top() + 6, marker);
            }
            p.drawPixmap(11, 216, bar);
            benchmark::DoNotOptimize(image.bits());
        });
    app->MusicList()->ReleasePlayer();
}

PAIRED_BENCHMARK(musicRelayoutBesideDirectDrawing)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Must precede the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // GDI+ stays started for the whole benchmark run and is stopped only after it.
    paintwell::mGDIPlus::StartGdiPlus();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    paintwell::mGDIPlus::StopGdiPlus();
    return 0;
}
