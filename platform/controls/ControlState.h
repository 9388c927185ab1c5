#pragma once
// Library-internal: what a windowed control keeps of itself, so that a
// control whose widget is gone answers its last values and stores writes.

#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"

#include <QFont>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pw::controls {

class ControlState {
public:
    QPointer<QWidget> widget;
    std::shared_ptr<window::HostWindow> window;
    bool removed = false;

    QString name, tag, toolTip;
    bool enabled = true, visible = true, tabStop = true;
    // Made hidden for a host (ControlRegistry::create) and not shown or
    // hidden by anyone since.
    bool bornHidden = false;
    int16_t tabIndex = 0;
    QRect geometry;
    Qt::FocusPolicy focusPolicy = Qt::StrongFocus;  // the kind's own, for TabStop True

    std::optional<int32_t> backColor, foreColor;  // set by a let; the widget's own until then
    int32_t defaultBack = int32_t(0x8000000F), defaultFore = int32_t(0x80000012);
    bool fontSet = false;
    QString fontName = QStringLiteral("宋体");
    float fontSize = 9;
    bool bold = false, italic = false, underline = false, strikeout = false;
    // Style holds open (StyleHold.h), and what they keep back.
    int styleHolds = 0;
    bool fontHeld = false, colorsHeld = false;

    // Focus as the control's events tell it: GotFocus raised, LostFocus not yet.
    bool hasFocus = false;
    // The release after a double click raises no Click.
    bool afterDoubleClick = false;
    // The left button went down over the control.
    bool leftDown = false;

    // Caps Lock as the control's letters follow it, while set.
    std::optional<bool> capsLockWish;

    int16_t oleDropMode = 0, oleDragMode = 0, dragMode = 0;
    // Where the left button went down, while an automatic OLE drag may start.
    std::optional<QPoint> oleDragFrom;

    QWidget* live() const { return removed ? nullptr : widget.data(); }
    static ControlState& of(WindowedControl& control) { return *control.state_; }
};

// While ControlRegistry::create makes a control asked for hidden: notes
// control, made now, and answers true; it then starts hidden.
bool noteHiddenBirth(WindowedControl& control);
// A control that ends while being made is dropped from that note.
void forgetHiddenBirth(WindowedControl& control);

// The palette roles a colour of the control paints with.
void applyColors(QWidget& widget, const ControlState& s);
void applyFont(QWidget& widget, const ControlState& s);

// Raises 380 outside low … high.
void checkRange(int32_t value, int32_t low, int32_t high);
// An OLE colour a let may store; one that names no colour raises 380.
int32_t checkedColor(int32_t value);
// Raises an event without arguments.
void raiseBare(WindowedControl& c, const char* event);
// The colour an OLE colour names (white for none).
QColor colorOf(int32_t oleColor);

// A widget its control paints.
class PaintedWidget : public QWidget {
public:
    using QWidget::QWidget;
    std::function<void(QWidget&)> painter;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (painter) painter(*this);
    }
};

// The registry's entry of a layer kind: "VB." + className.
using ControlMaker = std::function<Ref<IControl>(QWidget* parent, const QString& name)>;
ControlEntry layerEntry(const char* className, const char* description, ControlMaker make);
template <class C>
ControlEntry windowedEntry(const char* className, const char* description)
{
    return layerEntry(className, description,
                      [](QWidget* parent, const QString& name) -> Ref<IControl> { return makeRef<C>(parent, name); });
}

// The windowed controls of the calling thread whose widgets are children of parent.
std::vector<WindowedControl*> controlsIn(const QWidget* parent);

}  // namespace pw::controls
