#pragma once
// The platform drag a control's OLE drag runs through: Qt's QDrag in the
// program, a scripted fake in tests. The service carries the source's data
// to whatever target takes it, tells the source each change of the proposed
// action and asks it for the data of a format it declared without data.

#include "platform/DragData.h"
#include "platform/controls/Api.h"

#include <functional>
#include <memory>

class QWidget;

namespace pw::controls {

struct DragSourceSession {
    QWidget* widget = nullptr;  // the control's widget the drag leaves
    Ref<DragData> data;
    int32_t allowedEffects = 0;  // 1 copy, 2 move
    // The proposed effect changed (0 none); answers nothing.
    std::function<void(int32_t effect)> feedback;
    // A target wants a format declared without data: the source fills it.
    std::function<void(int32_t format)> supply;
};

class PW_CONTROLS_API DragService {
public:
    virtual ~DragService() = default;
    // Runs the drag to its end; the effect performed (0 when nothing was
    // taken).
    virtual int32_t run(const DragSourceSession& session) = 0;
};

namespace dragservice {

// Qt's service is in use until a test installs another.
PW_CONTROLS_API void install(std::shared_ptr<DragService> service);
PW_CONTROLS_API void reset();
PW_CONTROLS_API DragService& current();

}  // namespace dragservice

}  // namespace pw::controls
