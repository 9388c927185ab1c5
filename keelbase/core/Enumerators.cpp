/*
 * Walks a private copy of the elements with a position that starts one before the first element,
 * so MoveNext has to come before Current. The list enumerator fixes its window once in Init and
 * marks it finished when it cannot be served; the array enumerator runs from 0 to its count.
 * Outside their range both answer Empty from Current instead of raising.
 */
#include "keelbase/core/Enumerators.h"

#include "keelbase/core/ObjectDefaults.h"

namespace keelbase {

// ---------------------------------------------------------------- pListEnumerator

void pListEnumerator::Init(int32_t count, std::vector<pw::Variant> items, int32_t start, int32_t windowCount)
{
    count_ = count;
    items_ = std::move(items);
    if (start < 0) {
        start = 0;
    } else if (start > count_ - 1) {
        // Also the way out for an empty list: with count 0, start 0 is already greater than -1.
        finished_ = true;
        return;
    }
    // The end is inclusive. With 5 elements, start 1 and a window of 3 give end 3, so positions 1
    // to 3 are visited; a window of 5 gives end 5, past position 4, and yields nothing.
    int64_t end = int64_t(start) + windowCount - 1;
    if (end < INT32_MIN || end > INT32_MAX) pw::raise(pw::err::kOverflow);
    startIndex_ = start;
    endIndex_ = static_cast<int32_t>(end);
    if (endIndex_ > count_ - 1) {
        finished_ = true;
        return;
    }
    position_ = startIndex_ - 1;
}

bool pListEnumerator::MoveNext()
{
    if (finished_ || position_ > endIndex_) return false;
    if (position_ == endIndex_) {
        // Stepping once past the end makes Current answer Empty after the walk and keeps further
        // calls at False.
        position_ = endIndex_ + 1;
        return false;
    }
    ++position_;
    return true;
}

pw::Variant pListEnumerator::Current()
{
    if (finished_ || position_ < startIndex_ || position_ > endIndex_) return {};
    // The count comes from the caller and may exceed the elements handed over, so the vector's own
    // size is checked as well.
    if (position_ >= int32_t(items_.size())) return {};
    return items_[size_t(position_)];
}

// Leaves finished_ alone, so a window that Init turned down stays empty after a reset.
void pListEnumerator::Reset() { position_ = startIndex_ - 1; }

pw::Ref<pw::Object> pListEnumerator::Clone()
{
    auto copy = pw::makeRef<pListEnumerator>();
    copy->count_ = count_;
    copy->items_ = items_;
    copy->startIndex_ = startIndex_;
    copy->endIndex_ = endIndex_;
    // The copy continues from the same element, then moves independently of this enumerator.
    copy->position_ = position_;
    copy->finished_ = finished_;
    return copy;
}

bool pListEnumerator::Equals(pw::Variant& Value) { return identityEquals(this, Value); }
int32_t pListEnumerator::GetHashcode() { return identityHash(this); }
QString pListEnumerator::ToString() { return libraryText(u"pListEnumerator"); }

// ---------------------------------------------------------------- pArrayEnumerator

void pArrayEnumerator::Init(std::vector<pw::Variant> items, int32_t count)
{
    items_ = std::move(items);
    count_ = count;
    position_ = -1;
}

void pArrayEnumerator::InitAt(std::vector<pw::Variant> items, int32_t count, int32_t position)
{
    Init(std::move(items), count);
    // Must follow Init, which sets the position back to -1.
    position_ = position;
}

bool pArrayEnumerator::MoveNext()
{
    // The position keeps growing with calls made after the end, so the increment is guarded
    // against signed overflow.
    if (position_ == INT32_MAX) pw::raise(pw::err::kOverflow);
    ++position_;
    return position_ >= 0 && position_ <= count_ - 1;
}

pw::Variant pArrayEnumerator::Current()
{
    if (position_ < 0 || position_ > count_ - 1 || position_ >= int32_t(items_.size())) return {};
    return items_[size_t(position_)];
}

pw::Ref<pw::Object> pArrayEnumerator::Clone()
{
    auto copy = pw::makeRef<pArrayEnumerator>();
    copy->InitAt(items_, count_, position_);
    return copy;
}

bool pArrayEnumerator::Equals(pw::Variant& Value) { return identityEquals(this, Value); }
int32_t pArrayEnumerator::GetHashcode() { return identityHash(this); }
QString pArrayEnumerator::ToString() { return libraryText(u"pArrayEnumerator"); }

}  // namespace keelbase
