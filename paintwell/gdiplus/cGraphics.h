#pragma once
// A drawing surface: a GDI+ graphics on a DC, a window or an image, with
// its settings, its clip and the drawing members the layer library replays.
// Every member keeps the status of its call and answers it; a missing
// object argument gives 2 without a call. Rectangle records given to the
// clip and visibility members are read in edge form (left, top, right,
// bottom); those that receive clip bounds are filled in origin-size form.
//
// The graphics keeps the list of the cached bitmaps made for it (its
// BitmapCache, keyed by image handle, in the order they were made); it
// frees and detaches them all when its own handle goes. Native is the
// default member.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "paintwell/gdiplus/Records.h"
#include "platform/Variant.h"
#include "platform/graphics/GdipTypes.h"

#include <QString>

#include <optional>
#include <vector>

namespace paintwell {

class cBrush;
class cCachedBitmap;
class cColor;
class cFont;
class cGraphicsPath;
class cImage;
class cMatrix;
class cPen;
class cPoint;
class cPointF;
class cRect;
class cRectF;
class cSizeF;
class cStringFormat;

enum qoGpCompositingModeEnum : int32_t { qoGpCompositingModeSourceOver = 0, qoGpCompositingModeSourceCopy = 1 };
enum qoGpCompositingQualityEnum : int32_t {
    qoGpCQualityInvalid = -1,
    CompositingQualityDefault = 0,
    qoGpCQualityHighSpeed = 1,
    qoGpCQualityHighQuality = 2,
    qoGpCQualityGammaCorrected = 3,
    qoGpCQualityAssumeLinear = 4,
};
enum qoGpInterpolationModeEnum : int32_t {
    qoGpIModeInvalid = -1,
    qoGpIModeDefault = 0,
    qoGpIModeLowQuality = 1,
    qoGpIModeHighQuality = 2,
    qoGpIModeBilinear = 3,
    qoGpIModeBicubic = 4,
    qoGpIModeNearestNeighbor = 5,
    qoGpIModeHighQualityBilinear = 6,
    qoGpIModeHighQualityBicubic = 7,
};
enum qoGpPixelOffsetModeEnum : int32_t {
    qoGpPixelOffsetModeInvalid = -1,
    qoGpPixelOffsetModeDefault = 0,
    qoGpPixelOffsetModeHighSpeed = 1,
    qoGpPixelOffsetModeHighQuality = 2,
    qoGpPixelOffsetModeNone = 3,
    qoGpPixelOffsetModeHalf = 4,
};
enum qoGpSmoothingModeEnum : int32_t {
    qoGpSmoothingModeInvalid = -1,
    qoGpSmoothingModeDefault = 0,
    qoGpSmoothingModeHighSpeed = 1,
    qoGpSmoothingModeHighQuality = 2,
    qoGpSmoothingModeNone = 3,
    qoGpSmoothingModeAntiAlias = 4,
};
enum qoGpTextRenderingHintEnum : int32_t {
    qoGpTextRenderingHintSystemDefault = 0,
    qoGpTextRenderingHintSingleBitPerPixelGridFit = 1,
    qoGpTextRenderingHintSingleBitPerPixel = 2,
    qoGpTextRenderingHintAntiAliasGridFit = 3,
    qoGpTextRenderingHintAntiAlias = 4,
    qoGpTextRenderingHintClearTypeGridFit = 5,
};
enum qoGpUnitEnum : int32_t {
    qoUnitWorld = 0,
    qoUnitDisplay = 1,
    qoUnitPixel = 2,
    qoUnitPoint = 3,
    qoUnitInch = 4,
    qoUnitDocument = 5,
    qoUnitMillimeter = 6,
};
enum qoGpCombineModeEnum : int32_t {
    qoGpCombineModeReplace = 0,
    qoGpCombineModeIntersect = 1,
    qoGpCombineModeUnion = 2,
    qoGpCombineModeXor = 3,
    qoGpCombineModeExclude = 4,
    qoGpCombineModeComplement = 5,
};
// The second member is spelled with a capital P, as published.
enum qoGpFlushIntentionEnum : int32_t { qoGpFlushIntentionFlush = 0, qoGPFlushIntentionSync = 1 };
enum qoGpCoordinateSpaceEnum : int32_t {
    qoGpCoordinateSpaceWorld = 0,
    qoGpCoordinateSpacePage = 1,
    qoGpCoordinateSpaceDevice = 2,
};
enum qoGpFillModeEnum : int32_t { qoGpFMAlternate = 0, qoGpFMWinding = 1 };

class PAINTWELL_API cGraphics : public NativeWrapper {
public:
    cGraphics() : NativeWrapper(kClass) {}
    ~cGraphics() override;

    // The cached bitmap registered for the image, or a new one.
    pw::Ref<cCachedBitmap> CacheBitmap(const pw::Ref<cImage>& oImg);

