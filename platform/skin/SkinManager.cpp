/*
 * Puts the skin on widgets, keeps a state record for each skinned one, and turns application
 * events into changes of look. Attaching walks a form's descendants, switches their style and
 * records what to restore; the first record installs the application event filter, and the last to
 * go removes it and frees the bitmaps. The filter finds the skinned widget an event belongs to and
 * lets its kind decide the look. Push buttons show pictures drawn ahead and blended by a timer,
 * while other kinds note a look and ask for a repaint. A record's timer must be stopped before the
 * record is erased.
 */
#include "platform/skin/SkinManager.h"

#include "platform/Clock.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/skin/SkinStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace pw::skin {
namespace {

constexpr int kFadeIntervalMs = 15;
// Fades start at 0 or 60 and end at 255. All three are multiples of this step, so the last blend
// lands on exactly 255 and leaves the pure picture. Another start or step can miss it: from 61 the
// last blend would be 253.
constexpr int kFadeStep = 3;
constexpr int kLeaveAlpha = 140;
constexpr int kReleaseAlpha = 60;
// The caption a colour chooser's close button is taken from.
const char16_t* const kColourChooserTitle = u"颜色";

bool tracksPointer(SkinKind kind)
{
    return kind == SkinKind::PushButton || kind == SkinKind::ComboBox || kind == SkinKind::CheckBox ||
           kind == SkinKind::OptionButton;
}

bool holdsWidgets(SkinKind kind) { return kind == SkinKind::Form || kind == SkinKind::FramedList; }

// The first item, in index order, whose extent holds the position, both
// edges included; −1 for none.
int headerHitTest(const QHeaderView* header, int position)
{
    for (int i = 0; i < header->count(); ++i) {
        if (header->isSectionHidden(i)) continue;
        // Neighbouring items share an edge: with item 0 at 0, 50 pixels wide, and item 1 at 50,
        // position 50 lies in both and the lower index wins.
        const int left = header->sectionViewportPosition(i), right = left + header->sectionSize(i);
        if (left <= position && position <= right) return i;
    }
    return -1;
}

// The drop button of an editable combo box, for pointer tests, edges included.
bool inComboButtonArea(const QWidget* combo, QPoint p)
{
    const int w = combo->width(), h = combo->height();
    // For a combo box of 100 by 24 this takes in 81 to 98 across and 2 to 22 down.
    return p.x() >= w - kScrollBarWidth - 2 && p.x() <= w - 2 && p.y() >= 2 && p.y() <= h - 2;
}

// The child that gets the pointer's events over a part of the widget.
QWidget* pointerPart(QWidget* widget, SkinKind kind)
{
    // The casts are unchecked, so the kind must be the one KindOf gave for this widget. A combo
    // box that is not editable has no line edit and gives null.
    if (kind == SkinKind::Header) return static_cast<QHeaderView*>(widget)->viewport();
    if (kind == SkinKind::ComboBox) return static_cast<QComboBox*>(widget)->lineEdit();
    return nullptr;
}

void takeCloseButton(QWidget* form)
{
    // CustomizeWindowHint makes Qt take the title-bar hints as given instead of adding its
    // defaults, so the title and the system menu have to be asked for by name.
    Qt::WindowFlags flags =
        form->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    flags &= ~Qt::WindowCloseButtonHint;
    // Told to the window directly: setting a shown widget's flags hides it,
    // which would end a modal dialog's loop.
    form->overrideWindowFlags(flags);
    // A form whose native window has not been created yet has no handle; the widget's own flags,
    // set above, are then enough.
    if (QWindow* window = form->windowHandle()) window->setFlags(flags);
}

}  // namespace

SkinManager::SkinManager() : style_(std::make_unique<SkinStyle>(*this)) {}

SkinManager::~SkinManager()
{
    // After the application has gone no widget is left to restore.
    if (!qApp) return;
    // Each pass removes at least the record it starts from, and with a form its descendants'
    // records too, so the loop ends. begin() is taken afresh because those erasures may invalidate
    // a kept iterator.
    while (!states_.empty()) {
        auto* widget = const_cast<QWidget*>(static_cast<const QWidget*>(states_.begin()->first));
        unskinWindow(widget);
    }
}

const SkinState* SkinManager::state(const QWidget* widget) const
{
    const auto it = states_.find(widget);
    return it == states_.end() ? nullptr : it->second.get();
}

SkinState* SkinManager::state(const QWidget* widget)
{
    const auto it = states_.find(widget);
    return it == states_.end() ? nullptr : it->second.get();
}

