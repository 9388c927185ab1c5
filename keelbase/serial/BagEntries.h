#pragma once
// The entry list both property bags keep: named values in insertion order,
// found by position (Integer or Long) or by name (letter case ignored).

#include "platform/Variant.h"

#include <QString>

#include <vector>

namespace keelbase {

struct BagEntry {
    QString name;
    pw::Variant value;
    uint16_t typeCode = 0;  // as stored; the first-format bag works it out when writing
};

class BagEntries {
public:
    std::vector<BagEntry> items;

    int32_t count() const { return static_cast<int32_t>(items.size()); }
    // -1 when nothing is found, and for an index of any other kind.
    int32_t indexOf(const pw::Variant& Index) const;
    const BagEntry* find(const pw::Variant& Index) const;
    // Raises the argument-out-of-range error ("Index 参数越界") on a miss.
    void remove(const pw::Variant& Index, const QString& source);
};

}  // namespace keelbase
