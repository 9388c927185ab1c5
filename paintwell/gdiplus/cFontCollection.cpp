/*
 * Wraps the collection of installed fonts and lists its families as cFontFamily objects.
 * CreateInstalled takes the shared handle without tracking it, and the count and the list then
 * read from that handle. Listing gathers raw handles first and wraps each in a family once the
 * call has succeeded. fontCollectionOf serves the font classes by turning an optional argument
 * into a handle.
 */
#include "paintwell/gdiplus/cFontCollection.h"

#include "paintwell/gdiplus/ValueBinding.h"
#include "paintwell/gdiplus/cFont.h"
#include "platform/ClassRegistry.h"
#include "platform/graphics/GdipText.h"

#include <vector>

namespace paintwell {

namespace gdip = pw::gdip;

namespace {
// The collection is not ours to free.
gdip::Status keepCollection(NativeHandle) { return gdip::Status::Ok; }

const pw::ClassRegistration fontCollectionClass{kLibraryName, "cFontCollection",
                                                [] { return pw::Ref<pw::Object>(pw::makeRef<cFontCollection>()); }};
}  // namespace

// Untracked and with a release that does nothing, so the Dispose in CreateInstalled can run as in
// other wrappers without touching the shared collection.
const NativeClass cFontCollection::kClass{kind::Untracked, &keepCollection};

cFontCollection::~cFontCollection() = default;

int32_t cFontCollection::CreateInstalled()
{
    Dispose();
    NativeHandle h = 0;
    const gdip::Status s = gdip::newInstalledFontCollection(h);
    // Track::No matches the untracked kind above: the handle must not be freed as if it belonged
    // to this object.
    return adopt(h, s, Track::No);
}

int32_t cFontCollection::GetFamilyCount()
{
    int32_t count = 0;
    keep(gdip::getFontCollectionFamilyCount(handle(), count));
    return count;
}

int32_t cFontCollection::GetFamilies(int32_t numSought, pw::Variant& familiesReturn, int32_t& numFound)
{
    if (numSought <= 0) return keep(qoInvalidParameter);
    // Without a handle there is no collection to list (0 means the
    // installed one to the layer).
    if (!handle()) return keep(qoInvalidParameter);
    // Has room for as many handles as were asked for; n then says how many were filled. If 10 are
    // sought and n comes back as 3, the array gets elements 0 to 2.
    std::vector<NativeHandle> found(size_t(numSought), 0);
    int32_t n = 0;
    const int32_t s = keep(gdip::getFontCollectionFamilyList(handle(), found, n));
    // Up to here neither output has been touched, so a failure leaves the caller's values as they
    // were.
    if (s != qoOk) return s;
    numFound = n;
    pw::Array families = pw::Array::sized(pw::vt::Object, 0, n);
    for (int32_t i = 0; i < n; ++i) {
        auto family = pw::makeRef<cFontFamily>();
        // The list call has succeeded as a whole, so each family starts with the status qoOk.
        family->fSetNative(found[size_t(i)], qoOk);
        families.setAt(i, pw::Variant(pw::Ref<pw::Object>(family)));
    }
    familiesReturn = pw::Variant(std::move(families));
    return s;
}

NativeHandle fontCollectionOf(const pw::Variant& fontCollection)
{
    if (!fontCollection.isObject() || fontCollection.isNothing()) return 0;
    auto c = pw::refCast<cFontCollection>(fontCollection.toObject());
    return c ? c->handle() : 0;
}

const pw::MemberTable* cFontCollection::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("CreateInstalled", member(&cFontCollection::CreateInstalled))
                               .method("GetFamilies",
                                       [](pw::Object& self, pw::Args& args) {
                                           auto& c = pw::bind::objectAs<cFontCollection>(self);
                                           return pw::bind::callTyped<int32_t, pw::Variant&, pw::Variant&>(
                                               [&](int32_t sought, pw::Variant& families, pw::Variant& found) {
                                                   // The method wants an int32_t reference while the
                                                   // caller's argument is a variant, so the number
                                                   // travels through n and goes back on success only.
                                                   int32_t n = found.isMissing() ? 0 : found.toLong();
                                                   const int32_t s = c.GetFamilies(sought, families, n);
                                                   if (s == qoOk) found = pw::Variant(n);
                                                   return s;
                                               },
                                               args);
                                       })
                               .method("GetFamilyCount", member(&cFontCollection::GetFamilyCount))
                               .method("GetLastStatus", member<cFontCollection>(&NativeWrapper::GetLastStatus))
                               .method("IsAvailable", member<cFontCollection>(&NativeWrapper::IsAvailable))
                               .get("Native", member<cFontCollection>(&NativeWrapper::Native)));
    return &table;
}

}  // namespace paintwell
