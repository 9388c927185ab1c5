#include "platform/graphics/Metafile.h"

#include "platform/Cp936.h"
#include "platform/graphics/EmfPlus.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiText.h"
#include "platform/graphics/GdipImage.h"  // kMaxPixelBytes

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QRegion>
#include <QStringList>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pw::gfx {

// Its own namespace: the layer is built as one unit, beside other files' helpers.
namespace metafileplay {
namespace {

// ---------------------------------------------------------------- bytes

// A span of the file; every read is checked against it and answers 0 past
// its end, so a reader that checked the size first never needs to check
// again, and one that did not reads nothing it should not.
struct Bytes {
    const uchar* data = nullptr;
    qint64 size = 0;

    bool has(qint64 offset, qint64 count) const
    {
        return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
    }
    uint32_t u32(qint64 at) const { return has(at, 4) ? qFromLittleEndian<uint32_t>(data + at) : 0; }
    int32_t i32(qint64 at) const { return int32_t(u32(at)); }
    uint16_t u16(qint64 at) const { return has(at, 2) ? qFromLittleEndian<uint16_t>(data + at) : 0; }
    int16_t i16(qint64 at) const { return int16_t(u16(at)); }
    uint8_t u8(qint64 at) const { return has(at, 1) ? data[at] : 0; }
    float f32(qint64 at) const
    {
        const uint32_t bits = u32(at);
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    Bytes sub(qint64 at, qint64 count) const { return has(at, count) ? Bytes{data + at, count} : Bytes{}; }
};

QRgb colourOf(uint32_t colorRef) { return qRgb(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF); }

// ---------------------------------------------------------------- headers
//
// EMF header record (little-endian), as readMetafile checks it:
//
//   OFFSET SIZE DESCRIPTION                               CHECKED
//        0    4 record type 1                             = 1
//        4    4 record size                               ≥ 88, ≤ the bytes, multiple of 4
//        8   16 bounds (device pixels)                    not read
//       24   16 frame: left, top, right, bottom (0.01 mm) right > left, bottom > top
//       40    4 signature " EMF"                          = 0x464D4520
//       44    8 version, file size                        not read
//       52    4 record count                              not read (records are read while they hold)
//       56    2 object table slots                        as given
//       72    8 reference device in pixels                ≥ 1, else 96 DPI
//       80    8 reference device in millimetres           ≥ 1, else 96 DPI
//
// WMF: an optional placeable header, then the metafile header:
//
//   placeable (22 bytes)
//        0    4 key D7 CD C6 9A
//        6    8 box: left, top, right, bottom (16-bit, logical units)
//       14    2 logical units per inch                    0 taken as 96
//       16    6 reserved, checksum                        not read
//   metafile header (18 bytes)
//        0    2 type: 1 memory, 2 disk                    1 or 2
//        2    2 header size in 16-bit words               = 9
//        4    2 version                                   not read
//        6    4 file size in words                        not read
//       10    2 object table slots                        as given
//       12    6 largest record, parameters                not read
//
// A WMF without the placeable header takes its frame from its first
// window origin and extent records.

constexpr uint32_t kEmfSignature = 0x464D4520;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr int kWmfSetWindowOrg = 0x020B, kWmfSetWindowExt = 0x020C;
// Lengths of lines and glyphs in the frame's pixels are held to this.
constexpr int kMaxSide = 16384;
// The frame in reference-device pixels: regions are made scan line by scan
// line in them, so a side of the frame bounds that work. A0 at 2400 DPI is
// 80,000 pixels across.
constexpr double kMaxFrameSide = double(1 << 18), kMaxFrameReach = double(1 << 28);
// The picture at its own size (what the pixel calls and a picture's own
// image show) stays within the pixel limit every picture keeps; one larger
// at its reference resolution has its own size at the finest resolution
// within that limit. Drawn at any other size it costs that size only.
constexpr double kMaxOwnSide = 4.0 * kMaxSide, kMaxOwnPixels = double(gdip::kMaxPixelBytes / 4);

// A length in whole pixels: the one rounding of the frame and the own size.
double wholePixels(double length) { return std::round(length); }

// Whether a picture of that size is drawn: renderMetafile's check, and the
// one every own size is made to pass.
bool drawableSize(QSize size)
{
    return !size.isEmpty() && size.width() <= kMaxOwnSide && size.height() <= kMaxOwnSide &&
           qint64(size.width()) * size.height() <= qint64(kMaxOwnPixels);
}

// The own size of a frame of width × height pixels; false when the frame
// is less than a pixel either way.
bool sizeFromFrame(Metafile& m, double width, double height)
{
    if (!(wholePixels(width) >= 1 && wholePixels(height) >= 1)) return false;
    m.size = QSize(int(wholePixels(width)), int(wholePixels(height)));
    m.sizeScale = 1;
    if (drawableSize(m.size)) return true;
    // Past the limit once rounded: scaled, then rounded down, which keeps
    // it within (each side at most its share, so their product too).
    const double k = std::min({kMaxOwnSide / width, kMaxOwnSide / height, std::sqrt(kMaxOwnPixels / (width * height))});
    m.size = QSize(std::max(1, int(std::floor(width * k))), std::max(1, int(std::floor(height * k))));
    m.sizeScale = std::min(1.0, k);
    return true;
}

std::optional<Metafile> readEmf(const QByteArray& bytes)
{
    const Bytes b{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()};
    const uint32_t headerSize = b.u32(4);
    if (b.u32(0) != 1 || headerSize < 88 || headerSize % 4 || !b.has(0, headerSize) || b.u32(40) != kEmfSignature)
        return std::nullopt;
    Metafile m;
    m.enhanced = true;
    m.bytes = bytes;
    m.recordsAt = 0;  // the header is the first record
    m.handles = b.u16(56);
    const int32_t left = b.i32(24), top = b.i32(28), right = b.i32(32), bottom = b.i32(36);
    if (right <= left || bottom <= top) return std::nullopt;
    const int32_t devX = b.i32(72), devY = b.i32(76), mmX = b.i32(80), mmY = b.i32(84);
    if (devX >= 1 && devY >= 1 && mmX >= 1 && mmY >= 1) {
        m.dpiX = float(devX * 25.4 / mmX);
        m.dpiY = float(devY * 25.4 / mmY);
    }
    // The frame in reference-device pixels: 0.01 mm at the device's resolution.
    const double kx = m.dpiX / 2540.0, ky = m.dpiY / 2540.0;
    const double width = (double(right) - left) * kx, height = (double(bottom) - top) * ky;
    if (!(width <= kMaxFrameSide && height <= kMaxFrameSide && std::abs(left * kx) <= kMaxFrameReach &&
          std::abs(top * ky) <= kMaxFrameReach) ||
        !sizeFromFrame(m, width, height))
        return std::nullopt;
    // Whole pixels: 0.01 mm rarely lands on one, and a frame a fraction off
    // would move every line of the picture by a row at its own size.
    m.frame = QRectF(wholePixels(left * kx), wholePixels(top * ky), wholePixels(width), wholePixels(height));
    return m;
}

std::optional<Metafile> readWmf(const QByteArray& bytes)
{
    const Bytes b{reinterpret_cast<const uchar*>(bytes.constData()), bytes.size()};
    Metafile m;
    m.enhanced = false;
    m.bytes = bytes;
    qint64 at = 0;
    std::optional<QRectF> box;
    double unitsPerInch = 96;
    if (b.u32(0) == kPlaceableKey) {
        if (!b.has(0, 22)) return std::nullopt;
        const int left = b.i16(6), top = b.i16(8), right = b.i16(10), bottom = b.i16(12);
        box = QRectF(QPointF(std::min(left, right), std::min(top, bottom)),
                     QPointF(std::max(left, right), std::max(top, bottom)));
        if (b.u16(14)) unitsPerInch = b.u16(14);
        at = 22;
    }
    const uint16_t type = b.u16(at), headerWords = b.u16(at + 2);
    if (!b.has(at, 18) || (type != 1 && type != 2) || headerWords != 9) return std::nullopt;
    m.handles = b.u16(at + 10);
    m.recordsAt = at + 18;
    if (!box) {
        // The window the records set first is the picture.
        std::optional<QPointF> origin;
        std::optional<QSizeF> extent;
        for (qint64 r = m.recordsAt; b.has(r, 6) && !(origin && extent);) {
            const qint64 size = qint64(b.u32(r)) * 2;
            const uint16_t function = b.u16(r + 4);
            if (size < 6 || !b.has(r, size) || function == 0) break;
            if (size >= 10 && function == kWmfSetWindowOrg && !origin) origin = QPointF(b.i16(r + 8), b.i16(r + 6));
            if (size >= 10 && function == kWmfSetWindowExt && !extent) extent = QSizeF(b.i16(r + 8), b.i16(r + 6));
            r += size;
        }
        if (!extent) return std::nullopt;
        box = QRectF(origin.value_or(QPointF()), *extent).normalized();
    }
    m.frame = *box;
    if (box->width() <= 0 || box->height() <= 0) return std::nullopt;
    m.dpiX = m.dpiY = 96;
    if (!sizeFromFrame(m, box->width() * 96 / unitsPerInch, box->height() * 96 / unitsPerInch)) return std::nullopt;
    return m;
}

// ---------------------------------------------------------------- objects

enum class ObjectKind { None, Pen, Brush, Font, Palette, Region };

// Pen styles (low four bits), brush styles, hatch styles.
constexpr int kPsSolid = 0, kPsDash = 1, kPsDot = 2, kPsDashDot = 3, kPsDashDotDot = 4, kPsNull = 5;
constexpr int kBsSolid = 0, kBsNull = 1, kBsHatched = 2, kBsPattern = 3;

struct Object {
    ObjectKind kind = ObjectKind::None;
    int style = 0;     // pen or brush style
    double width = 0;  // pen width, logical units
    QRgb colour = 0xFF000000;
    int hatch = 0;
    QImage pattern;  // a pattern brush's picture
    gdi::LogFont font;
    QRegion region;  // device units
};

Object objectOf(ObjectKind kind)
{
    Object o;
    o.kind = kind;
    return o;
}

Object penOf(int style, double width, QRgb colour)
{
    Object o;
    o.kind = ObjectKind::Pen;
    o.style = style & 0xF;
    o.width = width;
    o.colour = colour;
    return o;
}

Object brushOf(int style, QRgb colour, int hatch = 0)
{
    Object o;
    o.kind = ObjectKind::Brush;
    o.style = style;
    o.colour = colour;
    o.hatch = hatch;
    return o;
}

Object fontOf(const gdi::LogFont& font)
{
    Object o;
    o.kind = ObjectKind::Font;
    o.font = font;
    return o;
}

// The stock objects a record names with the high bit set.
std::optional<Object> stockObject(uint32_t index)
{
    switch (index & 0x7FFFFFFF) {
        case 0: return brushOf(kBsSolid, qRgb(255, 255, 255));
        case 1: return brushOf(kBsSolid, qRgb(192, 192, 192));
        case 2: return brushOf(kBsSolid, qRgb(128, 128, 128));
        case 3: return brushOf(kBsSolid, qRgb(64, 64, 64));
        case 4: return brushOf(kBsSolid, qRgb(0, 0, 0));
        case 5: return brushOf(kBsNull, 0);
        case 6: return penOf(kPsSolid, 0, qRgb(255, 255, 255));
        case 7: return penOf(kPsSolid, 0, qRgb(0, 0, 0));
        case 8: return penOf(kPsNull, 0, 0);
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
        case 16:
        case 17: return fontOf(gdi::defaultUiFont());
        case 18: return brushOf(kBsSolid, qRgb(255, 255, 255));  // the DC brush
        case 19: return penOf(kPsSolid, 0, qRgb(0, 0, 0));       // the DC pen
        default: return std::nullopt;
    }
}

// ---------------------------------------------------------------- state

constexpr int kMmText = 1, kMmIsotropic = 7, kMmAnisotropic = 8;
constexpr uint32_t kTaUpdateCp = 1, kTaRight = 2, kTaCenter = 6, kTaBottom = 8, kTaBaseline = 24;
constexpr uint32_t kEtoOpaque = 2, kEtoClipped = 4;
constexpr uint8_t kSymbolCharset = 2;

// What a byte of the Symbol font stands for: Greek letters, signs of
// mathematics, arrows and the pieces of large brackets; 0 for a byte that
// stands for none (or a piece no character names).
char16_t symbolFontCharacter(uint8_t byte)
{
    // 0x20–0x7E: ASCII but for these.
    static constexpr std::pair<uint8_t, char16_t> kAscii[] = {
        {0x22, u'∀'}, {0x24, u'∃'}, {0x27, u'∋'}, {0x2A, u'∗'}, {0x2D, u'−'}, {0x40, u'≅'}, {0x41, u'Α'}, {0x42, u'Β'},
        {0x43, u'Χ'}, {0x44, u'Δ'}, {0x45, u'Ε'}, {0x46, u'Φ'}, {0x47, u'Γ'}, {0x48, u'Η'}, {0x49, u'Ι'}, {0x4A, u'ϑ'},
        {0x4B, u'Κ'}, {0x4C, u'Λ'}, {0x4D, u'Μ'}, {0x4E, u'Ν'}, {0x4F, u'Ο'}, {0x50, u'Π'}, {0x51, u'Θ'}, {0x52, u'Ρ'},
        {0x53, u'Σ'}, {0x54, u'Τ'}, {0x55, u'Υ'}, {0x56, u'ς'}, {0x57, u'Ω'}, {0x58, u'Ξ'}, {0x59, u'Ψ'}, {0x5A, u'Ζ'},
        {0x5C, u'∴'}, {0x5E, u'⊥'}, {0x60, 0},    {0x61, u'α'}, {0x62, u'β'}, {0x63, u'χ'}, {0x64, u'δ'}, {0x65, u'ε'},
        {0x66, u'φ'}, {0x67, u'γ'}, {0x68, u'η'}, {0x69, u'ι'}, {0x6A, u'ϕ'}, {0x6B, u'κ'}, {0x6C, u'λ'}, {0x6D, u'μ'},
        {0x6E, u'ν'}, {0x6F, u'ο'}, {0x70, u'π'}, {0x71, u'θ'}, {0x72, u'ρ'}, {0x73, u'σ'}, {0x74, u'τ'}, {0x75, u'υ'},
        {0x76, u'ϖ'}, {0x77, u'ω'}, {0x78, u'ξ'}, {0x79, u'ψ'}, {0x7A, u'ζ'}, {0x7E, u'∼'},
    };
    // 0xA0–0xFE in order.
    static constexpr char16_t kHigh[] =
        u"€ϒ′≤⁄∞ƒ♣♦♥♠↔←↑→↓°±″≥×∝∂•÷≠≡≈…⏐⎯↵"
        u"ℵℑℜ℘⊗⊕∅∩∪⊃⊇⊄⊂⊆∈∉∠∇®©™∏√⋅¬∧∨⇔⇐⇑⇒⇓"
        u"◊⟨®©™∑⎛⎜⎝⎡⎢⎣⎧⎨⎩⎪\0⟩∫⌠⎮⌡⎞⎟⎠⎤⎥⎦⎫⎬⎭";
    if (byte >= 0x20 && byte <= 0x7E) {
        for (const auto& [from, to] : kAscii)
            if (from == byte) return to;
        return byte;
    }
    static_assert(std::size(kHigh) == 0xFF - 0xA0 + 1);
    if (byte < 0xA0 || byte == 0xFF) return 0;
    return kHigh[byte - 0xA0];
}

// What a byte of Wingdings, Wingdings 2, Wingdings 3 or Webdings stands
// for: the character Unicode has for its glyph (most since Unicode 7.0).
// A row of each table is 16 bytes from the one its comment gives; \0 is a
// byte that stands for none (Wingdings' 0xFF, a logo; the bytes the others
// leave empty: 0x7F, and Wingdings 2 past 0xF9, Wingdings 3 past 0xF0).
constexpr char32_t kWingdings[] =
    U" 🖉✂✁👓🕭🕮🕯🕿✆🖂🖃📪📫📬📭"  // 20
    U"🗀🗁🗎🗏🗐🗄⌛🖮🖰🖲🖳🖴🖫🖬✇✍"  // 30
    U"🖎✌🖏👍👎☜☞☝☟🖐☺😐☹💣🕱🏳"  // 40
    U"🏱✈☼🌢❄🕆✞🕈✠✡☪☯🕉☸♈♉"  // 50
    U"♊♋♌♍♎♏♐♑♒♓🙰🙵⚫🔾◼🞏"  // 60
    U"🞐❑❒🞟⧫◆❖⬩⌧⮹⌘🏵🏶🙶🙷▯"  // 70
    U"🄋➀➁➂➃➄➅➆➇➈➉🄌➊➋➌➍"  // 80
    U"➎➏➐➑➒➓🙢🙠🙡🙣🙞🙜🙝🙟∙•"  // 90
    U"⬝⭘🞆🞈🞊🞋🔿▪🞎🟁🟅★🟋🟏🟓🟑"  // A0
    U"⯐⌖⯎⯏⯑✪✰🕐🕑🕒🕓🕔🕕🕖🕗🕘"  // B0
    U"🕙🕚🕛⮰⮱⮲⮳⮴⮵⮶⮷🙪🙫🙕🙔🙗"  // C0
    U"🙖🙐🙑🙒🙓⌫⌦⮘⮚⮙⮛⮈⮊⮉⮋🡨"  // D0
    U"🡪🡩🡫🡬🡭🡯🡮🡸🡺🡹🡻🡼🡽🡿🡾⇦"  // E0
    U"⇨⇧⇩⬄⇳⬁⬀⬃⬂🢬🢭🗶✓🗷🗹\0";  // F0
constexpr char32_t kWingdings2[] =
    U" 🖊🖋🖌🖍✄✀🕾🕽🗅🗆🗇🗈🗉🗊🗋"  // 20
    U"🗌🗍📋🗑🗔🖵🖶🖷🖸🖭🖯🖱🖒🖓🖘🖙"  // 30
    U"🖚🖛👈👉🖜🖝🖞🖟🖠🖡👆👇🖢🖣🖑🗴"  // 40
    U"🗸🗵☑⮽☒⮾⮿🛇⦸🙱🙴🙲🙳‽🙹🙺"  // 50
    U"🙻🙦🙤🙥🙧🙚🙘🙙🙛⓪①②③④⑤⑥"  // 60
    U"⑦⑧⑨⑩⓿❶❷❸❹❺❻❼❽❾❿\0"  // 70
    U"☉🌕☽☾⸿✝🕇🕜🕝🕞🕟🕠🕡🕢🕣🕤"  // 80
    U"🕥🕦🕧🙨🙩⋅🞄⦁●○🞅🞇🞉⊙⦿🞌"  // 90
    U"🞍◾■□🞑🞒🞓🞔▣🞕🞖🞗🞘⬩⬥◇"  // A0
    U"🞚◈🞛🞜🞝🞞⬪⬧◊🞠◖◗⯊⯋⯀⯁"  // B0
    U"⬟⯂⬣⬢⯃⯄🞡🞢🞣🞤🞥🞦🞧🞨🞩🞪"  // C0
    U"🞫🞬🞭🞮🞯🞰🞱🞲🞳🞴🞵🞶🞷🞸🞹🞺"  // D0
    U"🞻🞼🞽🞾🞿🟀🟂🟄🟆🟉🟊✶🟌🟎🟐🟒"  // E0
    U"✹🟃🟇✯🟍🟔⯌⯍※⁂\0\0\0\0\0\0";  // F0
constexpr char32_t kWingdings3[] =
    U" ⭠⭢⭡⭣⭦⭧⭩⭨⭰⭲⭱⭳⭶⭸⭻"  // 20
    U"⭽⭤⭥⭪⭬⭫⭭⭍⮠⮡⮢⮣⮤⮥⮦⮧"  // 30
    U"⮐⮑⮒⮓⮀⮃⭾⭿⮄⮆⮅⮇⮏⮍⮎⮌"  // 40
    U"⭮⭯⎋⌤⌃⌥␣⍽⇪⮸🢠🢡🢢🢣🢤🢥"  // 50
    U"🢦🢧🢨🢩🢪🢫🡐🡒🡑🡓🡔🡕🡗🡖🡘🡙"  // 60
    U"▲▼△▽◀▶◁▷◣◢◤◥🞀🞂🞁\0"  // 70
    U"🞃⯅⯆⯇⯈⮜⮞⮝⮟🠐🠒🠑🠓🠔🠖🠕"  // 80
    U"🠗🠘🠚🠙🠛🠜🠞🠝🠟🠀🠂🠁🠃🠄🠆🠅"  // 90
    U"🠇🠈🠊🠉🠋🠠🠢🠤🠦🠨🠪🠬🢜🢝🢞🢟"  // A0
    U"🠮🠰🠲🠴🠶🠸🠺🠹🠻🢘🢚🢙🢛🠼🠾🠽"  // B0
    U"🠿🡀🡂🡁🡃🡄🡆🡅🡇⮨⮩⮪⮫⮬⮭⮮"  // C0
    U"⮯🡠🡢🡡🡣🡤🡥🡧🡦🡰🡲🡱🡳🡴🡵🡷"  // D0
    U"🡶🢀🢂🢁🢃🢄🢅🢇🢆🢐🢒🢑🢓🢔🢖🢕"  // E0
    U"🢗\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";  // F0
constexpr char32_t kWebdings[] =
    U" 🕷🕸🕲🕶🏆🎖🖇🗨🗩🗰🗱🌶🎗🙾🙼"  // 20
    U"🗕🗖🗗⏴⏵⏶⏷⏪⏩⏮⏭⏸⏹⏺🗚🗳"  // 30
    U"🛠🏗🏘🏙🏚🏜🏭🏛🏠🏖🏝🛣🔍🏔👁👂"  // 40
    U"🏞🏕🛤🏟🛳🕬🕫🕨🔈🎔🎕🗬🙽🗭🗪🗫"  // 50
    U"⮔✔🚲⬜🛡📦🛱⬛🚑🛈🛩🛰🟈🕴⬤🛥"  // 60
    U"🚔🗘🗙❓🛲🚇🚍⛳⦸⊖🚭🗮⏐🗯🗲\0"  // 70
    U"🚹🚺🛉🛊🚼👽🏋⛷🏂🏌🏊🏄🏍🏎🚘🗠"  // 80
    U"🛢💰🏷💳👪🗡🗢🗣✯🖄🖅🖃🖆🖹🖺🖻"  // 90
    U"🕵🕰🖽🖾📋🗒🗓🕮📚🗞🗟🗃🗂🖼🎭🎜"  // A0
    U"🎘🎙🎧💿🎞📷🎟🎬📽📹📾📻🎚🎛📺💻"  // B0
    U"🖥🖦🖧🕹🎮🕻🕼📟🖁🖀🖨🖩🖿🖪🗜🔒"  // C0
    U"🔓🗝📥📤🕳🌣🌤🌥🌦☁🌨🌧🌩🌪🌬🌫"  // D0
    U"🌜🌡🛋🛏🍽🍸🛎🛍Ⓟ♿🛆🖈🎓🗤🗥🗦"  // E0
    U"🗧🛪🐿🐦🐟🐕🐈🙬🙮🙭🙯🗺🌍🌏🌎🕊";  // F0

// What a byte of a symbol font stands for, by the font's name (Symbol and
// the four above); 0 for none, and for any other font.
char32_t symbolFaceCharacter(const QString& face, uint8_t byte)
{
    static constexpr std::pair<const char*, const char32_t*> kFaces[] = {
        {"Wingdings", kWingdings}, {"Wingdings 2", kWingdings2}, {"Wingdings 3", kWingdings3}, {"Webdings", kWebdings}};
    static_assert(std::size(kWingdings) == 0xFF - 0x20 + 2 && std::size(kWingdings2) == std::size(kWingdings) &&
                  std::size(kWingdings3) == std::size(kWingdings) && std::size(kWebdings) == std::size(kWingdings));
    const QString name = face.trimmed();
    if (name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0) return symbolFontCharacter(byte);
    for (const auto& [known, codes] : kFaces)
        if (byte >= 0x20 && name.compare(QLatin1String(known), Qt::CaseInsensitive) == 0) return codes[byte - 0x20];
    return 0;
}
constexpr int kR2Black = 1, kR2Nop = 11, kR2XorPen = 7, kR2White = 16;
constexpr uint32_t kMaxRegionRects = 16384;
constexpr qsizetype kMaxTextChars = 4096;
// Saved states beyond this are refused: a file of nothing but saves would
// otherwise hold one copy of the state per eight bytes.
constexpr size_t kMaxSavedStates = 1024;

struct State {
    int mapMode = kMmText;
    QPointF windowOrigin, viewportOrigin;
    QSizeF windowExtent{1, 1}, viewportExtent{1, 1};
    QTransform world;
    Object pen = penOf(kPsSolid, 0, qRgb(0, 0, 0));
    Object brush = brushOf(kBsSolid, qRgb(255, 255, 255));
    Object font = fontOf(gdi::defaultUiFont());
    QRgb textColour = qRgb(0, 0, 0), backColour = qRgb(255, 255, 255);
    bool opaqueBack = true;
    bool winding = false;
    uint32_t textAlign = 0;
    int rop2 = 13;
    bool clockwise = false;
    std::optional<QRegion> clip;  // device units; none: the whole frame
    QPointF position;             // logical units
};

// ---------------------------------------------------------------- player

class Player {
public:
    // The frame onto target, on a painter whose transform is onDevice.
    Player(const Metafile& m, QPainter* p, const QRectF& target, const QTransform& onDevice) : m_(m), p_(p)
    {
        bytes_ = {reinterpret_cast<const uchar*>(m.bytes.constData()), m.bytes.size()};
        objects_.resize(std::max(m.handles, 1));
        const QRectF& f = m.frame;
        base_ = QTransform::fromTranslate(-f.x(), -f.y()) *
                QTransform::fromScale(target.width() / f.width(), target.height() / f.height()) *
                QTransform::fromTranslate(target.x(), target.y()) * onDevice;
        frameClip_ = f.toAlignedRect();
        if (!m.enhanced) {
            // The viewport is the frame; the records set the window onto it.
            s_.mapMode = kMmAnisotropic;
            s_.windowOrigin = s_.viewportOrigin = f.topLeft();
            s_.windowExtent = s_.viewportExtent = f.size();
        }
    }

