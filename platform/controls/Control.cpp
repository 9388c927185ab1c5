/*
 * Implements what controls with a widget have in common: properties, focus, tab order, style and
 * events. Values live in ControlState and are pushed to the widget while it exists, so they can
 * still be read afterwards. The constructor ties control, widget and window together and enters
 * the control in a per-thread table used to find siblings and containers. Window messages then go
 * through ownMessage first, which raises events and decides whether the widget's own procedure
 * sees the message. Font and colour changes reach the widget at once, or when the last StyleHold
 * ends.
 */
#include "platform/controls/ControlState.h"

#include "platform/Binding.h"
#include "platform/Cp936.h"
#include "platform/OleColor.h"
#include "platform/Reported.h"
#include "platform/controls/ControlEvents.h"
#include "platform/controls/Form.h"
#include "platform/controls/StyleHold.h"
#include "platform/graphics/TextSize.h"
#include "platform/richtext/RtfReader.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pw::controls {

using window::Message;

namespace {

// The thread's windowed controls by widget.
QHash<const QWidget*, WindowedControl*>& liveControls()
{
    // Being per thread, the table finds a control only from the thread that made it. It holds bare
    // pointers, so an entry must go before its control does: the destructor, Remove and the
    // widget's destroyed signal each take it out.
    thread_local QHash<const QWidget*, WindowedControl*> controls;
    return controls;
}

constexpr int kVkCapital = 0x14;

// A focus restored by a Validate that cancelled: its moves raise nothing.
thread_local bool restoringFocus = false;

// Shift, Ctrl and Alt as the events carry them: 1, 2, 4.
int16_t shiftState(Qt::KeyboardModifiers mods)
{
    // The values add up: Shift and Alt together give 5.
    return int16_t(((mods & Qt::ShiftModifier) ? 1 : 0) | ((mods & Qt::ControlModifier) ? 2 : 0) |
                   ((mods & Qt::AltModifier) ? 4 : 0));
}

void ensureFontSubstitutions()
{
    // The static's initialiser runs the installation once, on the first font applied, however many
    // controls follow.
    static const bool done = (rtf::installFontSubstitutions(), true);
    (void)done;
}

}  // namespace

// The MK flags of a mouse message have no bit for Alt, so Alt is asked of Qt when the event is
// handled.
int16_t shiftOfMk(int32_t mk)
{
    return int16_t(((mk & window::MK_SHIFT) ? 1 : 0) | ((mk & window::MK_CONTROL) ? 2 : 0) |
                   ((QGuiApplication::keyboardModifiers() & Qt::AltModifier) ? 4 : 0));
}

// Left is 1, right 2 and middle 4, added together: left and middle held give 5.
int16_t buttonsOfMk(int32_t mk)
{
    return int16_t(((mk & window::MK_LBUTTON) ? 1 : 0) | ((mk & window::MK_RBUTTON) ? 2 : 0) |
                   ((mk & window::MK_MBUTTON) ? 4 : 0));
}

// KeyAscii: a UTF-16 unit as its code page 936 code, a signed 16-bit
// number with the lead byte high; 63 ("?") outside the code page.
int16_t keyAsciiOf(char16_t unit)
{
    // "A" is one byte and gives 65. "中" is the two bytes D6 D0, so 0xD6D0 or 54992, which as a
    // signed 16-bit number is -10544.
    const QByteArray bytes = cp936::encode(QString(QChar(unit)));
    if (bytes.size() == 1) return int16_t(uint8_t(bytes[0]));
    if (bytes.size() == 2) return int16_t(uint16_t((uint8_t(bytes[0]) << 8) | uint8_t(bytes[1])));
    return 63;
}

// The character of a KeyAscii code; 0 when the code names none.
char16_t unitOfKeyAscii(int16_t code)
{
    // The cast undoes the sign: -10544 becomes 0xD6D0 again and is split into the bytes D6 and D0.
    // Codes below 256 are decoded as a single byte.
    const auto u = uint16_t(code);
    QByteArray bytes;
    if (u < 0x100)
        bytes.append(char(u));
    else
        bytes.append(char(u >> 8)).append(char(u & 0xFF));
    const QString text = cp936::decode(bytes);
    // U+FFFD is the decoder's replacement character, so a code that decodes to it, or to anything
    // but one UTF-16 unit, counts as no character.
    if (text.size() != 1 || text[0] == QChar(0xFFFD)) return 0;
    return text[0].unicode();
}

