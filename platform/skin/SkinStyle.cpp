/*
 * Paints skinned widgets from the skin bitmaps and leaves the rest to Fusion. The drawing methods
 * fetch the widget's SkinState and the bitmaps from the manager; when both exist and the state's
 * kind fits the element, a Paint function composes a surface for drawSurface to copy, or drawRings
 * paints a frame directly. A missing state, missing bitmaps or another kind falls through to the
 * QProxyStyle call at the method's end. The rectangle methods ask for a state but not for bitmaps
 * or a kind, so a widget's geometry can follow the skin while Fusion paints it. Push buttons
 * differ: their finished picture is kept in the state and copied from there.
 */
#include "platform/skin/SkinStyle.h"

#include "platform/skin/FusionStyle.h"
#include "platform/skin/SkinManager.h"

#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

namespace pw::skin {
namespace {

// An empty surface paints nothing, so callers pass on a painter's result without testing it.
void drawSurface(QPainter* painter, QPoint at, const MemorySurface& surface)
{
    if (surface) painter->drawImage(at, surface.image());
}

// Red sits in the low byte, then green, then blue: 0x00FF8040 gives red 0x40, green 0x80, blue
// 0xFF. The shifts bind tighter than the masks, so no inner brackets are needed.
QColor qColourOf(uint32_t colour) { return QColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF); }

// Rings of a frame, outermost first, each one pixel wide.
void drawRings(QPainter* painter, const QRect& box, const std::vector<uint32_t>& colours)
{
    for (size_t i = 0; i < colours.size(); ++i) {
        // Ring i lies i pixels inside the box: in a 10 × 10 box, ring 0 is 10 × 10 and ring 1 is 8
        // × 8 at (1, 1).
        const QRect r = box.adjusted(int(i), int(i), -int(i), -int(i));
        // A small box runs out of room before the colours do; the inner rings are then dropped,
        // the outermost kept.
        if (r.width() < 1 || r.height() < 1) return;
        const QColor c = qColourOf(colours[i]);
        painter->fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
        painter->fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    }
}

// A push button's shape: its rectangle less the four corner pixels.
QRegion roundedButtonShape(const QRect& r)
{
    QRegion shape(r);
    // QRect's right() and bottom() name the last column and row inside the rectangle, so these
    // four points are pixels of the button itself.
    for (QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        shape -= QRegion(corner.x(), corner.y(), 1, 1);
    return shape;
}

// Accepts a null option, which counts as not sunken. Boxes, lines and raised panels fail the test
// and stay with Fusion.
bool isSunkenPanel(const QStyleOptionFrame* frame)
{
    if (!frame || !(frame->state & QStyle::State_Sunken)) return false;
    return frame->frameShape == QFrame::Panel || frame->frameShape == QFrame::StyledPanel ||
           frame->frameShape == QFrame::WinPanel;
}

}  // namespace

// The proxy style takes ownership of the Fusion style given to it. The manager is held by
// reference and has to outlive this style.
SkinStyle::SkinStyle(SkinManager& manager) : QProxyStyle(new FusionStyle), manager_(manager) {}

// The fixed sizes apply to widgets without a skin state too, as the widget is not looked up here.
int SkinStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight: return kMenuCheckSize;
        case PM_ScrollBarExtent: return kScrollBarWidth;
        default: return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect SkinStyle::subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const
{
    if ((element == SE_CheckBoxIndicator || element == SE_RadioButtonIndicator) && manager_.state(widget)) {
        const QRect r = option->rect;
        // The indicator sits at the left edge and is centred in the height by CenteredOffset.
        // drawPrimitive later paints into the rectangle it finds in its option, so place and size
        // are settled here.
        return QRect(r.x(), r.y() + CenteredOffset(r.height(), kMenuCheckSize), kMenuCheckSize, kMenuCheckSize);
    }
    return QProxyStyle::subElementRect(element, option, widget);
}

QRect SkinStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                const QWidget* widget) const
{
    if (control == CC_ComboBox && manager_.state(widget)) {
        const QRect r = option->rect;
        // ComboButtonBox works from the box's own origin; the translation moves the result to
        // where the option's rectangle lies.
        const QRect button = ComboButtonBox(r.width(), r.height()).translated(r.topLeft());
        switch (sub) {
            case SC_ComboBoxArrow: return button;
            // With the box at x = 0, 100 wide, and a 17 pixel scroll bar width, the button starts
            // at 81; the field then starts at 3 and is 77 wide, ending at column 79, one free
            // column before the button. The same 3 pixels are kept above and below.
            case SC_ComboBoxEditField: return QRect(r.x() + 3, r.y() + 3, button.left() - r.x() - 4, r.height() - 6);
            case SC_ComboBoxFrame: return r;
            // The remaining sub-controls, such as the list's popup rectangle, come from Fusion.
            default: break;
        }
    }
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

void SkinStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const
{
    const SkinState* s = manager_.state(widget);
    const SkinBitmaps* bitmaps = manager_.bitmaps();
    if (s && bitmaps) {
        switch (element) {
            case CE_PushButton:
                // A size not yet told to the button (a hidden widget's
                // resize waits until it is shown): its pictures first.
                if (s->kind == SkinKind::PushButton && widget->size() != QSize(s->shown.width(), s->shown.height())) {
                    // The style receives a const widget while the manager has to change the
                    // button's pictures, hence the cast. The state is fetched again afterwards,
                    // since the call may have replaced what s->shown held.
                    manager_.resizeButtonPictures(const_cast<QWidget*>(widget));
                    s = manager_.state(widget);
                }
                // Without a picture, even after the resize, Fusion draws the button. With one,
                // returning here also skips Fusion's label, as the caption is already part of the
                // picture.
                if (s->kind == SkinKind::PushButton && s->shown) {
                    painter->save();
                    // Intersecting keeps the clip the painter came with, so a partial repaint
                    // stays within its area; save and restore keep the corner clip from reaching
                    // later drawing.
                    painter->setClipRegion(roundedButtonShape(QRect(0, 0, s->shown.width(), s->shown.height())),
                                           Qt::IntersectClip);
                    drawSurface(painter, QPoint(0, 0), s->shown);
                    painter->restore();
                    return;
                }
                break;
            case CE_Header:
                if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option);
                    header && s->kind == SkinKind::Header) {
                    // Looks are stored by section number, and a section without an entry is drawn
                    // normal. find is used rather than indexing so that painting adds no entries.
                    const auto look = s->itemLooks.find(header->section);
                    const int state = look == s->itemLooks.end() ? kNormal : look->second;
                    drawSurface(painter, option->rect.topLeft(),
                                PaintHeaderItem(*bitmaps, option->rect.width(), option->rect.height(), state,
                                                header->text, widget->font()));
                    return;
                }
                break;
            case CE_HeaderEmptyArea:
                if (s->kind == SkinKind::Header) {
                    drawSurface(painter, option->rect.topLeft(),
                                PaintHeaderBackground(*bitmaps, option->rect.width(), option->rect.height()));
                    return;
                }
                break;
            case CE_ProgressBar:
                if (const auto* bar = qstyleoption_cast<const QStyleOptionProgressBar*>(option);
                    bar && s->kind == SkinKind::ProgressBar) {
                    // The option carries the direction as a state flag; its absence means
                    // vertical, and the bar then grows from the bottom.
                    const bool vertical = !(bar->state & State_Horizontal);
                    drawSurface(
                        painter, option->rect.topLeft(),
                        PaintProgressBar(option->rect.width(), option->rect.height(),
                                         ProgressFraction(bar->progress, bar->minimum, bar->maximum), vertical));
                    return;
                }
                break;
            case CE_ShapedFrame:
                if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
                    // The line width is capped at 1, so a list gets at most one white ring inside
                    // the coloured one, however wide its frame is. A width of 0 leaves the
                    // coloured ring alone.
                    if (s->kind == SkinKind::FramedList &&
                        drawSkinnedFrame(option, painter, widget, std::min(frame->lineWidth, 1)))
                        return;
                    // Here the white rings follow the widget's own border thickness, which covers
                    // the sunken edge Fusion would have drawn.
                    if (s->kind == SkinKind::Plain && isSunkenPanel(frame) &&
                        drawSkinnedFrame(option, painter, widget, GetBorderThickness(widget).horizontal))
                        return;
                }
                break;
            default: break;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

// The thickness counts the white rings that follow the coloured one: 0 paints one ring, 2 paints
// three. The constant true lets callers chain the call into a condition and return at once.
bool SkinStyle::drawSkinnedFrame(const QStyleOption* option, QPainter* painter, const QWidget* widget,
                                 int thickness) const
{
    // The widget's own enabled flag decides when there is a widget; the option's flag serves when
    // there is none.
    const bool enabled = widget ? widget->isEnabled() : bool(option->state & State_Enabled);
    std::vector<uint32_t> rings{enabled ? kFrameColour : kDisabledFrameColour};
    for (int i = 1; i <= thickness; ++i) rings.push_back(kWhite);
    drawRings(painter, option->rect, rings);
    return true;
}

void SkinStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    const SkinState* s = manager_.state(widget);
    const SkinBitmaps* bitmaps = manager_.bitmaps();
    if (s && bitmaps) {
        const bool enabled = option->state & State_Enabled;
        switch (element) {
            case PE_IndicatorCheckBox:
                if (s->kind == SkinKind::CheckBox) {
                    // State_On is tested first, so it wins should both flags be set: 1 for on, 2
                    // for no change, 0 for neither.
                    const int check = option->state & State_On ? 1 : option->state & State_NoChange ? 2 : 0;
                    drawSurface(painter, option->rect.topLeft(),
                                PaintCheckSquare(*bitmaps, option->rect.width(), option->rect.height(), s->oldState,
                                                 check, enabled));
                    return;
                }
                break;
            case PE_IndicatorRadioButton:
                if (s->kind == SkinKind::OptionButton) {
                    drawSurface(painter, option->rect.topLeft(),
                                PaintOptionCircle(*bitmaps, option->rect.width(), option->rect.height(), s->oldState,
                                                  option->state & State_On, enabled));
                    return;
                }
                break;
            case PE_PanelLineEdit:
                // A line edit without a frame has a line width of 0 and goes on to Fusion.
                if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
                    frame && frame->lineWidth > 0 && s->kind == SkinKind::Plain) {
                    // The background goes first, because the rings are painted over its outer
                    // pixels.
                    painter->fillRect(option->rect, option->palette.base());
                    drawSkinnedFrame(option, painter, widget, frame->lineWidth);
                    return;
                }
                break;
            case PE_FrameLineEdit:
                if (s->kind == SkinKind::Plain) {
                    // This element's option is not read for a line width; the default frame width,
                    // which pixelMetric passes on to Fusion, takes its place.
                    drawSkinnedFrame(option, painter, widget, pixelMetric(PM_DefaultFrameWidth, option, widget));
                    return;
                }
                break;
            case PE_PanelMenu:
                if (s->kind == SkinKind::FramedList) {
                    painter->fillRect(option->rect, Qt::white);
                    drawSkinnedFrame(option, painter, widget, 1);
                    return;
                }
                break;
            default: break;
        }
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

// The combo box is painted whole, whichever sub-controls the option asks for. The state pointer is
// not const here because painting may write oldState back to the manager's record.
void SkinStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                   const QWidget* widget) const
{
    SkinState* s = manager_.state(widget);
    const SkinBitmaps* bitmaps = manager_.bitmaps();
    if (control == CC_ComboBox && s && bitmaps && s->kind == SkinKind::ComboBox) {
        const auto* combo = qobject_cast<const QComboBox*>(widget);
        // An open list keeps the button pressed.
        if (combo && combo->view() && combo->view()->isVisible()) s->oldState = kPressed;
        drawSurface(painter, option->rect.topLeft(),
                    PaintComboBox(*bitmaps, option->rect.width(), option->rect.height(), s->oldState,
                                  option->state & State_Enabled, combo && combo->isEditable()));
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

}  // namespace pw::skin
