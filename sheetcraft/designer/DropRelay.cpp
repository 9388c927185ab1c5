#include "sheetcraft/designer/DropRelay.h"

#include "platform/Binding.h"
#include "platform/DragData.h"

namespace sheetcraft {

namespace {

int32_t dropRelayButtons(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

int32_t dropRelayModifiers(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

}  // namespace

const pw::MemberTable* DropEventArgs::memberTable() const
{
    using A = DropEventArgs;
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .get("Data", [](pw::Object& o, pw::Args&) { return dynamic_cast<A&>(o).Data; })
            .get("Effect", [](pw::Object& o, pw::Args&) { return pw::Variant(dynamic_cast<A&>(o).Effect); })
            .let("Effect",
                 [](pw::Object& o, pw::Args& a) {
                     dynamic_cast<A&>(o).Effect = a.empty() ? 0 : a.back().toLong();
                     return pw::Variant();
                 })
            .get("Button", [](pw::Object& o, pw::Args&) { return pw::Variant(dynamic_cast<A&>(o).Button); })
            .get("Modifiers", [](pw::Object& o, pw::Args&) { return pw::Variant(dynamic_cast<A&>(o).Modifiers); })
            .get("X", [](pw::Object& o, pw::Args&) { return pw::Variant(dynamic_cast<A&>(o).X); })
            .get("Y", [](pw::Object& o, pw::Args&) { return pw::Variant(dynamic_cast<A&>(o).Y); })
            .get("State", [](pw::Object& o, pw::Args&) { return pw::Variant(dynamic_cast<A&>(o).State); }));
    return &table;
}

bool relayQtDrag(signalry::EventCollection& events, const pw::window::WidgetHost::DragReport& report)
{
    if (!events.BeginRaiseEvent()) return false;
    const pw::Ref<signalry::EventCollection> keep(&events);
    auto e = pw::makeRef<DropEventArgs>();
    e->Data = pw::Variant(pw::Ref<pw::Object>(pw::makeRef<pw::DragData>(report.data)));
    e->Button = dropRelayButtons(report.buttons);
    e->Modifiers = dropRelayModifiers(report.modifiers);
    e->X = report.pos.x();
    e->Y = report.pos.y();
    // State of a drag-over: 0 enter, 1 leave, 2 over.
    e->State = report.state == 3 ? 0 : report.state;
    pw::Args args{pw::Variant(QStringLiteral("1")), pw::Variant(pw::Ref<pw::Object>(e))};
    events.eventSource().raise(report.state == 3 ? QStringLiteral("OLEDragDrop") : QStringLiteral("OLEDragOver"), args);
    return e->Effect != 0;
}

}  // namespace sheetcraft
