// The image wrapper and the codec lists: loading from files, streams and
// bytes, saving in every format, frames, palettes, the IImage face, and the
// encoder look-ups.

#include "paintwell/gdiplus/ImageCodecList.h"
#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cImageSaveParameters.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/graphics/GifWriter.h"

#include "WrapperTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
using pw::Variant;

namespace {

// The two sides differ, so a loader or getter that swaps width and height shows up in every size
// check.
constexpr int kWidth = 7, kHeight = 5;

// A small opaque picture, different in every pixel.
Ref<cBitmap> picture()
{
    auto b = makeRef<cBitmap>();
    EXPECT_EQ(b->CreateFromSizeFormat(kWidth, kHeight), qoOk);
    // Red grows with the column and green with the row. The largest values are 6 * 36 = 216 and 4
    // * 60 = 240, so neither spills into the next channel; pixel (2, 1) is 0xFF483C00. The cast is
    // there because the pixel goes in as a signed 32-bit value.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) b->SetPixelN(x, y, int32_t(0xFF000000u | (x * 36) << 16 | (y * 60) << 8));
    return b;
}

QByteArray bytesOf(const Variant& v) { return v.toBytes(); }

Variant byteArray(const QByteArray& bytes) { return Variant(pw::Array::fromBytes(bytes)); }

QString text(const Clsid& c) { return mGDIPlus::GUIDToText(c); }

// One row ties together the number passed to a save call, the number GetRawFormat must give after
// loading the result, and a name that serves as file extension and trace label. A new encoder
// needs both numbers, as they come from separate constants.
struct Format {
    int32_t save;
    int32_t raw;
    const char* name;
};
const Format kFormats[] = {
    {qoGpSaveBMP, qoGpIFormatBMP, "bmp"}, {qoGpSaveJPEG, qoGpIFormatJPEG, "jpg"}, {qoGpSaveGIF, qoGpIFormatGIF, "gif"},
    {qoGpSavePNG, qoGpIFormatPNG, "png"}, {qoGpSaveTIFF, qoGpIFormatTIFF, "tif"},
};

}  // namespace

// The saved file is the single source for all three loaders: it is opened by name, then its bytes
// are wrapped in a stream and in a byte array. A difference between the three images can therefore
// only come from the loading path.
TEST_F(WrapperTest, EveryFormatSavesAndLoadsFromFileStreamAndBytes)
{
    QTemporaryDir dir;
    auto source = picture();
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(QStringLiteral("p.") + QLatin1String(f.name));
        // Fatal on failure, because everything after it in the loop reads this file.
        ASSERT_TRUE(source->Image()->SaveToFile(path, f.save));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();

        cImage fromFile, fromStream, fromBytes;
        EXPECT_EQ(fromFile.CreateFromFile(path), qoOk);
        EXPECT_EQ(fromStream.CreateFromStream(makeRef<pw::SystemStream>(bytes)), qoOk);
        EXPECT_EQ(fromBytes.CreateFromBytes(byteArray(bytes)), qoOk);
        for (cImage* image : {&fromFile, &fromStream, &fromBytes}) {
            EXPECT_EQ(image->GetWidth(), kWidth);
            EXPECT_EQ(image->GetHeight(), kHeight);
            // The raw format comes from the loaded data, so this also proves that the save used
            // the encoder asked for and not merely one that gave a readable picture.
            EXPECT_EQ(image->GetRawFormat(), f.raw) << "written in the format asked for";
            EXPECT_EQ(image->GetType(), 1);
        }

        // A second round trip, starting from a loaded image instead of a drawn one. The variant
        // filled by the save goes straight into the loader, so both must agree on its shape. Only
        // sizes are compared, since JPEG does not keep pixels exactly.
        Variant saved;
        ASSERT_TRUE(fromFile.SaveToBytes(saved, f.save));
        cImage again;
        EXPECT_EQ(again.CreateFromBytes(saved), qoOk);
        EXPECT_EQ(again.GetWidth(), kWidth);
        EXPECT_EQ(again.GetHeight(), kHeight);
    }
}

