#pragma once
// The layer library's global object. It publishes no members yet: the label
// drawing and the library cursors add theirs to this one class.

#include "layerdeck/Api.h"
#include "platform/Object.h"

namespace layerdeck {

// The registry name of the library's classes.
inline constexpr const char* kLibraryName = "Layerdeck";

class LAYERDECK_API Global : public virtual pw::Object {
public:
    const pw::MemberTable* memberTable() const override;
};

}  // namespace layerdeck
