/*
 * Passes colour adjustments and the wrap mode on to one image attributes object of the GDI+ layer.
 * Create obtains the handle, and the members after it hand that handle to the layer together with
 * their converted arguments. Set and Clear of one adjustment share a layer function and differ in
 * the enable flag they pass, so the other values in a Clear call are only fillers. Statuses go
 * through keep, which both stores and returns them, so a later call overwrites the status of an
 * earlier one.
 */
#include "paintwell/gdiplus/cImageAttributes.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cColor.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipImageAttributes.h"

namespace paintwell {

namespace gdip = pw::gdip;

// Pairs the tracking kind with the layer function that frees this sort of handle. The constructor
// gives it to NativeWrapper, so the two entries must stay matched.
const NativeClass cImageAttributes::kClass{kind::ImageAttributes, &gdip::disposeImageAttributes};

namespace {
// Makes the class creatable by name. The factory returns an object without a handle, so a caller
// still has to run Create.
const pw::ClassRegistration imageAttributesClass{kLibraryName, "cImageAttributes",
                                                 [] { return pw::Ref<pw::Object>(pw::makeRef<cImageAttributes>()); }};

// Turns an optional category into the layer's type, with a missing one becoming 0. The number is
// cast without a range check, so a value such as 9 reaches the layer unchanged.
gdip::AdjustType typeOf(const pw::Variant& uType)
{
    return gdip::AdjustType(optionalArg<int32_t>(uType, qoGpCAdjustTypeDefault));
}

// Hands over the record's values as they stand, with no transposing or scaling on the way.
gdip::ColorMatrix layerMatrix(const ColorMatrix& record) { return record.m; }
}  // namespace

// Dispose runs first, so the earlier handle and its adjustments are gone even if the layer then
// fails to create a new one. The local handle starts at 0, which gives adopt a defined value
// beside a failing status.
int32_t cImageAttributes::Create()
{
    Dispose();
    NativeHandle attributes = 0;
    const gdip::Status s = gdip::createImageAttributes(attributes);
    return adopt(attributes, s);
}

pw::Ref<cImageAttributes> cImageAttributes::Clone() { return cloneAs<cImageAttributes>(&gdip::cloneImageAttributes); }

// Shared by the brush and the general remap setters. Each check returns before the layer is
// called, so a refused table leaves the current one in force. With five records and a mapSize of
// 2, records 0 and 1 are sent and the other three are ignored.
int32_t cImageAttributes::remapTable(int32_t type, int32_t mapSize, const pw::Variant& map)
{
    if (!map.isArray()) return keep(qoInvalidParameter);
    const auto records = mGDIPlus::RecordArrayToRecords<ColorMap>(map.array());
    if (!records) return keep(qoInvalidParameter);
    // Bounds the loop below: the count that comes back is at most the number of records, so the
    // indexing stays inside the vector.
    const auto count = mGDIPlus::CheckedCount(pw::Variant(mapSize), records->size());
    if (!count) return keep(qoInvalidParameter);
    std::vector<gdip::ColorMap> table;
    // The casts keep the 32 bits and change only the reading: -16776961 becomes 0xFF0000FF, an
    // opaque blue.
    for (size_t i = 0; i < *count; ++i)
        table.push_back({gdip::ARGB((*records)[i].oldColor), gdip::ARGB((*records)[i].newColor)});
    return keep(gdip::setImageAttributesRemapTable(handle(), gdip::AdjustType(type), true, table));
}

int32_t cImageAttributes::ClearBrushRemapTable()
{
    // The category is fixed to Brush here, which is why this member and its Set partner take no
    // uType.
    return keep(gdip::setImageAttributesRemapTable(handle(), gdip::AdjustType::Brush, false, {}));
}

int32_t cImageAttributes::SetBrushRemapTable(int32_t mapSize, const pw::Variant& maps)
{
    return remapTable(qoGpCAdjustTypeBrush, mapSize, maps);
}

int32_t cImageAttributes::ClearRemapTable(const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesRemapTable(handle(), typeOf(uType), false, {}));
}

// The category is resolved before the call because remapTable takes a plain number and knows
// nothing of missing arguments.
int32_t cImageAttributes::SetRemapTable(int32_t mapSize, const pw::Variant& map, const pw::Variant& uType)
{
    return remapTable(int32_t(typeOf(uType)), mapSize, map);
}

int32_t cImageAttributes::ClearColorKey(const pw::Variant& uType)
{
    // Both zeros are fillers for the key colours, since the flag is false.
    return keep(gdip::setImageAttributesColorKeys(handle(), typeOf(uType), false, 0, 0));
}

