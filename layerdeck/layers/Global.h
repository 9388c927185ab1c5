#pragma once
// The layer library's global object: label drawing and label making; the
// library cursors add theirs to this one class.

#include "layerdeck/Api.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <cstdint>

namespace layerdeck {

class qoLabel;

// The registry name of the library's classes.
inline constexpr const char* kLibraryName = "Layerdeck";

class LAYERDECK_API Global : public virtual pw::Object {
public:
    // Fills the box with the colour (system colours translated).
    void DrawItemBackGround(int32_t lHdc, int32_t X, int32_t Y, int32_t lWidth, int32_t lHeight, int32_t lBackColor);
    // The label with its origin at (X, Y); both text paths draw the same text.
    void DrawLabel(int32_t lHdc, int32_t X, int32_t Y, const pw::Ref<qoLabel>& tLb, bool bIsNt);
    // A new label with the defaults, or filled from oLb's properties read by
    // name (its error, such as 438 for a missing one, reaches the caller).
    pw::Ref<qoLabel> NewLabel(const pw::Variant& oLb = pw::Variant::missing());
    // Loads the library's ten cursors once per process (LibraryCursors.h).
    void Load();

    const pw::MemberTable* memberTable() const override;
};

}  // namespace layerdeck