int SkinManager::AttachSkin(QWidget* widget)
{
    if (!enabled_) return 0;
    // This has to come before the skinning, since a push button draws its pictures from the
    // bitmaps while it is being skinned.
    if (!bitmaps_) bitmaps_ = BuildSkinBitmaps();
    const int done = skinWindowByClass(widget);
    // Nothing skinned after all: the bitmaps go again.
    if (count_ == 0) bitmaps_.reset();
    return done;
}

int SkinManager::DetachSkin(QWidget* widget)
{
    if (!enabled_) return 0;
    return unskinWindow(widget);
}

int SkinManager::skinWindowByClass(QWidget* widget)
{
    // The state test also stops repeats: findChildren lists descendants at every depth, so the
    // children of a pop-up inside a form are met once through the pop-up and again through the
    // form.
    if (!widget || state(widget)) return 0;
    const SkinKind kind = KindOf(widget);
    if (holdsWidgets(kind)) {
        if (IsChooser(widget) && widget->windowTitle() == QString::fromUtf16(kColourChooserTitle))
            takeCloseButton(widget);
        for (QWidget* child : widget->findChildren<QWidget*>()) skinWindowByClass(child);
    }
    auto s = std::make_unique<SkinState>();
    s->kind = kind;
    // Only a style set on the widget itself is remembered. Without one previousStyle stays null,
    // and setting a null style at detach puts the widget back on the style it would have by
    // default.
    if (widget->testAttribute(Qt::WA_SetStyle)) s->previousStyle = widget->style();
    // Without tracking, Qt sends moves only while a mouse button is held, and the hot look would
    // not appear on plain hovering.
    if (tracksPointer(kind)) {
        s->hadMouseTracking = widget->hasMouseTracking();
        widget->setMouseTracking(true);
    }
    // The pointer over a header reaches its viewport, over an editable combo
    // box's text its line edit.
    if (QWidget* part = pointerPart(widget, kind)) {
        s->partHadMouseTracking = part->hasMouseTracking();
        part->setMouseTracking(true);
    }
    // The record lives on the heap, so this reference stays good after the map takes ownership and
    // when the map rehashes.
    SkinState& added = *s;
    // Entered before the style changes, so that a lookup made during setStyle already finds the
    // state. resizeButtonPictures below depends on it as well.
    states_[widget] = std::move(s);
    if (++count_ == 1 && qApp) qApp->installEventFilter(this);
    connect(widget, &QObject::destroyed, this, &SkinManager::forget);
    widget->setStyle(style_.get());
    if (kind == SkinKind::PushButton) {
        added.oldState = widget->isEnabled() ? kNormal : kDisabled;
        resizeButtonPictures(widget);
    }
    widget->update();
    return 1;
}

int SkinManager::unskinWindow(QWidget* widget)
{
    if (!widget || !state(widget)) return 0;
    // Each descendant is looked up again in its own call, so those not skinned, or already
    // restored through a nested pop-up, are passed over.
    if (holdsWidgets(state(widget)->kind))
        for (QWidget* child : widget->findChildren<QWidget*>()) unskinWindow(child);
    const auto it = states_.find(widget);
    // The record leaves the map but is kept alive here, because the restoring below still reads
    // the old tracking and style from it.
    std::unique_ptr<SkinState> s = std::move(it->second);
    states_.erase(it);
    stopFadeTimer(*s);
    if (tracksPointer(s->kind)) widget->setMouseTracking(s->hadMouseTracking);
    if (QWidget* part = pointerPart(widget, s->kind)) part->setMouseTracking(s->partHadMouseTracking);
    disconnect(widget, &QObject::destroyed, this, &SkinManager::forget);
    widget->setStyle(s->previousStyle);
    widget->update();
    if (--count_ <= 0) {
        count_ = 0;
        bitmaps_.reset();
        if (qApp) qApp->removeEventFilter(this);
    }
    return 1;
}

// Called while the QObject destructor runs, when the widget part is already gone. The pointer
// therefore serves only as a key, and there is nothing to restore.
void SkinManager::forget(QObject* widget)
{
    const auto it = states_.find(widget);
    if (it == states_.end()) return;
    stopFadeTimer(*it->second);
    states_.erase(it);
    if (--count_ <= 0) {
        count_ = 0;
        bitmaps_.reset();
        if (qApp) qApp->removeEventFilter(this);
    }
}

// ---- push buttons