// Two kinds of failure are kept apart. An argument refused up front leaves the held image alone,
// while a load that is really attempted and fails gives the old image up first.
TEST_F(WrapperTest, LoadingRefusesBlankNamesAndEmptiesOnMissingFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.png");
    ASSERT_TRUE(picture()->Image()->SaveToFile(path, qoGpSavePNG));
    cImage image;
    ASSERT_EQ(image.CreateFromFile(path), qoOk);
    // The handle is remembered so that the checks can tell the same image from a new one with
    // equal content.
    const int32_t held = image.Native();
    for (const char* blank : {"", "   "}) {
        EXPECT_EQ(image.CreateFromFile(QString::fromLatin1(blank)), qoInvalidParameter);
        EXPECT_EQ(image.Native(), held) << "the old image stays";
    }
    EXPECT_EQ(image.CreateFromStream(nullptr), qoInvalidParameter);
    EXPECT_EQ(image.CreateFromBytes(byteArray({})), qoInvalidParameter) << "an empty array is a status, not an error";
    // This array has an element type but was given no bounds or bytes, unlike the one above, which
    // was built from an empty byte string. Both must end in the same status.
    EXPECT_EQ(image.CreateFromBytes(Variant(pw::Array(pw::vt::Byte))), qoInvalidParameter);
    EXPECT_EQ(image.Native(), held);

    // The name is not blank, so it passes the argument check and the load is attempted. That is
    // why the old handle is gone here but survived the calls above.
    EXPECT_EQ(image.CreateFromFile(dir.filePath("missing.png")), qoFileNotFound);
    EXPECT_EQ(image.Native(), 0) << "a failed load leaves nothing held";
    EXPECT_EQ(image.CreateFromBytes(byteArray("not a picture")), qoUnknownImageFormat);
}

TEST_F(WrapperTest, SavingChecksFormatAndQuality)
{
    QTemporaryDir dir;
    auto source = picture();
    const Ref<cImage> image = source->Image();
    const QString path = dir.filePath("x");
    // No save format has the number 5; the save parameters test further down finds no encoder for
    // it either. The path must still be unused afterwards, so the check has to come before any
    // file is created.
    EXPECT_FALSE(image->SaveToFile(path, 5));
    EXPECT_EQ(image->GetLastStatus(), qoInvalidParameter);
    EXPECT_FALSE(QFile::exists(path));
    // 101 is one past the top of the JPEG quality scale. This must run before the TIFF save, which
    // creates a file at the same path and would spoil the check that nothing was written.
    EXPECT_FALSE(image->SaveToFile(path, qoGpSaveJPEG, 101));
    EXPECT_EQ(image->GetLastStatus(), qoInvalidParameter);
    EXPECT_FALSE(QFile::exists(path)) << "an unusable quality writes nothing";
    EXPECT_TRUE(image->SaveToFile(path, qoGpSaveTIFF, 101)) << "TIFF has no quality to refuse";

    // The same picture at two qualities must give different bytes. If the quality were dropped on
    // its way to the encoder, both saves would be identical.
    Variant fine, coarse;
    ASSERT_TRUE(image->SaveToBytes(fine, qoGpSaveJPEG, 80));
    ASSERT_TRUE(image->SaveToBytes(coarse, qoGpSaveJPEG, 20));
    EXPECT_NE(bytesOf(fine), bytesOf(coarse));

    cImage empty;
    // Starts as a number, not as empty, so that the checks below can see that the failed save
    // replaced it with a byte array of no elements.
    Variant nothing = Variant(1);
    EXPECT_FALSE(empty.SaveToBytes(nothing, qoGpSavePNG));
    ASSERT_TRUE(nothing.isByteArray());
    EXPECT_EQ(nothing.array().size(), 0);
    // Image and stream are both missing here, so the status does not tell which of them is checked
    // first.
    EXPECT_FALSE(empty.SaveToStream(nullptr, qoGpSavePNG));
    EXPECT_EQ(empty.GetLastStatus(), qoInvalidParameter);
}

