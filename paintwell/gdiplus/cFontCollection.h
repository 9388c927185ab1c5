#pragma once
// A font collection: the installed fonts. It never owns its handle (the
// collection lives as long as GDI+ is started): it is neither tracked nor
// freed, and has no Dispose. A new object holds nothing (status 18) until
// CreateInstalled or fSetNative gives it a handle. The fontCollection
// arguments of cFont and cFontFamily take it.

#include "paintwell/Api.h"
#include "paintwell/gdiplus/NativeWrapper.h"
#include "platform/Variant.h"

namespace paintwell {

class PAINTWELL_API cFontCollection : public NativeWrapper {
public:
    cFontCollection() : NativeWrapper(kClass) {}
    ~cFontCollection() override;

    // Holds the installed collection.
    int32_t CreateInstalled();
    // The families there are; 0 when the call fails.
    int32_t GetFamilyCount();
    // The first numSought families (numSought at least 1, else 2 without a
    // call): familiesReturn becomes an array of the numFound new cFontFamily
    // objects, from 0; numFound is how many there were.
    int32_t GetFamilies(int32_t numSought, pw::Variant& familiesReturn, int32_t& numFound);

    const pw::MemberTable* memberTable() const override;

private:
    static const NativeClass kClass;
};

// The handle a fontCollection argument names: 0 when it is left out or
// nothing, else its cFontCollection's (a value that is none gives 0 too).
PAINTWELL_API NativeHandle fontCollectionOf(const pw::Variant& fontCollection);

}  // namespace paintwell