int32_t cImageAttributes::SetColorKey(const pw::Ref<cColor>& colorLow, const pw::Ref<cColor>& colorHigh,
                                      const pw::Variant& uType)
{
    // Tested before GetValue is called through either reference. The numeric form then does the
    // work, so both forms end in the same layer call.
    if (!colorLow || !colorHigh) return keep(qoInvalidParameter);
    return SetColorKeyN(colorLow->GetValue(), colorHigh->GetValue(), uType);
}

int32_t cImageAttributes::SetColorKeyN(int32_t colorLow, int32_t colorHigh, const pw::Variant& uType)
{
    return keep(
        gdip::setImageAttributesColorKeys(handle(), typeOf(uType), true, gdip::ARGB(colorLow), gdip::ARGB(colorHigh)));
}

int32_t cImageAttributes::ClearColorMatrices(const pw::Variant& uType)
{
    // One layer call carries both matrices, so null is passed for the colour and the grey one
    // alike.
    return keep(
        gdip::setImageAttributesColorMatrix(handle(), typeOf(uType), false, nullptr, nullptr, qoCMatrixFlagsDefault));
}

int32_t cImageAttributes::SetColorMatrices(const ColorMatrix& ucolorMatrix, const ColorMatrix& ugrayMatrix,
                                           const pw::Variant& uMode, const pw::Variant& uType)
{
    // Named locals are needed because the layer takes the matrices by address, and they must live
    // until the call returns.
    const gdip::ColorMatrix colour = layerMatrix(ucolorMatrix), grey = layerMatrix(ugrayMatrix);
    return keep(gdip::setImageAttributesColorMatrix(handle(), typeOf(uType), true, &colour, &grey,
                                                    optionalArg<int32_t>(uMode, qoCMatrixFlagsDefault)));
}

// Identical to clearing the pair: there is no separate call for the colour matrix alone, so a grey
// matrix given through SetColorMatrices is covered too.
int32_t cImageAttributes::ClearColorMatrix(const pw::Variant& uType) { return ClearColorMatrices(uType); }

int32_t cImageAttributes::SetColorMatrix(const ColorMatrix& ucolorMatrix, const pw::Variant& uMode,
                                         const pw::Variant& uType)
{
    const gdip::ColorMatrix colour = layerMatrix(ucolorMatrix);
    // The null tells the layer that there is no separate grey matrix, the one difference from
    // SetColorMatrices.
    return keep(gdip::setImageAttributesColorMatrix(handle(), typeOf(uType), true, &colour, nullptr,
                                                    optionalArg<int32_t>(uMode, qoCMatrixFlagsDefault)));
}

int32_t cImageAttributes::ClearGamma(const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesGamma(handle(), typeOf(uType), false, 0));
}

int32_t cImageAttributes::SetGamma(float gamma, const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesGamma(handle(), typeOf(uType), true, gamma));
}

int32_t cImageAttributes::ClearNoOp(const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesNoOp(handle(), typeOf(uType), false));
}

int32_t cImageAttributes::SetNoOp(const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesNoOp(handle(), typeOf(uType), true));
}

int32_t cImageAttributes::ClearOutputChannel(const pw::Variant& uType)
{
    // With the flag false no channel is chosen, so the value one past the last real channel (4,
    // after K at 3) fills the place.
    return keep(gdip::setImageAttributesOutputChannel(handle(), typeOf(uType), false, qoGpCChannelFlagsLast));
}

int32_t cImageAttributes::SetOutputChannel(int32_t channelFlags, const pw::Variant& uType)
{
    // channelFlags is not checked here, so judging a number outside the enum is left to the layer.
    return keep(gdip::setImageAttributesOutputChannel(handle(), typeOf(uType), true, channelFlags));
}

int32_t cImageAttributes::ClearOutputChannelColorProfile(const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesOutputChannelColorProfile(handle(), typeOf(uType), false, {}));
}

int32_t cImageAttributes::SetOutputChannelColorProfile(const QString& colorProfileFilename, const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesOutputChannelColorProfile(handle(), typeOf(uType), true, colorProfileFilename));
}

int32_t cImageAttributes::ClearThreshold(const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesThreshold(handle(), typeOf(uType), false, 0));
}

int32_t cImageAttributes::SetThreshold(float threshold, const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesThreshold(handle(), typeOf(uType), true, threshold));
}

