// The colour value and the named colours.

#include "paintwell/gdiplus/cColor.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

#include "TestSupport.h"

#include <gtest/gtest.h>
#include <QColor>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

namespace {
// Checks how colours are packed, translated and named. A test makes a cColor, fills it through one
// of its Create methods and reads the result back through Value, a signed 32-bit number that bits
// turns unsigned so it compares with a hex literal. The same class is then reached by name through
// the registry and invoke, and the named colour table is held against Qt's web colours.
uint32_t bits(const cColor& c) { return static_cast<uint32_t>(c.Value()); }
}  // namespace

TEST(Color, PackingAndColorRefs)
{
    auto c = makeRef<cColor>();
    EXPECT_EQ(c->Value(), 0);
    EXPECT_EQ(c->Alpha(), 0);

    c->CreateFromRGB(255, 0, 0);
    // Opaque red is 0xFFFF0000, which read as a signed number is 4294901760 - 4294967296 = -65536.
    EXPECT_EQ(c->Value(), -65536);
    // A COLORREF keeps red in its lowest byte, the reverse of the ARGB order, so pure red gives
    // 255.
    EXPECT_EQ(c->ToColorRef(), 255);

    c->CreateFromRGBColor(0x00336699, 128);
    EXPECT_EQ(bits(*c), 0x80996633u) << "bytes from the top: alpha, then the COLORREF's low, middle, high";
    EXPECT_EQ(c->Red(), 0x99);
    EXPECT_EQ(c->Green(), 0x66);
    EXPECT_EQ(c->Blue(), 0x33);
    c->CreateFromRGBColor(static_cast<int32_t>(0xAB336699u));
    EXPECT_EQ(bits(*c), 0xFF996633u) << "the COLORREF's top byte is ignored; alpha defaults to 255";

    c->CreateFromARGB(0x80, 0xFF, 0, 0);
    EXPECT_EQ(c->ToColorOLE(), 0x000000FF) << "alpha is lost";
    c->CreateFromARGBColor(static_cast<int32_t>(0xFFFF0000u));
    c->LetAlpha(0);
    EXPECT_EQ(bits(*c), 0x00FF0000u);
    EXPECT_EQ(c->MakeARGB(1, 2, 3, 4), 0x01020304);
    EXPECT_EQ(bits(*c), 0x00FF0000u) << "MakeARGB changes nothing";
}

TEST(Color, OleColorsTranslateThroughTheFixedSystemColours)
{
    struct Case {
        uint32_t ole;
        const char* what;
        uint32_t argb;
    };
    // The high bit marks a system colour index. The table ends at 0x1E, and what cannot be
    // translated comes out white instead of keeping an earlier colour.
    const Case cases[] = {
        {0x000000FF, "an RGB colour as it is", 0xFFFF0000},
        {0x80000005, "window background", 0xFFFFFFFF},
        {0x80000008, "window text", 0xFF000000},
        {0x8000000F, "button face", 0xFFD4D0C8},
        {0x8000001E, "menu bar, the last index", 0xFFD4D0C8},
        {0x8000001F, "an index past the table", 0xFFFFFFFF},
        {0x80000105, "bits between the flag and the index", 0xFFFFFFFF},
        {0x01000003, "a palette index", 0xFFFFFFFF},
        {0x02336699, "a palette RGB", 0xFFFFFFFF},
    };
    auto c = makeRef<cColor>();
    for (const Case& k : cases) {
        c->CreateFromOleColor(static_cast<int32_t>(k.ole));
        EXPECT_EQ(bits(*c), k.argb) << k.what;
    }
    c->CreateFromOleColor(static_cast<int32_t>(0x8000001Fu), 128);
    EXPECT_EQ(bits(*c), 0x80FFFFFFu) << "a failed translation is white with the requested alpha";
}

TEST(Color, StaticAnswersZero)
{
    cColorStatic s;
    EXPECT_EQ(s.GetRedFromRgb(), 0);
    Ref<pw::Object> late = pw::ClassRegistry::create("Paintwell.cColorStatic");
    EXPECT_EQ(pw::invoke(late, "GetBlueFromRgb", pw::kMethod).toLong(), 0);
}

TEST(Color, LateBoundOptionalAlphaAndByteResults)
{
    Ref<pw::Object> c = pw::ClassRegistry::create("Paintwell.cColor");
    pw::invoke(c, "CreateFromOleColor", pw::kMethod, {static_cast<int32_t>(0x80000008u)});
    EXPECT_EQ(pw::invoke(c, "Value", pw::kPropertyGet).toLong(), static_cast<int32_t>(0xFF000000u));
    // The type is checked as well as the value, because a late-bound caller sees the Variant's own
    // type.
    pw::Variant red = pw::invoke(c, "Red", pw::kPropertyGet);
    EXPECT_EQ(red.type(), pw::vt::Byte);
    pw::invoke(c, "Alpha", pw::kPropertyLet, {uint8_t(7)});
    // The window text colour is opaque black, so replacing its alpha with 7 leaves 0x07000000.
    EXPECT_EQ(pw::invoke(c, "GetValue", pw::kMethod).toLong(), 0x07000000);
}

TEST(Color, NamedColoursAreTheWebColoursWithGdiPlusValues)
{
    EXPECT_EQ(qoColors().size(), 141u);
    for (const NamedColor& named : qoColors()) {
        const QString name = QString::fromUtf16(named.name);
        const auto argb = static_cast<uint32_t>(named.argb);
        // This entry has alpha zero and would fail the opacity check below.
        if (name == "Transparent") {
            EXPECT_EQ(argb, 0x00FFFFFFu);
            continue;
        }
        EXPECT_EQ(argb >> 24, 0xFFu) << name.toStdString() << " is opaque";
        // GDI+ keeps the older value of this one.
        const QString web = name == "DarkSeaGreen" ? QStringLiteral("#8FBC8B") : name.toLower();
        // Only the low 24 bits are compared; alpha was checked on its own above.
        EXPECT_EQ(argb & 0xFFFFFFu, QColor::fromString(web).rgb() & 0xFFFFFFu) << name.toStdString();
    }
    EXPECT_EQ(qoAliceBlue, static_cast<int32_t>(0xFFF0F8FFu));
    EXPECT_EQ(qoYellowGreen, static_cast<int32_t>(0xFF9ACD32u));
}
