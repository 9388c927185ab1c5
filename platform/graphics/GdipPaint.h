#pragma once
// The stroke and fill every shape of the layer ends in (not published to
// users): a path in world units drawn with a pen or filled with a brush
// through the graphics' state. Missing tools answer 2.

#include "platform/graphics/GdipTypes.h"

class QPainter;
class QBrush;
class QPainterPath;
class QTransform;

namespace pw::gdip {

class Brush;
class Graphics;

// Sets the painter to fill with the brush: no pen, the brush placed in
// world units. A solid colour the graphics' last fill set stays.
void setPainterFill(Graphics& g, QPainter& p, const Brush& brush);
// A brush our rasteriser paints, as its picture of the whole paintable
// area, placed for a drawing under drawTransform (text's ink).
Status rasterisedInk(Graphics& g, QPainter& p, const Brush& brush, const QTransform& drawTransform, QBrush& ink);
// Puts the painter's brush origin at 0 for a brush placed by its own
// geometry: the rendering origin moves no gradient and no texture.
void placeBrushAtOrigin(Graphics& g, QPainter& p);

Status strokePath(Handle graphics, Handle pen, const QPainterPath& path);
Status fillPath(Handle graphics, Handle brush, const QPainterPath& path);

}  // namespace pw::gdip
