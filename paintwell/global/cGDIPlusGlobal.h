/*
 * Gives callers one object from which the drawing library's wrappers are made, so that late-bound
 * code, which has no constructors to call, can reach them too. Call GDIPlusInitialize before a
 * factory that needs GDI+, and GDIPlusTerminate on the same thread once the wrappers are done
 * with. Many factories come twice: one takes wrapper objects by Ref, the other, often with N in
 * its name, bare handles, colour numbers or records. Apart from one font family, an argument that
 * may be left out is a Variant whose default is the missing marker, so that it differs from a
 * zero.
 */
#pragma once
// The library's application object: GDI+ start-up and shut-down, a factory
// for every class of the library, the thread's shared helper objects, the
// switches of the live-object tracker and a GUID parser. It keeps no state
// of its own. A factory makes a new object, calls the creator it names with
// its own arguments and returns the object whatever the creator answered:
// the caller learns of a failure from the object's status.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/Records.h"
#include "paintwell/gdiplus/ValueObject.h"
#include "platform/Picture.h"
#include "platform/SystemStream.h"

#include <QString>

namespace paintwell {

class cBitmap;
class cCachedBitmap;
class cBrush;
class cColor;
class cFont;
class cFontFamily;
class cGDIBitmap;
class cGDIGraphics;
class cGDIPen;
class cGDISolidBrush;
class cGraphics;
class cGraphicsPath;
class IImage;
class cImage;
class cImageAttributes;
class cLinearGradientBrush;
class cPathGradientBrush;
class cTextureBrush;
class cMatrix;
class cPen;
class cPoint;
class cPointF;
class cPointFStatic;
class cPointStatic;
class cRect;
class cRectF;
class cRectFStatic;
class cRectStatic;
class cSize;
class cSizeF;
class cSizeFStatic;
class cSizeStatic;
class cSolidBrush;
class cStringFormat;

// pw::Object is a virtual base, so a static_cast from Object& to this class does not compile.
// Members bound with pw::bind::member get here through objectAs, which needs no full dynamic_cast
// when the object is exactly of this class.
class PAINTWELL_API cGDIPlusGlobal : public virtual pw::Object {
public:
    // True when this thread has GDI+ started (a second call starts nothing).
    bool GDIPlusInitialize();
    // Ends this thread's start-up; without one, nothing. Live wrappers stay.
    void GDIPlusTerminate();

    // In GDI+ a cached bitmap is laid out for the device of the graphics it was made with. Draw it
    // on a graphics of the same kind, and make a new one after the display's colour format
    // changes.
    pw::Ref<cCachedBitmap> NewcCachedBitmap(const pw::Ref<cGraphics>& oGr, const pw::Ref<cImage>& oImg);

