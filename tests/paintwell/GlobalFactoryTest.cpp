// The global factory: start-up, the factories, the thread's shared helper
// objects, the tracker switches and the GUID parser.

#include "WrapperTestSupport.h"

#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdi/cGDIPen.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cCachedBitmap.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cGraphicsPath.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cImageAttributes.h"
#include "paintwell/gdiplus/cLinearGradientBrush.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPathGradientBrush.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cPointStatic.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cRectStatic.h"
#include "paintwell/gdiplus/cSize.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "paintwell/gdiplus/cTextureBrush.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/Startup.h"

#include "GuiApp.h"

#include <set>
#include <thread>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

// Start-up state belongs to the thread that asked for it. The lambda runs unbalanced and balanced
// pairs of calls on a fresh thread, and the last check asks this thread whether its own start-up
// survived them.
TEST_F(WrapperTest, StartUpIsCountedOncePerThread)
{
    // On a thread of its own, so that this thread's start-up stays as it is.
    std::thread([] {
        auto global = makeRef<cGDIPlusGlobal>();
        // Both calls come before any GDIPlusInitialize call in the lambda, so surplus terminates
        // must not spoil the start-up that follows.
        global->GDIPlusTerminate();
        global->GDIPlusTerminate();
        EXPECT_TRUE(global->GDIPlusInitialize());
        // A second initialise on a started thread also reports success, and it has to be matched
        // by a terminate of its own.
        EXPECT_TRUE(global->GDIPlusInitialize());
        auto pen = global->NewcPenFromColorN(0);
        EXPECT_TRUE(pen->IsAvailable());
        // The pen goes before the terminates, because GDI+ objects have to be released before the
        // library is shut down.
        pen->Dispose();
        global->GDIPlusTerminate();
        global->GDIPlusTerminate();
    }).join();
    // The join comes first, so the other thread's last terminate is already done when this
    // thread's state is read.
    EXPECT_TRUE(pw::gdip::isStarted()) << "this thread's start-up is untouched";
}

// Each accessor must hand back the same object on repeated calls. For the colour the test also
// goes through a second global object and through another thread, where the object has to be a
// different one.
TEST_F(WrapperTest, SharedHelperObjectsAreOnePerThread)
{
    auto global = makeRef<cGDIPlusGlobal>();
    const Ref<cColor> colour = global->cColor();
    ASSERT_TRUE(colour);
    EXPECT_EQ(global->cColor(), colour);
    // The second global object is a temporary that dies within this statement, so the shared
    // colour cannot be a plain member of one global object.
    EXPECT_EQ(makeRef<cGDIPlusGlobal>()->cColor(), colour) << "any global object of the thread";
    EXPECT_EQ(global->cRect(), global->cRect());
    EXPECT_EQ(global->cRectF(), global->cRectF());
    EXPECT_EQ(global->cPoint(), global->cPoint());
    EXPECT_EQ(global->cPointF(), global->cPointF());
    EXPECT_EQ(global->cSize(), global->cSize());
    EXPECT_EQ(global->cSizeF(), global->cSizeF());
    const cColor* onOtherThread = nullptr;
    // Holds a reference beyond the end of the thread, so that the raw pointer compared below still
    // points to a live object.
    Ref<cColor> keptAlive;
    std::thread([&] {
        keptAlive = makeRef<cGDIPlusGlobal>()->cColor();
        onOtherThread = keptAlive.get();
    }).join();
    ASSERT_NE(onOtherThread, nullptr);
    // The colour of this thread is still referenced here too, so two live objects are compared and
    // equal addresses could not come from reused memory.
    EXPECT_NE(onOtherThread, colour.get());
}

// A well-formed GUID must survive the trip from text to bytes and back. Malformed text must give
// the all-zero value without raising an error.
TEST_F(WrapperTest, GuidFromStringParsesOrGivesZeroBytes)
{
    auto global = makeRef<cGDIPlusGlobal>();
    const QString text = "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}";
    // The comparison is on the exact text, so GUIDToText has to write the braces and upper-case
    // digits just as they stand in the input.
    EXPECT_EQ(mGDIPlus::GUIDToText(global->GUIDFromString(text)), text);
    // Near misses count as junk too: one text has 11 digits instead of 12 in its last group, and
    // another is a complete GUID without its braces.
    for (const char* junk :
         {"", "junk", "{B96B3CAE-0728-11D3-9D7B-0000F81EF32}", "B96B3CAE-0728-11D3-9D7B-0000F81EF32E"})
        EXPECT_EQ(global->GUIDFromString(junk), Clsid{}) << junk;
}

