#include "platform/graphics/EmfPlus.h"

#include "platform/graphics/GdipBrush.h"
#include "platform/graphics/GdipCommon.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipMatrix.h"
#include "platform/graphics/GdipPath.h"
#include "platform/graphics/GdipRegion.h"
#include "platform/graphics/GdipShapes.h"
#include "platform/graphics/GdipText.h"
#include "platform/graphics/Surface.h"

#include <QPainter>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace pw::gfx {

// Its own namespace: the layer is built as one unit, beside other files' helpers.
namespace emfplusplay {
namespace {

using gdip::PointF;
using gdip::RectF;
using gdip::Status;

// ---------------------------------------------------------------- reading
//
// EMF+ records sit in EMF comment records:
//
//   EMR_COMMENT
//   OFFSET SIZE DESCRIPTION
//        0    4 type 70
//        4    4 record size
//        8    4 data size (the bytes from 12 on that the comment holds)
//       12    4 identifier "EMF+" (0x2B464D45)
//       16    … EMF+ records, up to 12 + data size
//
//   EMF+ record
//        0    2 type (0x4001 …)
//        2    2 flags (each record's own)
//        4    4 size: the whole record, a multiple of 4, ≥ 12
//        8    4 data size: the bytes after this header, ≤ size − 12
//       12    … data

constexpr uint32_t kEmrComment = 70, kEmrEof = 14, kEmfPlusId = 0x2B464D45;
constexpr int kSlots = 64;                 // the object table
constexpr int kMaxDepth = 3;               // a metafile image inside a metafile inside …
constexpr size_t kMaxSavedStates = 1024;   // Save and BeginContainer records kept at once
constexpr uint32_t kMaxObjectCount = 1u << 20;  // points, stops, dashes, characters of one object
constexpr qsizetype kMaxTextChars = 4096;
constexpr uint32_t kMaxRegionNodes = 1u << 16;  // nodes of one region
constexpr int kMaxRegionDepth = 256;            // combinations inside combinations

// A span read from its start; a read past its end answers 0 and marks it
// bad, so a reader checks ok once after its reads.
struct Reader {
    const uchar* data = nullptr;
    qint64 size = 0;
    qint64 at = 0;
    bool ok = true;

    bool need(qint64 n)
    {
        if (n < 0 || n > size - at) ok = false;
        return ok;
    }
    // Whether count items of itemSize bytes are left (no allocation before it).
    bool holds(uint64_t count, qint64 itemSize) const
    {
        return count <= kMaxObjectCount && qint64(count) * itemSize <= size - at;
    }
    template <class T>
    T read()
    {
        if (!need(sizeof(T))) return T{};
        T v = qFromLittleEndian<T>(data + at);
        at += sizeof(T);
        return v;
    }
    uint32_t u32() { return read<uint32_t>(); }
    int32_t i32() { return read<int32_t>(); }
    int16_t i16() { return read<int16_t>(); }
    uint8_t u8() { return read<uint8_t>(); }
    float f32()
    {
        const uint32_t bits = u32();
        float v;
        std::memcpy(&v, &bits, 4);
        return v;
    }
    void skip(qint64 n)
    {
        if (need(n)) at += n;
    }
    Reader rest() const { return Reader{data + at, size - at}; }
    std::span<const uint8_t> bytes(qint64 n)
    {
        if (!need(n)) return {};
        const std::span<const uint8_t> s(data + at, size_t(n));
        at += n;
        return s;
    }
};

// EmfPlusRectF (4 floats) or, compressed, EmfPlusRect (4 16-bit integers):
// x, y, width, height.
RectF rectOf(Reader& r, bool compressed)
{
    if (compressed) {
        const float x = r.i16(), y = r.i16(), w = r.i16(), h = r.i16();
        return {x, y, w, h};
    }
    const float x = r.f32(), y = r.f32(), w = r.f32(), h = r.f32();
    return {x, y, w, h};
}

// EmfPlusInteger7 (one byte, bit 7 clear) or EmfPlusInteger15 (two bytes,
// high byte first, bit 15 set): a signed 7- or 15-bit offset.
int32_t offsetOf(Reader& r)
{
    const uint8_t first = r.u8();
    if (!(first & 0x80)) return int32_t(uint32_t(first) << 25) >> 25;
    const uint32_t both = uint32_t(first) << 8 | r.u8();
    return int32_t(both << 17) >> 17;
}

// Point flags, the same bits in records and in paths.
constexpr uint32_t kCompressed = 0x4000, kRelative = 0x0800;

// count points as the flags say: EmfPlusPointR (P: offsets from the point
// before, the first from 0, 0), EmfPlusPoint (C: 2 16-bit integers) or
// EmfPlusPointF (2 floats).
std::vector<PointF> pointsOf(Reader& r, uint32_t count, uint32_t flags)
{
    const bool relative = flags & kRelative, compressed = flags & kCompressed;
    if (!r.holds(count, relative ? 2 : compressed ? 4 : 8)) {
        r.ok = false;
        return {};
    }
    std::vector<PointF> points(count);
    PointF at{0, 0};
    for (PointF& p : points) {
        if (relative) {
            const int32_t dx = offsetOf(r), dy = offsetOf(r);
            at = {at.X + float(dx), at.Y + float(dy)};
            p = at;
        } else if (compressed) {
            p = {float(r.i16()), float(r.i16())};
        } else {
            p.X = r.f32(), p.Y = r.f32();
        }
    }
    return points;
}

// EmfPlusTransformMatrix: m11, m12, m21, m22, dx, dy (floats).
std::optional<QTransform> matrixOf(Reader& r)
{
    std::array<float, 6> m{};
    for (float& v : m) v = r.f32();
    for (float v : m)
        if (!std::isfinite(v)) return std::nullopt;
    return QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
}

// Device pixels per unit at the reference device's resolution.
double unitPixels(uint32_t unit, double dpi)
{
    switch (unit) {
        case 3: return dpi / 72;     // point
        case 4: return dpi;          // inch
        case 5: return dpi / 300;    // document
        case 6: return dpi / 25.4;   // millimetre
        default: return 1;           // world, display, pixel
    }
}

// length UTF-16 units; the caller checked that they are there.
QString utf16(Reader& r, uint32_t length)
{
    QString text;
    text.resize(qsizetype(length));
    for (uint32_t i = 0; i < length; ++i) text[i] = QChar(r.read<uint16_t>());
    return text;
}

bool isEmfPlusComment(const Reader& emf, qint64 at)
{
    Reader r{emf.data + at, emf.size - at};
    const uint32_t type = r.u32();
    r.skip(4);
    const uint32_t dataSize = r.u32();
    return r.ok && type == kEmrComment && dataSize >= 4 && r.u32() == kEmfPlusId && r.ok;
}

thread_local int depth = 0;

// ---------------------------------------------------------------- player

class EmfPlusPlayer {
public:
    EmfPlusPlayer(const Metafile& m, QSize pixels) : m_(m), pixels_(pixels) {}

    ~EmfPlusPlayer()
    {
        for (int i = 0; i < kSlots; ++i) clearSlot(i);
        if (solid_) gdip::deleteBrush(solid_);
        if (matrix_) gdip::deleteMatrix(matrix_);
        if (graphics_) gdip::deleteGraphics(graphics_);
        if (bitmap_) gdip::disposeImage(bitmap_);
    }

