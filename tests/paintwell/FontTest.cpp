// Fonts and families beyond the main road: every creator, heights, the
// logical-font records both ways, design-unit metrics and names.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cFontCollection.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/Cp936.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipText.h"

#include "GuiApp.h"

#include <QFont>
#include <QFontDatabase>
#include <QRawFont>

#include <functional>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;
namespace gdip = pw::gdip;
namespace gdi = pw::gdi;

namespace {
// Makes a font by family name, in points (unit 3) unless told otherwise. A failure is recorded
// with EXPECT, because ASSERT can't be used in a function that returns a value; the caller then
// still gets the object, so its later checks may fail too.
Ref<cFont> font(const QString& family, float em, int32_t style, int32_t unit = 3)
{
    auto f = makeRef<cFont>();
    EXPECT_EQ(f->Create(family, em, style, pw::Variant(unit)), qoOk) << family.toStdString();
    return f;
}

// Reads the face back from the record's raw bytes, two to a character with the low byte first:
// 0x8B, 0x5B gives 0x5B8B, 宋.
QString faceOf(const LOGFONTW& r)
{
    QString face;
    // The name ends at a pair of zero bytes or at the end of the field. Both bytes must be tested,
    // since a plain Latin letter has a zero high byte and some other characters have a zero low
    // byte.
    for (size_t i = 0; i + 1 < r.lfFaceName.size() && (r.lfFaceName[i] || r.lfFaceName[i + 1]); i += 2)
        face.append(QChar(char16_t(r.lfFaceName[i] | r.lfFaceName[i + 1] << 8)));
    return face;
}
}  // namespace

TEST_F(WrapperTest, DesignMetricsComeFromTheFontFile)
{
    // Qt's font classes need a running GUI application. Declared first, it is destroyed last,
    // after the fonts below.
    testsupport::ScopedGuiApp app;
    auto family = makeRef<cFontFamily>();
    ASSERT_EQ(family->Create("DejaVu Sans"), qoOk);
    const QRawFont raw = QRawFont::fromFont(QFont(gdip::resolveFamily("DejaVu Sans")));
    // An invalid raw font has no em size worth comparing, so the test stops here.
    ASSERT_TRUE(raw.isValid());
    EXPECT_EQ(family->GetEmHeight(0), int16_t(raw.unitsPerEm()));
    const int16_t ascent = family->GetCellAscent(0), descent = family->GetCellDescent(0);
    EXPECT_GT(ascent, 0);
    EXPECT_GT(descent, 0);
    EXPECT_NE(descent, family->GetEmHeight(0));
    // Line spacing may hold a gap beyond ascent and descent, so equality would be too strict.
    EXPECT_GE(family->GetLineSpacing(0), ascent + descent);
    // Styles are bits: 1 is bold and 2 italic, so 3 asks for both.
    EXPECT_TRUE(family->IsStyleAvailable(3));
    EXPECT_EQ(family->GetLastStatus(), qoOk);
    // A metric call returns the number itself, so failure shows as 0 and the reason has to be read
    // from GetLastStatus before another call replaces it.
    EXPECT_EQ(family->GetEmHeight(16), 0) << "no such style";
    EXPECT_EQ(family->GetLastStatus(), qoInvalidParameter);
    EXPECT_FALSE(makeRef<cFontFamily>()->IsStyleAvailable(0));

    // The line spacing in ems gives the heights.
    auto f = makeRef<cFont>();
    ASSERT_EQ(f->CreateFromFamily(72, 0, family), qoOk) << "72 points: an inch";
    // At 96 dots per inch, 72 points are 96 pixels, so the height is 96 times this ratio. With a
    // ratio of 1.25 that would be 120, and 240 at 192 dots per inch.
    const float ems = float(family->GetLineSpacing(0)) / float(family->GetEmHeight(0));
    EXPECT_NEAR(f->GetHeight(96), 96 * ems, 0.01);
    EXPECT_NEAR(f->GetHeight(192), 192 * ems, 0.01);
    wrappertest::Canvas c;
    ASSERT_EQ(c.g->SetPageUnit(2), qoOk);
    EXPECT_NEAR(f->GetHeightFromGraphics(c.g), 96 * ems, 0.01) << "in pixels, the page unit";
    EXPECT_EQ(f->GetHeightFromGraphics({}), 0.0f);
    EXPECT_EQ(f->GetLastStatus(), qoInvalidParameter);
    // The size stays in the font's own unit; asking for heights in pixels has not converted it.
    EXPECT_EQ(f->GetSize(), 72.0f);
    EXPECT_EQ(f->GetUnit(), 3);
}

