#include "layerdeck/layers/pArrFuncs.h"

#include "platform/Collection.h"
#include "platform/Error.h"

#include <optional>

namespace layerdeck {

namespace {

// The array's elements; 9 for a never-sized array, 13 for no array.
std::vector<pw::Variant> elementsOf(const pw::Variant& ar)
{
    const pw::Array& a = ar.array();
    if (!a.isSized()) pw::raise(pw::err::kSubscriptOutOfRange);
    return {a.items().begin(), a.items().end()};
}

// Writes the elements back with lower bound 0; no elements leave the array
// never sized, as a freed array is.
void store(pw::Variant& ar, const std::vector<pw::Variant>& items)
{
    const uint16_t kind = ar.isArray() ? ar.array().elementType() : uint16_t(pw::vt::Variant);
    ar = items.empty() ? pw::Array(kind) : pw::Array::fromList(items, kind);
}

// Runs op on the array's elements and stores them when it answers true.
template <class Op>
bool edit(pw::Variant& ar, Op&& op)
{
    std::vector<pw::Variant> items = elementsOf(ar);
    if (!op(items)) return false;
    store(ar, items);
    return true;
}

// The starting elements of Add and AddRange.
std::vector<pw::Variant> startOf(const pw::Variant& ar, bool forNullArr)
{
    return forNullArr ? std::vector<pw::Variant>{} : elementsOf(ar);
}

// The elements of a source: an array of any bounds, lower to upper, or a
// collection, first to last; nothing for anything else.
std::optional<std::vector<pw::Variant>> sourceItems(const pw::Variant& source)
{
    if (source.isArray()) {
        const pw::Array& a = source.array();
        if (a.dims() > 1) return std::nullopt;
        std::vector<pw::Variant> out;
        for (int64_t i = 0; i < a.size(); ++i) out.push_back(a.at(i));
        return out;
    }
    if (source.isObject()) {
        if (auto c = pw::refCast<pw::Collection>(source.toObject())) {
            std::vector<pw::Variant> out;
            for (int32_t i = 1; i <= c->Count(); ++i) out.push_back(c->Item(i));
            return out;
        }
    }
    return std::nullopt;
}

bool sameValue(const pw::Variant& a, const pw::Variant& b)
{
    if (a.isObject() || b.isObject()) return a.isObject() && b.isObject() && a.toObject() == b.toObject();
    if (a.isString() || b.isString()) return a.isString() && b.isString() && a.toString() == b.toString();
    if (a.isNumber() && b.isNumber()) return a.toDouble() == b.toDouble();
    return a.type() == b.type() && (a.isEmpty() || a.isNull());
}

}  // namespace

bool pArrFuncs::MoveElementTo(pw::Variant& Ar, int32_t OldPos, int32_t NewPos)
{
    return edit(Ar, [&](auto& items) { return arr::moveElementTo(items, OldPos, NewPos); });
}

bool pArrFuncs::SwitchElement(pw::Variant& Ar, int32_t IndexA, int32_t IndexB)
{
    return edit(Ar, [&](auto& items) { return arr::switchElement(items, IndexA, IndexB); });
}

bool pArrFuncs::Remove(pw::Variant& Ar, int32_t Index)
{
    return edit(Ar, [&](auto& items) { return arr::remove(items, Index); });
}

bool pArrFuncs::RemoveRange(pw::Variant& Ar, int32_t Index, int32_t Count)
{
    return edit(Ar, [&](auto& items) { return arr::removeRange(items, Index, Count); });
}

bool pArrFuncs::Add(pw::Variant& Ar, const pw::Variant& value, bool ForNullArr)
{
    std::vector<pw::Variant> items = startOf(Ar, ForNullArr);
    items.push_back(value);
    store(Ar, items);
    return true;
}

bool pArrFuncs::AddRange(pw::Variant& Ar, const pw::Variant& source, bool ForNullArr)
{
    std::vector<pw::Variant> items = startOf(Ar, ForNullArr);
    auto added = sourceItems(source);
    if (!added) return false;
    items.insert(items.end(), added->begin(), added->end());
    store(Ar, items);
    return true;
}

bool pArrFuncs::Insert(pw::Variant& Ar, int32_t Index, const pw::Variant& value)
{
    return edit(Ar, [&](auto& items) { return arr::insert(items, Index, value); });
}

bool pArrFuncs::InsertRange(pw::Variant& Ar, int32_t Index, const pw::Variant& source)
{
    return edit(Ar, [&](auto& items) {
        auto added = sourceItems(source);
        return added && arr::insertRange(items, Index, *added);
    });
}

int32_t pArrFuncs::IndexOf(const pw::Variant& Ar, const pw::Variant& vValue)
{
    return arr::indexOf(elementsOf(Ar), [&](const pw::Variant& v) { return sameValue(v, vValue); });
}

}  // namespace layerdeck
