#pragma once
// Tree walks the work space uses.

#include "layerdeck/Api.h"
#include "platform/Object.h"

#include <cstdint>

namespace layerdeck {

class qoLayer;

namespace modLyFuncs {
// The visible layers drawn after L that intersect it (with animationOnly,
// only animation layers): its later siblings with their descendants, then
// the later siblings of each ancestor with theirs. With stopAtFirst the walk
// ends at the first later sibling (of L or of an ancestor) that counts, so
// it answers 0 or 1. L's own descendants never count. L without a parent
// answers 0.
LAYERDECK_API int32_t CountLayersAbove(const qoLayer& L, bool stopAtFirst, bool animationOnly);
}  // namespace modLyFuncs

}  // namespace layerdeck
