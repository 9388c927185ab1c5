#pragma once
// The skin's drawing primitives, all on GDI DCs of the graphics layer: the
// memory surface the painters compose in, the nine-grid stretch, the
// colour-keyed copy, box fills and frames, one-line centred text, the focus
// box, and the window and border measurements of a widget.
//
// A box is (x, y, width, height); it covers (x, y, x + width, y + height).
// Colours are COLORREFs (red in the low byte). Nothing here raises: a
// surface that cannot be made is empty (DC 0), and drawing on it does
// nothing.

#include "platform/graphics/Gdi.h"
#include "platform/skin/Api.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>

class QWidget;

namespace pw::skin {

using gdi::Handle;

constexpr uint32_t rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// The skin's colours.
inline constexpr uint32_t kFrameColour = rgb(84, 165, 213);
inline constexpr uint32_t kDisabledFrameColour = rgb(164, 207, 233);
inline constexpr uint32_t kPressedCheckFrameColour = rgb(57, 134, 196);
inline constexpr uint32_t kProgressBarColour = rgb(76, 214, 246);
inline constexpr uint32_t kDisabledCaptionColour = rgb(121, 138, 150);
inline constexpr uint32_t kCaptionColour = rgb(0, 0, 0);
inline constexpr uint32_t kWhite = rgb(255, 255, 255);
inline constexpr uint32_t kKeyColour = rgb(255, 0, 255);

// Fixed metrics, so that the looks do not vary between desktops: the check
// square and option circle (menu-check size), and the scroll-bar width the
// window layer's bars have.
inline constexpr int kMenuCheckSize = 13;
inline constexpr int kScrollBarWidth = 17;

// The text format of every skin caption: centred, one line, end ellipsis.
inline constexpr uint32_t kCaptionFormat = 0x8025;

// Halves and fractions of pixels round to the nearest whole pixel, ties to
// the even one (2.5 → 2, 3.5 → 4, −0.5 → 0).
PW_SKIN_API int RoundPixel(double value);
// Where an inner extent starts when centred in an outer one.
PW_SKIN_API int CenteredOffset(int outer, int inner);

// An off-screen surface and a DC over it; the DC and its pixels go together.
// Opaque white at first, or, when transparent, every pixel transparent black
// (what is not drawn lets the target show through when the image is drawn).
class PW_SKIN_API MemorySurface {
public:
    MemorySurface() = default;
    MemorySurface(int width, int height, bool transparent = false);
    ~MemorySurface();
    MemorySurface(MemorySurface&& other) noexcept;
    MemorySurface& operator=(MemorySurface&& other) noexcept;
    MemorySurface(const MemorySurface&) = delete;
    MemorySurface& operator=(const MemorySurface&) = delete;

    explicit operator bool() const { return dc_ != 0; }
    Handle dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // A snapshot of the pixels drawn so far.
    QImage image() const;

private:
    Handle dc_ = 0;
    gfx::SurfacePtr surface_;
    int width_ = 0;
    int height_ = 0;
};

// An empty surface when a side is below 1.
PW_SKIN_API MemorySurface CreateMemorySurface(int width, int height, bool transparent = false);

PW_SKIN_API bool FillBox(Handle dc, int x, int y, int width, int height, uint32_t colour);
// A 1-pixel frame just inside the box.
PW_SKIN_API bool FrameBox(Handle dc, int x, int y, int width, int height, uint32_t colour);
// In the DC's font, text colour and background mode; answers the text's height.
PW_SKIN_API int DrawTextBox(Handle dc, const QString& text, int x, int y, int width, int height,
                            uint32_t format = kCaptionFormat);
PW_SKIN_API bool DrawFocusBox(Handle dc, int x, int y, int width, int height);

// Draws the source box onto the destination box keeping the four margins
// unscaled: corners copied, edges and centre stretched (nearest pixel).
// With a key, the result is laid on by a colour-keyed copy. Answers 0 and
// draws nothing when a size is 0 or less.
PW_SKIN_API int DrawNineGrid(Handle dest, int x, int y, int width, int height, Handle source, int sx, int sy, int sw,
                             int sh, int left, int top, int right, int bottom,
                             std::optional<uint32_t> key = std::nullopt);
// Copies a block, leaving the destination where the source is the key
// (an OLE colour: a system colour is translated first).
PW_SKIN_API bool TransparentCopy(Handle dest, int tx, int ty, int width, int height, Handle source, int sx, int sy,
                                 uint32_t key);

// The widget's rectangle on the screen, and its sides.
struct WindowBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width = 0;
    int32_t height = 0;
};
PW_SKIN_API WindowBox GetWindowBox(const QWidget* widget);

// Half of what the widget's frame takes from each axis (the widget's size
// less its client area and the scroll bars shown), rounded by RoundPixel.
// The client area of a scroll area is its viewport, of another frame its
// contents rectangle, of any other widget the whole widget.
struct BorderThickness {
    int horizontal = 0;
    int vertical = 0;
};
PW_SKIN_API BorderThickness GetBorderThickness(const QWidget* widget);
// The same from the two differences.
PW_SKIN_API BorderThickness BorderThicknessOf(int widthDifference, int heightDifference);

// The logical font a widget's font draws as, for a DC.
PW_SKIN_API gdi::LogFont LogFontOf(const QFont& font);

}  // namespace pw::skin
