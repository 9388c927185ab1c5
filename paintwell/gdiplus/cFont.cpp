/*
 * Makes GDI+ fonts and font families, reads their metrics and converts font records to and from
 * the layer's own form. In both wrappers a Create form disposes of the old handle, asks the layer
 * for a new one and passes handle and status to adopt, while getters pass their status to keep and
 * give a zero or empty value on failure. Making a font by name goes through a temporary family.
 * Incoming records pass through faceOf and layerRecord, outgoing ones through libraryRecord and
 * then setFace. The member tables expose the methods by name.
 */
#include "paintwell/gdiplus/cFont.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cFontCollection.h"
#include "paintwell/gdiplus/cGraphics.h"
#include "platform/ClassRegistry.h"
#include "platform/Cp936.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdipText.h"

#include <functional>

namespace paintwell {

namespace gdip = pw::gdip;

// Pairs the kind a handle is tracked under with the layer call that frees it. The family kind is
// shared with string formats, so the kind alone does not say which delete call fits; the deleter
// must stay the one for families.
const NativeClass cFontFamily::kClass{kind::FontFamilyOrStringFormat, &gdip::deleteFontFamily};
const NativeClass cFont::kClass{kind::Font, &gdip::deleteFont};

namespace {
// Registered during static initialisation as a factory under the class name. The object it makes
// holds no family until a Create form or fSetNative gives it one.
const pw::ClassRegistration fontFamilyClass{kLibraryName, "cFontFamily",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<cFontFamily>()); }};
const pw::ClassRegistration fontClass{kLibraryName, "cFont", [] { return pw::Ref<pw::Object>(pw::makeRef<cFont>()); }};
}  // namespace

pw::Ref<cFontFamily> cFontFamily::Clone() { return cloneAs<cFontFamily>(&gdip::cloneFontFamily); }

// Dispose comes before the name is looked at, so a refused or failed call does not leave the
// former family in place.
int32_t cFontFamily::Create(const QString& name, const pw::Variant& fontCollection)
{
    Dispose();
    if (name.isEmpty()) return keep(qoInvalidParameter);
    NativeHandle family = 0;
    // fontCollectionOf gives 0 for a left-out argument, which the layer reads as the installed
    // fonts. The call is a statement of its own because C++ does not fix the order in which
    // arguments are evaluated: nested inside adopt, the handle could be read while still 0.
    const gdip::Status s = gdip::createFontFamilyFromName(name, fontCollectionOf(fontCollection), family);
    return adopt(family, s);
}

namespace {
// A new family on the handle a layer call made, with the call's status.
pw::Ref<cFontFamily> newFamily(int32_t& status, const std::function<gdip::Status(NativeHandle&)>& make)
{
    // The wrapper is made whether or not the call succeeds, so callers get an object carrying the
    // failure status instead of a null reference.
    NativeHandle family = 0;
    status = int32_t(make(family));
    auto made = pw::makeRef<cFontFamily>();
    // Handle and status go in together, so GetLastStatus on the new family answers for the call
    // that made it.
    made->fSetNative(family, status);
    return made;
}
}  // namespace

// The handle of the object the method is called on plays no part, so an empty cFontFamily will do,
// or one whose Create has just failed; textFont and cFont::Create rely on that.
#define PAINTWELL_GENERIC_FAMILY(Name, call)        \
    pw::Ref<cFontFamily> cFontFamily::Name()        \
    {                                               \
        int32_t status = 0;                         \
        auto made = newFamily(status, &gdip::call); \
        keep(status);                               \
        return made;                                \
    }
PAINTWELL_GENERIC_FAMILY(GenericMonospace, getGenericFontFamilyMonospace)
PAINTWELL_GENERIC_FAMILY(GenericSansSerif, getGenericFontFamilySansSerif)
PAINTWELL_GENERIC_FAMILY(GenericSerif, getGenericFontFamilySerif)
#undef PAINTWELL_GENERIC_FAMILY

namespace {
// The layer's metrics are unsigned 16-bit numbers, the interface's are signed. Values up to 32767
// pass unchanged; 40000 would come back as -25536.
int16_t designUnits(uint16_t value) { return int16_t(value); }
}  // namespace