TEST_F(WrapperTest, FamiliesAnswerTheirNamesAndTheGenericOnes)
{
    testsupport::ScopedGuiApp app;
    auto f = font("DejaVu Sans", 10, 2);
    auto family = f->fontFamily();
    EXPECT_EQ(f->GetLastStatus(), qoOk);
    EXPECT_EQ(family->GetFamilyName(), "DejaVu Sans") << "the name alone, no padding";
    EXPECT_EQ(f->GetStyle(), 2);
    auto base = makeRef<cFontFamily>();
    // The generic families are asked of an object that was never created itself, so they must not
    // depend on its state.
    for (const Ref<cFontFamily>& generic : {base->GenericSerif(), base->GenericMonospace(), base->GenericSansSerif()}) {
        EXPECT_TRUE(generic->IsAvailable());
        EXPECT_FALSE(generic->GetFamilyName().isEmpty());
    }
    // Guards against all generic families falling back to one and the same face, which the loop
    // above would accept.
    EXPECT_NE(base->GenericSerif()->GetFamilyName(), base->GenericMonospace()->GetFamilyName());
    EXPECT_EQ(makeRef<cFontFamily>()->GetFamilyName(), QString());
}

TEST_F(WrapperTest, FontsMadeFromFamiliesDcsAndFontHandles)
{
    testsupport::ScopedGuiApp app;
    auto global = makeRef<cGDIPlusGlobal>();
    auto family = global->NewcFontFamily("DejaVu Sans");
    auto fromFamily = global->NewcFontFromFamily(14, 1, family, pw::Variant(2));
    EXPECT_EQ(fromFamily->GetLastStatus(), qoOk);
    EXPECT_EQ(fromFamily->GetUnit(), 2);
    // The variant ending in N takes the native handle instead of the wrapper.
    EXPECT_EQ(global->NewcFontFromFamilyN(14, 1, family->Native())->GetUnit(), 3) << "points when left out";
    // The factory hands back an object even on failure, and the status on it tells what went
    // wrong.
    EXPECT_EQ(global->NewcFontFromFamily(14, 1)->GetLastStatus(), qoInvalidParameter) << "no family";

    gdi::LogFont selected;
    // A negative height means the em height without internal leading, so -20 becomes size 20;
    // weight 700 becomes style 1, bold.
    selected.height = -20;
    selected.weight = 700;
    selected.faceName = "DejaVu Sans";
    const NativeHandle dc = gdi::createCompatibleDC(), hfont = gdi::createFontIndirect(selected);
    // The previous font is kept so that it can be selected again before hfont is deleted.
    const NativeHandle before = gdi::selectObject(dc, hfont);
    struct Case {
        const char* name;
        std::function<Ref<cFont>()> make;
    };
    // The three routes must give the same font. In the second the font handle is 0, so the font
    // selected into the DC is used; in the third the DC is 0 and the font handle is enough. The
    // lambdas hold references, so they must run before the cleanup below.
    const Case fromDc[] = {
        {"CreateFromHDC", [&] { return global->NewcFontFromHDC(int32_t(dc)); }},
        {"CreateFromHFont without a font", [&] { return global->NewcFontFromHFont(int32_t(dc), 0); }},
        {"CreateFromHFont with the font", [&] { return global->NewcFontFromHFont(0, int32_t(hfont)); }},
    };
    for (const Case& k : fromDc) {
        auto f = k.make();
        EXPECT_EQ(f->GetLastStatus(), qoOk) << k.name;
        EXPECT_EQ(f->GetSize(), 20.0f) << k.name;
        EXPECT_EQ(f->GetStyle(), 1) << k.name;
        EXPECT_EQ(f->fontFamily()->GetFamilyName(), "DejaVu Sans") << k.name;
    }
    EXPECT_EQ(global->NewcFontFromHDC(0)->GetLastStatus(), qoInvalidParameter);
    // The order matters: GDI does not allow deleting a font while it is selected into a DC.
    gdi::selectObject(dc, before);
    gdi::deleteObject(hfont);
    gdi::deleteDC(dc);
}

