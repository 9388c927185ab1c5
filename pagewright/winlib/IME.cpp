#include "pagewright/winlib/IME.h"

#include <algorithm>
#include "platform/desktop/InputMethod.h"

namespace pagewright {

IME::IME()
{
    const auto provider = pw::desktop::inputmethod::provider();
    const int32_t active = provider->active();
    for (const pw::desktop::InputMethodEntry& e : provider->entries()) {
        if (static_cast<int>(layouts_.size()) == kMaxLayouts) break;
        layouts_.push_back({e.handle, e.plain});
    }
    remembered_ = std::max(indexOf(active), 0);
}

int IME::indexOf(int32_t handle) const
{
    for (size_t i = 0; i < layouts_.size(); ++i)
        if (layouts_[i].handle == handle) return static_cast<int>(i);
    return -1;
}

void IME::SetIMEToEn()
{
    const auto provider = pw::desktop::inputmethod::provider();
    remembered_ = indexOf(provider->active());
    if (remembered_ < 0 || layouts_[remembered_].plain) return;
    const auto plain = std::find_if(layouts_.begin(), layouts_.end(), [](const Layout& l) { return l.plain; });
    if (plain == layouts_.end()) return;
    provider->activate(plain->handle);
}

void IME::RollBack()
{
    // An empty list leaves nothing to return to.
    if (remembered_ < 0 || remembered_ >= static_cast<int>(layouts_.size())) return;
    const auto provider = pw::desktop::inputmethod::provider();
    const int32_t handle = layouts_[remembered_].handle;
    if (provider->active() == handle) return;
    provider->activate(handle);
}

}  // namespace pagewright
