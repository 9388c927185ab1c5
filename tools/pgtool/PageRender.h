#pragma once
// A page drawn as the viewer shows it, without a window: its layers built
// in view mode the way the designer's loader builds them, drawn by the
// layer library into an image of the page's size.

#include "sheetcraft/model/Page.h"

#include <QImage>

namespace pgtool {

struct RenderOptions {
    // Edit mode (design frame and all) instead of view mode.
    bool edit = false;
    // The host window's size; empty: the page's size, in edit mode plus
    // 300 each way, so the whole root shows without scroll bars.
    QSize host;
};

// An opaque RGB image (QImage::Format_RGB32) of what the host window shows:
// without options exactly the page. Needs a QGuiApplication (fonts).
// Raises what the kinds' hooks raise; a page or host beyond 32,767 pixels
// a side or 64 megapixels is refused.
QImage renderPage(const pw::Ref<sheetcraft::Page>& page, const RenderOptions& options = {});

}  // namespace pgtool
