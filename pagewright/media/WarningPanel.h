#pragma once
// The players' warning panel: a 201 × 129 panel on the button face with the
// warning picture (131 × 109, shown at 83 × 69 at (56, 8)) and a text below
// it at (40, 88), 134 pixels wide and as high as the player asks. The
// presentation and Flash players show it where their file is missing or
// cannot be shown.

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>

namespace pagewright {

constexpr int kWarningPanelWidth = 201;
constexpr int kWarningPanelHeight = 129;

// The warning picture, drawn once by code: a yellow triangle with a dark
// outline and an exclamation mark, transparent around it.
const QImage& warningPicture();

// The panel's rectangle centred in a control of that size (left = width / 2
// − 201 / 2, top = height / 2 − 129 / 2, halves rounded down).
QRect warningPanelRect(int width, int height);

// Paints the panel with its top-left corner at `at` through a DC,
// the text wrapped at word boundaries in 134 × textHeight.
void paintWarningPanel(uint32_t dc, QPoint at, const QString& text, int textHeight);

}  // namespace pagewright