// Only colours that were set are applied; a control with neither keeps the palette it has. An OLE
// colour holds red in its low byte, so 0xFF8000 means red 0, green 128 and blue 255.
void applyColors(QWidget& widget, const ControlState& s)
{
    if (!s.backColor && !s.foreColor) return;
    QPalette pal = widget.palette();
    if (s.backColor)
        if (auto rgb = translateOleColor(uint32_t(*s.backColor))) {
            const QColor c(int(*rgb & 0xFF), int((*rgb >> 8) & 0xFF), int((*rgb >> 16) & 0xFF));
            // Widgets differ in the role they paint their background with, so the colour goes to
            // all three.
            for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) pal.setColor(role, c);
            // Without this, Qt does not fill the background of a plain child widget from its
            // palette.
            widget.setAutoFillBackground(true);
        }
    if (s.foreColor)
        if (auto rgb = translateOleColor(uint32_t(*s.foreColor))) {
            const QColor c(int(*rgb & 0xFF), int((*rgb >> 8) & 0xFF), int((*rgb >> 16) & 0xFF));
            for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) pal.setColor(role, c);
        }
    widget.setPalette(pal);
}

void applyFont(QWidget& widget, const ControlState& s)
{
    // Until a font property is assigned, the widget keeps the font it came with. After the first
    // assignment all six attributes are applied together, so the ones not assigned come from
    // ControlState, not from the widget.
    if (!s.fontSet) return;
    ensureFontSubstitutions();
    QFont f = widget.font();
    f.setFamily(s.fontName);
    f.setPointSizeF(s.fontSize);
    f.setBold(s.bold);
    f.setItalic(s.italic);
    f.setUnderline(s.underline);
    f.setStrikeOut(s.strikeout);
    widget.setFont(f);
}

// Looks at direct children only, in Qt's child order: a control inside a nested frame belongs to
// the frame's list, not to this one. Child widgets without a control are left out.
std::vector<WindowedControl*> controlsIn(const QWidget* parent)
{
    std::vector<WindowedControl*> out;
    if (!parent) return out;
    for (QObject* child : parent->children())
        if (auto* w = qobject_cast<QWidget*>(child))
            if (WindowedControl* c = liveControls().value(w)) out.push_back(c);
    return out;
}

Ref<IControl> controlOf(const QWidget* widget)
{
    if (WindowedControl* c = liveControls().value(widget)) return Ref<IControl>(c);
    return {};
}

// The order of steps matters. The window is set up first, then the control enters the table, then
// its tab index is counted, and only then is the widget shown or hidden, so messages caused by
// showing it already find a complete control.
WindowedControl::WindowedControl(ControlKind kind, QWidget* widget, const QString& name)
    : state_(std::make_unique<ControlState>()), kind_(kind), events_(&eventTable(kind))
{
    ControlState& s = *state_;
    s.widget = widget;
    s.name = name;
    widget->setObjectName(name);
    s.geometry = widget->geometry();
    // Kept so that LetTabStop(true) can restore the policy that this kind of widget came with.
    s.focusPolicy = widget->focusPolicy();
    // A widget host's own widget is its window; any other widget is adopted
    // (handleOf also answers for widgets inside a host).
    auto host = std::dynamic_pointer_cast<window::WidgetHost>(
        window::HostWindow::find(window::WidgetHost::handleOf(widget)));
    if (host && host->widget() == widget)
        setWindow(host);
    else
        setWindow(window::AdoptedWidget::adopt(widget));
    liveControls().insert(widget, this);
    // A container that deletes the widget detaches the control.
    QObject::connect(widget, &QObject::destroyed, widget, [widget] { liveControls().remove(widget); });
    // The next place in its container's tab order.
    const auto siblings = controlsIn(widget->parentWidget());
    // The control is already in the table, so the count includes itself: the third control in a
    // container gets 3 - 1 = 2. A widget without a parent has an empty list, and max keeps its
    // index at 0 instead of -1.
    s.tabIndex = int16_t(std::max<size_t>(siblings.size(), 1) - 1);
    // A parentless widget is not shown here, because Qt would open it as a window of its own.
    if (noteHiddenBirth(*this)) {
        s.visible = false;
        s.bornHidden = true;
        widget->hide();  // explicitly, so that showing its container leaves it hidden
    } else if (widget->parentWidget()) {
        LetVisible(true);
    }
}