    // Plays every EMF+ record; false when the bitmap could not be made.
    bool run()
    {
        if (gdip::createBitmapFromScan0(pixels_.width(), pixels_.height(), 0, gdip::pf::k32bppPARGB, {}, bitmap_) !=
                Status::Ok ||
            gdip::getImageGraphicsContext(bitmap_, graphics_) != Status::Ok || gdip::createMatrix(matrix_) != Status::Ok ||
            gdip::createSolidFill(0, solid_) != Status::Ok)
            return false;
        const Reader emf{reinterpret_cast<const uchar*>(m_.bytes.constData()), m_.bytes.size()};
        qint64 at = m_.recordsAt;
        while (!ended_) {
            Reader head{emf.data + at, emf.size - at};
            const uint32_t type = head.u32(), size = head.u32();
            if (!head.ok) break;
            if (size < 8 || size % 4 || qint64(size) > emf.size - at) {
                counts_.cut = true;
                break;
            }
            if (type == kEmrEof) break;
            if (isEmfPlusComment(emf, at)) {
                Reader comment{emf.data + at, size};
                comment.skip(8);
                const uint32_t dataSize = comment.u32();
                // The identifier and the records lie inside this record.
                if (!comment.ok || dataSize < 4 || qint64(dataSize) > qint64(size) - 12) {
                    counts_.cut = true;
                    break;
                }
                playRecords(Reader{emf.data + at + 16, dataSize - 4});
            } else if (inGdiSection_) {
                gdiRecord(at);
            }
            at += size;
        }
        abandonPending();
        if (gdi_) {
            counts_.played += gdi_->counts().played;
            counts_.skipped += gdi_->counts().skipped;
        }
        return true;
    }

    QImage picture() const
    {
        auto image = gdip::findImage(bitmap_);
        return image ? image->surface->image() : QImage();
    }
    const PlayCounts& counts() const { return counts_; }

private:
    // An EMF record GDI draws between EMF+ records, onto the bitmap in
    // turn with the EMF+ drawing.
    void gdiRecord(qint64 at)
    {
        if (!gdi_) gdi_ = std::make_unique<EmfGdiSection>(m_, QRectF(QPointF(), QSizeF(pixels_)));
        const auto image = gdip::findImage(bitmap_);
        gfx::Surface::Drawing drawing = gfx::Surface::draw(image->surface, this);
        if (drawing && !gdi_->play(*drawing, at)) ++counts_.skipped;
    }

    void playRecords(Reader r)
    {
        while (!ended_ && r.size - r.at >= 12) {
            Reader head = r.rest();
            const uint16_t type = head.read<uint16_t>(), flags = head.read<uint16_t>();
            const uint32_t size = head.u32(), dataSize = head.u32();
            if (size < 12 || size % 4 || qint64(size) > r.size - r.at || dataSize > size - 12) {
                counts_.cut = true;
                ended_ = true;
                return;
            }
            Reader data{r.data + r.at + 12, dataSize};
            if (type != 0x4008) abandonPending();
            inGdiSection_ = false;  // until a GetDC record says otherwise
            // A record that does not hold costs itself only.
            if (record(type, flags, data) && data.ok)
                ++counts_.played;
            else
                ++counts_.skipped;
            r.at += size;
        }
    }

    // ------------------------------------------------ state

    // What the graphics' world transform is made of: the records' world
    // and page transforms, then the reference device onto the bitmap.
    // Containers are saved states that keep the transform, as the layer's.
    struct State {
        QTransform world;
        uint32_t pageUnit = 2;
        float pageScale = 1;
    };

    QTransform base() const
    {
        const QRectF& f = m_.frame;
        // EMF+ device units are the reference device's pixels, those of the
        // EMF records beside them and of the frame: the two kinds of record
        // line up, and the drawing fills the frame, whatever the reference
        // device's size in millimetres says. The EMF+ header's resolution
        // sizes the page units only (applyTransform).
        return QTransform::fromTranslate(-f.x(), -f.y()) *
               QTransform::fromScale(pixels_.width() / f.width(), pixels_.height() / f.height());
    }

    // The layer applies the page transform after the world transform, at
    // 96 DPI; the reference device onto the bitmap goes between them, with
    // the header's resolution where it is not 96.
    void applyTransform()
    {
        gdip::setPageUnit(graphics_, gdip::Unit(s_.pageUnit));
        gdip::setPageScale(graphics_, s_.pageScale);
        const double layer = gdip::unitSize(gdip::Unit(s_.pageUnit)) * s_.pageScale;
        const double rx = unitPixels(s_.pageUnit, dpiX_) * s_.pageScale / layer;
        const double ry = unitPixels(s_.pageUnit, dpiY_) * s_.pageScale / layer;
        const QTransform b = base();
        const QTransform t = s_.world * QTransform(b.m11() * rx, 0, 0, b.m22() * ry, b.dx() / layer, b.dy() / layer);
        gdip::setMatrixElements(matrix_, float(t.m11()), float(t.m12()), float(t.m21()), float(t.m22()),
                                float(t.dx()), float(t.dy()));
        gdip::setWorldTransform(graphics_, matrix_);
    }

    // ------------------------------------------------ objects

    enum class Slot : uint32_t {
        None = 0, Brush = 1, Pen = 2, Path = 3, Region = 4, Image = 5, Font = 6, Format = 7, Attributes = 8
    };
    struct Object {
        Slot kind = Slot::None;
        Handle handle = 0;
    };

    void clearSlot(int i)
    {
        Object& o = objects_[size_t(i)];
        switch (o.kind) {
            case Slot::Brush: gdip::deleteBrush(o.handle); break;
            case Slot::Pen: gdip::deletePen(o.handle); break;
            case Slot::Path: gdip::deletePath(o.handle); break;
            case Slot::Region: gdip::deleteRegion(o.handle); break;
            case Slot::Image: gdip::disposeImage(o.handle); break;
            case Slot::Font: gdip::deleteFont(o.handle); break;
            case Slot::Format: gdip::deleteStringFormat(o.handle); break;
            default: break;
        }
        o = {};
    }

    Handle slot(uint32_t id, Slot kind) const
    {
        return id < kSlots && objects_[id].kind == kind ? objects_[id].handle : 0;
    }

    // A brush record's BrushId: an ARGB colour when the S flag (0x8000)
    // is set, else an object id.
    Handle brushOf(uint16_t flags, uint32_t value)
    {
        if (!(flags & 0x8000)) return slot(value, Slot::Brush);
        gdip::setSolidFillColor(solid_, value);
        return solid_;
    }

