#pragma once
// The skin style: a proxy over Qt's Fusion style (FusionStyle.h) that paints the skinned
// kinds (SkinKind.h) from the skin bitmaps, reading each widget's skin
// state from its manager; what the skin does not draw, Fusion draws.
//
//   push button    the picture the button shows (the manager fades it),
//                  clipped to a rectangle less its four corner pixels, so
//                  the parent shows there; input keeps the whole rectangle
//   combo box      white in a blue frame, the skin's drop button and arrow
//   check box      the check square and its marks
//   option button  the option circle and its dot
//   header         items in their state, the background beyond them
//   progress bar   a flat bar in a blue frame
//   framed list    a blue frame with a white ring inside
//   sunken frames  flattened: a blue outer ring, the rest of the frame white
//
// Fixed metrics: check squares and option circles 13 × 13, scroll bars 17.

#include "platform/skin/Api.h"

#include <QProxyStyle>

namespace pw::skin {

class SkinManager;

class PW_SKIN_API SkinStyle : public QProxyStyle {
    Q_OBJECT
public:
    explicit SkinStyle(SkinManager& manager);

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    bool drawSkinnedFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget, int thickness) const;

    SkinManager& manager_;
};

}  // namespace pw::skin
