#pragma once
// A hold on a windowed control's font and colours: while one is held, the
// font and colour lets are kept in the control and reach its widget once,
// as the last hold ends. Copying a run of properties onto a control (a
// snapshot) so changes its font and palette once each rather than once per
// property.

#include "platform/controls/Kinds.h"

namespace pw::controls {

class PW_CONTROLS_API StyleHold {
public:
    explicit StyleHold(WindowedControl& control);
    ~StyleHold();
    StyleHold(const StyleHold&) = delete;
    StyleHold& operator=(const StyleHold&) = delete;

private:
    Ref<WindowedControl> control_;
};

}  // namespace pw::controls