    // EmfPlusBrush
    //   OFFSET SIZE DESCRIPTION
    //        0    4 version
    //        4    4 type: 0 solid, 1 hatch, 2 texture, 3 path gradient,
    //                 4 linear gradient
    //   solid:
    //        8    4 ARGB
    //   hatch:
    //        8    4 style, then 4 fore and 4 back ARGB
    //   texture:
    //        8    4 flags: 0x02 transform, 0x80 gamma (held, not applied)
    //       12    4 wrap mode
    //       16    … transform (24, by the flag), then the image (EmfPlusImage)
    //   path gradient:
    //        8    4 flags: 0x01 boundary path, 0x02 transform, 0x04 preset
    //                 colours, 0x08 blend, 0x40 focus scales, 0x80 gamma
    //       12    4 wrap mode
    //       16    4 centre ARGB, then 8 centre point (floats)
    //       28    4 surround colour count, then the ARGBs
    //        …    … boundary: path size and EmfPlusPath (0x01), else
    //                 point count and points (floats); then transform (24),
    //                 preset or blend, focus scales (count 2, x, y), by the flags
    //   linear gradient:
    //        8    4 flags: 0x02 transform, 0x04 preset colours,
    //                 0x08 horizontal blend, 0x10 vertical blend,
    //                 0x80 gamma (others not read)
    //       12    4 wrap mode
    //       16   16 rectangle (RectF)
    //       32    8 start and end ARGB, then 8 reserved
    //       48    … transform (24), preset (count, positions, colours) or
    //                 blend (count, positions, factors): the horizontal,
    //                 then the vertical, by the flags. The gradient runs
    //                 one way: it takes the horizontal blend, else the
    //                 vertical one.
    Handle readBrush(Reader& r)
    {
        r.u32();
        const uint32_t type = r.u32();
        Handle brush = 0;
        switch (type) {
            case 0: {
                const uint32_t argb = r.u32();
                if (r.ok) gdip::createSolidFill(argb, brush);
                return brush;
            }
            case 1: {
                const int32_t style = r.i32();
                const uint32_t fore = r.u32(), back = r.u32();
                if (r.ok) gdip::createHatchBrush(style, fore, back, brush);
                return brush;
            }
            case 2: return readTexture(r);
            case 3: return readPathGradient(r);
            case 4: break;
            default: return 0;
        }
        const uint32_t flags = r.u32();
        const int32_t wrap = r.i32();
        const RectF rect = rectOf(r, false);
        const uint32_t start = r.u32(), end = r.u32();
        r.skip(8);
        if (!r.ok || (flags & ~uint32_t(0x02 | 0x04 | 0x08 | 0x10 | 0x80)) || wrap < 0 || wrap > 3) return 0;
        if (gdip::createLineBrushFromRect(rect, start, end, 0, gdip::WrapMode(wrap), brush) != Status::Ok) return 0;
        const bool good = (!(flags & 0x02) || readTransform(r, brush, gdip::setLineTransform)) &&
                          readBlend(r, flags, brush, gdip::setLinePresetBlend, gdip::setLineBlend);
        if (good && (flags & 0x80)) gdip::setLineGammaCorrection(brush, true);
        return keptIf(good && r.ok, brush);
    }

    // The brush when good, else nothing (the brush deleted).
    static Handle keptIf(bool good, Handle brush)
    {
        if (good) return brush;
        gdip::deleteBrush(brush);
        return 0;
    }

    // A brush's transform (EmfPlusTransformMatrix) set through set.
    bool readTransform(Reader& r, Handle brush, Status (*set)(Handle, Handle))
    {
        const auto m = matrixOf(r);
        return m &&
               gdip::setMatrixElements(matrix_, float(m->m11()), float(m->m12()), float(m->m21()), float(m->m22()),
                                       float(m->dx()), float(m->dy())) == Status::Ok &&
               set(brush, matrix_) == Status::Ok;
    }

    // A gradient's preset colours (0x04) or blend factors (0x08, 0x10):
    // each block a count, positions, then colours or factors. The first
    // block is set; a vertical one after a horizontal one is read past.
    template <class SetPreset, class SetBlend>
    bool readBlend(Reader& r, uint32_t flags, Handle brush, SetPreset setPreset, SetBlend setBlend)
    {
        const bool preset = flags & 0x04;
        const int blocks = preset ? 1 : int(bool(flags & 0x08)) + int(bool(flags & 0x10));
        for (int block = 0; block < blocks; ++block) {
            const uint32_t count = r.u32();
            if (!r.holds(count, 8)) return false;
            std::vector<float> positions, values;
            std::vector<gdip::ARGB> colours;
            for (uint32_t i = 0; i < count; ++i) positions.push_back(r.f32());
            for (uint32_t i = 0; i < count; ++i) preset ? colours.push_back(r.u32()) : values.push_back(r.f32());
            if (!r.ok) return false;
            if (block == 0 &&
                (preset ? setPreset(brush, colours, positions) : setBlend(brush, values, positions)) != Status::Ok)
                return false;
        }
        return true;
    }

    Handle readTexture(Reader& r)
    {
        const uint32_t flags = r.u32();
        const int32_t wrap = r.i32();
        std::optional<QTransform> transform;
        if (flags & 0x02) transform = matrixOf(r);
        if (!r.ok || wrap < 0 || wrap > 4 || ((flags & 0x02) && !transform) || depth >= kMaxDepth) return 0;
        const Handle image = readImage(r);
        if (!image) return 0;
        Handle brush = 0;
        gdip::createTexture(image, gdip::WrapMode(wrap), brush);
        gdip::disposeImage(image);
        if (!brush || !transform) return brush;
        gdip::setMatrixElements(matrix_, float(transform->m11()), float(transform->m12()), float(transform->m21()),
                                float(transform->m22()), float(transform->dx()), float(transform->dy()));
        return keptIf(gdip::setTextureTransform(brush, matrix_) == Status::Ok, brush);
    }

    Handle readPathGradient(Reader& r)
    {
        const uint32_t flags = r.u32();
        const int32_t wrap = r.i32();
        const uint32_t centre = r.u32();
        const PointF centrePoint{r.f32(), r.f32()};
        const uint32_t surroundCount = r.u32();
        if (!r.ok || !r.holds(surroundCount, 4) || wrap < 0 || wrap > 4 ||
            (flags & ~uint32_t(0x01 | 0x02 | 0x04 | 0x08 | 0x40 | 0x80)))
            return 0;
        std::vector<gdip::ARGB> surround(surroundCount);
        for (gdip::ARGB& c : surround) c = r.u32();
        Handle brush = 0;
        if (flags & 0x01) {
            if (!withSizedPath(r, [&](Handle path) { gdip::createPathGradientFromPath(path, brush); })) return 0;
        } else {
            const auto points = pointsOf(r, r.u32(), 0);
            if (!r.ok) return 0;
            gdip::createPathGradient(points, gdip::WrapMode(wrap), brush);
        }
        if (!brush) return 0;
        int32_t taken = 0;
        bool good = gdip::setPathGradientWrapMode(brush, gdip::WrapMode(wrap)) == Status::Ok &&
                    gdip::setPathGradientCenterColor(brush, centre) == Status::Ok &&
                    gdip::setPathGradientCenterPoint(brush, centrePoint) == Status::Ok &&
                    (surround.empty() ||
                     gdip::setPathGradientSurroundColorsWithCount(brush, surround, taken) == Status::Ok);
        good = good && (!(flags & 0x02) || readTransform(r, brush, gdip::setPathGradientTransform)) &&
               readBlend(r, flags, brush, gdip::setPathGradientPresetBlend, gdip::setPathGradientBlend);
        if (good && (flags & 0x40)) {
            const uint32_t count = r.u32();
            const float x = r.f32(), y = r.f32();
            good = r.ok && count == 2 && gdip::setPathGradientFocusScales(brush, x, y) == Status::Ok;
        }
        if (good && (flags & 0x80)) gdip::setPathGradientGammaCorrection(brush, true);
        return keptIf(good && r.ok, brush);
    }