WindowedControl::~WindowedControl()
{
    forgetHiddenBirth(*this);  // when it ends while being made
    // The pointer is null when a container has already deleted the widget. Otherwise the table
    // entry goes first, so nothing that runs during the delete can find this control through its
    // widget.
    if (QWidget* w = state_->widget.data()) {
        liveControls().remove(w);
        delete w;
    }
}

// Wraps the window's own procedure, so each call adds a layer around the one before. A null window
// is only recorded.
void WindowedControl::setWindow(std::shared_ptr<window::HostWindow> win)
{
    state_->window = win;
    if (!win) return;
    // The control's own handling comes first in the own procedure, then
    // the widget's on what the handlers left.
    const window::WindowProc widgetOwn = win->chain().ownProcedure();
    // The window keeps this closure and the control's state keeps the window; a strong reference
    // would keep both alive for good. Once the control is gone, messages go straight to the
    // widget's procedure.
    WeakRef<WindowedControl> weak(this);
    win->setOwnProcedure([weak, widgetOwn](const Message& m) -> int32_t {
        // A copy, because ownMessage may change it: a KeyPress handler that answers another
        // character changes wParam, and the widget then receives the new one.
        Message msg = m;
        if (Ref<WindowedControl> self = weak.lock())  // held while its handlers run
            if (!self->ownMessage(msg)) return 0;
        return widgetOwn(msg);
    });
}

QWidget* WindowedControl::widget() const { return state_->live(); }

std::shared_ptr<window::HostWindow> WindowedControl::window() const
{
    // The state may still hold a window whose widget is gone or which was destroyed; callers get
    // null for both.
    if (!state_->live() || !state_->window || state_->window->destroyed()) return nullptr;
    return state_->window;
}

bool WindowedControl::detached() const { return !state_->live(); }

// Takes the widget away but leaves the control object and its state, so references a program still
// holds remain usable.
void WindowedControl::Remove()
{
    ControlState& s = *state_;
    QWidget* w = s.live();
    s.visible = false;
    s.removed = true;
    // Cleared before the widget is hidden: the focus loss that hiding causes then raises neither
    // Validate nor LostFocus.
    s.hasFocus = false;
    if (!w) return;
    liveControls().remove(w);
    w->hide();
    // Leaving the parent at once takes the widget out of the container's child list, although it
    // is deleted only later.
    w->setParent(nullptr);
    // Later: Remove may run inside one of the widget's own events.
    w->deleteLater();
}

QString WindowedControl::Name() const { return state_->name; }

// The state is written first and the widget only if it still exists, so the value reads back even
// after Remove. The simple setters below work the same way.
void WindowedControl::LetName(const QString& name)
{
    state_->name = name;
    if (QWidget* w = state_->live()) w->setObjectName(name);
}

bool WindowedControl::Enabled() const { return state_->enabled; }

void WindowedControl::LetEnabled(bool value)
{
    state_->enabled = value;
    if (QWidget* w = state_->live()) w->setEnabled(value);
}

// The property as it was set, not whether the control can be seen: it stays true while a container
// is hidden.
bool WindowedControl::Visible() const { return state_->visible; }

// An explicit assignment ends the special state of a control born hidden, whichever value is
// assigned. A hosted widget is shown and hidden through its host, any other directly.
void WindowedControl::LetVisible(bool value)
{
    state_->visible = value;
    state_->bornHidden = false;
    if (QWidget* w = state_->live()) {
        if (auto host = std::dynamic_pointer_cast<window::WidgetHost>(window()))
            value ? host->show() : host->hide();
        else
            w->setVisible(value);
    }
}

bool WindowedControl::TabStop() const { return state_->tabStop; }

void WindowedControl::LetTabStop(bool value)
{
    state_->tabStop = value;
    // Without a tab stop the widget can still take the focus by a click, but the Tab key passes
    // over it. Kinds that cannot take the focus keep their policy.
    if (QWidget* w = state_->live())
        if (focusable()) w->setFocusPolicy(value ? state_->focusPolicy : Qt::ClickFocus);
}

int16_t WindowedControl::TabIndex() const { return state_->tabIndex; }

