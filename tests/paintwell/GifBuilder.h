#pragma once
// GIF streams assembled block by block for the tests, with frames of
// indices encoded by the core's own LZW encoder.

#include "paintwell/gif/GifLzw.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <cstdint>
#include <vector>

namespace gifbuild {

using paintwell::gif::IndexCell;

inline void word(QByteArray& b, int w)
{
    b.append(char(w & 0xFF));
    b.append(char((w >> 8) & 0xFF));
}

// Indices of a frame, top row first.
struct Indices {
    int w = 0, h = 0;
    std::vector<uint8_t> px;
    Indices(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_) {}
    IndexCell cell() { return {px.data(), w, w, h}; }
    uint8_t& at(int x, int y) { return px[size_t(y) * w + x]; }
};

inline Indices noise(int w, int h, int colours, uint32_t seed)
{
    Indices f(w, h);
    QRandomGenerator r(seed);
    for (auto& p : f.px) p = uint8_t(r.bounded(colours));
    return f;
}

// The LZW data of the indices (code size 8, sub-blocks, zero length).
inline QByteArray lzw(Indices& f)
{
    QByteArray out;
    paintwell::gif::encodeFrame(f.cell(), out);
    return out;
}

// A GIF assembled block by block.
struct Builder {
    QByteArray b;
    explicit Builder(QByteArray started) : b(std::move(started)) {}
    explicit Builder(const char* signature = "GIF89a", int globalBits = 1)
    {
        b.append(signature);
        word(b, 1);
        word(b, 1);
        b.append(char(globalBits >= 0 ? 0x80 | globalBits : 0));
        b.append(char(3));  // background index
        b.append(char(0));
        if (globalBits >= 0)
            for (int i = 0; i < (2 << globalBits); ++i) b.append(QByteArray(3, char(i)));
    }
    Builder& netscape(int subLength, int loops)
    {
        b.append("\x21\xFF\x0BNETSCAPE2.0", 14);
        b.append(char(subLength));
        b.append(char(1));
        word(b, loops);
        b.append(QByteArray(subLength - 3 > 0 ? subLength - 3 : 0, '\0'));
        b.append('\0');
        return *this;
    }
    // Packed carries disposal and transparency as in the file.
    Builder& control(int packed, int delay, int transparentIndex = 0)
    {
        b.append("\x21\xF9\x04", 3);
        b.append(char(packed));
        word(b, delay);
        b.append(char(transparentIndex));
        b.append('\0');
        return *this;
    }
    Builder& image(int left, int top, Indices f, int localBits = -1, bool interlaced = false)
    {
        b.append(char(0x2C));
        word(b, left);
        word(b, top);
        word(b, f.w);
        word(b, f.h);
        b.append(char((localBits >= 0 ? 0x80 | localBits : 0) | (interlaced ? 0x40 : 0)));
        if (localBits >= 0)
            for (int i = 0; i < (2 << localBits); ++i) b.append(QByteArray(3, char(100 + i)));
        b.append(char(8));
        b.append(lzw(f));
        return *this;
    }
    QByteArray end() { return b + char(0x3B); }
};


}  // namespace gifbuild
