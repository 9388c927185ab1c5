#pragma once
// Values and records the GDI+ layer's calls exchange. Every buffer is typed:
// no call takes or gives an integer that stands for an address.

#include "platform/graphics/GpStatus.h"
#include "platform/graphics/HandleTable.h"

#include <QRgb>
#include <QUuid>

#include <cstdint>
#include <functional>
#include <vector>

namespace pw::gdip {

using gfx::Handle;
using ARGB = uint32_t;

// Pixel formats, with the numbers GDI+ gives them.
namespace pf {
constexpr int32_t k1bppIndexed = 0x00030101;
constexpr int32_t k4bppIndexed = 0x00030402;
constexpr int32_t k8bppIndexed = 0x00030803;
constexpr int32_t k16bppGrayScale = 0x00101004;
constexpr int32_t k16bppRGB555 = 0x00021005;
constexpr int32_t k24bppRGB = 0x00021808;
constexpr int32_t k32bppRGB = 0x00022009;
constexpr int32_t k32bppARGB = 0x0026200A;
constexpr int32_t k32bppPARGB = 0x000E200B;
}  // namespace pf

enum class Unit : int32_t { World = 0, Display = 1, Pixel = 2, Point = 3, Inch = 4, Document = 5, Millimeter = 6 };
enum class CombineMode : int32_t { Replace = 0, Intersect = 1, Union = 2, Xor = 3, Exclude = 4, Complement = 5 };
// A mode a caller passed is one of the six above.
inline bool validMode(CombineMode mode) { return int32_t(mode) >= 0 && int32_t(mode) <= 5; }
enum class MatrixOrder : int32_t { Prepend = 0, Append = 1 };
enum class WrapMode : int32_t { Tile = 0, TileFlipX = 1, TileFlipY = 2, TileFlipXY = 3, Clamp = 4 };

struct PointF {
    float X = 0, Y = 0;
};
struct RectF {
    float X = 0, Y = 0, Width = 0, Height = 0;
};
struct Rect {
    int32_t X = 0, Y = 0, Width = 0, Height = 0;
};

// ImageLockMode bits.
namespace lock {
constexpr uint32_t kRead = 1;
constexpr uint32_t kWrite = 2;
constexpr uint32_t kUserInputBuf = 4;
}  // namespace lock

// What LockBits hands out: scan0 points at the first row of the locked
// area (in the format asked for), valid until UnlockBits.
struct BitmapData {
    uint32_t Width = 0;
    uint32_t Height = 0;
    int32_t Stride = 0;
    int32_t PixelFormat = 0;
    uint8_t* Scan0 = nullptr;
    uint32_t Reserved = 0;  // the lock's own number
};

// ColorPalette flags.
namespace palflag {
constexpr uint32_t kHasAlpha = 1;
constexpr uint32_t kGrayScale = 2;
constexpr uint32_t kHalftone = 4;
}  // namespace palflag

struct ColorPalette {
    uint32_t Flags = 0;
    std::vector<ARGB> Entries;
    // The byte size GDI+ gives the record: flags, count, entries.
    uint32_t byteSize() const { return 8 + 4 * uint32_t(Entries.size()); }
};

struct ImageCodecInfo {
    QUuid Clsid;
    QUuid FormatID;
    QString CodecName;
    QString DllName;
    QString FormatDescription;
    QString FilenameExtension;
    QString MimeType;
    uint32_t Flags = 0;
    uint32_t Version = 1;
    // The bytes a file of the format begins with: SigCount patterns of
    // SigSize bytes each, one after the other, and as many masks (a byte
    // of the file matches where (byte & mask) == pattern).
    uint32_t SigCount = 0;
    uint32_t SigSize = 0;
    QByteArray SigPattern;
    QByteArray SigMask;
};

// One encoder parameter: its GUID, value type and values. The layer reads
// EncoderQuality (type 4, one 32-bit value) and ignores the others.
struct EncoderParameter {
    QUuid Guid;
    uint32_t Type = 4;
    std::vector<uint32_t> Values;
};
using EncoderParameters = std::vector<EncoderParameter>;

// Given to calls the system passes a callback to; accepted, never called.
using AbortCallback = std::function<bool()>;

}  // namespace pw::gdip
