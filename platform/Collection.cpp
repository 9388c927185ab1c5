/*
 * Keeps items in a vector and translates 1-based positions to its slots.
 */
#include "platform/Collection.h"

namespace pw {

int32_t Collection::Count() const { return static_cast<int32_t>(items_.size()); }

Variant Collection::Item(int32_t Index) const
{
    // Checked before the cast to size_t, where 0 or a negative position would wrap; an empty
    // collection refuses every position.
    if (Index < 1 || Index > Count()) raise(err::kSubscriptOutOfRange);
    return items_[size_t(Index - 1)];
}

void Collection::Add(const Variant& item) { items_.push_back(item); }

}  // namespace pw
