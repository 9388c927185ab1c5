#pragma once
// Small Flash movies made from the published SWF file format, for tests and
// sample pages: each frame fills a rectangle with the next colour of a
// fixed list, so a pixel probe tells the frame shown. No movie from
// elsewhere is needed.
//
// File layout written (all numbers little-endian; uncompressed "FWS"):
//
//   offset  size  field
//   0       3     signature "FWS"
//   3       1     version (8: ActionScript 2 actions run)
//   4       4     file length, header included
//   8       var   frame size: RECT in twips (5-bit field width, then
//                 xmin, xmax, ymin, ymax; padded to a byte)
//   +0      2     frame rate, 8.8 fixed point (fraction byte first)
//   +2      2     frame count
//   +4      var   tags, each: u16 (code << 6 | length, or 0x3F and a u32
//                 length after it), then its body
//
// Tags used: FileAttributes (69, first, only when asked: 4 bytes, bit 0x01
// of the first is UseNetwork), SetBackgroundColor (9, RGB; left out for a
// transparent stage), DefineShape (2, one solid fill, straight edges),
// RemoveObject2 (28, depth), PlaceObject2 (26, flags 0x02 = character,
// depth, id), DoAction (12, action records ending in 0: GetURL 0x83 with
// two NUL-ended texts, GotoFrame 0x81, Stop 0x07), ShowFrame (1), End (0).

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <optional>

namespace swfgen {

struct Movie {
    QSize size{160, 120};        // stage, in pixels
    int frameRate = 4;           // frames a second
    QList<QColor> frameColors;   // one frame each; default: the colour list below
    bool transparent = false;    // no stage colour, and the shape covers the middle only
    // Frame (from 0) whose actions go to `gotoFrame` and stop there; -1 none.
    int stopFrame = -1;
    int gotoFrame = 0;
    // A FileAttributes tag with this UseNetwork bit; none when unset.
    std::optional<bool> useNetwork;
    // Addresses the first frame loads into levels 1, 2, … (loadMovieNum).
    QStringList loads;
};

// Red, green, blue, yellow: far apart for pixel probes.
QList<QColor> defaultColors();
// The rectangle (in pixels) that shows the frame's colour.
QRect shapeRect(const Movie& movie);
QByteArray write(const Movie& movie);

}  // namespace swfgen
