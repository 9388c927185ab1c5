/*
 * Defines an abstract set of drawing calls with two targets: one packs the calls into binary EMF+
 * records, the other performs them at once through the pw::gdip layer. In the writer, helpers such
 * as pathData and imageData build the object bodies, record() pads and if needed splits them,
 * plainRecord() adds the record header and the EMF comment around it, and bytes() ends a copy of
 * the file. The drawer keeps the handles it makes in maps by slot and hands them to the drawing
 * functions. With either target a script creates an object in its slot before a drawing call names
 * that slot.
 */
#pragma once
// Writes EMF+ files (GDI+ records inside EMF comments) from the published
// record layout, for the metafile tests, the fuzz seeds and the benchmark.
// One drawing script drives either the writer or the GDI+ layer directly,
// so a played file is checked against the same drawing done by hand.

#include "MetafileWriter.h"

#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"

#include "platform/graphics/GdipBrush.h"
#include "platform/graphics/GdipDraw.h"
#include "platform/graphics/GdipGraphics.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/GdipPath.h"
#include "platform/graphics/GdipRegion.h"
#include "platform/graphics/GdipShapes.h"
#include "platform/graphics/GdipText.h"

#include <array>
#include <cstring>
#include <cmath>
#include <map>

namespace metafiletest {

using pw::gdip::ARGB;
using pw::gdip::PointF;
using pw::gdip::RectF;

// A rectangle, or a polygon when it has points, and how it joins a region.
struct RegionStep {
    // Ignored for the first step unless the region starts infinite, since there is then nothing to
    // combine with.
    pw::gdip::CombineMode mode = pw::gdip::CombineMode::Replace;
    RectF rect;
    // When not empty, this takes the place of rect, which is then not read.
    std::vector<PointF> polygon;
};

// What an EMF+ drawing script asks of its target. Slots are the object
// table's (0 to 63).
class PlusScript {
public:
    virtual ~PlusScript() = default;
    // Creating calls fill a slot and drawing calls name it by number. An EMF+ file has one object
    // table for all kinds, so a script should give a brush and a pen different slots. DirectDrawer
    // keeps a map per kind and would draw correctly even if they shared one.
    virtual void solidBrush(int slot, ARGB colour) = 0;
    virtual void lineBrush(int slot, const RectF& rect, ARGB from, ARGB to) = 0;
    virtual void pen(int slot, ARGB colour, float width) = 0;
    // Takes one type byte per point, in the GDI+ path encoding.
    virtual void path(int slot, const std::vector<PointF>& points, const std::vector<uint8_t>& types) = 0;
    virtual void font(int slot, const QString& family, float emSize) = 0;
    virtual void image(int slot, const QImage& picture) = 0;  // 32bppARGB pixels
    virtual void smoothing(int mode) = 0;
    virtual void fillRects(int brush, const std::vector<RectF>& rects) = 0;
    // Calls that take an ARGB instead of a brush slot need no brush object made beforehand.
    virtual void fillRectColour(ARGB colour, const RectF& rect) = 0;
    virtual void drawRects(int pen, const std::vector<RectF>& rects) = 0;
    virtual void fillEllipse(ARGB colour, const RectF& rect) = 0;
    virtual void drawEllipse(int pen, const RectF& rect) = 0;
    // Angles are in degrees, clockwise from the x axis, as in GDI+.
    virtual void fillPie(ARGB colour, const RectF& rect, float start, float sweep) = 0;
    virtual void drawArc(int pen, const RectF& rect, float start, float sweep) = 0;
    virtual void fillPolygon(int brush, const std::vector<PointF>& points) = 0;
    virtual void drawLines(int pen, const std::vector<PointF>& points, bool closed) = 0;
    // The curves are joined, so n of them take 3n + 1 points: 4 for one, 7 for two.
    virtual void drawBeziers(int pen, const std::vector<PointF>& points) = 0;
    virtual void fillPath(int path, int brush) = 0;
    virtual void drawPath(int path, int pen) = 0;
    virtual void drawString(int font, ARGB colour, const QString& text, const RectF& layout) = 0;
    virtual void drawImage(int image, const RectF& source, const RectF& destination) = 0;
    // Characters (looked up in the font) at one position each.
    virtual void drawDriverString(int font, ARGB colour, const QString& text, const std::vector<PointF>& at) = 0;
    virtual void translate(float dx, float dy) = 0;
    virtual void scale(float sx, float sy) = 0;
    virtual void rotate(float angle) = 0;
    virtual void resetTransform() = 0;
    virtual void pageTransform(pw::gdip::Unit unit, float scale) = 0;
    // The script picks the index, and restore names the same one to return to that state.
    // Containers work the same way with their own pair of calls.
    virtual void save(uint32_t index) = 0;
    virtual void restore(uint32_t index) = 0;
    virtual void beginContainer(uint32_t index) = 0;
    virtual void endContainer(uint32_t index) = 0;
    virtual void clipRect(const RectF& rect, pw::gdip::CombineMode mode) = 0;
    virtual void resetClip() = 0;
    virtual void hatchBrush(int slot, int style, ARGB fore, ARGB back) = 0;
    virtual void textureBrush(int slot, const QImage& picture, pw::gdip::WrapMode wrap) = 0;  // 32bppARGB pixels
    // A path gradient over a polygon: its centre colour at the boundary's
    // centroid, one surround colour per point (or one for all); the
    // boundary written as a path or as points.
    virtual void pathGradient(int slot, const std::vector<PointF>& boundary, ARGB centre,
                              const std::vector<ARGB>& surround, bool asPath) = 0;
    // A region: the first step's area (infinite when startInfinite), then
    // each step's area combined in by its mode (not Replace).
    virtual void region(int slot, const std::vector<RegionStep>& steps, bool startInfinite) = 0;
    virtual void clipRegion(int slot, pw::gdip::CombineMode mode) = 0;
    virtual void fillRegion(int slot, int brush) = 0;
    // Drawing GDI does between EMF+ drawing (GetDC): a rectangle filled
    // with a COLORREF, no outline.
    virtual void gdiRectangle(const QRect& rect, uint32_t colorRef) = 0;
};

// Copies the float's bit pattern into an integer through memcpy, which avoids the undefined
// behaviour of a pointer cast, so floats go out through the same path as words.
inline void putF(QByteArray& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put32(out, bits);
}

// An EMF of the given size in pixels (96 DPI) whose drawing is in EMF+
// records, each in a comment of its own after the EMF+ header. A dual file
// also carries EMF records (emf()), which a player that reads the EMF+
// records does not draw.
class EmfPlusWriter : public PlusScript {
public:
    // Leads the header record's data and every object body, including a brush inside a pen and an
    // image inside a texture brush.
    static constexpr uint32_t kVersion = 0xDBC01002;

