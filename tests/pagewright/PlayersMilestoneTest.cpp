// The players milestone through the real main window: a page file holding a
// video (a Motion-JPEG clip the test writes), a GIF player, a slide show and
// a PDF player. Opened for viewing, the media-player control stands over the
// video's layer and frames arrive; a scroll moves it with its layer; going to
// another page removes it while the page window's own controls stay. Opened
// for design, the placeholders show; that window is kept as a picture.

#include "ShellFixture.h"

#include "MjpegAvi.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gif/GifFrameWriter.h"
#include "pagewright/media/ProgramControls.h"
#include "pagewright/project/pUIHostPic.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/media/MediaPlayer.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/pPropChanges.h"

#include <QMediaPlayer>
#include <iostream>
#include <QSignalSpy>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

using namespace shelltest;

namespace {

QString writeGif(const QString& path)
{
    std::vector<uint8_t> pixels(60 * 40, 1);
    for (int y = 10; y < 30; ++y)
        for (int x = 15; x < 45; ++x) pixels[size_t(y * 60 + x)] = 2;
    paintwell::gif::IndexCell cell{pixels.data(), 60, 60, 40};
    paintwell::gif::ColorTable colours{};
    colours[1] = 0x00C000;
    colours[2] = 0x0000FF;
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(paintwell::gif::writeOneFrameGif(cell, colours));
    return path;
}

template <class T>
pw::Ref<T> placedAt(pw::Ref<T> o, const QString& guid, int32_t l, int32_t t, int32_t w, int32_t h)
{
    o->SetRect(l, t, w, h);
    o->LetGUID(guid);
    return o;
}

pw::Ref<sheetcraft::WsPlayer> player(int32_t kind, const QString& file, int32_t w, int32_t h)
{
    auto o = sheetcraft::modCreator::NewWsPlayer(w, h);
    o->Init(kind, file);
    return o;
}

pw::Ref<pw::media::MediaPlayer> mediaPlayerIn(frmPageViewer* viewer)
{
    for (QVideoWidget* w : viewer->picRootBox()->widget()->findChildren<QVideoWidget*>())
        if (auto media = pw::refCast<pw::media::MediaPlayer>(pw::controls::controlOf(w))) return media;
    return {};
}

}  // namespace