// A caller learns of a failed creation from GetLastStatus on the returned object, not from a null
// reference or an error. The second half checks successful creations, mainly that arguments are
// passed on in the right order and unit.
TEST_F(WrapperTest, FactoriesReturnTheirObjectEvenWhenCreationFails)
{
    // Declared first, so the application object is destroyed last, after the wrapper objects made
    // below it.
    testsupport::ScopedGuiApp app;
    auto global = makeRef<cGDIPlusGlobal>();
    auto graphics = global->NewcGraphicsFromImageN(0);
    // An assertion rather than an expectation, since the next line dereferences the object.
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(global->NewcGraphicsFromImage({})->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(global->NewcFont("", 9, 0)->GetLastStatus(), qoInvalidParameter);
    // A family name that is not installed has a status of its own, distinct from the invalid
    // parameter reported by the calls around it.
    EXPECT_EQ(global->NewcFontFamily("No Such Family 42")->GetLastStatus(), qoFontFamilyNotFound);
    EXPECT_EQ(global->NewcPenFromColor({})->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(global->NewcSolidBrush({})->GetLastStatus(), qoInvalidParameter);
    auto cached = global->NewcCachedBitmap({}, {});
    EXPECT_FALSE(cached->IsAvailable());
    EXPECT_EQ(cached->GetLastStatus(), qoInvalidParameter);

    // A name made of blanks is refused as an invalid parameter; it is not reported as a file that
    // could not be found.
    auto blank = global->NewcImageFromFile("   ");
    EXPECT_EQ(blank->GetLastStatus(), qoInvalidParameter);
    EXPECT_FALSE(blank->IsAvailable());
    // The size 4 by 4 is usable, so the missing graphics is what causes the refusal, and the
    // native handle stays 0.
    auto noGraphics = global->NewcBitmapFromGrpaphicsN(4, 4, {});
    ASSERT_TRUE(noGraphics);
    EXPECT_EQ(noGraphics->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(noGraphics->Native(), 0);
    // The result is read through the IImage members, which also have to answer, with not available
    // and version 0, when no picture was loaded.
    auto missingPicture = global->NewImageFromFile("x.png", false);
    ASSERT_TRUE(missingPicture) << "a GDI picture, not available";
    EXPECT_FALSE(missingPicture->IImage_IsAvailable());
    EXPECT_EQ(missingPicture->IImage_Version(), 0);

    // The creators' arguments arrive unchanged.
    EXPECT_EQ(global->NewcPenFromColorN(0, 4.f)->Width(), 4.f);
    // The casts let the colour be written as 0xAARRGGBB although the interface carries it as a
    // signed 32-bit number, which is negative whenever the alpha is 0x80 or more.
    EXPECT_EQ(global->NewcSolidBrushN(int32_t(0xFF102030))->ColorN(), int32_t(0xFF102030));
    EXPECT_EQ(global->NewcRect(1, 2, 3, 4)->ToType(), (RECT{1, 2, 3, 4}));
    // A GDI rectangle holds right and bottom edges, while ToType holds width and height in the
    // last two fields. The edges 1, 2, 4, 6 therefore become 4 - 1 = 3 wide and 6 - 2 = 4 high.
    EXPECT_EQ(global->NewcRectFromGDIType(RECT{1, 2, 4, 6})->ToType(), (RECT{1, 2, 3, 4}));
    EXPECT_EQ(global->NewcRectF(0.5f, 1, 2, 3)->ToType(), (RECTF{0.5f, 1, 2, 3}));
    EXPECT_EQ(global->NewcPoint(3, 4)->ToType(), (POINT{3, 4}));
    EXPECT_EQ(global->NewcSizeF(3, 4)->ToType(), (SIZEF{3, 4}));
    // The RGB colour keeps red in its lowest byte, the reverse of ARGB. 0x00336699 has red 0x99,
    // green 0x66 and blue 0x33, and alpha 128 is 0x80, which gives 0x80996633.
    EXPECT_EQ(uint32_t(global->NewcColorFromRGBColor(0x00336699, uint8_t(128))->GetValue()), 0x80996633u);
    EXPECT_EQ(global->NewcStringFormat()->Alignment(), 0);
    EXPECT_TRUE(global->NewcMatrix()->IsIdentity());
    // Six different values make a swapped argument visible: the vertical offset has to be the
    // sixth.
    EXPECT_EQ(global->NewcMatrix2(1, 2, 3, 4, 5, 6)->offsetY(), 6.f);
    auto bitmap = global->NewcBitmapFromSizeFormat(3, 2);
    EXPECT_EQ(bitmap->Image()->GetWidth(), 3);
    // The new bitmap wrapper reports the same native handle, so it wraps the existing image
    // instead of making a copy.
    EXPECT_EQ(global->NewcBitmapFromImage(bitmap->Image())->Native(), bitmap->Native());
    auto onBitmap = global->NewcGraphicsFromImage(bitmap->Image());
    EXPECT_TRUE(onBitmap->IsAvailable());
    // The size comes from the arguments, not from the graphics: the height is 6 although the
    // bitmap behind onBitmap is only 2 high.
    EXPECT_EQ(global->NewcBitmapFromGrpaphicsN(5, 6, onBitmap)->Image()->GetHeight(), 6);
}

// The factory's result is a variant rather than a typed reference, so the test checks that it
// holds an object before casting it back to cColor.
TEST_F(WrapperTest, AnOleColourArrivesInsideAVariant)
{
    auto global = makeRef<cGDIPlusGlobal>();
    // The first case moves red from the lowest byte to the ARGB red byte. The second has the
    // system colour flag 0x80 in its top byte and index 8, the window text colour, expected here
    // as black. The third, with 0x81 in the top byte, is expected as opaque white. All three
    // results are fully opaque.
    const struct {
        int32_t ole;
        uint32_t argb;
    } cases[] = {{0x000000FF, 0xFFFF0000}, {int32_t(0x80000008u), 0xFF000000}, {int32_t(0x81000000u), 0xFFFFFFFF}};
    for (const auto& c : cases) {
        const pw::Variant v = global->NewcColorFromOLEColor(c.ole);
        // An assertion, because toObject below is meaningful only for a variant that holds an
        // object.
        ASSERT_EQ(v.type(), pw::vt::Object);
        auto colour = pw::refCast<cColor>(v.toObject());
        ASSERT_TRUE(colour);
        EXPECT_EQ(uint32_t(colour->GetValue()), c.argb) << c.ole;
    }
}

// Calls go by name or dispatch id through pw::invoke, as a script would make them. The first half
// follows the tracker's count through switching on, creating and disposing; the second half checks
// results, written-back arguments and record arguments on a graphics.
TEST_F(WrapperTest, TheGlobalAndTheGraphicsAnswerLateBoundCalls)
{
    // Created by library and class name and kept as a plain pw::Object, so no typed member can be
    // called by accident.
    const Ref<pw::Object> global = pw::ClassRegistry::create("Paintwell", "cGDIPlusGlobal");
    ASSERT_TRUE(global);
    EXPECT_EQ(pw::invoke(global, "MemoryMgrOnOff", pw::kPropertyGet).toBool(), false);
    pw::invoke(global, "MemoryMgrOnOff", pw::kPropertyLet, {true});
    EXPECT_EQ(pw::invoke(global, "MemoryMgrGetCount", pw::kMethod).toLong(), 0);
    // The tracker was switched on before this call, which is why the pen is counted. The reference
    // is held to the end of the test, so the count of 0 after MemoryMgrDisposeAll does not depend
    // on the pen being released.
    const Ref<pw::Object> pen = pw::invoke(global, "NewcPenFromColorN", pw::kMethod, {int32_t(0)}).toObject();
    EXPECT_EQ(pw::invoke(global, "MemoryMgrGetCount", pw::kMethod).toLong(), 1);
    pw::invoke(global, "MemoryMgrDisposeAll", pw::kMethod);
    EXPECT_EQ(pw::invoke(global, "MemoryMgrGetCount", pw::kMethod).toLong(), 0);

    QImage pixels(20, 20, QImage::Format_ARGB32);
    // QImage does not clear the memory it allocates, so the pixels are set explicitly.
    pixels.fill(0);
    NativeHandle image = 0;
    ASSERT_EQ(pw::gdip::createBitmapFromImage(pixels, pw::gdip::pf::k32bppARGB, image), pw::gdip::Status::Ok);
    {
        // The inner block ends the life of this reference before the image under it is disposed
        // of.
        const Ref<pw::Object> g =
            pw::invoke(global, "NewcGraphicsFromImageN", pw::kMethod, {int32_t(image)}).toObject();
        ASSERT_TRUE(g);
        pw::Args none;
        // The member is addressed by DISPID_VALUE instead of a name, the dispatch id reserved for
        // an object's default member.
        EXPECT_EQ(pw::invoke(*g, pw::DISPID_VALUE, pw::kPropertyGet, none).toLong(),
                  pw::refCast<cGraphics>(g)->Native())
            << "Native is the default member";
        EXPECT_EQ(pw::invoke(g, "SetRenderingOrigin", pw::kMethod, {int32_t(5), int32_t(6)}).toLong(), qoOk);
        // Results come back through the argument list itself, so the list needs a name to be read
        // after the call. The zeros are placeholders and differ from the expected 5 and 6.
        pw::Args origin{pw::Variant(int32_t(0)), pw::Variant(int32_t(0))};
        EXPECT_EQ(pw::invoke(*g, "GetRenderingOrigin", pw::kMethod, origin).toLong(), qoOk);
        EXPECT_EQ(origin[0].toLong(), 5);
        EXPECT_EQ(origin[1].toLong(), 6);
        // The rectangle goes in as left, top, right, bottom.
        EXPECT_EQ(pw::invoke(g, "SetClipRectN", pw::kMethod, {pw::Variant(RECT{10, 20, 110, 70})}).toLong(), qoOk);
        pw::Args bounds{pw::Variant(RECT{})};
        EXPECT_EQ(pw::invoke(*g, "GetClipBoundsRectN", pw::kMethod, bounds).toLong(), qoOk);
        // The bounds come back as position and size: 110 - 10 = 100 wide and 70 - 20 = 50 high.
        // They are larger than the 20 by 20 image, so the clip is not cut down to the image's
        // area.
        EXPECT_EQ(recordFrom<RECT>(bounds[0]), (RECT{10, 20, 100, 50}));
        // The point 5, 5 lies inside the image but left of and above the clip, which starts at 10,
        // 20, so the clip alone makes it invisible.
        EXPECT_FALSE(pw::invoke(g, "IsVisible", pw::kMethod, {int32_t(5), int32_t(5)}).toBool());
        pw::invoke(g, "Dispose", pw::kMethod);
        // The object still answers calls after Dispose and reports a status of its own for that
        // state.
        EXPECT_EQ(pw::invoke(g, "GetLastStatus", pw::kMethod).toLong(), qoGdiplusNotInitialized);
    }
    // The test created this handle directly, outside any wrapper, so it has to free it itself, and
    // only once the graphics drawing on it is gone.
    pw::gdip::disposeImage(image);
}

namespace {
// One factory of the table: its name and whether an object is of its class.
struct FactoryRow {
    const char* name;
    // A plain function pointer is enough because the lambdas of the table capture nothing.
    bool (*ofClass)(const Ref<pw::Object>&);
};
// Builds one row from a single spelling of the factory: the name is turned into text for the
// lookup, and the class is fixed inside the lambda, which tells whether the cast to it succeeds.
#define PAINTWELL_FACTORY(name, cls)                                               \
    FactoryRow                                                                     \
    {                                                                              \
#name, [](const Ref <pw::Object>& o) { return bool(pw::refCast<cls>(o)); } \
    }

// Calls a member by name with as many arguments as it takes, each empty
// (read as 0 or an empty text) or nothing (no object), trying the mixes in
// turn; a member that needs a record raises the type mismatch (13).
pw::Variant callWithBlanks(const Ref<pw::Object>& target, const char* name)
{
    // Argument counts are tried from 0 upwards, so a member with optional arguments is called with
    // the smallest count it accepts.
    for (int count = 0; count <= 7; ++count) {
        bool countFits = false;
        // Each bit of mix decides one argument. With count 2 the mixes 0 to 3 give empty and
        // empty, nothing and empty, empty and nothing, then nothing twice. Seven arguments need at
        // most 128 tries, and count 0 gets exactly one.
        for (uint32_t mix = 0; mix < (1u << count); ++mix) {
            pw::Args args;
            // The list is built anew for each try, because a call may write into its arguments.
            for (int i = 0; i < count; ++i) args.push_back(mix & (1u << i) ? pw::Variant(nullptr) : pw::Variant());
            try {
                // The first mix that raises no error settles the result, even if the object made
                // reports a failed status.
                return pw::invoke(*target, name, pw::kMethod, args);
            } catch (const pw::Error& e) {
                // The count is wrong whatever the arguments hold, so the remaining mixes are
                // skipped. countFits stays false and the next count is tried.
                if (e.number() == pw::err::kWrongArgumentCount) break;
                // A record read from a blank.
                if (e.number() != pw::err::kTypeMismatch && e.number() != pw::err::kObjectNotSet) throw;
                // Reached only when the count was accepted but a blank did not suit its parameter;
                // another mix of the same count may still work.
                countFits = true;
            }
        }
        // More arguments are pointless once a count was accepted and all its mixes failed.
        if (countFits) break;
    }
    // Also reached when no count up to 7 is accepted. A factory with more parameters would then
    // appear among the skipped names in the test below.
    pw::raise(pw::err::kTypeMismatch);
}
}  // namespace

// Checks the rows and the member table against each other in both directions: every row must be
// found in the table, and the table must hold no further member starting with New. What can be
// called with blanks is called, and the class of its result is checked.
TEST_F(WrapperTest, EveryFactoryOfTheTableExistsAndMakesItsClass)
{
    testsupport::ScopedGuiApp app;
    // A new factory needs a row here and a change to both counts of 128 below, plus an entry in
    // the list of skipped names if it takes a record.
    const FactoryRow rows[] = {
        PAINTWELL_FACTORY(NewcCachedBitmap, cCachedBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromImage, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromBITMAPINFO, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromFile, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromStream, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromBytes, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromGrpaphics, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromGrpaphicsN, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromHBITMAP, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromHICON, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromResource, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromSizeFormat, cBitmap),
        PAINTWELL_FACTORY(NewcBitmapFromSizeFormatData, cBitmap),
        PAINTWELL_FACTORY(NewcColorFromARGB, cColor),
        PAINTWELL_FACTORY(NewcColorFromARGBColor, cColor),
        PAINTWELL_FACTORY(NewcColorFromRGB, cColor),
        PAINTWELL_FACTORY(NewcColorFromRGBColor, cColor),
        PAINTWELL_FACTORY(NewcColorFromOLEColor, cColor),
        PAINTWELL_FACTORY(NewcFont, cFont),
        PAINTWELL_FACTORY(NewcFontFromFamily, cFont),
        PAINTWELL_FACTORY(NewcFontFromFamilyN, cFont),
        PAINTWELL_FACTORY(NewcFontFromHDC, cFont),
        PAINTWELL_FACTORY(NewcFontFromHFont, cFont),
        PAINTWELL_FACTORY(NewcFontFromLogFontA, cFont),
        PAINTWELL_FACTORY(NewcFontFromLogFontW, cFont),
        PAINTWELL_FACTORY(NewcFontFamily, cFontFamily),
        PAINTWELL_FACTORY(NewcGraphicsFromHDC, cGraphics),
        PAINTWELL_FACTORY(NewcGraphicsFromHDCDevice, cGraphics),
        PAINTWELL_FACTORY(NewcGraphicsFromHWnd, cGraphics),
        PAINTWELL_FACTORY(NewcGraphicsFromImage, cGraphics),
        PAINTWELL_FACTORY(NewcGraphicsFromImageN, cGraphics),
        PAINTWELL_FACTORY(NewcGraphicsPath, cGraphicsPath),
        PAINTWELL_FACTORY(NewcImageFromFile, cImage),
        PAINTWELL_FACTORY(NewImageFromFile, IImage),
        PAINTWELL_FACTORY(NewImageFromBytes, IImage),
        PAINTWELL_FACTORY(NewcImageFromStream, cImage),
        PAINTWELL_FACTORY(NewcImageFromBytes, cImage),
        PAINTWELL_FACTORY(NewcLinearGradientBrushF, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushFN, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrush, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushN, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushRectF, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushRectFN, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushRect, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushRectN, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushRectWithAngleF, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushRectWithAngleFN, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushRectWithAngle, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcLinearGradientBrushRectWithAngleN, cLinearGradientBrush),
        PAINTWELL_FACTORY(NewcMatrix, cMatrix),
        PAINTWELL_FACTORY(NewcMatrix2, cMatrix),
        PAINTWELL_FACTORY(NewcMatrixRectPointF, cMatrix),
        PAINTWELL_FACTORY(NewcMatrixRectPoint, cMatrix),
        PAINTWELL_FACTORY(NewcMatrixRectPointFN, cMatrix),
        PAINTWELL_FACTORY(NewcMatrixRectPointN, cMatrix),
        PAINTWELL_FACTORY(NewcPathGradientBrush, cPathGradientBrush),
        PAINTWELL_FACTORY(NewcPathGradientBrushN, cPathGradientBrush),
        PAINTWELL_FACTORY(NewcPathGradientBrushPointF, cPathGradientBrush),
        PAINTWELL_FACTORY(NewcPathGradientBrushPoint, cPathGradientBrush),
        PAINTWELL_FACTORY(NewcPathGradientBrushPointFN, cPathGradientBrush),
        PAINTWELL_FACTORY(NewcPathGradientBrushPointN, cPathGradientBrush),
        PAINTWELL_FACTORY(NewcPenFromBrush, cPen),
        PAINTWELL_FACTORY(NewcPenFromBrushN, cPen),
        PAINTWELL_FACTORY(NewcPenFromColor, cPen),
        PAINTWELL_FACTORY(NewcPenFromColorN, cPen),
        PAINTWELL_FACTORY(NewcPoint, cPoint),
        PAINTWELL_FACTORY(NewcPointFromCursorPos, cPoint),
        PAINTWELL_FACTORY(NewcPointFromPoint, cPoint),
        PAINTWELL_FACTORY(NewcPointFromSize, cPoint),
        PAINTWELL_FACTORY(NewcPointFromType, cPoint),
        PAINTWELL_FACTORY(NewcPointF, cPointF),
        PAINTWELL_FACTORY(NewcPointFFromPoint, cPointF),
        PAINTWELL_FACTORY(NewcPointFFromSize, cPointF),
        PAINTWELL_FACTORY(NewcPointFFromType, cPointF),
        PAINTWELL_FACTORY(NewcRect, cRect),
        PAINTWELL_FACTORY(NewcRectFromPointSize, cRect),
        PAINTWELL_FACTORY(NewcRectFromType, cRect),
        PAINTWELL_FACTORY(NewcRectFromGDIType, cRect),
        PAINTWELL_FACTORY(NewcRectFromClient, cRect),
        PAINTWELL_FACTORY(NewcRectFromWindow, cRect),
        PAINTWELL_FACTORY(NewcRectF, cRectF),
        PAINTWELL_FACTORY(NewcRectFFromPointSize, cRectF),
        PAINTWELL_FACTORY(NewcRectFFromType, cRectF),
        PAINTWELL_FACTORY(NewcRectFFromGDIType, cRectF),
        PAINTWELL_FACTORY(NewcSize, cSize),
        PAINTWELL_FACTORY(NewcSizeFromSize, cSize),
        PAINTWELL_FACTORY(NewcSizeFromType, cSize),
        PAINTWELL_FACTORY(NewcSizeF, cSizeF),
        PAINTWELL_FACTORY(NewcSizeFFromSize, cSizeF),
        PAINTWELL_FACTORY(NewcSizeFFromType, cSizeF),
        PAINTWELL_FACTORY(NewcStringFormat, cStringFormat),
        PAINTWELL_FACTORY(NewcStringFormatFromStringFormat, cStringFormat),
        PAINTWELL_FACTORY(NewcStringFormatFromStringFormatN, cStringFormat),
        PAINTWELL_FACTORY(NewcTextureBrush, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushN, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushSizeF, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushSizeFN, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushSize, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushSizeN, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushRectF, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushRectFN, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushRect, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushRectN, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushImageAttributesF, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushImageAttributesFN, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushImageAttributes, cTextureBrush),
        PAINTWELL_FACTORY(NewcTextureBrushImageAttributesN, cTextureBrush),
        PAINTWELL_FACTORY(NewcSolidBrush, cSolidBrush),
        PAINTWELL_FACTORY(NewcSolidBrushN, cSolidBrush),
        PAINTWELL_FACTORY(NewcImageAttributes, cImageAttributes),
        PAINTWELL_FACTORY(NewcGDIBitmapFromPicture, cGDIBitmap),
        PAINTWELL_FACTORY(NewcGDIBitmapFromFile, cGDIBitmap),
        PAINTWELL_FACTORY(NewcGDIBitmapFromStream, cGDIBitmap),
        PAINTWELL_FACTORY(NewcGDIBitmapFromStreamPlus, cGDIBitmap),
        PAINTWELL_FACTORY(NewcGDIBitmapFromBytes, cGDIBitmap),
        PAINTWELL_FACTORY(NewcGDIBitmapFromBytes2, cGDIBitmap),
        PAINTWELL_FACTORY(NewcGDIBitmapFromGrpaphics, cGDIBitmap),
        PAINTWELL_FACTORY(NewcGDIGraphicsFromHDC, cGDIGraphics),
        PAINTWELL_FACTORY(NewcGDIGraphicsFromHDCCompatible, cGDIGraphics),
        PAINTWELL_FACTORY(NewcGDIGraphicsFromHWnd, cGDIGraphics),
        PAINTWELL_FACTORY(NewcGDIGraphicsFromSize, cGDIGraphics),
        PAINTWELL_FACTORY(NewcGDIGraphicsFromcGraphics, cGDIGraphics),
        PAINTWELL_FACTORY(NewcGDIGraphicsFromImage, cGDIGraphics),
        PAINTWELL_FACTORY(NewcGDIGraphicsFromSize2, cGDIGraphics),
        PAINTWELL_FACTORY(NewcGDIGraphicsFromFile2, cGDIGraphics),
        PAINTWELL_FACTORY(NewcGDIGraphicsImage2, cGDIGraphics),
        PAINTWELL_FACTORY(NewcGDIPen, cGDIPen),
        PAINTWELL_FACTORY(NewcGDISolidBrush, cGDISolidBrush),
    };
    const Ref<pw::Object> global = pw::ClassRegistry::create("Paintwell", "cGDIPlusGlobal");
    ASSERT_TRUE(global);
    const pw::MemberTable* table = global->memberTable();
    std::set<QString> named, skipped;
    for (const FactoryRow& row : rows) {
        named.insert(QString::fromLatin1(row.name));
        // Looked up before the call, so that a missing member stops the test with its name instead
        // of surfacing as an error from the call.
        ASSERT_TRUE(table->find(QString::fromLatin1(row.name))) << row.name;
        pw::Variant made;
        // Only a type mismatch is tolerated. Any other error number is reported as a failure, yet
        // the loop goes on to the remaining rows.
        try {
            made = callWithBlanks(global, row.name);
        } catch (const pw::Error& e) {
            // Records cannot be empty: those factories are called with
            // their records in their own tests.
            EXPECT_EQ(e.number(), pw::err::kTypeMismatch) << row.name;
            skipped.insert(QString::fromLatin1(row.name));
            continue;
        }
        // Checked before toObject is used. A failed creation still passes here, since the
        // factories return their object in that case as well.
        ASSERT_EQ(made.type(), pw::vt::Object) << row.name;
        EXPECT_TRUE(row.ofClass(made.toObject())) << row.name;
    }
    // The set drops duplicates, so 128 entries also prove that no name was entered twice.
    EXPECT_EQ(named.size(), 128u);
    // Only the factories that take records went without a call here.
    QStringList left(skipped.begin(), skipped.end());
    // The set keeps the names sorted by character code, and the expected text has to follow that
    // order: NewcPointFFromType precedes NewcPointFromType because a capital F sorts before a
    // small r. The list holds 22 names, so the other 106 factories were really called.
    EXPECT_EQ(left.join(u' ').toStdString(),
              "NewcFontFromLogFontA NewcFontFromLogFontW NewcLinearGradientBrushFN NewcLinearGradientBrushN "
              "NewcLinearGradientBrushRectFN NewcLinearGradientBrushRectN NewcLinearGradientBrushRectWithAngleFN "
              "NewcLinearGradientBrushRectWithAngleN NewcMatrixRectPointFN NewcMatrixRectPointN NewcPointFFromType "
              "NewcPointFromType NewcRectFFromGDIType NewcRectFFromType NewcRectFromGDIType NewcRectFromType "
              "NewcSizeFFromType NewcSizeFromType NewcTextureBrushImageAttributesFN NewcTextureBrushImageAttributesN "
              "NewcTextureBrushRectFN NewcTextureBrushRectN");
    // No other factory.
    int factories = 0;
    // All 128 distinct names were found in the table, so an equal count here leaves no factory
    // without a row. The prefix is New rather than Newc, because NewImageFromFile and
    // NewImageFromBytes belong to the table too.
    for (const pw::Member& m : table->members())
        if (m.name.startsWith(QLatin1String("New"))) ++factories;
    EXPECT_EQ(factories, 128);
    MemoryMgrDisposeAll();
}