    // EmfPlusPen
    //   OFFSET SIZE DESCRIPTION
    //        0    4 version
    //        4    4 type (0)
    //        8    4 pen data flags
    //       12    4 unit
    //       16    4 width (float)
    //       20    … optional data in flag order: 0x001 transform (24),
    //                 0x002 start cap, 0x004 end cap, 0x008 join (4 each),
    //                 0x010 miter limit (float), 0x020 dash style,
    //                 0x040 dash cap (4 each), 0x080 dash offset (float),
    //                 0x100 dashes (count, floats), 0x200 alignment (4),
    //                 0x400 compound line (count, floats), 0x800 and
    //                 0x1000 custom caps (size, bytes: not applied)
    //        …    … the pen's brush (EmfPlusBrush)
    Handle readPen(Reader& r)
    {
        r.u32();
        if (r.u32() != 0) return 0;
        const uint32_t flags = r.u32(), unit = r.u32();
        const float width = r.f32();
        std::optional<QTransform> transform;
        int32_t startCap = 0, endCap = 0, join = 0, dashStyle = 0, dashCap = 0, alignment = 0;
        float miter = 10, dashOffset = 0;
        std::vector<float> dashes, compound;
        auto floats = [&](std::vector<float>& out) {
            const uint32_t count = r.u32();
            if (!r.holds(count, 4)) return void(r.ok = false);
            for (uint32_t i = 0; i < count; ++i) out.push_back(r.f32());
        };
        if (flags & 0x001) transform = matrixOf(r);
        if (flags & 0x002) startCap = r.i32();
        if (flags & 0x004) endCap = r.i32();
        if (flags & 0x008) join = r.i32();
        if (flags & 0x010) miter = r.f32();
        if (flags & 0x020) dashStyle = r.i32();
        if (flags & 0x040) dashCap = r.i32();
        if (flags & 0x080) dashOffset = r.f32();
        if (flags & 0x100) floats(dashes);
        if (flags & 0x200) alignment = r.i32();
        if (flags & 0x400) floats(compound);
        for (uint32_t cap : {0x800u, 0x1000u})
            if (flags & cap) r.skip(r.u32());
        if (!r.ok || unit > 6 || ((flags & 0x001) && !transform)) return 0;
        const Handle fill = readBrush(r);
        if (!fill) return 0;
        Handle pen = 0;
        gdip::createPen2(fill, width, gdip::Unit(unit), pen);
        gdip::deleteBrush(fill);
        if (!pen) return 0;
        // Settings the layer refuses leave the pen as it was.
        if (flags & 0x002) gdip::setPenStartCap(pen, startCap);
        if (flags & 0x004) gdip::setPenEndCap(pen, endCap);
        if (flags & 0x008) gdip::setPenLineJoin(pen, join);
        if (flags & 0x010) gdip::setPenMiterLimit(pen, miter);
        if (flags & 0x020) gdip::setPenDashStyle(pen, dashStyle);
        if (flags & 0x040) gdip::setPenDashCap(pen, dashCap);
        if (flags & 0x080) gdip::setPenDashOffset(pen, dashOffset);
        if (!dashes.empty()) gdip::setPenDashArray(pen, dashes);
        if (flags & 0x200) gdip::setPenMode(pen, alignment);
        if (!compound.empty()) gdip::setPenCompoundArray(pen, compound);
        if (transform) {
            gdip::setMatrixElements(matrix_, float(transform->m11()), float(transform->m12()), float(transform->m21()),
                                    float(transform->m22()), float(transform->dx()), float(transform->dy()));
            gdip::setPenTransform(pen, matrix_);
        }
        return pen;
    }

    // EmfPlusPath
    //   OFFSET SIZE DESCRIPTION
    //        0    4 version
    //        4    4 point count
    //        8    4 flags: 0x4000 C (16-bit points), 0x0800 P (relative
    //                 points), 0x1000 R (run-length types)
    //       12    … points, then the types: one byte each (start 0, line 1,
    //                 Bézier 3; marker 0x20, close 0x80), or under R runs of
    //                 two bytes (0x80 Bézier, 0x40 set, 0–5 the run's length;
    //                 then the type)
    Handle readPath(Reader& r)
    {
        r.u32();
        const uint32_t count = r.u32(), flags = r.u32();
        if (!r.ok || count > gdip::kMaxPathPoints) return 0;
        auto path = std::make_shared<gdip::Path>();
        path->points = pointsOf(r, count, flags);
        std::vector<uint8_t>& types = path->types;
        types.reserve(r.ok ? count : 0);
        while (r.ok && types.size() < count) {
            if (!(flags & 0x1000)) {
                types.push_back(r.u8());
                continue;
            }
            const uint8_t run = r.u8() & 0x3F, type = r.u8();
            if (run == 0 || run > count - types.size()) r.ok = false;
            types.insert(types.end(), r.ok ? run : 0, type);
        }
        if (!r.ok) return 0;
        for (size_t i = 0; i < count; ++i) {
            const uint8_t kind = types[i] & gdip::pathtype::kTypeMask;
            if ((kind != gdip::pathtype::kStart && kind != gdip::pathtype::kLine && kind != gdip::pathtype::kBezier) ||
                (i == 0 && kind != gdip::pathtype::kStart))
                return 0;
        }
        return gdip::table().add(gfx::Kind::Path, path);
    }

    // A path after its size in bytes (4), handed to use and then deleted;
    // false when it does not hold.
    template <class Use>
    bool withSizedPath(Reader& r, Use&& use)
    {
        const uint32_t size = r.u32();
        if (!r.ok || size > r.size - r.at) return false;
        Reader inner{r.data + r.at, qint64(size)};
        r.skip(size);
        const Handle path = readPath(inner);
        if (!path) return false;
        use(path);
        gdip::deletePath(path);
        return true;
    }

    // EmfPlusFont
    //   OFFSET SIZE DESCRIPTION
    //        0    4 version
    //        4    4 em size (float)
    //        8    4 unit
    //       12    4 style: bold 1, italic 2, underline 4, strikeout 8
    //       16    4 reserved
    //       20    4 name length (UTF-16 units)
    //       24    … family name (UTF-16)
    Handle readFont(Reader& r)
    {
        r.u32();
        const float emSize = r.f32();
        const uint32_t unit = r.u32();
        const int32_t style = r.i32();
        r.u32();
        const uint32_t length = r.u32();
        if (!r.ok || !r.holds(length, 2) || unit > 6) return 0;
        const QString name = utf16(r, length);
        Handle family = 0;
        if (gdip::createFontFamilyFromName(name, 0, family) != Status::Ok) gdip::getGenericFontFamilySansSerif(family);
        Handle font = 0;
        gdip::createFont(family, emSize, style & 0xF, gdip::Unit(unit), font);
        gdip::deleteFontFamily(family);
        return font;
    }