    EmfPlusWriter(int width, int height, bool dual = false) : emf_(width, height)
    {
        // The header has to be the first EMF+ record, so it is written on construction, before a
        // script can add anything. Its flag tells a player whether the file is dual.
        QByteArray header;
        for (uint32_t v : {kVersion, 1u, 96u, 96u}) put32(header, v);
        record(0x4001, dual ? 1 : 0, header);
    }

    // Records added here land among the EMF+ comments in call order.
    EmfWriter& emf() { return emf_; }

    // How the points of polygons, lines, Béziers and paths are written:
    // floats, 16-bit integers (C), or offsets from the point before (P; a
    // path's types then run-length coded, R).
    enum class PointForm { Float, Short, Relative };
    // Stays in force for the calls that follow. Rectangles, driver string positions and a path
    // gradient's plain boundary points are floats whatever the form.
    void pointForm(PointForm form) { form_ = form; }
    // Objects of more bytes than chunk go over several records; the last
    // part carries the continued flag too when lastFlagged (its size then
    // ends the object).
    void splitObjects(int chunk, bool lastFlagged = false)
    {
        // Zero turns splitting off. Keep chunk a multiple of 4, because the data is padded before
        // it is cut and the parts are not padded again.
        split_ = chunk;
        lastFlagged_ = lastFlagged;
    }

    // One EMF+ record: type, flags, data (padded to 4).
    void record(uint16_t type, uint16_t flags, QByteArray data)
    {
        while (data.size() % 4) data += '\0';
        // Only object records (0x4008) are split, and only when larger than the limit; data of
        // exactly split_ bytes goes out whole.
        if (type == 0x4008 && split_ > 0 && data.size() > split_) {
            const uint32_t total = uint32_t(data.size());
            // With split_ at 16, an object of 40 bytes gives parts of 16, 16 and 8. The first two
            // carry the continued flag and the total, 40, ahead of their bytes. The last is a
            // plain record without the total, unless lastFlagged_ is set.
            for (qsizetype at = 0; at < data.size(); at += split_) {
                const bool last = at + split_ >= data.size();
                const QByteArray part = data.mid(at, split_);
                if (last && !lastFlagged_)
                    plainRecord(type, flags, part);
                else
                    plainRecord(type, uint16_t(flags | 0x8000), words({total}) + part);
            }
            return;
        }
        plainRecord(type, flags, data);
    }

    // The record size counts its own 12-byte header (type, flags, size, data size), and the
    // comment's size adds 4 for the signature. 16 bytes of data thus give a record size of 28 and
    // a comment size of 32. Nothing is padded here, so callers other than record() must pass whole
    // words.
    void plainRecord(uint16_t type, uint16_t flags, const QByteArray& data)
    {
        QByteArray plus;
        put16(plus, type);
        put16(plus, flags);
        put32(plus, uint32_t(12 + data.size()));
        put32(plus, uint32_t(data.size()));
        plus += data;
        // EMR_COMMENT: data size, "EMF+", the record.
        emf_.record(70, {uint32_t(4 + plus.size()), 0x2B464D45}, plus);
    }

    QByteArray bytes()
    {
        // The end-of-file record is added to a copy and not to emf_, so asking for the bytes does
        // not close the drawing being recorded.
        EmfWriter whole = emf_;
        QByteArray end;
        QByteArray plus;
        put16(plus, 0x4002);
        put16(plus, 0);
        // An end record has no data, so its size is just the 12 bytes of header.
        put32(plus, 12);
        put32(plus, 0);
        whole.record(70, {uint32_t(4 + plus.size()), 0x2B464D45}, plus);
        return whole.bytes();
    }