// The layer fills all the metrics of a style at once and field picks the one to return. Nothing is
// stored between calls, so reading four metrics asks the layer four times.
#define PAINTWELL_DESIGN_METRIC(Name, field)                                        \
    int16_t cFontFamily::Name(int32_t style)                                        \
    {                                                                               \
        gdip::DesignMetrics m;                                                      \
        const bool done = keep(gdip::getDesignMetrics(handle(), style, m)) == qoOk; \
        return done ? designUnits(m.field) : 0;                                     \
    }
PAINTWELL_DESIGN_METRIC(GetCellAscent, cellAscent)
PAINTWELL_DESIGN_METRIC(GetCellDescent, cellDescent)
PAINTWELL_DESIGN_METRIC(GetEmHeight, emHeight)
PAINTWELL_DESIGN_METRIC(GetLineSpacing, lineSpacing)
#undef PAINTWELL_DESIGN_METRIC

bool cFontFamily::IsStyleAvailable(int32_t style)
{
    // A failed call answers false, just like a style the family lacks; GetLastStatus tells the two
    // apart.
    bool available = false;
    return keep(gdip::isStyleAvailable(handle(), style, available)) == qoOk && available;
}

// The language argument is accepted but plays no part in the lookup.
QString cFontFamily::GetFamilyName(const pw::Variant&)
{
    QString name;
    return keep(gdip::getFamilyName(handle(), name)) == qoOk ? name : QString();
}

// The table is built on the first call and then shared by all instances; a function-local static
// is initialised once even when threads race for it. Inherited methods name the class explicitly
// because a pointer such as &NativeWrapper::Dispose has the base as its class. A new method needs
// an entry here to be reachable by name.
const pw::MemberTable* cFontFamily::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&cFontFamily::Clone))
                               .method("Create", member(&cFontFamily::Create))
                               .method("Dispose", member<cFontFamily>(&NativeWrapper::Dispose))
                               .method("GenericMonospace", member(&cFontFamily::GenericMonospace))
                               .method("GenericSansSerif", member(&cFontFamily::GenericSansSerif))
                               .method("GenericSerif", member(&cFontFamily::GenericSerif))
                               .method("GetCellAscent", member(&cFontFamily::GetCellAscent))
                               .method("GetCellDescent", member(&cFontFamily::GetCellDescent))
                               .method("GetEmHeight", member(&cFontFamily::GetEmHeight))
                               .method("GetFamilyName", member(&cFontFamily::GetFamilyName))
                               .method("GetLastStatus", member<cFontFamily>(&NativeWrapper::GetLastStatus))
                               .method("GetLineSpacing", member(&cFontFamily::GetLineSpacing))
                               .method("IsAvailable", member<cFontFamily>(&NativeWrapper::IsAvailable))
                               .method("IsStyleAvailable", member(&cFontFamily::IsStyleAvailable))
                               .get("Native", member<cFontFamily>(&NativeWrapper::Native)));
    return &table;
}

pw::Ref<cFont> cFont::Clone() { return cloneAs<cFont>(&gdip::cloneFont); }

// Two statuses pass through here: the family's is kept first, then adopt replaces it with the
// font's. A caller who must know whether the named face was really found has to ask the finished
// font for its family.
int32_t cFont::Create(const QString& familyName, float emSize, int32_t style, const pw::Variant& unit,
                      const pw::Variant& fontCollection)
{
    Dispose();
    const auto fontUnit = gdip::Unit(optionalArg<int32_t>(unit, 3));
    NativeHandle font = 0;
    // Family handle 0 makes the layer refuse the font, so the status comes from there and no
    // fallback is tried for an empty name.
    if (familyName.isEmpty()) return adopt(font, gdip::createFont(0, emSize, style, fontUnit, font));
    // The temporary families go with this call; the font does not need them.
    auto family = pw::makeRef<cFontFamily>();
    // Holds whichever family supplies the handle, so that the handle stays valid until createFont
    // has read it. The generic family is a second object, not a change to the first.
    pw::Ref<cFontFamily> used = family;
    // Any failure of the family's Create leads to the fallback, not only an unknown name.
    if (keep(family->Create(familyName, fontCollection)) != qoOk) used = family->GenericSansSerif();
    const gdip::Status s = gdip::createFont(used->handle(), emSize, style, fontUnit, font);
    return adopt(font, s);
}