    // EmfPlusStringFormat
    //   OFFSET SIZE DESCRIPTION
    //        0    4 version
    //        4    4 flags
    //        8    4 language
    //       12    4 alignment, then 4 line alignment
    //       20    8 digit substitution method and language
    //       28    4 first tab offset (float)
    //       32    4 hotkey prefix
    //       36   12 leading and trailing margin, tracking (not applied)
    //       48    4 trimming
    //       52    8 tab stop and character range counts (their data not read)
    Handle readFormat(Reader& r)
    {
        r.u32();
        const uint32_t flags = r.u32();
        const int32_t language = r.i32(), alignment = r.i32(), lineAlignment = r.i32();
        r.skip(12);
        const int32_t hotkey = r.i32();
        r.skip(12);
        const int32_t trimming = r.i32();
        r.skip(8);
        Handle format = 0;
        if (!r.ok || gdip::createStringFormat(flags, language, format) != Status::Ok) return 0;
        gdip::setStringFormatAlign(format, alignment);
        gdip::setStringFormatLineAlign(format, lineAlignment);
        gdip::setStringFormatHotkeyPrefix(format, hotkey);
        gdip::setStringFormatTrimming(format, trimming);
        return format;
    }

    // EmfPlusImage
    //   OFFSET SIZE DESCRIPTION
    //        0    4 version
    //        4    4 type: 1 bitmap (a metafile, 2, is not read)
    //        8    4 width, then 4 height, 4 stride
    //       20    4 pixel format
    //       24    4 bitmap type: 0 pixels (rows of stride bytes), 1 a
    //                 compressed file (PNG, JPEG, …)
    //       28    … the data
    Handle readImage(Reader& r)
    {
        r.u32();
        if (r.u32() != 1) return 0;
        const int32_t width = r.i32(), height = r.i32(), stride = r.i32(), format = r.i32();
        const uint32_t kind = r.u32();
        if (!r.ok) return 0;
        const auto data = r.bytes(r.size - r.at);
        Handle image = 0;
        if (kind == 1) {
            gdip::loadImageFromBytes(QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                                             qsizetype(data.size())),
                                     image);
            // The image must not keep the record's bytes.
            if (image) {
                Handle copy = 0;
                gdip::cloneImage(image, copy);
                gdip::disposeImage(image);
                image = copy;
            }
        } else if (kind == 0 && !data.empty()) {
            gdip::createBitmapFromScan0(width, height, stride, format, data, image);
        }
        return image;
    }

    // EmfPlusRegion
    //   OFFSET SIZE DESCRIPTION
    //        0    4 version
    //        4    4 node count − 1
    //        8    … the nodes, each a type (4) and its data, children
    //                 after their parent (left, then right):
    //                 1 and, 2 or, 3 xor, 4 exclude, 5 complement: two children
    //                 0x10000000 rectangle (RectF)
    //                 0x10000001 path: size (4), then EmfPlusPath
    //                 0x10000002 empty, 0x10000003 infinite: no data
    Handle readRegion(Reader& r)
    {
        r.u32();
        const uint32_t count = r.u32();
        if (!r.ok || count >= kMaxRegionNodes) return 0;
        uint32_t left = count + 1;
        return regionNode(r, left, 0);
    }

    Handle regionNode(Reader& r, uint32_t& left, int level)
    {
        const uint32_t type = r.u32();
        if (!r.ok || left == 0 || level > kMaxRegionDepth) return 0;
        --left;
        Handle region = 0;
        if (type >= 1 && type <= 5) {
            region = regionNode(r, left, level + 1);
            const Handle right = region ? regionNode(r, left, level + 1) : 0;
            const bool good = right && gdip::combineRegionRegion(region, right, gdip::CombineMode(type)) == Status::Ok;
            if (right) gdip::deleteRegion(right);
            if (!good && region) gdip::deleteRegion(region), region = 0;
            return region;
        }
        switch (type) {
            case 0x10000000: {
                const RectF rect = rectOf(r, false);
                if (r.ok) gdip::createRegionRect(rect, region);
                return region;
            }
            case 0x10000001:
                withSizedPath(r, [&](Handle path) { gdip::createRegionPath(path, region); });
                return region;
            case 0x10000002:
                if (gdip::createRegion(region) == Status::Ok) gdip::setEmpty(region);
                return region;
            case 0x10000003: gdip::createRegion(region); return region;
            default: return 0;
        }
    }

    // EmfPlusObject record: flags bits 0–7 the slot, bits 8–14 the object
    // type, bit 15 continued: the object goes on in the next object
    // records of the same slot and type, each of which starts with the
    // object's whole size (4) while the flag is set. It ends with a part
    // without the flag, or once the parts hold the whole size. The parts
    // are gathered (never past the whole size, which never passes the
    // file's); another record between them drops the object.
    bool object(uint16_t flags, Reader& r)
    {
        const uint32_t id = flags & 0xFF;
        if (id >= kSlots) return false;
        const auto kind = Slot((flags >> 8) & 0x7F);
        const uint16_t object = flags & 0x7FFF;
        if (pending_ && pending_->flags != object) abandonPending();
        if (!(flags & 0x8000) && !pending_) return readObject(id, kind, r);
        if (flags & 0x8000) {
            const uint32_t total = r.u32();
            if (!r.ok || total > uint64_t(m_.bytes.size()) || (pending_ && pending_->total != total)) {
                abandonPending();
                return false;
            }
            if (!pending_) pending_ = Pending{object, total, {}};
        }
        // Parts are padded to 4 bytes: the last may pass the whole size by 3.
        const qint64 part = r.size - r.at;
        if (qint64(pending_->bytes.size()) + part > qint64(pending_->total) + 3) {
            abandonPending();
            return false;
        }
        pending_->bytes.append(reinterpret_cast<const char*>(r.data + r.at), part);
        r.at = r.size;
        if (flags & 0x8000 && pending_->bytes.size() < qsizetype(pending_->total)) return true;
        const QByteArray whole = std::move(pending_->bytes);
        const qint64 total = pending_->total;
        pending_.reset();
        Reader all{reinterpret_cast<const uchar*>(whole.constData()), std::min<qint64>(whole.size(), total)};
        return readObject(id, kind, all);
    }

    // A continued object left unfinished: dropped, and counted skipped.
    void abandonPending()
    {
        if (!pending_) return;
        pending_.reset();
        ++counts_.skipped;
    }

    bool readObject(uint32_t id, Slot kind, Reader& r)
    {
        clearSlot(int(id));
        Handle h = 0;
        switch (kind) {
            case Slot::Brush: h = readBrush(r); break;
            case Slot::Pen: h = readPen(r); break;
            case Slot::Path: h = readPath(r); break;
            case Slot::Region: h = readRegion(r); break;
            case Slot::Image: h = depth < kMaxDepth ? readImage(r) : 0; break;
            case Slot::Font: h = readFont(r); break;
            case Slot::Format: h = readFormat(r); break;
            case Slot::Attributes: objects_[id].kind = kind; return true;  // held for its slot, not applied
            default: return false;
        }
        if (!h) return false;
        objects_[id] = {kind, h};
        return true;
    }

    // ------------------------------------------------ records

    bool save(uint32_t stackIndex, bool container)
    {
        if (saved_.size() >= kMaxSavedStates) return false;
        uint32_t token = 0;
        if ((container ? gdip::beginContainer2(graphics_, token) : gdip::saveGraphics(graphics_, token)) != Status::Ok)
            return false;
        saved_.erase(stackIndex);
        saved_.emplace(stackIndex, std::pair{token, s_});
        return true;
    }