    static QByteArray words(std::initializer_list<uint32_t> values)
    {
        QByteArray out;
        for (uint32_t v : values) put32(out, v);
        return out;
    }
    static QByteArray floats(std::initializer_list<float> values)
    {
        QByteArray out;
        for (float v : values) putF(out, v);
        return out;
    }
    // Always 16 bytes, since rectangles are written as floats under every point form.
    static QByteArray rectData(const RectF& r) { return floats({r.X, r.Y, r.Width, r.Height}); }
    // The points as the form writes them, and the flags saying so.
    QByteArray pointsOnly(const std::vector<PointF>& points) const
    {
        QByteArray out;
        // Starting from the origin makes the first offset the first point's own position.
        PointF last{0, 0};
        for (const PointF& p : points) {
            if (form_ == PointForm::Float) {
                out += floats({p.X, p.Y});
            } else if (form_ == PointForm::Short) {
                // Rounds to the nearest whole number, halves away from zero, so 2.5 becomes 3.
                // Coordinates have to fit in -32768 to 32767, as the cast keeps only 16 bits.
                put16(out, uint16_t(int16_t(std::lround(p.X))));
                put16(out, uint16_t(int16_t(std::lround(p.Y))));
            } else {
                // X and Y are each coded by themselves, so one may take one byte and the other
                // two. Each offset is rounded separately from the unrounded points, so
                // whole-number coordinates are the ones that come out exact.
                for (float d : {p.X - last.X, p.Y - last.Y}) {
                    const int v = int(std::lround(d));
                    // The short form holds 7 bits with the top bit clear: 10 becomes 0A and -3
                    // becomes 7D.
                    if (v >= -64 && v <= 63) {
                        out += char(v & 0x7F);
                    } else {
                        // The long form sets the top bit and holds 15 bits, high part first: 100
                        // becomes 80 64 and -100 becomes FF 9C. Offsets must lie within -16384 to
                        // 16383.
                        out += char(0x80 | ((v >> 8) & 0x7F));
                        out += char(v & 0xFF);
                    }
                }
                last = p;
            }
        }
        // Relative points can end on any byte. No padding is added here because a path's types
        // follow directly; record() or pathData() pads at the end.
        return out;
    }
    uint16_t pointFlags() const
    {
        // Has to agree with what pointsOnly wrote, because a reader learns the size of a point
        // from these flags alone. Both read form_, so they change together.
        return form_ == PointForm::Short ? 0x4000 : form_ == PointForm::Relative ? 0x0800 : 0;
    }
    QByteArray pointData(const std::vector<PointF>& points) const
    {
        return words({uint32_t(points.size())}) + pointsOnly(points);
    }
    // EmfPlusPath: version, count, flags, points, types (run-length coded
    // for relative points).
    QByteArray pathData(const std::vector<PointF>& points, const std::vector<uint8_t>& types) const
    {
        const bool runs = form_ == PointForm::Relative;
        // The flags word is part of the object's body, not the record's flags. In relative form it
        // is 0x0800 | 0x1000 = 0x1800.
        QByteArray data = words({kVersion, uint32_t(points.size()), uint32_t(pointFlags() | (runs ? 0x1000 : 0))});
        data += pointsOnly(points);
        // The loop header has no increment, since the body moves on by the length of the run. In
        // relative form the types 00 01 01 81 become 41 00, 42 01, 41 81. In the other forms run
        // stays 1 and each type is one bare byte.
        for (size_t i = 0; i < types.size();) {
            size_t run = 1;
            while (runs && i + run < types.size() && types[i + run] == types[i] && run < 63) ++run;
            // The count shares its byte with the 0x40 bit, leaving 6 bits for it, hence the limit
            // of 63. A longer run continues in a new pair.
            if (runs) data += char(0x40 | int(run));
            data += char(types[i]);
            i += run;
        }
        while (data.size() % 4) data += '\0';
        // Already padded at this point, because a path can sit inside a region or a path gradient,
        // where its byte count is written ahead of it and more data may follow. The padding in
        // record() only reaches the end of the whole object.
        return data;
    }
    // Apart from solidBrush, pen() uses this too, as a pen's data ends with a complete brush
    // object.
    static QByteArray solidBrushData(ARGB colour) { return words({kVersion, 0, colour}); }
    // The slot fills the low byte and the object type the bits above it: a font (6) in slot 3
    // gives 0x0603.
    static uint16_t objectFlags(int slot, int type) { return uint16_t(slot | type << 8); }

