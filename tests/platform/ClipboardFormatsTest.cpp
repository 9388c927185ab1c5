// The clipboard format table over MIME data, and the drag-data object that
// late-bound callers reach by name.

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
    uint32_t token = 0;
    GraphicsStarted() { pw::gdip::startup(token); }
    ~GraphicsStarted() { pw::gdip::shutdown(token); }
};

}  // namespace

TEST(ClipboardFormats, TheTableNamesTheSystemsNumbers)
{
    EXPECT_EQ(clip::mimeTypeOf(1), QStringLiteral("text/plain"));
    EXPECT_EQ(clip::mimeTypeOf(2), QStringLiteral("image/png"));
    EXPECT_EQ(clip::mimeTypeOf(8), QStringLiteral("image/png"));
    EXPECT_EQ(clip::mimeTypeOf(-16639), QStringLiteral("text/rtf"));
    EXPECT_EQ(clip::mimeTypeOf(15), QStringLiteral("text/uri-list"));
    EXPECT_TRUE(clip::mimeTypeOf(3).isEmpty());
    EXPECT_TRUE(clip::mimeTypeOf(14).isEmpty());
    const int32_t n = clip::registerFormat(QStringLiteral("Sheetcraft1"));
    EXPECT_GE(n, 0xC000);
    EXPECT_LE(n, 0xFFFF);
    EXPECT_EQ(clip::registerFormat(QStringLiteral("SHEETCRAFT1")), n);
    EXPECT_NE(clip::registerFormat(QStringLiteral("Other")), n);
    EXPECT_EQ(clip::mimeTypeOf(n), QStringLiteral("application/x-sheetcraft1"));
    EXPECT_EQ(clip::registerFormat(QString()), -1);
}

TEST(ClipboardFormats, WhatDataOffersAndWhatIsRead)
{
    const GraphicsStarted started;
    QMimeData data;
    data.setData("application/rtf", "{\\rtf1 a}");
    data.setData("image/gif", "GIF89a cut");
    data.setUrls({QUrl::fromLocalFile("/tmp/a.txt"), QUrl("https://example.com/b"), QUrl::fromLocalFile("/tmp/c")});
    EXPECT_FALSE(clip::offers(&data, 1));
    EXPECT_TRUE(clip::offers(&data, -16639));
    EXPECT_TRUE(clip::offers(&data, 2));
    EXPECT_TRUE(clip::offers(&data, 8));
    EXPECT_FALSE(clip::offers(&data, 3));
    EXPECT_FALSE(clip::offers(&data, 14));
    EXPECT_TRUE(clip::offers(&data, 15));
    EXPECT_FALSE(clip::offers(nullptr, 1));
    EXPECT_EQ(clip::textOf(&data, -16639), QStringLiteral("{\\rtf1 a}"));
    EXPECT_FALSE(clip::pictureOf(&data));  // bytes that do not decode
    EXPECT_EQ(clip::localFilesOf(&data), (QStringList{"/tmp/a.txt", "/tmp/c"}));

    QMimeData empty;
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
    auto data = pw::makeRef<pw::DragData>(&source);
    EXPECT_TRUE(pw::invoke(data, QStringLiteral("GetFormat"), pw::kMethod, {pw::Variant(int32_t(1))}).toBool());
    EXPECT_FALSE(pw::invoke(data, QStringLiteral("GetFormat"), pw::kMethod, {pw::Variant(int32_t(-16639))}).toBool());
    EXPECT_EQ(pw::invoke(data, QStringLiteral("GetData"), pw::kMethod, {pw::Variant(int32_t(1))}).toString(),
              QStringLiteral("dragged"));
    const pw::Variant picture = pw::invoke(data, QStringLiteral("GetData"), pw::kMethod, {pw::Variant(int32_t(8))});
    ASSERT_TRUE(picture.isObject());
    EXPECT_TRUE(pw::invoke(data, QStringLiteral("GetData"), pw::kMethod, {pw::Variant(int32_t(-16639))}).isEmpty());
    const pw::Ref<pw::Object> files = pw::invoke(data, QStringLiteral("Files"), pw::kPropertyGet).toObject();
    ASSERT_TRUE(files);
    EXPECT_EQ(pw::invoke(files, QStringLiteral("Count"), pw::kPropertyGet).toLong(), 2);
    EXPECT_EQ(pw::invoke(files, QStringLiteral("Item"), pw::kPropertyGet, {pw::Variant(int32_t(2))}).toString(),
              QStringLiteral("/tmp/two"));
    EXPECT_THROW(data->Files()->Item(3), pw::Error);
    EXPECT_THROW(data->Files()->Item(0), pw::Error);
}