    bool restore(uint32_t stackIndex, bool container)
    {
        const auto it = saved_.find(stackIndex);
        if (it == saved_.end()) return false;
        const auto [token, state] = it->second;
        saved_.erase(it);
        s_ = state;
        return (container ? gdip::endContainer(graphics_, token) : gdip::restoreGraphics(graphics_, token)) ==
               Status::Ok;
    }

    bool transformRecord(uint16_t type, uint16_t flags, Reader& r)
    {
        const bool append = flags & 0x2000;
        auto compose = [&](const QTransform& op) {
            s_.world = append ? s_.world * op : op * s_.world;
            return true;
        };
        switch (type) {
            case 0x402A:
                if (auto m = matrixOf(r)) return s_.world = *m, true;
                return false;
            case 0x402B: s_.world = QTransform(); return true;
            case 0x402C:
                if (auto m = matrixOf(r)) return compose(*m);
                return false;
            case 0x402D: {
                const float dx = r.f32(), dy = r.f32();
                return std::isfinite(dx + dy) && compose(QTransform::fromTranslate(dx, dy));
            }
            case 0x402E: {
                const float sx = r.f32(), sy = r.f32();
                return std::isfinite(sx + sy) && compose(QTransform::fromScale(sx, sy));
            }
            case 0x402F: {
                const float angle = r.f32();
                return std::isfinite(angle) && compose(QTransform().rotate(angle));
            }
            case 0x4030: {  // page transform: flags the unit, data the scale
                const float scale = r.f32();
                if (!std::isfinite(scale) || scale <= 0 || (flags & 0xFF) > 6) return false;
                s_.pageUnit = flags & 0xFF;
                s_.pageScale = scale;
                return true;
            }
            default: return false;
        }
    }

    bool drawn(Status s) const { return s == Status::Ok; }

