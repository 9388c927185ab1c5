#pragma once
// GDI+ font families, fonts, string formats and DrawString. The Chinese
// face names the system uses map onto the CJK faces installed with the
// program: "宋体", "新宋体", "仿宋" and "楷体" (and their Latin names) onto
// "Noto Serif CJK SC"; "黑体" and "微软雅黑" onto "Noto Sans CJK SC";
// "Arial", "Times New Roman" and "Courier New" onto the Liberation Sans,
// Serif and Mono faces, which have the same metrics. Other
// names must be installed families (case ignored), else FontFamilyNotFound
// (14). Text needs a QGuiApplication (the fonts come from the platform).

#include "platform/Api.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipTypes.h"

#include <QFont>
#include <QString>

#include <mutex>
#include <span>
#include <vector>

namespace pw::gdip {

class PW_PLATFORM_API FontFamily : public gfx::Entry {
public:
    QString name;      // as asked for
    QString qtFamily;  // what draws it
};

class PW_PLATFORM_API Font : public gfx::Entry {
public:
    std::shared_ptr<FontFamily> family;
    float emSize = 0;
    int32_t style = 0;  // bold 1, italic 2, underline 4, strikeout 8
    Unit unit = Unit::Point;
    // The em size in pixels before the world transform: a World font
    // scales with the page transform (pagePixels per unit), the others
    // have their own size at 96 DPI.
    qreal pixelSize(qreal pagePixels) const;
    // At scale times that size, rounded to whole pixels there (scale: what
    // the world transform makes of it). Kept from the last call, so that
    // Qt finds its font engine again instead of matching the family anew
    // on every drawing call.
    QFont qtFont(qreal pagePixels, qreal scale = 1) const;

private:
    struct Made {
        std::mutex mutex;
        qreal pagePixels = -1, scale = -1;
        QFont font;
        Made() = default;
        Made(const Made&) {}  // a copy makes its own
        Made& operator=(const Made&) { return *this; }
    };
    mutable Made made_;
};

class PW_PLATFORM_API StringFormat : public gfx::Entry {
public:
    uint32_t flags = 0;
    int32_t language = 0;
    int32_t alignment = 0;      // near 0, centre 1, far 2
    int32_t lineAlignment = 0;  // the same
    int32_t trimming = 1;       // none 0, character, word, ellipsis character, word, path 5
    int32_t hotkeyPrefix = 0;   // none 0, show 1, hide 2
    float firstTabOffset = 0;
    std::vector<float> tabStops;
    int32_t digitLanguage = 0;
    int32_t digitMethod = 0;  // user 0, none, national, traditional 3
    bool endPadding = true;   // the typographic format has none
};

PW_PLATFORM_API std::shared_ptr<Font> findFont(Handle h);

// The installed family a face name draws with; empty when none.
PW_PLATFORM_API QString resolveFamily(const QString& name);

// The installed font collection (collection 0 is the same); its families
// are the installed families, listed as new family handles the caller
// deletes: found of them, at most families.size().
PW_PLATFORM_API Status newInstalledFontCollection(Handle& collection);
PW_PLATFORM_API Status getFontCollectionFamilyCount(Handle collection, int32_t& count);
PW_PLATFORM_API Status getFontCollectionFamilyList(Handle collection, std::span<Handle> families, int32_t& found);

PW_PLATFORM_API Status createFontFamilyFromName(const QString& name, Handle collection, Handle& family);
PW_PLATFORM_API Status getGenericFontFamilySansSerif(Handle& family);
PW_PLATFORM_API Status getGenericFontFamilySerif(Handle& family);
PW_PLATFORM_API Status getGenericFontFamilyMonospace(Handle& family);
PW_PLATFORM_API Status getFamilyName(Handle family, QString& name);
PW_PLATFORM_API Status cloneFontFamily(Handle family, Handle& clone);
PW_PLATFORM_API Status deleteFontFamily(Handle family);

// A family's metrics in design units, read from the font file of the
// style through its OS/2 and hhea tables: the em, the cell above and below
// the baseline (Windows ascent and descent) and the line spacing (the
// larger of the cell and the horizontal header's line, gap included).
struct DesignMetrics {
    uint16_t emHeight = 0, cellAscent = 0, cellDescent = 0, lineSpacing = 0;
};
PW_PLATFORM_API Status getDesignMetrics(Handle family, int32_t style, DesignMetrics& metrics);
// Every style of an installed family draws (Qt makes bold and italic when
// the file has none); styles are the bits 0 to 15.
PW_PLATFORM_API Status isStyleAvailable(Handle family, int32_t style, bool& available);

PW_PLATFORM_API Status createFont(Handle family, float emSize, int32_t style, Unit unit, Handle& font);
// Fonts from and to GDI's logical font records. A negative height is the
// em size in pixels, a positive one the cell height; the font's unit is
// World. A face that is not installed falls back to the sans-serif family,
// as GDI's font mapper always finds a face.
PW_PLATFORM_API Status createFontFromLogfont(const gdi::LogFont& logFont, Handle& font);
PW_PLATFORM_API Status createFontFromDC(Handle dc, Handle& font);
// The record of a font as drawn on the graphics (its em size in device
// pixels, as a negative height).
PW_PLATFORM_API Status getLogFont(Handle font, Handle graphics, gdi::LogFont& logFont);
// The line spacing of a font: in pixels at dpi (world and pixel units
// count as pixels), or in the world units of a graphics.
PW_PLATFORM_API Status getFontHeightGivenDPI(Handle font, float dpi, float& height);
PW_PLATFORM_API Status getFontHeight(Handle font, Handle graphics, float& height);
PW_PLATFORM_API Status getFontSize(Handle font, float& size);
PW_PLATFORM_API Status getFontStyle(Handle font, int32_t& style);
PW_PLATFORM_API Status getFontUnit(Handle font, Unit& unit);
PW_PLATFORM_API Status getFamily(Handle font, Handle& family);
PW_PLATFORM_API Status cloneFont(Handle font, Handle& clone);
PW_PLATFORM_API Status deleteFont(Handle font);

PW_PLATFORM_API Status createStringFormat(uint32_t flags, int32_t language, Handle& format);
// New formats with GDI+'s generic settings: default (no flags, character
// trimming) and typographic (NoFitBlackBox | LineLimit | NoClip, no
// trimming).
PW_PLATFORM_API Status stringFormatGetGenericDefault(Handle& format);
PW_PLATFORM_API Status stringFormatGetGenericTypographic(Handle& format);
PW_PLATFORM_API Status setStringFormatAlign(Handle format, int32_t alignment);
PW_PLATFORM_API Status getStringFormatAlign(Handle format, int32_t& alignment);
PW_PLATFORM_API Status setStringFormatLineAlign(Handle format, int32_t alignment);
PW_PLATFORM_API Status getStringFormatLineAlign(Handle format, int32_t& alignment);
PW_PLATFORM_API Status setStringFormatTrimming(Handle format, int32_t trimming);
PW_PLATFORM_API Status getStringFormatTrimming(Handle format, int32_t& trimming);
PW_PLATFORM_API Status setStringFormatHotkeyPrefix(Handle format, int32_t prefix);
PW_PLATFORM_API Status getStringFormatHotkeyPrefix(Handle format, int32_t& prefix);
PW_PLATFORM_API Status setStringFormatDigitSubstitution(Handle format, int32_t language, int32_t method);
PW_PLATFORM_API Status getStringFormatDigitSubstitution(Handle format, int32_t& language, int32_t& method);
// Tab stops: the first offset, then each stop's distance from the last.
PW_PLATFORM_API Status setStringFormatTabStops(Handle format, float firstTabOffset, std::span<const float> stops);
PW_PLATFORM_API Status getStringFormatTabStopCount(Handle format, int32_t& count);
// The first stops.size() stops; more than the format holds answers 2.
PW_PLATFORM_API Status getStringFormatTabStops(Handle format, float& firstTabOffset, std::span<float> stops);
// No call sets measurable character ranges: always 0.
PW_PLATFORM_API Status getStringFormatMeasurableCharacterRangeCount(Handle format, int32_t& count);
PW_PLATFORM_API Status setStringFormatFlags(Handle format, uint32_t flags);
PW_PLATFORM_API Status getStringFormatFlags(Handle format, uint32_t& flags);
PW_PLATFORM_API Status cloneStringFormat(Handle format, Handle& clone);
PW_PLATFORM_API Status deleteStringFormat(Handle format);

// Text through the one layout of TextLayout.h, in a layout rectangle in
// world units (a width or height of 0 is not limited that way). length −1:
// the text up to its first zero character; a length past the text answers
// 2. format 0: the default format.
PW_PLATFORM_API Status drawString(Handle graphics, const QString& text, int32_t length, Handle font,
                                  const RectF& layoutRect, Handle format, Handle brush);
// The box drawString would draw in, in world units, with the characters
// that fit and the lines filled.
PW_PLATFORM_API Status measureString(Handle graphics, const QString& text, int32_t length, Handle font,
                                     const RectF& layoutRect, Handle format, RectF& boundingBox,
                                     int32_t* codepointsFitted = nullptr, int32_t* linesFilled = nullptr);

// Driver-string options.
namespace driverflag {
constexpr int32_t kCmapLookup = 1;       // the text is characters, not glyph indices
constexpr int32_t kVertical = 2;         // upright glyphs one below the other
constexpr int32_t kRealizedAdvance = 4;  // one position, the glyphs' own advances after it (vertical: a line each)
constexpr int32_t kLimitSubpixel = 8;
}  // namespace driverflag
// Glyphs at positions (baseline origins, world units): one position per
// glyph, or the first only with kRealizedAdvance; fewer answers 2. matrix
// (0: none) transforms the glyphs on top of the world transform.
PW_PLATFORM_API Status drawDriverString(Handle graphics, const QString& text, int32_t length, Handle font, Handle brush,
                                        std::span<const PointF> positions, int32_t flags, Handle matrix);

}  // namespace pw::gdip