// Moves the control within its container and renumbers the rest. With A, B and C at 0, 1 and 2,
// giving C index 0 makes the order C, A, B, numbered 0, 1, 2.
void WindowedControl::LetTabIndex(int16_t value)
{
    if (value < 0) raise(err::kInvalidPropertyValue);
    QWidget* w = state_->live();
    // With no widget there are no siblings to renumber, so the number is just stored.
    if (!w) {
        state_->tabIndex = value;
        return;
    }
    // The container's controls keep indexes 0 … n - 1: this one goes to its
    // place and the others close up behind it.
    auto order = controlsIn(w->parentWidget());
    // Stable, so controls that share an index keep the container's child order.
    std::stable_sort(order.begin(), order.end(),
                     [](WindowedControl* a, WindowedControl* b) { return a->state_->tabIndex < b->state_->tabIndex; });
    std::erase(order, this);
    // An index past the end means last: 9 among three controls inserts after the two others and
    // becomes 2.
    order.insert(order.begin() + std::min<size_t>(size_t(value), order.size()), this);
    for (size_t i = 0; i < order.size(); ++i) order[i]->state_->tabIndex = int16_t(i);
    // Qt's focus chain follows the order.
    for (size_t i = 1; i < order.size(); ++i)
        if (QWidget* a = order[i - 1]->widget(); a && order[i]->widget()) QWidget::setTabOrder(a, order[i]->widget());
}

QString WindowedControl::Tag() const { return state_->tag; }
void WindowedControl::LetTag(const QString& value) { state_->tag = value; }
QString WindowedControl::ToolTipText() const { return state_->toolTip; }

void WindowedControl::LetToolTipText(const QString& value)
{
    state_->toolTip = value;
    if (QWidget* w = state_->live()) w->setToolTip(value);
}

// 0 when the control has no live window.
int32_t WindowedControl::hWnd() const
{
    auto win = window();
    return win ? int32_t(win->handle()) : 0;
}

// Raises for a widget that is hidden or disabled, also when a hidden container is the cause, since
// isVisible looks at the ancestors. With the widget gone, the call does nothing.
void WindowedControl::SetFocus()
{
    if (QWidget* w = state_->live()) {
        if (!w->isVisible() || !w->isEnabled()) raise(err::kInvalidCall);
        w->setFocus(Qt::OtherFocusReason);
    }
}

// Looks one level up only, and is empty when the parent widget is not itself a control in the
// table.
Ref<IControl> WindowedControl::Container() const
{
    QWidget* w = state_->live();
    return w ? controlOf(w->parentWidget()) : Ref<IControl>();
}

Ref<Object> WindowedControl::Parent() const
{
    QWidget* w = state_->live();
    if (!w) return {};
    if (Ref<Form> form = Form::of(w)) return form;
    Ref<IControl> outer;
    // Without a form the climb goes to the top and keeps the last control found, so the answer is
    // the outermost container, not the nearest.
    for (QWidget* up = w->parentWidget(); up; up = up->parentWidget())
        if (Ref<IControl> c = controlOf(up)) outer = c;
    return outer;
}

QString WindowedControl::TypeName() const
{
    // Indexed by the value of ControlKind, so the order must match that enumeration: the extender,
    // kind 20, is the entry at index 20. A kind past the end is called Object.
    static const char* const names[] = {"PictureBox", "Label",       "TextBox",      "Frame",      "CommandButton",
                                        "CheckBox",   "OptionButton", "ComboBox",     "ListBox",    "HScrollBar",
                                        "VScrollBar", "Timer",        "DriveListBox", "DirListBox", "FileListBox",
                                        "Shape",      "Line",         "Image",        "Data",       "OLE",
                                        "VBControlExtender", "Object", "Object"};
    const auto at = size_t(kind_);
    return QString::fromLatin1(at < std::size(names) ? names[at] : "Object");
}

// These four read the recorded geometry, not the widget's, so they answer after the widget is gone
// and show only what went through the constructor or Move.
int32_t WindowedControl::Left() const { return state_->geometry.x(); }
int32_t WindowedControl::Top() const { return state_->geometry.y(); }
int32_t WindowedControl::Width() const { return state_->geometry.width(); }
int32_t WindowedControl::Height() const { return state_->geometry.height(); }
// The setters share Move, so its checks hold for them as well. What they do not pass keeps its
// present value; LetHeight must name the width because arguments go by position.
void WindowedControl::LetLeft(int32_t value) { Move(value, Top()); }
void WindowedControl::LetTop(int32_t value) { Move(Left(), value); }
void WindowedControl::LetWidth(int32_t value) { Move(Left(), Top(), Variant(value)); }
void WindowedControl::LetHeight(int32_t value) { Move(Left(), Top(), Variant(Width()), Variant(value)); }