    // One record; false when the player does not know it or it does not
    // hold. The records read, their flags and their data (after the
    // 12-byte header; 4 bytes a field unless said; a rectangle is 4 floats,
    // or 4 16-bit integers under C; points 2 floats, or 2 16-bit integers):
    //
    //   TYPE   RECORD                 FLAGS                          DATA
    //   4001   header                 0x0001 dual (not needed)       version, flags, DPI x, DPI y
    //   4002   end of file            —                              —
    //   4003   comment                —                              (not read)
    //   4004   GetDC                  —                              — (the EMF records after it drawn)
    //   4008   object                 0–7 slot, 8–14 type, 15 cont.  [whole size under cont.], the object
    //   4009   clear                  —                              ARGB
    //   400A   fill rectangles        S 0x8000, C 0x4000             brush, count, rectangles
    //   400B   draw rectangles        C, 0–7 pen                     count, rectangles
    //   400C   fill polygon           S, C, P 0x0800                 brush, count, points
    //   400D   draw lines             C, L 0x2000 closed, P, pen     count, points
    //   400E   fill ellipse           S, C                           brush, rectangle
    //   400F   draw ellipse           C, pen                         rectangle
    //   4010   fill pie               S, C                           brush, start, sweep (floats), rectangle
    //   4011   draw pie               C, pen                         start, sweep, rectangle
    //   4012   draw arc               C, pen                         start, sweep, rectangle
    //   4013   fill region            S, 0–7 region                  brush
    //   4014   fill path              S, 0–7 path                    brush
    //   4015   draw path              0–7 path                       pen id
    //   4016   fill closed curve      S, C, W 0x2000 winding, P      brush, tension, count, points
    //   4017   draw closed curve      C, P, pen                      tension, count, points
    //   4018   draw curve             C, pen                         tension, offset, segments, count, points
    //   4019   draw Béziers           C, P, pen                      count, points
    //   401A   draw image             C, 0–7 image                   attributes id, source unit, source (floats), destination
    //   401B   draw image points      C, P, image                    attributes id, source unit, source, count (3), points
    //   401C   draw string            S, 0–7 font                    brush, format id, length, layout (floats), UTF-16
    //   4036   draw driver string     S, 0–7 font                    brush, options, matrix present, count,
    //                                                                glyphs (16-bit each), positions (floats),
    //                                                                [matrix]
    //   401D   rendering origin       —                              x, y
    //   401E   anti-alias mode        0 on, 1–7 smoothing mode       —
    //   401F–  text hint, contrast,   the value (contrast: gamma     —
    //   4024   interpolation, pixel   × 1000, 1000–2200)
    //          offset, compositing mode and quality
    //   4025   save                   —                              stack index
    //   4026   restore                —                              stack index
    //   4027   begin container        0–7 unit                       destination, source (floats), stack index
    //   4028   begin container        —                              stack index
    //   4029   end container          —                              stack index
    //   402A   set world transform    —                              matrix (6 floats)
    //   402B   reset world transform  —                              —
    //   402C   multiply world         A 0x2000 append                matrix
    //   402D   translate world        A                              dx, dy (floats)
    //   402E   scale world            A                              sx, sy (floats)
    //   402F   rotate world           A                              angle (float)
    //   4030   page transform         0–7 unit                       scale (float)
    //   4031   reset clip             —                              —
    //   4032   clip rectangle         8–11 combine mode              rectangle (floats)
    //   4033   clip path              8–11 mode, 0–7 path            —
    //   4034   clip region            8–11 mode, 0–7 region          —
    //   4035   offset clip            —                              dx, dy (floats)
    //   4038   serializable object    —                              effect GUID (16), size, parameters
    //                                                                (read past; no effect applied)
    // Points under P are offsets from the point before (EmfPlusPointR).
    bool record(uint16_t type, uint16_t flags, Reader& r)
    {
        const bool compressed = flags & 0x4000;
        const Handle g = graphics_;
        switch (type) {
            case 0x4001: {  // header: version, flags, DPI x, DPI y
                r.u32();
                r.u32();
                dpiX_ = r.u32(), dpiY_ = r.u32();
                if (!r.ok || dpiX_ == 0 || dpiY_ == 0 || dpiX_ > 100000 || dpiY_ > 100000) return false;
                applyTransform();
                return true;
            }
            case 0x4002: ended_ = true; return true;
            case 0x4003: return true;  // comment
            case 0x4004:               // GetDC: the EMF records up to the next EMF+ record are drawn
                inGdiSection_ = true;
                return true;
            case 0x4008: return object(flags, r);
            case 0x4009: return drawn(gdip::graphicsClear(g, r.u32()));  // ARGB
            case 0x400A: {  // fill rectangles: brush, count, rectangles
                const Handle brush = brushOf(flags, r.u32());
                const uint32_t count = r.u32();
                if (!brush || !r.holds(count, compressed ? 8 : 16)) return false;
                std::vector<RectF> rects(count);
                for (RectF& rect : rects) rect = rectOf(r, compressed);
                return drawn(gdip::fillRectangles(g, brush, rects));
            }
            case 0x400B: {  // draw rectangles (pen in flags): count, rectangles
                const Handle pen = slot(flags & 0xFF, Slot::Pen);
                const uint32_t count = r.u32();
                if (!pen || !r.holds(count, compressed ? 8 : 16)) return false;
                std::vector<RectF> rects(count);
                for (RectF& rect : rects) rect = rectOf(r, compressed);
                return drawn(gdip::drawRectangles(g, pen, rects));
            }
            case 0x400C: {  // fill polygon: brush, count, points
                const Handle brush = brushOf(flags, r.u32());
                const auto points = pointsOf(r, r.u32(), flags);
                return brush && r.ok && drawn(gdip::fillPolygon(g, brush, points, gdip::FillMode::Alternate));
            }
            case 0x400D: {  // draw lines (pen in flags; 0x2000 closed): count, points
                const Handle pen = slot(flags & 0xFF, Slot::Pen);
                const auto points = pointsOf(r, r.u32(), flags);
                if (!pen || !r.ok) return false;
                return drawn(flags & 0x2000 ? gdip::drawPolygon(g, pen, points) : gdip::drawLines(g, pen, points));
            }
            case 0x400E: {  // fill ellipse: brush, rectangle
                const Handle brush = brushOf(flags, r.u32());
                const RectF e = rectOf(r, compressed);
                return brush && r.ok && drawn(gdip::fillEllipse(g, brush, e.X, e.Y, e.Width, e.Height));
            }
            case 0x400F: {  // draw ellipse (pen in flags): rectangle
                const Handle pen = slot(flags & 0xFF, Slot::Pen);
                const RectF e = rectOf(r, compressed);
                return pen && r.ok && drawn(gdip::drawEllipse(g, pen, e.X, e.Y, e.Width, e.Height));
            }
            case 0x4010: {  // fill pie: brush, start angle, sweep, rectangle
                const Handle brush = brushOf(flags, r.u32());
                const float start = r.f32(), sweep = r.f32();
                const RectF e = rectOf(r, compressed);
                return brush && r.ok && drawn(gdip::fillPie(g, brush, e.X, e.Y, e.Width, e.Height, start, sweep));
            }
            case 0x4011:    // draw pie (pen in flags): start angle, sweep, rectangle
            case 0x4012: {  // draw arc: the same
                const Handle pen = slot(flags & 0xFF, Slot::Pen);
                const float start = r.f32(), sweep = r.f32();
                const RectF e = rectOf(r, compressed);
                if (!pen || !r.ok) return false;
                return drawn(type == 0x4011 ? gdip::drawPie(g, pen, e.X, e.Y, e.Width, e.Height, start, sweep)
                                            : gdip::drawArc(g, pen, e.X, e.Y, e.Width, e.Height, start, sweep));
            }
            case 0x4013: {  // fill region (region in flags): brush
                const Handle region = slot(flags & 0xFF, Slot::Region), brush = brushOf(flags, r.u32());
                return region && brush && r.ok && drawn(gdip::fillRegion(g, brush, region));
            }
            case 0x4014: {  // fill path (path in flags): brush
                const Handle path = slot(flags & 0xFF, Slot::Path), brush = brushOf(flags, r.u32());
                return path && brush && r.ok && drawn(gdip::fillPath(g, brush, path));
            }
            case 0x4015: {  // draw path (path in flags): pen id
                const Handle path = slot(flags & 0xFF, Slot::Path), pen = slot(r.u32(), Slot::Pen);
                return path && pen && r.ok && drawn(gdip::drawPath(g, pen, path));
            }
            case 0x4016: {  // fill closed curve (0x2000 winding): brush, tension, count, points
                const Handle brush = brushOf(flags, r.u32());
                const float tension = r.f32();
                const auto points = pointsOf(r, r.u32(), flags);
                const auto mode = flags & 0x2000 ? gdip::FillMode::Winding : gdip::FillMode::Alternate;
                return brush && r.ok && drawn(gdip::fillClosedCurve(g, brush, points, mode, tension));
            }
            case 0x4017: {  // draw closed curve (pen in flags): tension, count, points
                const Handle pen = slot(flags & 0xFF, Slot::Pen);
                const float tension = r.f32();
                const auto points = pointsOf(r, r.u32(), flags);
                return pen && r.ok && drawn(gdip::drawClosedCurve(g, pen, points, tension));
            }
            case 0x4018: {  // draw curve (pen in flags): tension, offset, segments, count, points
                const Handle pen = slot(flags & 0xFF, Slot::Pen);
                const float tension = r.f32();
                const int32_t offset = r.i32(), segments = r.i32();
                const auto points = pointsOf(r, r.u32(), flags & kCompressed);
                return pen && r.ok && drawn(gdip::drawCurve3(g, pen, points, offset, segments, tension));
            }
            case 0x4019: {  // draw Béziers (pen in flags): count, points
                const Handle pen = slot(flags & 0xFF, Slot::Pen);
                const auto points = pointsOf(r, r.u32(), flags);
                return pen && r.ok && drawn(gdip::drawBeziers(g, pen, points));
            }
            case 0x401A: {  // draw image (image in flags): attributes id, source unit, source rectangle, destination
                const Handle image = slot(flags & 0xFF, Slot::Image);
                r.u32();
                const int32_t unit = r.i32();
                const RectF s = rectOf(r, false), d = rectOf(r, compressed);
                if (!image || !r.ok || unit < 0 || unit > 6) return false;
                return drawn(gdip::drawImageRectRect(g, image, d.X, d.Y, d.Width, d.Height, s.X, s.Y, s.Width,
                                                     s.Height, gdip::Unit(unit)));
            }
            case 0x401B: {  // draw image points: attributes id, source unit, source rectangle, count (3), points
                const Handle image = slot(flags & 0xFF, Slot::Image);
                r.u32();
                const int32_t unit = r.i32();
                const RectF s = rectOf(r, false);
                const auto points = pointsOf(r, r.u32(), flags);
                if (!image || !r.ok || unit < 0 || unit > 6) return false;
                return drawn(gdip::drawImagePointsRect(g, image, points, s.X, s.Y, s.Width, s.Height, gdip::Unit(unit)));
            }
            case 0x401C: {  // draw string (font in flags): brush, format id, length, layout rectangle, UTF-16
                const Handle font = slot(flags & 0xFF, Slot::Font), brush = brushOf(flags, r.u32());
                const Handle format = slot(r.u32(), Slot::Format);
                const uint32_t length = r.u32();
                const RectF layout = rectOf(r, false);
                if (!font || !brush || !r.ok || !r.holds(length, 2)) return false;
                // More characters than any picture shows are not laid out.
                const QString text = utf16(r, length).left(kMaxTextChars);
                return drawn(gdip::drawString(g, text, int32_t(text.size()), font, layout, format, brush));
            }
            case 0x4036: {  // driver string (font in flags): brush, options, matrix present, count, glyphs, positions, [matrix]
                const Handle font = slot(flags & 0xFF, Slot::Font), brush = brushOf(flags, r.u32());
                const int32_t options = r.i32();
                const bool hasMatrix = r.u32();
                const uint32_t count = r.u32();
                if (!font || !brush || !r.ok || count == 0 || !r.holds(count, 10)) return false;
                const QString glyphs = utf16(r, count);
                const auto positions = pointsOf(r, count, 0);
                std::optional<QTransform> m;
                if (hasMatrix && !(m = matrixOf(r))) return false;
                if (!r.ok || count > uint32_t(kMaxTextChars)) return false;
                Handle matrix = 0;
                if (m) gdip::createMatrix2(float(m->m11()), float(m->m12()), float(m->m21()), float(m->m22()),
                                           float(m->dx()), float(m->dy()), matrix);
                const Status status =
                    gdip::drawDriverString(g, glyphs, int32_t(count), font, brush, positions, options, matrix);
                if (matrix) gdip::deleteMatrix(matrix);
                return drawn(status);
            }
            case 0x401D: {  // rendering origin: x, y
                const int32_t x = r.i32(), y = r.i32();
                return r.ok && drawn(gdip::setRenderingOrigin(g, x, y));
            }
            case 0x401E: return drawn(gdip::setSmoothingMode(g, (flags >> 1) & 0x7F));  // bit 0: anti-alias
            case 0x401F: return drawn(gdip::setTextRenderingHint(g, flags & 0xFF));
            case 0x4020: {  // text contrast: gamma × 1000, 1000–2200 for the layer's contrast 0–12
                const uint32_t gamma = flags & 0xFFF;
                if (gamma < 1000 || gamma > 2200) return false;
                return drawn(gdip::setTextContrast(g, (gamma - 1000 + 50) / 100));
            }
            case 0x4021: return drawn(gdip::setInterpolationMode(g, flags & 0xFF));
            case 0x4022: return drawn(gdip::setPixelOffsetMode(g, flags & 0xFF));
            case 0x4023: return drawn(gdip::setCompositingMode(g, flags & 0xFF));
            case 0x4024: return drawn(gdip::setCompositingQuality(g, flags & 0xFF));
            case 0x4025:    // save: stack index
            case 0x4028: {  // begin container without parameters: stack index
                const uint32_t index = r.u32();
                return r.ok && save(index, type == 0x4028);
            }
            case 0x4027: {  // begin container (unit in flags): destination, source rectangles, stack index
                const RectF d = rectOf(r, false), s = rectOf(r, false);
                const uint32_t index = r.u32(), unit = flags & 0xFF;
                if (!r.ok || unit > 6 || s.Width == 0 || s.Height == 0 ||
                    !std::isfinite(d.X + d.Y + d.Width + d.Height + s.X + s.Y + s.Width + s.Height) ||
                    !save(index, true))
                    return false;
                // The destination in the unit, read in world units: the source maps onto it.
                const double k = unitPixels(unit, dpiX_) / (unitPixels(s_.pageUnit, dpiX_) * s_.pageScale);
                s_.world = QTransform::fromTranslate(-s.X, -s.Y) *
                           QTransform::fromScale(d.Width * k / s.Width, d.Height * k / s.Height) *
                           QTransform::fromTranslate(d.X * k, d.Y * k) * s_.world;
                applyTransform();
                return true;
            }
            case 0x4026:    // restore: stack index
            case 0x4029: {  // end container: stack index
                const uint32_t index = r.u32();
                if (!r.ok || !restore(index, type == 0x4029)) return false;
                applyTransform();
                return true;
            }
            case 0x402A:
            case 0x402B:
            case 0x402C:
            case 0x402D:
            case 0x402E:
            case 0x402F:
            case 0x4030:
                if (!transformRecord(type, flags, r) || !r.ok) return false;
                applyTransform();
                return true;
            case 0x4031: return drawn(gdip::resetClip(g));
            case 0x4032: {  // clip rectangle (combine mode in flags bits 8–11): rectangle
                const RectF c = rectOf(r, false);
                return r.ok && drawn(gdip::setClipRect(g, c.X, c.Y, c.Width, c.Height, gdip::CombineMode((flags >> 8) & 0xF)));
            }
            case 0x4033: {  // clip path (mode in bits 8–11, path in 0–7)
                const Handle path = slot(flags & 0xFF, Slot::Path);
                return path && drawn(gdip::setClipPath(g, path, gdip::CombineMode((flags >> 8) & 0xF)));
            }
            case 0x4034: {  // clip region (mode in bits 8–11, region in 0–7)
                const Handle region = slot(flags & 0xFF, Slot::Region);
                return region && drawn(gdip::setClipRegion(g, region, gdip::CombineMode((flags >> 8) & 0xF)));
            }
            case 0x4035: {  // offset clip: dx, dy
                const float dx = r.f32(), dy = r.f32();
                return r.ok && drawn(gdip::translateClip(g, dx, dy));
            }
            case 0x4038: {  // serializable object: an image effect's identifier and parameters, for the next image
                r.skip(16);
                const uint32_t size = r.u32();
                r.skip(size);
                return r.ok;  // held for nothing: no effect is applied
            }
            default: return false;
        }
    }