TEST_F(WrapperTest, AnimatedGifReportsAndSelectsEveryFrame)
{
    std::vector<QImage> frames;
    // Three opaque, pure colours fit a GIF palette without rounding, which lets the frames be
    // compared exactly further down.
    const QRgb colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (QRgb c : colours) {
        QImage f(4, 4, QImage::Format_ARGB32);
        f.fill(c);
        frames.push_back(f);
    }
    auto image = makeRef<cImage>();
    ASSERT_EQ(image->CreateFromBytes(byteArray(pw::gfx::writeGif(frames))), qoOk);
    EXPECT_EQ(image->GetFrameDimensionsCount(), 1);
    // The caller passes the number of entries it wants, here the count of 1 just confirmed. The
    // only entry is then turned back into a GUID record, which GetFrameCount needs as its key.
    const pw::Array list = image->GetFrameDimensionsList(1);
    const Clsid time = recordFrom<Clsid>(list.get(0));
    EXPECT_EQ(text(time), "{6AEDBD6D-3FB5-418A-83A6-7F45229DC872}");
    EXPECT_EQ(image->GetFrameCount(time), 3);

    // Pixels are read through a bitmap sharing the image.
    cBitmap reader;
    // The reader must share the image and not copy it: each SelectActiveFrame call on the image
    // has to show in the next pixel read, without making the reader again.
    reader.CreateFromImage(image);
    // Runs from the last frame to the first, so selection has to go backwards as well as jump
    // ahead. The index is signed because the loop ends at -1.
    for (int i = 2; i >= 0; --i) {
        EXPECT_EQ(text(image->SelectActiveFrame(i)), text(time)) << "selects in the image's own dimension";
        EXPECT_EQ(image->GetLastStatus(), qoOk);
        EXPECT_EQ(uint32_t(reader.GetPixelN(1, 1)), colours[i]) << i;
    }
    // Frame numbers start at 0, so with three frames 3 is the first one out of range.
    image->SelectActiveFrame(3);
    EXPECT_EQ(image->GetLastStatus(), qoInvalidParameter);

    EXPECT_EQ(image->GetFrameDimensionsList(0).size(), 0);
    EXPECT_EQ(image->GetLastStatus(), qoInvalidParameter) << "a zero count is a status";

    cImage png;
    // SaveToBytes fills a variant passed by reference, so a lambda called on the spot makes one
    // and hands it over as a value.
    png.CreateFromBytes(Variant([] {
        Variant v;
        picture()->Image()->SaveToBytes(v, qoGpSavePNG);
        return v;
    }()));
    EXPECT_EQ(text(png.SelectActiveFrame(0)), "{7462DC86-6180-4C7E-8E3F-EE7333A7A483}") << "single frames: page";
}

TEST_F(WrapperTest, ImageQueriesAndValueResults)
{
    auto source = picture();
    const Ref<cImage> image = source->Image();
    // Left null on purpose: GetBounds takes the reference itself and puts a new rectangle in it
    // when there is none.
    Ref<cRectF> bounds;
    Variant unit;
    ASSERT_EQ(image->GetBounds(bounds, unit), qoOk);
    ASSERT_TRUE(bounds) << "a new rectangle when none was given";
    EXPECT_EQ(bounds->Width(), float(kWidth));
    EXPECT_EQ(bounds->Height(), float(kHeight));
    EXPECT_EQ(unit.toLong(), 2) << "pixels";

    cImage empty;
    auto untouched = makeRef<cRectF>();
    untouched->Create(1, 2, 3, 4);
    // A second reference to the same rectangle. A failed call must neither swap the object nor
    // overwrite its numbers, so the left edge still reads 1.
    Ref<cRectF> kept = untouched;
    EXPECT_EQ(empty.GetBounds(kept, unit), qoInvalidParameter);
    EXPECT_EQ(kept->Left(), 1.0f);

    // Both results live until the comparison is over, so the second cannot be given the address of
    // the first and look equal by chance.
    EXPECT_NE(image->GetPhysicalDimension(), image->GetPhysicalDimension()) << "a new value each call";
    EXPECT_EQ(image->GetPhysicalDimension()->Width(), float(kWidth));
    // The picture was created without naming a pixel format, so this is the default of
    // CreateFromSizeFormat.
    EXPECT_EQ(image->GetPixelFormat(), qoGpPFormat32bppARGB);
    EXPECT_EQ(image->GetHorizontalResolution(), 96.0f);
    EXPECT_EQ(image->GetPropertyIdList().size(), 0) << "no property items: an empty list, not an error";

    Ref<cImage> thumb = image->GetThumbnailImage(3, 2, [] {
        ADD_FAILURE() << "the callback is never called";
        return false;
    });
    EXPECT_EQ(thumb->GetWidth(), 3);
    // The part covers columns 1 to 2 and rows 1 to 3, well inside the 7 by 5 source. The source
    // has 32 bits per pixel, so the format check shows a conversion and not a plain copy.
    Ref<cImage> part = image->CloneSize(1, 1, 2, 3);
    EXPECT_EQ(part->GetPixelFormat(), qoGpPFormat24bppRGB) << "24-bit by default";
    EXPECT_EQ(part->GetHeight(), 3);
    // A clone that fails still returns an object, never null here, so that callers can ask it for
    // the status.
    Ref<cImage> failed = empty.CloneSize(0, 0, 1, 1);
    EXPECT_EQ(failed->Native(), 0);
    EXPECT_EQ(failed->GetLastStatus(), qoInvalidParameter);
}

