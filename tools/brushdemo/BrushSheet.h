#pragma once
// The brush sample sheet: a 1024 × 768 bitmap drawn through the graphics
// library's wrapper classes alone, showing every brush kind and wrap mode,
// a blend and a preset, a widened and a warped path, a text outline and
// two spot lights. brushdemo writes it; the graphics library's tests pin
// the probe points below.

#include <QByteArray>
#include <QPoint>
#include <QRect>

namespace brushsheet {

constexpr int kWidth = 1024, kHeight = 768;

// The 16 × 16 texture: four 8 × 8 squares of these colours (upper left,
// upper right, lower left, lower right).
constexpr unsigned kTextureColours[4] = {0xFFE04040, 0xFF40A040, 0xFF4060E0, 0xFFF0C020};

// The texture boxes, one per wrap mode (tile, flip X, flip Y, flip XY,
// clamp), each filled from its own top-left corner.
constexpr QRect textureBox(int wrap) { return QRect(20 + wrap * 200, 220, 180, 120); }

// The spot lights: centre, radii, hot spot and colours.
struct SpotLight {
    QPoint centre;
    int radiusX, radiusY;
    QPoint hot;
    unsigned start, end;
};
constexpr SpotLight kSpotLights[2] = {{{720, 640}, 110, 70, {690, 620}, 0xFFFFFFA0, 0xFF203080},
                                      {{930, 640}, 70, 70, {930, 640}, 0xFFFFFFFF, 0xFF800020}};

// The box the text outline is laid out in.
constexpr QRect kTextBox(20, 560, 560, 160);

// The sheet as PNG bytes, empty when it could not be drawn. GDI+ must be
// started on the calling thread.
QByteArray draw();

}  // namespace brushsheet
