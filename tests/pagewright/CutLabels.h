#pragma once
// The layered dialogs' labels checked against their captions, measured in
// the font they are drawn in.

#include "layerdeck/layers/modDrawFuncs.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/graphics/GdiText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRect>
#include <QSize>
#include <QStringList>

#include <cmath>

namespace labelfit {

// The labels of the work space whose caption is cut: its text, in the font
// it is drawn in (measured here by the font's own metrics), does not lie
// inside the label's box less its one-pixel margin, its layer and pic.
inline QStringList cutLabels(const pw::Ref<layerdeck::qoLayer>& root, QSize pic)
{
    QStringList cut;
    const auto children = root->Children();
    for (int i = 0; i < children->Count(); ++i) {
        const auto layer = children->Item(pw::Variant(i));
        const QRect box(layer->left(), layer->Top(), layer->Width(), layer->Height());
        const auto list = layer->Macros(1, false);
        for (int m = 0; m < list->Count(); ++m) {
            if (list->GetMacro(m).Type != layerdeck::qoLyMDrawLabel) continue;
            const auto label = pw::refCast<layerdeck::qoLabel>(list->Parmeter(m, 0).toObject());
            if (!label || label->Caption().isEmpty()) continue;
            QFont font = pw::gdi::qtFont(layerdeck::modDrawFuncs::FontToLogFont(*label->Font()));
            font.setStyleStrategy(QFont::NoAntialias);
            const QFontMetricsF metrics(font);
            const QPoint at = box.topLeft() + QPoint(label->left() + 1, label->Top() + 1);
            const QRect text(at, QSize(int(std::ceil(metrics.horizontalAdvance(label->Caption()))),
                                       int(std::ceil(metrics.height()))));
            const QRect room = QRect(at, QSize(label->Width() - 2, label->Height() - 2)) & box & QRect(QPoint(), pic);
            if (!room.contains(text))
                cut << QStringLiteral("\"%1\" needs %2x%3, has %4x%5 at %6,%7")
                           .arg(label->Caption())
                           .arg(text.width())
                           .arg(text.height())
                           .arg(room.width())
                           .arg(room.height())
                           .arg(room.left())
                           .arg(room.top());
        }
    }
    return cut;
}

}  // namespace labelfit
