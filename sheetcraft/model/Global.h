#pragma once
// The page library's entry in the core library's registry (Lib.Libs): the
// descriptor named "Sheetcraft" that makes the library's classes by their
// stored names, and the allow-list of stored class names that every read
// of page data passes.
//
// The core registry is per thread. A thread registers the descriptor on its
// first use of the library (the first object made, or the allow-list asked
// for); RegisterLibrary does it for a caller that reads page data before.

#include "interfaces/Library.h"
#include "sheetcraft/Api.h"

namespace keelbase {
class SerialAllowList;
}

namespace sheetcraft {

class SHEETCRAFT_API Global : public virtual pw::ILib {
public:
    void Abount() override {}
    QString Name() override;
    // Exact, case-sensitive names: "Url", "Sheetcraft.Url", "Sheetwork.Url",
    // ...; Nothing for any other.
    pw::Ref<pw::Object> NewInstance(const QString& sClassName) override;
    pw::Ref<pw::Object> Convert(pw::Variant& oToConvert, const QString& sClassName) override { return {}; }
    pw::Ref<pw::Object> NullInstance(const QString& sClassName) override { return {}; }
    pw::Ref<pw::Object> Host() override { return {}; }
    pw::Ref<pw::Object> Classes() override { return {}; }
};

namespace modMain {
// Registers the descriptor on this thread unless it already is.
SHEETCRAFT_API void RegisterLibrary();
}  // namespace modMain

// Every stored name of the library's classes; registers the library too.
SHEETCRAFT_API const keelbase::SerialAllowList& pageAllowList();

}  // namespace sheetcraft
