// The global factory: start-up, the factories, the thread's shared helper
// objects, the tracker switches and the GUID parser.

#include "WrapperTestSupport.h"

#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cBrush.h"
#include "paintwell/gdiplus/cCachedBitmap.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/cFont.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cPen.h"
#include "paintwell/gdiplus/cPoint.h"
#include "paintwell/gdiplus/cPointStatic.h"
#include "paintwell/gdiplus/cRect.h"
#include "paintwell/gdiplus/cRectStatic.h"
#include "paintwell/gdiplus/cSize.h"
#include "paintwell/gdiplus/cStringFormat.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/graphics/GdipImage.h"
#include "platform/graphics/Startup.h"

#include "GuiApp.h"

#include <thread>

using namespace paintwell;
using pw::makeRef;
using pw::Ref;

TEST_F(WrapperTest, StartUpIsCountedOncePerThread)
{
    // On a thread of its own, so that this thread's start-up stays as it is.
    std::thread([] {
        auto global = makeRef<cGDIPlusGlobal>();
        global->GDIPlusTerminate();
        global->GDIPlusTerminate();
        EXPECT_TRUE(global->GDIPlusInitialize());
        EXPECT_TRUE(global->GDIPlusInitialize());
        auto pen = global->NewcPenFromColorN(0);
        EXPECT_TRUE(pen->IsAvailable());
        pen->Dispose();
        global->GDIPlusTerminate();
        global->GDIPlusTerminate();
    }).join();
    EXPECT_TRUE(pw::gdip::isStarted()) << "this thread's start-up is untouched";
}

TEST_F(WrapperTest, SharedHelperObjectsAreOnePerThread)
{
    auto global = makeRef<cGDIPlusGlobal>();
    const Ref<cColor> colour = global->cColor();
    ASSERT_TRUE(colour);
    EXPECT_EQ(global->cColor(), colour);
    EXPECT_EQ(makeRef<cGDIPlusGlobal>()->cColor(), colour) << "any global object of the thread";
    EXPECT_EQ(global->cRect(), global->cRect());
    EXPECT_EQ(global->cRectF(), global->cRectF());
    EXPECT_EQ(global->cPoint(), global->cPoint());
    EXPECT_EQ(global->cPointF(), global->cPointF());
    EXPECT_EQ(global->cSize(), global->cSize());
    EXPECT_EQ(global->cSizeF(), global->cSizeF());
    const cColor* onOtherThread = nullptr;
    Ref<cColor> keptAlive;
    std::thread([&] {
        keptAlive = makeRef<cGDIPlusGlobal>()->cColor();
        onOtherThread = keptAlive.get();
    }).join();
    ASSERT_NE(onOtherThread, nullptr);
    EXPECT_NE(onOtherThread, colour.get());
}

TEST_F(WrapperTest, GuidFromStringParsesOrGivesZeroBytes)
{
    auto global = makeRef<cGDIPlusGlobal>();
    const QString text = "{B96B3CAE-0728-11D3-9D7B-0000F81EF32E}";
    EXPECT_EQ(mGDIPlus::GUIDToText(global->GUIDFromString(text)), text);
    for (const char* junk :
         {"", "junk", "{B96B3CAE-0728-11D3-9D7B-0000F81EF32}", "B96B3CAE-0728-11D3-9D7B-0000F81EF32E"})
        EXPECT_EQ(global->GUIDFromString(junk), Clsid{}) << junk;
}

