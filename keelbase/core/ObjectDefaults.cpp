#include "keelbase/core/ObjectDefaults.h"

namespace keelbase {

pw::Variant toVariantArray(const std::vector<pw::Variant>& items, uint16_t elementType)
{
    if (items.empty()) return pw::Variant(pw::Array(elementType));
    return pw::Variant(pw::Array::fromList(items, elementType));
}

std::vector<pw::Variant> fromVariantArray(const pw::Variant& array)
{
    const pw::Array& a = array.array();
    if (a.dims() > 1) pw::raise(pw::err::kTypeMismatch);
    std::vector<pw::Variant> items;
    items.reserve(size_t(a.size()));
    for (int64_t i = 0; i < a.size(); ++i) items.push_back(a.at(i));
    return items;
}

}  // namespace keelbase
