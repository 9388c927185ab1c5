#include "sheetcraft/designer/DropRelay.h"

#include "platform/DragData.h"
#include "platform/Reported.h"

namespace sheetcraft {

namespace {

int16_t dropRelayButtons(Qt::MouseButtons b)
{
    return int16_t((b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0));
}

int16_t dropRelayModifiers(Qt::KeyboardModifiers m)
{
    return int16_t((m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0));
}

}  // namespace

bool relayQtDrag(signalry::EventCollection& events, const pw::window::WidgetHost::DragReport& report)
{
    if (!events.BeginRaiseEvent()) return false;
    const pw::Ref<signalry::EventCollection> keep(&events);
    // The host's surface; a host without one drops on a record of its own.
    pw::Ref<signalry::ObjectInfo> sender = events.Item(pw::Variant(QStringLiteral("1")));
    if (!sender) sender = pw::makeRef<signalry::ObjectInfo>();
    const auto data = pw::makeRef<pw::DragData>(report.data);
    const int16_t button = dropRelayButtons(report.buttons), shift = dropRelayModifiers(report.modifiers);
    const auto x = float(report.pos.x()), y = float(report.pos.y());
    int32_t effect = 1;  // a copy, unless a handler says otherwise
    const bool raised = pw::runReported(QStringLiteral("A drop on the page"), [&] {
        if (report.state == 3) {
            events.RaiseOLEDragDrop(sender, data, effect, button, shift, x, y);
        } else {
            int16_t state = int16_t(report.state);  // 0 enter, 1 leave, 2 over
            events.RaiseOLEDragOver(sender, data, effect, button, shift, x, y, state);
        }
    });
    return raised && effect != 0;
}

}  // namespace sheetcraft
