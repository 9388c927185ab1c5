#pragma once
// The program's own user controls in the control registry, under the page
// library's name ("Sheetcraft.ucFlashPlayer"), so that the designer's
// players are made through the registry on a shown page. Called at start;
// a second call changes nothing.

namespace pagewright {

void registerProgramControls();

}  // namespace pagewright
