#pragma once
// Metafile pictures: enhanced metafiles (EMF) and Windows metafiles (WMF,
// with or without the placeable header in front), read and played record
// by record onto a painter. A metafile stays a list of records until it is
// drawn, so it is drawn at whatever size it is asked for, not scaled from
// a small bitmap.
//
// The player keeps the device state the records change: the object table
// (pens, brushes, fonts, palettes, regions), the mapping mode with window
// and viewport origin and extent (and the world transform of EMF), the
// state stack of SaveDC/RestoreDC, the clip region and the colours, modes
// and current position; it draws lines, poly-lines, polygons, poly-Béziers,
// rectangles, round rectangles, ellipses, arcs, chords, pies, text and
// device-independent bitmaps. Everything is clipped to the picture's frame.
// A record it does not know is skipped and counted. A file whose drawing
// is in EMF+ records (GDI+ comments inside an EMF) is drawn from them
// (EmfPlus.h); a dual file with an EMF+ record the player cannot read is
// drawn from its EMF records.
//
// Every offset and count is checked against the bytes present before
// anything is read or allocated. A header that does not hold is refused
// (readMetafile answers nothing); a record that does not hold ends the play,
// with what came before it drawn. A metafile's resolution says nothing of
// the memory it needs: it is drawn at the size asked, and that size alone
// is held to the pixel limit.

#include "platform/Api.h"

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSize>

#include <optional>

class QPainter;

namespace pw::gfx {

struct Metafile {
    bool enhanced = true;     // EMF, else WMF
    QByteArray bytes;         // the whole file
    qsizetype recordsAt = 0;  // where the first record after the header starts
    // The picture's frame in the units the records reach after their own
    // mapping: reference-device pixels for EMF, logical units for WMF.
    QRectF frame;
    // The picture's own size, read from the header: the frame in whole
    // pixels at the resolution below, or, where that size fails the check
    // renderMetafile makes of every size (the pixel limit every picture
    // keeps), at the finest resolution within it, rounded down (sizeScale
    // the ratio, else 1). renderMetafile always draws at this size.
    QSize size;
    double sizeScale = 1;
    float dpiX = 96, dpiY = 96;  // the reference device's (96 for WMF)
    int handles = 0;  // slots of the object table
};

// The metafile the bytes hold; nothing when they are not one the player
// reads (an unknown signature, a cut header, a frame without area).
PW_PLATFORM_API std::optional<Metafile> readMetafile(const QByteArray& bytes);

struct PlayCounts {
    int played = 0;    // records drawn or applied
    int skipped = 0;   // records the player does not know, or could not apply
    bool cut = false;  // a record ran past the end of the bytes or was malformed: the play stopped there
};

// Plays every record onto the painter with the picture's frame filling
// target (in the painter's coordinates). The painter's state is kept.
PW_PLATFORM_API PlayCounts playMetafile(const Metafile& metafile, QPainter& painter, const QRectF& target);

// The picture drawn at that size on a transparent background
// (Format_ARGB32_Premultiplied); a null image when the size is empty or
// larger than the graphics layer allocates.
PW_PLATFORM_API QImage renderMetafile(const Metafile& metafile, QSize size, PlayCounts* counts = nullptr);

}  // namespace pw::gfx