    // Without a colour: transparent black.
    int32_t Clear(const pw::Variant& Color = pw::Variant::missing());
    int32_t ClearN(int32_t Color);
    // Shapes, each family in every form: F single coordinates, N a raw
    // tool handle and records, without either integer coordinates and
    // wrapper objects. Angles and tension are singles in every form. The
    // object forms check their tool (and first their point or rectangle
    // objects) and answer 2 without a call; N forms check nothing. A Rect…N
    // record is read in edge form; arrays hold points, or rectangles in
    // origin-size form, and lCount must lie between 1 and the elements
    // there are (else 2, as for an empty array or a missing element).
#define PAINTWELL_BOX_FORMS(Name, Tool, ...)                                                                  \
    int32_t Name##F(const pw::Ref<Tool>& tool, float X, float Y, float Width, float Height __VA_ARGS__);      \
    int32_t Name##FN(int32_t tool, float X, float Y, float Width, float Height __VA_ARGS__);                  \
    int32_t Name(const pw::Ref<Tool>& tool, int32_t X, int32_t Y, int32_t Width, int32_t Height __VA_ARGS__); \
    int32_t Name##N(int32_t tool, int32_t X, int32_t Y, int32_t Width, int32_t Height __VA_ARGS__);           \
    int32_t Name##RectF(const pw::Ref<Tool>& tool, const pw::Ref<cRectF>& RECT __VA_ARGS__);                  \
    int32_t Name##RectFN(int32_t tool, const RECTF& RECT __VA_ARGS__);                                        \
    int32_t Name##Rect(const pw::Ref<Tool>& tool, const pw::Ref<cRect>& RECT __VA_ARGS__);                    \
    int32_t Name##RectN(int32_t tool, const paintwell::RECT& RECT __VA_ARGS__);
    PAINTWELL_BOX_FORMS(DrawArc, cPen, , float startAngle, float sweepAngle)
    PAINTWELL_BOX_FORMS(DrawEllipse, cPen)
    PAINTWELL_BOX_FORMS(DrawPie, cPen, , float startAngle, float sweepAngle)
    PAINTWELL_BOX_FORMS(DrawRectangle, cPen)
    PAINTWELL_BOX_FORMS(FillEllipse, cBrush)
    PAINTWELL_BOX_FORMS(FillPie, cBrush, , float startAngle, float sweepAngle)
    PAINTWELL_BOX_FORMS(FillRectangle, cBrush)
#undef PAINTWELL_BOX_FORMS

    int32_t DrawBezierF(const pw::Ref<cPen>& pen, float X1, float Y1, float X2, float Y2, float x3, float y3, float x4,
                        float y4);
    int32_t DrawBezierFN(int32_t pen, float X1, float Y1, float X2, float Y2, float x3, float y3, float x4, float y4);
    int32_t DrawBezier(const pw::Ref<cPen>& pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t x3, int32_t y3,
                       int32_t x4, int32_t y4);
    int32_t DrawBezierN(int32_t pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t x3, int32_t y3, int32_t x4,
                        int32_t y4);
    int32_t DrawBezierPointF(const pw::Ref<cPen>& pen, const pw::Ref<cPointF>& pt1, const pw::Ref<cPointF>& pt2,
                             const pw::Ref<cPointF>& pt3, const pw::Ref<cPointF>& pt4);
    int32_t DrawBezierPointFN(int32_t pen, const PointF& pt1, const PointF& pt2, const PointF& pt3, const PointF& pt4);
    int32_t DrawBezierPoint(const pw::Ref<cPen>& pen, const pw::Ref<cPoint>& pt1, const pw::Ref<cPoint>& pt2,
                            const pw::Ref<cPoint>& pt3, const pw::Ref<cPoint>& pt4);
    int32_t DrawBezierPointN(int32_t pen, const POINT& pt1, const POINT& pt2, const POINT& pt3, const POINT& pt4);

