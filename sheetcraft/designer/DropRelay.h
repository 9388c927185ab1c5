#pragma once
// Qt's drags over the designer's host window, raised as the OLE drag events
// of the record "1" of the work area's extension collection, so that they
// reach the work area, the work space and the designer's drop handlers.
// The event hub's drag and drop replaces this with its own argument class
// and drop targets.

#include "platform/Object.h"
#include "platform/Variant.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/Api.h"
#include "signalry/hub/EventCollection.h"

namespace sheetcraft {

// What the work area reads by name from a drag event and writes back.
class SHEETCRAFT_API DropEventArgs : public virtual pw::Object {
public:
    pw::Variant Data;
    int32_t Effect = 1;
    int32_t Button = 0;
    int32_t Modifiers = 0;
    double X = 0, Y = 0;
    int32_t State = 0;
    const pw::MemberTable* memberTable() const override;
};

// Raises one drag report through events; true when the drop is taken.
SHEETCRAFT_API bool relayQtDrag(signalry::EventCollection& events, const pw::window::WidgetHost::DragReport& report);

}  // namespace sheetcraft
