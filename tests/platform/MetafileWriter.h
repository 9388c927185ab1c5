#pragma once
// Writes small EMF and WMF files record by record, for the metafile tests,
// the fuzz seeds and the benchmark. One drawing script drives either
// writer, so the two formats are checked against the same picture.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <QtEndian>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace metafiletest {

inline void put32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void put16(QByteArray& out, uint16_t v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline uint32_t rgb(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// A 32-bit bottom-up DIB: the header, then the rows (the picture's last row first).
inline std::pair<QByteArray, QByteArray> dibOf(const QImage& picture)
{
    QByteArray info;
    put32(info, 40);
    put32(info, uint32_t(picture.width()));
    put32(info, uint32_t(picture.height()));
    put16(info, 1);
    put16(info, 32);
    for (int i = 0; i < 6; ++i) put32(info, 0);
    QByteArray bits;
    const QImage rgb32 = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = rgb32.height() - 1; y >= 0; --y)
        bits.append(reinterpret_cast<const char*>(rgb32.constScanLine(y)), rgb32.width() * 4);
    return {info, bits};
}

// What a picture script asks of a writer.
class Writer {
public:
    virtual ~Writer() = default;
    virtual void pen(int style, int width, uint32_t colour) = 0;
    virtual void brush(int style, uint32_t colour) = 0;  // 0 solid, 1 none
    virtual void font(int height, const QString& face) = 0;  // in the character set last set
    virtual void textColour(uint32_t colour) = 0;
    virtual void transparentText() = 0;
    virtual void rectangle(int l, int t, int r, int b) = 0;
    virtual void ellipse(int l, int t, int r, int b) = 0;
    virtual void polyline(const std::vector<std::pair<int, int>>& points) = 0;
    virtual void text(int x, int y, const QByteArray& latin1) = 0;
    virtual void stretchDib(int x, int y, int w, int h, const QImage& picture) = 0;
    virtual void intersectClip(int l, int t, int r, int b) = 0;
    // Logical units of the window's extent fill the picture.
    virtual void window(int width, int height) = 0;
    virtual void save() = 0;
    virtual void restore(int which) = 0;
    virtual void pixel(int x, int y, uint32_t colour) = 0;  // SetPixelV
    virtual QByteArray bytes() const = 0;
    // The character set of the fonts made after (0 Western, 2 symbol, 134 Chinese).
    void charSet(uint8_t set) { charSet_ = set; }

protected:
    uint8_t charSet_ = 0;
};

class EmfWriter : public Writer {
public:
    EmfWriter(int width, int height) : width_(width), height_(height) {}

    // One record: its type, its 32-bit words, then raw bytes, padded to 4.
    void record(uint32_t type, std::initializer_list<uint32_t> words, const QByteArray& tail = {})
    {
        QByteArray body;
        for (uint32_t w : words) put32(body, w);
        body += tail;
        while (body.size() % 4) body += '\0';
        put32(records_, type);
        put32(records_, uint32_t(body.size() + 8));
        records_ += body;
        ++count_;
    }

    void pen(int style, int width, uint32_t colour) override
    {
        record(38, {next_, uint32_t(style), uint32_t(width), 0, colour});
        record(37, {next_++});
    }
    void brush(int style, uint32_t colour) override
    {
        record(39, {next_, uint32_t(style), colour, 0});
        record(37, {next_++});
    }
    void font(int height, const QString& face) override
    {
        QByteArray logFont;
        for (int32_t v : {height, 0, 0, 0, 400}) put32(logFont, uint32_t(v));
        QByteArray flags(8, '\0');
        flags[3] = char(charSet_);
        logFont += flags;
        for (int i = 0; i < 32; ++i) put16(logFont, i < face.size() ? face[i].unicode() : 0);
        record(82, {next_}, logFont);
        record(37, {next_++});
    }
    void textColour(uint32_t colour) override { record(24, {colour}); }
    void transparentText() override { record(18, {1}); }
    void rectangle(int l, int t, int r, int b) override { record(43, {u(l), u(t), u(r), u(b)}); }
    void ellipse(int l, int t, int r, int b) override { record(42, {u(l), u(t), u(r), u(b)}); }
    void polyline(const std::vector<std::pair<int, int>>& points) override
    {
        QByteArray tail;
        for (auto [x, y] : points) put32(tail, u(x)), put32(tail, u(y));
        record(4, {0, 0, 0, 0, uint32_t(points.size())}, tail);
    }
    void text(int x, int y, const QByteArray& latin1) override
    {
        QByteArray string;
        for (char c : latin1) put16(string, uint8_t(c));
        textRecord(84, x, y, uint32_t(latin1.size()), string);
    }
    // The bytes as they are (ExtTextOutA), in the font's character set.
    void ansiText(int x, int y, const QByteArray& bytes) { textRecord(83, x, y, uint32_t(bytes.size()), bytes); }
    void textRecord(uint32_t type, int x, int y, uint32_t count, const QByteArray& string)
    {
        // bounds, graphics mode, scales, reference, count, string offset, options, rectangle, advances offset
        QByteArray head;
        for (uint32_t v : {0u, 0u, 0u, 0u, 1u, 0u, 0u, u(x), u(y), count, 76u, 0u, 0u, 0u, 0u, 0u, 0u}) put32(head, v);
        QByteArray body = head + string;
        while (body.size() % 4) body += '\0';
        put32(records_, type);
        put32(records_, uint32_t(body.size() + 8));
        records_ += body;
        ++count_;
    }
    void stretchDib(int x, int y, int w, int h, const QImage& picture) override
    {
        stretchDib(x, y, w, h, picture, 0x00CC0020);
    }
    // By a raster operation (0x00CC0020 copies).
    void stretchDib(int x, int y, int w, int h, const QImage& picture, uint32_t rop)
    {
        auto [info, bits] = dibOf(picture);
        const uint32_t infoAt = 80, bitsAt = 80 + uint32_t(info.size());
        record(81,
               {0, 0, 0, 0, u(x), u(y), 0, 0, uint32_t(picture.width()), uint32_t(picture.height()), infoAt,
                uint32_t(info.size()), bitsAt, uint32_t(bits.size()), 0, rop, u(w), u(h)},
               info + bits);
    }
    void intersectClip(int l, int t, int r, int b) override { record(30, {u(l), u(t), u(r), u(b)}); }
    void window(int width, int height) override
    {
        record(17, {8});
        record(9, {u(width), u(height)});
        record(11, {u(width_), u(height_)});
    }
    void save() override { record(33, {}); }
    void restore(int which) override { record(34, {u(which)}); }
    void pixel(int x, int y, uint32_t colour) override { record(15, {u(x), u(y), colour}); }

    // The reference device: its size in pixels and in millimetres (by
    // default 96 DPI). The picture's width and height are its pixels.
    void referenceDevice(QSize pixels, QSize millimetres)
    {
        devicePixels_ = pixels;
        deviceMillimetres_ = millimetres;
    }
    // The frame's far corner in 0.01 mm, as given rather than from the
    // picture's pixels.
    void frame(uint32_t right, uint32_t bottom) { frame_ = QSize(int(right), int(bottom)); }
    uint32_t frameRight() const
    {
        if (!frame_.isEmpty()) return uint32_t(frame_.width());
        return uint32_t(double(width_) * deviceMillimetres_.width() * 100 / devicePixels_.width() + 0.5);
    }
    uint32_t frameBottom() const
    {
        if (!frame_.isEmpty()) return uint32_t(frame_.height());
        return uint32_t(double(height_) * deviceMillimetres_.height() * 100 / devicePixels_.height() + 0.5);
    }

    // The header, the records, the end record. recordCount replaces the
    // count the header gives.
    QByteArray bytes(int64_t recordCount) const
    {
        QByteArray out;
        put32(out, 1);
        put32(out, 88);
        for (uint32_t v : {0u, 0u, u(width_ - 1), u(height_ - 1), 0u, 0u, frameRight(), frameBottom()}) put32(out, v);
        out += " EMF";
        put32(out, 0x10000);
        put32(out, uint32_t(88 + records_.size() + 20));
        put32(out, uint32_t(recordCount));
        put16(out, uint16_t(next_ + 1));
        put16(out, 0);
        for (uint32_t v : {0u, 0u, 0u}) put32(out, v);
        for (int v :
             {devicePixels_.width(), devicePixels_.height(), deviceMillimetres_.width(), deviceMillimetres_.height()})
            put32(out, uint32_t(v));
        out += records_;
        for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(out, v);
        return out;
    }
    QByteArray bytes() const override { return bytes(count_ + 2); }

private:
    static uint32_t u(int v) { return uint32_t(v); }
    int width_, height_;
    QSize devicePixels_{960, 960}, deviceMillimetres_{254, 254};
    QSize frame_;
    QByteArray records_;
    int count_ = 0;
    uint32_t next_ = 1;
};

// A placeable WMF whose box is the picture in pixels at 96 units per inch
// (or as box() gives it), or, without it, a memory metafile that sets its
// window first.
class WmfWriter : public Writer {
public:
    WmfWriter(int width, int height, bool placeable = true) : width_(width), height_(height), placeable_(placeable)
    {
        if (!placeable) {
            record(0x020B, {0, 0});
            record(0x020C, {int16_t(height), int16_t(width)});
        }
    }

    void record(uint16_t function, std::initializer_list<int16_t> words, const QByteArray& tail = {})
    {
        QByteArray body;
        for (int16_t w : words) put16(body, uint16_t(w));
        body += tail;
        if (body.size() % 2) body += '\0';
        put32(records_, uint32_t(3 + body.size() / 2));
        put16(records_, function);
        records_ += body;
        largest_ = std::max<uint32_t>(largest_, uint32_t(3 + body.size() / 2));
    }

    // The placeable header's box in logical units, and their units per inch.
    void box(int16_t left, int16_t top, int16_t right, int16_t bottom, uint16_t unitsPerInch)
    {
        box_ = {left, top, right, bottom};
        unitsPerInch_ = unitsPerInch;
    }

    static std::pair<int16_t, int16_t> split(uint32_t v) { return {int16_t(v & 0xFFFF), int16_t(v >> 16)}; }

    void pen(int style, int width, uint32_t colour) override
    {
        auto [lo, hi] = split(colour);
        record(0x02FA, {int16_t(style), int16_t(width), 0, lo, hi});
        record(0x012D, {slot_++});
    }
    void brush(int style, uint32_t colour) override
    {
        auto [lo, hi] = split(colour);
        record(0x02FC, {int16_t(style), lo, hi, 0});
        record(0x012D, {slot_++});
    }
    void font(int height, const QString& face) override
    {
        QByteArray tail(8, '\0');
        tail[3] = char(charSet_);
        QByteArray name = face.toLatin1().left(31);
        name.resize(32, '\0');
        record(0x02FB, {int16_t(height), 0, 0, 0, 400}, tail + name);
        record(0x012D, {slot_++});
    }
    void textColour(uint32_t colour) override
    {
        auto [lo, hi] = split(colour);
        record(0x0209, {lo, hi});
    }
    void transparentText() override { record(0x0102, {1}); }
    void rectangle(int l, int t, int r, int b) override { record(0x041B, {s(b), s(r), s(t), s(l)}); }
    void ellipse(int l, int t, int r, int b) override { record(0x0418, {s(b), s(r), s(t), s(l)}); }
    void polyline(const std::vector<std::pair<int, int>>& points) override
    {
        QByteArray tail;
        for (auto [x, y] : points) put16(tail, uint16_t(x)), put16(tail, uint16_t(y));
        record(0x0325, {int16_t(points.size())}, tail);
    }
    void text(int x, int y, const QByteArray& latin1) override
    {
        QByteArray string = latin1;
        if (string.size() % 2) string += '\0';
        QByteArray tail = string;
        put16(tail, uint16_t(y));
        put16(tail, uint16_t(x));
        record(0x0521, {int16_t(latin1.size())}, tail);
    }
    void stretchDib(int x, int y, int w, int h, const QImage& picture) override
    {
        auto [info, bits] = dibOf(picture);
        auto [lo, hi] = split(0x00CC0020);
        record(0x0F43, {lo, hi, 0, s(picture.height()), s(picture.width()), 0, 0, s(h), s(w), s(y), s(x)}, info + bits);
    }
    void intersectClip(int l, int t, int r, int b) override { record(0x0416, {s(b), s(r), s(t), s(l)}); }
    void window(int width, int height) override
    {
        record(0x0103, {8});
        record(0x020B, {0, 0});
        record(0x020C, {s(height), s(width)});
    }
    void save() override { record(0x001E, {}); }
    void restore(int which) override { record(0x0127, {s(which)}); }
    void pixel(int x, int y, uint32_t colour) override
    {
        auto [lo, hi] = split(colour);
        record(0x041F, {lo, hi, s(y), s(x)});
    }

    QByteArray bytes() const override
    {
        QByteArray out;
        if (placeable_) {
            QByteArray head;
            put32(head, 0x9AC6CDD7);
            put16(head, 0);
            for (int16_t v : box_) put16(head, uint16_t(v));
            put16(head, unitsPerInch_);
            put32(head, 0);
            uint16_t check = 0;
            for (int i = 0; i < 20; i += 2) check ^= qFromLittleEndian<uint16_t>(head.constData() + i);
            put16(head, check);
            out += head;
        }
        const uint32_t words = uint32_t(9 + records_.size() / 2 + 3);
        for (uint16_t v : {uint16_t(1), uint16_t(9), uint16_t(0x300)}) put16(out, v);
        put32(out, words);
        put16(out, uint16_t(slot_ + 1));
        put32(out, largest_);
        put16(out, 0);
        out += records_;
        put32(out, 3);
        put16(out, 0);
        return out;
    }

private:
    static int16_t s(int v) { return int16_t(v); }
    int width_, height_;
    bool placeable_;
    std::array<int16_t, 4> box_{0, 0, int16_t(width_), int16_t(height_)};
    uint16_t unitsPerInch_ = 96;
    QByteArray records_;
    int16_t slot_ = 0;
    uint32_t largest_ = 3;
};

// A page of w × h pixels recorded at dpi: blue on its top-left quarter,
// red on its bottom-right one, nothing elsewhere.
inline QByteArray quartersEmf(int w, int h, int dpi)
{
    EmfWriter emf(w, h);
    emf.referenceDevice(QSize(dpi * 10, dpi * 10), QSize(254, 254));
    emf.pen(5, 0, 0);
    emf.brush(0, rgb(0, 0, 255));
    emf.rectangle(0, 0, w / 2, h / 2);
    emf.brush(0, rgb(255, 0, 0));
    emf.rectangle(w / 2, h / 2, w, h);
    return emf.bytes();
}

// A small EMF whose frame claims 16384 × 16384 pixels at 1200 DPI, a
// gigabyte at its own size.
constexpr int kClaimedSide = 16384;
inline QByteArray claimedGiantEmf() { return quartersEmf(kClaimedSide, kClaimedSide, 1200); }

}  // namespace metafiletest
