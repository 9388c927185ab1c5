#pragma once
// A page drawn as the viewer shows it, without a window: its layers built
// in view mode the way the designer's loader builds them, drawn by the
// layer library into an image of the page's size.

#include "sheetcraft/model/Page.h"

#include <QImage>

namespace pgtool {

// An opaque RGB image (QImage::Format_RGB32) of the page's width × height.
// Needs a QGuiApplication (fonts). Raises what the kinds' hooks raise.
QImage renderPage(const pw::Ref<sheetcraft::Page>& page);

}  // namespace pgtool
