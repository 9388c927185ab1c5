// A first look, as a user sees the control: a top-level window with a
// patterned background shows the player's surface over it while a
// three-frame transparent GIF plays with composition and Stretch 2. Each
// frame's grab() is saved as a PNG beside the test's output.

#include "GifPlayerFixture.h"

#include <QDir>
#include <QPainter>
#include <QWidget>

using namespace gifplayertest;
using pagewright::qoGifPlayer;

namespace {

// The parent: a checkerboard, with the control's last painted surface
// drawn over it where the control lies.
class PatternedWindow : public QWidget {
public:
    explicit PatternedWindow(qoGifPlayer& player) : player_(player) { resize(200, 150); }
    static QColor patternAt(int x, int y) { return ((x / 10 + y / 10) % 2) ? QColor(250, 200, 40) : QColor(40, 90, 200); }
    static constexpr QPoint kAt{40, 30};

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int y = 0; y < height(); y += 10)
            for (int x = 0; x < width(); x += 10) painter.fillRect(x, y, 10, 10, patternAt(x, y));
        painter.drawImage(kAt, player_.rendered());
    }

private:
    qoGifPlayer& player_;
};

}  // namespace

TEST_F(GifPlayerTest, FirstLookPlaysATransparentGifOverItsParent)
{
    // 40 × 30: frame 1 a red block with a transparent border (index 3), then
    // a green and a blue block moving right, each over what was there.
    Indices first = solid(40, 30, 3);
    for (int y = 5; y < 25; ++y)
        for (int x = 5; x < 20; ++x) first.at(x, y) = 0;
    Indices second = solid(10, 10, 1), third = solid(10, 10, 2);
    const QByteArray bytes = coloured()
                                 .control(1, 20, 3)
                                 .image(0, 0, first)
                                 .control(1, 20, 3)
                                 .image(20, 5, second)
                                 .control(1, 20, 3)
                                 .image(28, 15, third)
                                 .end();
    qoGifPlayer& p = make(120, 90);
    p.LetStretch(2);
    p.LetDelayAnimation(0);
    PatternedWindow window(p);
    p.repainted = [&window] { window.repaint(); };
    window.show();
    ASSERT_TRUE(loadBytes(p, bytes));
    ASSERT_TRUE(p.hasCompositionSurface());

    const QString out = QStringLiteral(MEDIA_TEST_OUTPUT);
    QDir().mkpath(out);
    for (int frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        if (frame > 1) clock_->advance(200);
        ASSERT_EQ(p.currentFrame(), frame);
        const QImage shot = window.grab().toImage();
        EXPECT_TRUE(shot.save(QDir(out).filePath(QString("gifplayer-frame%1.png").arg(frame))));
        // The border is transparent: the pattern shows; the red block shows
        // three times its size.
        const QPoint border = PatternedWindow::kAt + QPoint(3, 3);
        EXPECT_EQ(shot.pixelColor(border), PatternedWindow::patternAt(border.x(), border.y()));
        EXPECT_EQ(shot.pixel(PatternedWindow::kAt + QPoint(30, 30)), kRed);
    }
    const QImage last = window.grab().toImage();
    EXPECT_EQ(last.pixel(PatternedWindow::kAt + QPoint(63, 18)), kGreen) << "frame 2 stays under frame 3";
    EXPECT_EQ(last.pixel(PatternedWindow::kAt + QPoint(87, 48)), kBlue);
}
