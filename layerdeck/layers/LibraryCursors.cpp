/*
 * Draws ten mouse pointers with QPainter and keeps them in one array for the life of the process.
 * A pointer value's place in kTable is also its place in cursors, so a lookup is a table search
 * and then an array access. LoadLibraryCursors fills the array once and then sets loaded; until
 * that, libraryCursor answers null, while isLibraryPointer needs only the table.
 */
#include "layerdeck/layers/LibraryCursors.h"

#include "layerdeck/layers/Enums.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

namespace layerdeck {

namespace {

constexpr int kSize = 32;

// The pointers in the order of the table, with their hot spots.
struct Entry {
    int32_t pointer;
    QPoint hotSpot;
};
// A new entry needs both array sizes raised and a case in drawn, which otherwise leaves its
// picture fully transparent.
constexpr std::array<Entry, 10> kTable{{
    {qoMPDefault, {2, 1}},
    {qoMPFolder, {7, 11}},
    {qoMPCrosshair, {15, 16}},
    {qoMPSizePointer, {16, 16}},
    {qoMPSizeNESW, {16, 16}},
    {qoMPSizeNS, {16, 16}},
    {qoMPSizeNWSE, {15, 16}},
    {qoMPSizeWE, {16, 16}},
    {qoMPNoDrop, {2, 1}},
    {qoMPHand, {12, 8}},
}};

QImage blank()
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    // QImage leaves new pixels uninitialised, so the fill is needed before any shape is drawn.
    image.fill(Qt::transparent);
    return image;
}

// White shapes with a black outline, as pointers are drawn.
void outlined(QPainter& p, const QPainterPath& path)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
}

QPainterPath arrowPointer(QPointF tip)
{
    QPainterPath path;
    path.moveTo(tip);
    path.lineTo(tip + QPointF(0, 17));
    path.lineTo(tip + QPointF(4, 13));
    path.lineTo(tip + QPointF(7, 19));
    path.lineTo(tip + QPointF(9, 18));
    path.lineTo(tip + QPointF(6, 12));
    path.lineTo(tip + QPointF(11, 12));
    path.closeSubpath();
    return path;
}

// A two-headed arrow through the centre, turned by degrees from horizontal.
QPainterPath doubleArrow(QPointF centre, double degrees)
{
    // The outline is centred on the origin, so that the rotation turns it about its own middle.
    QPainterPath path;
    path.moveTo(-11, 0);
    path.lineTo(-6, -5);
    path.lineTo(-6, -2);
    path.lineTo(6, -2);
    path.lineTo(6, -5);
    path.lineTo(11, 0);
    path.lineTo(6, 5);
    path.lineTo(6, 2);
    path.lineTo(-6, 2);
    path.lineTo(-6, 5);
    path.closeSubpath();
    QTransform turn;
    // QTransform applies the later call to the points first: they are rotated, then moved. In the
    // other order the centre would swing around the image's corner.
    turn.translate(centre.x(), centre.y());
    turn.rotate(degrees);
    return turn.map(path);
}