void SkinManager::resizeButtonPictures(QWidget* button)
{
    // The new surfaces start out white, so the picture in use must go onto the shown one at full
    // alpha; a weaker blend would let the white through.
    SkinState* s = state(button);
    if (!s) return;
    for (MemorySurface& picture : s->pictures) picture = CreateMemorySurface(button->width(), button->height());
    s->shown = CreateMemorySurface(button->width(), button->height());
    renderButtonStates(button);
    // A new size repaints the button whole, in the picture in use.
    stopFadeTimer(*s);
    s->alphaLevel = 255;
    paintButtonState(button);
}

void SkinManager::renderButtonStates(QWidget* button)
{
    // Caption, font and focus box are baked into the pictures. A change to one of them shows only
    // after the pictures are drawn anew here and then blended onto the shown surface.
    SkinState* s = state(button);
    if (!s || !bitmaps_) return;
    const auto* b = qobject_cast<const QAbstractButton*>(button);
    const QString caption = b ? b->text() : QString();
    for (int n = 0; n < 4; ++n)
        if (s->pictures[size_t(n)])
            RenderButtonPicture(s->pictures[size_t(n)], *bitmaps_, n, caption, button->font(), button->hasFocus());
}

// The blend works on what the shown surface already holds, so repeated calls bring it ever nearer
// to the picture, and at 255 the picture replaces it outright.
void SkinManager::paintButtonState(QWidget* button)
{
    SkinState* s = state(button);
    if (!s) return;
    // Being disabled overrides whatever look an event has set, so a fade begun by the pointer
    // leaving a disabled button still ends in the disabled picture.
    if (!button->isEnabled()) s->oldState = kDisabled;
    const MemorySurface& picture = s->pictures[size_t(s->oldState)];
    if (picture && s->shown)
        gdi::alphaBlend(s->shown.dc(), 0, 0, s->shown.width(), s->shown.height(), picture.dc(), 0, 0, picture.width(),
                        picture.height(), uint8_t(s->alphaLevel));
    button->update();
}

void SkinManager::startFadeTimer(QWidget* button)
{
    SkinState* s = state(button);
    // A running timer is left alone. Each tick reads oldState and alphaLevel afresh, so a caller
    // sets both and the running fade simply carries on with the new picture.
    if (!s || s->timerId) return;
    s->timerClock = sharedClock();
    QPointer<QWidget> guarded(button);
    s->timerId = s->timerClock->start(kFadeIntervalMs, [this, guarded] {
        if (guarded) fadeStep(guarded);
    });
}

void SkinManager::stopFadeTimer(SkinState& s)
{
    // Calling this with no timer running does nothing, so callers need not check. The id goes back
    // to 0 because startFadeTimer refuses to start while it is set.
    if (!s.timerId) return;
    s.timerClock->stop(s.timerId);
    s.timerId = 0;
    s.timerClock.reset();
}

void SkinManager::fadeStep(QWidget* button)
{
    SkinState* s = state(button);
    if (!s) return;
    int a = s->alphaLevel;
    paintButtonState(button);
    // From 0 the levels painted are 0, 3, 6 and so on to 255, which makes 86 ticks or about 1.3
    // seconds; from 60 it is 66 ticks, about one second. The next sum, 258, ends the fade and the
    // level rests at 0.
    a += kFadeStep;
    if (a >= 256) {
        stopFadeTimer(*s);
        a = 0;
    }
    s->alphaLevel = a;
}

// ---- events

bool SkinManager::eventFilter(QObject* watched, QEvent* event)
{
    // The filter sees events for the whole application, so types not listed leave at once. It
    // answers false throughout, so the widget still gets its event.
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::WindowActivate:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::Leave:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
        case QEvent::Resize:
        case QEvent::EnabledChange:
        case QEvent::Move: break;
        case QEvent::Paint: {
            // A header without items paints nothing itself: the skin's
            // background, then.
            auto* header = qobject_cast<QHeaderView*>(watched->parent());
            if (header && header->viewport() == watched && header->count() == 0 && state(header) && bitmaps_) {
                QPainter painter(header->viewport());
                const QRect r = header->viewport()->rect();
                painter.drawImage(r.topLeft(), PaintHeaderBackground(*bitmaps_, r.width(), r.height()).image());
            }
            return false;
        }
        default: return false;
    }
    if (!watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    // Catching comes first, so that a window skinned by this very event already has its state when
    // it is looked up below.
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) catchWindow(widget, event);
    // A header's pointer events reach its viewport, an editable combo box's
    // its line edit over the text.
    QPoint offset;
    if (QWidget* parent = widget->parentWidget(); parent && !widget->isWindow()) {
        const SkinState* p = state(parent);
        if (p && pointerPart(parent, p->kind) == widget) {
            // The event's position is relative to the part, while the handler works in the
            // parent's coordinates. A line edit at (3, 2) hit at (10, 5) means (13, 7) in the
            // combo box.
            offset = widget->pos();
            widget = parent;
        }
    }
    if (SkinState* s = state(widget)) {
        const bool released =
            event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        QPointer<QWidget> guarded(widget);
        handleWidgetEvent(widget, *s, event, offset);
        if (released && guarded) refreshSiblings(widget);
    }
    return false;
}