TEST_F(WrapperTest, LogicalFontRecordsRoundTripFontsAndChineseFaces)
{
    testsupport::ScopedGuiApp app;
    wrappertest::Canvas c;
    auto f = font("DejaVu Sans", 24, 3, 2);
    LOGFONTW w;
    ASSERT_EQ(f->GetLogFontW(w, c.g), qoOk);
    EXPECT_EQ(faceOf(w), "DejaVu Sans");
    // 24 pixels come back as -24, and style 3 splits into weight 700 and the italic flag.
    EXPECT_EQ(w.lfHeight, -24);
    EXPECT_EQ(w.lfWeight, 700);
    EXPECT_EQ(w.lfItalic, 1);
    auto back = makeRef<cFont>();
    ASSERT_EQ(back->CreateFromLogFontW(0, w), qoOk);
    EXPECT_EQ(back->GetSize(), 24.0f);
    EXPECT_EQ(back->GetStyle(), 3);
    EXPECT_EQ(back->fontFamily()->GetFamilyName(), "DejaVu Sans");
    LOGFONTW again;
    ASSERT_EQ(back->GetLogFontWN(again, pw::Variant(c.g->Native())), qoOk);
    // Compares whole records, so a field lost on the way through the font shows up even if it has
    // no check above.
    EXPECT_EQ(again, w);

    // The ANSI record holds the face in code page 936 bytes.
    auto song = font("宋体", 12, 0, 2);
    LOGFONTA a;
    ASSERT_EQ(song->GetLogFontA(a, c.g), qoOk);
    const QByteArray expected = pw::cp936::encode("宋体");
    // QByteArray reads up to the first zero byte, so this also checks that the four bytes of the
    // name are terminated.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(a.lfFaceName.data())), expected);
    auto fromA = makeRef<cFont>();
    ASSERT_EQ(fromA->CreateFromLogFontA(0, a), qoOk);
    EXPECT_EQ(fromA->fontFamily()->GetFamilyName(), "宋体");

    // A face too long for the record keeps whole characters only.
    LOGFONTW longW;
    longW.lfHeight = -12;
    // 31 characters fill the wide field, leaving the 32nd place for the terminator. In code page
    // 936 they would need 62 bytes, but the ANSI field has room for 31 and a terminator: 15
    // characters take 30, and half of a sixteenth must not be written.
    for (size_t i = 0; i < 31; ++i) {
        longW.lfFaceName[2 * i] = uint8_t(u'宋' & 0xFF);
        longW.lfFaceName[2 * i + 1] = uint8_t(u'宋' >> 8);
    }
    auto longFace = makeRef<cFont>();
    ASSERT_EQ(longFace->CreateFromLogFontW(0, longW), qoOk);
    LOGFONTA longA;
    ASSERT_EQ(longFace->GetLogFontAN(longA, pw::Variant(c.g->Native())), qoOk);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(longA.lfFaceName.data())), pw::cp936::encode(QString(15, u'宋')))
        << "15 whole characters in 31 bytes";

    LOGFONTW untouched;
    // A marker value: if the failing call wrote to the record, the 5 would be gone.
    untouched.lfHeight = 5;
    EXPECT_EQ(f->GetLogFontW(untouched), qoInvalidParameter) << "no graphics";
    EXPECT_EQ(untouched.lfHeight, 5);
}