    PlayCounts run()
    {
        begin();
        if (m_.enhanced)
            playEmf();
        else
            playWmf();
        p_->restore();
        return counts_;
    }

    // One EMF record (whole: the caller checked its size) onto the painter,
    // the state kept for the next; false when it does not hold.
    bool playOne(QPainter& painter, qint64 at)
    {
        p_ = &painter;
        begin();
        const int skippedBefore = counts_.skipped;
        const bool held = emfRecord(bytes_.u32(at), bytes_.sub(at, bytes_.u32(at + 4)));
        if (held && counts_.skipped == skippedBefore) ++counts_.played;
        p_->restore();
        p_ = nullptr;
        return held;
    }

    const PlayCounts& counts() const { return counts_; }

private:
    void begin()
    {
        p_->save();
        p_->setTransform(base_);
        p_->setRenderHint(QPainter::Antialiasing, false);
        p_->setRenderHint(QPainter::SmoothPixmapTransform, false);
        p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        clipDirty_ = true;
    }

    // ------------------------------------------------ mapping

    QTransform toDevice() const
    {
        double sx = 1, sy = 1;
        const double dx = m_.dpiX, dy = m_.dpiY;
        switch (s_.mapMode) {
            case 2: sx = dx / 254, sy = -dy / 254; break;    // 0.1 mm
            case 3: sx = dx / 2540, sy = -dy / 2540; break;  // 0.01 mm
            case 4: sx = dx / 100, sy = -dy / 100; break;    // 0.01 inch
            case 5: sx = dx / 1000, sy = -dy / 1000; break;  // 0.001 inch
            case 6: sx = dx / 1440, sy = -dy / 1440; break;  // twips
            case kMmIsotropic:
            case kMmAnisotropic:
                if (s_.windowExtent.width() != 0) sx = s_.viewportExtent.width() / s_.windowExtent.width();
                if (s_.windowExtent.height() != 0) sy = s_.viewportExtent.height() / s_.windowExtent.height();
                if (s_.mapMode == kMmIsotropic) {
                    const double k = std::min(std::abs(sx), std::abs(sy));
                    sx = std::copysign(k, sx), sy = std::copysign(k, sy);
                }
                break;
            default: break;
        }
        return s_.world * QTransform::fromTranslate(-s_.windowOrigin.x(), -s_.windowOrigin.y()) *
               QTransform::fromScale(sx, sy) * QTransform::fromTranslate(s_.viewportOrigin.x(), s_.viewportOrigin.y());
    }