    void solidBrush(int slot, ARGB colour) override { record(0x4008, objectFlags(slot, 1), solidBrushData(colour)); }
    // Wrap is written as 0, which is Tile, the mode DirectDrawer passes for the same call.
    void lineBrush(int slot, const RectF& rect, ARGB from, ARGB to) override
    {
        // version, type 4, flags, wrap, rectangle, colours, reserved
        record(0x4008, objectFlags(slot, 1), words({kVersion, 4, 0, 0}) + rectData(rect) + words({from, to, 0, 0}));
    }
    void pen(int slot, ARGB colour, float width) override
    {
        // version, type 0, flags, unit (world), width, brush
        record(0x4008, objectFlags(slot, 2), words({kVersion, 0, 0, 0}) + floats({width}) + solidBrushData(colour));
    }
    void path(int slot, const std::vector<PointF>& points, const std::vector<uint8_t>& types) override
    {
        record(0x4008, objectFlags(slot, 3), pathData(points, types));
    }
    void font(int slot, const QString& family, float emSize) override
    {
        // version, em size, unit (pixel), style, reserved, length, name
        QByteArray data = words({kVersion}) + floats({emSize}) + words({2, 0, 0, uint32_t(family.size())});
        // Text goes out as UTF-16 units, two bytes each, and the stored length counts units
        // without padding. "Arial" takes 24 + 10 = 34 bytes, which record() pads to 36.
        for (QChar c : family) put16(data, c.unicode());
        record(0x4008, objectFlags(slot, 6), data);
    }
    // EmfPlusImage: version, bitmap, width, height, stride, 32bppARGB, pixels
    static QByteArray imageData(const QImage& picture)
    {
        // The conversion guarantees four bytes a pixel with alpha not premultiplied, whatever
        // format the picture came in, so the stride and pixel format in the header hold.
        const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
        QByteArray data = words({kVersion, 1, uint32_t(argb.width()), uint32_t(argb.height()),
                                 uint32_t(argb.width() * 4), uint32_t(pw::gdip::pf::k32bppARGB), 0});
        // Rows are copied one at a time at exactly width * 4 bytes, the stride stated above. A 10
        // by 5 picture gives 28 + 200 = 228 bytes.
        for (int y = 0; y < argb.height(); ++y)
            data.append(reinterpret_cast<const char*>(argb.constScanLine(y)), argb.width() * 4);
        return data;
    }
    void image(int slot, const QImage& picture) override { record(0x4008, objectFlags(slot, 5), imageData(picture)); }
    void smoothing(int mode) override { record(0x401E, uint16_t(mode << 1 | (mode >= 2 ? 1 : 0)), {}); }
    void fillRects(int brush, const std::vector<RectF>& rects) override
    {
        // The brush slot is the first word of the data here, since a fill record's flags hold no
        // slot for it.
        QByteArray data = words({uint32_t(brush), uint32_t(rects.size())});
        for (const RectF& r : rects) data += rectData(r);
        record(0x400A, 0, data);
    }
    void fillRectColour(ARGB colour, const RectF& rect) override
    {
        // Flag 0x8000 says that the brush word is an ARGB colour and not a slot. The other fills
        // by colour and both text records set it too.
        record(0x400A, 0x8000, words({colour, 1}) + rectData(rect));
    }
    void drawRects(int pen, const std::vector<RectF>& rects) override
    {
        // Outlines name the pen in the flags, so the data begins straight with the count.
        QByteArray data = words({uint32_t(rects.size())});
        for (const RectF& r : rects) data += rectData(r);
        record(0x400B, uint16_t(pen), data);
    }
    void fillEllipse(ARGB colour, const RectF& rect) override { record(0x400E, 0x8000, words({colour}) + rectData(rect)); }
    void drawEllipse(int pen, const RectF& rect) override { record(0x400F, uint16_t(pen), rectData(rect)); }
    void fillPie(ARGB colour, const RectF& rect, float start, float sweep) override
    {
        record(0x4010, 0x8000, words({colour}) + floats({start, sweep}) + rectData(rect));
    }
    void drawArc(int pen, const RectF& rect, float start, float sweep) override
    {
        record(0x4012, uint16_t(pen), floats({start, sweep}) + rectData(rect));
    }
    void fillPolygon(int brush, const std::vector<PointF>& points) override
    {
        // In relative form the points may not fill whole words; record() pads them, and the count
        // tells a reader where they stop.
        record(0x400C, pointFlags(), words({uint32_t(brush)}) + pointData(points));
    }
    void drawLines(int pen, const std::vector<PointF>& points, bool closed) override
    {
        // Closing is only a flag: the first point is not repeated and the count stays the same.
        record(0x400D, uint16_t(pen | (closed ? 0x2000 : 0) | pointFlags()), pointData(points));
    }
    void drawBeziers(int pen, const std::vector<PointF>& points) override
    {
        record(0x4019, uint16_t(pen | pointFlags()), pointData(points));
    }
    void fillPath(int path, int brush) override { record(0x4014, uint16_t(path), words({uint32_t(brush)})); }
    // The path takes the flags here, so the pen moves into the data, unlike in the other outline
    // records.
    void drawPath(int path, int pen) override { record(0x4015, uint16_t(path), words({uint32_t(pen)})); }
    void drawString(int font, ARGB colour, const QString& text, const RectF& layout) override
    {
        // brush (a colour), format id (none), length, layout rectangle, text
        QByteArray data = words({colour, 0xFF, uint32_t(text.size())}) + rectData(layout);
        for (QChar c : text) put16(data, c.unicode());
        record(0x401C, uint16_t(0x8000 | font), data);
    }
    void drawImage(int image, const RectF& source, const RectF& destination) override
    {
        // attributes id, source unit (pixel), source, destination
        record(0x401A, uint16_t(image), words({0xFF, 2}) + rectData(source) + rectData(destination));
    }
    void drawDriverString(int font, ARGB colour, const QString& text, const std::vector<PointF>& at) override
    {
        // Forwards to the overload below with character lookup on, the same option DirectDrawer
        // passes.
        drawDriverString(font, colour, text, at, pw::gdip::driverflag::kCmapLookup);
    }
    // With the options given (pw::gdip::driverflag): one position, or one a character.
    void drawDriverString(int font, ARGB colour, const QString& text, const std::vector<PointF>& at, int options)
    {
        // brush (a colour), options, no matrix, count, characters, positions
        QByteArray data = words({colour, uint32_t(options), 0, uint32_t(text.size())});
        for (QChar c : text) put16(data, c.unicode());
        // Positions follow the characters with no padding between, so they start at byte 16 + 2 *
        // count: byte 22 for three characters.
        for (const PointF& p : at) data += floats({p.X, p.Y});
        record(0x4036, uint16_t(0x8000 | font), data);
    }
    // Flags of 0 in the three transform records mean the new transform is applied before the
    // current one, matching Prepend in DirectDrawer.
    void translate(float dx, float dy) override { record(0x402D, 0, floats({dx, dy})); }
    void scale(float sx, float sy) override { record(0x402E, 0, floats({sx, sy})); }
    void rotate(float angle) override { record(0x402F, 0, floats({angle})); }
    void resetTransform() override { record(0x402B, 0, {}); }
    void pageTransform(pw::gdip::Unit unit, float scale) override
    {
        record(0x4030, uint16_t(unit), floats({scale}));
    }
    // The index is written as the script gave it, and a player pairs a restore with its save by
    // that number.
    void save(uint32_t index) override { record(0x4025, 0, words({index})); }
    void restore(uint32_t index) override { record(0x4026, 0, words({index})); }
    void beginContainer(uint32_t index) override { record(0x4028, 0, words({index})); }
    void endContainer(uint32_t index) override { record(0x4029, 0, words({index})); }
    void clipRect(const RectF& rect, pw::gdip::CombineMode mode) override
    {
        // The combine mode sits above the low byte, so Intersect (1) gives 0x0100.
        record(0x4032, uint16_t(int(mode) << 8), rectData(rect));
    }
    void resetClip() override { record(0x4031, 0, {}); }
    void hatchBrush(int slot, int style, ARGB fore, ARGB back) override
    {
        record(0x4008, objectFlags(slot, 1), words({kVersion, 1, uint32_t(style), fore, back}));
    }
    void textureBrush(int slot, const QImage& picture, pw::gdip::WrapMode wrap) override
    {
        // version, type 2, flags, wrap, image
        record(0x4008, objectFlags(slot, 1), words({kVersion, 2, 0, uint32_t(wrap)}) + imageData(picture));
    }
    void pathGradient(int slot, const std::vector<PointF>& boundary, ARGB centre, const std::vector<ARGB>& surround,
                      bool asPath) override
    {
        // version, type 3, flags, wrap (clamp), centre colour, centre point,
        // surround colours, boundary
        const PointF c = centroid(boundary);
        QByteArray data = words({kVersion, 3, asPath ? 1u : 0u, 4, centre}) + floats({c.X, c.Y}) +
                          words({uint32_t(surround.size())});
        for (ARGB colour : surround) put32(data, colour);
        if (asPath) {
            // Builds one closed figure: a start, then lines, with the close flag on the last
            // point, so a triangle gives 00 01 81. The boundary must not be empty, as front() and
            // back() need an element.
            std::vector<uint8_t> types(boundary.size(), pw::gdip::pathtype::kLine);
            types.front() = pw::gdip::pathtype::kStart;
            types.back() |= pw::gdip::pathtype::kClose;
            // This branch follows the current point form; the other one always writes floats.
            const QByteArray path = pathData(boundary, types);
            data += words({uint32_t(path.size())}) + path;
        } else {
            data += words({uint32_t(boundary.size())});
            for (const PointF& p : boundary) data += floats({p.X, p.Y});
        }
        record(0x4008, objectFlags(slot, 1), data);
    }
    void region(int slot, const std::vector<RegionStep>& steps, bool startInfinite) override
    {
        // version, node count − 1, then the nodes from the root: each
        // combination before its left (the steps so far) and right (the
        // step) children.
        const size_t combinations = steps.size() - (startInfinite ? 0 : 1);
        // c combinations have c + 1 leaves, 2c + 1 nodes in all, so the count less one is 2c.
        QByteArray data = words({kVersion, uint32_t(2 * combinations)});
        // The last step is the root, so modes go out in reverse. Three steps A, B, C without an
        // infinite start give mode C, mode B, then the leaves A, B, C. The first step's mode is
        // skipped there, as i stops at 1.
        for (size_t i = steps.size(); i-- > (startInfinite ? 0 : 1);) put32(data, uint32_t(steps[i].mode));
        // The infinite area is the leftmost leaf, so it comes after the modes and before the
        // steps' own leaves; it is a type word with no data.
        if (startInfinite) put32(data, 0x10000003);
        for (size_t i = 0; i < steps.size(); ++i) data += regionLeaf(steps[i]);
        record(0x4008, objectFlags(slot, 4), data);
    }
    void clipRegion(int slot, pw::gdip::CombineMode mode) override
    {
        record(0x4034, uint16_t(slot | int(mode) << 8), {});
    }
    void fillRegion(int slot, int brush) override { record(0x4013, uint16_t(slot), words({uint32_t(brush)})); }
    void gdiRectangle(const QRect& r, uint32_t colorRef) override
    {
        // The GetDC record must come first: it tells an EMF+ player to play the plain EMF records
        // that follow, up to the next EMF+ record.
        record(0x4004, 0, {});
        // Style 5 is PS_NULL, which gives the rectangle no outline.
        emf_.pen(5, 0, 0);
        emf_.brush(0, colorRef);
        // QRect's right() and bottom() are the last pixel inside, while GDI takes the edge just
        // past it. A QRect at 10, 20 of size 30 by 40 has right() 39 and is written with 40.
        emf_.rectangle(r.left(), r.top(), r.right() + 1, r.bottom() + 1);
    }