// Sizes are in bytes: 8 for the two leading fields plus 4 for each entry. Two colours need 8 + 2 *
// 4 = 16, and the full record of 256 entries takes 8 + 256 * 4 = 1032.
TEST_F(WrapperTest, PaletteSizeIsCheckedAgainstThePaletteAndTheRecord)
{
    cBitmap indexed;
    ASSERT_EQ(indexed.CreateFromSizeFormat(4, 4, qoGpPFormat1bppIndexed), qoOk);
    const Ref<cImage> image = indexed.Image();
    const int32_t size = image->GetPaletteSize();
    EXPECT_EQ(size, 16);
    struct Case {
        int32_t size;
        int32_t status;
    };
    // 12 has room for one of the two entries, and 1036 is one entry more than the record can hold.
    // A size between the limits or at them is accepted, and the count stays 2 even when 1032 is
    // passed.
    for (const Case c : {Case{16, qoOk}, Case{1032, qoOk}, Case{12, qoInvalidParameter}, Case{1036, qoInvalidParameter},
                         Case{-1, qoInvalidParameter}}) {
        const ColorPalette p = image->GetPalette(c.size);
        EXPECT_EQ(image->GetLastStatus(), c.status) << c.size;
        if (c.status == qoOk) {
            EXPECT_EQ(p.Count, 2u);
        }
    }
    ColorPalette p = image->GetPalette(size);
    p.Entries[1] = int32_t(0xFF336699u);
    EXPECT_EQ(image->SetPalette(p), qoOk);
    EXPECT_EQ(uint32_t(image->GetPalette(size).Entries[1]), 0xFF336699u);
    // One more than the 256 entries of the record, so copying by this count would read past its
    // end; it has to be refused.
    p.Count = 257;
    EXPECT_EQ(image->SetPalette(p), qoInvalidParameter);
}

