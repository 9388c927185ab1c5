#include "keelbase/core/FlagsOperatorStatic.h"

#include "platform/Flags.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace keelbase {

namespace {
// The elements at indexes 0 to the upper bound; none for a never-sized list.
// The lists were walked with 16-bit counters, hence the overflow.
std::vector<pw::Variant> elementsOf(const pw::Variant& list)
{
    const pw::Array& array = list.array();
    std::vector<pw::Variant> items;
    if (!array.isSized()) return items;
    int32_t upper = array.ubound();
    if (upper > INT16_MAX) pw::raise(pw::err::kOverflow);
    for (int32_t i = 0; i <= upper; ++i) items.push_back(array.get(i));
    return items;
}

// Only Integer and Long elements are flags; texts, Doubles and the rest are not.
std::optional<int32_t> flagOf(const pw::Variant& v)
{
    if (v.type() != pw::vt::Integer && v.type() != pw::vt::Long) return std::nullopt;
    return v.toLong();
}

bool contains(int32_t value, int32_t flag) { return (value | flag) == value; }

// The name of bit `bit`: "" past the names or for an Empty one.
pw::Variant nameAt(const pw::Array& names, int bit)
{
    if (names.dims() != 1) return {};  // a one-index look-up fails and is skipped
    if (bit < names.lbound() || bit > names.ubound()) return QString();
    pw::Variant name = names.get(bit);
    return name.isEmpty() ? pw::Variant(QString()) : name;
}

std::optional<pw::Array> namesOf(const pw::Variant& aliasNames)
{
    if (aliasNames.isArray()) {
        const pw::Array& names = aliasNames.array();
        if (names.isSized() && names.ubound() != -1) return names;
    } else if (aliasNames.isString() && !aliasNames.toString().isEmpty()) {
        std::vector<pw::Variant> names;
        for (const QString& name : aliasNames.toString().split(u',')) names.emplace_back(name);
        return pw::Array::fromList(names);
    }
    return std::nullopt;
}
}  // namespace

bool FlagsOperatorStatic::IsComprise(int32_t E_num, pw::Variant& Pms)
{
    std::vector<pw::Variant> items = elementsOf(Pms);
    if (items.empty()) return false;
    return std::ranges::all_of(items, [&](const pw::Variant& v) {
        std::optional<int32_t> flag = flagOf(v);
        return !flag || contains(E_num, *flag);
    });
}

bool FlagsOperatorStatic::IsAnyOneComprise(int32_t E_num, pw::Variant& Pms)
{
    return std::ranges::any_of(elementsOf(Pms), [&](const pw::Variant& v) {
        std::optional<int32_t> flag = flagOf(v);
        return flag && contains(E_num, *flag);
    });
}

// An empty list answers 0 and leaves E_num as it is; callers read E_num.
int32_t FlagsOperatorStatic::Dispart(int32_t& E_num, pw::Variant& Pms)
{
    std::vector<pw::Variant> items = elementsOf(Pms);
    if (items.empty()) return 0;
    for (const pw::Variant& v : items)
        if (std::optional<int32_t> flag = flagOf(v); flag && contains(E_num, *flag)) E_num ^= *flag;
    return E_num;
}

int32_t FlagsOperatorStatic::CallIn(int32_t& E_num, pw::Variant& Pms)
{
    std::vector<pw::Variant> items = elementsOf(Pms);
    if (items.empty()) return 0;
    for (const pw::Variant& v : items)
        if (std::optional<int32_t> flag = flagOf(v); flag && !contains(E_num, *flag)) E_num |= *flag;
    return E_num;
}

pw::Array FlagsOperatorStatic::Comprise(int32_t E_num, pw::Variant AliasNames)
{
    if (E_num == 0) return pw::Array::fromList({pw::Variant()});
    if (E_num < 0) return pw::Array(pw::vt::Variant);
    std::optional<pw::Array> names = namesOf(AliasNames);
    std::vector<pw::Variant> parts;
    for (int bit = 0; bit < 31; ++bit)
        if (E_num & (1 << bit)) parts.push_back(names ? nameAt(*names, bit) : pw::Variant(std::ldexp(1.0, bit)));
    return pw::Array::fromList(parts);
}

pw::Array FlagsOperatorStatic::CompriseEx(int32_t E_num, pw::Variant bReturnIndex)
{
    return pw::compriseBits(E_num, !bReturnIndex.isMissing() && bReturnIndex.toBool());
}

int32_t FlagsOperatorStatic::DispartWithout(int32_t& E_num, pw::Variant& Without)
{
    std::vector<pw::Variant> kept = elementsOf(Without);
    if (kept.empty()) return 0;
    // The split of a negative value has no first element.
    if (E_num < 0) pw::raise(pw::err::kSubscriptOutOfRange);
    if (E_num == 0) return 0;
    pw::Array flags = Comprise(E_num);
    for (int64_t k = 0; k < flags.size(); ++k) {
        double flag = flags.at(k).toDouble();
        // Compared as numbers: a Double or an Integer 2 keeps flag 2; a text "2" does not.
        bool listed =
            std::ranges::any_of(kept, [&](const pw::Variant& v) { return v.isNumber() && v.toDouble() == flag; });
        if (!listed) E_num ^= static_cast<int32_t>(flag);
    }
    return E_num;
}

}  // namespace keelbase