TEST(PlayersMilestone, AVideoPlaysOverItsLayerAndTheOtherKindsShowInDesign)
{
    ShellFixture f;
    pagewright::registerProgramControls();  // as start-up does
    const QString clip = QDir(f.root.path()).filePath(QStringLiteral("clip.avi"));
    ASSERT_TRUE(testsupport::writeMjpegAvi(clip, 64, 48, 20, 20));
    const QString gif = writeGif(QDir(f.root.path()).filePath(QStringLiteral("one.gif")));

    auto page = ShellFixture::page(QStringLiteral("Players"), {}, 700, 3000);
    page->Children()->Add(placedAt(player(sheetcraft::qoIWSPVideo, clip, 200, 150), "{video}", 40, 300, 200, 150));
    page->Children()->Add(placedAt(player(sheetcraft::qoIWSPGif, gif, 62, 42), "{gif}", 300, 60, 62, 42));
    // A slide show with no presentation yet: its icon in design.
    page->Children()->Add(placedAt(sheetcraft::modCreator::NewPPT(200, 150), "{show}", 420, 60, 200, 150));
    page->Children()->Add(placedAt(player(sheetcraft::qoIWSPPdf, QStringLiteral("/d/book.pdf"), 240, 120), "{pdf}", 300,
                                   300, 240, 120));
    const QString file = f.write(QStringLiteral("players.pg"), page);
    const QString designed = f.write(QStringLiteral("players-design.pg"), page);
    const QString other = f.write(QStringLiteral("other.pg"), ShellFixture::page(QStringLiteral("Other")));

    frmMain& main = f.load();
    frmPageViewer* viewer = main.OpenPageFile(file, false);
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    const pw::Ref<sheetcraft::UI> ui = viewer->DesignerUI();
    ASSERT_TRUE(ui);
    ASSERT_TRUE(ShellFixture::waitFor([&] { return bool(mediaPlayerIn(viewer)); }));
    const pw::Ref<pw::media::MediaPlayer> media = mediaPlayerIn(viewer);
    const auto frame = pw::refCast<pw::controls::WindowedControl>(media->Container());
    ASSERT_TRUE(frame);
    const pw::Ref<layerdeck::qoLayer> layer =
        sheetcraft::modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), QStringLiteral("{video}"));
    ASSERT_TRUE(layer);
    const pw::Ref<layerdeck::qoWorkArea> area = ui->WorkSpaceObject()->WorkArea();
    auto layerOnScreen = [&] {
        return QRect(layer->left(layerdeck::qoPosRtWorkSpace) - area->LeftPos(),
                     layer->Top(layerdeck::qoPosRtWorkSpace) - area->TopPos(), layer->Width(), layer->Height());
    };
    EXPECT_EQ(frame->widget()->geometry(), layerOnScreen());
    EXPECT_EQ(media->widget()->geometry(), QRect(0, 0, 199, 149));
    EXPECT_TRUE(media->Visible());
    EXPECT_EQ(media->URL(), clip);
    // The page window's own surface holds it; beside it only the slide
    // show's and the PDF's players were made for the page.
    EXPECT_EQ(frame->widget()->parentWidget(), viewer->picRootBox()->widget());
    EXPECT_EQ(ui->Players().size(), 3u);

    if (QMediaPlayer().isAvailable()) {
        QSignalSpy frames(media->videoWidget()->videoSink(), &QVideoSink::videoFrameChanged);
        EXPECT_TRUE(ShellFixture::waitFor([&] { return frames.count() >= 3; }))
            << media->mediaPlayer()->errorString().toStdString();
    } else {
        std::cout << "no QtMultimedia backend is installed: frames not checked\n";
    }

    // A scroll moves it with its layer.
    const QRect before = frame->widget()->geometry();
    area->LetTopPos(120);
    ASSERT_EQ(area->TopPos(), 120) << "host " << viewer->host()->Width() << "x" << viewer->host()->Height();
    EXPECT_EQ(frame->widget()->geometry(), before.translated(0, -120));
    EXPECT_EQ(frame->widget()->geometry(), layerOnScreen());

    // A label the page window made itself stays when the page goes.
    const auto own = pw::refCast<pw::controls::WindowedControl>(
        viewer->host()->ApplyControl(QStringLiteral("VB.Label"), QStringLiteral("lblPlayerTitle"), {}));
    ASSERT_TRUE(own);
    ui->Navigate(pw::Variant(other), sheetcraft::qoView);
    ASSERT_TRUE(ShellFixture::waitFor([&] { return media->detached(); }));
    EXPECT_TRUE(frame->detached());
    EXPECT_FALSE(own->detached());
    EXPECT_TRUE(ui->Players().empty());

    // For design: the placeholders of the slide show, the GIF and the others.
    frmPageViewer* design = main.OpenPageFile(designed, true);
    ASSERT_TRUE(ShellFixture::loaded(design));
    EXPECT_FALSE(mediaPlayerIn(design));
    EXPECT_TRUE(design->DesignerUI()->Players().empty());
    QApplication::processEvents();
    const QImage shot = design->window()->grab().toImage();
    EXPECT_TRUE(shot.save(QCoreApplication::applicationDirPath() + QStringLiteral("/players-milestone.png")));
    // The GIF's first frame is drawn: its square (the table's colour 2, in
    // whichever channel order) shows somewhere.
    // The slide-show icon's title bar shows too.
    int square = 0, iconTitle = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            if (p == qRgb(0, 0, 255) || p == qRgb(255, 0, 0)) ++square;
            if (p == qRgb(196, 72, 0)) ++iconTitle;
        }
    EXPECT_GE(square, 30 * 20);
    EXPECT_GE(iconTitle, 20 * 4);
}
