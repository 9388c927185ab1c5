#pragma once
// The model of one standard scroll bar: shown or not, and its scroll
// information, read and written through masks. The bar never moves itself:
// only the owner's SetScrollInfo changes the position.

#include "platform/window/Api.h"

#include <cstdint>

namespace pw::window {

// The system's SCROLLINFO record (cbSize is implied).
struct ScrollInfo {
    uint32_t mask = 0;
    int32_t min = 0;
    int32_t max = 0;
    uint32_t page = 0;
    int32_t pos = 0;
    int32_t trackPos = 0;
    bool operator==(const ScrollInfo&) const = default;
};

constexpr int kScrollBarThickness = 17;

class PW_WINDOW_API ScrollBar {
public:
    bool shown() const { return shown_; }
    void setShown(bool shown) { shown_ = shown; }

    // Writes what the mask names, then keeps the page within the range and
    // the position within min … max − page + 1 (min … max when the page is
    // 0). Answers the position.
    int32_t set(const ScrollInfo& info);
    // Fills what info.mask names; false when the mask names nothing.
    bool get(ScrollInfo& info) const;
    // The track position while the user drags the thumb.
    void setTrackPos(int32_t pos) { info_.trackPos = pos; }
    const ScrollInfo& info() const { return info_; }
    // The highest position the range allows.
    int32_t maxPos() const;

private:
    bool shown_ = false;
    ScrollInfo info_;
};

}  // namespace pw::window
