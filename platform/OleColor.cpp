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

// Their names, by index, as the colour editors show them.
constexpr std::array<const char16_t*, 31> kSystemColorNames = {
    u"滚动条",       u"桌面",       u"活动标题栏",     u"非活动标题栏",     u"菜单",
    u"窗口背景",     u"窗口框架",   u"菜单文本",       u"窗口文本",         u"活动标题栏文本",
    u"活动边框",     u"非活动边框", u"应用程序工作区", u"突出显示",         u"突出显示文本",
    u"按钮表面",     u"按钮阴影",   u"灰色文本",       u"按钮文本",         u"非活动标题栏文本",
    u"按钮突出显示", u"按钮暗阴影", u"按钮亮阴影",     u"工具提示文本",     u"工具提示背景",
    u"备用按钮表面", u"热跟踪项",   u"活动标题栏渐变", u"非活动标题栏渐变", u"菜单突出显示",
    u"菜单栏",
};
static_assert(kSystemColorNames.size() == kSystemColors.size());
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

QString systemColorName(uint32_t oleColor)
{
    const uint32_t index = oleColor & 0xFFu;
    if ((oleColor & 0xFFFFFF00u) != kSystemColorFlag || index >= kSystemColorNames.size()) return {};
    return QString::fromUtf16(kSystemColorNames[index]);
}

}  // namespace pw
