#pragma once
// The stroke and fill every shape of the layer ends in (not published to
// users): a path in world units drawn with a pen or filled with a brush
// through the graphics' state. Missing tools answer 2.

#include "platform/graphics/GdipTypes.h"

class QPainterPath;

namespace pw::gdip {

Status strokePath(Handle graphics, Handle pen, const QPainterPath& path);
Status fillPath(Handle graphics, Handle brush, const QPainterPath& path);

}  // namespace pw::gdip