    double deviceScale() const { return std::sqrt(std::abs(toDevice().determinant())); }

    QRect deviceRect(const QRectF& logical) const
    {
        const QRectF r = toDevice().mapRect(logical.normalized());
        return QRect(QPoint(int(std::lround(r.left())), int(std::lround(r.top()))),
                     QPoint(int(std::lround(r.right())) - 1, int(std::lround(r.bottom())) - 1));
    }

    // ------------------------------------------------ drawing

    void applyClip()
    {
        if (!clipDirty_) return;
        clipDirty_ = false;
        p_->setTransform(base_);
        p_->setClipRect(frameClip_);
        if (s_.clip) p_->setClipRegion(*s_.clip, Qt::IntersectClip);
    }

    bool ropDraws()
    {
        if (s_.rop2 == kR2Nop) return false;
        p_->setCompositionMode(s_.rop2 == kR2XorPen ? QPainter::RasterOp_SourceXorDestination
                                                   : QPainter::CompositionMode_SourceOver);
        return true;
    }

    QRgb ropColour(QRgb colour) const
    {
        return s_.rop2 == kR2Black ? qRgb(0, 0, 0) : s_.rop2 == kR2White ? qRgb(255, 255, 255) : colour;
    }

    QBrush qtBrush() const
    {
        const Object& b = s_.brush;
        if (b.style == kBsHatched) {
            static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                         Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
            return QBrush(ropColour(b.colour), hatches[std::clamp(b.hatch, 0, 5)]);
        }
        if (b.style == kBsPattern && !b.pattern.isNull()) return QBrush(b.pattern);
        return QBrush(ropColour(b.colour));
    }

