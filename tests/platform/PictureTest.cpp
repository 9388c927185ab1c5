/*
 * Exercises Picture from its bytes to its handle: encoded images, icons and metafiles are loaded,
 * bare or behind an eight-byte stored header, then compared by kind, size, pixels or kept bytes.
 * Pictures can also start from an image in memory or a bitmap handle, and those get BMP bytes of
 * their own. The GDI handle belongs to the picture and is freed with its last reference, which the
 * handle table shows. The last test reads the process's memory map, so it needs a process in which
 * no image plug-in has loaded yet.
 */
#include "platform/Picture.h"

#include "MetafileWriter.h"

#include "platform/graphics/Gdi.h"

#include "PictureFiles.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <thread>

using namespace pw;

using testsupport::encodedPicture;

TEST(Picture, LoadsTheStoredFormatsRawAndBehindTheHeader)
{
    const struct {
        const char* format;
        QByteArray file;
        QSize size;
    } cases[] = {{"BMP", encodedPicture("BMP"), {3, 2}},
                 {"PNG", encodedPicture("PNG"), {3, 2}},
                 {"JPG", encodedPicture("JPG"), {3, 2}},
                 {"GIF", testsupport::kTinyGif, {1, 1}}};
    for (const auto& [format, file, size] : cases) {
        ASSERT_FALSE(file.isEmpty()) << format;
        Ref<Picture> raw = Picture::load(file);
        ASSERT_TRUE(raw) << format;
        EXPECT_EQ(raw->image().size(), size);
        EXPECT_EQ(raw->fileBytes(), file);  // the original bytes are kept

        QByteArray persisted = raw->persistedBytes();
        // The stored form is four fixed bytes, the file's length as a little-endian 32-bit number
        // at offset 4, then the file itself. Loading it drops those eight bytes, so fileBytes()
        // must equal the bare file again.
        EXPECT_EQ(persisted.left(4), QByteArray("\x6C\x74\x00\x00", 4));
        EXPECT_EQ(qFromLittleEndian<uint32_t>(persisted.constData() + 4), uint32_t(file.size()));
        Ref<Picture> back = Picture::load(persisted);
        ASSERT_TRUE(back) << format;
        EXPECT_EQ(back->fileBytes(), file);
    }
}

TEST(Picture, AFileIsReadIntoABufferOfItsOwnSize)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray png = encodedPicture("PNG");
    const QString path = dir.filePath(QStringLiteral("tiny.png"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(png), png.size());
    // Closing writes out what QFile still buffers; loadFile opens the path separately and could
    // otherwise read a short file.
    file.close();
    const Ref<Picture> picture = Picture::loadFile(path);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->image().size(), QSize(3, 2));
    EXPECT_EQ(picture->fileBytes(), png);
    // The bytes a picture keeps hold no room for the largest file allowed.
    EXPECT_LE(picture->fileBytes().capacity(), png.size() + 64);
}

TEST(Picture, InMemoryPicturesSaveAsBmp)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    Ref<Picture> picture = Picture::fromImage(image);
    EXPECT_TRUE(picture->fileBytes().startsWith("BM"));
    SystemStream stream;
    // Save writes the stored form, header included, not the bare BMP, so load() can read the
    // stream's bytes back as they are.
    picture->Save(stream);
    EXPECT_EQ(stream.bytes(), picture->persistedBytes());
    EXPECT_EQ(Picture::load(stream.bytes())->image().size(), QSize(4, 4));
}

TEST(Picture, UnknownOrDamagedBytesGiveNothing)
{
    QByteArray png = encodedPicture("PNG");
    QByteArray header("\x6C\x74\x00\x00\xFF\xFF\x00\x00", 8);  // claims 65535 bytes
    // In turn: no bytes, text, a PNG cut off after 20 bytes, a header that promises more than
    // follows it, and a header of length zero with nothing behind it.
    const QByteArray cases[] = {QByteArray(), QByteArray("not a picture"), png.left(20), header + png,
                                QByteArray("\x6C\x74\x00\x00\x00\x00\x00\x00", 8)};
    for (const QByteArray& bytes : cases) EXPECT_FALSE(Picture::load(bytes)) << bytes.size();
}

