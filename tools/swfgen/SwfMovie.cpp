#include "SwfMovie.h"

#include <QRect>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <utility>

namespace swfgen {

namespace {

constexpr int kTwips = 20;
constexpr uint8_t kStageColor[3] = {255, 255, 255};

// MSB-first bit packing, as SWF's bit fields are stored.
class Bits {
public:
    void put(uint32_t value, int count)
    {
        for (int i = count - 1; i >= 0; --i) {
            current_ = uint8_t(current_ << 1 | ((value >> i) & 1));
            if (++used_ == 8) flush();
        }
    }
    void putSigned(int32_t value, int count) { put(uint32_t(value) & ((1u << count) - 1), count); }
    QByteArray take()
    {
        if (used_) {
            current_ = uint8_t(current_ << (8 - used_));
            flush();
        }
        return std::exchange(bytes_, {});
    }

private:
    void flush()
    {
        bytes_.append(char(current_));
        current_ = 0;
        used_ = 0;
    }
    QByteArray bytes_;
    uint8_t current_ = 0;
    int used_ = 0;
};

// Bits a signed field needs for every value given.
int signedBits(std::initializer_list<int32_t> values)
{
    int bits = 1;
    for (int32_t v : values) bits = std::max(bits, int(std::bit_width(uint32_t(v < 0 ? ~v : v))) + 1);
    return bits;
}

void putU16(QByteArray& out, uint16_t v)
{
    out.append(char(v & 0xFF));
    out.append(char(v >> 8));
}

void putU32(QByteArray& out, uint32_t v)
{
    putU16(out, uint16_t(v & 0xFFFF));
    putU16(out, uint16_t(v >> 16));
}

QByteArray rect(const QRect& r)
{
    const int32_t x0 = r.left() * kTwips, x1 = (r.left() + r.width()) * kTwips;
    const int32_t y0 = r.top() * kTwips, y1 = (r.top() + r.height()) * kTwips;
    const int n = signedBits({x0, x1, y0, y1});
    Bits bits;
    bits.put(uint32_t(n), 5);
    for (int32_t v : {x0, x1, y0, y1}) bits.putSigned(v, n);
    return bits.take();
}

void tag(QByteArray& out, uint16_t code, const QByteArray& body)
{
    if (body.size() < 0x3F) {
        putU16(out, uint16_t(code << 6 | body.size()));
    } else {
        putU16(out, uint16_t(code << 6 | 0x3F));
        putU32(out, uint32_t(body.size()));
    }
    out.append(body);
}

// One rectangle filled with the colour, drawn clockwise from its top left
// with the fill on the right of each edge (fill style 1).
QByteArray defineShape(uint16_t id, const QRect& r, const QColor& color)
{
    QByteArray body;
    putU16(body, id);
    body.append(rect(r));
    body.append(char(1));     // fill styles
    body.append(char(0x00));  // solid
    body.append(char(color.red()));
    body.append(char(color.green()));
    body.append(char(color.blue()));
    body.append(char(0));  // line styles
    Bits bits;
    bits.put(1, 4);  // fill index bits
    bits.put(0, 4);  // line index bits
    const int32_t x = r.left() * kTwips, y = r.top() * kTwips;
    const int32_t w = r.width() * kTwips, h = r.height() * kTwips;
    // Style change: fill style 1, move to the top left.
    const int moveBits = signedBits({x, y});
    bits.put(0, 1);
    bits.put(0b00101, 5);  // new styles 0, line 0, fill1 1, fill0 0, move 1
    bits.put(uint32_t(moveBits), 5);
    bits.putSigned(x, moveBits);
    bits.putSigned(y, moveBits);
    bits.put(1, 1);  // fill style 1
    // Four straight edges: right, down, left, up.
    const int edgeBits = signedBits({w, h, -w, -h});
    const struct {
        bool vertical;
        int32_t delta;
    } edges[] = {{false, w}, {true, h}, {false, -w}, {true, -h}};
    for (const auto& e : edges) {
        bits.put(0b11, 2);  // edge, straight
        bits.put(uint32_t(edgeBits - 2), 4);
        bits.put(0, 1);  // not general
        bits.put(e.vertical ? 1 : 0, 1);
        bits.putSigned(e.delta, edgeBits);
    }
    bits.put(0, 6);  // end of shape
    body.append(bits.take());
    return body;
}

}  // namespace

QList<QColor> defaultColors() { return {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 255, 0)}; }

QRect shapeRect(const Movie& movie)
{
    const QRect stage(QPoint(), movie.size);
    if (!movie.transparent) return stage;
    return QRect(stage.width() / 4, stage.height() / 4, stage.width() / 2, stage.height() / 2);
}

QByteArray write(const Movie& movie)
{
    const QList<QColor> colors = movie.frameColors.isEmpty() ? defaultColors() : movie.frameColors;
    const QRect area = shapeRect(movie);
    QByteArray tags;
    if (movie.useNetwork.has_value()) {
        QByteArray attributes(4, '\0');
        attributes[0] = char(*movie.useNetwork ? 0x01 : 0x00);
        tag(tags, 69, attributes);
    }
    if (!movie.transparent) tag(tags, 9, QByteArray(reinterpret_cast<const char*>(kStageColor), 3));
    for (int i = 0; i < colors.size(); ++i) tag(tags, 2, defineShape(uint16_t(i + 1), area, colors[i]));
    for (int i = 0; i < colors.size(); ++i) {
        QByteArray depth;
        putU16(depth, 1);
        if (i > 0) tag(tags, 28, depth);
        QByteArray place;
        place.append(char(0x02));
        place.append(depth);
        putU16(place, uint16_t(i + 1));
        tag(tags, 26, place);
        if (i == 0 && !movie.loads.isEmpty()) {
            QByteArray actions;
            for (int level = 1; level <= movie.loads.size(); ++level) {
                const QByteArray body =
                    movie.loads[level - 1].toUtf8() + '\0' + QStringLiteral("_level%1").arg(level).toUtf8() + '\0';
                actions.append(char(0x83));  // GetURL: the address, then the target
                putU16(actions, uint16_t(body.size()));
                actions.append(body);
            }
            actions.append(char(0x00));  // end
            tag(tags, 12, actions);
        }
        if (i == movie.stopFrame) {
            QByteArray actions;
            actions.append(char(0x81));  // GotoFrame, 2 bytes: the frame from 0
            putU16(actions, 2);
            putU16(actions, uint16_t(movie.gotoFrame));
            actions.append(char(0x07));  // Stop
            actions.append(char(0x00));  // end
            tag(tags, 12, actions);
        }
        tag(tags, 1, {});
    }
    tag(tags, 0, {});

    QByteArray out("FWS");
    out.append(char(8));
    putU32(out, 0);  // the length, filled in below
    out.append(rect(QRect(QPoint(), movie.size)));
    out.append(char(0));
    out.append(char(std::clamp(movie.frameRate, 1, 255)));
    putU16(out, uint16_t(colors.size()));
    out.append(tags);
    QByteArray length;
    putU32(length, uint32_t(out.size()));
    out.replace(4, 4, length);
    return out;
}

}  // namespace swfgen
