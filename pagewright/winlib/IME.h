#pragma once
// Switching the keyboard from an input method to a plain keyboard and back,
// over the input-method provider (platform/desktop/InputMethod.h). The
// entries are read once, at creation (at most 25).

#include <cstdint>
#include <vector>

namespace pagewright {

class IME {
public:
    IME();

    // Remembers the active entry and, when it is an input method, activates
    // the first plain entry.
    void SetIMEToEn();
    // Activates the remembered entry again when another one is active.
    void RollBack();

    static constexpr int kMaxLayouts = 25;

private:
    struct Layout {
        int32_t handle;
        bool plain;
    };
    int indexOf(int32_t handle) const;

    std::vector<Layout> layouts_;
    int remembered_ = -1;
};

}  // namespace pagewright
