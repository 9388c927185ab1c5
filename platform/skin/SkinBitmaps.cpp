/*
 * Paints the skin art pixel by pixel from colour constants into plain arrays, then copies each
 * array onto a memory surface of the same size. Each art function starts from a block of key
 * colour and lays gradients and outlines over it, in places overwriting single rows with hand-set
 * colours, so later writes win and the order of steps matters. Sizes and offsets here must stay in
 * step with the layout table in the header.
 */
#include "platform/skin/SkinBitmaps.h"

#include "platform/graphics/GdiDraw.h"

#include <QRgb>

#include <array>
#include <vector>

namespace pw::skin {
namespace {

constexpr QRgb kSkinKey = 0xFF00FF;

// The art, as 0xRRGGBB values, one image at a time.
class SkinArt {
public:
    // Everything starts as key colour, so a pixel that no drawing step touches stays key colour.
    // Widening width first keeps the product out of int arithmetic.
    SkinArt(int width, int height) : width_(width), pixels_(size_t(width) * height, kSkinKey) {}
    QRgb& at(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
    void row(int x, int y, std::initializer_list<QRgb> colours)
    {
        for (QRgb c : colours) at(x++, y) = c;
    }
    // Writes every pixel, row by row from the top, left to right.
    int writeTo(const MemorySurface& surface) const
    {
        int written = 0;
        // Height comes from the surface and width from the art, so both must be made with the same
        // size, as BuildSkinBitmaps does.
        for (int y = 0; y < surface.height(); ++y)
            for (int x = 0; x < width_; ++x) {
                const QRgb c = pixels_[size_t(y) * width_ + x];
                gdi::setPixel(surface.dc(), x, y, rgb(int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)));
                ++written;
            }
        return written;
    }

private:
    int width_;
    std::vector<QRgb> pixels_;
};

// Blends each channel on its own, t running from 0 for the first colour to 1 for the second;
// adding 0.5 before the cast rounds to nearest. Halfway from 0xFFFFFF to 0xC9E6F8, red is 228,
// green 242.5 becomes 243 and blue 251.5 becomes 252, giving 0xE4F3FC.
QRgb mix(QRgb from, QRgb to, double t)
{
    auto channel = [t](int a, int b) { return int(a + (b - a) * t + 0.5); };
    return QRgb(channel(from >> 16 & 0xFF, to >> 16 & 0xFF) << 16 | channel(from >> 8 & 0xFF, to >> 8 & 0xFF) << 8 |
                channel(from & 0xFF, to & 0xFF));
}

struct FaceColours {
    std::array<QRgb, 7> edgeRow;  // top and bottom rows
    QRgb edge;                    // left and right columns
    QRgb top;                     // interior, first and last inner rows
    QRgb bottom;
};

// A 7 × 21 push-button face at y0: a blue edge, softened corners, and a
// vertical gradient inside.
void drawButtonFace(SkinArt& art, int y0, const FaceColours& c)
{
    for (int x = 0; x < 7; ++x) {
        art.at(x, y0) = c.edgeRow[size_t(x)];
        art.at(x, y0 + 20) = c.edgeRow[size_t(x)];
    }
    for (int y = 1; y < 20; ++y) {
        // Rows 1 to 19 map to 0 to 1: row 1 is exactly top, row 10 is halfway and row 19 is
        // exactly bottom.
        const QRgb inside = mix(c.top, c.bottom, (y - 1) / 18.0);
        art.at(0, y0 + y) = c.edge;
        art.at(6, y0 + y) = c.edge;
        art.at(1, y0 + y) = art.at(5, y0 + y) = mix(inside, c.edge, 0.09);
        for (int x = 2; x < 5; ++x) art.at(x, y0 + y) = inside;
    }
}

SkinArt buttonArt()
{
    SkinArt art(7, 84);
    drawButtonFace(
        art, 0, {{0xBFE1F9, 0x6BB3E3, 0x2C97D8, 0x1B8FD5, 0x2C97D8, 0x6BB3E3, 0xBFE1F9}, 0x2995D7, 0xFFFFFF, 0xC9E6F8});
    // White at the top of the normal face, turning light blue below.
    for (int y = 1; y < 10; ++y) art.row(1, y, {0xECF6FC, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xECF6FC});
    drawButtonFace(
        art, 21,
        {{0xA9D6F4, 0x4FA9E2, 0x1E90D8, 0x1688D3, 0x1E90D8, 0x4FA9E2, 0xA9D6F4}, 0x1E8FD5, 0x4CC3FB, 0xB4E6FC});
    // Replaces the first inner row of the hot face, edges included, so it has to follow
    // drawButtonFace.
    art.row(0, 22, {0x69B2E2, 0x28A3E6, 0x3CBBF8, 0x4CC3FB, 0x3CBBF8, 0x28A3E6, 0x69B2E2});
    drawButtonFace(
        art, 42,
        {{0x9FCBEA, 0x4A9CD3, 0x1B7FC0, 0x1579BC, 0x1B7FC0, 0x4A9CD3, 0x9FCBEA}, 0x1A7DBF, 0x8CCDEF, 0xD2EEFB});
    drawButtonFace(
        art, 63,
        {{0xF2F7FB, 0xAFD5EF, 0x8FC7EA, 0x87C3E8, 0x8FC7EA, 0xAFD5EF, 0xF2F7FB}, 0x8FC7EA, 0xF4F9FD, 0xE4F1F9});
    return art;
}

SkinArt comboButtonArt()
{
    SkinArt art(15, 18);
    for (int y = 0; y < 18; ++y) {
        art.at(0, y) = art.at(4, y) = 0x4EA0D1;
        // Dividing by 17, the last row index, makes rows 0 and 17 the exact end colours. The hot
        // gradient darkens downwards and the pressed one lightens.
        const QRgb hot = mix(0xE8F9FF, 0xC0E1F3, y / 17.0), pressed = mix(0xBEE1F3, 0xE6F8FE, y / 17.0);
        for (int x = 1; x < 4; ++x) {
            art.at(x, y) = hot;
            art.at(x + 4, y) = pressed;
        }
    }
    // The arrows: 7, 5, 3 and 1 pixels, centred.
    for (int r = 0; r < 4; ++r)
        for (int x = r; x < 7 - r; ++x) {
            // Row r spans columns r to 6 - r, so r = 1 fills x 9 to 13.
            art.at(8 + x, r) = 0x19555F;
            art.at(8 + x, 4 + r) = 0x84A5AC;
        }
    return art;
}

SkinArt markArt()
{
    SkinArt art(18, 24);
    // The check mark's runs by row (first, last column), shaded top to bottom.
    static const std::vector<std::vector<std::pair<int, int>>> check = {
        {{8, 8}}, {{7, 8}}, {{6, 8}}, {{0, 1}, {5, 7}}, {{0, 2}, {4, 6}}, {{1, 5}}, {{2, 4}}, {{3, 3}}};
    for (int y = 0; y < 8; ++y)
        for (auto [from, to] : check[size_t(y)])
            for (int x = from; x <= to; ++x) {
                art.at(x, y) = mix(0x54B71D, 0x359102, y / 7.0);
                art.at(9 + x, y) = mix(0xA8DA8C, 0x98C77E, y / 7.0);
            }
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            art.at(1 + x, 9 + y) = mix(0x51B41B, 0x399606, y / 6.0);
            art.at(10 + x, 9 + y) = mix(0xA6D98B, 0x9AC980, y / 6.0);
        }
    // The option dots: rows of 3, 5, 5, 5 and 3 pixels.
    for (int y = 0; y < 5; ++y) {
        const int from = (y == 0 || y == 4) ? 1 : 0, to = 4 - from;
        for (int x = from; x <= to; ++x) {
            art.at(2 + x, 18 + y) = mix(0x5CBA28, 0x409910, y / 4.0);
            art.at(11 + x, 18 + y) = mix(0xB0DD97, 0x9FCB86, y / 4.0);
        }
    }
    // Lightens the two ends of each dot's top row; the middle colour equals what the loop wrote.
    art.row(3, 18, {0x87CC60, 0x5CBA28, 0x87CC60});
    art.row(12, 18, {0xC4E6B1, 0xB0DD97, 0xC4E6B1});
    return art;
}

// The first column inside the circle, by row; the circle is symmetric.
constexpr std::array<int, 13> kCircleStart = {3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 3};

// Points off the 13 × 13 grid count as outside, so drawCircle can ask about neighbours at -1 and
// 13. The range test must come before the table is indexed.
bool insideCircle(int x, int y)
{
    if (x < 0 || y < 0 || x > 12 || y > 12) return false;
    return x >= kCircleStart[size_t(y)] && x <= 12 - kCircleStart[size_t(y)];
}

void drawCircle(SkinArt& art, int y0, QRgb rim, QRgb left, QRgb right)
{
    for (int y = 0; y < 13; ++y)
        for (int x = 0; x < 13; ++x) {
            if (!insideCircle(x, y)) continue;
            // A pixel is rim when one of its four direct neighbours is outside. On row 1, x = 2 is
            // rim because (2, 0) is outside, while x = 3 has all four inside and is filled.
            const bool onRim = !insideCircle(x - 1, y) || !insideCircle(x + 1, y) || !insideCircle(x, y - 1) ||
                               !insideCircle(x, y + 1);
            art.at(x, y0 + y) = onRim ? rim : mix(left, right, (x - 1) / 10.0);
        }
}

SkinArt optionArt()
{
    SkinArt art(13, 52);
    drawCircle(art, 0, 0x83A6D2, 0xFFFFFF, 0xFFFFFF);
    art.row(3, 0, {0xBCCFE7, 0x95B3D9, 0x86A8D3, 0x83A6D2, 0x86A8D3, 0x95B3D9, 0xBCCFE7});
    art.row(3, 12, {0xBCCFE7, 0x95B3D9, 0x86A8D3, 0x83A6D2, 0x86A8D3, 0x95B3D9, 0xBCCFE7});
    art.row(0, 6,
            {0x83A6D2, 0xF3F7FA, 0xFDFEFE, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
             0xFDFEFE, 0xF3F7FA, 0x83A6D2});
    drawCircle(art, 13, 0x83A6D2, 0xC4EAF8, 0xDBF4FC);
    drawCircle(art, 26, 0x5F8CC4, 0x9ED5F2, 0xC3E7F8);
    drawCircle(art, 39, 0xC3D3E6, 0xF6F8FB, 0xF6F8FB);
    return art;
}

SkinArt headerArt()
{
    SkinArt art(9, 20);
    const std::array<QRgb, 3> top = {0xF7FBFF, 0xD3EEFE, 0xB2E1FC}, bottom = {0xE3F0FB, 0xA9DDFC, 0x8CD0F8};
    for (int strip = 0; strip < 3; ++strip)
        for (int y = 0; y < 19; ++y) {
            const QRgb c = mix(top[size_t(strip)], bottom[size_t(strip)], y / 18.0);
            art.at(strip * 3, y) = mix(c, 0xFFFFFF, 0.5);
            art.at(strip * 3 + 1, y) = c;
            art.at(strip * 3 + 2, y) = 0xC0DAF2;
        }
    // Overwrites row 0 across the three strips, separator columns included, so it must come after
    // the loop.
    art.row(0, 0, {0xEAF5FE, 0xEAF5FE, 0xEAF5FE, 0xBDE6FD, 0xD3EEFE, 0xBDE6FD, 0x97D7FB, 0x97D7FB, 0x97D7FB});
    for (int x = 0; x < 9; ++x) art.at(x, 19) = 0xC0DAF2;
    return art;
}

}  // namespace

SkinBitmaps BuildSkinBitmaps()
{
    SkinBitmaps b;
    b.ButtonSkin = CreateMemorySurface(7, 84);
    b.ComboButtonSkin = CreateMemorySurface(15, 18);
    b.MarkSkin = CreateMemorySurface(18, 24);
    b.OptionSkin = CreateMemorySurface(13, 52);
    b.HeaderSkin = CreateMemorySurface(9, 20);
    // The surface sizes above repeat those in the art functions. With the five surfaces made, the
    // sum is 588 + 270 + 432 + 676 + 180 = 2146.
    b.pixelsWritten = buttonArt().writeTo(b.ButtonSkin) + comboButtonArt().writeTo(b.ComboButtonSkin) +
                      markArt().writeTo(b.MarkSkin) + optionArt().writeTo(b.OptionSkin) +
                      headerArt().writeTo(b.HeaderSkin);
    return b;
}

}  // namespace pw::skin