TEST_F(WrapperTest, ImageTrackingAndTheIImageFace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("p.png");
    ASSERT_TRUE(picture()->Image()->SaveToFile(path, qoGpSavePNG));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    // Switched on only after the file has been prepared, so the counts below concern the images
    // made from here on.
    LetMemoryMgrOnOff(true);
    auto image = makeRef<cImage>();
    image->CreateFromBytes(byteArray(bytes));
    EXPECT_EQ(MemoryMgrGetCount(), 0) << "images from bytes are not tracked";
    auto tracked = makeRef<cImage>();
    tracked->CreateFromFile(path);
    EXPECT_EQ(MemoryMgrGetCount(), 1);

    // The same object seen through its interface, so the handle can be compared on either side.
    Ref<IImage> face = image;
    const int32_t held = image->Native();
    EXPECT_EQ(face->IImage_CreateFromBytes(byteArray(bytes)), 1);
    EXPECT_EQ(face->IImage_CreateFromStreamPlus(makeRef<pw::SystemStream>(bytes)), 1);
    EXPECT_EQ(image->Native(), held) << "the IImage byte loaders do nothing";
    EXPECT_EQ(face->IImage_Version(), qoGpVGDIPlus);
    EXPECT_EQ(face->IImage_Native().type(), pw::vt::Long);
    EXPECT_EQ(face->IImage_Native().toLong(), held);
    EXPECT_EQ(face->IImage_Width(), kWidth);
    // The source came from bytes and is not counted, yet its clone is: the count goes from 1 to 2,
    // and back to 1 when the clone is disposed.
    Ref<IImage> copy = face->IImage_Clone();
    EXPECT_TRUE(copy->IImage_IsAvailable());
    EXPECT_EQ(MemoryMgrGetCount(), 2) << "clones are tracked";
    copy->IImage_Dispose();
    EXPECT_EQ(copy->IImage_GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_EQ(MemoryMgrGetCount(), 1);

    // By name, Native is the default member.
    Ref<pw::Object> late = image;
    EXPECT_EQ(pw::defaultValue(late).toLong(), held);
    EXPECT_EQ(pw::invoke(late, "LastStatus", pw::kPropertyGet).toLong(), qoOk);
}

TEST_F(WrapperTest, CodecListsFindEncodersByMimeTypeAndExtension)
{
    cImageEncoderList encoders;
    ASSERT_TRUE(encoders.Init());
    ASSERT_EQ(encoders.Count(), 5);
    struct Case {
        const char* query;
        bool byMime;
        const char* found;  // the MIME type of the codec found; null: none
    };
    // MIME types match in any case. Extensions match case-sensitively as part of the codec's
    // pattern text, so "jpg" finds nothing, while "G" stops at JPEG, the first codec in list order
    // with that letter; the BMP patterns have none.
    const Case cases[] = {
        {"IMAGE/PNG", true, "image/png"}, {"image/jpeg", true, "image/jpeg"},
        {"image/x-emf", true, nullptr},   {"JPG", false, "image/jpeg"},
        {"jpg", false, nullptr},          {"G", false, "image/jpeg"},
        {"*.TIF", false, "image/tiff"},
    };
    for (const Case& c : cases) {
        // A GUID that belongs to no codec in the list, and is not all zero, so both an overwrite
        // and a clearing would be noticed.
        Clsid id = mGDIPlus::GUIDFromText("{00000000-0000-0000-0000-000000000001}");
        const Clsid before = id;
        const QString query = QString::fromLatin1(c.query);
        const bool found = c.byMime ? encoders.GetEncoderClsidFromMimeType(query, id)
                                    : encoders.GetEncoderClsidFromExtension(query, id);
        EXPECT_EQ(found, c.found != nullptr) << c.query;
        if (!c.found) {
            EXPECT_EQ(id, before) << "untouched when nothing matches";
            continue;
        }
        bool matched = false;
        // Items count from 1. The expected codec is found by its MIME type and its class ID
        // compared with the one returned, so the table needs no GUIDs; matched stays false if no
        // codec has that type.
        for (int32_t i = 1; i <= encoders.Count(); ++i) {
            const auto info = encoders.Item(i);
            if (info->MimeType() == QLatin1String(c.found)) matched = info->ClassID() == id;
        }
        EXPECT_TRUE(matched) << c.query;
    }

    const auto first = encoders.Item(1);
    EXPECT_EQ(text(first->ClassID()), "{557CF400-1A04-11D3-9A73-0000F81EF32E}");
    EXPECT_EQ(first->MimeType(), "image/bmp");
    EXPECT_EQ(first->FilenameExtension(), "*.BMP;*.DIB;*.RLE");
    EXPECT_EQ(text(first->FormatID()), "{B96B3CAB-0728-11D3-9D7B-0000F81EF32E}");

    cImageDecoderList decoders;
    ASSERT_TRUE(decoders.Init());
    EXPECT_EQ(decoders.Count(), 8);
    Clsid ico;
    // The search has the same name on both lists, but on this one it returns the ID of a decoder.
    // ICO can only be found here if the decoder list holds codecs beyond the five that can save.
    EXPECT_TRUE(decoders.GetEncoderClsidFromExtension("*.ICO", ico));
    EXPECT_EQ(text(ico), "{557CF407-1A04-11D3-9A73-0000F81EF32E}");
}

TEST_F(WrapperTest, CodecItemOutsideTheListRaises380)
{
    // Init is not called on either list, and the last check still gets an object for item 1, so
    // reading a list must not depend on that call.
    auto encoders = makeRef<cImageEncoderList>();
    auto decoders = makeRef<cImageDecoderList>();
    struct Case {
        Ref<ImageCodecList> list;
        int32_t index;
        const char* source;
    };
    const Case cases[] = {
        {encoders, 0, "Paintwell.cImageEncoderList"},
        {encoders, encoders->Count() + 1, "Paintwell.cImageEncoderList"},
        {decoders, 0, "Paintwell.cImageDecoderList"},
        {decoders, -1, "Paintwell.cImageDecoderList"},
    };
    for (const Case& c : cases) {
        // Returning normally is itself the failure, so it is reported right after the call. The
        // source must name the concrete class, even though the call goes through the shared base
        // type.
        try {
            c.list->Item(c.index);
            ADD_FAILURE() << c.source << " " << c.index;
        } catch (const pw::Error& e) {
            EXPECT_EQ(e.number(), 380);
            EXPECT_EQ(e.source(), c.source);
        }
    }
    // By name, Item is the default member.
    EXPECT_TRUE(pw::invoke(Ref<pw::Object>(encoders), "Item", pw::kPropertyGet, {1}).toObject());
}

TEST_F(WrapperTest, SaveParametersGiveEncoderAndQuality)
{
    auto p = pw::ClassRegistry::create("Paintwell.cImageSaveParameters");
    ASSERT_TRUE(p);
    EXPECT_EQ(pw::invoke(p, "ImageSaveFormat", pw::kPropertyGet).toLong(), 1);
    EXPECT_EQ(pw::invoke(p, "JPEGQuality", pw::kPropertyGet).toLong(), 65);

    cImageSaveParameters s;
    struct Case {
        int32_t format;
        bool encoder;
        bool parameters;
    };
    for (const Case c : {Case{0, true, false}, Case{1, true, true}, Case{2, true, false}, Case{3, true, false},
                         Case{4, true, true}, Case{5, false, false}, Case{-1, false, false}}) {
        // The object is reused, and 5 and -1 come after 4. A setter that quietly kept the old
        // format would still yield an encoder there and fail the test.
        s.LetImageSaveFormat(c.format);
        s.LetJPEGQuality(42);
        Clsid id;
        EXPECT_EQ(s.GetEncoderClsid(id), c.encoder) << c.format;
        pw::gdip::EncoderParameters params;
        // Starts as the opposite of what is expected, so the check passes only if the call really
        // writes it.
        bool used = !c.parameters;
        s.GetEncoderParameters(params, used);
        EXPECT_EQ(used, c.parameters) << c.format;
        if (c.parameters) {
            ASSERT_EQ(params.size(), 1u);
            // QUuid writes its digits in lower case, hence the conversion before comparing.
            EXPECT_EQ(params[0].Guid.toString(QUuid::WithBraces).toUpper().toStdString(),
                      "{1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}");
            EXPECT_EQ(params[0].Values, std::vector<uint32_t>{42});
        } else {
            EXPECT_TRUE(params.empty());
        }
    }
}

// Signatures are byte arrays whose sizes SigCount and SigSize give; a file
// a codec saves begins with one of its patterns under its mask.
TEST_F(WrapperTest, CodecInfoGivesSignaturesAsByteArrays)
{
    cImageDecoderList decoders;
    ASSERT_TRUE(decoders.Init());
    for (int32_t i = 1; i <= decoders.Count(); ++i) {
        const auto info = decoders.Item(i);
        SCOPED_TRACE(info->FormatDescription().toStdString());
        const QByteArray pattern = info->SigPattern().bytes(), mask = info->SigMask().bytes();
        EXPECT_GE(info->SigCount(), 1);
        // The patterns of one codec all have the same length and are stored end to end. GIF has 2
        // patterns of 6 bytes, 12 in all, and the mask has one byte for each of them.
        EXPECT_EQ(pattern.size(), qsizetype(info->SigCount()) * info->SigSize());
        EXPECT_EQ(mask.size(), pattern.size());
    }
    const auto png = decoders.Item(7);
    // Item 7 is picked by position, so its type is confirmed first; a change of list order then
    // stops here and not at a puzzling byte mismatch.
    ASSERT_EQ(png->MimeType(), "image/png");
    EXPECT_EQ(png->SigPattern().bytes(), QByteArray("\x89PNG\r\n\x1A\n"));
    const auto gif = decoders.Item(3);
    EXPECT_EQ(gif->SigCount(), 2);
    EXPECT_EQ(gif->SigPattern().bytes(), QByteArray("GIF89aGIF87a"));
}
