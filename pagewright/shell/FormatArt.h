#pragma once
// The format dialog's own pictures, flat shapes drawn in code on white
// (its transparent colour): the colour-button face btnForeColor (35 × 18),
// the slider thumb imgArrow (9 × 8), the drop-down marks imgArrow2 and
// imgArrow3 (7 × 5) and the eleven 16 × 16 tool icons imgBold … imgFontsize.

#include <QPixmap>
#include <QString>

namespace pagewright::shell {

// A null pixmap for an unknown name.
QPixmap formatArt(const QString& name);

}  // namespace pagewright::shell
