#include "keelbase/core/ArrFuncs.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/core/modFuncs.h"
#include "platform/Collection.h"

#include <algorithm>
#include <optional>

namespace keelbase {

namespace {

using pw::Variant;

struct List {
    std::vector<Variant> items;
    uint16_t elementType = pw::vt::Variant;
    bool sized = false;

    int32_t size() const { return static_cast<int32_t>(items.size()); }
    auto at(int32_t index) { return items.begin() + index; }
};

// The elements of a list array. Positions are 0-based, so an array with
// another lower bound, or more dimensions, is refused rather than misread.
List readList(const Variant& ar)
{
    if (ar.isEmpty()) return {};
    const pw::Array& a = ar.array();  // other kinds raise 13
    if (a.dims() > 1 || (a.isSized() && a.lbound() != 0)) pw::raise(pw::err::kSubscriptOutOfRange);
    return {fromVariantArray(ar), a.elementType(), a.isSized()};
}

// For the operations that measure the list by the array's bounds.
List readSizedList(const Variant& ar)
{
    List list = readList(ar);
    if (!list.sized) pw::raise(pw::err::kSubscriptOutOfRange);
    return list;
}

// A count that disagrees with the array would shift the wrong cells or cut
// elements off, so it is refused before anything changes.
void checkCount(const List& list, int32_t count)
{
    if (count != list.size())
        pw::raise(pw::err::kSubscriptOutOfRange, {}, QStringLiteral("List count does not match its array"));
}

// An empty list goes back to a never-sized array.
void store(Variant& ar, const List& list) { ar = toVariantArray(list.items, list.elementType); }

// The items of an array source or a Collection; nullopt for anything else.
std::optional<std::vector<Variant>> sourceItems(const Variant& c)
{
    if (c.isArray()) {
        if (c.array().dims() > 1) pw::raise(pw::err::kSubscriptOutOfRange);
        return fromVariantArray(c);
    }
    if (!c.isObject()) return std::nullopt;
    pw::Ref<pw::Collection> collection = pw::refCast<pw::Collection>(c.toObject());
    if (!collection) return std::nullopt;
    std::vector<Variant> items;
    for (int32_t i = 1; i <= collection->Count(); ++i) items.push_back(collection->Item(i));
    return items;
}

// Stores the source's items at position; the end of the list is allowed.
bool insertItems(Variant& ar, int32_t& lElmentCount, List list, int32_t position, Variant& c)
{
    if (position < 0 || position > list.size()) return false;
    std::optional<std::vector<Variant>> items = sourceItems(c);
    if (!items) return false;
    list.items.insert(list.at(position), items->begin(), items->end());
    store(ar, list);
    lElmentCount = list.size();
    return true;
}

}  // namespace

int32_t pArrFuncs::VerifyListRange(int32_t RangeSize, int32_t Index, int32_t Count)
{
    if (Index < 0) return 1;
    if (Count < 0) return 2;
    int64_t end = int64_t(Index) + Count;
    if (end > INT32_MAX) pw::raise(pw::err::kOverflow);
    return end > RangeSize ? 3 : 0;
}

bool pArrFuncs::MoveElementTo(Variant& ar, int32_t lOldPos, int32_t lNewPos)
{
    if (lNewPos == lOldPos) return false;
    List list = readSizedList(ar);
    if (VerifyListRange(list.size(), lOldPos, 1) != 0 || VerifyListRange(list.size(), lNewPos, 1) != 0) return false;
    // The element leaves lOldPos and the ones between shift towards the gap.
    if (lNewPos < lOldPos)
        std::rotate(list.at(lNewPos), list.at(lOldPos), list.at(lOldPos + 1));
    else
        std::rotate(list.at(lOldPos), list.at(lOldPos + 1), list.at(lNewPos + 1));
    store(ar, list);
    return true;
}

bool pArrFuncs::SwitchElement(Variant& ar, int32_t IndexA, int32_t IndexB)
{
    if (IndexA == IndexB) return false;
    List list = readSizedList(ar);
    if (VerifyListRange(list.size(), IndexA, 1) != 0 || VerifyListRange(list.size(), IndexB, 1) != 0) return false;
    std::iter_swap(list.at(IndexA), list.at(IndexB));
    store(ar, list);
    return true;
}

bool pArrFuncs::Remove(Variant& ar, int32_t& lElmentCount, int32_t Index)
{
    return RemoveRange(ar, lElmentCount, Index, 1);
}

bool pArrFuncs::RemoveRange(Variant& ar, int32_t& lElmentCount, int32_t Index, int32_t Count)
{
    if (VerifyListRange(lElmentCount, Index, Count) != 0) return false;
    List list = readList(ar);
    checkCount(list, lElmentCount);
    list.items.erase(list.at(Index), list.at(Index + Count));
    store(ar, list);
    lElmentCount -= Count;
    return true;
}

bool pArrFuncs::Add(Variant& ar, int32_t& lElmentCount, Variant& Value)
{
    List list = readList(ar);
    checkCount(list, lElmentCount);
    list.items.push_back(Value);
    store(ar, list);
    ++lElmentCount;
    return true;
}

bool pArrFuncs::AddRange(Variant& ar, int32_t& lElmentCount, Variant& c)
{
    List list = lElmentCount == 0 ? readList(ar) : readSizedList(ar);
    checkCount(list, lElmentCount);
    return insertItems(ar, lElmentCount, std::move(list), lElmentCount, c);
}

bool pArrFuncs::Insert(Variant& ar, int32_t& lElmentCount, int32_t Index, Variant& Value)
{
    List list = readSizedList(ar);
    checkCount(list, lElmentCount);
    if (VerifyListRange(list.size(), Index, 1) != 0) return false;
    list.items.insert(list.at(Index), Value);
    store(ar, list);
    ++lElmentCount;
    return true;
}

bool pArrFuncs::InsertRange(Variant& ar, int32_t& lElmentCount, int32_t Index, Variant& c)
{
    List list = readSizedList(ar);
    checkCount(list, lElmentCount);
    return insertItems(ar, lElmentCount, std::move(list), Index, c);
}

int32_t pArrFuncs::IndexOf(Variant& ar, Variant& vValue)
{
    readSizedList(ar);  // the same refusals as the other operations
    return modFuncs::IndexOfInArray(ar, vValue, modFuncs::kSearchEqual, false);
}

}  // namespace keelbase