    const Metafile& m_;
    QSize pixels_;
    Handle bitmap_ = 0, graphics_ = 0, matrix_ = 0, solid_ = 0;
    std::array<Object, kSlots> objects_{};
    // An object continued over records, gathered until its last part.
    struct Pending {
        uint16_t flags;  // its type and slot
        uint32_t total;
        QByteArray bytes;
    };
    std::optional<Pending> pending_;
    std::unique_ptr<EmfGdiSection> gdi_;  // the EMF records after GetDC records
    bool inGdiSection_ = false;
    std::map<uint32_t, std::pair<uint32_t, State>> saved_;
    State s_;
    double dpiX_ = 96, dpiY_ = 96;
    bool ended_ = false;
    PlayCounts counts_;
};

}  // namespace
}  // namespace emfplusplay

using namespace emfplusplay;

bool hasEmfPlus(const Metafile& m)
{
    if (!m.enhanced) return false;
    const Reader emf{reinterpret_cast<const uchar*>(m.bytes.constData()), m.bytes.size()};
    // The EMF+ header comes right after the EMF header.
    const qint64 at = emf.size >= 8 ? qFromLittleEndian<uint32_t>(emf.data + 4) : 0;
    if (at <= 0 || at + 18 > emf.size || !isEmfPlusComment(emf, at)) return false;
    Reader first{emf.data + at + 16, emf.size - at - 16};
    return first.read<uint16_t>() == 0x4001 && first.ok;
}

std::optional<PlayCounts> playEmfPlus(const Metafile& m, QPainter& painter, const QRectF& target)
{
    if (depth >= kMaxDepth) return PlayCounts{};
    // The bitmap at the size the target takes on the device, when it is
    // upright; never past the player's largest picture.
    const QTransform onDevice = painter.transform();
    const bool upright = onDevice.type() <= QTransform::TxScale;
    const QRectF area = upright ? onDevice.mapRect(target) : target;
    if (!std::isfinite(area.width()) || !std::isfinite(area.height())) return PlayCounts{};
    const double side = 4.0 * (1 << 14);
    QSize pixels(int(std::lround(std::clamp(area.width(), 1.0, side))),
                 int(std::lround(std::clamp(area.height(), 1.0, side))));
    const double most = double(1 << 24);
    if (double(pixels.width()) * pixels.height() > most) {
        const double k = std::sqrt(most / (double(pixels.width()) * pixels.height()));
        pixels = QSize(std::max(1, int(pixels.width() * k)), std::max(1, int(pixels.height() * k)));
    }
    gdip::Started started;
    ++depth;
    EmfPlusPlayer player(m, pixels);
    const bool made = player.run();
    --depth;
    if (!made) return std::nullopt;
    const QImage picture = player.picture();
    painter.save();
    if (upright) {
        painter.resetTransform();
        painter.drawImage(area, picture);
    } else {
        painter.drawImage(target, picture);
    }
    painter.restore();
    return player.counts();
}

}  // namespace pw::gfx
