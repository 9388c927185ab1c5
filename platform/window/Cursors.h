#pragma once
// Cursors: one per window class (every window of the class shows it; a
// class without one shows the arrow, never no cursor), and one
// application-wide pointer value over the standard pointer numbers, read,
// set and restored as one value.
//
// Pointer numbers and the Qt shapes they show:
//   0 default (no override)   1 arrow          2 cross
//   3 I-beam                  4 icon (arrow)   5 size all
//   6 size NE-SW              7 size N-S       8 size NW-SE
//   9 size W-E                10 up arrow      11 hourglass (wait)
//   12 no drop (forbidden)    13 arrow and hourglass (busy)
//   14 arrow and question mark (what's this)   15 size all
//   99 custom: treated as default (no picture of its own here)

#include "platform/window/Api.h"

#include <QCursor>
#include <QString>

namespace pw::window {

PW_WINDOW_API void setClassCursor(const QString& className, const QCursor& cursor);
// The class's cursor; the arrow when it has none.
PW_WINDOW_API QCursor classCursor(const QString& className);
PW_WINDOW_API bool hasClassCursor(const QString& className);

// The Qt shape a pointer number shows; false for 0 and unknown numbers,
// which show no override.
PW_WINDOW_API bool pointerShape(int pointer, Qt::CursorShape& shape);
PW_WINDOW_API int pointer();
// Sets the application's pointer (0 ends the override); answers the old value.
PW_WINDOW_API int setPointer(int pointer);

}  // namespace pw::window
