/*
 * Wraps one cell of palette indices into a complete GIF stream. The overload that returns an array
 * only supplies an empty buffer to the other one, which appends header, colour table, optional
 * transparency block, image header, codes from encodeFrame and trailer strictly in stream order.
 */
#include "paintwell/gif/GifFrameWriter.h"

namespace paintwell::gif {

namespace {
void appendWord(QByteArray& out, int32_t w)
{
    out.append(char(w & 0xFF));
    out.append(char((w >> 8) & 0xFF));
}
}  // namespace

QByteArray writeOneFrameGif(const IndexCell& cell, const ColorTable& colors, std::optional<uint8_t> transparentIndex)
{
    QByteArray out;
    writeOneFrameGif(cell, colors, transparentIndex, out);
    return out;
}

void writeOneFrameGif(const IndexCell& cell, const ColorTable& colors, std::optional<uint8_t> transparentIndex,
                      QByteArray& out)
{
    out.resize(0);  // the capacity stays where the buffer is not shared
    if (!cell.top || cell.width < 1 || cell.height < 1 || cell.width > 65535 || cell.height > 65535) return;
    // The uncompressed frame and the fixed parts: codes seldom take more.
    out.reserve(qsizetype(cell.width) * cell.height + 800);
    out.append("GIF89a");
    appendWord(out, cell.width);
    appendWord(out, cell.height);
    out.append(char(0x87));
    out.append(char(0));
    out.append(char(0));
    for (uint32_t c : colors) {
        out.append(char((c >> 16) & 0xFF));
        out.append(char((c >> 8) & 0xFF));
        out.append(char(c & 0xFF));
    }
    // The length 6 is given because the literal holds zero bytes: measured as a C string it would
    // end after 01 and the block would come out two bytes short.
    if (transparentIndex) out.append(QByteArray("\x21\xF9\x04\x01\x00\x00", 6) + char(*transparentIndex) + '\0');
    out.append(char(0x2C));
    appendWord(out, 0);
    appendWord(out, 0);
    appendWord(out, cell.width);
    appendWord(out, cell.height);
    out.append(char(0));
    out.append(char(8));
    encodeFrame(cell, out);
    out.append(char(0x3B));
}

}  // namespace paintwell::gif
