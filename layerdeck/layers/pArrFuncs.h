#pragma once
// List operations on a 0-based sequence of elements: move, swap, remove,
// insert single elements or ranges, search, range checks. One template over
// the sequence serves the layer list (its sequence of layers) and the
// published face over Variant arrays (pArrFuncs below).
//
// Positions out of range answer false and change nothing. The caller keeps
// its own count; no count travels with the sequence, and an insert may
// append (a position equal to the size). This is the layer library's
// contract; the core library's array operations keep theirs.

#include "layerdeck/Api.h"
#include "platform/Variant.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace layerdeck::arr {

// 1 when index < 0, 2 when count < 0, 3 when the range passes rangeSize, else 0.
inline int32_t verifyListRange(int64_t rangeSize, int64_t index, int64_t count)
{
    if (index < 0) return 1;
    if (count < 0) return 2;
    if (index + count > rangeSize) return 3;
    return 0;
}

template <class T>
bool moveElementTo(std::vector<T>& seq, int32_t oldPos, int32_t newPos)
{
    const auto size = int64_t(seq.size());
    if (oldPos == newPos || verifyListRange(size, oldPos, 1) || verifyListRange(size, newPos, 1)) return false;
    auto from = seq.begin() + oldPos, to = seq.begin() + newPos;
    if (newPos < oldPos)
        std::rotate(to, from, from + 1);
    else
        std::rotate(from, from + 1, to + 1);
    return true;
}

template <class T>
bool switchElement(std::vector<T>& seq, int32_t a, int32_t b)
{
    const auto size = int64_t(seq.size());
    if (a == b || verifyListRange(size, a, 1) || verifyListRange(size, b, 1)) return false;
    std::swap(seq[size_t(a)], seq[size_t(b)]);
    return true;
}

template <class T>
bool removeRange(std::vector<T>& seq, int32_t index, int32_t count)
{
    if (verifyListRange(int64_t(seq.size()), index, count)) return false;
    seq.erase(seq.begin() + index, seq.begin() + index + count);
    return true;
}

template <class T>
bool remove(std::vector<T>& seq, int32_t index)
{
    if (index < 0 || index >= int64_t(seq.size())) return false;
    seq.erase(seq.begin() + index);
    return true;
}

template <class T, class Range>
bool insertRange(std::vector<T>& seq, int32_t index, const Range& source)
{
    if (index < 0 || index > int64_t(seq.size())) return false;
    seq.insert(seq.begin() + index, std::begin(source), std::end(source));
    return true;
}

template <class T>
bool insert(std::vector<T>& seq, int32_t index, T value)
{
    if (index < 0 || index > int64_t(seq.size())) return false;
    seq.insert(seq.begin() + index, std::move(value));
    return true;
}

// The first position whose element equals value, or -1.
template <class T, class Equal>
int32_t indexOf(const std::vector<T>& seq, Equal&& equal)
{
    auto at = std::find_if(seq.begin(), seq.end(), equal);
    return at == seq.end() ? -1 : int32_t(at - seq.begin());
}

}  // namespace layerdeck::arr

namespace layerdeck {

// The published face over a caller's Variant array with lower bound 0 (a
// never-sized array has no elements). Every member except Add and AddRange
// with ForNullArr, and VerifyListRange, raises 9 on a never-sized array; a
// value that is no array raises 13. Add and AddRange with ForNullArr start
// from no elements, whatever the array held. IndexOf compares numbers by
// value and texts exactly (case counts); an object equals only itself. A
// source is an array of any bounds or a collection; anything else answers
// false.
class LAYERDECK_API pArrFuncs {
public:
    static bool MoveElementTo(pw::Variant& Ar, int32_t OldPos, int32_t NewPos);
    static bool SwitchElement(pw::Variant& Ar, int32_t IndexA, int32_t IndexB);
    static bool Remove(pw::Variant& Ar, int32_t Index);
    static bool RemoveRange(pw::Variant& Ar, int32_t Index, int32_t Count);
    static bool Add(pw::Variant& Ar, const pw::Variant& value, bool ForNullArr);
    static bool AddRange(pw::Variant& Ar, const pw::Variant& source, bool ForNullArr);
    static bool Insert(pw::Variant& Ar, int32_t Index, const pw::Variant& value);
    static bool InsertRange(pw::Variant& Ar, int32_t Index, const pw::Variant& source);
    static int32_t IndexOf(const pw::Variant& Ar, const pw::Variant& vValue);
    static int32_t VerifyListRange(int32_t RangeSize, int32_t Index, int32_t Count)
    {
        return arr::verifyListRange(RangeSize, Index, Count);
    }
};

}  // namespace layerdeck
