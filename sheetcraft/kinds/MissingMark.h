#pragma once
// The missing-picture mark (the library's bitmap resource 101): a 14 x 16
// bitmap picture drawn where a picture's image cannot be drawn, with black
// as its transparent colour.

#include "platform/Picture.h"
#include "sheetcraft/Api.h"

namespace sheetcraft {

// Built once and shared; nobody draws on it.
SHEETCRAFT_API pw::Ref<pw::Picture> missingPictureMark();

}  // namespace sheetcraft