    static PointF centroid(const std::vector<PointF>& points)
    {
        // Sums over the edges with the shoelace formula, in double to limit rounding. area ends up
        // as twice the signed area, so the usual divisor of 6 times the area becomes 3 * area, and
        // the sign cancels for either winding. The square (0,0) (2,0) (2,2) (0,2) gives area 8 and
        // x 24, so 24 / 24 = 1.
        double area = 0, x = 0, y = 0;
        for (size_t i = 0; i < points.size(); ++i) {
            const PointF& a = points[i];
            // The modulo joins the last point back to the first.
            const PointF& b = points[(i + 1) % points.size()];
            const double cross = double(a.X) * b.Y - double(b.X) * a.Y;
            area += cross;
            x += (a.X + b.X) * cross;
            y += (a.Y + b.Y) * cross;
        }
        // The points must enclose some area, since a polygon flattened to a line would divide by
        // zero.
        return {float(x / (3 * area)), float(y / (3 * area))};
    }

private:
    QByteArray regionLeaf(const RegionStep& step) const
    {
        // A rectangle leaf is its type word and four floats, 20 bytes.
        if (step.polygon.empty()) return words({0x10000000}) + rectData(step.rect);
        std::vector<uint8_t> types(step.polygon.size(), pw::gdip::pathtype::kLine);
        types.front() = pw::gdip::pathtype::kStart;
        types.back() |= pw::gdip::pathtype::kClose;
        // Built by pathData, so region polygons follow the point form too. The size written before
        // the path includes its padding, which lets a reader find the next leaf.
        const QByteArray path = pathData(step.polygon, types);
        return words({0x10000001, uint32_t(path.size())}) + path;
    }