// Works on a copy of the palette in the layer's own type. The size test must come first, as Count
// is a number the caller filled in and both loops index Entries by it: a Count of 257 against 256
// entries is refused before anything is read.
int32_t cImageAttributes::GetAdjustedPalette(ColorPalette& colorPal, const pw::Variant& uType)
{
    if (colorPal.Count > colorPal.Entries.size()) return keep(qoInvalidParameter);
    gdip::ColorPalette palette;
    palette.Flags = colorPal.flags;
    for (uint32_t i = 0; i < colorPal.Count; ++i) palette.Entries.push_back(gdip::ARGB(colorPal.Entries[i]));
    const int32_t s = keep(gdip::getImageAttributesAdjustedPalette(handle(), palette, typeOf(uType)));
    // The entries are written back only on success, so after a failure the caller's palette is as
    // it was. The flags travel to the layer but are not copied back.
    if (s == qoOk)
        for (uint32_t i = 0; i < colorPal.Count; ++i) colorPal.Entries[i] = int32_t(palette.Entries[i]);
    return s;
}

int32_t cImageAttributes::Reset(const pw::Variant& uType)
{
    return keep(gdip::resetImageAttributes(handle(), typeOf(uType)));
}

int32_t cImageAttributes::SetToIdentity(const pw::Variant& uType)
{
    return keep(gdip::setImageAttributesToIdentity(handle(), typeOf(uType)));
}

int32_t cImageAttributes::SetWrapMode(int32_t uWrap, const pw::Ref<cColor>& Color, const pw::Variant& clamp)
{
    // A missing colour object is turned into 0 before it is wrapped, so the numeric form gets a
    // present argument in either case.
    return SetWrapModeN(uWrap, pw::Variant(Color ? Color->GetValue() : 0), clamp);
}

int32_t cImageAttributes::SetWrapModeN(int32_t uWrap, const pw::Variant& ColorArgb, const pw::Variant& clamp)
{
    // clamp arrives as a number and any nonzero value counts as true: 1 and -1 both give true,
    // while 0 or a missing argument gives false.
    return keep(gdip::setImageAttributesWrapMode(handle(), gdip::WrapMode(uWrap),
                                                 gdip::ARGB(optionalArg<int32_t>(ColorArgb, 0)),
                                                 optionalArg<int32_t>(clamp, 0) != 0));
}

// The table is built on the first call and the same pointer is returned from then on. The strings
// are the names late-bound callers use, so renaming a C++ method must not change them. Members
// inherited from NativeWrapper are bound through member<A> so that they apply to this class.
const pw::MemberTable* cImageAttributes::memberTable() const
{
    using pw::bind::member;
    using A = cImageAttributes;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Create", member(&A::Create))
                               .method("ClearBrushRemapTable", member(&A::ClearBrushRemapTable))
                               .method("SetBrushRemapTable", member(&A::SetBrushRemapTable))
                               .method("ClearColorKey", member(&A::ClearColorKey))
                               .method("SetColorKey", member(&A::SetColorKey))
                               .method("SetColorKeyN", member(&A::SetColorKeyN))
                               .method("ClearColorMatrices", member(&A::ClearColorMatrices))
                               .method("SetColorMatrices", member(&A::SetColorMatrices))
                               .method("ClearColorMatrix", member(&A::ClearColorMatrix))
                               .method("SetColorMatrix", member(&A::SetColorMatrix))
                               .method("ClearRemapTable", member(&A::ClearRemapTable))
                               .method("SetRemapTable", member(&A::SetRemapTable))
                               .method("ClearGamma", member(&A::ClearGamma))
                               .method("SetGamma", member(&A::SetGamma))
                               .method("ClearNoOp", member(&A::ClearNoOp))
                               .method("SetNoOp", member(&A::SetNoOp))
                               .method("ClearOutputChannel", member(&A::ClearOutputChannel))
                               .method("SetOutputChannel", member(&A::SetOutputChannel))
                               .method("ClearOutputChannelColorProfile", member(&A::ClearOutputChannelColorProfile))
                               .method("SetOutputChannelColorProfile", member(&A::SetOutputChannelColorProfile))
                               .method("ClearThreshold", member(&A::ClearThreshold))
                               .method("SetThreshold", member(&A::SetThreshold))
                               .method("Clone", member(&A::Clone))
                               .method("Dispose", member<A>(&NativeWrapper::Dispose))
                               .method("GetAdjustedPalette", member(&A::GetAdjustedPalette))
                               .method("GetLastStatus", member<A>(&NativeWrapper::GetLastStatus))
                               .method("Reset", member(&A::Reset))
                               .get("Native", member<A>(&NativeWrapper::Native))
                               .method("SetToIdentity", member(&A::SetToIdentity))
                               .method("SetWrapMode", member(&A::SetWrapMode))
                               .method("SetWrapModeN", member(&A::SetWrapModeN))
                               .method("IsAvailable", member<A>(&NativeWrapper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
