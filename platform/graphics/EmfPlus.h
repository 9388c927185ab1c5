#pragma once
// EMF+ records (GDI+ drawing kept in EMF comments) played through the GDI+
// layer of our own, for the metafile player (Metafile.h).
//
// A file whose first record after the header is an EMF+ header is played
// from its EMF+ records onto a bitmap of the drawn size, through the
// layer's graphics, brushes, pens, paths, regions, fonts, string formats
// and images, with the EMF records after each GetDC record drawn in turn
// by the EMF player; the bitmap then goes onto the painter. A record the
// player cannot read is skipped (and counted), costing that record only;
// a dual file (one that carries its picture as EMF records too, often only
// comments) is drawn from its EMF+ records all the same.

#include "platform/graphics/Metafile.h"

#include <memory>
#include <optional>

class QPainter;

namespace pw::gfx {

// Whether the metafile's drawing is in EMF+ records.
bool hasEmfPlus(const Metafile& metafile);

// The EMF+ play onto the painter; nothing (and nothing drawn) when its
// bitmap cannot be made, and the EMF records are drawn instead.
std::optional<PlayCounts> playEmfPlus(const Metafile& metafile, QPainter& painter, const QRectF& target);

// The EMF records an EMF+ file leaves to GDI (those after a GetDC record,
// up to the next EMF+ record), played one at a time onto the painter lent
// for each, with the frame filling target and the device state (objects,
// mapping, clip, …) kept from one to the next.
class EmfGdiSection {
public:
    EmfGdiSection(const Metafile& metafile, const QRectF& target);
    ~EmfGdiSection();
    // The whole record at that offset (its size checked by the caller);
    // false when it does not hold.
    bool play(QPainter& painter, qsizetype at);
    const PlayCounts& counts() const;

private:
    struct Held;
    std::unique_ptr<Held> held_;
};

}  // namespace pw::gfx