// The filter is installed only while something is skinned, so the bitmaps exist whenever a window
// is caught here.
void SkinManager::catchWindow(QWidget* widget, QEvent* event)
{
    if (!widget->isWindow()) return;
    if (event->type() == QEvent::WindowActivate) {
        // A form that takes over from a skinned window.
        const bool fromSkinned = lastActive_ && lastActive_ != widget && state(lastActive_);
        lastActive_ = widget;
        if (fromSkinned && KindOf(widget) == SkinKind::Form) skinWindowByClass(widget);
        return;
    }
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
        if (state(up)) {
            skinWindowByClass(widget);
            return;
        }
}

void SkinManager::refreshSiblings(QWidget* widget)
{
    QWidget* parent = widget->parentWidget() ? widget->parentWidget() : widget;
    // The filter runs before the released button handles the event, but update() only schedules a
    // paint. By the time the siblings are drawn, a click on an option button has unchecked the
    // others. The list holds the released widget too.
    for (QWidget* w : parent->findChildren<QWidget*>()) {
        SkinState* s = state(w);
        if (s && (s->kind == SkinKind::CheckBox || s->kind == SkinKind::OptionButton)) {
            s->oldState = kNormal;
            w->update();
        }
    }
}

bool SkinManager::handleWidgetEvent(QWidget* widget, SkinState& s, QEvent* event, QPoint offset)
{
    const QEvent::Type type = event->type();
    const auto* mouse = dynamic_cast<const QMouseEvent*>(event);
    // buttons() tells what is held during a move; button() names the one that caused a press or
    // release, and is none for a move.
    const bool leftDown = mouse && (mouse->buttons() & Qt::LeftButton);
    const QPoint at = mouse ? mouse->position().toPoint() + offset : QPoint();
    const bool leftButton = mouse && mouse->button() == Qt::LeftButton;
    const auto* key = dynamic_cast<const QKeyEvent*>(event);
    // A held space bar repeats its key events; leaving those out keeps the press from starting
    // over and a repeat's release from ending it.
    const bool space = key && key->key() == Qt::Key_Space && !key->isAutoRepeat();
    auto draw = [widget, &s](int state, bool force) {
        if (state == s.oldState && !force) return;
        s.oldState = state;
        widget->update();
    };

    switch (s.kind) {
        case SkinKind::PushButton: {
            auto press = [&] {
                // The pressed picture appears whole, without a fade, and with the timer stopped it
                // stays until another event changes it.
                stopFadeTimer(s);
                s.oldState = kPressed;
                s.alphaLevel = 255;
                paintButtonState(widget);
                s.alphaLevel = 0;
            };
            if (type == QEvent::MouseMove) {
                // The flag marks that the pointer's arrival has been dealt with, so the hot fade
                // begins on the first move and is not set back to 0 by each later one.
                if (!s.mouseFlag) {
                    s.mouseFlag = true;
                    s.oldState = kHot;
                    s.alphaLevel = 0;
                    startFadeTimer(widget);
                } else if (!widget->rect().contains(at)) {
                    // Moves from outside the button arrive while a held mouse button keeps the
                    // grab. The picture in use is then completed at once.
                    stopFadeTimer(s);
                    s.alphaLevel = 255;
                    paintButtonState(widget);
                }
            } else if (type == QEvent::Leave) {
                s.mouseFlag = false;
                // The hot picture is blended once at 140 of 255, about 55 percent, so even a
                // pointer that only brushed the button leaves a visible glow, from which the
                // normal picture then fades in.
                s.oldState = kHot;
                s.alphaLevel = kLeaveAlpha;
                paintButtonState(widget);
                s.oldState = kNormal;
                s.alphaLevel = 0;
                startFadeTimer(widget);
            } else if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && leftButton) {
                press();
            } else if (type == QEvent::MouseButtonRelease && leftButton) {
                // With the flag cleared, the next move over the button starts the hot fade again,
                // although the pointer never left.
                s.mouseFlag = false;
                s.oldState = kNormal;
                s.alphaLevel = kReleaseAlpha;
                startFadeTimer(widget);
            } else if (type == QEvent::KeyPress && space) {
                press();
            } else if (type == QEvent::KeyRelease && space) {
                s.mouseFlag = false;
                s.alphaLevel = 0;
                s.oldState = kNormal;
                startFadeTimer(widget);
            } else if (type == QEvent::EnabledChange) {
                // Enabling or disabling repaints the button whole.
                s.oldState = widget->isEnabled() ? kNormal : kDisabled;
                stopFadeTimer(s);
                s.alphaLevel = 255;
                paintButtonState(widget);
                s.alphaLevel = 0;
            } else if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
                // The focus box is part of the pictures, so they are drawn again first and the
                // picture in use then fades in over the old one.
                renderButtonStates(widget);
                s.alphaLevel = 0;
                startFadeTimer(widget);
            } else if (type == QEvent::Resize) {
                resizeButtonPictures(widget);
            }
            return false;
        }
        case SkinKind::ComboBox: {
            const bool editable = static_cast<QComboBox*>(widget)->isEditable();
            if (type == QEvent::MouseMove) {
                s.mouseFlag = true;
                // Over the text of an editable combo box the drop button stays normal; a box that
                // is not editable reacts as a whole.
                if (!editable || inComboButtonArea(widget, at))
                    draw(leftDown ? kPressed : kHot, false);
                else
                    draw(kNormal, false);
            } else if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && leftButton) {
                if (!editable || inComboButtonArea(widget, at)) draw(kPressed, false);
            } else if (type == QEvent::MouseButtonRelease && leftButton) {
                draw(widget->rect().contains(at) ? kHot : kNormal, false);
            } else if (type == QEvent::Leave) {
                s.mouseFlag = false;
                draw(kNormal, false);
            } else if (type == QEvent::Move) {
                draw(kNormal, false);
            }
            return false;
        }
        case SkinKind::CheckBox:
        case SkinKind::OptionButton: {
            if (type == QEvent::MouseMove) {
                s.mouseFlag = true;
                draw(leftDown ? kPressed : kHot, true);
            } else if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && leftButton) {
                draw(kPressed, false);
            } else if (type == QEvent::MouseButtonRelease && leftButton) {
                draw(kNormal, false);
            } else if (type == QEvent::Leave) {
                s.mouseFlag = false;
                draw(kNormal, false);
            } else if (type == QEvent::KeyPress && space) {
                draw(kPressed, false);
            } else if (type == QEvent::KeyRelease && space) {
                draw(kNormal, false);
            } else if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && s.kind == SkinKind::OptionButton) {
                // Forced, because the look may already be normal and draw would then skip the
                // repaint.
                draw(kNormal, true);
            }
            return false;
        }
        case SkinKind::Header: {
            auto* header = static_cast<QHeaderView*>(widget);
            const int position = header->orientation() == Qt::Horizontal ? at.x() : at.y();
            auto drawItem = [&](int index, int look) {
                // Hit tests and cleared indices give −1 for no item, and that must not become a
                // key in itemLooks.
                if (index < 0) return;
                s.itemLooks[index] = look;
                header->viewport()->update();
            };
            if (type == QEvent::MouseMove) {
                s.mouseFlag = true;
                // d is the hot item so far, i the one under the pointer and e the pressed one.
                // While the button is held the hot index stays put: after a press on item 2,
                // dragging to item 3 changes nothing, so 2 keeps its pressed look.
                const int d = s.hmIndex, i = headerHitTest(header, position), e = s.hdIndex;
                if (d != i) {
                    if (d >= 0 && d != e) drawItem(d, kNormal);
                    if (!leftDown) {
                        s.hmIndex = i;
                        drawItem(i, kHot);
                    } else if (i == e) {
                        drawItem(i, kPressed);
                    }
                }
            } else if ((type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) && leftButton) {
                if (header->count() > 0) {
                    s.hdIndex = headerHitTest(header, position);
                    drawItem(s.hdIndex, kPressed);
                }
            } else if (type == QEvent::MouseButtonRelease && leftButton) {
                const int a = s.hdIndex;
                s.hdIndex = -1;
                // The pressed item turns hot even when the release falls on another item. If 2 was
                // hot and pressed and the release is over 3, the next move sets 2 to normal and 3
                // to hot.
                drawItem(a, header->viewport()->rect().contains(at) ? kHot : kNormal);
            } else if (type == QEvent::Leave) {
                const int a = s.hmIndex;
                s.mouseFlag = false;
                s.hdIndex = s.hmIndex = -1;
                drawItem(a, kNormal);
            }
            return false;
        }
        default: return false;
    }
}

}  // namespace pw::skin
