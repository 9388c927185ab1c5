/*
 * Checks how OLE colour values translate: plain RGB passes unchanged, 0x80000000 plus an index
 * reads a fixed table of 31 entries, and the other forms tried give nothing.
 */
#include "platform/OleColor.h"

#include <gtest/gtest.h>

TEST(OleColor, RgbColoursPassAndSystemColoursComeFromTheFixedTable)
{
    EXPECT_EQ(pw::translateOleColor(0x00336699u), 0x00336699u);
    EXPECT_EQ(pw::translateOleColor(0x80000005u), 0x00FFFFFFu);  // window
    EXPECT_EQ(pw::translateOleColor(0x80000008u), 0x00000000u);  // window text
    EXPECT_EQ(pw::translateOleColor(0x80000018u), 0x00E1FFFFu);  // tooltip background
    for (int32_t index = 0; index <= 30; ++index) EXPECT_TRUE(pw::systemColor(index)) << index;
}

TEST(OleColor, OtherIndexesAndKindsDoNotTranslate)
{
    // The first value is index 31, one past the last entry, 30.
    for (uint32_t ole : {0x8000001Fu, 0x800000FFu, 0x80000100u, 0x81000000u, 0x01000001u, 0x02FFFFFFu, 0xFFFFFFFFu})
        EXPECT_FALSE(pw::translateOleColor(ole)) << std::hex << ole;
    EXPECT_FALSE(pw::systemColor(-1));
    EXPECT_FALSE(pw::systemColor(31));
}