TEST_F(WrapperTest, TheTrackerCountsFontsAsKind2AndFamiliesAsKind3)
{
    testsupport::ScopedGuiApp app;
    // Switched on before the first object is made, so that both the font and its family are
    // counted.
    LetMemoryMgrOnOff(true);
    auto f = makeRef<cFont>();
    ASSERT_EQ(f->CreateFromLogFontW(0, LOGFONTW{}), qoOk);
    auto family = f->fontFamily();
    const auto& entries = LiveObjectTracker::thisThread().entries();
    // Both objects are still held here, so both are listed, the font first as the older. The size
    // is asserted because the next lines index into the list.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, 2);
    EXPECT_EQ(entries[1].kind, 3);
}

TEST_F(WrapperTest, TheInstalledFontCollectionListsTheInstalledFamilies)
{
    testsupport::ScopedGuiApp app;
    const QStringList installed = QFontDatabase::families();
    // Three families are requested and indexed below, so fewer would make the test meaningless.
    ASSERT_GE(installed.size(), 3);
    auto none = makeRef<cFontCollection>();
    EXPECT_EQ(none->GetLastStatus(), qoGdiplusNotInitialized);
    EXPECT_FALSE(none->IsAvailable());
    pw::Variant families;
    int32_t found = -1;
    EXPECT_EQ(none->GetFamilies(2, families, found), qoInvalidParameter) << "no collection held";

    auto collection = makeRef<cFontCollection>();
    ASSERT_EQ(collection->CreateInstalled(), qoOk);
    EXPECT_NE(collection->Native(), 0);
    EXPECT_EQ(collection->GetFamilyCount(), installed.size());
    ASSERT_EQ(collection->GetFamilies(3, families, found), qoOk);
    EXPECT_EQ(found, 3);
    ASSERT_TRUE(families.isArray());
    ASSERT_EQ(families.array().size(), 3);
    for (int i = 0; i < 3; ++i) {
        auto family = pw::refCast<cFontFamily>(families.array().at(i).toObject());
        ASSERT_TRUE(family);
        EXPECT_TRUE(family->IsAvailable());
        // The order must match Qt's list too, not just the set of names.
        EXPECT_EQ(family->GetFamilyName(), installed[i]);
    }
    // Asking for more than there are gives the families there are.
    ASSERT_EQ(collection->GetFamilies(int32_t(installed.size()) + 5, families, found), qoOk);
    EXPECT_EQ(found, installed.size());
    EXPECT_EQ(families.array().size(), installed.size());
    families = pw::Variant();
    EXPECT_EQ(collection->GetFamilies(0, families, found), qoInvalidParameter);

    // The fontCollection arguments take it; another object's handle is none.
    auto family = makeRef<cFontFamily>();
    EXPECT_EQ(family->Create(QStringLiteral("Arial"), pw::Variant(pw::Ref<pw::Object>(collection))), qoOk);
    auto font = makeRef<cFont>();
    // The unit is passed as missing so that the collection can be given in the argument after it.
    EXPECT_EQ(font->Create(QStringLiteral("Arial"), 9, 0, pw::Variant::missing(),
                           pw::Variant(pw::Ref<pw::Object>(collection))),
              qoOk);
    // The family's handle is live but of the wrong kind, so a check for a non-zero handle would
    // not be enough.
    pw::gfx::Handle bad = 0;
    EXPECT_EQ(pw::gdip::createFontFamilyFromName(QStringLiteral("Arial"), family->handle(), bad),
              pw::gdip::Status::InvalidParameter)
        << "a family is no collection";
    int32_t count = -1;
    EXPECT_EQ(pw::gdip::getFontCollectionFamilyCount(font->handle(), count), pw::gdip::Status::InvalidParameter);
    // The collection is never freed by its wrapper.
    const pw::gfx::Handle held = collection->handle();
    collection = nullptr;
    EXPECT_EQ(pw::gdip::getFontCollectionFamilyCount(held, count), pw::gdip::Status::Ok);
}