// Differs from cFont::Create in the empty name only, which goes to the generic family here. The
// font object is returned even when making it failed, so callers read its status rather than test
// for null.
pw::Ref<cFont> textFont(const QString& familyName, float emSize, int32_t style, int32_t unit)
{
    auto font = pw::makeRef<cFont>();
    if (familyName.isEmpty())
        font->CreateFromFamily(emSize, style, pw::makeRef<cFontFamily>()->GenericSansSerif(), pw::Variant(unit));
    else
        font->Create(familyName, emSize, style, pw::Variant(unit));
    return font;
}

int32_t cFont::CreateFromFamily(float emSize, int32_t style, const pw::Ref<cFontFamily>& family,
                                const pw::Variant& unit)
{
    return CreateFromFamilyN(emSize, style, family ? family->Native() : 0, unit);
}

// The common end for fonts made from a given family; CreateFromFamily comes here, and so does
// textFont for an empty name. The family is only read and stays with its owner.
int32_t cFont::CreateFromFamilyN(float emSize, int32_t style, int32_t family, const pw::Variant& unit)
{
    Dispose();
    NativeHandle font = 0;
    const gdip::Status s =
        gdip::createFont(NativeHandle(family), emSize, style, gdip::Unit(optionalArg<int32_t>(unit, 3)), font);
    return adopt(font, s);
}

int32_t cFont::CreateFromHDC(int32_t hdc)
{
    Dispose();
    NativeHandle font = 0;
    const gdip::Status s = gdip::createFontFromDC(NativeHandle(hdc), font);
    return adopt(font, s);
}

namespace {
// One template serves both record types because their field names agree. The face is passed in
// already decoded, being the one field whose storage differs between them.
template <class R>
pw::gdi::LogFont layerRecord(const R& r, const QString& face)
{
    pw::gdi::LogFont l;
    l.height = r.lfHeight;
    l.width = r.lfWidth;
    l.escapement = r.lfEscapement;
    l.orientation = r.lfOrientation;
    l.weight = r.lfWeight;
    l.italic = r.lfItalic;
    l.underline = r.lfUnderline;
    l.strikeOut = r.lfStrikeOut;
    l.charSet = r.lfCharSet;
    l.outPrecision = r.lfOutPrecision;
    l.clipPrecision = r.lfClipPrecision;
    l.quality = r.lfQuality;
    l.pitchAndFamily = r.lfPitchAndFamily;
    l.faceName = face;
    return l;
}

// The reverse of layerRecord, without the face name: setFace must add that afterwards, since its
// encoding depends on the record type.
template <class R>
R libraryRecord(const pw::gdi::LogFont& l)
{
    R r;
    r.lfHeight = l.height;
    r.lfWidth = l.width;
    r.lfEscapement = l.escapement;
    r.lfOrientation = l.orientation;
    r.lfWeight = l.weight;
    r.lfItalic = l.italic;
    r.lfUnderline = l.underline;
    r.lfStrikeOut = l.strikeOut;
    r.lfCharSet = l.charSet;
    r.lfOutPrecision = l.outPrecision;
    r.lfClipPrecision = l.clipPrecision;
    r.lfQuality = l.quality;
    r.lfPitchAndFamily = l.pitchAndFamily;
    return r;
}

// Face names hold at most 31 bytes (A) or 31 UTF-16 units (W) before
// their NUL; a character that does not fit whole is left out.
QString faceOf(const LOGFONTA& r)
{
    // The search for the NUL is bounded by 32, so a name that fills the array is not read past its
    // end. The bytes are decoded as code page 936 whatever the system's own code page is.
    const auto* bytes = reinterpret_cast<const char*>(r.lfFaceName.data());
    return pw::cp936::decode(bytes, qsizetype(qstrnlen(bytes, 32)));
}

QString faceOf(const LOGFONTW& r)
{
    QString face;
    // The array holds 64 bytes, which is 32 units; the walk ends at the first zero unit or at the
    // end of the array.
    for (size_t i = 0; i + 1 < 64; i += 2) {
        // The low byte comes first: 0x2D, 0x4E gives the unit 0x4E2D. The shift binds tighter than
        // the or, so no brackets are needed.
        const char16_t unit = char16_t(r.lfFaceName[i] | r.lfFaceName[i + 1] << 8);
        if (!unit) break;
        face.append(QChar(unit));
    }
    return face;
}

// The lengths of the characters of a text, a surrogate pair as one.
template <class F>
void eachCharacter(const QString& text, F&& f)
{
    for (qsizetype i = 0; i < text.size();) {
        // A high surrogate takes the unit after it along. At the very end of the text it has none
        // and counts as one, which keeps the step inside the text.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // A false from f ends the walk, so a name is cut at the first character that does not fit;
        // shorter ones behind it are not tried.
        if (!f(text.mid(i, n))) return;
        i += n;
    }
}

void setFace(LOGFONTA& r, const QString& face)
{
    QByteArray bytes;
    eachCharacter(face, [&](const QString& c) {
        const QByteArray one = pw::cp936::encode(c);
        // Fifteen two-byte characters fill 30 bytes. A sixteenth would make 32 and is dropped
        // whole, while a one-byte character still fits as the 31st.
        if (bytes.size() + one.size() > 31) return false;
        bytes += one;
        return true;
    });
    std::copy(bytes.begin(), bytes.end(), r.lfFaceName.begin());
}

void setFace(LOGFONTW& r, const QString& face)
{
    size_t at = 0;
    eachCharacter(face, [&](const QString& c) {
        // at counts bytes, so at / 2 is the number of units written. After 30 units a surrogate
        // pair would make 32 and is refused, while a single unit makes 31 and fits.
        if (at / 2 + size_t(c.size()) > 31) return false;
        for (QChar unit : c) {
            // Low byte first, the order faceOf reads back.
            r.lfFaceName[at++] = uint8_t(unit.unicode() & 0xFF);
            r.lfFaceName[at++] = uint8_t(unit.unicode() >> 8);
        }
        return true;
    });
}
}  // namespace