void WindowedControl::Move(int32_t left, int32_t top, const Variant& width, const Variant& height)
{
    const int32_t w = width.isMissing() ? Width() : width.toLong();
    const int32_t h = height.isMissing() ? Height() : height.toLong();
    // Conversion and this check come before the geometry is stored, so a refused call changes
    // nothing.
    if (w < 0 || h < 0) raise(err::kInvalidPropertyValue);
    state_->geometry = QRect(left, top, w, h);
    if (!state_->live()) return;
    auto win = window();
    if (auto host = std::dynamic_pointer_cast<window::WidgetHost>(win)) {
        host->moveTo(QPoint(left, top));
        host->resize(QSize(w, h));
    } else {
        state_->widget->setGeometry(state_->geometry);
    }
}

// Used before the assignment in both colour setters, so a value that is no OLE colour raises 380
// and leaves the old colour in place.
int32_t checkedColor(int32_t value)
{
    if (!translateOleColor(uint32_t(value))) raise(err::kInvalidPropertyValue);
    return value;
}

namespace {

// The control's colours on its widget, or kept for the last style hold.
void letColors(ControlState& s)
{
    if (s.styleHolds > 0)
        s.colorsHeld = true;
    else if (QWidget* w = s.live())
        applyColors(*w, s);
}

}  // namespace

// Before any assignment this answers the default kept in the state, while applyColors leaves the
// widget's background alone.
int32_t WindowedControl::BackColor() const { return state_->backColor.value_or(state_->defaultBack); }

void WindowedControl::LetBackColor(int32_t value)
{
    state_->backColor = checkedColor(value);
    letColors(*state_);
}

int32_t WindowedControl::ForeColor() const { return state_->foreColor.value_or(state_->defaultFore); }

void WindowedControl::LetForeColor(int32_t value)
{
    state_->foreColor = checkedColor(value);
    letColors(*state_);
}

QString WindowedControl::FontName() const { return state_->fontName; }
float WindowedControl::FontSize() const { return state_->fontSize; }
bool WindowedControl::FontBold() const { return state_->bold; }
bool WindowedControl::FontItalic() const { return state_->italic; }
bool WindowedControl::FontUnderline() const { return state_->underline; }
bool WindowedControl::FontStrikethru() const { return state_->strikeout; }

namespace {

// field is one of the font members of s itself, so applyFont, which reads the whole state, already
// sees the new value. While a hold is open, only a mark is left for it.
template <class T>
void letFont(ControlState& s, T& field, const T& value)
{
    field = value;
    s.fontSet = true;
    if (s.styleHolds > 0)
        s.fontHeld = true;
    else if (QWidget* w = s.live())
        applyFont(*w, s);
}

}  // namespace

// Groups several style changes into one update of the widget. Holds may nest, since they are
// counted: setting bold and size under two holds does nothing when the inner one ends (2 to 1) and
// applies the font once when the outer one does (1 to 0).
StyleHold::StyleHold(WindowedControl& control) : control_(&control) { ++ControlState::of(control).styleHolds; }

StyleHold::~StyleHold()
{
    ControlState& s = ControlState::of(*control_);
    if (--s.styleHolds > 0) return;
    // The marks are cleared before anything is applied, so they do not linger into the next hold,
    // even when the widget is gone.
    const bool font = std::exchange(s.fontHeld, false), colors = std::exchange(s.colorsHeld, false);
    QWidget* w = s.live();
    if (w && font) applyFont(*w, s);
    if (w && colors) applyColors(*w, s);
}

void WindowedControl::LetFontName(const QString& value) { letFont(*state_, state_->fontName, value); }

void WindowedControl::LetFontSize(float value)
{
    // Checked before the store, so a refused size leaves the font as it was.
    if (!gfx::isTextSize(value)) raise(err::kInvalidPropertyValue);
    letFont(*state_, state_->fontSize, value);
}

void WindowedControl::LetFontBold(bool value) { letFont(*state_, state_->bold, value); }
void WindowedControl::LetFontItalic(bool value) { letFont(*state_, state_->italic, value); }
void WindowedControl::LetFontUnderline(bool value) { letFont(*state_, state_->underline, value); }
void WindowedControl::LetFontStrikethru(bool value) { letFont(*state_, state_->strikeout, value); }

// An empty wish leaves letters as typed. With a value, ownMessage recases typed letters as if Caps
// Lock were on or off, and pressing Caps Lock flips it.
void WindowedControl::setCapsLockWish(std::optional<bool> wish) { state_->capsLockWish = wish; }
std::optional<bool> WindowedControl::capsLockWish() const { return state_->capsLockWish; }