    int32_t DrawLineF(const pw::Ref<cPen>& pen, float X1, float Y1, float X2, float Y2);
    int32_t DrawLineFN(int32_t pen, float X1, float Y1, float X2, float Y2);
    int32_t DrawLine(const pw::Ref<cPen>& pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    int32_t DrawLineN(int32_t pen, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
    int32_t DrawLinePointF(const pw::Ref<cPen>& pen, const pw::Ref<cPointF>& pt1, const pw::Ref<cPointF>& pt2);
    int32_t DrawLinePointFN(int32_t pen, const PointF& pt1, const PointF& pt2);
    int32_t DrawLinePoint(const pw::Ref<cPen>& pen, const pw::Ref<cPoint>& pt1, const pw::Ref<cPoint>& pt2);
    int32_t DrawLinePointN(int32_t pen, const POINT& pt1, const POINT& pt2);

    // Array families: F an array of cPointF (cRectF), FN of PointF (RECTF)
    // records, the bare name of cPoint (cRect), N of POINT (RECT) records.
#define PAINTWELL_ARRAY_FORMS(Name, Digit, Tool, Array, ...)                                                 \
    int32_t Name##F##Digit(const pw::Ref<Tool>& tool, const pw::Variant& Array, int32_t lCount __VA_ARGS__); \
    int32_t Name##FN##Digit(int32_t tool, const pw::Variant& Array, int32_t lCount __VA_ARGS__);             \
    int32_t Name##Digit(const pw::Ref<Tool>& tool, const pw::Variant& Array, int32_t lCount __VA_ARGS__);    \
    int32_t Name##N##Digit(int32_t tool, const pw::Variant& Array, int32_t lCount __VA_ARGS__);
    PAINTWELL_ARRAY_FORMS(DrawBeziersPoint, , cPen, uPoints)
    PAINTWELL_ARRAY_FORMS(DrawClosedCurve, , cPen, uPoints)
    PAINTWELL_ARRAY_FORMS(DrawClosedCurve, 2, cPen, uPoints, , float tension)
    PAINTWELL_ARRAY_FORMS(DrawCurve, , cPen, uPoints)
    PAINTWELL_ARRAY_FORMS(DrawCurve, 2, cPen, uPoints, , float tension)
    PAINTWELL_ARRAY_FORMS(DrawCurve, 3, cPen, uPoints, , int32_t Offset, int32_t numberOfSegments, float tension)
    PAINTWELL_ARRAY_FORMS(DrawLinesPoint, , cPen, uPoints)
    PAINTWELL_ARRAY_FORMS(DrawPolygon, , cPen, uPoints)
    PAINTWELL_ARRAY_FORMS(DrawRectanglesRect, , cPen, uRects)
    PAINTWELL_ARRAY_FORMS(FillClosedCurve, , cBrush, uPoints)
    // uFillMode required; tension 0.5 when left out.
    PAINTWELL_ARRAY_FORMS(FillClosedCurve, 2, cBrush, uPoints, , int32_t uFillMode,
                          const pw::Variant& tension = pw::Variant::missing())
    // uFillMode 0 (alternate) when left out.
    PAINTWELL_ARRAY_FORMS(FillPolygon, , cBrush, uPoints, , const pw::Variant& uFillMode = pw::Variant::missing())
    PAINTWELL_ARRAY_FORMS(FillRectanglesRect, , cBrush, uRects)
#undef PAINTWELL_ARRAY_FORMS

    // Paths: DrawPath passes 0 for a missing pen or path and the layer
    // answers 2; fillPath answers 2 without a call for a missing brush or
    // path.
    int32_t DrawPath(const pw::Ref<cPen>& pen, const pw::Ref<cGraphicsPath>& path);
    int32_t DrawPathN(int32_t pen, int32_t lGraphicsPath);
    int32_t fillPath(const pw::Ref<cBrush>& Brush, const pw::Ref<cGraphicsPath>& path);
    int32_t FillPathN(int32_t Brush, int32_t lGraphicsPath);

    int32_t DrawCachedBitmapV(const pw::Ref<cCachedBitmap>& oCachedBitmap, int32_t X, int32_t Y);

    // Images. A name ending in v takes the coordinates as values; without v
    // a point or rectangle object (with N a record, rectangles in edge form)
    // forwards to the v member. A missing image or rectangle object gives 2
    // without a call; a missing point object is (0, 0). Where a family says
    // so a size of exactly −1 is the image's own: the object's GetWidth or
    // GetHeight, or for a raw handle the layer's (an image it does not know
    // gives 2 without drawing). Point arrays hold cPointF/cPoint objects or
    // PointF/POINT records; lCount must be 3 or 4 (the parallelogram of the
    // first three) and lie within the array, else 2. Source units default
    // to pixels. Image attributes are a cImageAttributes or its handle (an
    // object of another class gives 2); the abort callback is never called.
#define PAINTWELL_VALUE_FORMS(Name, Coord, ...)                  \
    int32_t Name##Fv(const pw::Ref<cImage>& Image, __VA_ARGS__); \
    int32_t Name##FNv(int32_t Image, __VA_ARGS__);               \
    int32_t Name##v(const pw::Ref<cImage>& Image, __VA_ARGS__);  \
    int32_t Name##Nv(int32_t Image, __VA_ARGS__);
    // The image at its own size at (X, Y), 0 when left out.
    PAINTWELL_VALUE_FORMS(DrawImagePoint, , const pw::Variant& X = pw::Variant::missing(),
                          const pw::Variant& Y = pw::Variant::missing())
    // A width or height of exactly −1 (when left out) is the image's own.
    int32_t DrawImageRectFv(const pw::Ref<cImage>& Image, const pw::Variant& X = pw::Variant::missing(),
                            const pw::Variant& Y = pw::Variant::missing(),
                            const pw::Variant& Width = pw::Variant::missing(),
                            const pw::Variant& Height = pw::Variant::missing());
    int32_t DrawImageRectFNv(int32_t Image, const pw::Variant& X = pw::Variant::missing(),
                             const pw::Variant& Y = pw::Variant::missing(),
                             const pw::Variant& Width = pw::Variant::missing(),
                             const pw::Variant& Height = pw::Variant::missing());
    int32_t DrawImageRectv(const pw::Ref<cImage>& Image, const pw::Variant& X = pw::Variant::missing(),
                           const pw::Variant& Y = pw::Variant::missing(),
                           const pw::Variant& Width = pw::Variant::missing(),
                           const pw::Variant& Height = pw::Variant::missing());
    int32_t DrawImageRectNv(int32_t Image, const pw::Variant& X = pw::Variant::missing(),
                            const pw::Variant& Y = pw::Variant::missing(),
                            const pw::Variant& Width = pw::Variant::missing(),
                            const pw::Variant& Height = pw::Variant::missing());
    // The eight coordinates as given (no −1 rule), single precision end to
    // end in the F forms.
#define PAINTWELL_RECT_RECT_ARGS(T)                                                    \
    T dstX, T dstY, T dstWidth, T dstHeight, T srcx, T srcy, T srcwidth, T srcheight,  \
        const pw::Variant &srcUnit = pw::Variant::missing(),                           \
                          const pw::Variant &imageAttributes = pw::Variant::missing(), \
                          const pw::Variant &callback = pw::Variant::missing(),        \
                          const pw::Variant &callbackData = pw::Variant::missing()
    int32_t DrawImageRectRectFv(const pw::Ref<cImage>& Image, PAINTWELL_RECT_RECT_ARGS(float));
    int32_t DrawImageRectRectFNv(int32_t Image, PAINTWELL_RECT_RECT_ARGS(float));
    int32_t DrawImageRectRectv(const pw::Ref<cImage>& Image, PAINTWELL_RECT_RECT_ARGS(int32_t));
    int32_t DrawImageRectRectNv(int32_t Image, PAINTWELL_RECT_RECT_ARGS(int32_t));
#undef PAINTWELL_RECT_RECT_ARGS
#undef PAINTWELL_VALUE_FORMS

    int32_t DrawImagePointF(const pw::Ref<cImage>& Image, const pw::Ref<cPointF>& Pt = {});
    int32_t DrawImagePointFN(int32_t Image, const PointF& Pt);
    int32_t DrawImagePoint(const pw::Ref<cImage>& Image, const pw::Ref<cPoint>& Pt = {});
    int32_t DrawImagePointN(int32_t Image, const POINT& Pt);
    int32_t DrawImageRectF(const pw::Ref<cImage>& Image, const pw::Ref<cRectF>& RECT);
    int32_t DrawImageRectFN(int32_t Image, const RECTF& RECT);
    int32_t DrawImageRect(const pw::Ref<cImage>& Image, const pw::Ref<cRect>& RECT);
    int32_t DrawImageRectN(int32_t Image, const paintwell::RECT& RECT);
    // The source rectangle (sizes −1 when left out: the image's) into the
    // destination rectangle.
#define PAINTWELL_SOURCE_ARGS                                                                           \
    const pw::Variant &srcx = pw::Variant::missing(), const pw::Variant &srcy = pw::Variant::missing(), \
                      const pw::Variant &srcwidth = pw::Variant::missing(),                             \
                      const pw::Variant &srcheight = pw::Variant::missing(),                            \
                      const pw::Variant &srcUnit = pw::Variant::missing(),                              \
                      const pw::Variant &imageAttributes = pw::Variant::missing(),                      \
                      const pw::Variant &callback = pw::Variant::missing(),                             \
                      const pw::Variant &callbackData = pw::Variant::missing()
    int32_t DrawImageRectRectF(const pw::Ref<cImage>& Image, const pw::Ref<cRectF>& destRect, PAINTWELL_SOURCE_ARGS);
    int32_t DrawImageRectRectFN(int32_t Image, const RECTF& destRect, PAINTWELL_SOURCE_ARGS);
    int32_t DrawImageRectRect(const pw::Ref<cImage>& Image, const pw::Ref<cRect>& destRect, PAINTWELL_SOURCE_ARGS);
    int32_t DrawImageRectRectN(int32_t Image, const paintwell::RECT& destRect, PAINTWELL_SOURCE_ARGS);
    // The source rectangle onto the parallelogram of the points. In the F
    // forms a source size left out is 0 (and draws nothing: 2), −1 the
    // image's; the integer forms default to −1.
    int32_t DrawImagePointsRectF(const pw::Ref<cImage>& Image, const pw::Variant& destPoints, int32_t lCount,
                                 PAINTWELL_SOURCE_ARGS);
    int32_t DrawImagePointsRectFN(int32_t Image, const pw::Variant& destPoints, int32_t lCount, PAINTWELL_SOURCE_ARGS);
    int32_t DrawImagePointsRect(const pw::Ref<cImage>& Image, const pw::Variant& destPoints, int32_t lCount,
                                PAINTWELL_SOURCE_ARGS);
    int32_t DrawImagePointsRectN(int32_t Image, const pw::Variant& destPoints, int32_t lCount, PAINTWELL_SOURCE_ARGS);
#undef PAINTWELL_SOURCE_ARGS
    // The source rectangle (sizes −1 when left out) unscaled at (X, Y).
#define PAINTWELL_POINT_RECT_ARGS(T)                                                                              \
    T X, T Y, const pw::Variant &srcx = pw::Variant::missing(), const pw::Variant &srcy = pw::Variant::missing(), \
                                const pw::Variant &srcwidth = pw::Variant::missing(),                             \
                                const pw::Variant &srcheight = pw::Variant::missing(),                            \
                                const pw::Variant &uUnit = pw::Variant::missing()
    int32_t DrawImagePointRectF(const pw::Ref<cImage>& Image, PAINTWELL_POINT_RECT_ARGS(float));
    int32_t DrawImagePointRectFN(int32_t Image, PAINTWELL_POINT_RECT_ARGS(float));
    int32_t DrawImagePointRect(const pw::Ref<cImage>& Image, PAINTWELL_POINT_RECT_ARGS(int32_t));
    int32_t DrawImagePointRectN(int32_t Image, PAINTWELL_POINT_RECT_ARGS(int32_t));
#undef PAINTWELL_POINT_RECT_ARGS
    // The image mapped onto the parallelogram of the points.
    int32_t DrawImageAffineF(const pw::Ref<cImage>& Image, const pw::Variant& destPoints, int32_t lCount);
    int32_t DrawImageAffineFN(int32_t Image, const pw::Variant& destPoints, int32_t lCount);
    int32_t DrawImageAffine(const pw::Ref<cImage>& Image, const pw::Variant& destPoints, int32_t lCount);
    int32_t DrawImageAffineN(int32_t Image, const pw::Variant& destPoints, int32_t lCount);

    // Text. lLength −1 (when left out): the text up to its first zero
    // character; a length past the text gives 2. A missing font or brush
    // reaches the layer as handle 0 (2); a missing format is the default
    // format. Text from an origin is laid out in a box of size 0 at the
    // origin: no wrapping, no clip, and the alignments anchor there
    // (centred text centres on the origin). A missing origin object is
    // (0, 0); a missing layout rectangle gives 2.
    int32_t DrawStringF(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush,
                        const pw::Variant& originX = pw::Variant::missing(),
                        const pw::Variant& originY = pw::Variant::missing(),
                        const pw::Variant& lLength = pw::Variant::missing());
    int32_t DrawStringFN(const QString& sText, int32_t font, int32_t Brush,
                         const pw::Variant& originX = pw::Variant::missing(),
                         const pw::Variant& originY = pw::Variant::missing(),
                         const pw::Variant& lLength = pw::Variant::missing());
    int32_t DrawStringPointF(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush,
                             const pw::Ref<cPointF>& origin, const pw::Variant& lLength = pw::Variant::missing());
    int32_t DrawStringPointFN(const QString& sText, int32_t font, int32_t Brush, const PointF& origin,
                              const pw::Variant& lLength = pw::Variant::missing());
    int32_t DrawStringPointF2(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush,
                              const pw::Ref<cPointF>& origin, const pw::Ref<cStringFormat>& StringFormat,
                              const pw::Variant& lLength = pw::Variant::missing());
    int32_t DrawStringPointFN2(const QString& sText, int32_t font, int32_t Brush, const PointF& origin,
                               int32_t StringFormat, const pw::Variant& lLength = pw::Variant::missing());
    int32_t DrawStringF2(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush, float originX,
                         float originY, const pw::Ref<cStringFormat>& StringFormat = {},
                         const pw::Variant& lLength = pw::Variant::missing());
    int32_t DrawStringFN2(const QString& sText, int32_t font, int32_t Brush, float originX, float originY,
                          const pw::Variant& StringFormat = pw::Variant::missing(),
                          const pw::Variant& lLength = pw::Variant::missing());
    int32_t DrawStringRectF(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cBrush>& Brush,
                            const pw::Ref<cStringFormat>& StringFormat, const pw::Ref<cRectF>& layoutRect,
                            const pw::Variant& lLength = pw::Variant::missing());
    // The record in origin-size form.
    int32_t DrawStringRectFN(const QString& sText, int32_t font, int32_t Brush, int32_t StringFormat,
                             const RECTF& layoutRect, const pw::Variant& lLength = pw::Variant::missing());
    // Text in a new font of familyName at emSize pixels, a solid brush of
    // the RGB colour lColor with bTransparency as its alpha, and a format
    // with the two alignments, in the box lLeft, lTop, lWidth, lHeight.
    int32_t DrawString(
        const QString& sText, const pw::Variant& familyName = pw::Variant::missing(),
        const pw::Variant& emSize = pw::Variant::missing(), const pw::Variant& style = pw::Variant::missing(),
        const pw::Variant& lColor = pw::Variant::missing(), const pw::Variant& bTransparency = pw::Variant::missing(),
        const pw::Variant& lAlignment = pw::Variant::missing(),
        const pw::Variant& lLineAlignment = pw::Variant::missing(), const pw::Variant& lLeft = pw::Variant::missing(),
        const pw::Variant& lTop = pw::Variant::missing(), const pw::Variant& lWidth = pw::Variant::missing(),
        const pw::Variant& lHeight = pw::Variant::missing(), const pw::Variant& lLength = pw::Variant::missing());
    // Glyph indices (characters with the cmap-lookup option 1) at
    // positions, baseline origins: the object form has one position (a
    // missing one is (0, 0)), enough for one glyph or for a run with the
    // realized-advance option 4; the N form an array of PointF records
    // or cPointF objects, one per glyph (else 2). The matrix transforms
    // the glyphs.
    int32_t DrawDriverString(const QString& Text, const pw::Variant& lLength = pw::Variant::missing(),
                             const pw::Ref<cFont>& font = {}, const pw::Ref<cBrush>& Brush = {},
                             const pw::Ref<cPointF>& positions = {}, const pw::Variant& flags = pw::Variant::missing(),
                             const pw::Ref<cMatrix>& matrix = {});
    int32_t DrawDriverStringN(const QString& Text, const pw::Variant& positions,
                              const pw::Variant& lLength = pw::Variant::missing(),
                              const pw::Variant& font = pw::Variant::missing(),
                              const pw::Variant& Brush = pw::Variant::missing(),
                              const pw::Variant& flags = pw::Variant::missing(),
                              const pw::Variant& matrix = pw::Variant::missing());
    // The ellipse around (X, Y) with the two radii filled from StartColor
    // at (HotX, HotY) to EndColor at its edge, the centre plateau scaled by
    // FocusScale (0 to 1): a path-gradient fill. The last status is left as
    // it was, whatever the fill answers.
    void DrawSpotLight(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY, int32_t HotX, int32_t HotY,
                       float FocusScale, int32_t StartColor, int32_t EndColor);

    // Text measuring, through the layout DrawString uses: the box the text
    // takes (origin-size form), the characters that fit and the lines
    // filled. A box of width or height 0 (the Point forms: both) is not
    // limited that way. A missing geometry object gives 2 without a call;
    // on failure the result is left alone, except that
    // MeasureStringSizeFormatN writes 0, 0.
    int32_t MeasureStringPoint(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cPointF>& origin,
                               pw::Ref<cRectF>& boundingBoxReturn, const pw::Variant& lLength = pw::Variant::missing());
    int32_t MeasureStringPointN(const QString& sText, int32_t font, const PointF& origin, RECTF& boundingBoxReturn,
                                const pw::Variant& lLength = pw::Variant::missing());
    int32_t MeasureStringPointFormat(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cPointF>& origin,
                                     const pw::Ref<cStringFormat>& StringFormat, pw::Ref<cRectF>& boundingBoxReturn,
                                     const pw::Variant& lLength = pw::Variant::missing());
    int32_t MeasureStringPointFormatN(const QString& sText, int32_t font, const PointF& origin, int32_t StringFormat,
                                      RECTF& boundingBoxReturn, const pw::Variant& lLength = pw::Variant::missing());
    int32_t MeasureStringRect(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cRectF>& layoutRect,
                              pw::Ref<cRectF>& boundingBoxReturn, const pw::Variant& lLength = pw::Variant::missing());
    int32_t MeasureStringRectN(const QString& sText, int32_t font, const RECTF& layoutRect, RECTF& boundingBoxReturn,
                               const pw::Variant& lLength = pw::Variant::missing());
    int32_t MeasureStringRectFormat(const QString& sText, const pw::Ref<cFont>& font, const pw::Ref<cRectF>& layoutRect,
                                    const pw::Ref<cStringFormat>& StringFormat, pw::Ref<cRectF>& boundingBoxReturn,
                                    const pw::Variant& lLength = pw::Variant::missing(),
                                    int32_t* codepointsFitted = nullptr, int32_t* linesFilled = nullptr);
    int32_t MeasureStringRectFormatN(const QString& sText, int32_t font, const RECTF& layoutRect, int32_t StringFormat,
                                     RECTF& boundingBoxReturn, const pw::Variant& lLength = pw::Variant::missing(),
                                     int32_t* codepointsFitted = nullptr, int32_t* linesFilled = nullptr);
    int32_t MeasureStringSizeFormat(const QString& sText, const pw::Ref<cFont>& font,
                                    const pw::Ref<cSizeF>& layoutRectSize, const pw::Ref<cStringFormat>& StringFormat,
                                    pw::Ref<cSizeF>& sizeReturn, const pw::Variant& lLength = pw::Variant::missing(),
                                    int32_t* codepointsFitted = nullptr, int32_t* linesFilled = nullptr);
    int32_t MeasureStringSizeFormatN(const QString& sText, int32_t font, const SIZEF& layoutRectSize,
                                     int32_t StringFormat, SIZEF& sizeReturn,
                                     const pw::Variant& lLength = pw::Variant::missing(),
                                     int32_t* codepointsFitted = nullptr, int32_t* linesFilled = nullptr);

    int32_t ExcludeClipSizeF(float X, float Y, float Width, float Height);
    int32_t ExcludeClipSize(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    int32_t ExcludeClipRectF(const pw::Ref<cRectF>& RECT);
    int32_t ExcludeClipRectFN(const RECTF& RECT);
    int32_t ExcludeClipRect(const pw::Ref<cRect>& RECT);
    int32_t ExcludeClipRectN(const paintwell::RECT& RECT);

    // The world transform. uOrder is optional, prepend. A missing matrix
    // gives 2 without a call.
    int32_t MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t MultiplyTransformN(int32_t matrix, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t ResetTransform();
    int32_t RotateTransform(float angle, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t ScaleTransform(float sx, float sy, const pw::Variant& uOrder = pw::Variant::missing());
    int32_t TranslateTransform(float dx, float dy, const pw::Variant& uOrder = pw::Variant::missing());
    // A copy of the transform into matrixReturn (a new cMatrix when it is
    // nothing), which releases the matrix it held.
    int32_t GetTransform(pw::Ref<cMatrix>& matrixReturn);
    int32_t SetTransform(const pw::Ref<cMatrix>& matrix);
    int32_t SetTransformN(int32_t matrix);
    // Points between spaces (0 world, 1 page, 2 device), in place: the
    // first lCount of the array, every object of an object array rewritten.
    int32_t TransformPointsF(int32_t destSpace, int32_t srcSpace, pw::Variant& pts, int32_t lCount);
    int32_t TransformPointsFN(int32_t destSpace, int32_t srcSpace, pw::Variant& pts, int32_t lCount);
    int32_t TransformPoints(int32_t destSpace, int32_t srcSpace, pw::Variant& pts, int32_t lCount);
    int32_t TransformPointsN(int32_t destSpace, int32_t srcSpace, pw::Variant& pts, int32_t lCount);

    // Containers and saved states answer their token (0 when none was
    // made); the status is kept. Rectangles are in origin-size form; a
    // missing rectangle gives 0 and status 2 without a call.
    int32_t BeginContainer();
    int32_t BeginContainerRectF(const pw::Ref<cRectF>& dstRect, const pw::Ref<cRectF>& srcRect, int32_t uUnit);
    int32_t BeginContainerRectFN(const RECTF& dstRect, const RECTF& srcRect, int32_t uUnit);
    int32_t BeginContainerRect(const pw::Ref<cRect>& dstRect, const pw::Ref<cRect>& srcRect, int32_t uUnit);
    int32_t BeginContainerRectN(const paintwell::RECT& dstRect, const paintwell::RECT& srcRect, int32_t uUnit);
    int32_t EndContainer(int32_t lState);
    int32_t Save();
    int32_t Restore(int32_t gstate);

    // The status is neither kept nor answered.
    void Flush(const pw::Variant& intention = pw::Variant::missing());
    // On success the bounds go into rectReturn (a new object when it is
    // nothing); on failure it is left alone.
    int32_t GetClipBoundsRectF(pw::Ref<cRectF>& rectReturn);
    int32_t GetClipBoundsRectFN(RECTF& rectReturn);
    int32_t GetClipBoundsRect(pw::Ref<cRect>& rectReturn);
    int32_t GetClipBoundsRectN(paintwell::RECT& rectReturn);
    int32_t GetCompositingMode();
    int32_t GetCompositingQuality();
    float GetDpiX();
    float GetDpiY();
    // A new palette on every call, which the caller deletes; the status is
    // not touched.
    int32_t GetHalftonePalette();
    int32_t GetHDC();
    int32_t GetInterpolationMode();
    // On our 32-bit surfaces the nearest colour is the colour itself; the
    // object form asks about the colour it is given (a new one, black
    // transparent, when it is nothing).
    int32_t GetNearestColor(pw::Ref<cColor>& ColorReturn);
    int32_t GetNearestColorN(int32_t& ColorReturn);
    float GetPageScale();
    int32_t GetPageUnit();
    int32_t GetPixelOffsetMode();
    int32_t GetRenderingOrigin(int32_t& X, int32_t& Y);
    int32_t GetSmoothingMode();
    int32_t GetTextContrast();
    int32_t GetTextRenderingHint();
    int32_t GetVisibleClipBoundsRectF(pw::Ref<cRectF>& rectReturn);
    int32_t GetVisibleClipBoundsRectFN(RECTF& rectReturn);
    int32_t GetVisibleClipBoundsRect(pw::Ref<cRect>& rectReturn);
    int32_t GetVisibleClipBoundsRectN(paintwell::RECT& rectReturn);

    int32_t IntersectClipSizeF(float X, float Y, float Width, float Height);
    int32_t IntersectClipSize(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    int32_t IntersectClipRectF(const pw::Ref<cRectF>& RECT);
    int32_t IntersectClipRectFN(const RECTF& RECT);
    int32_t IntersectClipRect(const pw::Ref<cRect>& RECT);
    int32_t IntersectClipRectN(const paintwell::RECT& RECT);

    bool IsClipEmpty();
    bool IsVisibleF(float X, float Y);
    bool IsVisible(int32_t X, int32_t Y);
    // A missing point or rectangle: false, status untouched.
    bool IsVisiblePointF(const pw::Ref<cPointF>& Pt);
    bool IsVisiblePointFN(const PointF& Pt);
    bool IsVisiblePoint(const pw::Ref<cPoint>& Pt);
    bool IsVisiblePointN(const POINT& Pt);
    bool IsVisibleSizeF(float X, float Y, float Width, float Height);
    bool IsVisibleSize(int32_t X, int32_t Y, int32_t Width, int32_t Height);
    bool IsVisibleRectF(const pw::Ref<cRectF>& RECT);
    bool IsVisibleRectFN(const RECTF& RECT);
    bool IsVisibleRect(const pw::Ref<cRect>& RECT);
    bool IsVisibleRectN(const paintwell::RECT& RECT);
    bool IsVisibleClipEmpty();

    // The status is kept, not answered.
    void ReleaseHDC(int32_t hdc);
    int32_t ResetClip();
    int32_t SetClipGraphics(const pw::Ref<cGraphics>& g, const pw::Variant& uMode = pw::Variant::missing());
    // The path in device space with the world transform of the moment and
    // its own fill mode.
    int32_t SetClipGraphicsPath(const pw::Ref<cGraphicsPath>& path, const pw::Variant& uMode = pw::Variant::missing());
    int32_t SetClipGraphicsPathN(int32_t lGraphicsPath, const pw::Variant& uMode = pw::Variant::missing());
    int32_t SetClipRect(const pw::Ref<cRect>& RECT, const pw::Variant& uMode = pw::Variant::missing());
    int32_t SetClipRectN(const paintwell::RECT& RECT, const pw::Variant& uMode = pw::Variant::missing());
    int32_t SetClipRectF(const pw::Ref<cRectF>& RECT, const pw::Variant& uMode = pw::Variant::missing());
    int32_t SetClipRectFN(const RECTF& RECT, const pw::Variant& uMode = pw::Variant::missing());
    int32_t SetClipHRGN(int32_t hRgn, const pw::Variant& uMode = pw::Variant::missing());
    int32_t SetCompositingMode(int32_t uMode);
    int32_t SetCompositingQuality(int32_t uQuality);
    int32_t SetInterpolationMode(int32_t uMode);
    int32_t SetPageScale(float sScale);
    int32_t SetPageUnit(int32_t uUnit);
    int32_t SetPixelOffsetMode(int32_t uMode);
    int32_t SetRenderingOrigin(int32_t X, int32_t Y);
    int32_t SetSmoothingMode(int32_t uMode);
    int32_t SetTextContrast(int32_t lContrast);
    int32_t SetTextRenderingHint(int32_t Hint);
    int32_t TranslateClipF(float dx, float dy);
    int32_t TranslateClip(int32_t dx, int32_t dy);

    // Each creator releases the graphics held (and its cached bitmaps) first.
    int32_t CreateFromHDC(int32_t lhdc);
    // The device handle is not used: every DC has its own surface.
    int32_t CreateFromHDCDevice(int32_t lhdc, int32_t hDevice);
    int32_t CreateFromHWnd(int32_t lhWnd);
    int32_t CreateFromImage(const pw::Ref<cImage>& Image);
    int32_t CreateFromImageN(int32_t Image);
    // Frees and detaches the cached bitmaps, then the graphics.
    void Dispose() override;

    // The BitmapCache, for cCachedBitmap.
    void fRegisterCachedBitmap(cCachedBitmap* cached, int32_t imageNative);
    void fUnregisterCachedBitmap(const cCachedBitmap* cached);
    void fReleaseCachedBitmaps();
    // The cached bitmaps in the order they were registered.
    std::vector<cCachedBitmap*> fCachedBitmaps() const;

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
    int32_t created(NativeHandle handle, pw::gdip::Status s);
    // Rectangles in origin-size form.
    int32_t container(const RECTF& dst, const RECTF& src, int32_t unit);
    int32_t clipRect(float x, float y, float w, float h, int32_t mode);
    // An image argument: a wrapper (present or not) or a raw handle.
    struct ImageArg {
        pw::Ref<cImage> object;
        NativeHandle handle = 0;
        bool present = false;
    };
    static ImageArg imageArg(const pw::Ref<cImage>& image);
    static ImageArg imageArg(int32_t image);
    // Replaces a size of exactly −1 by the image's; false (2) when a raw
    // handle's size cannot be had.
    static bool ownSize(const ImageArg& image, float& width, float& height);
    int32_t imageRect(const ImageArg& image, float x, float y, float width, float height);
    int32_t imageRectRect(const ImageArg& image, const pw::gdip::RectF& dst, const pw::gdip::RectF& src,
                          const pw::Variant& srcUnit, const pw::Variant& imageAttributes);
    int32_t imagePoints(const ImageArg& image, std::optional<std::vector<pw::gdip::PointF>> points,
                        const pw::gdip::RectF* src, const pw::Variant& srcUnit, const pw::Variant& imageAttributes);
    int32_t drawString(const QString& text, NativeHandle font, NativeHandle brush, const pw::gdip::RectF& box,
                       NativeHandle format, const pw::Variant& lLength);
    int32_t measureString(const QString& text, NativeHandle font, const pw::gdip::RectF& box, NativeHandle format,
                          pw::gdip::RectF& result, const pw::Variant& lLength, int32_t* codepointsFitted = nullptr,
                          int32_t* linesFilled = nullptr);
    int32_t clipBounds(RECTF& r, bool visibleOnly);
    bool visibleRect(float x, float y, float w, float h);

    struct CacheEntry {
        cCachedBitmap* cached;  // not owned: it takes itself out as it ends
        int32_t image;
    };
    std::vector<CacheEntry> cache_;
};

}  // namespace paintwell
