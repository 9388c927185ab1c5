#pragma once
// Qt's drags over the designer's host window, raised as the OLE drag events
// of the record "1" of the work area's extension collection (the host's
// surface), so that they reach the work area, the work space and the
// designer's drop handlers in the hub's own argument objects, with the
// record's hooks and the collection's write-back of the drop effect. It
// stands in for the picture box taking drops as a control.

#include "platform/window/WidgetHost.h"
#include "sheetcraft/Api.h"
#include "signalry/hub/EventCollection.h"

namespace sheetcraft {

// Raises one drag report through events; true when the drop is taken (an
// effect other than none came back). With the collection's switch off, or
// when a hook or handler fails, the drop is refused.
SHEETCRAFT_API bool relayQtDrag(signalry::EventCollection& events, const pw::window::WidgetHost::DragReport& report);

}  // namespace sheetcraft
