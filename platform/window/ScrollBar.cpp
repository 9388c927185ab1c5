/*
 * Keeps range, page and position consistent: set writes the masked fields and then limits the page
 * before the position, and get copies fields out by mask.
 */
#include "platform/window/ScrollBar.h"

#include "platform/window/Messages.h"

#include <algorithm>

namespace pw::window {

int32_t ScrollBar::maxPos() const
{
    if (info_.page == 0) return info_.max;
    // Worked in 64 bits against overflow. Range 0 to 99 with page 10 gives 90, the last position
    // that shows a full page.
    int64_t top = int64_t(info_.max) - int64_t(info_.page) + 1;
    return static_cast<int32_t>(std::max<int64_t>(top, info_.min));
}

int32_t ScrollBar::set(const ScrollInfo& info)
{
    if (info.mask & SIF_RANGE) {
        info_.min = info.min;
        info_.max = std::max(info.min, info.max);
    }
    if (info.mask & SIF_PAGE) info_.page = info.page;
    if (info.mask & SIF_POS) info_.pos = info.pos;
    // A page can cover the whole range and no more.
    int64_t span = int64_t(info_.max) - int64_t(info_.min) + 1;
    if (int64_t(info_.page) > span) info_.page = static_cast<uint32_t>(span);
    // A page of 200 on 0 to 99 has just become 100, so maxPos gives 0 and the position goes to 0.
    info_.pos = std::clamp(info_.pos, info_.min, maxPos());
    info_.trackPos = info_.pos;
    return info_.pos;
}

bool ScrollBar::get(ScrollInfo& info) const
{
    if (!(info.mask & SIF_ALL)) return false;
    if (info.mask & SIF_RANGE) {
        info.min = info_.min;
        info.max = info_.max;
    }
    if (info.mask & SIF_PAGE) info.page = info_.page;
    if (info.mask & SIF_POS) info.pos = info_.pos;
    if (info.mask & SIF_TRACKPOS) info.trackPos = info_.trackPos;
    return true;
}

}  // namespace pw::window
