#pragma once
// The list of undoable commands. The designers share the process-wide one
// (UIStatic.UnDoReDoList) or are each given one of their own; the commands
// and the cursor come with the undo work.

#include "platform/Object.h"
#include "sheetcraft/Api.h"

namespace sheetcraft {

class SHEETCRAFT_API UnDoReDoList : public virtual pw::Object {};

}  // namespace sheetcraft
