#pragma once
// What a drop onto the page carries and what the designer decides to do
// with it (Dropping.cpp). One decision runs on every drag-over and again
// on the drop; only the drop carries it out.

#include "layerdeck/layers/qoLayer.h"
#include "platform/Object.h"
#include "sheetcraft/Api.h"

#include <QHash>
#include <QString>

#include <cstdint>

namespace sheetcraft {

// Kind: 0 no usable path, 1 a folder, 2 a file (from a registered format
// the leading digit). Path is empty for dragged data.
struct DropSource {
    int32_t Kind = 0;
    QString Path;
    QString Extension;
};

// lAction: 0 none, 1 insert under insertLayer, 2 set the link of
// linkLayer's object, 4 replace the content of contentLayer's object.
struct DropDecision {
    bool bAccept = false;
    DropSource source;
    bool isPathSource = false;
    int32_t lKind = 0;
    pw::Ref<layerdeck::qoLayer> insertLayer, linkLayer, contentLayer;
    int32_t lFormat = 0;
    int32_t lAction = 0;
};

// The longest dropped path taken, in bytes of its UTF-8 form.
inline constexpr int kMaxDroppedPathBytes = 4096;

// The insert kind a dropped file of that extension (with its dot, any
// case) makes; 1 for a file that can only become a link.
SHEETCRAFT_API int32_t InsertKindOfExtension(const QString& sExtension);
// The class bits of dragged data (1 text, 2 bitmap, 4 other pictures,
// 8 rich text) and the format and insert kind they give; false when the
// data is refused.
SHEETCRAFT_API bool ClassifyDraggedData(const pw::Ref<pw::Object>& oData, int32_t& lFormat, int32_t& lKind);

}  // namespace sheetcraft
