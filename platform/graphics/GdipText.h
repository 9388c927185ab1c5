#pragma once
// GDI+ font families, fonts, string formats and DrawString. The Chinese
// face names the system uses map onto the CJK faces installed with the
// program: "宋体", "新宋体", "仿宋" and "楷体" (and their Latin names) onto
// "Noto Serif CJK SC"; "黑体" and "微软雅黑" onto "Noto Sans CJK SC". Other
// names must be installed families (case ignored), else FontFamilyNotFound
// (14). Text needs a QGuiApplication (the fonts come from the platform).

#include "platform/Api.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipTypes.h"

#include <QFont>
#include <QString>

#include <mutex>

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
    // Kept from the last call, so that Qt finds its font engine again
    // instead of matching the family anew on every drawing call.
    QFont qtFont(qreal pagePixels) const;

private:
    struct Made {
        std::mutex mutex;
        qreal pagePixels = -1;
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
    int32_t alignment = 0;
    int32_t lineAlignment = 0;
};

PW_PLATFORM_API std::shared_ptr<Font> findFont(Handle h);

// The installed family a face name draws with; empty when none.
PW_PLATFORM_API QString resolveFamily(const QString& name);

PW_PLATFORM_API Status createFontFamilyFromName(const QString& name, Handle collection, Handle& family);
PW_PLATFORM_API Status getGenericFontFamilySansSerif(Handle& family);
PW_PLATFORM_API Status getGenericFontFamilySerif(Handle& family);
PW_PLATFORM_API Status getGenericFontFamilyMonospace(Handle& family);
PW_PLATFORM_API Status getFamilyName(Handle family, QString& name);
PW_PLATFORM_API Status cloneFontFamily(Handle family, Handle& clone);
PW_PLATFORM_API Status deleteFontFamily(Handle family);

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
PW_PLATFORM_API Status getFontSize(Handle font, float& size);
PW_PLATFORM_API Status getFontStyle(Handle font, int32_t& style);
PW_PLATFORM_API Status getFontUnit(Handle font, Unit& unit);
PW_PLATFORM_API Status getFamily(Handle font, Handle& family);
PW_PLATFORM_API Status cloneFont(Handle font, Handle& clone);
PW_PLATFORM_API Status deleteFont(Handle font);

PW_PLATFORM_API Status createStringFormat(uint32_t flags, int32_t language, Handle& format);
// New formats with GDI+'s generic settings: default (no flags) and
// typographic (NoFitBlackBox | LineLimit | NoClip).
PW_PLATFORM_API Status stringFormatGetGenericDefault(Handle& format);
PW_PLATFORM_API Status stringFormatGetGenericTypographic(Handle& format);
PW_PLATFORM_API Status setStringFormatAlign(Handle format, int32_t alignment);
PW_PLATFORM_API Status getStringFormatAlign(Handle format, int32_t& alignment);
PW_PLATFORM_API Status setStringFormatLineAlign(Handle format, int32_t alignment);
PW_PLATFORM_API Status getStringFormatLineAlign(Handle format, int32_t& alignment);
PW_PLATFORM_API Status setStringFormatFlags(Handle format, uint32_t flags);
PW_PLATFORM_API Status getStringFormatFlags(Handle format, uint32_t& flags);
PW_PLATFORM_API Status cloneStringFormat(Handle format, Handle& clone);
PW_PLATFORM_API Status deleteStringFormat(Handle format);

// length −1: the whole text; format 0: the default format.
PW_PLATFORM_API Status drawString(Handle graphics, const QString& text, int32_t length, Handle font,
                                  const RectF& layoutRect, Handle format, Handle brush);

}  // namespace pw::gdip
