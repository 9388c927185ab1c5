#include "pagewright/shell/PictureStore.h"

#include "pagewright/winlib/StorePictures.h"

#include <QPainter>
#include <QPolygon>

#include <functional>

namespace pagewright::shell {

namespace {

const QColor kInk(0x1F, 0x4E, 0x8C);    // the skin's frame blue
const QColor kLight(0xE7, 0xEE, 0xF7);  // its light face

QPixmap drawnPicture(QSize size, const std::function<void(QPainter&, QRect)>& draw)
{
    QPixmap picture(size);
    picture.fill(kLight);
    QPainter p(&picture);
    draw(p, QRect(QPoint(0, 0), size));
    return picture;
}

// A 16 × 16 frame button with a glyph.
QPixmap frameButton(const std::function<void(QPainter&)>& glyph)
{
    return drawnPicture(QSize(16, 16), [&](QPainter& p, QRect r) {
        p.setPen(kInk);
        p.drawRect(r.adjusted(0, 0, -1, -1));
        glyph(p);
    });
}

QPixmap flatStorePicture(QSize size, QColor fill)
{
    return drawnPicture(size, [&](QPainter& p, QRect r) { p.fillRect(r, fill); });
}

// A slider's thumb: a flat block whose corners keep the light ground. The
// slider keys its thumb by the top-left colour, so a block filled to its
// corner would not show at all.
QPixmap thumbPicture(QSize size)
{
    return drawnPicture(size, [](QPainter& p, QRect r) {
        p.fillRect(r.adjusted(1, 0, -1, 0), kInk);
        p.fillRect(r.adjusted(0, 1, 0, -1), kInk);
    });
}

}  // namespace

PictureStore::PictureStore()
{
    const auto put = [this](const char* name, QPixmap picture, QRect rect) {
        if (rect.isNull() && !picture.isNull()) rect = QRect(QPoint(0, 0), picture.size());
        items_.insert(QString::fromLatin1(name), {std::move(picture), rect});
    };
    // The layered window frame and slider.
    put("imgClose", frameButton([](QPainter& p) {
            p.drawLine(4, 4, 11, 11);
            p.drawLine(11, 4, 4, 11);
        }),
        {});
    put("imgMin", frameButton([](QPainter& p) { p.drawLine(4, 11, 11, 11); }), {});
    put("imgMax", frameButton([](QPainter& p) { p.drawRect(4, 4, 7, 7); }), {});
    put("imgSlide", flatStorePicture({51, 5}, kInk), {170, 19, 51, 5});
    put("imgSlideCenter", flatStorePicture({49, 3}, kLight.darker(120)), {171, 20, 49, 3});
    put("imgSlideCenter2", flatStorePicture({49, 3}, kInk.lighter(150)), {171, 20, 49, 3});
    put("imgSlider", thumbPicture({6, 10}), {171, 16, 6, 10});
    put("imgSlider2", thumbPicture({8, 12}), {});
    // The music window: places without pictures, then its small pictures.
    // The play bar carries the six buttons' glyphs at their places; the
    // button entries themselves hold only those places.
    put("picPlayBar", drawnPicture({427, 39}, [](QPainter& p, QRect r) {
            p.setPen(kInk);
            p.drawRect(r.adjusted(0, 0, -1, -1));
            // The bar is drawn 265 pixels wide at (1, 1) of its layer:
            // the glyphs are placed in the layer's pixels.
            p.scale(427.0 / 265.0, 1.0);
            p.translate(-1, -1);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(kInk);
            const auto triangle = [&p](int x, int y, int w, int h, bool right) {
                p.drawPolygon(right ? QPolygon({QPoint(x, y), QPoint(x + w, y + h / 2), QPoint(x, y + h)})
                                    : QPolygon({QPoint(x + w, y), QPoint(x, y + h / 2), QPoint(x + w, y + h)}));
            };
            // Previous (3, 12, 20, 20): a bar and a left triangle.
            p.drawRect(7, 17, 2, 10);
            triangle(10, 17, 8, 10, false);
            // Play/pause (24, 4, 36, 36): a ring; the button draws in it
            // what a click does (imgPlayGlyph, imgPauseGlyph).
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRect(26, 6, 32, 32));
            p.setBrush(kInk);
            // Next (62, 12, 20, 20).
            triangle(66, 17, 8, 10, true);
            p.drawRect(75, 17, 2, 10);
            // Stop (84, 12, 20, 20).
            p.drawRect(89, 17, 10, 10);
            // Add (106, 12, 20, 20): a plus.
            p.drawRect(111, 21, 10, 2);
            p.drawRect(115, 17, 2, 10);
            // Delete (125, 12, 20, 20): a minus.
            p.drawRect(130, 21, 10, 2);
        }),
        {});
    put("imgPrev", {}, {3, 12, 20, 20});
    put("imgPlay", {}, {24, 4, 36, 36});
    // In the play button's ring: a right triangle while nothing plays or
    // the music is paused, two bars while it plays. Each keeps the light
    // face at its corner, which is its transparent colour.
    put("imgPlayGlyph", drawnPicture({16, 21}, [](QPainter& p, QRect) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(kInk);
            p.setBrush(kInk);
            p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(14, 10), QPoint(1, 19)}));
        }),
        {});
    put("imgPauseGlyph", drawnPicture({14, 18}, [](QPainter& p, QRect) {
            p.fillRect(1, 1, 4, 16, kInk);
            p.fillRect(9, 1, 4, 16, kInk);
        }),
        {});
    put("imgNext", {}, {62, 12, 20, 20});
    put("imgStop", {}, {84, 12, 20, 20});
    put("imgAdd", {}, {106, 12, 20, 20});
    put("imgDel", {}, {125, 12, 20, 20});
    const auto speaker = [](bool on) {
        return drawnPicture({14, 15}, [on](QPainter& p, QRect) {
            p.setBrush(kInk);
            p.setPen(Qt::NoPen);
            p.drawPolygon(
                QPolygon({QPoint(1, 5), QPoint(5, 5), QPoint(9, 1), QPoint(9, 13), QPoint(5, 9), QPoint(1, 9)}));
            p.setPen(kInk);
            if (on)
                p.drawArc(8, 3, 5, 8, -60 * 16, 120 * 16);
            else
                p.drawLine(10, 4, 13, 10);
        });
    };
    put("imgMute", speaker(true), {});  // sound on
    put("imgMuteOff", speaker(false), {});
    put("imgIsPlaying",
        drawnPicture({9, 10},
                     [](QPainter& p, QRect) {
                         p.setBrush(kInk);
                         p.setPen(Qt::NoPen);
                         p.drawPolygon(QPolygon({QPoint(1, 0), QPoint(8, 5), QPoint(1, 10)}));
                     }),
        {});
    put("lbMode", {}, {240, 16, 33, 17});
    // The explorer's shortcut arrows, laid over a file's picture at (0, 9):
    // white boxes with a bent arrow, 7 pixels for 16-pixel pictures and 12
    // for larger ones.
    const auto shortcutArrow = [](int size) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing, size > 8);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.setBrush(Qt::white);
        p.drawRect(0, 0, size - 1, size - 1);
        const double u = (size - 1) / 6.0;
        p.setPen(QPen(kInk, size > 8 ? 2.0 : 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({QPointF(u, 5 * u), QPointF(u, 3 * u), QPointF(5 * u, u)}));
        p.drawPolyline(QPolygonF({QPointF(3 * u, u), QPointF(5 * u, u), QPointF(5 * u, 3 * u)}));
        return picture;
    };
    put("imgShortCut", shortcutArrow(7), {});
    put("imgShortCut2", shortcutArrow(12), {});
}

void installPictureStoreSource()
{
    static const PictureStore store;
    pagewright::setStorePictureSource([](const QString& name) {
        const StoredPicture item = store.item(name);
        return pagewright::StoreEntry{item.picture, item.rect};
    });
}

}  // namespace pagewright::shell