TEST_F(WrapperTest, FactoriesReturnTheirObjectEvenWhenCreationFails)
{
    testsupport::ScopedGuiApp app;
    auto global = makeRef<cGDIPlusGlobal>();
    auto graphics = global->NewcGraphicsFromImageN(0);
    ASSERT_TRUE(graphics);
    EXPECT_EQ(graphics->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(global->NewcGraphicsFromImage({})->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(global->NewcFont("", 9, 0)->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(global->NewcFontFamily("No Such Family 42")->GetLastStatus(), qoFontFamilyNotFound);
    EXPECT_EQ(global->NewcPenFromColor({})->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(global->NewcSolidBrush({})->GetLastStatus(), qoInvalidParameter);
    auto cached = global->NewcCachedBitmap({}, {});
    EXPECT_FALSE(cached->IsAvailable());
    EXPECT_EQ(cached->GetLastStatus(), qoInvalidParameter);

    auto blank = global->NewcImageFromFile("   ");
    EXPECT_EQ(blank->GetLastStatus(), qoInvalidParameter);
    EXPECT_FALSE(blank->IsAvailable());
    auto noGraphics = global->NewcBitmapFromGrpaphicsN(4, 4, {});
    ASSERT_TRUE(noGraphics);
    EXPECT_EQ(noGraphics->GetLastStatus(), qoInvalidParameter);
    EXPECT_EQ(noGraphics->Native(), 0);
    EXPECT_FALSE(global->NewImageFromFile("x.png", false)) << "no GDI picture class yet";

    // The creators' arguments arrive unchanged.
    EXPECT_EQ(global->NewcPenFromColorN(0, 4.f)->Width(), 4.f);
    EXPECT_EQ(global->NewcSolidBrushN(int32_t(0xFF102030))->ColorN(), int32_t(0xFF102030));
    EXPECT_EQ(global->NewcRect(1, 2, 3, 4)->ToType(), (RECT{1, 2, 3, 4}));
    EXPECT_EQ(global->NewcRectFromGDIType(RECT{1, 2, 4, 6})->ToType(), (RECT{1, 2, 3, 4}));
    EXPECT_EQ(global->NewcRectF(0.5f, 1, 2, 3)->ToType(), (RECTF{0.5f, 1, 2, 3}));
    EXPECT_EQ(global->NewcPoint(3, 4)->ToType(), (POINT{3, 4}));
    EXPECT_EQ(global->NewcSizeF(3, 4)->ToType(), (SIZEF{3, 4}));
    EXPECT_EQ(uint32_t(global->NewcColorFromRGBColor(0x00336699, uint8_t(128))->GetValue()), 0x80996633u);
    EXPECT_EQ(global->NewcStringFormat()->Alignment(), 0);
    EXPECT_TRUE(global->NewcMatrix()->IsIdentity());
    EXPECT_EQ(global->NewcMatrix2(1, 2, 3, 4, 5, 6)->offsetY(), 6.f);
    auto bitmap = global->NewcBitmapFromSizeFormat(3, 2);
    EXPECT_EQ(bitmap->Image()->GetWidth(), 3);
    EXPECT_EQ(global->NewcBitmapFromImage(bitmap->Image())->Native(), bitmap->Native());
    auto onBitmap = global->NewcGraphicsFromImage(bitmap->Image());
    EXPECT_TRUE(onBitmap->IsAvailable());
    EXPECT_EQ(global->NewcBitmapFromGrpaphicsN(5, 6, onBitmap)->Image()->GetHeight(), 6);
}

TEST_F(WrapperTest, AnOleColourArrivesInsideAVariant)
{
    auto global = makeRef<cGDIPlusGlobal>();
    const struct {
        int32_t ole;
        uint32_t argb;
    } cases[] = {{0x000000FF, 0xFFFF0000}, {int32_t(0x80000008u), 0xFF000000}, {int32_t(0x81000000u), 0xFFFFFFFF}};
    for (const auto& c : cases) {
        const pw::Variant v = global->NewcColorFromOLEColor(c.ole);
        ASSERT_EQ(v.type(), pw::vt::Object);
        auto colour = pw::refCast<cColor>(v.toObject());
        ASSERT_TRUE(colour);
        EXPECT_EQ(uint32_t(colour->GetValue()), c.argb) << c.ole;
    }
}

TEST_F(WrapperTest, TheGlobalAndTheGraphicsAnswerLateBoundCalls)
{
    const Ref<pw::Object> global = pw::ClassRegistry::create("Paintwell", "cGDIPlusGlobal");
    ASSERT_TRUE(global);
    EXPECT_EQ(pw::invoke(global, "MemoryMgrOnOff", pw::kPropertyGet).toBool(), false);
    pw::invoke(global, "MemoryMgrOnOff", pw::kPropertyLet, {true});
    EXPECT_EQ(pw::invoke(global, "MemoryMgrGetCount", pw::kMethod).toLong(), 0);
    const Ref<pw::Object> pen = pw::invoke(global, "NewcPenFromColorN", pw::kMethod, {int32_t(0)}).toObject();
    EXPECT_EQ(pw::invoke(global, "MemoryMgrGetCount", pw::kMethod).toLong(), 1);
    pw::invoke(global, "MemoryMgrDisposeAll", pw::kMethod);
    EXPECT_EQ(pw::invoke(global, "MemoryMgrGetCount", pw::kMethod).toLong(), 0);

    QImage pixels(20, 20, QImage::Format_ARGB32);
    pixels.fill(0);
    NativeHandle image = 0;
    ASSERT_EQ(pw::gdip::createBitmapFromImage(pixels, pw::gdip::pf::k32bppARGB, image), pw::gdip::Status::Ok);
    {
        const Ref<pw::Object> g =
            pw::invoke(global, "NewcGraphicsFromImageN", pw::kMethod, {int32_t(image)}).toObject();
        ASSERT_TRUE(g);
        pw::Args none;
        EXPECT_EQ(pw::invoke(*g, pw::DISPID_VALUE, pw::kPropertyGet, none).toLong(),
                  pw::refCast<cGraphics>(g)->Native())
            << "Native is the default member";
        EXPECT_EQ(pw::invoke(g, "SetRenderingOrigin", pw::kMethod, {int32_t(5), int32_t(6)}).toLong(), qoOk);
        pw::Args origin{pw::Variant(int32_t(0)), pw::Variant(int32_t(0))};
        EXPECT_EQ(pw::invoke(*g, "GetRenderingOrigin", pw::kMethod, origin).toLong(), qoOk);
        EXPECT_EQ(origin[0].toLong(), 5);
        EXPECT_EQ(origin[1].toLong(), 6);
        EXPECT_EQ(pw::invoke(g, "SetClipRectN", pw::kMethod, {pw::Variant(RECT{10, 20, 110, 70})}).toLong(), qoOk);
        pw::Args bounds{pw::Variant(RECT{})};
        EXPECT_EQ(pw::invoke(*g, "GetClipBoundsRectN", pw::kMethod, bounds).toLong(), qoOk);
        EXPECT_EQ(recordFrom<RECT>(bounds[0]), (RECT{10, 20, 100, 50}));
        EXPECT_FALSE(pw::invoke(g, "IsVisible", pw::kMethod, {int32_t(5), int32_t(5)}).toBool());
        pw::invoke(g, "Dispose", pw::kMethod);
        EXPECT_EQ(pw::invoke(g, "GetLastStatus", pw::kMethod).toLong(), qoGdiplusNotInitialized);
    }
    pw::gdip::disposeImage(image);
}