// A file may declare fewer colours than its pixels index: every index still
// has a colour (opaque black), so drawing the picture reads only its table.
TEST(Picture, PixelsIndexingPastTheColourTableAreBlack)
{
    QByteArray bmp("BM", 2);
    bmp.append(12, '\0');
    QByteArray info(40, '\0');
    qToLittleEndian<uint32_t>(40, info.data());
    qToLittleEndian<int32_t>(2, info.data() + 4);        // width
    qToLittleEndian<int32_t>(1, info.data() + 8);        // height
    qToLittleEndian<uint16_t>(1, info.data() + 12);      // planes
    qToLittleEndian<uint16_t>(8, info.data() + 14);      // bits
    qToLittleEndian<uint32_t>(2, info.data() + 32);      // colours used
    // Each entry is blue, green, red and a reserved byte. The explicit 8 is needed because the
    // literal holds zero bytes.
    info.append(QByteArray("\xFF\0\0\0\0\xFF\0\0", 8));  // blue, green
    // The info block is now 40 + 8 bytes, so the pixels begin at 14 + 48 = 62.
    qToLittleEndian<uint32_t>(uint32_t(14 + info.size()), bmp.data() + 10);
    // BMP rows are padded to four bytes: two pixels of one byte each, then two zeros. The file
    // ends at 62 + 4 = 66 bytes.
    bmp += info + QByteArray("\x01\xC8\0\0", 4);  // indexes 1 and 200
    qToLittleEndian<uint32_t>(uint32_t(bmp.size()), bmp.data() + 2);
    Ref<Picture> picture = Picture::load(bmp);
    ASSERT_TRUE(picture);
    // Index 200 needs a table of at least 201 entries, though the file declares two.
    EXPECT_GE(picture->image().colorCount(), 201);
    EXPECT_EQ(picture->image().pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(picture->image().pixel(1, 0), 0xFF000000u);
}

TEST(Picture, IconFilesGiveIconPicturesAndMetafilesMetafilePictures)
{
    const QByteArray ico = encodedPicture("ICO");
    ASSERT_FALSE(ico.isEmpty());
    for (const QByteArray& bytes : {ico, Picture::persistedForm(ico)}) {
        Ref<Picture> icon = Picture::load(bytes);
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->kind(), Picture::Icon);
        EXPECT_EQ(icon->image().size(), QSize(3, 2));
        EXPECT_TRUE(gdi::icon(icon->handle()));
        EXPECT_EQ(Picture::load(icon->persistedBytes())->kind(), Picture::Icon) << "the stream form keeps the kind";
    }
    EXPECT_EQ(Picture::load(encodedPicture("PNG"))->kind(), Picture::Bitmap);
    // Metafile headers without a picture (no frame, no box) are not read.
    const QByteArray bare = QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0');
    QByteArray emptyEmf(88, '\0');
    emptyEmf[0] = 1;
    emptyEmf.replace(40, 4, " EMF");
    for (const QByteArray& metafile : {bare, emptyEmf}) {
        EXPECT_FALSE(Picture::load(metafile));
        EXPECT_FALSE(Picture::load(Picture::persistedForm(metafile)));
    }
    // A metafile with a picture: its frame's size, its picture on white in
    // its bitmap, played again at another size, and stored as it came.
    metafiletest::EmfWriter emf(20, 10);
    metafiletest::WmfWriter wmf(20, 10);
    // The casts give the braced list one element type; two different pointer types would not
    // deduce.
    for (metafiletest::Writer* w : {static_cast<metafiletest::Writer*>(&emf), static_cast<metafiletest::Writer*>(&wmf)}) {
        w->pen(5, 0, 0);
        w->brush(0, metafiletest::rgb(255, 0, 0));
        w->rectangle(0, 0, 10, 10);
        for (const QByteArray& bytes : {w->bytes(), Picture::persistedForm(w->bytes())}) {
            Ref<Picture> picture = Picture::load(bytes);
            ASSERT_TRUE(picture);
            EXPECT_EQ(picture->kind(), Picture::Metafile);
            EXPECT_EQ(picture->image().size(), QSize(20, 10));
            EXPECT_EQ(picture->fileBytes(), w->bytes());
            // The rectangle covers the left half of the 20 x 10 frame, so x = 5 is red and x = 15
            // shows the white ground.
            const QImage onWhite = gdi::bitmapSurface(picture->handle())->image();
            EXPECT_EQ(onWhite.pixel(5, 5), qRgb(255, 0, 0));
            EXPECT_EQ(onWhite.pixel(15, 5), qRgb(255, 255, 255));
            // Ten times larger, the edge at x = 10 falls at x = 100: 99 is red and 101 unpainted.
            // Unlike the handle's bitmap, this image has no white ground, so unpainted pixels stay
            // transparent.
            const QImage large = picture->imageAt(QSize(200, 100));
            EXPECT_EQ(large.size(), QSize(200, 100));
            EXPECT_EQ(large.pixel(99, 50), qRgb(255, 0, 0));
            EXPECT_EQ(qAlpha(large.pixel(101, 50)), 0) << "its edge is sharp at the larger size";
        }
    }
}