int32_t cFont::CreateFromHFont(int32_t hdc, int32_t hfont)
{
    Dispose();
    NativeHandle font = 0;
    pw::gdi::LogFont record;
    // Just one of the two layer calls is made, and its status is the one adopted. hfont is tested
    // first, so getObject is not asked about handle 0.
    const gdip::Status s = hfont && pw::gdi::getObject(NativeHandle(hfont), record)
                               ? gdip::createFontFromLogfont(record, font)
                               : gdip::createFontFromDC(NativeHandle(hdc), font);
    return adopt(font, s);
}

int32_t cFont::CreateFromLogFontA(int32_t, const LOGFONTA& lf)
{
    Dispose();
    NativeHandle font = 0;
    // The type of lf picks the faceOf overload, which is all that separates the A form from the W
    // form; the layer sees a decoded face name from both.
    const gdip::Status s = gdip::createFontFromLogfont(layerRecord(lf, faceOf(lf)), font);
    return adopt(font, s);
}

int32_t cFont::CreateFromLogFontW(int32_t, const LOGFONTW& lf)
{
    Dispose();
    NativeHandle font = 0;
    const gdip::Status s = gdip::createFontFromLogfont(layerRecord(lf, faceOf(lf)), font);
    return adopt(font, s);
}

pw::Ref<cFontFamily> cFont::fontFamily()
{
    int32_t status = 0;
    // newFamily runs the lambda before it returns, so capturing by reference is enough.
    auto made = newFamily(status, [&](NativeHandle& family) { return gdip::getFamily(handle(), family); });
    keep(status);
    return made;
}

// Shared end of the height getters: get fills h and returns the layer's status. On failure 0 is
// returned whatever the layer left in h.
template <class Get>
float cFont::height(Get&& get)
{
    float h = 0;
    return keep(get(h)) == qoOk ? h : 0;
}

float cFont::GetHeight(float dpi)
{
    return height([&](float& h) { return gdip::getFontHeightGivenDPI(handle(), dpi, h); });
}

