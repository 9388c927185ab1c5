#pragma once
// The standard CRC-32 (zlib, PKZIP, Ethernet), in one call or fed piece by
// piece. The register is kept raw: it starts at 0 and only Clear sets it to
// 0xFFFFFFFF, so bytes fed before any Clear get a checksum seeded with 0.

#include "keelbase/core/Api.h"
#include "platform/Variant.h"

#include <cstdint>

namespace keelbase {

class KEELBASE_API CRC : public pw::Object {
public:
    // Feeds every byte; answers Value, or Empty (register untouched) for a
    // never-sized array. The array is not changed.
    pw::Variant AddBytes(pw::Variant& bytArray);
    // Clear, then AddBytes.
    pw::Variant CalculateBytes(pw::Variant& bytArray);
    // The complement of the register, as a 32-bit signed number.
    pw::Variant Value() const;
    // Stores the number into the register as it is, without the complement.
    void LetValue(const pw::Variant& v);
    // Value in upper-case hexadecimal, no leading zeros: 1 to 8 digits.
    QString HexValue() const;
    void Clear() { register_ = 0xFFFFFFFFu; }

    const pw::MemberTable* memberTable() const override;

private:
    uint32_t register_ = 0;
};

}  // namespace keelbase
