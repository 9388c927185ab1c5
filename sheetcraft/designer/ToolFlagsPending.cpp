// Stand-in until the interaction work's RecalToolFlags lands: it tells the
// host to refresh its tool bar but does not yet recompute the flags. That
// work's definition replaces this file.

#include "sheetcraft/designer/UI.h"

namespace sheetcraft {

void UI::RecalToolFlags()
{
    if (s_.editMode == qoView || !s_.workSpace) return;
    raiseEvent("RefreshToolBar");
}

}  // namespace sheetcraft
