#pragma once
// The plain records of the graphics library, with the memory layouts of the
// Win32 and GDI+ structures they stand for. Late-bound callers carry them in
// a Variant of kind Record (see RecordBinding.h); typed callers use them as
// they are.
//
//   record   bytes  fields
//   POINT        8  X, Y          int32
//   PointF       8  X, Y          float
//   size         8  CX, CY        int32 (width, height)
//   SIZEF        8  CX, CY        float
//   RECT        16  Left, Top, Right, Bottom   int32
//   RECTF       16  Left, Top, Right, Bottom   float
//   Clsid       16  Data1 uint32, Data2 uint16, Data3 uint16, Data4 8 bytes
//   ColorPalette 1032  flags uint32, Count uint32, Entries 256 × ARGB int32
//   ColorMatrix  100  m: 5 × 5 float, m[row][column]; a colour is the row
//                     vector (r, g, b, a, 1) in 0–1
//   ColorMap       8  oldColor, newColor  ARGB int32
//   BitmapData   Width, Height int32, stride int32, PixelFormat int32,
//                Scan0 (a real pointer to the locked rows, valid until the
//                unlock; never an integer), Reserved int32
//
// RECT and RECTF are read in two forms, named member by member: origin-size
// (left, top, width, height; the GDI+ Rect layout) or edge form (left, top,
// right, bottom; the Win32 RECT layout).

#include "paintwell/Api.h"
#include "platform/Variant.h"

#include <array>
#include <cstdint>
#include <memory>

namespace paintwell {

// A record as a Variant: the record's type name tells which it is.
template <class R>
struct RecordValue final : pw::Record {
    R value;
};

template <class R>
pw::Variant recordVariant(const R& r)
{
    auto carried = std::make_shared<RecordValue<R>>();
    carried->typeName = QString::fromUtf16(R::kTypeName);
    carried->value = r;
    return pw::Variant(std::shared_ptr<const pw::Record>(std::move(carried)));
}

// The record a Variant carries; another kind or another record raises 13.
template <class R>
R recordFrom(const pw::Variant& v)
{
    if (v.type() != pw::vt::Record) pw::raise(pw::err::kTypeMismatch);
    std::shared_ptr<const pw::Record> carried = v.record();
    if (!carried || carried->typeName != QStringView(R::kTypeName)) pw::raise(pw::err::kTypeMismatch);
    return static_cast<const RecordValue<R>&>(*carried).value;
}

// Each record converts to its Variant, so typed members returning records
// bind like any other member.
#define PAINTWELL_RECORD(name)                                    \
    static constexpr const char16_t* kTypeName = u"" #name;       \
    operator pw::Variant() const { return recordVariant(*this); } \
    friend bool operator==(const name&, const name&) = default;

struct PAINTWELL_API POINT {
    PAINTWELL_RECORD(POINT)
    int32_t X = 0, Y = 0;
};

struct PAINTWELL_API PointF {
    PAINTWELL_RECORD(PointF)
    float X = 0, Y = 0;
};

struct PAINTWELL_API size {
    PAINTWELL_RECORD(size)
    int32_t CX = 0, CY = 0;
};

struct PAINTWELL_API SIZEF {
    PAINTWELL_RECORD(SIZEF)
    float CX = 0, CY = 0;
};

struct PAINTWELL_API RECT {
    PAINTWELL_RECORD(RECT)
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct PAINTWELL_API RECTF {
    PAINTWELL_RECORD(RECTF)
    float Left = 0, Top = 0, Right = 0, Bottom = 0;
};

struct PAINTWELL_API Clsid {
    PAINTWELL_RECORD(Clsid)
    uint32_t Data1 = 0;
    uint16_t Data2 = 0, Data3 = 0;
    std::array<uint8_t, 8> Data4{};
};

struct PAINTWELL_API ColorPalette {
    PAINTWELL_RECORD(ColorPalette)
    uint32_t flags = 0;
    uint32_t Count = 0;
    std::array<int32_t, 256> Entries{};
};

struct PAINTWELL_API ColorMatrix {
    PAINTWELL_RECORD(ColorMatrix)
    std::array<std::array<float, 5>, 5> m{};
};

struct PAINTWELL_API ColorMap {
    PAINTWELL_RECORD(ColorMap)
    int32_t oldColor = 0, newColor = 0;
};

struct PAINTWELL_API BitmapData {
    PAINTWELL_RECORD(BitmapData)
    int32_t Width = 0, Height = 0, stride = 0, PixelFormat = 0;
    uint8_t* Scan0 = nullptr;
    int32_t Reserved = 0;
};

// GDI's logical-font records. The face name ends at its first NUL: code
// page 936 bytes in LOGFONTA, UTF-16 code units as little-endian bytes in
// LOGFONTW; the last byte of each is never written.
#define PAINTWELL_LOGFONT_FIELDS                                                                                    \
    int32_t lfHeight = 0, lfWidth = 0, lfEscapement = 0, lfOrientation = 0, lfWeight = 0;                           \
    uint8_t lfItalic = 0, lfUnderline = 0, lfStrikeOut = 0, lfCharSet = 0, lfOutPrecision = 0, lfClipPrecision = 0, \
            lfQuality = 0, lfPitchAndFamily = 0;

struct PAINTWELL_API LOGFONTA {
    PAINTWELL_RECORD(LOGFONTA)
    PAINTWELL_LOGFONT_FIELDS
    std::array<uint8_t, 33> lfFaceName{};
};

struct PAINTWELL_API LOGFONTW {
    PAINTWELL_RECORD(LOGFONTW)
    PAINTWELL_LOGFONT_FIELDS
    std::array<uint8_t, 65> lfFaceName{};
};
#undef PAINTWELL_LOGFONT_FIELDS

static_assert(sizeof(POINT) == 8 && sizeof(PointF) == 8 && sizeof(size) == 8 && sizeof(SIZEF) == 8);
static_assert(sizeof(RECT) == 16 && sizeof(RECTF) == 16 && sizeof(Clsid) == 16);
static_assert(sizeof(ColorPalette) == 1032 && sizeof(ColorMatrix) == 100 && sizeof(ColorMap) == 8);

#undef PAINTWELL_RECORD

}  // namespace paintwell
