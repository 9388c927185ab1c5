#pragma once
// The objects behind window properties and attachment numbers. No address
// is ever stored: a window property holds a non-zero mark, and the object
// it stands for lives in a per-thread registry of weak references keyed by
// window and name. A window's entries go when they are removed or when the
// window is destroyed; an object that has gone is found by nobody.
// Attachment numbers name objects in a second per-thread registry; a
// number is never given twice.

#include "checkpost/Api.h"
#include "platform/Object.h"

#include <QString>

#include <cstdint>

namespace checkpost {

// Marks the window's property and keeps the object weakly behind it; false
// (and nothing changes) when hWnd is no live window of this thread.
CHECKPOST_API bool setWindowObject(int32_t hWnd, const QString& name, pw::Object* object);
// Removes the property and its entry.
CHECKPOST_API void removeWindowObject(int32_t hWnd, const QString& name);
// False, with out unchanged, for 0, a handle that is no window, a window
// without the property, or an object that has gone; else out is the object.
CHECKPOST_API bool ObjectFromWindowProperty(int32_t hWnd, const QString& name, pw::Ref<pw::Object>& out);
// The entries this thread keeps, over every window.
CHECKPOST_API int32_t windowObjectCount();

// A new non-zero number for the object, held weakly.
CHECKPOST_API int32_t numberObject(pw::Object* object);
// The object of the number; Nothing once it has gone or been forgotten.
CHECKPOST_API pw::Ref<pw::Object> objectOfNumber(int32_t number);
CHECKPOST_API void forgetNumber(int32_t number);

}  // namespace checkpost
