// The clipboard format table over MIME data, and the drag-data object that
// late-bound callers reach by name.

#include "MetafileWriter.h"

#include "platform/Dispatch.h"
#include "platform/DragData.h"
#include "platform/SystemClipboard.h"
#include "platform/graphics/Startup.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace clip = pw::clipboard;

namespace {

// Encodes a solid picture of the given size to PNG in memory. Tests recognise it later by its
// dimensions, so callers pick sizes that tell pictures apart.
QByteArray formatsPng(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::magenta);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The graphics layer's decoder reads pictures once the layer is started.
struct GraphicsStarted {
    // Filled for startup and handed back to shutdown, so each instance ends the session it began.
    uint32_t token = 0;
    GraphicsStarted() { pw::gdip::startup(token); }
    ~GraphicsStarted() { pw::gdip::shutdown(token); }
};

}  // namespace

// Covers fixed numbers, including a negative one, and then numbers given out at run time for
// names.
TEST(ClipboardFormats, TheTableNamesTheSystemsNumbers)
{
    EXPECT_EQ(clip::mimeTypeOf(1), QStringLiteral("text/plain"));
    EXPECT_EQ(clip::mimeTypeOf(2), QStringLiteral("image/png"));
    EXPECT_EQ(clip::mimeTypeOf(8), QStringLiteral("image/png"));
    EXPECT_EQ(clip::mimeTypeOf(-16639), QStringLiteral("text/rtf"));
    EXPECT_EQ(clip::mimeTypeOf(15), QStringLiteral("text/uri-list"));
    // Formats 3 and 14 have no single MIME type, as each metafile kind travels under two names;
    // the lookup answers with an empty string.
    EXPECT_TRUE(clip::mimeTypeOf(3).isEmpty());
    EXPECT_TRUE(clip::mimeTypeOf(14).isEmpty());
    // Registered names get numbers from 0xC000 to 0xFFFF, clear of the small fixed ones. Names
    // match without regard to case, and the MIME type is built from the lower-cased name.
    const int32_t n = clip::registerFormat(QStringLiteral("Sheetcraft1"));
    EXPECT_GE(n, 0xC000);
    EXPECT_LE(n, 0xFFFF);
    EXPECT_EQ(clip::registerFormat(QStringLiteral("SHEETCRAFT1")), n);
    EXPECT_NE(clip::registerFormat(QStringLiteral("Other")), n);
    EXPECT_EQ(clip::mimeTypeOf(n), QStringLiteral("application/x-sheetcraft1"));
    EXPECT_EQ(clip::registerFormat(QString()), -1);
}

// Separates what is offered, which depends on the types present, from what can be read, which
// depends on the bytes.
TEST(ClipboardFormats, WhatDataOffersAndWhatIsRead)
{
    const GraphicsStarted started;
    QMimeData data;
    // The table names text/rtf for this format, yet application/rtf must be accepted as well, both
    // when offering and when reading.
    data.setData("application/rtf", "{\\rtf1 a}");
    data.setData("image/gif", "GIF89a cut");
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl("https://example.com/b"), QUrl::fromLocalFile("/tmp/c")});
    // QMimeData::hasText also answers true for a URL list; plain text must not be offered on that
    // ground.
    EXPECT_FALSE(clip::offers(&data, 1));
    EXPECT_TRUE(clip::offers(&data, -16639));
    // GIF data satisfies both bitmap formats although the table names image/png for them. The
    // cut-off bytes are no obstacle, because offering does not decode.
    EXPECT_TRUE(clip::offers(&data, 2));
    EXPECT_TRUE(clip::offers(&data, 8));
    EXPECT_FALSE(clip::offers(&data, 3));
    EXPECT_FALSE(clip::offers(&data, 14));
    EXPECT_TRUE(clip::offers(&data, 15));
    EXPECT_FALSE(clip::offers(nullptr, 1));
    EXPECT_EQ(clip::textOf(&data, -16639), QStringLiteral("{\\rtf1 a}"));
    EXPECT_FALSE(clip::pictureOf(&data));  // bytes that do not decode
    // The web address is dropped and the local paths keep their order.
    EXPECT_EQ(clip::localFilesOf(&data), (QStringList{"/tmp/a.txt", "/tmp/c"}));

    QMimeData empty;
    // Empty text is still present as a type, so it is offered, but reading it gives no value.
    empty.setText(QString());
    EXPECT_TRUE(clip::offers(&empty, 1));
    EXPECT_FALSE(clip::textOf(&empty, 1));

    QMimeData image;
    image.setData("image/png", formatsPng(3, 2));
    ASSERT_TRUE(clip::pictureOf(&image));
    EXPECT_EQ(clip::pictureOf(&image)->image().size(), QSize(3, 2));
}

