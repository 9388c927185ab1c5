#pragma once
// The persisted arrays of the query lists: a record's vector written as a
// zero-based array of one element kind, and read back from any array.

#include "platform/Error.h"
#include "platform/Variant.h"

#include <type_traits>
#include <vector>

namespace keelbase {

template <class T>
pw::Variant queryArrayOf(const std::vector<T>& items, uint16_t elementType)
{
    pw::Array array = pw::Array::sized(elementType, 0, static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) array.set(static_cast<int32_t>(i), pw::Variant(T(items[i])));
    return pw::Variant(array);
}

// A value that is no array fails the read (13); a never-sized one is empty.
template <class T>
std::vector<T> queryArrayItems(const pw::Variant& value)
{
    std::vector<T> items;
    if (!value.isArray()) pw::raise(pw::err::kTypeMismatch);
    const pw::Array& array = value.array();
    if (!array.isSized()) return items;
    for (int64_t position = 0, n = array.size(); position < n; ++position) {
        pw::Variant element = array.at(position);
        if constexpr (std::is_same_v<T, pw::Variant>)
            items.push_back(element);
        else if constexpr (std::is_same_v<T, bool>)
            items.push_back(element.toBool());
        else
            items.push_back(element.toLong());
    }
    return items;
}

}  // namespace keelbase