TEST(Picture, OwnsItsBitmapHandleUntilItsLastReference)
{
    for (bool otherThread : {false, true}) {
        Ref<Picture> picture = Picture::load(encodedPicture("BMP"));
        ASSERT_TRUE(picture);
        const gfx::Handle h = picture->handle();
        ASSERT_NE(h, 0u);
        EXPECT_EQ(picture->handle(), h) << "one handle for the picture's life";
        gdi::BitmapInfo info;
        ASSERT_TRUE(gdi::getObject(h, info));
        EXPECT_EQ(info.width, 3);
        EXPECT_EQ(info.height, 2);
        // Three pixels of 32 bits make a row of 12 bytes.
        EXPECT_EQ(info.widthBytes, 12);
        EXPECT_EQ(info.bitsPixel, 32);
        EXPECT_EQ(gdi::bitmapSurface(h)->image().pixel(2, 1), qRgb(10, 200, 30));
        // In the second round the only reference moves into the thread, so the last release
        // happens there. The join makes sure it is over before the table is asked about h, which
        // is just a copied value.
        if (otherThread)
            std::thread([p = std::move(picture)]() mutable { p = nullptr; }).join();
        else
            picture = nullptr;
        EXPECT_EQ(gfx::HandleTable::instance().liveness(h), gfx::Liveness::Freed) << otherThread;
    }
}

TEST(Picture, FromBitmapTakesTheBitmapOver)
{
    const gfx::Handle bitmap = gdi::createBitmap(5, 4);
    // The picture adopts this very handle instead of copying the bitmap, so the caller must not
    // delete it afterwards.
    Ref<Picture> picture = Picture::fromBitmap(bitmap);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->handle(), bitmap);
    EXPECT_EQ(picture->image().size(), QSize(5, 4));
    EXPECT_TRUE(picture->fileBytes().startsWith("BM"));
    picture = nullptr;
    EXPECT_EQ(gfx::HandleTable::instance().liveness(bitmap), gfx::Liveness::Freed);
    EXPECT_FALSE(Picture::fromBitmap(0));
}

// In a process of its own (ALONE in this folder's CMakeLists.txt): a
// picture whose signature names its format loads that format's image
// plug-in alone, and PNG none. (Qt's writers would load them all: the
// files are made by hand.)
TEST(PictureLoading, OnlyThePicturesOwnImagePluginLoads)
{
    // Lists the files mapped into this process, where a loaded plug-in appears by its path. If the
    // list cannot be opened the result is empty, which passes the checks for absence but fails the
    // one for libqgif.
    const auto mapped = [] {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    };
    if (mapped().contains("/imageformats/")) GTEST_SKIP() << "an image plug-in was loaded before";
    // 2 x 1, RGB.
    const QByteArray png("\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x02\x00\x00\x00\x01\x08\x02\x00\x00\x00"
                         "\x7b\x40\xe8\xdd\x00\x00\x00\x0dIDAT\x78\x9c\x63\xe0\x3a\x21\x07\x44\x00\x06\x6f\x01\xe1\x42"
                         "\x5a\xbd\xd8\x00\x00\x00\x00IEND\xae\x42\x60\x82",
                         70);
    const Ref<Picture> read = Picture::load(png);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->image().size(), QSize(2, 1));
    // Qt reads PNG without a plug-in. This check must come before the GIF is loaded, since that
    // maps libqgif.
    EXPECT_FALSE(mapped().contains("/imageformats/"));
    ASSERT_TRUE(Picture::load(testsupport::kTinyGif));
    const QByteArray after = mapped();
    EXPECT_TRUE(after.contains("/imageformats/libqgif"));
    EXPECT_FALSE(after.contains("/imageformats/libqtiff"));
}
