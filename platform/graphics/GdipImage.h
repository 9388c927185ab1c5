#pragma once
// GDI+ images and bitmaps over the shared surface. An image keeps the pixel
// format it reports, in a QImage of the same memory layout:
//   24bppRGB ↔ Format_BGR888, 32bppRGB ↔ Format_RGB32,
//   32bppARGB ↔ Format_ARGB32 (straight: SetPixel then GetPixel is exact),
//   32bppPARGB ↔ Format_ARGB32_Premultiplied, 8bppIndexed ↔ Format_Indexed8,
//   1bppIndexed ↔ Format_Mono, 4bppIndexed emulated on Format_Indexed8,
//   16bppGrayScale ↔ Format_Grayscale16, 16bppRGB555 ↔ Format_RGB555.
// Any other pixel format answers NotImplemented (6).
//
// Every pixel buffer the layer makes (bitmaps by size or from data, DIBs,
// clones, crops, rotations, thumbnails, GDI bitmaps made from images, lock
// buffers, decoded frames) is at most kMaxPixelBytes (1 GiB, rows padded
// to 4 bytes): a larger one answers OutOfMemory (3) before anything is
// allocated, and data too short for the asked size InvalidParameter (2)
// before the bitmap is made.
//
// Metafiles (EMF, WMF placeable or in memory) are read by the layer's own
// player (Metafile.h): an image of type 2, 32bppPARGB, whose surface holds
// the picture at its own size on a transparent background, drawn when its
// pixels are first asked for, and which the drawing calls and thumbnails
// play again at the size they draw it. One whose header does not hold
// answers UnknownImageFormat (13).
//
// Decoding (QImageReader) reads BMP, JPEG, GIF with every frame, PNG, ICO
// and TIFF; common PNG files are read by libpng directly, to the same
// result (PngReader.h). A missing file answers FileNotFound (10), data no decoder reads
// UnknownImageFormat (13), a frame past the limit or frames past 1 GiB of
// decoded pixels together OutOfMemory (3). Decoded images with alpha become 32bppARGB, without 24bppRGB (a
// 32-bit BMP 32bppRGB); indexed ones keep their palette, as 1bppIndexed,
// 4bppIndexed (4-bit BMP files) or 8bppIndexed. No decoder gives property items. Encoding: BMP, JPEG
// (EncoderQuality 0–100; outside it the save answers 2 and writes nothing),
// PNG, TIFF (quality ignored) and GIF (GifWriter.h; a side past 65,535
// answers ValueOverflow); a file is written whole or not at all.

#include "platform/Api.h"
#include "platform/Object.h"
#include "platform/SystemStream.h"
#include "platform/graphics/DecodeAhead.h"
#include "platform/graphics/GdipTypes.h"
#include "platform/graphics/Metafile.h"
#include "platform/graphics/Surface.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <span>
#include <vector>