    pw::Ref<cBitmap> NewcBitmapFromImage(const pw::Ref<cImage>& oImg);
    pw::Ref<cBitmap> NewcBitmapFromBITMAPINFO(const pw::Variant& gdiBitmapInfo, const pw::Variant& gdiBitmapData);
    pw::Ref<cBitmap> NewcBitmapFromFile(const QString& FileName,
                                        const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    pw::Ref<cBitmap> NewcBitmapFromStream(const pw::Ref<pw::SystemStream>& oStream,
                                          const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    pw::Ref<cBitmap> NewcBitmapFromBytes(const pw::Variant& bData,
                                         const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    pw::Ref<cBitmap> NewcBitmapFromGrpaphics(int32_t Width, int32_t Height, const pw::Ref<cGraphics>& target);
    // Passes the graphics' handle; given no graphics, a bitmap holding nothing with status 2.
    pw::Ref<cBitmap> NewcBitmapFromGrpaphicsN(int32_t Width, int32_t Height, const pw::Ref<cGraphics>& targetGraphics);
    // Handles are plain int32_t in this interface. Such a number has no reference count and keeps
    // nothing alive: whoever owns the bitmap and the palette has to hold them at least until the
    // call returns.
    pw::Ref<cBitmap> NewcBitmapFromHBITMAP(int32_t hbm, int32_t hPal);
    pw::Ref<cBitmap> NewcBitmapFromHICON(int32_t hicon);
    pw::Ref<cBitmap> NewcBitmapFromResource(int32_t hInstance, const QString& bitmapName);
    pw::Ref<cBitmap> NewcBitmapFromSizeFormat(int32_t Width, int32_t Height,
                                              const pw::Variant& format = pw::Variant::missing());
    // The stride is the distance in bytes from one row to the next, and GDI+ wants a multiple of
    // 4. Example: a row of 5 pixels at 24 bits holds 15 bytes, so its stride is 16, not 15.
    pw::Ref<cBitmap> NewcBitmapFromSizeFormatData(int32_t Width, int32_t Height, int32_t stride,
                                                  const pw::Variant& Scan0,
                                                  const pw::Variant& format = pw::Variant::missing());

    // The type is written paintwell::cColor because the member function cColor() further down
    // hides the class name within this class. Each channel is a byte, and a C++ caller's int is
    // reduced modulo 256: 256 arrives as 0 and 300 as 44.
    pw::Ref<paintwell::cColor> NewcColorFromARGB(uint8_t Alpha, uint8_t Red, uint8_t Green, uint8_t Blue);
    // With alpha in the top byte, as in GDI+, a colour whose alpha is 128 or more is a negative
    // int32_t: opaque black, 0xFF000000, is -16777216. A negative value is therefore no sign of an
    // error.
    pw::Ref<paintwell::cColor> NewcColorFromARGBColor(int32_t Argb);
    pw::Ref<paintwell::cColor> NewcColorFromRGB(uint8_t Red, uint8_t Green, uint8_t Blue);
    pw::Ref<paintwell::cColor> NewcColorFromRGBColor(int32_t lRgb, const pw::Variant& bAlpha = pw::Variant::missing());
    // The colour inside a Variant, made by calling its creator by name.
    pw::Variant NewcColorFromOLEColor(int32_t lClr, const pw::Variant& Alpha = pw::Variant::missing());

    // Optional arguments go by position. To give a fontCollection and leave the unit out, pass
    // pw::Variant::missing() as the unit; a 0 there would be a value, not an omission.
    pw::Ref<cFont> NewcFont(const QString& familyName, float emSize, int32_t style,
                            const pw::Variant& unit = pw::Variant::missing(),
                            const pw::Variant& fontCollection = pw::Variant::missing());
    // The default for family counts for C++ calls only. Bound through pw::bind::member, a call
    // with two arguments raises 450, since callTyped fills gaps with the missing marker just for
    // Variant parameters and family is a Ref. Such a caller has to pass the first three.
    pw::Ref<cFont> NewcFontFromFamily(float emSize, int32_t style, const pw::Ref<cFontFamily>& family = {},
                                      const pw::Variant& unit = pw::Variant::missing());
    pw::Ref<cFont> NewcFontFromFamilyN(float emSize, int32_t style, int32_t family,
                                       const pw::Variant& unit = pw::Variant::missing());
    // GDI+ takes the font that is selected into the device context at this moment, so select it
    // before the call.
    pw::Ref<cFont> NewcFontFromHDC(int32_t hdc);
    pw::Ref<cFont> NewcFontFromHFont(int32_t hdc, int32_t hfont);
    pw::Ref<cFont> NewcFontFromLogFontA(int32_t hdc, const LOGFONTA& lf);
    pw::Ref<cFont> NewcFontFromLogFontW(int32_t hdc, const LOGFONTW& lf);
    pw::Ref<cFontFamily> NewcFontFamily(const QString& name,
                                        const pw::Variant& fontCollection = pw::Variant::missing());

    pw::Ref<cGDIGraphics> NewcGDIGraphicsFromHDC(int32_t lhdc, int32_t lWidth, int32_t lHeight);
    pw::Ref<cGDIGraphics> NewcGDIGraphicsFromHDCCompatible(int32_t lhdc, int32_t lWidth, int32_t lHeight);
    pw::Ref<cGDIGraphics> NewcGDIGraphicsFromHWnd(int32_t lhWnd);
    pw::Ref<cGDIGraphics> NewcGDIGraphicsFromSize(int32_t lW, int32_t lH);
    pw::Ref<cGDIGraphics> NewcGDIGraphicsFromcGraphics(const pw::Ref<cGraphics>& oGr, int32_t lW, int32_t lH);
    // Each of the four arguments after the picture can be left out separately. An omitted Width
    // goes on as the missing marker, which the creator can tell from a Width of 0.
    pw::Ref<cGDIGraphics> NewcGDIGraphicsFromImage(const pw::Ref<pw::Picture>& oPic,
                                                   const pw::Variant& X = pw::Variant::missing(),
                                                   const pw::Variant& Y = pw::Variant::missing(),
                                                   const pw::Variant& Width = pw::Variant::missing(),
                                                   const pw::Variant& Height = pw::Variant::missing());
    pw::Ref<cGDIGraphics> NewcGDIGraphicsFromSize2(int32_t lW, int32_t lH);
    pw::Ref<cGDIGraphics> NewcGDIGraphicsFromFile2(const QString& sFileName);
    pw::Ref<cGDIGraphics> NewcGDIGraphicsImage2(const pw::Ref<pw::Picture>& oPic);
    pw::Ref<cGDIBitmap> NewcGDIBitmapFromPicture(const pw::Ref<pw::Picture>& oPic,
                                                 const pw::Variant& X = pw::Variant::missing(),
                                                 const pw::Variant& Y = pw::Variant::missing(),
                                                 const pw::Variant& Width = pw::Variant::missing(),
                                                 const pw::Variant& Height = pw::Variant::missing());
    pw::Ref<cGDIBitmap> NewcGDIBitmapFromFile(const QString& FileName);
    pw::Ref<cGDIBitmap> NewcGDIBitmapFromStream(const pw::Ref<pw::SystemStream>& oStream);
    pw::Ref<cGDIBitmap> NewcGDIBitmapFromStreamPlus(const pw::Ref<pw::SystemStream>& oStream);
    pw::Ref<cGDIBitmap> NewcGDIBitmapFromBytes(const pw::Variant& bData);
    // CreateFromBytes, as NewcGDIBitmapFromBytes.
    pw::Ref<cGDIBitmap> NewcGDIBitmapFromBytes2(const pw::Variant& bData);
    pw::Ref<cGDIBitmap> NewcGDIBitmapFromGrpaphics(const pw::Ref<cGDIGraphics>& target);
    pw::Ref<cGDIPen> NewcGDIPen(const pw::Variant& lPenStyle = pw::Variant::missing(),
                                const pw::Variant& crColor = pw::Variant::missing(),
                                const pw::Variant& lWidth = pw::Variant::missing());
    pw::Ref<cGDISolidBrush> NewcGDISolidBrush(int32_t Color);

    pw::Ref<cGraphics> NewcGraphicsFromHDC(int32_t lhdc);
    pw::Ref<cGraphics> NewcGraphicsFromHDCDevice(int32_t lhdc, int32_t hDevice);
    pw::Ref<cGraphics> NewcGraphicsFromHWnd(int32_t lhWnd);
    // In GDI+, drawing on the result changes the image itself. GDI+ makes no graphics for a bitmap
    // with an indexed pixel format, so look at the status before drawing.
    pw::Ref<cGraphics> NewcGraphicsFromImage(const pw::Ref<cImage>& Image);
    pw::Ref<cGraphics> NewcGraphicsFromImageN(int32_t Image);
    pw::Ref<cGraphicsPath> NewcGraphicsPath(const pw::Variant& uFillMode = pw::Variant::missing());

    pw::Ref<cImage> NewcImageFromFile(const QString& FileName,
                                      const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    // A cImage when bUsePlus is true, else a cGDIBitmap.
    pw::Ref<IImage> NewImageFromFile(const QString& FileName, bool bUsePlus);
    // The return type is the shared interface because bUsePlus is known only at run time. A caller
    // who needs the members of one class casts with pw::refCast and tests the result, which is
    // empty for an object of another class.
    pw::Ref<IImage> NewImageFromBytes(const pw::Variant& bData, bool bUsePlus);
    pw::Ref<cImage> NewcImageFromStream(const pw::Ref<pw::SystemStream>& oStream,
                                        const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());
    pw::Ref<cImage> NewcImageFromBytes(const pw::Variant& bData,
                                       const pw::Variant& useEmbeddedColorManagement = pw::Variant::missing());

    pw::Ref<cImageAttributes> NewcImageAttributes();

    // GDI+ needs two different points here, as the line between them gives the gradient its
    // direction and length.
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushF(const pw::Ref<paintwell::cPointF>& pt1,
                                                           const pw::Ref<paintwell::cPointF>& Point2,
                                                           const pw::Ref<paintwell::cColor>& clr1,
                                                           const pw::Ref<paintwell::cColor>& clr2,
                                                           const pw::Variant& lWrapMode = pw::Variant::missing());
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushFN(const PointF& pt1, const PointF& Point2, int32_t clr1,
                                                            int32_t clr2,
                                                            const pw::Variant& lWrapMode = pw::Variant::missing());
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrush(const pw::Ref<paintwell::cPoint>& pt1,
                                                          const pw::Ref<paintwell::cPoint>& Point2,
                                                          const pw::Ref<paintwell::cColor>& clr1,
                                                          const pw::Ref<paintwell::cColor>& clr2,
                                                          const pw::Variant& lWrapMode = pw::Variant::missing());
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushN(const POINT& pt1, const POINT& pt2, int32_t clr1,
                                                           int32_t clr2,
                                                           const pw::Variant& lWrapMode = pw::Variant::missing());
    // lWrapMode comes before uMode. To give uMode alone, pass pw::Variant::missing() fourth and
    // the mode fifth; both are Variants, so the compiler does not notice when they are swapped.
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushRectF(const pw::Ref<paintwell::cRectF>& RECT,
                                                               const pw::Ref<paintwell::cColor>& clr1,
                                                               const pw::Ref<paintwell::cColor>& clr2,
                                                               const pw::Variant& lWrapMode = pw::Variant::missing(),
                                                               const pw::Variant& uMode = pw::Variant::missing());
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushRectFN(const RECTF& RECT, int32_t color1, int32_t color2,
                                                                const pw::Variant& lWrapMode = pw::Variant::missing(),
                                                                const pw::Variant& uMode = pw::Variant::missing());
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushRect(const pw::Ref<paintwell::cRect>& RECT,
                                                              const pw::Ref<paintwell::cColor>& clr1,
                                                              const pw::Ref<paintwell::cColor>& clr2,
                                                              const pw::Variant& lWrapMode = pw::Variant::missing(),
                                                              const pw::Variant& uMode = pw::Variant::missing());
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushRectN(const paintwell::RECT& RECT, int32_t color1,
                                                               int32_t color2,
                                                               const pw::Variant& lWrapMode = pw::Variant::missing(),
                                                               const pw::Variant& uMode = pw::Variant::missing());
    // GDI+ measures the angle in degrees clockwise from the x axis: 0 runs from left to right, 90
    // from top to bottom. Mind the order of the options: lWrapMode stands sixth here, after
    // isAngleScalable, while the rectangle forms without an angle have it fourth.
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushRectWithAngleF(
        const pw::Ref<paintwell::cRectF>& RECT, const pw::Ref<paintwell::cColor>& clr1,
        const pw::Ref<paintwell::cColor>& clr2, float angle,
        const pw::Variant& isAngleScalable = pw::Variant::missing(),
        const pw::Variant& lWrapMode = pw::Variant::missing());
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushRectWithAngleFN(
        const RECTF& RECT, int32_t color1, int32_t color2, float angle,
        const pw::Variant& isAngleScalable = pw::Variant::missing(),
        const pw::Variant& lWrapMode = pw::Variant::missing());
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushRectWithAngle(
        const pw::Ref<paintwell::cRect>& RECT, const pw::Ref<paintwell::cColor>& clr1,
        const pw::Ref<paintwell::cColor>& clr2, float angle,
        const pw::Variant& isAngleScalable = pw::Variant::missing(),
        const pw::Variant& lWrapMode = pw::Variant::missing());
    pw::Ref<cLinearGradientBrush> NewcLinearGradientBrushRectWithAngleN(
        const paintwell::RECT& RECT, int32_t color1, int32_t color2, float angle,
        const pw::Variant& isAngleScalable = pw::Variant::missing(),
        const pw::Variant& lWrapMode = pw::Variant::missing());

    pw::Ref<cMatrix> NewcMatrix();
    // GDI+ multiplies the point as a row, so x becomes m11*x + m21*y + dx and y becomes m12*x +
    // m22*y + dy. Example: with 2, 0, 0, 3, 10, 20 the point (1, 1) goes to (12, 23).
    pw::Ref<cMatrix> NewcMatrix2(float m11, float m12, float m21, float m22, float dx, float dy);
    pw::Ref<cMatrix> NewcMatrixRectPointF(const pw::Ref<paintwell::cRectF>& RECT,
                                          const pw::Ref<paintwell::cPointF>& Pt);
    pw::Ref<cMatrix> NewcMatrixRectPoint(const pw::Ref<paintwell::cRect>& RECT, const pw::Ref<paintwell::cPoint>& Pt);
    pw::Ref<cMatrix> NewcMatrixRectPointFN(const RECTF& RECT, const pw::Variant& Pt);
    pw::Ref<cMatrix> NewcMatrixRectPointN(const RECT& RECT, const pw::Variant& Pt);

    pw::Ref<cPathGradientBrush> NewcPathGradientBrush(const pw::Ref<cGraphicsPath>& path);
    // Given no path, the new brush holds nothing and answers 2.
    pw::Ref<cPathGradientBrush> NewcPathGradientBrushN(const pw::Ref<cGraphicsPath>& lGraphicsPath);
    // lCount stands apart from uPoints, and nothing in the signature ties the two together. It
    // must not exceed the number of points uPoints really holds: with 4 points, at most 4.
    pw::Ref<cPathGradientBrush> NewcPathGradientBrushPointF(const pw::Variant& uPoints, int32_t lCount,
                                                            const pw::Variant& uWrapMode = pw::Variant::missing());
    pw::Ref<cPathGradientBrush> NewcPathGradientBrushPoint(const pw::Variant& uPoints, int32_t lCount,
                                                           const pw::Variant& uWrapMode = pw::Variant::missing());
    // Has the same parameters as the other three point factories of this brush, so picking the
    // wrong one compiles and shows up at run time at the earliest.
    pw::Ref<cPathGradientBrush> NewcPathGradientBrushPointFN(const pw::Variant& uPoints, int32_t lCount,
                                                             const pw::Variant& uWrapMode = pw::Variant::missing());
    pw::Ref<cPathGradientBrush> NewcPathGradientBrushPointN(const pw::Variant& uPoints, int32_t lCount,
                                                            const pw::Variant& uWrapMode = pw::Variant::missing());

    pw::Ref<cPen> NewcPenFromBrush(const pw::Ref<cBrush>& Brush, const pw::Variant& Width = pw::Variant::missing());
    // lBrush is a handle, yet the parameter types equal those of NewcPenFromColorN, so a colour
    // number passed here by mistake compiles.
    pw::Ref<cPen> NewcPenFromBrushN(int32_t lBrush, const pw::Variant& Width = pw::Variant::missing());
    pw::Ref<cPen> NewcPenFromColor(const pw::Ref<paintwell::cColor>& Color,
                                   const pw::Variant& Width = pw::Variant::missing());
    pw::Ref<cPen> NewcPenFromColorN(int32_t Color, const pw::Variant& Width = pw::Variant::missing());

    // Both coordinates are required here.
    pw::Ref<paintwell::cPoint> NewcPoint(int32_t X, int32_t Y);
    pw::Ref<paintwell::cPoint> NewcPointFromCursorPos(const pw::Variant& lhWnd = pw::Variant::missing());
    // Makes another object than Pt. Copying the Ref instead would leave both names on one point,
    // and a change through one would show through the other.
    pw::Ref<paintwell::cPoint> NewcPointFromPoint(const pw::Ref<paintwell::cPoint>& Pt);
    pw::Ref<paintwell::cPoint> NewcPointFromSize(const pw::Ref<paintwell::cSize>& sz);
    pw::Ref<paintwell::cPoint> NewcPointFromType(const POINT& Pt);
    // Both coordinates may be left out. Bound through pw::bind::member and called with one
    // argument, NewcPoint raises 450, as its Y is an int32_t, whereas this member runs and gets
    // the missing marker for Y.
    pw::Ref<paintwell::cPointF> NewcPointF(const pw::Variant& X = pw::Variant::missing(),
                                           const pw::Variant& Y = pw::Variant::missing());
    pw::Ref<paintwell::cPointF> NewcPointFFromPoint(const pw::Ref<paintwell::cPointF>& Pt);
    pw::Ref<paintwell::cPointF> NewcPointFFromSize(const pw::Ref<paintwell::cSizeF>& sz);
    pw::Ref<paintwell::cPointF> NewcPointFFromType(const PointF& Pt);

    pw::Ref<paintwell::cRect> NewcRect(int32_t Left, int32_t Top, int32_t Width, int32_t Height);
    pw::Ref<paintwell::cRect> NewcRectFromPointSize(const pw::Ref<paintwell::cPoint>& Pt,
                                                    const pw::Ref<paintwell::cSize>& sz);
    pw::Ref<paintwell::cRect> NewcRectFromType(const RECT& uR);
    // NewcRectFromType takes a RECT too, so the compiler cannot tell a caller who picked the wrong
    // one of the two.
    pw::Ref<paintwell::cRect> NewcRectFromGDIType(const RECT& uR);
    pw::Ref<paintwell::cRect> NewcRectFromClient(int32_t lhWnd);
    pw::Ref<paintwell::cRect> NewcRectFromWindow(int32_t lhWnd);
    pw::Ref<paintwell::cRectF> NewcRectF(float Left, float Top, float Width, float Height);
    pw::Ref<paintwell::cRectF> NewcRectFFromPointSize(const pw::Ref<paintwell::cPointF>& Pt,
                                                      const pw::Ref<paintwell::cSizeF>& sz);
    pw::Ref<paintwell::cRectF> NewcRectFFromType(const RECTF& uR);
    pw::Ref<paintwell::cRectF> NewcRectFFromGDIType(const RECTF& uR);

    pw::Ref<paintwell::cSize> NewcSize(int32_t Width, int32_t Height);
    pw::Ref<paintwell::cSize> NewcSizeFromSize(const pw::Ref<paintwell::cSize>& sz);
    pw::Ref<paintwell::cSize> NewcSizeFromType(const size& sz);
    // Integers, made singles.
    pw::Ref<paintwell::cSizeF> NewcSizeF(int32_t Width, int32_t Height);
    pw::Ref<paintwell::cSizeF> NewcSizeFFromSize(const pw::Ref<paintwell::cSizeF>& sz);
    // The record can carry fractions, which NewcSizeF cannot take: its parameters are int32_t, so
    // a C++ caller's 2.5 is cut to 2 before the factory sees it.
    pw::Ref<paintwell::cSizeF> NewcSizeFFromType(const SIZEF& sz);

    pw::Ref<cStringFormat> NewcStringFormat(const pw::Variant& FormatFlags = pw::Variant::missing(),
                                            const pw::Variant& language = pw::Variant::missing());
    pw::Ref<cStringFormat> NewcStringFormatFromStringFormat(const pw::Ref<cStringFormat>& format);
    pw::Ref<cStringFormat> NewcStringFormatFromStringFormatN(int32_t format);

    pw::Ref<cTextureBrush> NewcTextureBrush(const pw::Ref<paintwell::cImage>& Image,
                                            const pw::Variant& uWrapMode = pw::Variant::missing());
    pw::Ref<cTextureBrush> NewcTextureBrushN(int32_t Image, const pw::Variant& uWrapMode = pw::Variant::missing());
    // uWrapMode is required here, unlike in NewcTextureBrush. In GDI+ the four numbers pick the
    // part of the image used as the tile, and that part must stay inside the image: with an image
    // 64 wide, a dstX of 48 leaves a dstWidth of at most 16.
    pw::Ref<cTextureBrush> NewcTextureBrushSizeF(const pw::Ref<paintwell::cImage>& Image, int32_t uWrapMode, float dstX,
                                                 float dstY, float dstWidth, float dstHeight);
    pw::Ref<cTextureBrush> NewcTextureBrushSizeFN(int32_t Image, int32_t uWrapMode, float dstX, float dstY,
                                                  float dstWidth, float dstHeight);
    pw::Ref<cTextureBrush> NewcTextureBrushSize(const pw::Ref<paintwell::cImage>& Image, int32_t uWrapMode,
                                                int32_t dstX, int32_t dstY, int32_t dstWidth, int32_t dstHeight);
    pw::Ref<cTextureBrush> NewcTextureBrushSizeN(int32_t Image, int32_t uWrapMode, int32_t dstX, int32_t dstY,
                                                 int32_t dstWidth, int32_t dstHeight);
    pw::Ref<cTextureBrush> NewcTextureBrushRectF(const pw::Ref<paintwell::cImage>& Image, int32_t uWrapMode,
                                                 const pw::Ref<paintwell::cRectF>& dstRect);
    pw::Ref<cTextureBrush> NewcTextureBrushRectFN(int32_t Image, int32_t uWrapMode, const RECTF& dstRect);
    pw::Ref<cTextureBrush> NewcTextureBrushRect(const pw::Ref<paintwell::cImage>& Image, int32_t uWrapMode,
                                                const pw::Ref<paintwell::cRect>& dstRect);
    pw::Ref<cTextureBrush> NewcTextureBrushRectN(int32_t Image, int32_t uWrapMode, const paintwell::RECT& dstRect);
    pw::Ref<cTextureBrush> NewcTextureBrushImageAttributesF(
        const pw::Ref<paintwell::cImage>& Image, const pw::Ref<paintwell::cRectF>& dstRect,
        const pw::Variant& imageAttributes = pw::Variant::missing());
    pw::Ref<cTextureBrush> NewcTextureBrushImageAttributesFN(
        int32_t Image, const RECTF& dstRect, const pw::Variant& imageAttributes = pw::Variant::missing());
    pw::Ref<cTextureBrush> NewcTextureBrushImageAttributes(const pw::Ref<paintwell::cImage>& Image,
                                                           const pw::Ref<paintwell::cRect>& dstRect,
                                                           const pw::Variant& imageAttributes = pw::Variant::missing());
    pw::Ref<cTextureBrush> NewcTextureBrushImageAttributesN(
        int32_t Image, const paintwell::RECT& dstRect, const pw::Variant& imageAttributes = pw::Variant::missing());

    pw::Ref<cSolidBrush> NewcSolidBrush(const pw::Ref<paintwell::cColor>& Color);
    pw::Ref<cSolidBrush> NewcSolidBrushN(int32_t Color);

    // The thread's shared helper objects: made on first call, the same after.
    pw::Ref<cRectStatic> cRect();
    pw::Ref<cRectFStatic> cRectF();
    pw::Ref<cPointStatic> cPoint();
    pw::Ref<cPointFStatic> cPointF();
    pw::Ref<cSizeStatic> cSize();
    pw::Ref<cSizeFStatic> cSizeF();
    // Unlike the other helpers this is a cColor itself, not an object of a Static class. Whatever
    // is set on it shows for every holder on the thread, so code that wants a colour to keep calls
    // one of the NewcColor factories.
    pw::Ref<paintwell::cColor> cColor();

    // The switch lies outside this object, so making a second cGDIPlusGlobal does not give a fresh
    // one: on the same thread it reads the value set through the first.
    bool MemoryMgrOnOff() const;
    void LetMemoryMgrOnOff(bool value);
    int32_t MemoryMgrGetCount() const;
    // Takes no argument and so cannot empty the Refs that callers still hold. A Ref that is not
    // null afterwards says nothing about what its object still has.
    void MemoryMgrDisposeAll();
    // 16 zero bytes for a text that is no GUID.
    Clsid GUIDFromString(const QString& sGuid) const;

    // Serves the calls made by member name. pw::bind converts arguments by parameter type before
    // the member runs, so changing a signature above changes it for late-bound callers too: a
    // Variant turned into an int32_t, for instance, can no longer be left out. A table made with
    // pw::permanentTable is never destroyed, so a call while the process ends still finds it.
    const pw::MemberTable* memberTable() const override;
};

}  // namespace paintwell