    QPen qtPen() const
    {
        const Object& pen = s_.pen;
        QPen q(ropColour(pen.colour));
        // The width in the frame's pixels (the painter's units), and in the
        // painter's device pixels.
        const double width = pen.width * deviceScale(), shown = width * std::sqrt(std::abs(base_.determinant()));
        if (pen.width <= 0) {
            q.setWidth(0);  // one pixel at any size
        } else if (!(shown >= 1)) {
            // Thinner than a device pixel: one pixel wide, its colour's
            // alpha scaled by the share of the pixel the line covers (but
            // under XOR, where alpha means nothing).
            q.setWidth(0);
            if (shown > 0 && s_.rop2 != kR2XorPen) {
                QColor colour = q.color();
                colour.setAlphaF(float(colour.alphaF() * shown));
                q.setColor(colour);
            }
        } else {
            // No line is wider than the largest picture is high.
            q.setWidthF(std::min(width, double(kMaxSide)));
            q.setCapStyle(Qt::RoundCap);
            q.setJoinStyle(Qt::RoundJoin);
        }
        switch (pen.style) {
            case kPsDash: q.setStyle(Qt::DashLine); break;
            case kPsDot: q.setStyle(Qt::DotLine); break;
            case kPsDashDot: q.setStyle(Qt::DashDotLine); break;
            case kPsDashDotDot: q.setStyle(Qt::DashDotDotLine); break;
            default: break;
        }
        return q;
    }

    // A shape given in logical units: filled with the brush, outlined with
    // the pen; inside a path bracket it joins the path instead.
    void draw(const QPainterPath& logical, bool fill, bool stroke)
    {
        QPainterPath device = toDevice().map(logical);
        if (inPath_) {
            path_.addPath(device);
            return;
        }
        paint(device, fill, stroke);
    }

    void paint(QPainterPath device, bool fill, bool stroke)
    {
        applyClip();
        if (!ropDraws()) return;
        device.setFillRule(s_.winding ? Qt::WindingFill : Qt::OddEvenFill);
        p_->setBackground(QColor(s_.backColour));
        p_->setBackgroundMode(s_.opaqueBack ? Qt::OpaqueMode : Qt::TransparentMode);
        if (fill && s_.brush.style != kBsNull) {
            p_->setPen(Qt::NoPen);
            p_->setBrush(qtBrush());
            p_->drawPath(device);
        }
        if (stroke && s_.pen.style != kPsNull) {
            p_->setBrush(Qt::NoBrush);
            p_->setPen(qtPen());
            p_->drawPath(device);
        }
    }

    // A line from the current position through the points, which it moves
    // to the last one.
    void lineOnFrom(std::span<const QPointF> points, bool bezier)
    {
        if (points.empty()) return;
        if (inPath_) {
            const QTransform t = toDevice();
            if (path_.elementCount() == 0) path_.moveTo(t.map(s_.position));
            addSegments(path_, t, points, bezier);
        } else {
            QPainterPath logical(s_.position);
            addSegments(logical, QTransform(), points, bezier);
            paint(toDevice().map(logical), false, true);
        }
        s_.position = points.back();
    }

    static void addSegments(QPainterPath& path, const QTransform& t, std::span<const QPointF> points, bool bezier)
    {
        if (!bezier) {
            for (const QPointF& q : points) path.lineTo(t.map(q));
            return;
        }
        for (size_t i = 0; i + 2 < points.size(); i += 3)
            path.cubicTo(t.map(points[i]), t.map(points[i + 1]), t.map(points[i + 2]));
    }

    void polyline(std::span<const QPointF> points)
    {
        if (points.size() < 2) return;
        QPainterPath path(points[0]);
        for (size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
        draw(path, false, true);
    }

    void polygons(const std::vector<std::vector<QPointF>>& figures)
    {
        QPainterPath path;
        for (const auto& figure : figures) {
            if (figure.size() < 2) continue;
            path.moveTo(figure[0]);
            for (size_t i = 1; i < figure.size(); ++i) path.lineTo(figure[i]);
            path.closeSubpath();
        }
        draw(path, true, true);
    }

    void polyBezier(std::span<const QPointF> points)
    {
        if (points.size() < 4) return;
        QPainterPath path(points[0]);
        addSegments(path, QTransform(), points.subspan(1), true);
        draw(path, false, true);
    }

    enum class ArcKind { Arc, Chord, Pie };

    // The parametric angle of the ellipse's point on the ray from its centre
    // through q, in degrees counterclockwise as seen.
    static double rayAngle(const QRectF& box, const QPointF& q)
    {
        const QPointF c = box.center();
        return std::atan2((c.y() - q.y()) / (box.height() / 2), (q.x() - c.x()) / (box.width() / 2)) * 180 / M_PI;
    }

    void arc(const QRectF& given, QPointF start, QPointF end, ArcKind kind)
    {
        const QRectF box = given.normalized();
        if (box.width() <= 0 || box.height() <= 0) return;
        const double a = rayAngle(box, start), b = rayAngle(box, end);
        double sweep = s_.clockwise ? -std::fmod(a - b + 720, 360.0) : std::fmod(b - a + 720, 360.0);
        if (sweep == 0) sweep = s_.clockwise ? -360 : 360;
        QPainterPath path;
        if (kind == ArcKind::Pie) {
            path.moveTo(box.center());
            path.arcTo(box, a, sweep);
        } else {
            path.arcMoveTo(box, a);
            path.arcTo(box, a, sweep);
        }
        if (kind != ArcKind::Arc) path.closeSubpath();
        draw(path, kind != ArcKind::Arc, true);
    }

    void roundRect(const QRectF& box, QSizeF corner)
    {
        QPainterPath path;
        path.addRoundedRect(box.normalized(), std::abs(corner.width()) / 2, std::abs(corner.height()) / 2);
        draw(path, true, true);
    }

    void ellipse(const QRectF& box)
    {
        QPainterPath path;
        path.addEllipse(box.normalized());
        draw(path, true, true);
    }

    void rectangle(const QRectF& box)
    {
        QPainterPath path;
        path.addRect(box.normalized());
        draw(path, true, true);
    }

    // One pixel of the painter's device, whatever the mapping: the one
    // under the reference pixel the point falls on (rounded, as GDI maps
    // points), not a logical unit's square, which a zoomed-out mapping
    // makes smaller than a pixel.
    void onePixel(QPointF logical, QRgb colour)
    {
        const QPointF reference = toDevice().map(logical);
        const QPointF at = base_.map(QPointF(std::round(reference.x()) + 0.5, std::round(reference.y()) + 0.5));
        if (!std::isfinite(at.x()) || !std::isfinite(at.y())) return;
        applyClip();
        p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p_->setTransform(QTransform());  // the clip stays where it was set
        p_->fillRect(QRectF(std::floor(at.x()), std::floor(at.y()), 1, 1), QColor(colour));
        p_->setTransform(base_);
    }

    void fillDevice(const QRectF& device, QRgb colour)
    {
        applyClip();
        p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p_->fillRect(device, QColor(colour));
    }

    // Text at the reference point, placed by the text alignment; dx, when
    // given, the advance after each character (logical units).
    void text(QPointF reference, const QString& given, uint32_t options, std::optional<QRectF> box,
              const std::vector<double>& dx)
    {
        // More characters than any picture shows on one line are not laid out.
        QString text = given.left(kMaxTextChars);
        applyClip();
        const QTransform t = toDevice();
        const bool updatesPosition = s_.textAlign & kTaUpdateCp;
        if (updatesPosition) reference = s_.position;
        if (box && (options & kEtoOpaque)) fillDevice(t.mapRect(box->normalized()), s_.backColour);
        if (text.isEmpty()) return;
        gdi::LogFont logFont = s_.font.font;
        const double scaleY = std::hypot(t.m12(), t.m22());
        QFont font = gdi::qtFont(logFont);
        const double height = std::abs(double(logFont.height == 0 ? 12 : logFont.height)) * scaleY;
        // No glyph taller than twice the picture: such a font shows nothing
        // whole, and laying it out costs far more than the picture.
        const double tallest = 2.0 * std::max(m_.frame.width(), m_.frame.height());
        font.setPixelSize(int(std::clamp(height, 1.0, std::min(tallest, double(kMaxSide)))));
        // One string a character given, as the advances count them.
        QStringList cells;
        if (logFont.charSet == kSymbolCharset) {
            cells = symbolText(text, font, logFont.faceName);
            text = cells.join(QString());
        } else {
            for (const QChar c : text) cells.push_back(QString(c));
        }
        const QFontMetricsF metrics(font);
        const double scaleX = std::hypot(t.m11(), t.m21());
        std::vector<double> advances;
        double width = 0;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const double advance = size_t(i) < dx.size() ? dx[size_t(i)] * scaleX : metrics.horizontalAdvance(cells[i]);
            advances.push_back(advance);
            width += advance;
        }
        if (dx.empty()) width = metrics.horizontalAdvance(text);
        const QPointF at = t.map(reference);
        double x = 0, baseline = metrics.ascent();
        const uint32_t horizontal = s_.textAlign & kTaCenter;
        if (horizontal == kTaCenter)
            x = -width / 2;
        else if (horizontal == kTaRight)
            x = -width;
        if ((s_.textAlign & kTaBaseline) == kTaBaseline)
            baseline = 0;
        else if (s_.textAlign & kTaBottom)
            baseline = -metrics.descent();
        p_->save();
        // The clip box is in logical units, as the opaque box: set before
        // the painter moves into the text's own frame.
        if (box && (options & kEtoClipped)) p_->setClipRect(t.mapRect(box->normalized()), Qt::IntersectClip);
        QTransform turn = QTransform::fromTranslate(at.x(), at.y());
        if (logFont.escapement) turn.rotate(-(logFont.escapement / 10.0));
        p_->setTransform(turn * base_);
        if (s_.opaqueBack)
            p_->fillRect(QRectF(x, baseline - metrics.ascent(), width, metrics.height()), QColor(s_.backColour));
        p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        p_->setFont(font);
        p_->setPen(QColor(s_.textColour));
        if (dx.empty()) {
            p_->drawText(QPointF(x, baseline), text);
        } else {
            for (qsizetype i = 0; i < cells.size(); ++i) {
                p_->drawText(QPointF(x, baseline), cells[i]);
                x += advances[size_t(i)];
            }
        }
        p_->restore();
        clipDirty_ = true;
        if (updatesPosition) s_.position = t.inverted().map(at + QPointF(horizontal ? 0 : width, 0));
    }