QImage drawn(int32_t pointer, QPoint hot)
{
    QImage image = blank();
    // The half moves from the pixel's corner to its middle: hot spot (16, 16) gives centre (16.5,
    // 16.5).
    const QPointF centre(hot.x() + 0.5, hot.y() + 0.5);
    if (pointer == qoMPFolder) {
        // Black, white and transparent pixels only: no smoothing.
        QPainter p(&image);
        p.setPen(Qt::black);
        p.setBrush(Qt::white);
        // A one-pixel pen makes the outline one pixel larger than the given size: columns 1 to 23,
        // rows 8 to 23. The tab's lower edge falls on row 8 too and joins the body.
        p.drawRect(1, 8, 22, 15);
        p.drawRect(2, 5, 9, 3);
        p.drawLine(2, 11, 22, 11);
        return image;
    }
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (pointer) {
        case qoMPDefault: outlined(p, arrowPointer(centre)); break;
        case qoMPCrosshair: {
            QPainterPath path;
            path.addRect(centre.x() - 10, centre.y() - 1, 20, 2);
            path.addRect(centre.x() - 1, centre.y() - 10, 2, 20);
            // Merges the crossing bars into one outline; otherwise their inner edges would show
            // and the odd-even fill would leave the crossing unfilled.
            outlined(p, path.simplified());
            break;
        }
        case qoMPSizePointer: outlined(p, doubleArrow(centre, 0).united(doubleArrow(centre, 90))); break;
        // Y grows downwards, so -45 degrees takes the right tip (11, 0) to about (7.8, -7.8), the
        // upper right.
        case qoMPSizeNESW: outlined(p, doubleArrow(centre, -45)); break;
        case qoMPSizeNS: outlined(p, doubleArrow(centre, 90)); break;
        case qoMPSizeNWSE: outlined(p, doubleArrow(centre, 45)); break;
        case qoMPSizeWE: outlined(p, doubleArrow(centre, 0)); break;
        case qoMPNoDrop: {
            outlined(p, arrowPointer(centre));
            // A barred circle below right of the tip.
            p.setBrush(Qt::NoBrush);
            // The sign is drawn twice, black at width 4 and then red at width 2, which leaves a
            // black rim of one pixel on either side of the red.
            p.setPen(QPen(Qt::black, 4));
            p.drawEllipse(QPointF(20, 21), 6.5, 6.5);
            p.drawLine(QPointF(15.5, 16.5), QPointF(24.5, 25.5));
            p.setPen(QPen(QColor(220, 30, 30), 2));
            p.drawEllipse(QPointF(20, 21), 6.5, 6.5);
            p.drawLine(QPointF(15.5, 16.5), QPointF(24.5, 25.5));
            break;
        }
        case qoMPHand: {
            // A raised forefinger whose tip is the hot spot, over a fist.
            QPainterPath hand;
            // Hot spot (12, 8) gives centre y 8.5, so the finger's top edge lies at y 8, the upper
            // edge of the hot pixel.
            hand.addRoundedRect(centre.x() - 2.5, centre.y() - 0.5, 5, 12, 2.5, 2.5);
            hand.addRoundedRect(centre.x() - 5.5, centre.y() + 8, 15, 12, 4, 4);
            hand.addRoundedRect(centre.x() - 9, centre.y() + 10, 5, 8, 2.5, 2.5);
            outlined(p, hand.simplified());
            break;
        }
        default: break;
    }
    return image;
}

std::array<LibraryCursor, 10> cursors;
// Readers do not pass through loadOnce, so they need this flag to know that the array is filled.
std::atomic<bool> loaded{false};
std::once_flag loadOnce;

}  // namespace

void LoadLibraryCursors()
{
    // Concurrent callers wait here until the first has finished. If drawing throws, the once flag
    // stays unset and a later call tries again.
    std::call_once(loadOnce, [] {
        for (size_t i = 0; i < kTable.size(); ++i)
            cursors[i] = LibraryCursor{drawn(kTable[i].pointer, kTable[i].hotSpot), kTable[i].hotSpot};
        // Set after the loop, so a thread that reads true also sees all ten finished cursors.
        loaded = true;
    });
}

namespace {
int indexOf(int32_t mousePointer)
{
    for (size_t i = 0; i < kTable.size(); ++i)
        if (kTable[i].pointer == mousePointer) return int(i);
    return -1;
}
}  // namespace

bool isLibraryPointer(int32_t mousePointer) { return indexOf(mousePointer) >= 0; }

const LibraryCursor* libraryCursor(int32_t mousePointer)
{
    const int i = indexOf(mousePointer);
    // The pointer leads into the static array, which is not written again after loading, so
    // callers may keep it but do not own it.
    return loaded && i >= 0 ? &cursors[size_t(i)] : nullptr;
}

}  // namespace layerdeck
