/*
 * Builds the library's drawing objects on request, so that a caller needs no constructor with
 * arguments. A factory method usually hands its arguments to made, which constructs an empty
 * object, runs one of its Create methods on it and returns the reference. The short getters near
 * the end work differently: they return helper objects that ModuleState keeps for each thread.
 * Start, stop, memory manager and GUID calls are passed straight on. memberTable publishes the
 * methods under text names, so a new factory needs an entry there too before it can be called by
 * name.
 */
#include "paintwell/global/cGDIPlusGlobal.h"

#include "paintwell/gdi/cGDIBitmap.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "paintwell/gdi/cGDIPen.h"
#include "paintwell/gdi/cGDISolidBrush.h"
#include "paintwell/gdiplus/LiveObjectTracker.h"
#include "paintwell/gdiplus/ModuleState.h"
#include "paintwell/gdiplus/ValueBinding.h"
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
#include "platform/ClassRegistry.h"

namespace paintwell {

namespace {
// Constructed while this file's statics are initialised, with no call needed from elsewhere. The
// lambda captures nothing and makes a fresh object at each call, handed over as a pw::Object
// reference so that the receiver need not know the concrete class.
const pw::ClassRegistration globalClass{kLibraryName, "cGDIPlusGlobal",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<cGDIPlusGlobal>()); }};

// A new object of class T after create(object).
template <class T, class F>
pw::Ref<T> made(F&& create)
{
    // T needs a default constructor, since makeRef gets no arguments here. The create step runs
    // once and finishes before the return, which is why the lambdas below may capture their
    // parameters by reference. Whatever a Create method returns is dropped in those lambdas, so a
    // non-null result does not by itself prove that creation succeeded; an exception leaves before
    // anything is returned.
    auto object = pw::makeRef<T>();
    create(*object);
    return object;
}

// The thread's shared helper object of class T, made on first request.
template <class T>
pw::Ref<T> shared(pw::Ref<T> ModuleState::SharedObjects::*slot)
{
    // The member pointer picks one field of the thread's SharedObjects, so one template serves all
    // helper classes. held has to be a reference: a copy would take the new object while the slot
    // stayed empty, and every call would make another. Because the slot belongs to the calling
    // thread, no lock is taken, and two threads get two different objects.
    pw::Ref<T>& held = ModuleState::thisThread().shared.*slot;
    if (!held) held = pw::makeRef<T>();
    return held;
}
}  // namespace

// The bool is StartGdiPlus's own answer. No factory in this file makes this call on the caller's
// behalf, so starting first is up to the caller.
bool cGDIPlusGlobal::GDIPlusInitialize() { return mGDIPlus::StartGdiPlus(); }

// Stopping is left wholly to StopGdiPlus: this method neither counts calls against
// GDIPlusInitialize nor empties the helper slots that shared has filled.
void cGDIPlusGlobal::GDIPlusTerminate() { mGDIPlus::StopGdiPlus(); }