    QString decodeAnsi(const QByteArray& bytes) const
    {
        // The system's code page (936) unless the font names a Western set,
        // or a symbol font, whose bytes are its glyphs (symbolText).
        const uint8_t set = s_.font.font.charSet;
        return set == 0 || set == kSymbolCharset ? QString::fromLatin1(bytes) : pw::cp936::decode(bytes);
    }

    // Text in a symbol font, one string a character: byte for byte in the
    // font's symbol range (U+F000 + byte), as such a font expects. Where
    // the font drawn with lacks one (the named font is not installed, and
    // the fallback has no symbol range), a byte of Symbol, Wingdings (2, 3)
    // or Webdings becomes the character it stands for (symbolFaceCharacter);
    // other symbol fonts' stay in the symbol range.
    static QStringList symbolText(const QString& text, const QFont& font, const QString& face)
    {
        std::optional<QRawFont> raw;
        QStringList cells;
        for (const QChar c : text) {
            const char16_t code = c.unicode();
            if (code < 0x20 || code > 0xFF) {
                cells.push_back(QString(c));
                continue;
            }
            const QChar inRange(char16_t(0xF000 + code));
            char32_t meant = symbolFaceCharacter(face, uint8_t(code));
            if (meant && !raw) raw = QRawFont::fromFont(font);
            if (meant && raw->supportsCharacter(inRange)) meant = 0;
            cells.push_back(meant ? QString::fromUcs4(&meant, 1) : QString(inRange));
        }
        return cells;
    }

    // A device-independent bitmap as a picture; null when it does not
    // decode. It becomes a BMP file for Qt's reader, once its header has
    // shown that the bits it describes are there (RLE rows at most 256
    // pixels a byte), so a hostile header never sizes a picture its bytes
    // cannot fill.
    //
    //   OFFSET SIZE DESCRIPTION                 CHECKED
    //        0    4 header size                 40 … the bytes given
    //        4    4 width                       1 … 65535
    //        8    4 height (< 0: top-down)      |h| 1 … 65535
    //       14    2 bits per pixel              1, 4, 8, 16, 24, 32
    //       16    4 compression                 0 (none), 1/2 (RLE), 3 (bit fields)
    static QImage dib(Bytes info, Bytes bits)
    {
        const uint32_t headerSize = info.u32(0);
        const int64_t width = info.i32(4), height = std::abs(int64_t(info.i32(8)));
        const int bitCount = info.u16(14);
        const uint32_t compression = info.u32(16);
        if (headerSize < 40 || !info.has(0, headerSize) || width < 1 || width > 65535 || height < 1 || height > 65535)
            return {};
        if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
            return {};
        const int64_t stride = (width * bitCount + 31) / 32 * 4;
        if (compression == 0 || compression == 3) {
            if (stride * height > bits.size) return {};
        } else if (compression == 1 || compression == 2) {
            if (width * height > bits.size * 256) return {};
        } else {
            return {};
        }
        QByteArray file("BM", 2);
        file.resize(14);
        qToLittleEndian(uint32_t(14 + info.size + bits.size), file.data() + 2);
        qToLittleEndian(uint32_t(0), file.data() + 6);
        qToLittleEndian(uint32_t(14 + info.size), file.data() + 10);
        file.append(reinterpret_cast<const char*>(info.data), info.size);
        file.append(reinterpret_cast<const char*>(bits.data), bits.size);
        QImage picture;
        picture.loadFromData(file, "BMP");
        return picture.isNull() ? picture : picture.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

    // The source rectangle of the picture (its pixels, top-down) onto the
    // destination rectangle (logical units), by the raster operation.
    void blit(const QImage& picture, QRectF source, const QRectF& destination, uint32_t rop)
    {
        if (picture.isNull() || source.width() == 0 || source.height() == 0 || destination.width() == 0 ||
            destination.height() == 0)
            return;
        applyClip();
        const QTransform onto =
            QTransform::fromTranslate(-source.x(), -source.y()) *
            QTransform::fromScale(destination.width() / source.width(), destination.height() / source.height()) *
            QTransform::fromTranslate(destination.x(), destination.y()) * toDevice();
        p_->setTransform(onto * base_);
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (rop) {
            case 0x008800C6: mode = QPainter::RasterOp_SourceAndDestination; break;
            case 0x00EE0086: mode = QPainter::RasterOp_SourceOrDestination; break;
            case 0x00660046: mode = QPainter::RasterOp_SourceXorDestination; break;
            default: break;
        }
        if (mode != QPainter::CompositionMode_SourceOver) {
            // These read the device, which they take to be a white page: where
            // the page under the blit is still transparent it becomes white
            // first. A page not drawn on elsewhere stays transparent there.
            p_->setCompositionMode(QPainter::CompositionMode_DestinationOver);
            p_->fillRect(source, Qt::white);
        }
        p_->setCompositionMode(mode);
        p_->drawImage(source, picture, source);
        p_->setTransform(base_);
        p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // A blit without a source: the brush, black or white over the rectangle.
    void patternBlit(const QRectF& destination, uint32_t rop)
    {
        QPainterPath path;
        path.addRect(destination.normalized());
        const QPainterPath device = toDevice().map(path);
        applyClip();
        p_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        if (rop == 0x00000042)
            p_->fillPath(device, Qt::black);
        else if (rop == 0x00FF0062)
            p_->fillPath(device, Qt::white);
        else if (rop == 0x00F00021 && s_.brush.style != kBsNull)
            p_->fillPath(device, qtBrush());
        else
            ++counts_.skipped;
    }

    // ------------------------------------------------ state records

    void save()
    {
        if (saved_.size() >= kMaxSavedStates) {
            ++counts_.skipped;
            return;
        }
        saved_.push_back(s_);
    }

    // Negative: that many states back; positive: the state saved at that level.
    void restore(int32_t which)
    {
        const int64_t depth = int64_t(saved_.size());
        const int64_t level = which < 0 ? depth + which : int64_t(which) - 1;
        if (level < 0 || level >= depth) {
            ++counts_.skipped;
            return;
        }
        s_ = saved_[size_t(level)];
        saved_.resize(size_t(level));
        clipDirty_ = true;
    }

    void setClip(const QRegion& region, int mode)
    {
        const QRegion current = s_.clip.value_or(QRegion(frameClip_));
        switch (mode) {
            case 1: s_.clip = current & region; break;
            case 2: s_.clip = current | region; break;
            case 3: s_.clip = current ^ region; break;
            case 4: s_.clip = current - region; break;
            default: s_.clip = region; break;
        }
        clipDirty_ = true;
    }

    void intersectClip(const QRectF& logical) { setClip(QRegion(deviceRect(logical)), 1); }
    void excludeClip(const QRectF& logical) { setClip(QRegion(deviceRect(logical)), 4); }
    void offsetClip(QPointF logical)
    {
        if (!s_.clip) return;
        const QTransform t = toDevice();
        const QPointF d = t.map(logical) - t.map(QPointF());
        s_.clip->translate(int(std::lround(d.x())), int(std::lround(d.y())));
        clipDirty_ = true;
    }

    // A created object into its slot; false (counted) when there is none.
    bool store(uint32_t index, Object object)
    {
        if (index >= objects_.size()) {
            ++counts_.skipped;
            return false;
        }
        objects_[index] = std::move(object);
        return true;
    }

    void select(const Object& o)
    {
        switch (o.kind) {
            case ObjectKind::Pen: s_.pen = o; break;
            case ObjectKind::Brush: s_.brush = o; break;
            case ObjectKind::Font: s_.font = o; break;
            case ObjectKind::Region: setClip(o.region, 5); break;
            default: break;
        }
    }

    void selectIndex(uint32_t index)
    {
        if (index & 0x80000000u) {
            if (auto stock = stockObject(index)) return select(*stock);
        } else if (index < objects_.size() && objects_[index].kind != ObjectKind::None) {
            return select(objects_[index]);
        }
        ++counts_.skipped;
    }

    // ------------------------------------------------ EMF

    static std::vector<QPointF> points32(Bytes r, qint64 at, uint32_t count)
    {
        std::vector<QPointF> points(count);
        for (uint32_t i = 0; i < count; ++i) points[i] = QPointF(r.i32(at + 8 * i), r.i32(at + 8 * i + 4));
        return points;
    }

    static std::vector<QPointF> points16(Bytes r, qint64 at, uint32_t count)
    {
        std::vector<QPointF> points(count);
        for (uint32_t i = 0; i < count; ++i) points[i] = QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2));
        return points;
    }

    static QRectF rect32(Bytes r, qint64 at)
    {
        return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
    }

    // RGNDATA: a 32-byte header (its count at 8), then that many rectangles;
    // nothing when they pass the data.
    static std::optional<QRegion> regionData(Bytes data)
    {
        const uint32_t count = data.u32(8);
        QRegion region;
        // Each rectangle joins the region at a cost that grows with it.
        if (count > kMaxRegionRects || !data.has(32, qint64(count) * 16)) return std::nullopt;
        for (uint32_t i = 0; i < count; ++i) {
            const QRectF r = rect32(data, 32 + 16 * qint64(i));
            region |= QRect(QPoint(int(r.left()), int(r.top())), QPoint(int(r.right()) - 1, int(r.bottom()) - 1));
        }
        return region;
    }

    static gdi::LogFont logFontW(Bytes r, qint64 at)
    {
        gdi::LogFont f;
        f.height = r.i32(at);
        f.width = r.i32(at + 4);
        f.escapement = r.i32(at + 8);
        f.orientation = r.i32(at + 12);
        f.weight = r.i32(at + 16);
        f.italic = r.u8(at + 20);
        f.underline = r.u8(at + 21);
        f.strikeOut = r.u8(at + 22);
        f.charSet = r.u8(at + 23);
        f.quality = r.u8(at + 26);
        f.pitchAndFamily = r.u8(at + 27);
        for (int i = 0; i < 32; ++i) {
            const char16_t c = r.u16(at + 28 + 2 * i);
            if (!c) break;
            f.faceName += QChar(c);
        }
        return f;
    }

