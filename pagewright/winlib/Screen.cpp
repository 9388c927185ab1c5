#include "pagewright/winlib/Screen.h"

namespace pagewright {

Screen::Screen()
{
    const auto provider = pw::desktop::displaymodes::provider();
    modes_ = provider->modes();
    const pw::desktop::DisplayMode now = provider->current();
    oldWidth_ = static_cast<int16_t>(now.width);
    oldHeight_ = static_cast<int16_t>(now.height);
    color_ = static_cast<int16_t>(now.depth);
    displayFrequency_ = now.refreshRate;
}

bool Screen::SetIt(int32_t lWidth, int32_t lHeight, bool bForce)
{
    if (!bForce && (changed_ || (lWidth == oldWidth_ && lHeight == oldHeight_))) return false;
    bool candidate = false;
    bool exact = false;
    int32_t height = 0;
    for (const pw::desktop::DisplayMode& m : modes_) {
        if (static_cast<int16_t>(m.depth) != color_ || m.width != lWidth) continue;
        candidate = true;
        height = m.height;
        if (m.height == lHeight) {
            exact = true;
            break;
        }
    }
    if (bForce ? !exact : !candidate) return false;
    // Always the snapshot's depth and rate, even where the size is listed only with other rates.
    if (!pw::desktop::displaymodes::provider()->change({lWidth, height, color_, displayFrequency_})) return false;
    changed_ = true;
    return true;
}

void Screen::Restore()
{
    if (changed_) pw::desktop::displaymodes::provider()->change({oldWidth_, oldHeight_, color_, displayFrequency_});
}

std::vector<ScreenSizeType> Screen::ListScreens(int16_t iColor) const
{
    std::vector<ScreenSizeType> sizes;
    for (const pw::desktop::DisplayMode& m : modes_)
        if (static_cast<int16_t>(m.depth) == iColor) sizes.push_back({m.width, m.height});
    return sizes;
}

}  // namespace pagewright
