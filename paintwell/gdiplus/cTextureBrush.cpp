/*
 * Wraps a GDI+ texture brush, which fills areas with an image, optionally cut to a rectangle and
 * adjusted by image attributes. The native handle sits in an inner cBrush, while this object keeps
 * the status of its own calls. Members taking objects mostly check and unpack them, then pass on
 * to the variants ending in N, which take raw handles and records. Creation ends in created, which
 * hands the new brush to the inner object. The transform and wrap mode members then act on that
 * handle, so a brush has to be created or set first.
 */
#include "paintwell/gdiplus/cTextureBrush.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cBitmap.h"
#include "paintwell/gdiplus/cImage.h"
#include "paintwell/gdiplus/cImageAttributes.h"
#include "paintwell/gdiplus/cMatrix.h"
#include "paintwell/gdiplus/cRect.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipDraw.h"

namespace paintwell {

namespace gdip = pw::gdip;

namespace {
const pw::ClassRegistration textureBrushClass{kLibraryName, "cTextureBrush",
                                              [] { return pw::Ref<pw::Object>(pw::makeRef<cTextureBrush>()); }};

// A missing order means 0, which GDI+ defines as prepend. On a brush already scaled by 2,
// prepending a translation of 10 moves the texture by 20, while appending it (1) moves it by 10.
gdip::MatrixOrder textureOrderOf(const pw::Variant& v) { return gdip::MatrixOrder(optionalArg<int32_t>(v, 0)); }
}  // namespace

// Last step of the creating members. The inner brush takes the handle and the status, and the same
// status is kept here, so both objects report the same outcome.
int32_t cTextureBrush::created(gdip::Status status, NativeHandle brush)
{
    inner()->fSetNative(brush, int32_t(status));
    return keep(status);
}

pw::Ref<cTextureBrush> cTextureBrush::Clone()
{
    NativeHandle copy = 0;
    // The status is stored in three places: this object, the clone's inner brush and the clone
    // itself. A failed copy still returns an object, whose status tells of the failure.
    const int32_t status = keep(gdip::cloneBrush(handle(), copy));
    auto clone = pw::makeRef<cTextureBrush>();
    clone->inner()->fSetNative(copy, status);
    clone->keep(status);
    return clone;
}

int32_t cTextureBrush::Create(const pw::Ref<cImage>& Image, const pw::Variant& uWrapMode)
{
    // Released before the image is checked, so a missing image also gives up the earlier brush.
    Dispose();
    if (!Image) return keep(qoInvalidParameter);
    return CreateN(Image->Native(), uWrapMode);
}

int32_t cTextureBrush::CreateN(int32_t Image, const pw::Variant& uWrapMode)
{
    Dispose();
    NativeHandle h = 0;
    // A missing wrap mode becomes 0, plain tiling in GDI+.
    const auto s = gdip::createTexture(NativeHandle(Image), gdip::WrapMode(optionalArg<int32_t>(uWrapMode, 0)), h);
    return created(s, h);
}

int32_t cTextureBrush::CreateSizeF(const pw::Ref<cImage>& Image, int32_t uWrapMode, float dstX, float dstY,
                                   float dstWidth, float dstHeight)
{
    Dispose();
    if (!Image) return keep(qoInvalidParameter);
    return CreateSizeFN(Image->Native(), uWrapMode, dstX, dstY, dstWidth, dstHeight);
}

// The sized and rectangle variants without image attributes all end here. The rectangle is given
// as origin and extent, in singles, and selects the part of the image to use.
int32_t cTextureBrush::CreateSizeFN(int32_t Image, int32_t uWrapMode, float dstX, float dstY, float dstWidth,
                                    float dstHeight)
{
    Dispose();
    NativeHandle h = 0;
    const auto s =
        gdip::createTexture2(NativeHandle(Image), gdip::WrapMode(uWrapMode), dstX, dstY, dstWidth, dstHeight, h);
    return created(s, h);
}

int32_t cTextureBrush::CreateSize(const pw::Ref<cImage>& Image, int32_t uWrapMode, int32_t dstX, int32_t dstY,
                                  int32_t dstWidth, int32_t dstHeight)
{
    Dispose();
    if (!Image) return keep(qoInvalidParameter);
    return CreateSizeN(Image->Native(), uWrapMode, dstX, dstY, dstWidth, dstHeight);
}

int32_t cTextureBrush::CreateSizeN(int32_t Image, int32_t uWrapMode, int32_t dstX, int32_t dstY, int32_t dstWidth,
                                   int32_t dstHeight)
{
    // Integers are converted to singles, which are exact only up to 16777216; larger coordinates
    // may be rounded.
    return CreateSizeFN(Image, uWrapMode, float(dstX), float(dstY), float(dstWidth), float(dstHeight));
}

int32_t cTextureBrush::CreateRectF(const pw::Ref<cImage>& Image, int32_t uWrapMode, const pw::Ref<cRectF>& dstRect)
{
    // This check precedes any release. A missing image with a rectangle present is different:
    // CreateSizeF drops the held brush before it reports the error.
    if (!dstRect) return keep(qoInvalidParameter);  // the held brush stays
    return CreateSizeF(Image, uWrapMode, dstRect->Left(), dstRect->Top(), dstRect->Width(), dstRect->Height());
}

// Expects the record in edge form, since it subtracts to find the extents: (10, 20, 110, 70) gives
// 100 x 50 at (10, 20). A record holding width and height in its last two fields would select the
// wrong area.
int32_t cTextureBrush::CreateRectFN(int32_t Image, int32_t uWrapMode, const RECTF& dstRect)
{
    return CreateSizeFN(Image, uWrapMode, dstRect.Left, dstRect.Top, dstRect.Right - dstRect.Left,
                        dstRect.Bottom - dstRect.Top);
}

int32_t cTextureBrush::CreateRect(const pw::Ref<cImage>& Image, int32_t uWrapMode, const pw::Ref<cRect>& dstRect)
{
    if (!dstRect) return keep(qoInvalidParameter);  // the held brush stays
    // The extents are worked out from the edges: Left 10 and Right 110 give a width of 100.
    return CreateSize(Image, uWrapMode, dstRect->Left(), dstRect->Top(), dstRect->Right() - dstRect->Left(),
                      dstRect->Bottom() - dstRect->Top());
}

// Takes edge form like CreateRectFN, but subtracts as integers before anything is converted to
// singles.
int32_t cTextureBrush::CreateRectN(int32_t Image, int32_t uWrapMode, const paintwell::RECT& dstRect)
{
    return CreateSizeN(Image, uWrapMode, dstRect.Left, dstRect.Top, dstRect.Right - dstRect.Left,
                       dstRect.Bottom - dstRect.Top);
}

namespace {
// Gives 0, meaning no attributes, for a missing argument, for a value that is not an object and
// for an object the cast does not accept. An unsuitable argument is therefore ignored and not
// reported as an error here.
NativeHandle attributesHandleOf(const pw::Variant& v)
{
    if (v.isMissing() || v.type() != pw::vt::Object) return 0;
    auto a = pw::refCast<cImageAttributes>(v.toObject());
    return a ? a->handle() : 0;
}
}  // namespace

int32_t cTextureBrush::CreateImageAttributesF(const pw::Ref<cImage>& Image, const pw::Ref<cRectF>& dstRect,
                                              const pw::Variant& imageAttributes)
{
    // Unlike CreateRectF, this releases the held brush before looking at either argument, so a
    // missing rectangle costs the brush as well.
    Dispose();
    if (!Image || !dstRect) return keep(qoInvalidParameter);
    NativeHandle h = 0;
    const auto s =
        gdip::createTextureIA(Image->handle(), attributesHandleOf(imageAttributes), dstRect->Left(), dstRect->Top(),
                              dstRect->Right() - dstRect->Left(), dstRect->Bottom() - dstRect->Top(), h);
    return created(s, h);
}

// Expects edge form, as the subtractions below turn the right and bottom edges into width and
// height.
int32_t cTextureBrush::CreateImageAttributesFN(int32_t Image, const RECTF& dstRect, const pw::Variant& imageAttributes)
{
    Dispose();
    NativeHandle h = 0;
    const auto s = gdip::createTextureIA(NativeHandle(Image), attributesHandleOf(imageAttributes), dstRect.Left,
                                         dstRect.Top, dstRect.Right - dstRect.Left, dstRect.Bottom - dstRect.Top, h);
    return created(s, h);
}

int32_t cTextureBrush::CreateImageAttributes(const pw::Ref<cImage>& Image, const pw::Ref<cRect>& dstRect,
                                             const pw::Variant& imageAttributes)
{
    Dispose();
    if (!Image || !dstRect) return keep(qoInvalidParameter);
    // The conversion to edge form is essential, because the members further down subtract left
    // from right. Passing origin and size would shrink the area by its offset.
    return CreateImageAttributesN(Image->Native(), dstRect->ToGDIType(), imageAttributes);
}

int32_t cTextureBrush::CreateImageAttributesN(int32_t Image, const paintwell::RECT& dstRect,
                                              const pw::Variant& imageAttributes)
{
    // The edges are converted one by one and subtracted later as singles, so the record stays in
    // edge form on this step.
    return CreateImageAttributesFN(
        Image, RECTF{float(dstRect.Left), float(dstRect.Top), float(dstRect.Right), float(dstRect.Bottom)},
        imageAttributes);
}

// Common part of BITMAP and Image. The status is kept here and also handed out, so that the caller
// can store it in the wrapper it builds around the handle.
NativeHandle cTextureBrush::textureImage(int32_t& status)
{
    NativeHandle image = 0;
    status = keep(gdip::getTextureImage(handle(), image));
    return image;
}

pw::Ref<cBitmap> cTextureBrush::BITMAP()
{
    int32_t status = 0;
    const NativeHandle image = textureImage(status);
    auto b = pw::makeRef<cBitmap>();
    // The handle goes into the bitmap's inner image, the object that holds it for a cBitmap.
    b->Image()->fSetNative(image, status);
    return b;
}

pw::Ref<cImage> cTextureBrush::Image()
{
    int32_t status = 0;
    const NativeHandle image = textureImage(status);
    auto i = pw::makeRef<cImage>();
    i->fSetNative(image, status);
    return i;
}

pw::Ref<cMatrix> cTextureBrush::Transform()
{
    pw::Ref<cMatrix> m;
    // The layer writes into an existing matrix, so fCopyInto supplies the handle to fill and the
    // lambda does the reading. Its status becomes the status of this brush.
    keep(cMatrix::fCopyInto(m, [&](NativeHandle h) { return gdip::getTextureTransform(handle(), h); }));
    return m;
}

void cTextureBrush::LetTransform(const pw::Ref<cMatrix>& value)
{
    // Without a matrix only the status changes; the brush keeps its transform. ResetTransform is
    // the call that clears it.
    if (!value) {
        keep(qoInvalidParameter);
        return;
    }
    LetTransformN(value->Native());
}

void cTextureBrush::LetTransformN(int32_t value) { keep(gdip::setTextureTransform(handle(), NativeHandle(value))); }

int32_t cTextureBrush::WrapMode()
{
    gdip::WrapMode wrap{};
    // A failed read gives 0, the same value as plain tiling, so check the last status when the
    // difference matters.
    return keep(gdip::getTextureWrapMode(handle(), wrap)) == qoOk ? int32_t(wrap) : 0;
}

void cTextureBrush::LetWrapMode(int32_t value) { keep(gdip::setTextureWrapMode(handle(), gdip::WrapMode(value))); }

int32_t cTextureBrush::MultiplyTransform(const pw::Ref<cMatrix>& matrix, const pw::Variant& order)
{
    // Checked here because Native is called on the object; the variant taking a handle leaves
    // judging it to the layer.
    if (!matrix) return keep(qoInvalidParameter);
    return MultiplyTransformN(matrix->Native(), order);
}

int32_t cTextureBrush::MultiplyTransformN(int32_t matrix, const pw::Variant& order)
{
    return keep(gdip::multiplyTextureTransform(handle(), NativeHandle(matrix), textureOrderOf(order)));
}

int32_t cTextureBrush::ResetTransform() { return keep(gdip::resetTextureTransform(handle())); }

int32_t cTextureBrush::RotateTransform(float angle, const pw::Variant& order)
{
    // GDI+ takes the angle in degrees.
    return keep(gdip::rotateTextureTransform(handle(), angle, textureOrderOf(order)));
}

int32_t cTextureBrush::ScaleTransform(float sx, float sy, const pw::Variant& order)
{
    return keep(gdip::scaleTextureTransform(handle(), sx, sy, textureOrderOf(order)));
}

int32_t cTextureBrush::TranslateTransform(float dx, float dy, const pw::Variant& order)
{
    return keep(gdip::translateTextureTransform(handle(), dx, dy, textureOrderOf(order)));
}

// The inner brush must not be null, since created uses it without a check. Passing nothing
// therefore installs an empty cBrush, which detaches this object from its former brush.
void cTextureBrush::SetBrush(const pw::Ref<cBrush>& value) { setInner(value ? value : pw::makeRef<cBrush>()); }

const pw::MemberTable* cTextureBrush::memberTable() const
{
    using pw::bind::member;
    using Self = cTextureBrush;
    // Transform is bound under both let and set, so either form of assignment reaches
    // LetTransform. TransformN takes a raw handle and can only be written.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Brush", member(&Self::Brush))
                               .method("Clone", member(&Self::Clone))
                               .method("Create", member(&Self::Create))
                               .method("CreateN", member(&Self::CreateN))
                               .method("CreateSizeF", member(&Self::CreateSizeF))
                               .method("CreateSizeFN", member(&Self::CreateSizeFN))
                               .method("CreateSize", member(&Self::CreateSize))
                               .method("CreateSizeN", member(&Self::CreateSizeN))
                               .method("CreateRectF", member(&Self::CreateRectF))
                               .method("CreateRectFN", member(&Self::CreateRectFN))
                               .method("CreateRect", member(&Self::CreateRect))
                               .method("CreateRectN", member(&Self::CreateRectN))
                               .method("CreateImageAttributesF", member(&Self::CreateImageAttributesF))
                               .method("CreateImageAttributesFN", member(&Self::CreateImageAttributesFN))
                               .method("CreateImageAttributes", member(&Self::CreateImageAttributes))
                               .method("CreateImageAttributesN", member(&Self::CreateImageAttributesN))
                               .method("Dispose", member<Self>(&CompositeWrapper<cBrush>::Dispose))
                               .get("BITMAP", member(&Self::BITMAP))
                               .get("Image", member(&Self::Image))
                               .get("Transform", member(&Self::Transform))
                               .let("Transform", member(&Self::LetTransform))
                               .set("Transform", member(&Self::LetTransform))
                               .let("TransformN", member(&Self::LetTransformN))
                               .get("WrapMode", member(&Self::WrapMode))
                               .let("WrapMode", member(&Self::LetWrapMode))
                               .method("GetLastStatus", member<Self>(&StatusKeeper::GetLastStatus))
                               .method("GetType", member(&Self::GetType))
                               .method("MultiplyTransform", member(&Self::MultiplyTransform))
                               .method("MultiplyTransformN", member(&Self::MultiplyTransformN))
                               .get("Native", member<Self>(&CompositeWrapper<cBrush>::Native))
                               .method("ResetTransform", member(&Self::ResetTransform))
                               .method("RotateTransform", member(&Self::RotateTransform))
                               .method("ScaleTransform", member(&Self::ScaleTransform))
                               .method("TranslateTransform", member(&Self::TranslateTransform))
                               .method("SetBrush", member(&Self::SetBrush))
                               .method("IsAvailable", member<Self>(&StatusKeeper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