float cFont::GetHeightFromGraphics(const pw::Ref<cGraphics>& graphics)
{
    if (!graphics) {
        keep(qoInvalidParameter);
        return 0;
    }
    return GetHeightFromGraphicsN(graphics->Native());
}

float cFont::GetHeightFromGraphicsN(int32_t graphics)
{
    return height([&](float& h) { return gdip::getFontHeight(handle(), NativeHandle(graphics), h); });
}

template <class R>
int32_t cFont::logFontInto(R& record, NativeHandle graphics)
{
    pw::gdi::LogFont l;
    const int32_t s = keep(gdip::getLogFont(handle(), graphics, l));
    if (s != qoOk) return s;
    // This assignment replaces the whole record, face name included, so setFace has to come after
    // it.
    record = libraryRecord<R>(l);
    setFace(record, l.faceName);
    return s;
}

int32_t cFont::GetLogFontA(LOGFONTA& lfA, const pw::Ref<cGraphics>& g) { return logFontInto(lfA, g ? g->handle() : 0); }

int32_t cFont::GetLogFontAN(LOGFONTA& lfAReturn, const pw::Variant& g)
{
    return logFontInto(lfAReturn, NativeHandle(optionalArg<int32_t>(g, 0)));
}

int32_t cFont::GetLogFontW(LOGFONTW& lfW, const pw::Ref<cGraphics>& g) { return logFontInto(lfW, g ? g->handle() : 0); }

int32_t cFont::GetLogFontWN(LOGFONTW& lfWReturn, const pw::Variant& g)
{
    return logFontInto(lfWReturn, NativeHandle(optionalArg<int32_t>(g, 0)));
}

float cFont::GetSize()
{
    float size = 0;
    return keep(gdip::getFontSize(handle(), size)) == qoOk ? size : 0;
}

int32_t cFont::GetStyle()
{
    int32_t style = 0;
    return keep(gdip::getFontStyle(handle(), style)) == qoOk ? style : 0;
}

int32_t cFont::GetUnit()
{
    gdip::Unit unit{};
    return keep(gdip::getFontUnit(handle(), unit)) == qoOk ? int32_t(unit) : 0;
}

// Built once like the family's table. fontFamily and Native are registered with get, so by name
// they are read as properties, the others called as methods.
const pw::MemberTable* cFont::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Clone", member(&cFont::Clone))
                               .method("Create", member(&cFont::Create))
                               .method("CreateFromFamily", member(&cFont::CreateFromFamily))
                               .method("CreateFromFamilyN", member(&cFont::CreateFromFamilyN))
                               .method("CreateFromHDC", member(&cFont::CreateFromHDC))
                               .method("CreateFromHFont", member(&cFont::CreateFromHFont))
                               .method("CreateFromLogFontA", member(&cFont::CreateFromLogFontA))
                               .method("CreateFromLogFontW", member(&cFont::CreateFromLogFontW))
                               .method("Dispose", member<cFont>(&NativeWrapper::Dispose))
                               .get("fontFamily", member(&cFont::fontFamily))
                               .method("GetHeight", member(&cFont::GetHeight))
                               .method("GetHeightFromGraphics", member(&cFont::GetHeightFromGraphics))
                               .method("GetHeightFromGraphicsN", member(&cFont::GetHeightFromGraphicsN))
                               .method("GetLastStatus", member<cFont>(&NativeWrapper::GetLastStatus))
                               .method("GetLogFontA", member(&cFont::GetLogFontA))
                               .method("GetLogFontAN", member(&cFont::GetLogFontAN))
                               .method("GetLogFontW", member(&cFont::GetLogFontW))
                               .method("GetLogFontWN", member(&cFont::GetLogFontWN))
                               .method("GetSize", member(&cFont::GetSize))
                               .method("GetStyle", member(&cFont::GetStyle))
                               .method("GetUnit", member(&cFont::GetUnit))
                               .get("Native", member<cFont>(&NativeWrapper::Native))
                               .method("IsAvailable", member<cFont>(&NativeWrapper::IsAvailable)));
    return &table;
}

}  // namespace paintwell
