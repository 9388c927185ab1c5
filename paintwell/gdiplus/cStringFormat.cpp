/*
 * Wraps a GDI+ string format, the native object that carries alignment, flags, trimming and tab
 * stops for text layout. The Create members release the held format first and then adopt a new
 * handle together with its status. Property calls pass the current handle to the graphics layer
 * and record the outcome through keep, so GetLastStatus reports on the latest call. Getters turn a
 * failure into 0, which can also be a real setting, so only the status tells the two apart.
 */
#include "paintwell/gdiplus/cStringFormat.h"

#include "paintwell/gdiplus/PointArrays.h"
#include "paintwell/gdiplus/ValueBinding.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipText.h"

namespace paintwell {

namespace gdip = pw::gdip;

// Pairs the tracking kind with the call that frees the handle. The kind alone does not say how to
// free it, since font families use the same one.
const NativeClass cStringFormat::kClass{kind::FontFamilyOrStringFormat, &gdip::deleteStringFormat};

namespace {
const pw::ClassRegistration stringFormatClass{kLibraryName, "cStringFormat",
                                              [] { return pw::Ref<pw::Object>(pw::makeRef<cStringFormat>()); }};
}  // namespace

pw::Ref<cStringFormat> cStringFormat::Clone() { return cloneAs<cStringFormat>(&gdip::cloneStringFormat); }

int32_t cStringFormat::Create(const pw::Variant& FormatFlags, const pw::Variant& language)
{
    // The held format goes before the new one is requested, so a failed Create does not bring the
    // earlier format back.
    Dispose();
    NativeHandle format = 0;
    const gdip::Status s = gdip::createStringFormat(uint32_t(optionalArg<int32_t>(FormatFlags, 0)),
                                                    optionalArg<int32_t>(language, 0), format);
    return adopt(format, s);
}

int32_t cStringFormat::CreateFromStringFormat(const pw::Ref<cStringFormat>& format)
{
    // A missing object is not rejected here; handle 0 goes on, and the status comes from the clone
    // call. The held format is released in that case too.
    return CreateFromStringFormatN(format ? format->Native() : 0);
}

int32_t cStringFormat::CreateFromStringFormatN(int32_t format)
{
    Dispose();
    NativeHandle copy = 0;
    const gdip::Status s = gdip::cloneStringFormat(NativeHandle(format), copy);
    return adopt(copy, s);
}

namespace {
// Shared by both generic getters, which differ only in the layer function they pass as make. The
// status travels out by reference because this free function has no object whose keep it could
// call. The caller gets an object even on failure, and that object carries the failing status.
pw::Ref<cStringFormat> generic(int32_t& status, gdip::Status (*make)(NativeHandle&))
{
    NativeHandle format = 0;
    status = int32_t(make(format));
    auto made = pw::makeRef<cStringFormat>();
    made->fSetNative(format, status);
    return made;
}
}  // namespace

pw::Ref<cStringFormat> cStringFormat::GenericDefault()
{
    int32_t status = 0;
    auto made = generic(status, &gdip::stringFormatGetGenericDefault);
    // The status is recorded here as well as in the returned format, so a caller can ask either
    // object.
    keep(status);
    return made;
}

pw::Ref<cStringFormat> cStringFormat::GenericTypographic()
{
    int32_t status = 0;
    auto made = generic(status, &gdip::stringFormatGetGenericTypographic);
    keep(status);
    return made;
}

// Generates a getter and its Let setter for one integer setting. Name forms the member names and
// call the end of the layer function's name. The setters return nothing, so a rejected value shows
// only in the last status.
#define PAINTWELL_FORMAT_SETTING(Name, call)                                           \
    int32_t cStringFormat::Name()                                                      \
    {                                                                                  \
        int32_t value = 0;                                                             \
        return keep(gdip::getStringFormat##call(handle(), value)) == qoOk ? value : 0; \
    }                                                                                  \
    void cStringFormat::Let##Name(int32_t value) { keep(gdip::setStringFormat##call(handle(), value)); }
// Here the two arguments differ: LetAlignment(2) calls setStringFormatAlign with 2, which is far
// alignment.
PAINTWELL_FORMAT_SETTING(Alignment, Align)
PAINTWELL_FORMAT_SETTING(LineAlignment, LineAlign)
PAINTWELL_FORMAT_SETTING(HotkeyPrefix, HotkeyPrefix)
PAINTWELL_FORMAT_SETTING(trimming, Trimming)
#undef PAINTWELL_FORMAT_SETTING

int32_t cStringFormat::FormatFlags()
{
    // The layer uses unsigned bits and the members signed ones; the casts keep the bit pattern. No
    // wrap (4096) with no clip (16384) reads back as 20480.
    uint32_t flags = 0;
    return keep(gdip::getStringFormatFlags(handle(), flags)) == qoOk ? int32_t(flags) : 0;
}

void cStringFormat::LetFormatFlags(int32_t value) { keep(gdip::setStringFormatFlags(handle(), uint32_t(value))); }

int32_t cStringFormat::DigitSubstitutionLanguage()
{
    // The layer reports language and method together, so each of the two getters fetches both and
    // drops one.
    int32_t language = 0, method = 0;
    return keep(gdip::getStringFormatDigitSubstitution(handle(), language, method)) == qoOk ? language : 0;
}

int32_t cStringFormat::DigitSubstitutionMethod()
{
    int32_t language = 0, method = 0;
    return keep(gdip::getStringFormatDigitSubstitution(handle(), language, method)) == qoOk ? method : 0;
}

int32_t cStringFormat::SetDigitSubstitution(int32_t iLanguage, int32_t uSubstitute)
{
    // Both values are written at once. To change only one, read the other through its getter and
    // pass it back in.
    return keep(gdip::setStringFormatDigitSubstitution(handle(), iLanguage, uSubstitute));
}

int32_t cStringFormat::MeasurableCharacterRangeCount()
{
    int32_t count = 0;
    return keep(gdip::getStringFormatMeasurableCharacterRangeCount(handle(), count)) == qoOk ? count : 0;
}

int32_t cStringFormat::TabStopCount()
{
    int32_t count = 0;
    return keep(gdip::getStringFormatTabStopCount(handle(), count)) == qoOk ? count : 0;
}

int32_t cStringFormat::GetTabStops(int32_t lCount, pw::Variant& firstTabOffsetReturn, pw::Variant& tabStopsReturn)
{
    // Must come before the cast to size_t, which would turn -1 into an enormous buffer size.
    if (lCount < 1) return keep(qoInvalidParameter);
    // The buffer's length is what tells the layer how many stops are wanted, as no separate count
    // is passed.
    std::vector<float> stops(size_t(lCount), 0.0f);
    float first = 0;
    const int32_t s = keep(gdip::getStringFormatTabStops(handle(), first, stops));
    // Leaving here keeps both return arguments untouched; they are assigned only once everything
    // has been read. For lCount 3 the array then has indexes 0 to 2.
    if (s != qoOk) return s;
    pw::Array out = pw::Array::sized(pw::vt::Single, 0, lCount);
    for (int32_t i = 0; i < lCount; ++i) out.set(i, stops[size_t(i)]);
    firstTabOffsetReturn = pw::Variant(first);
    tabStopsReturn = pw::Variant(std::move(out));
    return s;
}

int32_t cStringFormat::SetTabStops(int32_t lCount, float firstTabOffset, const pw::Variant& tabStops)
{
    // The array is checked against lCount before the layer is called, so an unsuitable one leaves
    // the format's present tab stops alone.
    const auto stops = pointarrays::singlesOf(tabStops, pw::Variant(lCount));
    if (!stops) return keep(qoInvalidParameter);
    return keep(gdip::setStringFormatTabStops(handle(), firstTabOffset, *stops));
}

const pw::MemberTable* cStringFormat::memberTable() const
{
    using pw::bind::member;
    // Dispose, GetLastStatus, Native and IsAvailable come from the base class, so their binding
    // names cStringFormat explicitly as the receiver.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Clone", member(&cStringFormat::Clone))
            .method("Create", member(&cStringFormat::Create))
            .method("CreateFromStringFormat", member(&cStringFormat::CreateFromStringFormat))
            .method("CreateFromStringFormatN", member(&cStringFormat::CreateFromStringFormatN))
            .method("Dispose", member<cStringFormat>(&NativeWrapper::Dispose))
            .method("GenericDefault", member(&cStringFormat::GenericDefault))
            .method("GenericTypographic", member(&cStringFormat::GenericTypographic))
            .get("Alignment", member(&cStringFormat::Alignment))
            .let("Alignment", member(&cStringFormat::LetAlignment))
            .get("DigitSubstitutionLanguage", member(&cStringFormat::DigitSubstitutionLanguage))
            .get("DigitSubstitutionMethod", member(&cStringFormat::DigitSubstitutionMethod))
            .method("SetDigitSubstitution", member(&cStringFormat::SetDigitSubstitution))
            .get("FormatFlags", member(&cStringFormat::FormatFlags))
            .let("FormatFlags", member(&cStringFormat::LetFormatFlags))
            .get("HotkeyPrefix", member(&cStringFormat::HotkeyPrefix))
            .let("HotkeyPrefix", member(&cStringFormat::LetHotkeyPrefix))
            .method("GetLastStatus", member<cStringFormat>(&NativeWrapper::GetLastStatus))
            .get("LineAlignment", member(&cStringFormat::LineAlignment))
            .let("LineAlignment", member(&cStringFormat::LetLineAlignment))
            .get("MeasurableCharacterRangeCount", member(&cStringFormat::MeasurableCharacterRangeCount))
            .get("TabStopCount", member(&cStringFormat::TabStopCount))
            .method("GetTabStops", member(&cStringFormat::GetTabStops))
            .method("SetTabStops", member(&cStringFormat::SetTabStops))
            .get("trimming", member(&cStringFormat::trimming))
            .let("trimming", member(&cStringFormat::Lettrimming))
            .get("Native", member<cStringFormat>(&NativeWrapper::Native))
            .method("IsAvailable", member<cStringFormat>(&NativeWrapper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
