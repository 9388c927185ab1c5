// Pictures from bytes: the picture-persistence block, BytesToPicture and
// LoadPictureFromBytes.

#include "PictureFiles.h"
#include "TestSupport.h"
#include "keelbase/storage/modByteOptFuncs.h"

#include <gtest/gtest.h>

using namespace keelbase::modByteOptFuncs;
using pw::Variant;

using testsupport::encodedPicture;
using testsupport::kTinyGif;

TEST(PictureBytes, BlockLayout)
{
    // After four fixed bytes comes the length as 32 bits, low byte first, so "abc" gives 03 00 00
    // 00 and 8 + 3 = 11 bytes. The literal is split because a, b and c would otherwise be read as
    // further hex digits of the last escape, and its size is passed because it contains zeros.
    EXPECT_EQ(PictureBlock("abc"), QByteArray("\x6C\x74\x00\x00\x03\x00\x00\x00"
                                              "abc",
                                              11));
    EXPECT_EQ(PictureBlock({}), QByteArray("\x6C\x74\x00\x00\x00\x00\x00\x00", 8));
}

TEST(PictureBytes, BytesToPicture)
{
    auto png = BytesToPicture(Variant::fromBytes(encodedPicture("PNG")));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->image().size(), QSize(3, 2));
    // Empty bytes give a picture object with a null image, while bytes that are no image raise
    // error 481.
    auto empty = BytesToPicture(Variant::fromBytes({}));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->image().isNull());
    EXPECT_EQ(testsupport::errorOf([] { BytesToPicture(Variant::fromBytes("no image here")); }), 481);
}

TEST(PictureBytes, LoadPictureFromBytes)
{
    // LoadPictureFromBytes returns null for empty or unreadable bytes where BytesToPicture does
    // not, and it also accepts a picture behind the block header.
    const struct {
        const char* name;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"PNG", encodedPicture("PNG"), true},
        {"JPEG", encodedPicture("JPG"), true},
        {"GIF", kTinyGif, true},
        {"BMP", encodedPicture("BMP"), true},
        {"header form", PictureBlock(encodedPicture("PNG")), true},
        {"empty", {}, false},
        {"no image", "no image here", false},
    };
    for (const auto& c : cases) EXPECT_EQ(bool(LoadPictureFromBytes(Variant::fromBytes(c.bytes))), c.loads) << c.name;
    EXPECT_FALSE(LoadPictureFromBytes(Variant("text")));
}