    EmfWriter emf_;
    PointForm form_ = PointForm::Float;
    // Largest object data, in bytes, that still goes out as one record; 0 means no limit.
    int split_ = 0;
    bool lastFlagged_ = false;
};

// The same script drawn straight through the GDI+ layer on a graphics
// (GDI+ started by the caller). Objects live until the drawer ends.
class DirectDrawer : public PlusScript {
public:
    // The graphics stays the caller's: it is used by each call but not released here.
    explicit DirectDrawer(pw::gfx::Handle graphics) : g_(graphics) {}
    ~DirectDrawer() override
    {
        using namespace pw::gdip;
        // These calls still need GDI+ running, so the drawer has to end before the caller shuts it
        // down.
        for (auto& [slot, h] : brushes_) deleteBrush(h);
        for (auto& [slot, h] : pens_) deletePen(h);
        for (auto& [slot, h] : paths_) deletePath(h);
        for (auto& [slot, h] : fonts_) deleteFont(h);
        for (auto& [slot, h] : images_) disposeImage(h);
        for (auto& [slot, h] : regions_) deleteRegion(h);
    }

    // Indexing the map adds the entry, and the create function writes the new handle straight into
    // it. The other creating calls that pass a map entry work the same way.
    void solidBrush(int slot, ARGB colour) override { pw::gdip::createSolidFill(colour, brushes_[slot]); }
    void lineBrush(int slot, const RectF& rect, ARGB from, ARGB to) override
    {
        pw::gdip::createLineBrushFromRect(rect, from, to, 0, pw::gdip::WrapMode::Tile, brushes_[slot]);
    }
    void pen(int slot, ARGB colour, float width) override
    {
        pw::gdip::createPen1(colour, width, pw::gdip::Unit::World, pens_[slot]);
    }
    void path(int slot, const std::vector<PointF>& points, const std::vector<uint8_t>& types) override
    {
        // Fills a Path directly and registers it in the handle table, so the points and types are
        // taken exactly as the script gave them.
        auto p = std::make_shared<pw::gdip::Path>();
        p->points = points;
        p->types = types;
        paths_[slot] = pw::gfx::HandleTable::instance().add(pw::gfx::Kind::Path, p);
    }
    void font(int slot, const QString& family, float emSize) override
    {
        // The family is needed only while the font is made, so its handle is deleted at once and
        // just the font's is kept.
        pw::gfx::Handle f = 0;
        pw::gdip::createFontFamilyFromName(family, 0, f);
        pw::gdip::createFont(f, emSize, 0, pw::gdip::Unit::Pixel, fonts_[slot]);
        pw::gdip::deleteFontFamily(f);
    }
    void image(int slot, const QImage& picture) override
    {
        pw::gdip::createBitmapFromImage(picture, pw::gdip::pf::k32bppARGB, images_[slot]);
    }
    void smoothing(int mode) override { pw::gdip::setSmoothingMode(g_, mode); }
    void fillRects(int brush, const std::vector<RectF>& rects) override
    {
        pw::gdip::fillRectangles(g_, brushes_[brush], rects);
    }
    void fillRectColour(ARGB colour, const RectF& rect) override
    {
        withColour(colour, [&](pw::gfx::Handle b) { pw::gdip::fillRectangle(g_, b, rect.X, rect.Y, rect.Width, rect.Height); });
    }
    void drawRects(int pen, const std::vector<RectF>& rects) override { pw::gdip::drawRectangles(g_, pens_[pen], rects); }
    void fillEllipse(ARGB colour, const RectF& r) override
    {
        withColour(colour, [&](pw::gfx::Handle b) { pw::gdip::fillEllipse(g_, b, r.X, r.Y, r.Width, r.Height); });
    }
    void drawEllipse(int pen, const RectF& r) override { pw::gdip::drawEllipse(g_, pens_[pen], r.X, r.Y, r.Width, r.Height); }
    void fillPie(ARGB colour, const RectF& r, float start, float sweep) override
    {
        withColour(colour, [&](pw::gfx::Handle b) { pw::gdip::fillPie(g_, b, r.X, r.Y, r.Width, r.Height, start, sweep); });
    }
    void drawArc(int pen, const RectF& r, float start, float sweep) override
    {
        pw::gdip::drawArc(g_, pens_[pen], r.X, r.Y, r.Width, r.Height, start, sweep);
    }
    void fillPolygon(int brush, const std::vector<PointF>& points) override
    {
        // The writer's polygon record states no fill mode, so Alternate is fixed here for the
        // comparison.
        pw::gdip::fillPolygon(g_, brushes_[brush], points, pw::gdip::FillMode::Alternate);
    }
    void drawLines(int pen, const std::vector<PointF>& points, bool closed) override
    {
        // drawPolygon adds the closing edge itself, the counterpart of the writer's closed flag.
        closed ? pw::gdip::drawPolygon(g_, pens_[pen], points) : pw::gdip::drawLines(g_, pens_[pen], points);
    }
    void drawBeziers(int pen, const std::vector<PointF>& points) override { pw::gdip::drawBeziers(g_, pens_[pen], points); }
    void fillPath(int path, int brush) override { pw::gdip::fillPath(g_, brushes_[brush], paths_[path]); }
    void drawPath(int path, int pen) override { pw::gdip::drawPath(g_, pens_[pen], paths_[path]); }
    void drawString(int font, ARGB colour, const QString& text, const RectF& layout) override
    {
        withColour(colour, [&](pw::gfx::Handle b) {
            pw::gdip::drawString(g_, text, int32_t(text.size()), fonts_[font], layout, 0, b);
        });
    }
    void drawImage(int image, const RectF& s, const RectF& d) override
    {
        // Destination comes before source in this call, the reverse of the order in the record.
        pw::gdip::drawImageRectRect(g_, images_[image], d.X, d.Y, d.Width, d.Height, s.X, s.Y, s.Width, s.Height,
                                    pw::gdip::Unit::Pixel);
    }
    void drawDriverString(int font, ARGB colour, const QString& text, const std::vector<PointF>& at) override
    {
        withColour(colour, [&](pw::gfx::Handle b) {
            pw::gdip::drawDriverString(g_, text, int32_t(text.size()), fonts_[font], b, at,
                                       pw::gdip::driverflag::kCmapLookup, 0);
        });
    }
    void translate(float dx, float dy) override
    {
        // Prepend makes the newest transform act first on the coordinates, so a translate followed
        // by a scale moves by unscaled units.
        pw::gdip::translateWorldTransform(g_, dx, dy, pw::gdip::MatrixOrder::Prepend);
    }
    void scale(float sx, float sy) override
    {
        pw::gdip::scaleWorldTransform(g_, sx, sy, pw::gdip::MatrixOrder::Prepend);
    }
    void rotate(float angle) override { pw::gdip::rotateWorldTransform(g_, angle, pw::gdip::MatrixOrder::Prepend); }
    void resetTransform() override { pw::gdip::resetWorldTransform(g_); }
    void pageTransform(pw::gdip::Unit unit, float scale) override
    {
        pw::gdip::setPageUnit(g_, unit);
        pw::gdip::setPageScale(g_, scale);
    }
    // The layer hands back a state number of its own, which is kept under the script's index for
    // restore to look up.
    void save(uint32_t index) override { pw::gdip::saveGraphics(g_, tokens_[index]); }
    void restore(uint32_t index) override { pw::gdip::restoreGraphics(g_, tokens_[index]); }
    // Containers share tokens_ with saves, so an index should not serve both while either is still
    // open, or the later one replaces the earlier number.
    void beginContainer(uint32_t index) override { pw::gdip::beginContainer2(g_, tokens_[index]); }
    void endContainer(uint32_t index) override { pw::gdip::endContainer(g_, tokens_[index]); }
    void clipRect(const RectF& r, pw::gdip::CombineMode mode) override
    {
        pw::gdip::setClipRect(g_, r.X, r.Y, r.Width, r.Height, mode);
    }
    void resetClip() override { pw::gdip::resetClip(g_); }
    void hatchBrush(int slot, int style, ARGB fore, ARGB back) override
    {
        pw::gdip::createHatchBrush(style, fore, back, brushes_[slot]);
    }
    void textureBrush(int slot, const QImage& picture, pw::gdip::WrapMode wrap) override
    {
        // The bitmap is only a source for the texture. It is disposed of right after, and just the
        // brush stays in a slot.
        pw::gfx::Handle image = 0;
        pw::gdip::createBitmapFromImage(picture, pw::gdip::pf::k32bppARGB, image);
        pw::gdip::createTexture(image, wrap, brushes_[slot]);
        pw::gdip::disposeImage(image);
    }
    void pathGradient(int slot, const std::vector<PointF>& boundary, ARGB centre, const std::vector<ARGB>& surround,
                      bool) override
    {
        // The last parameter is unnamed because it chooses only how a file stores the boundary,
        // which has no meaning when drawing directly.
        pw::gfx::Handle& b = brushes_[slot];
        pw::gdip::createPathGradient(boundary, pw::gdip::WrapMode::Clamp, b);
        pw::gdip::setPathGradientCenterColor(b, centre);
        // Receives the number of colours used; the call requires it, but the value is not needed.
        int32_t taken = 0;
        pw::gdip::setPathGradientSurroundColorsWithCount(b, surround, taken);
    }
    void region(int slot, const std::vector<RegionStep>& steps, bool startInfinite) override
    {
        pw::gfx::Handle& r = regions_[slot];
        // A new GDI+ region is infinite, which is already the starting area when startInfinite is
        // set.
        pw::gdip::createRegion(r);
        for (size_t i = 0; i < steps.size(); ++i) {
            // Without an infinite start, the first step replaces that area, whatever mode it
            // carries. Later steps combine in order, giving the same result as the nested tree the
            // writer stores.
            const auto mode = i == 0 && !startInfinite ? pw::gdip::CombineMode::Replace : steps[i].mode;
            if (steps[i].polygon.empty()) {
                pw::gdip::combineRegionRect(r, steps[i].rect, mode);
                continue;
            }
            auto p = std::make_shared<pw::gdip::Path>();
            p->points = steps[i].polygon;
            // The same start, lines and close sequence as in the writer's regionLeaf, so both
            // targets describe the same figure.
            p->types.assign(p->points.size(), pw::gdip::pathtype::kLine);
            p->types.front() = pw::gdip::pathtype::kStart;
            p->types.back() |= pw::gdip::pathtype::kClose;
            // The path needs a handle only for the combine call, and it is deleted once that has
            // returned.
            const pw::gfx::Handle path = pw::gfx::HandleTable::instance().add(pw::gfx::Kind::Path, p);
            pw::gdip::combineRegionPath(r, path, mode);
            pw::gdip::deletePath(path);
        }
    }
    void clipRegion(int slot, pw::gdip::CombineMode mode) override { pw::gdip::setClipRegion(g_, regions_[slot], mode); }
    void fillRegion(int slot, int brush) override { pw::gdip::fillRegion(g_, brushes_[brush], regions_[slot]); }
    void gdiRectangle(const QRect& r, uint32_t colorRef) override
    {
        pw::gfx::Handle dc = 0;
        // Drawing by GDI has to stay between getDC and releaseDC, as GDI+ does not draw on a
        // graphics whose DC is out.
        pw::gdip::getDC(g_, dc);
        const pw::gfx::Handle pen = pw::gdi::createPen(pw::gdi::PS_NULL, 0, 0), brush = pw::gdi::createSolidBrush(colorRef);
        pw::gdi::selectObject(dc, pen);
        pw::gdi::selectObject(dc, brush);
        pw::gdi::rectangle(dc, r.left(), r.top(), r.right() + 1, r.bottom() + 1);
        pw::gdip::releaseDC(g_, dc);
        // Deleted only after the DC is given back, because GDI does not delete a pen or brush that
        // is still selected into one.
        pw::gdi::deleteObject(pen);
        pw::gdi::deleteObject(brush);
    }

private:
    template <class F>
    void withColour(ARGB colour, F&& draw)
    {
        // The brush lives just for the duration of draw, so the callback must not keep the handle.
        pw::gfx::Handle b = 0;
        pw::gdip::createSolidFill(colour, b);
        draw(b);
        pw::gdip::deleteBrush(b);
    }

    pw::gfx::Handle g_;
    // Keyed by slot, one map per kind. Drawing calls read with operator[], which adds a zero
    // handle for a slot that was never filled, so create objects first.
    std::map<int, pw::gfx::Handle> brushes_, pens_, paths_, fonts_, images_, regions_;
    // From the script's index to the state number the layer returned for a save or a container.
    std::map<uint32_t, uint32_t> tokens_;
};

}  // namespace metafiletest