    // Plays one record; false when it does not hold together (the play stops).
    bool emfRecord(uint32_t type, Bytes r)
    {
        const qint64 size = r.size;
        auto need = [&](qint64 bytes) { return size >= bytes; };
        switch (type) {
            case 1:   // header
            case 70:  // comment (EMF+ records among them: EmfPlus.h)
                return true;
            case 2:   // poly-Bézier
            case 3:   // polygon
            case 4:   // polyline
            case 5:   // poly-Bézier on
            case 6:   // polyline on
            case 85:  // the same with 16-bit points
            case 86:
            case 87:
            case 88:
            case 89: {
                if (!need(28)) return false;
                const bool small = type >= 85;
                const uint32_t count = r.u32(24);
                if (!r.has(28, qint64(count) * (small ? 4 : 8))) return false;
                const auto points = small ? points16(r, 28, count) : points32(r, 28, count);
                switch (small ? type - 83 : type) {
                    case 2: polyBezier(points); break;
                    case 3: polygons({points}); break;
                    case 4: polyline(points); break;
                    case 5: lineOnFrom(points, true); break;
                    case 6: lineOnFrom(points, false); break;
                }
                return true;
            }
            case 7:  // poly-polyline
            case 8:  // poly-polygon
            case 90:
            case 91: {
                if (!need(32)) return false;
                const bool small = type >= 90;
                const uint32_t figures = r.u32(24), total = r.u32(28);
                const qint64 pointsAt = 32 + qint64(figures) * 4;
                if (!r.has(32, qint64(figures) * 4) || !r.has(pointsAt, qint64(total) * (small ? 4 : 8))) return false;
                const auto points = small ? points16(r, pointsAt, total) : points32(r, pointsAt, total);
                std::vector<std::vector<QPointF>> split;
                uint64_t used = 0;
                for (uint32_t i = 0; i < figures; ++i) {
                    const uint32_t count = r.u32(32 + 4 * qint64(i));
                    if (count > total - used) return false;
                    split.emplace_back(points.begin() + qint64(used), points.begin() + qint64(used + count));
                    used += count;
                }
                if (type == 8 || type == 91)
                    polygons(split);
                else
                    for (const auto& figure : split) polyline(figure);
                return true;
            }
            case 9: s_.windowExtent = QSizeF(r.i32(8), r.i32(12)); return need(16);
            case 10: s_.windowOrigin = QPointF(r.i32(8), r.i32(12)); return need(16);
            case 11: s_.viewportExtent = QSizeF(r.i32(8), r.i32(12)); return need(16);
            case 12: s_.viewportOrigin = QPointF(r.i32(8), r.i32(12)); return need(16);
            case 31:    // scale the viewport extent
            case 32: {  // scale the window extent
                if (!need(24)) return false;
                const int32_t xNum = r.i32(8), xDen = r.i32(12), yNum = r.i32(16), yDen = r.i32(20);
                if (xDen == 0 || yDen == 0) return true;
                QSizeF& extent = type == 31 ? s_.viewportExtent : s_.windowExtent;
                extent = QSizeF(extent.width() * xNum / xDen, extent.height() * yNum / yDen);
                return true;
            }
            case 13:   // brush origin
            case 16:   // mapper flags
            case 21:   // stretch mode
            case 23:   // colour adjustment
            case 28:   // meta region
            case 48:   // select palette
            case 50:   // palette entries
            case 51:   // resize palette
            case 52:   // realise palette
            case 58:   // miter limit
            case 98:   // colour management
            case 115:  // layout
                return true;
            case 14: return true;  // end, handled by the loop
            case 15:               // one pixel
                if (!need(20)) return false;
                onePixel(QPointF(r.i32(8), r.i32(12)), colourOf(r.u32(16)));
                return true;
            case 17: s_.mapMode = std::clamp(r.i32(8), 1, 8); return need(12);
            case 18: s_.opaqueBack = r.u32(8) == 2; return need(12);
            case 19: s_.winding = r.u32(8) == 2; return need(12);
            case 20: s_.rop2 = r.i32(8); return need(12);
            case 22: s_.textAlign = r.u32(8); return need(12);
            case 24: s_.textColour = colourOf(r.u32(8)); return need(12);
            case 25: s_.backColour = colourOf(r.u32(8)); return need(12);
            case 26: offsetClip(QPointF(r.i32(8), r.i32(12))); return need(16);
            case 27:
                if (!need(16)) return false;
                s_.position = QPointF(r.i32(8), r.i32(12));
                if (inPath_) path_.moveTo(toDevice().map(s_.position));
                return true;
            case 29:
                if (!need(24)) return false;
                excludeClip(rect32(r, 8));
                return true;
            case 30:
                if (!need(24)) return false;
                intersectClip(rect32(r, 8));
                return true;
            case 33: save(); return true;
            case 34:
                if (!need(12)) return false;
                restore(r.i32(8));
                return true;
            case 35:
            case 36: {
                if (!need(type == 35 ? 32 : 36)) return false;
                const QTransform x(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
                if (!std::isfinite(x.m11() + x.m12() + x.m21() + x.m22() + x.dx() + x.dy())) {
                    ++counts_.skipped;
                    return true;
                }
                const uint32_t mode = type == 35 ? 4 : r.u32(32);
                if (mode == 1)
                    s_.world = QTransform();
                else if (mode == 2)
                    s_.world = x * s_.world;
                else if (mode == 3)
                    s_.world = s_.world * x;
                else if (mode == 4)
                    s_.world = x;
                return true;
            }
            case 37:
                if (!need(12)) return false;
                selectIndex(r.u32(8));
                return true;
            case 38:  // pen
                if (!need(28)) return false;
                store(r.u32(8), penOf(r.i32(12), r.i32(16), colourOf(r.u32(24))));
                return true;
            case 95:  // extended pen: its style, width and solid colour
                if (!need(52)) return false;
                store(r.u32(8), penOf(r.i32(28), r.u32(32), colourOf(r.u32(40))));
                return true;
            case 39:  // brush
                if (!need(24)) return false;
                {
                    const int32_t style = r.i32(12);
                    store(r.u32(8), brushOf(style == kBsNull || style == kBsHatched ? style : kBsSolid,
                                            colourOf(r.u32(16)), r.i32(20)));
                }
                return true;
            case 93:    // monochrome pattern brush
            case 94: {  // DIB pattern brush
                if (!need(32)) return false;
                const uint32_t offInfo = r.u32(16), infoSize = r.u32(20), offBits = r.u32(24), bitsSize = r.u32(28);
                if (!r.has(offInfo, infoSize) || !r.has(offBits, bitsSize)) return false;
                Object brush = brushOf(kBsPattern, qRgb(0, 0, 0));
                brush.pattern = dib(r.sub(offInfo, infoSize), r.sub(offBits, bitsSize));
                if (brush.pattern.isNull()) brush.style = kBsNull;
                store(r.u32(8), std::move(brush));
                return true;
            }
            case 40:  // delete
                if (!need(12)) return false;
                if (r.u32(8) < objects_.size())
                    objects_[r.u32(8)] = {};
                else
                    ++counts_.skipped;
                return true;
            case 49:  // palette: held for its slot
                if (!need(12)) return false;
                store(r.u32(8), objectOf(ObjectKind::Palette));
                return true;
            case 82:  // font
                if (!need(12 + 92)) return false;
                store(r.u32(8), fontOf(logFontW(r, 12)));
                return true;
            case 41: {  // angle arc
                if (!need(28)) return false;
                const QPointF c(r.i32(8), r.i32(12));
                const double radius = r.u32(16), start = r.f32(20), sweep = r.f32(24);
                if (!std::isfinite(start) || !std::isfinite(sweep)) return true;
                const QRectF box(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius);
                QPainterPath logical(s_.position);
                logical.arcTo(box, start, sweep);
                s_.position = logical.currentPosition();
                draw(logical, false, true);
                return true;
            }
            case 42:
                if (!need(24)) return false;
                ellipse(rect32(r, 8));
                return true;
            case 43:
                if (!need(24)) return false;
                rectangle(rect32(r, 8));
                return true;
            case 44:
                if (!need(32)) return false;
                roundRect(rect32(r, 8), QSizeF(r.i32(24), r.i32(28)));
                return true;
            case 45:
            case 46:
            case 47:
            case 55: {
                if (!need(40)) return false;
                const QPointF start(r.i32(24), r.i32(28)), end(r.i32(32), r.i32(36));
                if (type == 55) {  // arc on: a line to its start first, the position at its end
                    lineOnFrom(std::array{start}, false);
                    arc(rect32(r, 8), start, end, ArcKind::Arc);
                    s_.position = end;
                } else {
                    arc(rect32(r, 8), start, end,
                        type == 45   ? ArcKind::Arc
                        : type == 46 ? ArcKind::Chord
                                     : ArcKind::Pie);
                }
                return true;
            }
            case 54: {  // line to
                if (!need(16)) return false;
                const QPointF to(r.i32(8), r.i32(12));
                lineOnFrom(std::array{to}, false);
                return true;
            }
            case 57: s_.clockwise = r.u32(8) == 2; return need(12);
            case 59:
                inPath_ = true;
                path_ = QPainterPath();
                return true;
            case 60: inPath_ = false; return true;
            case 61:
                if (inPath_) path_.closeSubpath();
                return true;
            case 62:
            case 63:
            case 64: {
                QPainterPath done = path_;
                path_ = QPainterPath();
                inPath_ = false;
                paint(done, type != 64, type != 62);
                return true;
            }
            case 65:  // flatten
            case 66:  // widen
                return true;
            case 67: {  // select the path as clip
                if (!need(12)) return false;
                // Within the frame first: a region is made scan line by scan line.
                QPainterPath frame;
                frame.addRect(QRectF(frameClip_).adjusted(-1, -1, 1, 1));
                QPainterPath path = path_;
                path.setFillRule(s_.winding ? Qt::WindingFill : Qt::OddEvenFill);
                const QRegion region(path.intersected(frame).toFillPolygon().toPolygon(),
                                     s_.winding ? Qt::WindingFill : Qt::OddEvenFill);
                setClip(region, r.i32(8));
                path_ = QPainterPath();
                return true;
            }
            case 68:
                inPath_ = false;
                path_ = QPainterPath();
                return true;
            case 71: {  // fill a region with a brush
                if (!need(32)) return false;
                const uint32_t dataSize = r.u32(24), index = r.u32(28);
                if (!r.has(32, dataSize)) return false;
                const auto region = regionData(r.sub(32, dataSize));
                if (!region) return false;
                const Object saved = s_.brush;
                selectIndex(index);
                QPainterPath device;
                device.addRegion(*region);
                paint(device, true, false);
                s_.brush = saved;
                return true;
            }
            case 75: {  // clip region
                if (!need(16)) return false;
                const uint32_t dataSize = r.u32(8);
                const int mode = r.i32(12);
                if (!r.has(16, dataSize)) return false;
                if (dataSize == 0 && mode == 5) {
                    s_.clip.reset();
                    clipDirty_ = true;
                } else {
                    const auto region = regionData(r.sub(16, dataSize));
                    if (!region) return false;
                    setClip(*region, mode);
                }
                return true;
            }
            case 76:    // bit-blt
            case 77: {  // stretch-blt
                if (!need(type == 76 ? 100 : 108)) return false;
                const QRectF destination(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
                const uint32_t rop = r.u32(40);
                const uint32_t offInfo = r.u32(84), infoSize = r.u32(88), offBits = r.u32(92), bitsSize = r.u32(96);
                if (infoSize == 0) {
                    patternBlit(destination, rop);
                    return true;
                }
                if (!r.has(offInfo, infoSize) || !r.has(offBits, bitsSize)) return false;
                const QImage picture = dib(r.sub(offInfo, infoSize), r.sub(offBits, bitsSize));
                const QSizeF sourceSize = type == 76 ? destination.size() : QSizeF(r.i32(100), r.i32(104));
                if (picture.isNull()) ++counts_.skipped;
                blit(picture, QRectF(QPointF(r.i32(44), r.i32(48)), sourceSize), destination, rop);
                return true;
            }
            case 81: {  // stretch-DIB
                if (!need(80)) return false;
                const uint32_t offInfo = r.u32(48), infoSize = r.u32(52), offBits = r.u32(56), bitsSize = r.u32(60);
                const QRectF destination(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
                const uint32_t rop = r.u32(68);
                if (infoSize == 0) {
                    patternBlit(destination, rop);
                    return true;
                }
                if (!r.has(offInfo, infoSize) || !r.has(offBits, bitsSize)) return false;
                const Bytes info = r.sub(offInfo, infoSize);
                const QImage picture = dib(info, r.sub(offBits, bitsSize));
                if (picture.isNull()) {
                    ++counts_.skipped;
                    return true;
                }
                // A bottom-up bitmap counts its source rows from the bottom.
                const double cy = r.i32(44);
                const double y = info.i32(8) > 0 ? double(picture.height()) - r.i32(36) - cy : r.i32(36);
                blit(picture, QRectF(r.i32(32), y, r.i32(40), cy), destination, rop);
                return true;
            }
            case 83:    // text, ANSI
            case 84: {  // text, wide
                if (!need(76)) return false;
                const QPointF reference(r.i32(36), r.i32(40));
                const uint32_t count = r.u32(44), offString = r.u32(48), options = r.u32(52), offDx = r.u32(72);
                const qint64 stringBytes = qint64(count) * (type == 84 ? 2 : 1);
                if (!r.has(offString, stringBytes)) return false;
                QString string;
                if (type == 84) {
                    string.resize(qsizetype(count));
                    for (uint32_t i = 0; i < count; ++i) string[i] = QChar(r.u16(offString + 2 * qint64(i)));
                } else {
                    string = decodeAnsi(QByteArray(reinterpret_cast<const char*>(r.data + offString), count));
                }
                std::vector<double> dx;
                if (offDx && r.has(offDx, qint64(count) * 4) && qsizetype(count) == string.size())
                    for (uint32_t i = 0; i < count; ++i) dx.push_back(r.i32(offDx + 4 * qint64(i)));
                std::optional<QRectF> box;
                if (options & (kEtoOpaque | kEtoClipped)) box = rect32(r, 56);
                text(reference, string, options, box, dx);
                return true;
            }
            default: ++counts_.skipped; return true;
        }
    }

    void playEmf()
    {
        qint64 at = 0;
        while (bytes_.has(at, 8)) {
            const uint32_t type = bytes_.u32(at), size = bytes_.u32(at + 4);
            if (size < 8 || size % 4 || !bytes_.has(at, size)) {
                counts_.cut = true;
                return;
            }
            if (type == 14) {
                ++counts_.played;
                return;
            }
            const int skippedBefore = counts_.skipped;
            if (!emfRecord(type, bytes_.sub(at, size))) {
                counts_.cut = true;
                return;
            }
            if (counts_.skipped == skippedBefore) ++counts_.played;
            at += size;
        }
        if (at < bytes_.size) counts_.cut = true;
    }

    // ------------------------------------------------ WMF

    // WMF parameters: 16-bit words after the record's size and function.
    struct Params {
        Bytes r;
        qint64 count;
        int16_t operator[](qint64 i) const { return r.i16(6 + 2 * i); }
        uint16_t word(qint64 i) const { return r.u16(6 + 2 * i); }
        uint32_t dword(qint64 i) const { return r.u32(6 + 2 * i); }
        // Rectangles and points come bottom, right, top, left and y, x.
        QRectF rect(qint64 i) const
        {
            return QRectF(QPointF((*this)[i + 3], (*this)[i + 2]), QPointF((*this)[i + 1], (*this)[i]));
        }
        QPointF point(qint64 i) const { return QPointF((*this)[i + 1], (*this)[i]); }
    };

    // A new object into the lowest free slot, as the table hands them out.
    void create(Object object)
    {
        for (Object& slot : objects_)
            if (slot.kind == ObjectKind::None) {
                slot = std::move(object);
                return;
            }
        ++counts_.skipped;
    }

    // The DIB a bitmap record carries from word `at` to its end; null when
    // it does not decode.
    QImage wmfDib(const Params& w, qint64 at)
    {
        const Bytes rest = w.r.sub(6 + 2 * at, w.r.size - 6 - 2 * at);
        const uint32_t headerSize = rest.u32(0);
        const int bitCount = rest.u16(14);
        const uint32_t used = rest.u32(32);
        if (headerSize < 40 || !rest.has(0, headerSize) || bitCount < 1 || bitCount > 32) return {};
        const qint64 colours = bitCount <= 8 ? (used ? std::min<qint64>(used, 256) : qint64(1) << bitCount) : 0;
        const qint64 masks = rest.u32(16) == 3 && headerSize == 40 ? 12 : 0;  // bit fields after the header
        const qint64 infoSize = headerSize + masks + 4 * colours;
        if (!rest.has(0, infoSize)) return {};
        return dib(rest.sub(0, infoSize), rest.sub(infoSize, rest.size - infoSize));
    }

    bool wmfRecord(uint16_t function, const Params& w)
    {
        auto need = [&](qint64 words) { return w.count >= words; };
        switch (function) {
            case 0x0201:
                if (!need(2)) return false;
                s_.backColour = colourOf(w.dword(0));
                return true;
            case 0x0209:
                if (!need(2)) return false;
                s_.textColour = colourOf(w.dword(0));
                return true;
            case 0x0102:
                if (!need(1)) return false;
                s_.opaqueBack = w.word(0) == 2;
                return true;
            case 0x0103: return need(1);  // the mapping is the window onto the frame
            case 0x0104:
                if (!need(1)) return false;
                s_.rop2 = w[0];
                return true;
            case 0x0106:
                if (!need(1)) return false;
                s_.winding = w.word(0) == 2;
                return true;
            case 0x012E:
                if (!need(1)) return false;
                s_.textAlign = w.word(0);
                return true;
            case 0x020B:
                if (!need(2)) return false;
                s_.windowOrigin = w.point(0);
                return true;
            case 0x020C:
                if (!need(2)) return false;
                s_.windowExtent = QSizeF(w[1], w[0]);
                return true;
            case 0x020F:  // offset the window origin
                if (!need(2)) return false;
                s_.windowOrigin += w.point(0);
                return true;
            case 0x0410: {  // scale the window extent
                if (!need(4)) return false;
                if (w[0] && w[2])
                    s_.windowExtent =
                        QSizeF(s_.windowExtent.width() * w[3] / w[2], s_.windowExtent.height() * w[1] / w[0]);
                return true;
            }
            case 0x020D:  // viewport origin and extent: the frame is the viewport
            case 0x020E:
            case 0x0211:
            case 0x0412:
            case 0x0105:  // relative-absolute
            case 0x0107:  // stretch mode
            case 0x0108:  // character extra
            case 0x020A:  // justification
            case 0x0231:  // mapper flags
            case 0x0234:  // select palette
            case 0x0035:  // realise palette
            case 0x0037:  // palette entries
            case 0x0139:  // resize palette
            case 0x0436:  // animate palette
            case 0x0626:  // escape
                return true;
            case 0x0214:
                if (!need(2)) return false;
                s_.position = w.point(0);
                if (inPath_) path_.moveTo(toDevice().map(s_.position));
                return true;
            case 0x0213: {
                if (!need(2)) return false;
                const QPointF to = w.point(0);
                lineOnFrom(std::array{to}, false);
                return true;
            }
            case 0x0415:
                if (!need(4)) return false;
                excludeClip(w.rect(0));
                return true;
            case 0x0416:
                if (!need(4)) return false;
                intersectClip(w.rect(0));
                return true;
            case 0x0220:
                if (!need(2)) return false;
                offsetClip(w.point(0));
                return true;
            case 0x0418:
                if (!need(4)) return false;
                ellipse(w.rect(0));
                return true;
            case 0x041B:
                if (!need(4)) return false;
                rectangle(w.rect(0));
                return true;
            case 0x061C:
                if (!need(6)) return false;
                roundRect(w.rect(2), QSizeF(w[1], w[0]));
                return true;
            case 0x0817:
            case 0x081A:
            case 0x0830:
                if (!need(8)) return false;
                arc(w.rect(4), w.point(2), w.point(0),
                    function == 0x0817   ? ArcKind::Arc
                    : function == 0x081A ? ArcKind::Pie
                                         : ArcKind::Chord);
                return true;
            case 0x041F:  // one pixel
                if (!need(4)) return false;
                onePixel(w.point(2), colourOf(w.dword(0)));
                return true;
            case 0x061D:  // pattern blit: rop, height, width, y, x
                if (!need(6)) return false;
                patternBlit(QRectF(w[5], w[4], w[3], w[2]), w.dword(0));
                return true;
            case 0x0324:
            case 0x0325: {
                if (!need(1)) return false;
                const qint64 count = w.word(0);
                if (!need(1 + 2 * count)) return false;
                std::vector<QPointF> points(static_cast<size_t>(count));
                for (qint64 i = 0; i < count; ++i) points[size_t(i)] = QPointF(w[1 + 2 * i], w[2 + 2 * i]);
                if (function == 0x0324)
                    polygons({points});
                else
                    polyline(points);
                return true;
            }
            case 0x0538: {  // poly-polygon
                if (!need(1)) return false;
                const qint64 figures = w.word(0);
                if (!need(1 + figures)) return false;
                std::vector<std::vector<QPointF>> split;
                qint64 at = 1 + figures;
                for (qint64 f = 0; f < figures; ++f) {
                    const qint64 count = w.word(1 + f);
                    if (!need(at + 2 * count)) return false;
                    std::vector<QPointF> points(static_cast<size_t>(count));
                    for (qint64 i = 0; i < count; ++i) points[size_t(i)] = QPointF(w[at + 2 * i], w[at + 2 * i + 1]);
                    split.push_back(std::move(points));
                    at += 2 * count;
                }
                polygons(split);
                return true;
            }
            case 0x001E: save(); return true;
            case 0x0127:
                if (!need(1)) return false;
                restore(w[0]);
                return true;
            case 0x012D: {
                if (!need(1)) return false;
                const uint16_t index = w.word(0);
                if (index < objects_.size() && objects_[index].kind != ObjectKind::None)
                    select(objects_[index]);
                else
                    ++counts_.skipped;
                return true;
            }
            case 0x012C: {  // select a region as clip
                if (!need(1)) return false;
                const uint16_t index = w.word(0);
                if (index < objects_.size() && objects_[index].kind == ObjectKind::Region)
                    setClip(objects_[index].region, 5);
                else {
                    s_.clip.reset();
                    clipDirty_ = true;
                }
                return true;
            }
            case 0x01F0:
                if (!need(1)) return false;
                if (w.word(0) < objects_.size())
                    objects_[w.word(0)] = {};
                else
                    ++counts_.skipped;
                return true;
            case 0x02FA:  // pen: style, width (x, y), colour
                if (!need(5)) return false;
                create(penOf(w.word(0), w[1], colourOf(w.dword(3))));
                return true;
            case 0x02FC:  // brush: style, colour, hatch
                if (!need(4)) return false;
                create(brushOf(w.word(0) > 2 ? kBsSolid : w.word(0), colourOf(w.dword(1)), w.word(3)));
                return true;
            case 0x02FB: {  // font
                if (!need(9)) return false;
                gdi::LogFont f;
                f.height = w[0];
                f.width = w[1];
                f.escapement = w[2];
                f.orientation = w[3];
                f.weight = w[4];
                const Bytes r = w.r;
                f.italic = r.u8(16);
                f.underline = r.u8(17);
                f.strikeOut = r.u8(18);
                f.charSet = r.u8(19);
                f.quality = r.u8(22);
                f.pitchAndFamily = r.u8(23);
                QByteArray face;
                for (qint64 i = 24; i < std::min<qint64>(r.size, 24 + 32) && r.u8(i); ++i) face += char(r.u8(i));
                f.faceName = f.charSet == 0 ? QString::fromLatin1(face) : pw::cp936::decode(face);
                create(fontOf(f));
                return true;
            }
            case 0x0142: {  // DIB pattern brush: style, usage, DIB
                if (!need(2)) return false;
                Object brush = brushOf(kBsPattern, qRgb(0, 0, 0));
                brush.pattern = wmfDib(w, 2);
                if (brush.pattern.isNull()) brush.style = kBsNull;
                create(std::move(brush));
                return true;
            }
            case 0x01F9:  // pattern brush of a device bitmap: held for its slot
                create(brushOf(kBsNull, 0));
                ++counts_.skipped;
                return true;
            case 0x00F7: create(objectOf(ObjectKind::Palette)); return true;
            case 0x06FF: {  // region: its scans are not read; it clips nothing
                Object region = objectOf(ObjectKind::Region);
                region.region = QRegion(frameClip_);
                create(std::move(region));
                ++counts_.skipped;
                return true;
            }
            case 0x0521: {  // text: length, string (padded to words), y, x
                if (!need(1)) return false;
                const qint64 length = w.word(0), words = (length + 1) / 2;
                if (!need(1 + words + 2)) return false;
                const QByteArray bytes(reinterpret_cast<const char*>(w.r.data + 8), length);
                text(w.point(1 + words), decodeAnsi(bytes), 0, std::nullopt, {});
                return true;
            }
            case 0x0A32: {  // text: y, x, count, options, [rectangle], string, [advances]
                if (!need(4)) return false;
                const qint64 count = w[2];
                const uint16_t options = w.word(3);
                qint64 at = 4;
                std::optional<QRectF> box;
                if (options & (kEtoOpaque | kEtoClipped)) {
                    if (!need(8)) return false;
                    box = QRectF(QPointF(w[4], w[5]), QPointF(w[6], w[7]));
                    at = 8;
                }
                if (count < 0 || !need(at + (count + 1) / 2)) return false;
                const QByteArray bytes(reinterpret_cast<const char*>(w.r.data + 6 + 2 * at), count);
                const QString string = decodeAnsi(bytes);
                std::vector<double> dx;
                const qint64 dxAt = at + (count + 1) / 2;
                if (need(dxAt + count) && string.size() == count)
                    for (qint64 i = 0; i < count; ++i) dx.push_back(w[dxAt + i]);
                text(w.point(0), string, options, box, dx);
                return true;
            }
            case 0x0940: {  // DIB bit-blt: rop, ySrc, xSrc, height, width, yDest, xDest, DIB
                if (!need(8)) return false;
                const uint32_t rop = w.dword(0);
                const QRectF destination(w[7], w[6], w[5], w[4]);
                if (w.count == 9) {  // no bitmap: a pattern blit
                    patternBlit(destination, rop);
                    return true;
                }
                const QImage picture = wmfDib(w, 8);
                if (picture.isNull()) ++counts_.skipped;
                blit(picture, QRectF(w[3], w[2], w[5], w[4]), destination, rop);
                return true;
            }
            case 0x0B41: {  // DIB stretch-blt: rop, hSrc, wSrc, ySrc, xSrc, hDest, wDest, yDest, xDest, DIB
                if (!need(10)) return false;
                const uint32_t rop = w.dword(0);
                const QRectF destination(w[9], w[8], w[7], w[6]);
                if (w.count == 11) {
                    patternBlit(destination, rop);
                    return true;
                }
                const QImage picture = wmfDib(w, 10);
                if (picture.isNull()) ++counts_.skipped;
                blit(picture, QRectF(w[5], w[4], w[3], w[2]), destination, rop);
                return true;
            }
            case 0x0F43: {  // stretch-DIB: rop, usage, hSrc, wSrc, ySrc, xSrc, hDest, wDest, yDest, xDest, DIB
                if (!need(11)) return false;
                const uint32_t rop = w.dword(0);
                const QImage picture = wmfDib(w, 11);
                if (picture.isNull()) {
                    ++counts_.skipped;
                    return true;
                }
                const Bytes info = w.r.sub(6 + 22, w.r.size - 28);
                const double cy = w[3];
                const double y = info.i32(8) > 0 ? double(picture.height()) - w[5] - cy : w[5];
                blit(picture, QRectF(w[6], y, w[4], cy), QRectF(w[10], w[9], w[8], w[7]), rop);
                return true;
            }
            default: ++counts_.skipped; return true;
        }
    }

    void playWmf()
    {
        qint64 at = m_.recordsAt;
        while (bytes_.has(at, 6)) {
            const qint64 size = qint64(bytes_.u32(at)) * 2;
            const uint16_t function = bytes_.u16(at + 4);
            if (size < 6 || !bytes_.has(at, size)) {
                counts_.cut = true;
                return;
            }
            if (function == 0) {
                ++counts_.played;
                return;
            }
            const Bytes r = bytes_.sub(at, size);
            const int skippedBefore = counts_.skipped;
            if (!wmfRecord(function, Params{r, (size - 6) / 2})) {
                counts_.cut = true;
                return;
            }
            if (counts_.skipped == skippedBefore) ++counts_.played;
            at += size;
        }
        if (at < bytes_.size) counts_.cut = true;
    }

    const Metafile& m_;
    QPainter* p_;
    Bytes bytes_;
    QTransform base_;  // the frame's units onto the painter's device
    QRect frameClip_;
    State s_;
    std::vector<State> saved_;
    std::vector<Object> objects_;
    bool clipDirty_ = true;
    bool inPath_ = false;
    QPainterPath path_;  // device units
    PlayCounts counts_;
};

}  // namespace
}  // namespace metafileplay

using namespace metafileplay;

std::optional<Metafile> readMetafile(const QByteArray& bytes)
{
    if (bytes.size() >= 44 && qFromLittleEndian<uint32_t>(bytes.constData()) == 1) return readEmf(bytes);
    return readWmf(bytes);
}

PlayCounts playMetafile(const Metafile& metafile, QPainter& painter, const QRectF& target)
{
    if (metafile.frame.isEmpty() || target.isEmpty()) return {};
    if (hasEmfPlus(metafile))
        if (auto counts = playEmfPlus(metafile, painter, target)) return *counts;
    return Player(metafile, &painter, target, painter.transform()).run();
}

struct EmfGdiSection::Held {
    Player player;
};

EmfGdiSection::EmfGdiSection(const Metafile& metafile, const QRectF& target)
    : held_(new Held{Player(metafile, nullptr, target, QTransform())})
{
}

EmfGdiSection::~EmfGdiSection() = default;

bool EmfGdiSection::play(QPainter& painter, qsizetype at) { return held_->player.playOne(painter, at); }

const PlayCounts& EmfGdiSection::counts() const { return held_->player.counts(); }

QImage renderMetafile(const Metafile& metafile, QSize size, PlayCounts* counts)
{
    if (!drawableSize(size)) return {};
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return {};
    picture.fill(0);
    QPainter painter(&picture);
    const PlayCounts played = playMetafile(metafile, painter, QRectF(QPointF(), size));
    if (counts) *counts = played;
    return picture;
}

}  // namespace pw::gfx
