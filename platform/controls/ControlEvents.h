#pragma once
// The events of each kind of control, as the event hub lists them: one
// event table per kind (dispatch ids from 1 in the order of the row), and
// the parameters each event carries. Every control of the layer raises its
// events through a source made on its kind's table, with the parameters
// as variables a handler may change; test controls of the kinds the layer
// does not build use the same tables.

#include "platform/Dispatch.h"
#include "platform/controls/Control.h"

#include <QStringList>

namespace pw::controls {

// The event table of a kind; an empty table for kinds without events
// (Shape, Line) and for ActiveX and Others.
PW_CONTROLS_API const MemberTable& eventTable(ControlKind kind);
// The names of a kind's events, in the order of its row.
PW_CONTROLS_API QStringList eventNames(ControlKind kind);
// The parameter names of an event, by its name ("KeyDown" → KeyCode,
// Shift); empty for an event without parameters or an unknown name.
PW_CONTROLS_API QStringList eventParameters(const QString& event);

}  // namespace pw::controls