// Answers true only when there were listeners, the kind has the event and the handlers ran without
// a reported error. Callers that read an answer out of args rely on this.
bool WindowedControl::raiseEvent(const QString& event, Args& args)
{
    if (detached() || !events_.sinkCount()) return false;
    if (!eventTable(kind_).find(event)) return false;
    const Ref<WindowedControl> hold(this);  // a handler may drop the last reference
    // Handlers write into args directly, so one that fails halfway may leave part of an answer;
    // the copy takes it back.
    const Args before = args;
    const bool ok = runReported(QStringLiteral("The %1 event of %2").arg(event, state_->name),
                                [&] { events_.raise(event, args); });
    if (!ok) args = before;  // as if no handler had answered
    return ok;
}

// Answers whether the widget's own procedure should see the message as well; false ends it here.
// The caller must hold a reference, since a handler may drop the last one while this runs.
bool WindowedControl::ownMessage(Message& msg)
{
    ControlState& s = *state_;
    QWidget* w = s.live();
    if (!w) return true;
    switch (msg.msg) {
        case window::WM_SETFOCUS: {
            // hasFocus follows the events, not Qt. When the user switches to another window and
            // back, no LostFocus was raised, so no second GotFocus is either.
            if (restoringFocus || s.hasFocus || !focusable()) return true;
            s.hasFocus = true;
            Args none;
            raiseEvent(QStringLiteral("GotFocus"), none);
            return true;
        }
        case window::WM_KILLFOCUS: {
            if (restoringFocus || !s.hasFocus) return true;
            QWidget* next = QApplication::focusWidget();
            // Deactivation, a pop-up, or focus in another window: the control
            // keeps its focus as far as its events go.
            if (!next || next == w || w->isAncestorOf(next) || next->window() != w->window()) return true;
            // A Validate handler that fails has its argument put back to False, so a broken
            // handler cannot trap the focus.
            Args cancel{Variant(false)};
            raiseEvent(QStringLiteral("Validate"), cancel);
            if (cancel[0].toBool()) {
                restoringFocus = true;
                // Clears the flag on every way out of the block, also when setFocus leaves by an
                // exception; otherwise focus events on this thread would stay silent.
                struct Done {
                    ~Done() { restoringFocus = false; }
                } done;
                w->setFocus(Qt::OtherFocusReason);
                return true;
            }
            // Reached only when the focus may leave. A cancelled move keeps hasFocus true, so the
            // control receives neither LostFocus nor a new GotFocus.
            s.hasFocus = false;
            Args none;
            raiseEvent(QStringLiteral("LostFocus"), none);
            return true;
        }
        case window::WM_KEYDOWN:
        case window::WM_KEYUP: {
            const int vk = msg.wParam;
            // Flipped before KeyDown is raised, so a handler that reads the wish sees the new
            // state.
            if (vk == kVkCapital && msg.msg == window::WM_KEYDOWN && s.capsLockWish) s.capsLockWish = !*s.capsLockWish;
            if (vk == window::VK_TAB) return true;  // moves the focus, told to no one
            Args args{Variant(int16_t(vk)), Variant(shiftState(QGuiApplication::keyboardModifiers()))};
            raiseEvent(msg.msg == window::WM_KEYDOWN ? QStringLiteral("KeyDown") : QStringLiteral("KeyUp"), args);
            // Comes after KeyDown has been raised, and only when usesKey does not claim the key
            // for the control itself.
            if (msg.msg == window::WM_KEYDOWN && (vk == window::VK_RETURN || vk == window::VK_ESCAPE) && !usesKey(vk)) {
                // The window's Default or Cancel button clicks.
                for (WindowedControl* c : liveControls()) {
                    auto* button = dynamic_cast<CommandButton*>(c);
                    QWidget* bw = c->widget();
                    if (!button || !bw || bw->window() != w->window() || !bw->isVisible() || !bw->isEnabled()) continue;
                    if (vk == window::VK_RETURN ? button->Default() : button->Cancel()) {
                        button->button()->click();
                        // Leaves the loop right after the click: its handler may make or remove
                        // controls, which changes the table being walked. The widget does not get
                        // the key.
                        return false;
                    }
                }
            }
            return true;
        }
        case window::WM_CHAR: {
            auto unit = char16_t(msg.wParam & 0xFFFF);
            // Matches the Tab case of KeyDown: no KeyPress is raised for it.
            if (unit == u'\t') return true;
            if (s.capsLockWish) {
                const QChar c(unit);
                // Shift reverses the wish. With the wish on, a typed "a" becomes "A" without Shift
                // and stays "a" with it; with the wish off, Shift gives the capital.
                const bool upper = bool(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) != *s.capsLockWish;
                const QChar cased = upper ? c.toUpper() : c.toLower();
                if (c.isLetter() && cased != c) {
                    unit = cased.unicode();
                    // Written back into the message, so the widget gets the changed letter even
                    // when nobody handles KeyPress.
                    msg.wParam = unit;
                }
            }
            const int16_t code = keyAsciiOf(unit);
            Args args{Variant(code)};
            if (!raiseEvent(QStringLiteral("KeyPress"), args)) return true;
            int16_t answer = code;
            // A handler may leave something that is no number in KeyAscii. The failure is reported
            // and the character goes through as typed.
            if (!runReported(QStringLiteral("KeyAscii"), [&] { answer = args[0].toInteger(); })) return true;
            if (answer == 0) return false;      // eaten
            // This must not go through the code page: a character outside it was offered as 63,
            // and converting that back would type "?" in its place.
            if (answer == code) return true;    // the original character, whole
            const char16_t typed = unitOfKeyAscii(answer);
            // An answer that names no character is dropped, as 0 is.
            if (!typed) return false;
            msg.wParam = typed;
            return true;
        }
        case window::WM_LBUTTONDOWN:
        case window::WM_RBUTTONDOWN:
        case window::WM_MBUTTONDOWN:
        case window::WM_LBUTTONUP:
        case window::WM_RBUTTONUP:
        case window::WM_MBUTTONUP: {
            const bool down = msg.msg == window::WM_LBUTTONDOWN || msg.msg == window::WM_RBUTTONDOWN ||
                              msg.msg == window::WM_MBUTTONDOWN;
            const int16_t button = (msg.msg == window::WM_LBUTTONDOWN || msg.msg == window::WM_LBUTTONUP) ? 1
                                   : (msg.msg == window::WM_RBUTTONDOWN || msg.msg == window::WM_RBUTTONUP) ? 2
                                                                                                          : 4;
            // The low word is x and the high word y, both signed, since a position can lie left of
            // or above the control.
            const QPoint at(window::loWordSigned(msg.lParam), window::hiWordSigned(msg.lParam));
            // When a drag starts, no mouse event is raised and the click state stays as it is, but
            // the widget still gets the message.
            if (startAutomaticDrags(msg)) return true;
            Args args{Variant(button), Variant(shiftOfMk(msg.wParam)), Variant(float(at.x())), Variant(float(at.y()))};
            const Ref<WindowedControl> hold(this);
            raiseEvent(down ? QStringLiteral("MouseDown") : QStringLiteral("MouseUp"), args);
            if (button == 1) {
                if (down) {
                    s.leftDown = true;
                } else {
                    // A click needs a press seen by this control and a release inside it; for a
                    // width of 80, x must be 0 to 79. A double click arrives as down, up, double,
                    // up and raises Click, DblClick and no second Click, because afterDoubleClick
                    // holds for the last release.
                    const bool click = s.leftDown && !s.afterDoubleClick && QRect(QPoint(), w->size()).contains(at);
                    s.leftDown = false;
                    s.afterDoubleClick = false;
                    Args none;
                    // Both flags are already reset here, so a Click handler that causes more mouse
                    // messages starts from a fresh state. Kinds that answer false to
                    // clicksOnRelease, such as the extender, get no Click from this path.
                    if (click && clicksOnRelease()) raiseEvent(QStringLiteral("Click"), none);
                }
            }
            return true;
        }
        case window::WM_LBUTTONDBLCLK: {
            s.afterDoubleClick = true;
            s.leftDown = true;
            Args none;
            raiseEvent(QStringLiteral("DblClick"), none);
            return true;
        }
        case window::WM_MOUSEMOVE: {
            const QPoint at(window::loWordSigned(msg.lParam), window::hiWordSigned(msg.lParam));
            if (startAutomaticDrags(msg)) return true;
            // Unlike MouseDown, which names the one button that changed, this gives all buttons
            // held: left and right together are 3.
            Args args{Variant(buttonsOfMk(msg.wParam)), Variant(shiftOfMk(msg.wParam)), Variant(float(at.x())),
                      Variant(float(at.y()))};
            raiseEvent(QStringLiteral("MouseMove"), args);
            return true;
        }
        default: return true;
    }
}

