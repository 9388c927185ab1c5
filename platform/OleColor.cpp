#include "platform/OleColor.h"

#include <array>

namespace pw {

namespace {
// COLORREFs (0x00BBGGRR) of the classic scheme, by index; see the header.
constexpr std::array<uint32_t, 31> kSystemColors = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000, 0x000000, 0xFFFFFF, 0xC8D0D4,
    0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4, 0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040,
    0xC8D0D4, 0x000000, 0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0x6A240A, 0xC8D0D4,
};
constexpr uint32_t kSystemColorFlag = 0x80000000u;
}  // namespace

std::optional<uint32_t> systemColor(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(kSystemColors.size())) return std::nullopt;
    return kSystemColors[static_cast<size_t>(index)];
}

std::optional<uint32_t> translateOleColor(uint32_t oleColor)
{
    if ((oleColor >> 24) == 0) return oleColor;
    if ((oleColor & 0xFFFFFF00u) == kSystemColorFlag) return systemColor(static_cast<int32_t>(oleColor & 0xFFu));
    return std::nullopt;
}

}  // namespace pw
