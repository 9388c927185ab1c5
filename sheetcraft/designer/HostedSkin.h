#pragma once
// The page library's own skin entry: a skin manager apart from the
// program's, for the hosted controls the designer makes. SkinEnabled is the
// library's switch; it stays off until the designer switches it on before
// skinning a hosted control, and while it is off AttachSkin answers 0 and
// changes nothing.

#include "sheetcraft/Api.h"

#include <cstdint>

class QWidget;

namespace pw::skin {
class SkinManager;
}

namespace sheetcraft::hostedSkin {

SHEETCRAFT_API extern bool SkinEnabled;

// Skins the widget and its children by class when the switch is on.
SHEETCRAFT_API int32_t AttachSkin(QWidget* widget);

// The library's manager.
SHEETCRAFT_API pw::skin::SkinManager& Manager();

}  // namespace sheetcraft::hostedSkin