namespace {

// Adds the shared rows to a kind's table, with T as the class the members are bound through. A
// property added to WindowedControl becomes visible to late-bound callers only when it gets a row
// here.
template <class T>
void addCommon(MemberTable& t, bool styled)
{
    using bind::member;
    using W = WindowedControl;
    t.get("Name", member<T>(&W::Name))
        .let("Name", member<T>(&W::LetName))
        .get("Enabled", member<T>(&W::Enabled))
        .let("Enabled", member<T>(&W::LetEnabled))
        .get("Visible", member<T>(&W::Visible))
        .let("Visible", member<T>(&W::LetVisible))
        .get("TabStop", member<T>(&W::TabStop))
        .let("TabStop", member<T>(&W::LetTabStop))
        .get("TabIndex", member<T>(&W::TabIndex))
        .let("TabIndex", member<T>(&W::LetTabIndex))
        .get("Tag", member<T>(&W::Tag))
        .let("Tag", member<T>(&W::LetTag))
        .get("ToolTipText", member<T>(&W::ToolTipText))
        .let("ToolTipText", member<T>(&W::LetToolTipText))
        .get("hWnd", member<T>(&W::hWnd))
        .method("SetFocus", member<T>(&W::SetFocus))
        .get("Container", member<T>(&W::Container))
        .get("Parent", member<T>(&W::Parent))
        .get("TypeName", member<T>(&W::TypeName))
        .get("Left", member<T>(&W::Left))
        .let("Left", member<T>(&W::LetLeft))
        .get("Top", member<T>(&W::Top))
        .let("Top", member<T>(&W::LetTop))
        .get("Width", member<T>(&W::Width))
        .let("Width", member<T>(&W::LetWidth))
        .get("Height", member<T>(&W::Height))
        .let("Height", member<T>(&W::LetHeight))
        .method("Move", member<T>(&W::Move))
        .get("OLEDropMode", member<T>(&W::OLEDropMode))
        .let("OLEDropMode", member<T>(&W::LetOLEDropMode))
        .get("OLEDragMode", member<T>(&W::OLEDragMode))
        .let("OLEDragMode", member<T>(&W::LetOLEDragMode))
        .get("DragMode", member<T>(&W::DragMode))
        .let("DragMode", member<T>(&W::LetDragMode))
        .method("OLEDrag", member<T>(&W::OLEDrag))
        .method("Drag", member<T>(&W::Drag));
    // Kinds without a style of their own stop here, so their tables have no colour or font rows
    // from this function.
    if (!styled) return;
    // The colours are OLE colours, which a property browser edits as such.
    const PropertyDescription oleColor{PropertyDescription::Kind::OleColor, {}, false, {}};
    t.get("BackColor", member<T>(&W::BackColor))
        .let("BackColor", member<T>(&W::LetBackColor))
        .describe("BackColor", oleColor)
        .get("ForeColor", member<T>(&W::ForeColor))
        .let("ForeColor", member<T>(&W::LetForeColor))
        .describe("ForeColor", oleColor)
        .get("FontName", member<T>(&W::FontName))
        .let("FontName", member<T>(&W::LetFontName))
        .get("FontSize", member<T>(&W::FontSize))
        .let("FontSize", member<T>(&W::LetFontSize))
        .get("FontBold", member<T>(&W::FontBold))
        .let("FontBold", member<T>(&W::LetFontBold))
        .get("FontItalic", member<T>(&W::FontItalic))
        .let("FontItalic", member<T>(&W::LetFontItalic))
        .get("FontUnderline", member<T>(&W::FontUnderline))
        .let("FontUnderline", member<T>(&W::LetFontUnderline))
        .get("FontStrikethru", member<T>(&W::FontStrikethru))
        .let("FontStrikethru", member<T>(&W::LetFontStrikethru));
}

}  // namespace

// The common rows, for the kinds' own tables (Kinds.cpp).
void addCommonMembers(MemberTable& table, bool styled) { addCommon<WindowedControl>(table, styled); }

const MemberTable* WindowedControl::memberTable() const
{
    // Built on the first call and shared by the controls that do not override memberTable.
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        addCommon<WindowedControl>(t, true);
        return t;
    }());
    return &table;
}

}  // namespace pw::controls