namespace pw::gdip {

// The largest pixel buffer the layer allocates, in bytes.
constexpr qint64 kMaxPixelBytes = qint64(1) << 30;

// Format and frame-dimension GUIDs.
namespace guid {
PW_PLATFORM_API extern const QUuid kFormatUndefined, kFormatMemoryBMP, kFormatBMP, kFormatEMF, kFormatWMF, kFormatJPEG,
    kFormatPNG, kFormatGIF, kFormatTIFF, kFormatEXIF, kFormatIcon;
PW_PLATFORM_API extern const QUuid kFrameDimensionTime, kFrameDimensionPage;
PW_PLATFORM_API extern const QUuid kEncoderQuality;
}  // namespace guid

class PW_PLATFORM_API Image : public gfx::Entry {
public:
    gfx::SurfacePtr surface;     // the pixels of the active frame
    std::vector<QImage> frames;  // every frame of a multi-frame image
    uint32_t activeFrame = 0;
    QUuid frameDimension;  // time for GIF, page otherwise
    int32_t pixelFormat = 0;
    QUuid rawFormat;
    float dpiX = 96, dpiY = 96;
    Ref<SystemStream> source;  // a stream it was loaded from lives as long as it
    // A metafile: its records, played again at the size it is drawn; the
    // surface holds it drawn at its own size (what saving and the pixel
    // calls see), made when first asked for.
    std::shared_ptr<const gfx::Metafile> metafile;
    // An active LockBits: the area, its copy in the asked format, the mode.
    // While it is held the bitmap is neither drawn on nor disposed
    // (ObjectBusy), so that Scan0 stays valid and the unlock overwrites
    // nothing drawn meanwhile.
    struct Lock {
        QRect area;
        QImage buffer;
        uint32_t flags = 0;
    };
    std::optional<Lock> lock;
};

PW_PLATFORM_API std::shared_ptr<Image> findImage(Handle h);
// Qt's name of the picture format whose signature the bytes begin with
// ("bmp", "jpeg", "gif", "tiff", "png", "ico"), or null for any other.
PW_PLATFORM_API const char* qtFormatOfSignature(const QByteArray& head);
// The QImage format holding a GDI+ pixel format; Format_Invalid if unsupported.
PW_PLATFORM_API QImage::Format qtFormatOf(int32_t pixelFormat);
// An indexed picture whose colour table covers every index its pixels use,
// padded with opaque black: decoders keep a file's short table, and Qt reads
// past its end when it converts or draws such a pixel.
PW_PLATFORM_API QImage withEveryIndexColoured(QImage picture);
// The 256 colours of the halftone palette: the 16 classic system colours,
// the 6 × 6 × 6 cube, then black.
PW_PLATFORM_API QVector<QRgb> halftoneColours();

// Creation.
PW_PLATFORM_API Status createBitmapFromScan0(int width, int height, int stride, int32_t format,
                                             std::span<const uint8_t> data, Handle& bitmap);
PW_PLATFORM_API Status createBitmapFromImage(const QImage& image, int32_t format, Handle& bitmap);
// A 32bppRGB bitmap sharing the pixels of a GDI bitmap (not a copy).
PW_PLATFORM_API Status createBitmapOnGdiBitmap(Handle gdiBitmap, Handle& bitmap);
// A copy of a GDI bitmap (palette ignored: GDI bitmaps are 32-bit).
PW_PLATFORM_API Status createBitmapFromHBITMAP(Handle gdiBitmap, Handle palette, Handle& bitmap);
PW_PLATFORM_API Status createHBITMAPFromBitmap(Handle bitmap, Handle& gdiBitmap, ARGB background);
// A device-independent bitmap as GDI hands it over: the BITMAPINFO bytes
// (header and colour table) and the pixel rows. See the layout in the source.
PW_PLATFORM_API Status createBitmapFromGdiDib(std::span<const uint8_t> info, std::span<const uint8_t> bits,
                                              Handle& bitmap);
// A 32bppPARGB bitmap for drawing that will end on the graphics' device.
PW_PLATFORM_API Status createBitmapFromGraphics(int width, int height, Handle graphics, Handle& bitmap);
PW_PLATFORM_API Status createBitmapFromHICON(Handle icon, Handle& bitmap);
PW_PLATFORM_API Status createHICONFromBitmap(Handle bitmap, Handle& icon);
PW_PLATFORM_API Status bitmapSetResolution(Handle bitmap, float dpiX, float dpiY);
PW_PLATFORM_API Status loadImageFromFile(const QString& fileName, Handle& image);
// Has the batch decode the file for a later loadImageFromFile on this
// thread, with the thumbnails of those sizes (-1: the picture's own extent)
// that getImageThumbnail will be asked for.
PW_PLATFORM_API void loadImageFromFileAhead(gfx::DecodeAheadBatch& batch, const QString& fileName,
                                            const std::vector<QSize>& thumbnails);
PW_PLATFORM_API Status loadImageFromStream(const Ref<SystemStream>& stream, Handle& image);
PW_PLATFORM_API Status loadImageFromBytes(const QByteArray& bytes, Handle& image);
PW_PLATFORM_API Status cloneImage(Handle image, Handle& clone);
PW_PLATFORM_API Status cloneBitmapArea(int x, int y, int width, int height, int32_t format, Handle source,
                                       Handle& clone);
PW_PLATFORM_API Status getImageThumbnail(Handle image, uint32_t width, uint32_t height, Handle& thumb,
                                         const AbortCallback& callback = {});
PW_PLATFORM_API Status disposeImage(Handle image);

// Queries.
PW_PLATFORM_API Status getImageWidth(Handle image, uint32_t& width);
PW_PLATFORM_API Status getImageHeight(Handle image, uint32_t& height);
PW_PLATFORM_API Status getImageBounds(Handle image, RectF& bounds, Unit& unit);
PW_PLATFORM_API Status getImageDimension(Handle image, float& width, float& height);
PW_PLATFORM_API Status getImageHorizontalResolution(Handle image, float& dpi);
PW_PLATFORM_API Status getImageVerticalResolution(Handle image, float& dpi);
PW_PLATFORM_API Status getImagePixelFormat(Handle image, int32_t& format);
PW_PLATFORM_API Status getImageRawFormat(Handle image, QUuid& format);
PW_PLATFORM_API Status getImageType(Handle image, int32_t& type);
PW_PLATFORM_API Status imageGetFrameDimensionsCount(Handle image, uint32_t& count);
PW_PLATFORM_API Status imageGetFrameDimensionsList(Handle image, std::span<QUuid> dimensions);
PW_PLATFORM_API Status imageGetFrameCount(Handle image, const QUuid& dimension, uint32_t& count);
// A null dimension selects in the image's own one.
PW_PLATFORM_API Status imageSelectActiveFrame(Handle image, const QUuid& dimension, uint32_t index);
PW_PLATFORM_API Status getImagePaletteSize(Handle image, int32_t& size);
// size: the byte size the caller has room for (at least the palette's).
PW_PLATFORM_API Status getImagePalette(Handle image, ColorPalette& palette, int32_t size);
PW_PLATFORM_API Status setImagePalette(Handle image, const ColorPalette& palette);
PW_PLATFORM_API Status getPropertyCount(Handle image, uint32_t& count);
PW_PLATFORM_API Status getPropertyIdList(Handle image, std::span<uint32_t> ids);
PW_PLATFORM_API Status getPropertyItemSize(Handle image, uint32_t id, uint32_t& size);
PW_PLATFORM_API Status getPropertySize(Handle image, uint32_t& totalSize, uint32_t& count);
PW_PLATFORM_API Status removePropertyItem(Handle image, uint32_t id);
PW_PLATFORM_API Status imageRotateFlip(Handle image, int32_t rotateFlipType);

// Codecs, in the order GDI+ reports them.
PW_PLATFORM_API Status getImageEncoders(std::vector<ImageCodecInfo>& encoders);
PW_PLATFORM_API Status getImageDecoders(std::vector<ImageCodecInfo>& decoders);
PW_PLATFORM_API Status saveImageToFile(Handle image, const QString& fileName, const QUuid& encoder,
                                       const EncoderParameters* parameters);
// Writes at the stream's position.
PW_PLATFORM_API Status saveImageToStream(Handle image, SystemStream& stream, const QUuid& encoder,
                                         const EncoderParameters* parameters);

// Bitmap pixels (straight ARGB).
PW_PLATFORM_API Status bitmapGetPixel(Handle bitmap, int x, int y, ARGB& colour);
PW_PLATFORM_API Status bitmapSetPixel(Handle bitmap, int x, int y, ARGB colour);
// Locks an area (the whole bitmap when rect is null) in a pixel format;
// one lock at a time (a second answers WrongState).
PW_PLATFORM_API Status bitmapLockBits(Handle bitmap, const Rect* rect, uint32_t flags, int32_t format,
                                      BitmapData& data);
PW_PLATFORM_API Status bitmapUnlockBits(Handle bitmap, BitmapData& data);

// A new GDI palette of the halftone colours on each call.
PW_PLATFORM_API Handle createHalftonePalette();

}  // namespace pw::gdip