pw::Ref<cCachedBitmap> cGDIPlusGlobal::NewcCachedBitmap(const pw::Ref<cGraphics>& oGr, const pw::Ref<cImage>& oImg)
{
    // Graphics first, image second, as Create takes them. Both are passed as references to the
    // caller's objects, and a null one is not turned away here.
    return made<cCachedBitmap>([&](cCachedBitmap& o) { o.Create(oGr, oImg); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromImage(const pw::Ref<cImage>& oImg)
{
    // The result is a new cBitmap even when oImg already refers to a bitmap, since made constructs
    // an object at each call.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromImage(oImg); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromBITMAPINFO(const pw::Variant& gdiBitmapInfo,
                                                          const pw::Variant& gdiBitmapData)
{
    // Header and data both stay Variants on the way through. Neither their types nor their sizes
    // are compared here, so CreateFromBITMAPINFO gets them exactly as the caller gave them.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromBITMAPINFO(gdiBitmapInfo, gdiBitmapData); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromFile(const QString& FileName,
                                                    const pw::Variant& useEmbeddedColorManagement)
{
    // useEmbeddedColorManagement travels as a Variant and not as a bool, so an omitted value can
    // still be told from a given one when CreateFromFile looks at it. Converting it here would
    // lose that difference. The same holds for the other factories with this parameter.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromFile(FileName, useEmbeddedColorManagement); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromStream(const pw::Ref<pw::SystemStream>& oStream,
                                                      const pw::Variant& useEmbeddedColorManagement)
{
    // The stream is neither rewound before the call nor put back afterwards here; CreateFromStream
    // gets it at whatever position the caller left it.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromStream(oStream, useEmbeddedColorManagement); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromBytes(const pw::Variant& bData,
                                                     const pw::Variant& useEmbeddedColorManagement)
{
    // An empty Variant, or one that holds something other than bytes, is not refused here but
    // reaches CreateFromBytes.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromBytes(bData, useEmbeddedColorManagement); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromGrpaphics(int32_t Width, int32_t Height,
                                                         const pw::Ref<cGraphics>& target)
{
    // The spelling Grpaphics is shared by this method, the Create method and the text in
    // memberTable. Changing only the text would still compile but would break callers that look
    // the method up by name.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromGrpaphics(Width, Height, target); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromGrpaphicsN(int32_t Width, int32_t Height,
                                                          const pw::Ref<cGraphics>& targetGraphics)
{
    // CreateFromGrpaphicsN takes a handle number, so the object is unwrapped here. A null
    // reference becomes handle 0 instead of being dereferenced. Only the number is passed on, not
    // the reference, in contrast to NewcBitmapFromGrpaphics.
    return made<cBitmap>(
        [&](cBitmap& o) { o.CreateFromGrpaphicsN(Width, Height, targetGraphics ? targetGraphics->Native() : 0); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromHBITMAP(int32_t hbm, int32_t hPal)
{
    // Both handles are int32_t, bitmap before palette, so an exchanged pair would compile. Neither
    // handle is released by this method.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromHBITMAP(hbm, hPal); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromHICON(int32_t hicon)
{
    // The icon handle is only passed through; nothing here destroys it.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromHICON(hicon); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromResource(int32_t hInstance, const QString& bitmapName)
{
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromResource(hInstance, bitmapName); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromSizeFormat(int32_t Width, int32_t Height, const pw::Variant& format)
{
    // Width and height are signed and not checked here, so zero and negative sizes reach
    // CreateFromSizeFormat as they are.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromSizeFormat(Width, Height, format); });
}

pw::Ref<cBitmap> cGDIPlusGlobal::NewcBitmapFromSizeFormatData(int32_t Width, int32_t Height, int32_t stride,
                                                              const pw::Variant& Scan0, const pw::Variant& format)
{
    // Width, Height and stride are three neighbouring int32_t values, and Scan0 and format two
    // neighbouring Variants, so the compiler notices no exchange within either group. The stride
    // is signed, and a negative one goes on unchanged.
    return made<cBitmap>([&](cBitmap& o) { o.CreateFromSizeFormatData(Width, Height, stride, Scan0, format); });
}

pw::Ref<paintwell::cColor> cGDIPlusGlobal::NewcColorFromARGB(uint8_t Alpha, uint8_t Red, uint8_t Green, uint8_t Blue)
{
    // The type is written paintwell::cColor because this class has a method named cColor: inside
    // the class's scope the bare name finds the method, not the type. The same goes for the point,
    // rectangle and size types below. Alpha leads the four parts, and uint8_t keeps each within 0
    // to 255; a C++ caller's 256 would arrive as 0.
    return made<paintwell::cColor>([&](paintwell::cColor& o) { o.CreateFromARGB(Alpha, Red, Green, Blue); });
}

pw::Ref<paintwell::cColor> cGDIPlusGlobal::NewcColorFromARGBColor(int32_t Argb)
{
    // The packed colour is signed, so a value with its top bit set is a negative number:
    // 0xFF102030 travels as -15720400. The bits are the same, and nothing here may treat a
    // negative value as an error.
    return made<paintwell::cColor>([&](paintwell::cColor& o) { o.CreateFromARGBColor(Argb); });
}

pw::Ref<paintwell::cColor> cGDIPlusGlobal::NewcColorFromRGB(uint8_t Red, uint8_t Green, uint8_t Blue)
{
    // With no alpha parameter here, the alpha of the new colour is settled in CreateFromRGB and
    // not by the caller; NewcColorFromARGB is the route for choosing it.
    return made<paintwell::cColor>([&](paintwell::cColor& o) { o.CreateFromRGB(Red, Green, Blue); });
}

pw::Ref<paintwell::cColor> cGDIPlusGlobal::NewcColorFromRGBColor(int32_t lRgb, const pw::Variant& bAlpha)
{
    // Alpha comes beside the packed number in a Variant of its own, where NewcColorFromARGBColor
    // takes a single number and nothing else.
    return made<paintwell::cColor>([&](paintwell::cColor& o) { o.CreateFromRGBColor(lRgb, bAlpha); });
}

pw::Variant cGDIPlusGlobal::NewcColorFromOLEColor(int32_t lClr, const pw::Variant& Alpha)
{
    // This factory does not use made. The colour is held as a plain pw::Object because the call
    // below goes through run-time lookup and not through the C++ class.
    const pw::Ref<pw::Object> colour = pw::makeRef<paintwell::cColor>();
    // CreateFromOleColor is found by its text when this line runs, so a change to that name in
    // cColor's member table would not show up at compile time. The argument list has to keep the
    // order colour, then alpha.
    pw::invoke(colour, "CreateFromOleColor", pw::kMethod, {pw::Variant(lClr), Alpha});
    // What invoke answers is dropped. The caller gets the colour object itself, wrapped in a
    // Variant, where the other NewcColor methods return a typed reference.
    return pw::Variant(colour);
}

pw::Ref<cFont> cGDIPlusGlobal::NewcFont(const QString& familyName, float emSize, int32_t style, const pw::Variant& unit,
                                        const pw::Variant& fontCollection)
{
    // unit and fontCollection are neighbouring Variants, so an exchanged pair would compile; their
    // order has to follow cFont::Create.
    return made<cFont>([&](cFont& o) { o.Create(familyName, emSize, style, unit, fontCollection); });
}

pw::Ref<cFont> cGDIPlusGlobal::NewcFontFromFamily(float emSize, int32_t style, const pw::Ref<cFontFamily>& family,
                                                  const pw::Variant& unit)
{
    // Size and style come before the family here, while NewcFont puts the family name first. An
    // argument list can't be carried over from one to the other.
    return made<cFont>([&](cFont& o) { o.CreateFromFamily(emSize, style, family, unit); });
}

pw::Ref<cFont> cGDIPlusGlobal::NewcFontFromFamilyN(float emSize, int32_t style, int32_t family, const pw::Variant& unit)
{
    // style and family are neighbouring int32_t values. Exchanged, they would still compile, and
    // the handle would be taken for a style.
    return made<cFont>([&](cFont& o) { o.CreateFromFamilyN(emSize, style, family, unit); });
}

pw::Ref<cFont> cGDIPlusGlobal::NewcFontFromHDC(int32_t hdc)
{
    // Only a device context is given, so everything about the font comes from what CreateFromHDC
    // finds through it. The context is not released here.
    return made<cFont>([&](cFont& o) { o.CreateFromHDC(hdc); });
}

pw::Ref<cFont> cGDIPlusGlobal::NewcFontFromHFont(int32_t hdc, int32_t hfont)
{
    // Device context first, font handle second. Both are int32_t, so nothing but this order tells
    // them apart.
    return made<cFont>([&](cFont& o) { o.CreateFromHFont(hdc, hfont); });
}

pw::Ref<cFont> cGDIPlusGlobal::NewcFontFromLogFontA(int32_t hdc, const LOGFONTA& lf)
{
    // LOGFONTA and LOGFONTW are separate types, each leading to its own Create method, so the two
    // factories can't be folded into one without an overload or a conversion. The record is taken
    // by const reference and left unchanged.
    return made<cFont>([&](cFont& o) { o.CreateFromLogFontA(hdc, lf); });
}

pw::Ref<cFont> cGDIPlusGlobal::NewcFontFromLogFontW(int32_t hdc, const LOGFONTW& lf)
{
    return made<cFont>([&](cFont& o) { o.CreateFromLogFontW(hdc, lf); });
}

pw::Ref<cFontFamily> cGDIPlusGlobal::NewcFontFamily(const QString& name, const pw::Variant& fontCollection)
{
    // The reference returned here is of the type that NewcFontFromFamily expects, so a family can
    // be made once and then used for several fonts.
    return made<cFontFamily>([&](cFontFamily& o) { o.Create(name, fontCollection); });
}

pw::Ref<cGraphics> cGDIPlusGlobal::NewcGraphicsFromHDC(int32_t lhdc)
{
    return made<cGraphics>([&](cGraphics& o) { o.CreateFromHDC(lhdc); });
}

pw::Ref<cGraphics> cGDIPlusGlobal::NewcGraphicsFromHDCDevice(int32_t lhdc, int32_t hDevice)
{
    // Two int32_t handles again, with the device context before the device, in the order
    // CreateFromHDCDevice takes them.
    return made<cGraphics>([&](cGraphics& o) { o.CreateFromHDCDevice(lhdc, hDevice); });
}

pw::Ref<cGraphics> cGDIPlusGlobal::NewcGraphicsFromHWnd(int32_t lhWnd)
{
    // A window handle and a device context have the same C++ type, so passing one to the factory
    // meant for the other compiles. The method name alone decides how the number is read.
    return made<cGraphics>([&](cGraphics& o) { o.CreateFromHWnd(lhWnd); });
}

pw::Ref<cGraphics> cGDIPlusGlobal::NewcGraphicsFromImage(const pw::Ref<cImage>& Image)
{
    // The image object itself is passed on, so CreateFromImage can work with the reference and not
    // just with a handle.
    return made<cGraphics>([&](cGraphics& o) { o.CreateFromImage(Image); });
}

pw::Ref<cGraphics> cGDIPlusGlobal::NewcGraphicsFromImageN(int32_t Image)
{
    // Only a number arrives here. No reference to an image object passes through, so this call
    // does nothing to keep such an object alive; that stays with the caller.
    return made<cGraphics>([&](cGraphics& o) { o.CreateFromImageN(Image); });
}

pw::Ref<cImage> cGDIPlusGlobal::NewcImageFromFile(const QString& FileName,
                                                  const pw::Variant& useEmbeddedColorManagement)
{
    // The result is a cImage in every case, in contrast to NewImageFromFile, where a flag chooses
    // the class.
    return made<cImage>([&](cImage& o) { o.CreateFromFile(FileName, useEmbeddedColorManagement); });
}

pw::Ref<IImage> cGDIPlusGlobal::NewImageFromFile(const QString& FileName, bool bUsePlus)
{
    // bUsePlus false gives a cGDIBitmap, true a cImage; either converts to the IImage reference
    // that is returned. The two branches need separate return statements because made yields a
    // different type in each.
    if (!bUsePlus) return made<cGDIBitmap>([&](cGDIBitmap& o) { o.IImage_CreateFromFile(FileName); });
    // Both branches enter through IImage_CreateFromFile, which gets the file name alone. A caller
    // who wants to set the colour management has to use NewcImageFromFile.
    return made<cImage>([&](cImage& o) { o.IImage_CreateFromFile(FileName); });
}

pw::Ref<IImage> cGDIPlusGlobal::NewImageFromBytes(const pw::Variant& bData, bool bUsePlus)
{
    // The flag works as in NewImageFromFile, but both branches call the class's ordinary
    // CreateFromBytes and not a method with the IImage_ prefix.
    if (!bUsePlus) return made<cGDIBitmap>([&](cGDIBitmap& o) { o.CreateFromBytes(bData); });
    // The false fills the place of useEmbeddedColorManagement, for which this signature has no
    // parameter. NewcImageFromBytes lets the caller choose that value.
    return made<cImage>([&](cImage& o) { o.CreateFromBytes(bData, false); });
}

pw::Ref<cImage> cGDIPlusGlobal::NewcImageFromStream(const pw::Ref<pw::SystemStream>& oStream,
                                                    const pw::Variant& useEmbeddedColorManagement)
{
    // The arguments are those of NewcBitmapFromStream in the same order. The difference is the
    // class that is made: a cImage here, a cBitmap there.
    return made<cImage>([&](cImage& o) { o.CreateFromStream(oStream, useEmbeddedColorManagement); });
}

pw::Ref<cImage> cGDIPlusGlobal::NewcImageFromBytes(const pw::Variant& bData,
                                                   const pw::Variant& useEmbeddedColorManagement)
{
    return made<cImage>([&](cImage& o) { o.CreateFromBytes(bData, useEmbeddedColorManagement); });
}

pw::Ref<cImageAttributes> cGDIPlusGlobal::NewcImageAttributes()
{
    // Create takes no arguments but still has to be called: made only constructs, and an empty
    // lambda would hand out an object on which Create never ran.
    return made<cImageAttributes>([&](cImageAttributes& o) { o.Create(); });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushF(const pw::Ref<paintwell::cPointF>& pt1,
                                                                       const pw::Ref<paintwell::cPointF>& Point2,
                                                                       const pw::Ref<paintwell::cColor>& clr1,
                                                                       const pw::Ref<paintwell::cColor>& clr2,
                                                                       const pw::Variant& lWrapMode)
{
    // The gradient factories are three shapes (two points, a rectangle with a mode, a rectangle
    // with an angle), each in four kinds of argument: float or integer, as objects or as plain
    // structs with packed colours. That makes twelve, so a change to one shape's parameters
    // concerns four methods. The point forms all keep the order pt1, second point, clr1, clr2,
    // wrap mode.
    return made<cLinearGradientBrush>(
        [&](cLinearGradientBrush& o) { o.CreateLineBrushF(pt1, Point2, clr1, clr2, lWrapMode); });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushFN(const PointF& pt1, const PointF& Point2,
                                                                        int32_t clr1, int32_t clr2,
                                                                        const pw::Variant& lWrapMode)
{
    // The colours are packed int32_t values here, so no cColor objects are needed. An exchanged
    // pair would compile and swap the two colours.
    return made<cLinearGradientBrush>(
        [&](cLinearGradientBrush& o) { o.CreateLineBrushFN(pt1, Point2, clr1, clr2, lWrapMode); });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrush(const pw::Ref<paintwell::cPoint>& pt1,
                                                                      const pw::Ref<paintwell::cPoint>& Point2,
                                                                      const pw::Ref<paintwell::cColor>& clr1,
                                                                      const pw::Ref<paintwell::cColor>& clr2,
                                                                      const pw::Variant& lWrapMode)
{
    // The integer form of NewcLinearGradientBrushF: cPoint objects in place of cPointF, with the
    // colours still given as cColor objects.
    return made<cLinearGradientBrush>(
        [&](cLinearGradientBrush& o) { o.CreateLineBrush(pt1, Point2, clr1, clr2, lWrapMode); });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushN(const POINT& pt1, const POINT& pt2, int32_t clr1,
                                                                       int32_t clr2, const pw::Variant& lWrapMode)
{
    // Points as POINT structs and colours as packed numbers, so this form takes no object
    // references at all.
    return made<cLinearGradientBrush>(
        [&](cLinearGradientBrush& o) { o.CreateLineBrushN(pt1, pt2, clr1, clr2, lWrapMode); });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushRectF(const pw::Ref<paintwell::cRectF>& RECT,
                                                                           const pw::Ref<paintwell::cColor>& clr1,
                                                                           const pw::Ref<paintwell::cColor>& clr2,
                                                                           const pw::Variant& lWrapMode,
                                                                           const pw::Variant& uMode)
{
    // One rectangle takes the place of the two points. The wrap mode comes before uMode; both are
    // Variants, so the compiler would accept them the other way round.
    return made<cLinearGradientBrush>(
        [&](cLinearGradientBrush& o) { o.CreateLineBrushFromRectF(RECT, clr1, clr2, lWrapMode, uMode); });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushRectFN(const RECTF& RECT, int32_t color1,
                                                                            int32_t color2,
                                                                            const pw::Variant& lWrapMode,
                                                                            const pw::Variant& uMode)
{
    // The parameter RECT hides the type of that name throughout the body, even though its own type
    // is RECTF. Code added here would have to write paintwell::RECT to mean the struct.
    return made<cLinearGradientBrush>(
        [&](cLinearGradientBrush& o) { o.CreateLineBrushFromRectFN(RECT, color1, color2, lWrapMode, uMode); });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushRect(const pw::Ref<paintwell::cRect>& RECT,
                                                                          const pw::Ref<paintwell::cColor>& clr1,
                                                                          const pw::Ref<paintwell::cColor>& clr2,
                                                                          const pw::Variant& lWrapMode,
                                                                          const pw::Variant& uMode)
{
    return made<cLinearGradientBrush>(
        [&](cLinearGradientBrush& o) { o.CreateLineBrushFromRect(RECT, clr1, clr2, lWrapMode, uMode); });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushRectN(const paintwell::RECT& RECT, int32_t color1,
                                                                           int32_t color2, const pw::Variant& lWrapMode,
                                                                           const pw::Variant& uMode)
{
    // The parameter's type is qualified because its name is RECT as well. The colours are called
    // color1 and color2 here but hold the same places as clr1 and clr2 in the object forms.
    return made<cLinearGradientBrush>(
        [&](cLinearGradientBrush& o) { o.CreateLineBrushFromRectN(RECT, color1, color2, lWrapMode, uMode); });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushRectWithAngleF(
    const pw::Ref<paintwell::cRectF>& RECT, const pw::Ref<paintwell::cColor>& clr1,
    const pw::Ref<paintwell::cColor>& clr2, float angle, const pw::Variant& isAngleScalable,
    const pw::Variant& lWrapMode)
{
    return made<cLinearGradientBrush>([&](cLinearGradientBrush& o) {
        // The angle forms put isAngleScalable before lWrapMode, while the forms with uMode put the
        // wrap mode first. All of these are Variants, so an argument list copied from one shape to
        // the other could compile with its last two values misread.
        o.CreateLineBrushFromRectWithAngleF(RECT, clr1, clr2, angle, isAngleScalable, lWrapMode);
    });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushRectWithAngleFN(const RECTF& RECT, int32_t color1,
                                                                                     int32_t color2, float angle,
                                                                                     const pw::Variant& isAngleScalable,
                                                                                     const pw::Variant& lWrapMode)
{
    return made<cLinearGradientBrush>([&](cLinearGradientBrush& o) {
        // The angle is passed on as given, with no conversion of units and no reduction to one
        // turn: 450 reaches the Create method as 450.
        o.CreateLineBrushFromRectWithAngleFN(RECT, color1, color2, angle, isAngleScalable, lWrapMode);
    });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushRectWithAngle(
    const pw::Ref<paintwell::cRect>& RECT, const pw::Ref<paintwell::cColor>& clr1,
    const pw::Ref<paintwell::cColor>& clr2, float angle, const pw::Variant& isAngleScalable,
    const pw::Variant& lWrapMode)
{
    return made<cLinearGradientBrush>([&](cLinearGradientBrush& o) {
        // The rectangle is a cRect object here, but the angle is still a float, so the integer
        // form does not restrict the angle to whole numbers.
        o.CreateLineBrushFromRectWithAngle(RECT, clr1, clr2, angle, isAngleScalable, lWrapMode);
    });
}

pw::Ref<cLinearGradientBrush> cGDIPlusGlobal::NewcLinearGradientBrushRectWithAngleN(const paintwell::RECT& RECT,
                                                                                    int32_t color1, int32_t color2,
                                                                                    float angle,
                                                                                    const pw::Variant& isAngleScalable,
                                                                                    const pw::Variant& lWrapMode)
{
    return made<cLinearGradientBrush>([&](cLinearGradientBrush& o) {
        // The two neighbouring int32_t colours are followed by a float. An int32_t converts to
        // float without an error, so a missing or misplaced argument in this list may not be
        // noticed by the compiler.
        o.CreateLineBrushFromRectWithAngleN(RECT, color1, color2, angle, isAngleScalable, lWrapMode);
    });
}

pw::Ref<cGraphicsPath> cGDIPlusGlobal::NewcGraphicsPath(const pw::Variant& uFillMode)
{
    // The fill mode goes on unread; what an omitted one means is decided in cGraphicsPath::Create.
    return made<cGraphicsPath>([&](cGraphicsPath& o) { o.Create(uFillMode); });
}

pw::Ref<cMatrix> cGDIPlusGlobal::NewcMatrix()
{
    // No elements are given, so Create alone settles which matrix the caller starts with.
    // NewcMatrix2 is the factory for setting the elements directly.
    return made<cMatrix>([&](cMatrix& o) { o.Create(); });
}

pw::Ref<cMatrix> cGDIPlusGlobal::NewcMatrix2(float m11, float m12, float m21, float m22, float dx, float dy)
{
    // Six floats in a row: m11, m12, m21, m22, then the offsets dx and dy. As they share one type,
    // only this order gives them their meaning.
    return made<cMatrix>([&](cMatrix& o) { o.Create2(m11, m12, m21, m22, dx, dy); });
}

pw::Ref<cMatrix> cGDIPlusGlobal::NewcMatrixRectPointF(const pw::Ref<paintwell::cRectF>& RECT,
                                                      const pw::Ref<paintwell::cPointF>& Pt)
{
    // Rectangle and point are both float objects here. NewcMatrixRectPoint is the same pairing
    // with the integer classes.
    return made<cMatrix>([&](cMatrix& o) { o.CreateRectPointF(RECT, Pt); });
}

pw::Ref<cMatrix> cGDIPlusGlobal::NewcMatrixRectPoint(const pw::Ref<paintwell::cRect>& RECT,
                                                     const pw::Ref<paintwell::cPoint>& Pt)
{
    return made<cMatrix>([&](cMatrix& o) { o.CreateRectPoint(RECT, Pt); });
}

pw::Ref<cMatrix> cGDIPlusGlobal::NewcMatrixRectPointFN(const RECTF& RECT, const pw::Variant& Pt)
{
    // The rectangle is a plain struct but Pt is a Variant, so the form in which the point data
    // comes is not fixed by this signature; CreateRectPointFN has to read it.
    return made<cMatrix>([&](cMatrix& o) { o.CreateRectPointFN(RECT, Pt); });
}

// The type can stand unqualified here because a parameter's name hides the type only after the
// parameter has been declared. A further parameter of this type, later in the list, would have to
// be written paintwell::RECT.
pw::Ref<cMatrix> cGDIPlusGlobal::NewcMatrixRectPointN(const RECT& RECT, const pw::Variant& Pt)
{
    return made<cMatrix>([&](cMatrix& o) { o.CreateRectPointN(RECT, Pt); });
}

pw::Ref<cPathGradientBrush> cGDIPlusGlobal::NewcPathGradientBrush(const pw::Ref<cGraphicsPath>& path)
{
    // The path object is passed on as it is, null included. NewcPathGradientBrushN takes the same
    // object but reduces it to its handle first.
    return made<cPathGradientBrush>([&](cPathGradientBrush& o) { o.Create(path); });
}

pw::Ref<cPathGradientBrush> cGDIPlusGlobal::NewcPathGradientBrushN(const pw::Ref<cGraphicsPath>& lGraphicsPath)
{
    // Despite the N, the parameter is an object and not a number. It is unwrapped here, with a
    // null reference becoming handle 0 instead of a null dereference.
    return made<cPathGradientBrush>(
        [&](cPathGradientBrush& o) { o.CreateN(lGraphicsPath ? lGraphicsPath->Native() : 0); });
}

pw::Ref<cPathGradientBrush> cGDIPlusGlobal::NewcPathGradientBrushPointF(const pw::Variant& uPoints, int32_t lCount,
                                                                        const pw::Variant& uWrapMode)
{
    // lCount is not compared here with the number of points that uPoints holds. A caller that
    // changes one has to think of the other.
    return made<cPathGradientBrush>([&](cPathGradientBrush& o) { o.CreatePointF(uPoints, lCount, uWrapMode); });
}

pw::Ref<cPathGradientBrush> cGDIPlusGlobal::NewcPathGradientBrushPoint(const pw::Variant& uPoints, int32_t lCount,
                                                                       const pw::Variant& uWrapMode)
{
    // The parameter types are the same in all four point forms, so a call to the wrong one
    // compiles. The method name alone decides which Create method reads uPoints.
    return made<cPathGradientBrush>([&](cPathGradientBrush& o) { o.CreatePoint(uPoints, lCount, uWrapMode); });
}

pw::Ref<cPathGradientBrush> cGDIPlusGlobal::NewcPathGradientBrushPointFN(const pw::Variant& uPoints, int32_t lCount,
                                                                         const pw::Variant& uWrapMode)
{
    return made<cPathGradientBrush>([&](cPathGradientBrush& o) { o.CreatePointFN(uPoints, lCount, uWrapMode); });
}

pw::Ref<cPathGradientBrush> cGDIPlusGlobal::NewcPathGradientBrushPointN(const pw::Variant& uPoints, int32_t lCount,
                                                                        const pw::Variant& uWrapMode)
{
    // The points stay in a Variant even in the N forms, where other N factories take structs or
    // numbers in their signatures.
    return made<cPathGradientBrush>([&](cPathGradientBrush& o) { o.CreatePointN(uPoints, lCount, uWrapMode); });
}

pw::Ref<cPen> cGDIPlusGlobal::NewcPenFromBrush(const pw::Ref<cBrush>& Brush, const pw::Variant& Width)
{
    // The width stays a Variant so far, which means that an omitted width can still be told from a
    // width of 0 inside CreateFromBrush.
    return made<cPen>([&](cPen& o) { o.CreateFromBrush(Brush, Width); });
}

pw::Ref<cPen> cGDIPlusGlobal::NewcPenFromBrushN(int32_t lBrush, const pw::Variant& Width)
{
    // This factory and NewcPenFromColorN take the same types, an int32_t and a Variant. Calling
    // the wrong one compiles and would have a brush handle read as a colour, or a colour as a
    // handle.
    return made<cPen>([&](cPen& o) { o.CreateFromBrushN(lBrush, Width); });
}

pw::Ref<cPen> cGDIPlusGlobal::NewcPenFromColor(const pw::Ref<paintwell::cColor>& Color, const pw::Variant& Width)
{
    // The colour is an object here; NewcPenFromColorN takes it as a packed number and so saves the
    // caller from making one.
    return made<cPen>([&](cPen& o) { o.CreateFromColor(Color, Width); });
}

pw::Ref<cPen> cGDIPlusGlobal::NewcPenFromColorN(int32_t Color, const pw::Variant& Width)
{
    return made<cPen>([&](cPen& o) { o.CreateFromColorN(Color, Width); });
}

pw::Ref<paintwell::cPoint> cGDIPlusGlobal::NewcPoint(int32_t X, int32_t Y)
{
    // This makes a new point at each call. The method cPoint without the New prefix returns
    // something else: the thread's shared cPointStatic helper.
    return made<paintwell::cPoint>([&](paintwell::cPoint& o) { o.Create(X, Y); });
}

pw::Ref<paintwell::cPoint> cGDIPlusGlobal::NewcPointFromCursorPos(const pw::Variant& lhWnd)
{
    // The window handle is a Variant, unlike the int32_t handles of the other factories, so a call
    // without a window can still be recognised in CreateFromCursorPos.
    return made<paintwell::cPoint>([&](paintwell::cPoint& o) { o.CreateFromCursorPos(lhWnd); });
}

pw::Ref<paintwell::cPoint> cGDIPlusGlobal::NewcPointFromPoint(const pw::Ref<paintwell::cPoint>& Pt)
{
    // The result is a second object: it and Pt are different references even where their
    // coordinates agree.
    return made<paintwell::cPoint>([&](paintwell::cPoint& o) { o.CreateFromPoint(Pt); });
}

pw::Ref<paintwell::cPoint> cGDIPlusGlobal::NewcPointFromSize(const pw::Ref<paintwell::cSize>& sz)
{
    return made<paintwell::cPoint>([&](paintwell::cPoint& o) { o.CreateFromSize(sz); });
}

pw::Ref<paintwell::cPoint> cGDIPlusGlobal::NewcPointFromType(const POINT& Pt)
{
    return made<paintwell::cPoint>([&](paintwell::cPoint& o) { o.CreateFromType(Pt); });
}

pw::Ref<paintwell::cPointF> cGDIPlusGlobal::NewcPointF(const pw::Variant& X, const pw::Variant& Y)
{
    // The coordinates are Variants, so a fraction gets as far as cPointF::Create. In NewcPoint the
    // parameters are int32_t, and a C++ caller's 2.7 would arrive as 2.
    return made<paintwell::cPointF>([&](paintwell::cPointF& o) { o.Create(X, Y); });
}

pw::Ref<paintwell::cPointF> cGDIPlusGlobal::NewcPointFFromPoint(const pw::Ref<paintwell::cPointF>& Pt)
{
    return made<paintwell::cPointF>([&](paintwell::cPointF& o) { o.CreateFromPoint(Pt); });
}

pw::Ref<paintwell::cPointF> cGDIPlusGlobal::NewcPointFFromSize(const pw::Ref<paintwell::cSizeF>& sz)
{
    // The source is a cSizeF, the float class; NewcPointFromSize takes the integer cSize. The two
    // classes are separate types, so they can't be mixed without a conversion.
    return made<paintwell::cPointF>([&](paintwell::cPointF& o) { o.CreateFromSize(sz); });
}

pw::Ref<paintwell::cPointF> cGDIPlusGlobal::NewcPointFFromType(const PointF& Pt)
{
    return made<paintwell::cPointF>([&](paintwell::cPointF& o) { o.CreateFromType(Pt); });
}

pw::Ref<paintwell::cRect> cGDIPlusGlobal::NewcRect(int32_t Left, int32_t Top, int32_t Width, int32_t Height)
{
    // The last two values are a width and a height, not a right and a bottom edge: a rectangle
    // from 10 to 30 across is given as Left 10 and Width 20.
    return made<paintwell::cRect>([&](paintwell::cRect& o) { o.Create(Left, Top, Width, Height); });
}

pw::Ref<paintwell::cRect> cGDIPlusGlobal::NewcRectFromPointSize(const pw::Ref<paintwell::cPoint>& Pt,
                                                                const pw::Ref<paintwell::cSize>& sz)
{
    // Position first, then extent, each as an object of the integer classes. Neither reference is
    // tested for null here.
    return made<paintwell::cRect>([&](paintwell::cRect& o) { o.CreateFromPointSize(Pt, sz); });
}

pw::Ref<paintwell::cRect> cGDIPlusGlobal::NewcRectFromType(const RECT& uR)
{
    return made<paintwell::cRect>([&](paintwell::cRect& o) { o.CreateFromType(uR); });
}

pw::Ref<paintwell::cRect> cGDIPlusGlobal::NewcRectFromGDIType(const RECT& uR)
{
    // The same struct type as in NewcRectFromType, led to a different Create method. The compiler
    // can't tell which was meant, so the caller has to know which of the two suits the values in
    // the struct. The float pair further down is split in the same way.
    return made<paintwell::cRect>([&](paintwell::cRect& o) { o.CreateFromGDIType(uR); });
}

pw::Ref<paintwell::cRect> cGDIPlusGlobal::NewcRectFromClient(int32_t lhWnd)
{
    // The method called is CreateFromClientRect, so the names do not match word for word; a search
    // for one will not find the other. NewcRectFromWindow and CreateFromWindowRect differ in the
    // same way.
    return made<paintwell::cRect>([&](paintwell::cRect& o) { o.CreateFromClientRect(lhWnd); });
}

pw::Ref<paintwell::cRect> cGDIPlusGlobal::NewcRectFromWindow(int32_t lhWnd)
{
    return made<paintwell::cRect>([&](paintwell::cRect& o) { o.CreateFromWindowRect(lhWnd); });
}

pw::Ref<paintwell::cRectF> cGDIPlusGlobal::NewcRectF(float Left, float Top, float Width, float Height)
{
    // Four floats in the same order as the integers of NewcRect, so a C++ call written for one
    // compiles for the other, with the numbers converted.
    return made<paintwell::cRectF>([&](paintwell::cRectF& o) { o.Create(Left, Top, Width, Height); });
}

pw::Ref<paintwell::cRectF> cGDIPlusGlobal::NewcRectFFromPointSize(const pw::Ref<paintwell::cPointF>& Pt,
                                                                  const pw::Ref<paintwell::cSizeF>& sz)
{
    return made<paintwell::cRectF>([&](paintwell::cRectF& o) { o.CreateFromPointSize(Pt, sz); });
}

pw::Ref<paintwell::cRectF> cGDIPlusGlobal::NewcRectFFromType(const RECTF& uR)
{
    return made<paintwell::cRectF>([&](paintwell::cRectF& o) { o.CreateFromType(uR); });
}

pw::Ref<paintwell::cRectF> cGDIPlusGlobal::NewcRectFFromGDIType(const RECTF& uR)
{
    // CreateFromGDIType again differs from CreateFromType only by name at this level, as both take
    // a RECTF.
    return made<paintwell::cRectF>([&](paintwell::cRectF& o) { o.CreateFromGDIType(uR); });
}

pw::Ref<paintwell::cSize> cGDIPlusGlobal::NewcSize(int32_t Width, int32_t Height)
{
    return made<paintwell::cSize>([&](paintwell::cSize& o) { o.Create(Width, Height); });
}

pw::Ref<paintwell::cSize> cGDIPlusGlobal::NewcSizeFromSize(const pw::Ref<paintwell::cSize>& sz)
{
    return made<paintwell::cSize>([&](paintwell::cSize& o) { o.CreateFromSize(sz); });
}

pw::Ref<paintwell::cSize> cGDIPlusGlobal::NewcSizeFromType(const size& sz)
{
    return made<paintwell::cSize>([&](paintwell::cSize& o) { o.CreateFromType(sz); });
}

pw::Ref<paintwell::cSizeF> cGDIPlusGlobal::NewcSizeF(int32_t Width, int32_t Height)
{
    // Whole numbers come in although cSizeF::Create is given floats, so a fraction can't enter by
    // this route. A float holds every whole number up to 16,777,216 exactly; 16,777,217 would
    // arrive as 16,777,216.
    return made<paintwell::cSizeF>([&](paintwell::cSizeF& o) { o.Create(float(Width), float(Height)); });
}

pw::Ref<paintwell::cSizeF> cGDIPlusGlobal::NewcSizeFFromSize(const pw::Ref<paintwell::cSizeF>& sz)
{
    return made<paintwell::cSizeF>([&](paintwell::cSizeF& o) { o.CreateFromSize(sz); });
}

pw::Ref<paintwell::cSizeF> cGDIPlusGlobal::NewcSizeFFromType(const SIZEF& sz)
{
    // A SIZEF struct goes on without the int32_t step of NewcSizeF, so its values are not rounded
    // here.
    return made<paintwell::cSizeF>([&](paintwell::cSizeF& o) { o.CreateFromType(sz); });
}

pw::Ref<cGDIGraphics> cGDIPlusGlobal::NewcGDIGraphicsFromHDC(int32_t lhdc, int32_t lWidth, int32_t lHeight)
{
    // Context, width and height are all int32_t, and the sizes go on without a check for zero or
    // negative values.
    return made<cGDIGraphics>([&](cGDIGraphics& o) { o.CreateFromHDC(lhdc, lWidth, lHeight); });
}

pw::Ref<cGDIGraphics> cGDIPlusGlobal::NewcGDIGraphicsFromHDCCompatible(int32_t lhdc, int32_t lWidth, int32_t lHeight)
{
    // The signature equals that of NewcGDIGraphicsFromHDC. Which Create method runs is the whole
    // difference, so exchanging the two factories compiles.
    return made<cGDIGraphics>([&](cGDIGraphics& o) { o.CreateFromHDCCompatible(lhdc, lWidth, lHeight); });
}

pw::Ref<cGDIGraphics> cGDIPlusGlobal::NewcGDIGraphicsFromHWnd(int32_t lhWnd)
{
    return made<cGDIGraphics>([&](cGDIGraphics& o) { o.CreateFromHWnd(lhWnd); });
}

pw::Ref<cGDIGraphics> cGDIPlusGlobal::NewcGDIGraphicsFromSize(int32_t lW, int32_t lH)
{
    return made<cGDIGraphics>([&](cGDIGraphics& o) { o.CreateFromSize(lW, lH); });
}

pw::Ref<cGDIGraphics> cGDIPlusGlobal::NewcGDIGraphicsFromcGraphics(const pw::Ref<cGraphics>& oGr, int32_t lW,
                                                                   int32_t lH)
{
    // The source is a cGraphics while the result is a cGDIGraphics; the size has to be given
    // beside it as lW and lH.
    return made<cGDIGraphics>([&](cGDIGraphics& o) { o.CreateFromcGraphics(oGr, lW, lH); });
}

pw::Ref<cGDIGraphics> cGDIPlusGlobal::NewcGDIGraphicsFromSize2(int32_t lW, int32_t lH)
{
    // Same parameters as NewcGDIGraphicsFromSize but a different Create method. The two should not
    // be merged before CreateFromSize and CreateFromSize2 have been compared.
    return made<cGDIGraphics>([&](cGDIGraphics& o) { o.CreateFromSize2(lW, lH); });
}

pw::Ref<cGDIGraphics> cGDIPlusGlobal::NewcGDIGraphicsFromImage(const pw::Ref<pw::Picture>& oPic, const pw::Variant& X,
                                                               const pw::Variant& Y, const pw::Variant& Width,
                                                               const pw::Variant& Height)
{
    // The four Variants after the picture are position, then extent. None is read here, so any of
    // them may still be an omitted value when CreateFromImage gets it.
    return made<cGDIGraphics>([&](cGDIGraphics& o) { o.CreateFromImage(oPic, X, Y, Width, Height); });
}

pw::Ref<cGDIGraphics> cGDIPlusGlobal::NewcGDIGraphicsFromFile2(const QString& sFileName)
{
    return made<cGDIGraphics>([&](cGDIGraphics& o) { o.CreateFromFile2(sFileName); });
}

pw::Ref<cGDIGraphics> cGDIPlusGlobal::NewcGDIGraphicsImage2(const pw::Ref<pw::Picture>& oPic)
{
    // This factory's name has no From, although the method it runs is CreateFromImage2. The text
    // in memberTable follows the factory, so callers by name have to leave the word out as well.
    return made<cGDIGraphics>([&](cGDIGraphics& o) { o.CreateFromImage2(oPic); });
}

pw::Ref<cGDIBitmap> cGDIPlusGlobal::NewcGDIBitmapFromPicture(const pw::Ref<pw::Picture>& oPic, const pw::Variant& X,
                                                             const pw::Variant& Y, const pw::Variant& Width,
                                                             const pw::Variant& Height)
{
    // The parameters are those of NewcGDIGraphicsFromImage, but the result is a cGDIBitmap, not a
    // cGDIGraphics.
    return made<cGDIBitmap>([&](cGDIBitmap& o) { o.CreateFromPicture(oPic, X, Y, Width, Height); });
}

pw::Ref<cGDIBitmap> cGDIPlusGlobal::NewcGDIBitmapFromFile(const QString& FileName)
{
    // This route runs CreateFromFile, whereas NewImageFromFile with bUsePlus false runs
    // IImage_CreateFromFile on the same class. Whoever changes how files are loaded has both entry
    // points to look at.
    return made<cGDIBitmap>([&](cGDIBitmap& o) { o.CreateFromFile(FileName); });
}

pw::Ref<cGDIBitmap> cGDIPlusGlobal::NewcGDIBitmapFromStream(const pw::Ref<pw::SystemStream>& oStream)
{
    return made<cGDIBitmap>([&](cGDIBitmap& o) { o.CreateFromStream(oStream); });
}

pw::Ref<cGDIBitmap> cGDIPlusGlobal::NewcGDIBitmapFromStreamPlus(const pw::Ref<pw::SystemStream>& oStream)
{
    // Takes the same stream type as NewcGDIBitmapFromStream and returns the same class; only the
    // Create method differs.
    return made<cGDIBitmap>([&](cGDIBitmap& o) { o.CreateFromStreamPlus(oStream); });
}

pw::Ref<cGDIBitmap> cGDIPlusGlobal::NewcGDIBitmapFromBytes(const pw::Variant& bData)
{
    return made<cGDIBitmap>([&](cGDIBitmap& o) { o.CreateFromBytes(bData); });
}

pw::Ref<cGDIBitmap> cGDIPlusGlobal::NewcGDIBitmapFromBytes2(const pw::Variant& bData)
{
    // A second name for the method above. Because it calls that method and does not repeat the
    // made call, a change there reaches callers of both names.
    return NewcGDIBitmapFromBytes(bData);
}

pw::Ref<cGDIBitmap> cGDIPlusGlobal::NewcGDIBitmapFromGrpaphics(const pw::Ref<cGDIGraphics>& target)
{
    // The target is a cGDIGraphics here, while NewcBitmapFromGrpaphics takes a cGraphics together
    // with a width and a height.
    return made<cGDIBitmap>([&](cGDIBitmap& o) { o.CreateFromGrpaphics(target); });
}

pw::Ref<cGDIPen> cGDIPlusGlobal::NewcGDIPen(const pw::Variant& lPenStyle, const pw::Variant& crColor,
                                            const pw::Variant& lWidth)
{
    // Style, colour and width are three Variants in a row, so only their order tells them apart,
    // and any of them may be an omitted value that Create has to deal with.
    return made<cGDIPen>([&](cGDIPen& o) { o.Create(lPenStyle, crColor, lWidth); });
}

pw::Ref<cGDISolidBrush> cGDIPlusGlobal::NewcGDISolidBrush(int32_t Color)
{
    return made<cGDISolidBrush>([&](cGDISolidBrush& o) { o.Create(Color); });
}

pw::Ref<cStringFormat> cGDIPlusGlobal::NewcStringFormat(const pw::Variant& FormatFlags, const pw::Variant& language)
{
    return made<cStringFormat>([&](cStringFormat& o) { o.Create(FormatFlags, language); });
}

pw::Ref<cStringFormat> cGDIPlusGlobal::NewcStringFormatFromStringFormat(const pw::Ref<cStringFormat>& format)
{
    // The existing format is handed over as a reference and the result is an object of its own, so
    // the caller ends up with two cStringFormat objects.
    return made<cStringFormat>([&](cStringFormat& o) { o.CreateFromStringFormat(format); });
}

pw::Ref<cStringFormat> cGDIPlusGlobal::NewcStringFormatFromStringFormatN(int32_t format)
{
    // Takes a handle number where NewcStringFormatFromStringFormat takes the object, so no
    // reference to the source format passes through this call.
    return made<cStringFormat>([&](cStringFormat& o) { o.CreateFromStringFormatN(format); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrush(const pw::Ref<paintwell::cImage>& Image,
                                                        const pw::Variant& uWrapMode)
{
    // The wrap mode is a Variant in this factory and in NewcTextureBrushN, but an int32_t in the
    // size and rectangle forms below, where it therefore can't arrive as an omitted Variant.
    return made<cTextureBrush>([&](cTextureBrush& o) { o.Create(Image, uWrapMode); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushN(int32_t Image, const pw::Variant& uWrapMode)
{
    return made<cTextureBrush>([&](cTextureBrush& o) { o.CreateN(Image, uWrapMode); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushSizeF(const pw::Ref<paintwell::cImage>& Image, int32_t uWrapMode,
                                                             float dstX, float dstY, float dstWidth, float dstHeight)
{
    // The four floats are position, then size, in the order Create expects; they follow the wrap
    // mode.
    return made<cTextureBrush>(
        [&](cTextureBrush& o) { o.CreateSizeF(Image, uWrapMode, dstX, dstY, dstWidth, dstHeight); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushSizeFN(int32_t Image, int32_t uWrapMode, float dstX, float dstY,
                                                              float dstWidth, float dstHeight)
{
    return made<cTextureBrush>(
        [&](cTextureBrush& o) { o.CreateSizeFN(Image, uWrapMode, dstX, dstY, dstWidth, dstHeight); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushSize(const pw::Ref<paintwell::cImage>& Image, int32_t uWrapMode,
                                                            int32_t dstX, int32_t dstY, int32_t dstWidth,
                                                            int32_t dstHeight)
{
    return made<cTextureBrush>(
        [&](cTextureBrush& o) { o.CreateSize(Image, uWrapMode, dstX, dstY, dstWidth, dstHeight); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushSizeN(int32_t Image, int32_t uWrapMode, int32_t dstX,
                                                             int32_t dstY, int32_t dstWidth, int32_t dstHeight)
{
    // Six int32_t values in a row: image handle, wrap mode, x, y, width, height. Any exchange
    // among them compiles, so a call deserves a look at the order.
    return made<cTextureBrush>(
        [&](cTextureBrush& o) { o.CreateSizeN(Image, uWrapMode, dstX, dstY, dstWidth, dstHeight); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushRectF(const pw::Ref<paintwell::cImage>& Image, int32_t uWrapMode,
                                                             const pw::Ref<paintwell::cRectF>& dstRect)
{
    // One rectangle object stands where NewcTextureBrushSizeF has four separate floats; image and
    // wrap mode keep their places.
    return made<cTextureBrush>([&](cTextureBrush& o) { o.CreateRectF(Image, uWrapMode, dstRect); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushRectFN(int32_t Image, int32_t uWrapMode, const RECTF& dstRect)
{
    return made<cTextureBrush>([&](cTextureBrush& o) { o.CreateRectFN(Image, uWrapMode, dstRect); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushRect(const pw::Ref<paintwell::cImage>& Image, int32_t uWrapMode,
                                                            const pw::Ref<paintwell::cRect>& dstRect)
{
    return made<cTextureBrush>([&](cTextureBrush& o) { o.CreateRect(Image, uWrapMode, dstRect); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushRectN(int32_t Image, int32_t uWrapMode,
                                                             const paintwell::RECT& dstRect)
{
    // The struct form of NewcTextureBrushRect: a handle in place of the image object and a RECT in
    // place of the cRect, with no null reference possible.
    return made<cTextureBrush>([&](cTextureBrush& o) { o.CreateRectN(Image, uWrapMode, dstRect); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushImageAttributesF(const pw::Ref<paintwell::cImage>& Image,
                                                                        const pw::Ref<paintwell::cRectF>& dstRect,
                                                                        const pw::Variant& imageAttributes)
{
    // The forms with image attributes have no wrap mode parameter: the rectangle comes straight
    // after the image, and the attributes follow as a Variant that is passed on unread.
    return made<cTextureBrush>([&](cTextureBrush& o) { o.CreateImageAttributesF(Image, dstRect, imageAttributes); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushImageAttributesFN(int32_t Image, const RECTF& dstRect,
                                                                         const pw::Variant& imageAttributes)
{
    // Image and rectangle are plain values here, but the attributes remain a Variant as in the
    // object form, so the N does not extend to that argument.
    return made<cTextureBrush>([&](cTextureBrush& o) { o.CreateImageAttributesFN(Image, dstRect, imageAttributes); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushImageAttributes(const pw::Ref<paintwell::cImage>& Image,
                                                                       const pw::Ref<paintwell::cRect>& dstRect,
                                                                       const pw::Variant& imageAttributes)
{
    return made<cTextureBrush>([&](cTextureBrush& o) { o.CreateImageAttributes(Image, dstRect, imageAttributes); });
}

pw::Ref<cTextureBrush> cGDIPlusGlobal::NewcTextureBrushImageAttributesN(int32_t Image, const paintwell::RECT& dstRect,
                                                                        const pw::Variant& imageAttributes)
{
    return made<cTextureBrush>([&](cTextureBrush& o) { o.CreateImageAttributesN(Image, dstRect, imageAttributes); });
}

pw::Ref<cSolidBrush> cGDIPlusGlobal::NewcSolidBrush(const pw::Ref<paintwell::cColor>& Color)
{
    // The colour is given as an object; NewcSolidBrushN takes the packed number and goes to
    // CreateN instead of Create.
    return made<cSolidBrush>([&](cSolidBrush& o) { o.Create(Color); });
}

pw::Ref<cSolidBrush> cGDIPlusGlobal::NewcSolidBrushN(int32_t Color)
{
    return made<cSolidBrush>([&](cSolidBrush& o) { o.CreateN(Color); });
}

// Each of these getters names one slot of SharedObjects, and shared fills it on first use.
// Repeated calls on one thread return the same object for as long as the slot is kept, so anything
// a caller changes in it is seen by the thread's other users.
pw::Ref<cRectStatic> cGDIPlusGlobal::cRect() { return shared(&ModuleState::SharedObjects::rect); }
pw::Ref<cRectFStatic> cGDIPlusGlobal::cRectF() { return shared(&ModuleState::SharedObjects::rectF); }
pw::Ref<cPointStatic> cGDIPlusGlobal::cPoint() { return shared(&ModuleState::SharedObjects::point); }
pw::Ref<cPointFStatic> cGDIPlusGlobal::cPointF() { return shared(&ModuleState::SharedObjects::pointF); }
pw::Ref<cSizeStatic> cGDIPlusGlobal::cSize() { return shared(&ModuleState::SharedObjects::size); }
pw::Ref<cSizeFStatic> cGDIPlusGlobal::cSizeF() { return shared(&ModuleState::SharedObjects::sizeF); }
// The one getter whose class is also made by the NewcColor factories. This object is shared within
// the thread, so a caller who wants a colour of its own should take a factory instead.
pw::Ref<paintwell::cColor> cGDIPlusGlobal::cColor() { return shared(&ModuleState::SharedObjects::color); }

// The paintwell:: prefix is needed in these four calls: without it the name would find the member
// itself, and the method would call itself without end.
bool cGDIPlusGlobal::MemoryMgrOnOff() const { return paintwell::MemoryMgrOnOff(); }
void cGDIPlusGlobal::LetMemoryMgrOnOff(bool value) { paintwell::LetMemoryMgrOnOff(value); }
int32_t cGDIPlusGlobal::MemoryMgrGetCount() const { return paintwell::MemoryMgrGetCount(); }
void cGDIPlusGlobal::MemoryMgrDisposeAll() { paintwell::MemoryMgrDisposeAll(); }

// The text is not examined here; how malformed text is answered is up to GUIDFromText.
Clsid cGDIPlusGlobal::GUIDFromString(const QString& sGuid) const { return mGDIPlus::GUIDFromText(sGuid); }

// Pairs each text name with a method pointer that member wraps into a callable entry. C++ does not
// check that text and method belong together, so a slip in one line shows only when that name is
// called. MemoryMgrOnOff occurs twice, once with get and once with let, which joins two methods
// into one readable and writable property.
const pw::MemberTable* cGDIPlusGlobal::memberTable() const
{
    using pw::bind::member;
    using G = cGDIPlusGlobal;
    // As a local static the table is built on the first call only, and C++ makes other threads
    // that arrive meanwhile wait for it. All objects of the class share it, so an entry can't
    // differ from one object to the next.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("GDIPlusInitialize", member(&G::GDIPlusInitialize))
            .method("GDIPlusTerminate", member(&G::GDIPlusTerminate))
            .method("NewcCachedBitmap", member(&G::NewcCachedBitmap))
            .method("NewcBitmapFromImage", member(&G::NewcBitmapFromImage))
            .method("NewcBitmapFromBITMAPINFO", member(&G::NewcBitmapFromBITMAPINFO))
            .method("NewcBitmapFromFile", member(&G::NewcBitmapFromFile))
            .method("NewcBitmapFromStream", member(&G::NewcBitmapFromStream))
            .method("NewcBitmapFromBytes", member(&G::NewcBitmapFromBytes))
            .method("NewcBitmapFromGrpaphics", member(&G::NewcBitmapFromGrpaphics))
            .method("NewcBitmapFromGrpaphicsN", member(&G::NewcBitmapFromGrpaphicsN))
            .method("NewcBitmapFromHBITMAP", member(&G::NewcBitmapFromHBITMAP))
            .method("NewcBitmapFromHICON", member(&G::NewcBitmapFromHICON))
            .method("NewcBitmapFromResource", member(&G::NewcBitmapFromResource))
            .method("NewcBitmapFromSizeFormat", member(&G::NewcBitmapFromSizeFormat))
            .method("NewcBitmapFromSizeFormatData", member(&G::NewcBitmapFromSizeFormatData))
            .method("NewcColorFromARGB", member(&G::NewcColorFromARGB))
            .method("NewcColorFromARGBColor", member(&G::NewcColorFromARGBColor))
            .method("NewcColorFromRGB", member(&G::NewcColorFromRGB))
            .method("NewcColorFromRGBColor", member(&G::NewcColorFromRGBColor))
            .method("NewcColorFromOLEColor", member(&G::NewcColorFromOLEColor))
            .method("NewcFont", member(&G::NewcFont))
            .method("NewcFontFromFamily", member(&G::NewcFontFromFamily))
            .method("NewcFontFromFamilyN", member(&G::NewcFontFromFamilyN))
            .method("NewcFontFromHDC", member(&G::NewcFontFromHDC))
            .method("NewcFontFromHFont", member(&G::NewcFontFromHFont))
            .method("NewcFontFromLogFontA", member(&G::NewcFontFromLogFontA))
            .method("NewcFontFromLogFontW", member(&G::NewcFontFromLogFontW))
            .method("NewcFontFamily", member(&G::NewcFontFamily))
            .method("NewcGDIGraphicsFromHDC", member(&G::NewcGDIGraphicsFromHDC))
            .method("NewcGDIGraphicsFromHDCCompatible", member(&G::NewcGDIGraphicsFromHDCCompatible))
            .method("NewcGDIGraphicsFromHWnd", member(&G::NewcGDIGraphicsFromHWnd))
            .method("NewcGDIGraphicsFromSize", member(&G::NewcGDIGraphicsFromSize))
            .method("NewcGDIGraphicsFromcGraphics", member(&G::NewcGDIGraphicsFromcGraphics))
            .method("NewcGDIGraphicsFromImage", member(&G::NewcGDIGraphicsFromImage))
            .method("NewcGDIGraphicsFromSize2", member(&G::NewcGDIGraphicsFromSize2))
            .method("NewcGDIGraphicsFromFile2", member(&G::NewcGDIGraphicsFromFile2))
            .method("NewcGDIGraphicsImage2", member(&G::NewcGDIGraphicsImage2))
            .method("NewcGDIBitmapFromPicture", member(&G::NewcGDIBitmapFromPicture))
            .method("NewcGDIBitmapFromFile", member(&G::NewcGDIBitmapFromFile))
            .method("NewcGDIBitmapFromStream", member(&G::NewcGDIBitmapFromStream))
            .method("NewcGDIBitmapFromStreamPlus", member(&G::NewcGDIBitmapFromStreamPlus))
            .method("NewcGDIBitmapFromBytes", member(&G::NewcGDIBitmapFromBytes))
            .method("NewcGDIBitmapFromBytes2", member(&G::NewcGDIBitmapFromBytes2))
            .method("NewcGDIBitmapFromGrpaphics", member(&G::NewcGDIBitmapFromGrpaphics))
            .method("NewcGDIPen", member(&G::NewcGDIPen))
            .method("NewcGDISolidBrush", member(&G::NewcGDISolidBrush))
            .method("NewcGraphicsFromHDC", member(&G::NewcGraphicsFromHDC))
            .method("NewcGraphicsFromHDCDevice", member(&G::NewcGraphicsFromHDCDevice))
            .method("NewcGraphicsFromHWnd", member(&G::NewcGraphicsFromHWnd))
            .method("NewcGraphicsFromImage", member(&G::NewcGraphicsFromImage))
            .method("NewcGraphicsFromImageN", member(&G::NewcGraphicsFromImageN))
            .method("NewcGraphicsPath", member(&G::NewcGraphicsPath))
            .method("NewcImageFromFile", member(&G::NewcImageFromFile))
            .method("NewImageFromFile", member(&G::NewImageFromFile))
            .method("NewImageFromBytes", member(&G::NewImageFromBytes))
            .method("NewcImageFromStream", member(&G::NewcImageFromStream))
            .method("NewcImageFromBytes", member(&G::NewcImageFromBytes))
            .method("NewcImageAttributes", member(&G::NewcImageAttributes))
            .method("NewcLinearGradientBrushF", member(&G::NewcLinearGradientBrushF))
            .method("NewcLinearGradientBrushFN", member(&G::NewcLinearGradientBrushFN))
            .method("NewcLinearGradientBrush", member(&G::NewcLinearGradientBrush))
            .method("NewcLinearGradientBrushN", member(&G::NewcLinearGradientBrushN))
            .method("NewcLinearGradientBrushRectF", member(&G::NewcLinearGradientBrushRectF))
            .method("NewcLinearGradientBrushRectFN", member(&G::NewcLinearGradientBrushRectFN))
            .method("NewcLinearGradientBrushRect", member(&G::NewcLinearGradientBrushRect))
            .method("NewcLinearGradientBrushRectN", member(&G::NewcLinearGradientBrushRectN))
            .method("NewcLinearGradientBrushRectWithAngleF", member(&G::NewcLinearGradientBrushRectWithAngleF))
            .method("NewcLinearGradientBrushRectWithAngleFN", member(&G::NewcLinearGradientBrushRectWithAngleFN))
            .method("NewcLinearGradientBrushRectWithAngle", member(&G::NewcLinearGradientBrushRectWithAngle))
            .method("NewcLinearGradientBrushRectWithAngleN", member(&G::NewcLinearGradientBrushRectWithAngleN))
            .method("NewcMatrix", member(&G::NewcMatrix))
            .method("NewcMatrix2", member(&G::NewcMatrix2))
            .method("NewcMatrixRectPointF", member(&G::NewcMatrixRectPointF))
            .method("NewcMatrixRectPoint", member(&G::NewcMatrixRectPoint))
            .method("NewcMatrixRectPointFN", member(&G::NewcMatrixRectPointFN))
            .method("NewcMatrixRectPointN", member(&G::NewcMatrixRectPointN))
            .method("NewcPathGradientBrush", member(&G::NewcPathGradientBrush))
            .method("NewcPathGradientBrushN", member(&G::NewcPathGradientBrushN))
            .method("NewcPathGradientBrushPointF", member(&G::NewcPathGradientBrushPointF))
            .method("NewcPathGradientBrushPoint", member(&G::NewcPathGradientBrushPoint))
            .method("NewcPathGradientBrushPointFN", member(&G::NewcPathGradientBrushPointFN))
            .method("NewcPathGradientBrushPointN", member(&G::NewcPathGradientBrushPointN))
            .method("NewcPenFromBrush", member(&G::NewcPenFromBrush))
            .method("NewcPenFromBrushN", member(&G::NewcPenFromBrushN))
            .method("NewcPenFromColor", member(&G::NewcPenFromColor))
            .method("NewcPenFromColorN", member(&G::NewcPenFromColorN))
            .method("NewcPoint", member(&G::NewcPoint))
            .method("NewcPointFromCursorPos", member(&G::NewcPointFromCursorPos))
            .method("NewcPointFromPoint", member(&G::NewcPointFromPoint))
            .method("NewcPointFromSize", member(&G::NewcPointFromSize))
            .method("NewcPointFromType", member(&G::NewcPointFromType))
            .method("NewcPointF", member(&G::NewcPointF))
            .method("NewcPointFFromPoint", member(&G::NewcPointFFromPoint))
            .method("NewcPointFFromSize", member(&G::NewcPointFFromSize))
            .method("NewcPointFFromType", member(&G::NewcPointFFromType))
            .method("NewcRect", member(&G::NewcRect))
            .method("NewcRectFromPointSize", member(&G::NewcRectFromPointSize))
            .method("NewcRectFromType", member(&G::NewcRectFromType))
            .method("NewcRectFromGDIType", member(&G::NewcRectFromGDIType))
            .method("NewcRectFromClient", member(&G::NewcRectFromClient))
            .method("NewcRectFromWindow", member(&G::NewcRectFromWindow))
            .method("NewcRectF", member(&G::NewcRectF))
            .method("NewcRectFFromPointSize", member(&G::NewcRectFFromPointSize))
            .method("NewcRectFFromType", member(&G::NewcRectFFromType))
            .method("NewcRectFFromGDIType", member(&G::NewcRectFFromGDIType))
            .method("NewcSize", member(&G::NewcSize))
            .method("NewcSizeFromSize", member(&G::NewcSizeFromSize))
            .method("NewcSizeFromType", member(&G::NewcSizeFromType))
            .method("NewcSizeF", member(&G::NewcSizeF))
            .method("NewcSizeFFromSize", member(&G::NewcSizeFFromSize))
            .method("NewcSizeFFromType", member(&G::NewcSizeFFromType))
            .method("NewcStringFormat", member(&G::NewcStringFormat))
            .method("NewcStringFormatFromStringFormat", member(&G::NewcStringFormatFromStringFormat))
            .method("NewcStringFormatFromStringFormatN", member(&G::NewcStringFormatFromStringFormatN))
            .method("NewcTextureBrush", member(&G::NewcTextureBrush))
            .method("NewcTextureBrushN", member(&G::NewcTextureBrushN))
            .method("NewcTextureBrushSizeF", member(&G::NewcTextureBrushSizeF))
            .method("NewcTextureBrushSizeFN", member(&G::NewcTextureBrushSizeFN))
            .method("NewcTextureBrushSize", member(&G::NewcTextureBrushSize))
            .method("NewcTextureBrushSizeN", member(&G::NewcTextureBrushSizeN))
            .method("NewcTextureBrushRectF", member(&G::NewcTextureBrushRectF))
            .method("NewcTextureBrushRectFN", member(&G::NewcTextureBrushRectFN))
            .method("NewcTextureBrushRect", member(&G::NewcTextureBrushRect))
            .method("NewcTextureBrushRectN", member(&G::NewcTextureBrushRectN))
            .method("NewcTextureBrushImageAttributesF", member(&G::NewcTextureBrushImageAttributesF))
            .method("NewcTextureBrushImageAttributesFN", member(&G::NewcTextureBrushImageAttributesFN))
            .method("NewcTextureBrushImageAttributes", member(&G::NewcTextureBrushImageAttributes))
            .method("NewcTextureBrushImageAttributesN", member(&G::NewcTextureBrushImageAttributesN))
            .method("NewcSolidBrush", member(&G::NewcSolidBrush))
            .method("NewcSolidBrushN", member(&G::NewcSolidBrushN))
            .method("cRect", member(&G::cRect))
            .method("cRectF", member(&G::cRectF))
            .method("cPoint", member(&G::cPoint))
            .method("cPointF", member(&G::cPointF))
            .method("cSize", member(&G::cSize))
            .method("cSizeF", member(&G::cSizeF))
            .method("cColor", member(&G::cColor))
            .get("MemoryMgrOnOff", member(&G::MemoryMgrOnOff))
            .let("MemoryMgrOnOff", member(&G::LetMemoryMgrOnOff))
            .method("MemoryMgrGetCount", member(&G::MemoryMgrGetCount))
            .method("MemoryMgrDisposeAll", member(&G::MemoryMgrDisposeAll))
            .method("GUIDFromString", member(&G::GUIDFromString)));
    // The address is handed out, so the table has to outlive this call; it refers to what
    // permanentTable returned, not to the temporary MemberTable chained above. The caller does not
    // own it.
    return &table;
}

}  // namespace paintwell