TEST(DragDataObject, IsReachedByName)
{
    const GraphicsStarted started;
    QMimeData source;
    source.setText(QStringLiteral("dragged"));
    source.setData("image/png", formatsPng(4, 4));
    source.setUrls({QUrl::fromLocalFile("/tmp/one"), QUrl::fromLocalFile("/tmp/two")});
    // The object is built on a pointer to source, which is declared earlier and so outlives it.
    auto data = pw::makeRef<pw::DragData>(&source);
    EXPECT_TRUE(pw::invoke(data, QStringLiteral("GetFormat"), pw::kMethod, {pw::Variant(int32_t(1))}).toBool());
    EXPECT_FALSE(pw::invoke(data, QStringLiteral("GetFormat"), pw::kMethod, {pw::Variant(int32_t(-16639))}).toBool());
    EXPECT_EQ(pw::invoke(data, QStringLiteral("GetData"), pw::kMethod, {pw::Variant(int32_t(1))}).toString(),
              QStringLiteral("dragged"));
    const pw::Variant picture = pw::invoke(data, QStringLiteral("GetData"), pw::kMethod, {pw::Variant(int32_t(8))});
    ASSERT_TRUE(picture.isObject());
    // Asking for a format the data lacks yields an empty Variant, not an error.
    EXPECT_TRUE(pw::invoke(data, QStringLiteral("GetData"), pw::kMethod, {pw::Variant(int32_t(-16639))}).isEmpty());
    const pw::Ref<pw::Object> files = pw::invoke(data, QStringLiteral("Files"), pw::kPropertyGet).toObject();
    ASSERT_TRUE(files);
    EXPECT_EQ(pw::invoke(files, QStringLiteral("Count"), pw::kPropertyGet).toLong(), 2);
    // Item counts from 1: with two files, 2 is the last, while 0 and 3 both throw.
    EXPECT_EQ(pw::invoke(files, QStringLiteral("Item"), pw::kPropertyGet, {pw::Variant(int32_t(2))}).toString(),
              QStringLiteral("/tmp/two"));
    EXPECT_THROW(data->Files()->Item(3), pw::Error);
    EXPECT_THROW(data->Files()->Item(0), pw::Error);
}

// Metafiles travel as image/emf or image/x-emf (14) and image/wmf or
// image/x-wmf (3); they become metafile pictures, after any bitmap.
TEST(ClipboardFormats, MetafilesAreOfferedAndReadAsMetafilePictures)
{
    const GraphicsStarted started;
    metafiletest::EmfWriter emf(30, 20);
    metafiletest::WmfWriter wmf(30, 20);
    // Both writers get the same drawing through their common base, a blue rectangle filling 30 by
    // 20, so one set of expectations serves both formats.
    for (metafiletest::Writer* w : {static_cast<metafiletest::Writer*>(&emf), static_cast<metafiletest::Writer*>(&wmf)}) {
        w->pen(5, 0, 0);
        w->brush(0, metafiletest::rgb(0, 0, 255));
        w->rectangle(0, 0, 30, 20);
    }
    struct Case {
        const char* type;
        QByteArray bytes;
        int32_t format;
    };
    for (const Case& c : {Case{"image/emf", emf.bytes(), 14}, Case{"image/x-emf", emf.bytes(), 14},
                          Case{"image/wmf", wmf.bytes(), 3}, Case{"image/x-wmf", wmf.bytes(), 3}}) {
        SCOPED_TRACE(c.type);
        QMimeData data;
        data.setData(c.type, c.bytes);
        // The opposite metafile format, 3 for 14 and 14 for 3, shows that the two kinds are not
        // taken for each other.
        const int32_t other = c.format == 14 ? 3 : 14;
        EXPECT_TRUE(clip::offers(&data, c.format));
        EXPECT_FALSE(clip::offers(&data, other));
        EXPECT_FALSE(clip::offers(&data, 2));
        // Both ways of reading must agree: the general one that picks the format itself, and the
        // one told which format to use.
        for (const pw::Ref<pw::Picture>& picture : {clip::pictureOf(&data), clip::metafilePictureOf(&data, c.format)}) {
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->kind(), pw::Picture::Metafile);
            EXPECT_EQ(picture->image().size(), QSize(30, 20));
            // The point (15, 10) is the middle of the 30 by 20 picture, well away from the
            // outline, so it shows the brush colour.
            EXPECT_EQ(picture->image().pixel(15, 10), qRgb(0, 0, 255));
        }
        EXPECT_FALSE(clip::metafilePictureOf(&data, other));
        const pw::Variant dropped =
            pw::invoke(pw::makeRef<pw::DragData>(&data), QStringLiteral("GetData"), pw::kMethod, {pw::Variant(c.format)});
        ASSERT_TRUE(dropped.isObject());

        // Damaged, it is offered and reads as nothing; beside a bitmap, the bitmap is taken.
        QMimeData damaged;
        // Keeping just the first 30 bytes leaves the type in place but nothing that can be drawn.
        damaged.setData(c.type, c.bytes.left(30));
        EXPECT_TRUE(clip::offers(&damaged, c.format));
        EXPECT_FALSE(clip::pictureOf(&damaged));
        // Added to the data that still holds the intact metafile, so the result shows precedence
        // and not a fallback from a failed read.
        data.setData("image/png", formatsPng(3, 2));
        EXPECT_EQ(clip::pictureOf(&data)->kind(), pw::Picture::Bitmap);
    }
}
