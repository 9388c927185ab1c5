#pragma once
// The ordered collection that callers hand over when they pass several items
// at once: items in the order they were added, reached by a 1-based position.

#include "platform/Api.h"
#include "platform/Variant.h"

#include <vector>

namespace pw {

class PW_PLATFORM_API Collection : public virtual Object {
public:
    int32_t Count() const;
    // Position 1 is the first item; a position outside 1..Count raises 9.
    Variant Item(int32_t Index) const;
    void Add(const Variant& item);

private:
    std::vector<Variant> items_;
};

}  // namespace pw
