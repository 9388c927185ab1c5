#pragma once
// The event library's global class, published empty, and the name its
// classes are registered under.

#include "signalry/Api.h"

#include "platform/Object.h"

namespace signalry {

inline constexpr const char* kLibraryName = "Signalry";

class SIGNALRY_API Global : public virtual pw::Object {};

}  // namespace signalry
