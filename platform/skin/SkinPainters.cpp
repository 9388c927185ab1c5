/*
 * Paints the looks of the skinned widgets into memory surfaces, taking tiles and marks from the
 * skin bitmaps; the progress bar needs plain fills only. A push button's picture goes into a
 * surface the caller owns, while the other painters make a surface of the size asked for and
 * return it, empty if it could not be made. A state picks the tile by its offset in the bitmap, so
 * these offsets and the bitmaps' layout must change together.
 */
#include "platform/skin/SkinPainters.h"

#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"

#include <algorithm>

namespace pw::skin {
namespace {

// A font selected into a DC for the painter's time.
class SkinDcFont {
public:
    SkinDcFont(Handle dc, const QFont& font) : dc_(dc), font_(gdi::createFontIndirect(LogFontOf(font)))
    {
        previous_ = gdi::selectObject(dc_, font_);
    }
    ~SkinDcFont()
    {
        // The old font goes back first, because GDI does not properly delete a font that is still
        // selected into a DC.
        if (previous_) gdi::selectObject(dc_, previous_);
        gdi::deleteObject(font_);
    }
    SkinDcFont(const SkinDcFont&) = delete;
    SkinDcFont& operator=(const SkinDcFont&) = delete;

private:
    Handle dc_;
    Handle font_;
    Handle previous_ = 0;
};

}  // namespace

void RenderButtonPicture(const MemorySurface& picture, const SkinBitmaps& bitmaps, int n, const QString& caption,
                         const QFont& font, bool focus)
{
    const Handle dc = picture.dc();
    const int w = picture.width(), h = picture.height();
    SkinDcFont selected(dc, font);
    gdi::setBkMode(dc, gdi::TRANSPARENT);
    // The tiles are 7 by 21 and stacked by state, so n = 2 starts at row 42. With margins of 3
    // only the middle column and the middle 15 rows stretch. No key is used, so the whole surface
    // is covered and an earlier caption disappears.
    DrawNineGrid(dc, 0, 0, w, h, bitmaps.ButtonSkin.dc(), 0, 21 * n, 7, 21, 3, 3, 3, 3);
    gdi::setTextColor(dc, n == kDisabled ? kDisabledCaptionColour : kCaptionColour);
    DrawTextBox(dc, caption, 2, 2, w - 4, h - 4);
    if (focus) DrawFocusBox(dc, 2, 2, w - 4, h - 4);
}

QRect ComboButtonBox(int width, int height)
{
    // For 100 by 24 this is x 81, y 1, 18 wide and 22 high, which leaves the frame's last column
    // and its top and bottom rows free. PaintComboButton makes its surface by the same sums, so
    // change both together.
    return QRect(width - kScrollBarWidth - 2, 1, kScrollBarWidth + 1, height - 2);
}

MemorySurface PaintComboButton(const SkinBitmaps& bitmaps, int height, int state, bool enabled)
{
    MemorySurface button(kScrollBarWidth + 1, height - 2);
    if (!button) return button;
    const Handle dc = button.dc(), skin = bitmaps.ComboButtonSkin.dc();
    const int w = button.width(), h = button.height();
    if (state == 0)
        FillBox(dc, 0, 0, w, h, kWhite);
    else
        DrawNineGrid(dc, 0, 0, w, h, skin, state == 1 ? 0 : 4, 0, 4, 18, 2, 1, 1, 1);
    // The height is the combo box's: 24 puts the arrow at row 9, and 23 gives 8.5, which rounds to
    // the even 8.
    TransparentCopy(dc, CenteredOffset(kScrollBarWidth, 6), RoundPixel((height - 6) / 2.0), 7, 4, skin, 8,
                    enabled ? 0 : 4, kKeyColour);
    return button;
}

MemorySurface PaintComboBox(const SkinBitmaps& bitmaps, int width, int height, int state, bool enabled, bool editable)
{
    MemorySurface combo(width, height);
    if (!combo) return combo;
    const Handle dc = combo.dc();
    FillBox(dc, 0, 0, width, height, kWhite);
    FrameBox(dc, 0, 0, width, height, enabled ? kFrameColour : kDisabledFrameColour);
    if (!editable) FrameBox(dc, 1, 1, width - 2, height - 2, kWhite);
    const MemorySurface button = PaintComboButton(bitmaps, height, state, enabled);
    const QRect at = ComboButtonBox(width, height);
    gdi::bitBlt(dc, at.x(), at.y(), button.width(), button.height(), button.dc(), 0, 0);
    return combo;
}

MemorySurface PaintCheckSquare(const SkinBitmaps& bitmaps, int cx, int cy, int state, int check, bool enabled)
{
    MemorySurface square(cx, cy);
    if (!square) return square;
    const Handle dc = square.dc(), option = bitmaps.OptionSkin.dc(), mark = bitmaps.MarkSkin.dc();
    FillBox(dc, 0, 0, cx, cy, kWhite);
    if (enabled) {
        FrameBox(dc, 0, 0, cx, cy, state == 2 ? kPressedCheckFrameColour : kFrameColour);
        // Rows 17 to 21 and 30 to 34 are rows 4 to 8 of the hot and pressed circles in the option
        // bitmap; stretched, they shade the square inside its frame.
        if (state == 1) gdi::stretchBlt(dc, 1, 1, cx - 2, cy - 2, option, 1, 17, 11, 5);
        if (state == 2) gdi::stretchBlt(dc, 1, 1, cx - 2, cy - 2, option, 1, 30, 11, 5);
    } else {
        FrameBox(dc, 0, 0, cx, cy, kDisabledFrameColour);
    }
    if (check == 1)
        TransparentCopy(dc, CenteredOffset(cx, 9), CenteredOffset(cy, 8), 9, 8, mark, enabled ? 0 : 9, 0, kKeyColour);
    if (check == 2)
        TransparentCopy(dc, CenteredOffset(cx, 7), CenteredOffset(cy, 7), 7, 7, mark, enabled ? 1 : 10, 9, kKeyColour);
    return square;
}

MemorySurface PaintOptionCircle(const SkinBitmaps& bitmaps, int cx, int cy, int state, bool checked, bool enabled)
{
    // Transparent, so that the corners outside the circle, left out by the key colour, let the
    // widget's background show.
    MemorySurface circle(cx, cy, true);
    if (!circle) return circle;
    const Handle dc = circle.dc();
    const int y = enabled ? 13 * std::clamp(state, 0, 2) : 39;
    DrawNineGrid(dc, 0, 0, cx, cy, bitmaps.OptionSkin.dc(), 0, y, 13, 13, 5, 5, 5, 5, kKeyColour);
    if (checked)
        TransparentCopy(dc, CenteredOffset(cx, 5), CenteredOffset(cy, 5), 5, 5, bitmaps.MarkSkin.dc(), enabled ? 2 : 11,
                        18, kKeyColour);
    return circle;
}

MemorySurface PaintHeaderItem(const SkinBitmaps& bitmaps, int width, int height, int state, const QString& text,
                              const QFont& font)
{
    MemorySurface item(width, height);
    if (!item) return item;
    const Handle dc = item.dc();
    // The tiles are 3 pixels wide and side by side; a state other than 1 or 2 takes the normal
    // one.
    const int x = state == 1 ? 3 : state == 2 ? 6 : 0;
    DrawNineGrid(dc, 0, 0, width, height, bitmaps.HeaderSkin.dc(), x, 0, 3, 20, 1, 1, 1, 1);
    if (!text.isEmpty()) {
        SkinDcFont selected(dc, font);
        gdi::setBkMode(dc, gdi::TRANSPARENT);
        DrawTextBox(dc, text, 0, 0, width, height);
    }
    return item;
}

MemorySurface PaintHeaderBackground(const SkinBitmaps& bitmaps, int width, int height)
{
    MemorySurface background(width, height);
    // Only the middle column of the normal tile is stretched, so no item edges appear at the
    // sides.
    if (background) gdi::stretchBlt(background.dc(), 0, 0, width, height, bitmaps.HeaderSkin.dc(), 1, 0, 1, 20);
    return background;
}

double ProgressFraction(int value, int minimum, int maximum)
{
    if (maximum <= minimum) return 0;
    // Converted to double before subtracting, since the difference of two ints could overflow. A
    // value below the minimum gives 0, and 50 in a range of 0 to 200 gives 0.25.
    return std::clamp((double(value) - minimum) / (double(maximum) - minimum), 0.0, 1.0);
}

MemorySurface PaintProgressBar(int width, int height, double fraction, bool vertical)
{
    MemorySurface bar(width, height);
    if (!bar) return bar;
    const Handle dc = bar.dc();
    // The inside, within the 1-pixel frame.
    const int bx = 1, by = 1, cw = width - 2, ch = height - 2;
    FillBox(dc, 0, 0, width, height, kFrameColour);
    FillBox(dc, bx, by, cw, ch, kWhite);
    if (fraction != 0) {
        if (vertical) {
            FillBox(dc, bx, by, cw, ch, kProgressBarColour);
            // A vertical bar grows from the bottom, so the unfilled part is painted back over the
            // top: with 50 rows inside and 0.25, 37.5 rounds to 38 white rows and 12 coloured ones
            // remain.
            FillBox(dc, bx, by, cw, RoundPixel(ch - ch * fraction), kWhite);
        } else {
            FillBox(dc, bx, by, RoundPixel(cw * fraction), ch, kProgressBarColour);
        }
    }
    return bar;
}

}  // namespace pw::skin
