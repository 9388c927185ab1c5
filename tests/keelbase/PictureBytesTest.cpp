// Pictures from bytes: the picture-persistence block, BytesToPicture and
// LoadPictureFromBytes.

#include "TestSupport.h"
#include "keelbase/storage/modByteOptFuncs.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace keelbase::modByteOptFuncs;
using pw::Variant;

namespace {
QByteArray encoded(const char* format)
{
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Qt writes no GIF: a 1 x 1 GIF made by hand.
const QByteArray kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
    43);
}  // namespace

TEST(PictureBytes, BlockLayout)
{
    EXPECT_EQ(PictureBlock("abc"), QByteArray("\x6C\x74\x00\x00\x03\x00\x00\x00"
                                              "abc",
                                              11));
    EXPECT_EQ(PictureBlock({}), QByteArray("\x6C\x74\x00\x00\x00\x00\x00\x00", 8));
}

TEST(PictureBytes, BytesToPicture)
{
    auto png = BytesToPicture(Variant::fromBytes(encoded("PNG")));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->image().size(), QSize(3, 2));
    auto empty = BytesToPicture(Variant::fromBytes({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->image().isNull());
    EXPECT_EQ(testsupport::errorOf([] { BytesToPicture(Variant::fromBytes("no image here")); }), 481);
}

TEST(PictureBytes, LoadPictureFromBytes)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"PNG", encoded("PNG"), true},
        {"JPEG", encoded("JPG"), true},
        {"GIF", kGif, true},
        {"BMP", encoded("BMP"), true},
        {"header form", PictureBlock(encoded("PNG")), true},
        {"empty", {}, false},
        {"no image", "no image here", false},
    };
    for (const auto& c : cases) EXPECT_EQ(bool(LoadPictureFromBytes(Variant::fromBytes(c.bytes))), c.loads) << c.name;
    EXPECT_FALSE(LoadPictureFromBytes(Variant("text")));
}
