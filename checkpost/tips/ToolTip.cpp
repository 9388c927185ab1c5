/*
 * Shows a balloon tip beside a window or a given rectangle, and offers both tip classes to
 * late-bound callers. Register makes the balloon, Enroll adds a tool and makes it the current one,
 * and LetActivate or LetActivateEx works out a screen point and shows or hides the tip. Title,
 * icon, colours and point belong to the tip as a whole, the text to each tool; updateBalloon
 * pushes them to the balloon after a change. Until Register has made a balloon, the setters do
 * nothing. QoToolTipStatic runs the whole sequence on one tip that it reuses.
 */
#include "checkpost/tips/ToolTip.h"

#include "checkpost/LateBound.h"
#include "platform/Binding.h"
#include "platform/Error.h"
#include "platform/OleColor.h"
#include "platform/widgets/Balloon.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/WidgetHost.h"


#include <limits>

namespace checkpost {

namespace {
using pw::window::HostWindow;

// The defaults of the reshow, auto-pop and initial delays, in milliseconds.
constexpr int32_t kReshow = 100;
constexpr int32_t kAutoPop = 5000;
constexpr int32_t kInitial = 500;
// Red sits in the lowest byte, so 0xE1FFFF is red 255, green 255 and blue 225, a pale yellow.
constexpr int32_t kTooltipBackground = 0xE1FFFF;
constexpr int32_t kTooltipText = 0x000000;
constexpr qsizetype kTextBuffer = 1024;

std::shared_ptr<HostWindow> windowOf(int32_t hWnd) { return hWnd ? HostWindow::find(uint32_t(hWnd)) : nullptr; }

// Answers null for a null window as well, because dynamic_cast of a null pointer gives null.
QWidget* widgetOf(const std::shared_ptr<HostWindow>& window)
{
    if (auto* adopted = dynamic_cast<pw::window::AdoptedWidget*>(window.get())) return adopted->widget();
    if (auto* host = dynamic_cast<pw::window::WidgetHost*>(window.get())) return host->widget();
    return nullptr;
}

// The window's rectangle on the screen, its right and bottom edges outside.
QoToolTip::Edges screenRect(const HostWindow& window)
{
    const QPoint origin = window.clientOrigin();
    // Widened before the addition, so that an origin near the int limit cannot overflow when the
    // size is added.
    return {origin.x(), origin.y(), int64_t(origin.x()) + window.windowSize().width(),
            int64_t(origin.y()) + window.windowSize().height()};
}

QColor colorOf(int32_t oleColor)
{
    // A value that cannot be translated is used as a plain colour by its low 24 bits.
    const uint32_t ref = pw::translateOleColor(uint32_t(oleColor)).value_or(uint32_t(oleColor) & 0xFFFFFF);
    return QColor(int(ref & 0xFF), int((ref >> 8) & 0xFF), int((ref >> 16) & 0xFF));
}

// Raises the overflow error instead of wrapping: 32767 passes, 32768 does not.
int16_t to16(int64_t value)
{
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        pw::raise(pw::err::kOverflow);
    return int16_t(value);
}
}  // namespace

QoToolTip::QoToolTip() : backColor_(kTooltipBackground), textColor_(kTooltipText)
{
    // The slots are indexed by the qoTTDl constants; LetDelay and Delay rely on the same order.
    delays_ = {kInitial, kReshow, kAutoPop, kInitial};
}

// A tip that was never registered holds null here, and deleting null does nothing.
QoToolTip::~QoToolTip() { delete balloon_.data(); }

pw::widgets::Balloon* QoToolTip::balloon() const { return balloon_.data(); }

// Works once per balloon: while one exists a further call answers false and leaves its parent and
// style as they were.
bool QoToolTip::Register(int32_t lParenthWnd, int32_t toolTipStyle)
{
    const std::shared_ptr<HostWindow> parent = windowOf(lParenthWnd);
    if (!parent || balloon_) return false;
    balloon_ = new pw::widgets::Balloon(widgetOf(parent), (toolTipStyle & qoToolTipBalloon) != 0);
    owner_ = lParenthWnd;
    updateBalloon();
    return true;
}

// The pointer leads into tools_, so it must not be kept across an Enroll or Disenroll. Without a
// balloon no tool is found, which is what makes Text and LetText harmless before Register.
QoToolTip::Tool* QoToolTip::findTool(int32_t hWnd)
{
    if (!balloon_ || !hWnd) return nullptr;
    for (Tool& tool : tools_)
        if (tool.hWnd == hWnd) return &tool;
    return nullptr;
}

const QoToolTip::Tool* QoToolTip::findTool(int32_t hWnd) const { return const_cast<QoToolTip*>(this)->findTool(hWnd); }

void QoToolTip::Enroll(int32_t& lhWnd, const QString& ToolTipText, const QString& ToolTipTitle, int32_t ToolTipICON,
                       int32_t ToolTipBehavior)
{
    // A window already enrolled is left alone, with its old text, and does not become current
    // again; Disenroll has to come first to replace it.
    if (!windowOf(lhWnd) || !balloon_ || findTool(lhWnd)) return;
    tools_.push_back({lhWnd, ToolTipText, ToolTipBehavior | 1});
    // Replaces the title and icon for the whole tip, not just for this tool.
    LetTitleIcon(ToolTipICON, ToolTipTitle);
    current_ = lhWnd;
    updateBalloon();
}

void QoToolTip::Disenroll()
{
    // The distance from the start of the vector turns the found pointer into the iterator that
    // erase needs. Only the current tool goes, and no other one takes its place as current.
    if (Tool* tool = findTool(current_)) tools_.erase(tools_.begin() + (tool - tools_.data()));
    current_ = 0;
}

int16_t QoToolTip::Delay(int32_t ToolTipDelayTime) const
{
    if (!balloon_) return 0;
    // Only the low 16 bits choose the delay; a kind beyond the stored slots answers 0.
    const int32_t kind = ToolTipDelayTime & 0xFFFF;
    // A stored delay above 32767 raises overflow here: an automatic value of 4000 stores 40000 as
    // the auto-pop delay.
    return to16(kind >= 0 && kind < int32_t(delays_.size()) ? delays_[size_t(kind)] : 0);
}

void QoToolTip::LetDelay(int32_t ToolTipDelayTime, int16_t value)
{
    if (!balloon_) return;
    switch (ToolTipDelayTime & 0xFFFF) {
        case qoTTDlAutoMatic: {
            // The other delays derive from the initial one, and a negative value restores the
            // defaults: -1 gives initial 500, reshow 500 / 5 = 100 and auto-pop 500 * 10 = 5000.
            const int32_t initial = value < 0 ? kInitial : value;
            delays_ = {initial, initial / 5, initial * 10, initial};
            break;
        }
        case qoTTDlReShow: delays_[qoTTDlReShow] = value < 0 ? kReshow : value; break;
        case qoTTDlAutoPopUp: delays_[qoTTDlAutoPopUp] = value < 0 ? kAutoPop : value; break;
        // The automatic slot follows the initial delay, so both read back the same value.
        case qoTTDlInitial: delays_[qoTTDlInitial] = delays_[qoTTDlAutoMatic] = value < 0 ? kInitial : value; break;
        default: break;
    }
}

QString QoToolTip::Text() const
{
    const Tool* tool = findTool(current_);
    if (!tool) return {};
    // Reads back at most 1023 characters, cut at the first null character. The tool keeps its full
    // text, and that is what updateBalloon shows.
    QString text = tool->text.left(kTextBuffer - 1);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

void QoToolTip::LetText(const QString& value)
{
    if (Tool* tool = findTool(current_)) {
        tool->text = value;
        updateBalloon();
    }
}

// Answers 0 before Register, although the default colour is already held.
int32_t QoToolTip::BackColor() const { return balloon_ ? backColor_ : 0; }

void QoToolTip::LetBackColor(int32_t value)
{
    if (!balloon_) return;
    backColor_ = value;
    updateBalloon();
}

int32_t QoToolTip::TextColor() const { return balloon_ ? textColor_ : 0; }

void QoToolTip::LetTextColor(int32_t value)
{
    if (!balloon_) return;
    textColor_ = value;
    updateBalloon();
}

void QoToolTip::LetActivate(bool value, int32_t ToolTipActivateDirection, int16_t ordinate, int16_t absicca)
{
    // The tool's window is looked up afresh on each call, so the tip follows a window that has
    // moved since the last one.
    const std::shared_ptr<HostWindow> tool = windowOf(current_);
    if (!balloon_ || !findTool(current_) || !tool) return;
    trackActivate(screenRect(*tool), ToolTipActivateDirection, ordinate, absicca, value);
}

void QoToolTip::LetActivateEx(bool value, int32_t lLeft, int32_t lTop, int32_t lRight, int32_t lBottom,
                              int32_t ToolTipActivateDirection, int16_t ordinate, int16_t absicca, bool bIsAbsPostion)
{
    Edges rect{lLeft, lTop, lRight, lBottom};
    // Relative edges are offsets from the window's top left corner: with the window at 400, 300,
    // an lLeft of 10 and an lRight of 110 become 410 and 510. Absolute edges need no window
    // lookup, but trackActivate still wants a current tool.
    if (!bIsAbsPostion) {
        const std::shared_ptr<HostWindow> tool = windowOf(current_);
        if (!balloon_ || !findTool(current_) || !tool) return;
        const Edges at = screenRect(*tool);
        rect = {at.left + lLeft, at.top + lTop, at.left + lRight, at.top + lBottom};
    }
    trackActivate(rect, ToolTipActivateDirection, ordinate, absicca, value);
}

void QoToolTip::LetTitleIcon(int32_t value, const QString& ToolTipTitle)
{
    if (!balloon_) return;
    title_ = ToolTipTitle;
    icon_ = value;
    updateBalloon();
}

// Turns a rectangle and a direction into the tip's point. For left 100, top 200, right 300 and
// bottom 231, middleY is 200 + 31 / 2 = 215, so left gives 100, 215, right 300, 215 and centre
// 200, 215. Any other direction takes absicca and ordinate as the screen point and ignores the
// rectangle.
void QoToolTip::trackActivate(const Edges& rect, int32_t direction, int16_t ordinate, int16_t absicca, bool activate)
{
    if (!balloon_ || !findTool(current_)) return;
    const int64_t left = rect.left, top = rect.top, right = rect.right, bottom = rect.bottom;
    // Halves truncate towards 0.
    const int64_t middleY = top + (bottom - top) / 2;
    int64_t x = absicca, y = ordinate;
    switch (direction) {
        case qoTTActivateLeft: x = left, y = middleY; break;
        case qoTTActivateRight: x = right, y = middleY; break;
        case qoTTActivateCenter: x = left + (right - left) / 2, y = middleY; break;
        default: break;
    }
    // Converted before any field changes, so an overflow raised here leaves the tip as it was. The
    // check also applies when hiding.
    const QPoint point(to16(x), to16(y));
    // Hiding keeps the last point; only an activation moves it.
    if (activate) point_ = point;
    active_ = activate;
    updateBalloon();
}

// Brings the balloon in line with the fields, and may be called at any time. While the tip is
// active, each call shows it again at the same point, so a new text or colour appears at once.
void QoToolTip::updateBalloon()
{
    if (!balloon_) return;
    const Tool* tool = findTool(current_);
    balloon_->setColors(colorOf(textColor_), colorOf(backColor_));
    // An icon number outside the known range shows no icon; icon_ itself keeps the number.
    const auto icon = icon_ >= qoToolTipIconInfo && icon_ <= qoToolTipIconCritical
                          ? pw::widgets::Balloon::Icon(icon_)
                          : pw::widgets::Balloon::Icon::None;
    balloon_->setTitle(title_, icon);
    balloon_->setText(tool ? tool->text : QString());
    // An active tip without a current tool is hidden too, as there is no text to show.
    if (active_ && tool)
        balloon_->showAt(point_);
    else if (balloon_->tipShown())
        balloon_->hideTip();
}

// ---------------------------------------------------------------- QoToolTipStatic

QoToolTip& QoToolTipStatic::ensureTip()
{
    if (!tip_) tip_ = pw::makeRef<QoToolTip>();
    return *tip_;
}

void QoToolTipStatic::ActivateTip(int32_t hwnd, const QString& sText, const QString& sTitle, int32_t lIcon,
                                  int32_t lActivationDirection, const pw::Variant& lLeft, const pw::Variant& lTop,
                                  const pw::Variant& lWidth, const pw::Variant& lHeight)
{
    // Has to come first: Enroll refuses a window that is still enrolled, so showing a second tip
    // for the same window would otherwise keep the first one's text.
    DisActivateTip();
    QoToolTip& tip = ensureTip();
    const std::shared_ptr<HostWindow> window = windowOf(hwnd);
    const std::shared_ptr<HostWindow> parent = window ? window->parent() : nullptr;
    // Has an effect only until a balloon exists. Later calls answer false, and the tip stays with
    // the parent of the window that first registered it.
    tip.Register(parent ? int32_t(parent->handle()) : 0, qoToolTipBalloon);
    int32_t tool = hwnd;
    tip.Enroll(tool, sText, sTitle, lIcon, qoTTBTracking);
    // lLeft alone decides: when it is missing the window's own rectangle is used, otherwise the
    // four values are read together as edges relative to the window.
    if (lLeft.isMissing())
        tip.LetActivate(true, lActivationDirection, 0, 0);
    else
        tip.LetActivateEx(true, lLeft.toLong(), lTop.toLong(), lWidth.toLong(), lHeight.toLong(), lActivationDirection);
    shown_ = true;
}

void QoToolTipStatic::DisActivateTip()
{
    if (!shown_) return;
    QoToolTip& tip = ensureTip();
    // Deactivation must precede Disenroll, because trackActivate returns early once there is no
    // current tool, and the balloon would not be hidden.
    tip.LetActivate(false, 0, 0, 0);
    tip.Disenroll();
    shown_ = false;
}

}  // namespace checkpost

// ---------------------------------------------------------------- member tables

namespace checkpost {

namespace {
using pw::Args;
using pw::Variant;
using pw::bind::objectAs;
using namespace latebound;
}  // namespace

const pw::MemberTable* QoToolTip::memberTable() const
{
    // A property let takes its value last.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Register",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        return Variant(objectAs<QoToolTip>(o).Register(a[0].toLong(), longAt(a, 1, qoToolTipSimple)));
                    })
            .method("Enroll",
                    [](pw::Object& o, Args& a) {
                        need(a, 1);
                        int32_t hWnd = a[0].toLong();
                        objectAs<QoToolTip>(o).Enroll(hWnd, textAt(a, 1), textAt(a, 2), longAt(a, 3),
                                                      longAt(a, 4, qoTTBNoneTracking));
                        // Enroll takes the handle by reference, so the caller's argument is
                        // written back, now as the converted number.
                        a[0] = Variant(hWnd);
                        return Variant();
                    })
            .method("Disenroll",
                    [](pw::Object& o, Args&) {
                        objectAs<QoToolTip>(o).Disenroll();
                        return Variant();
                    })
            .get("Delay",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     return Variant(objectAs<QoToolTip>(o).Delay(a[0].toLong()));
                 })
            .let("Delay",
                 [](pw::Object& o, Args& a) {
                     need(a, 2);
                     objectAs<QoToolTip>(o).LetDelay(a[0].toLong(), a.back().toInteger());
                     return Variant();
                 })
            .get("Text", [](pw::Object& o, Args&) { return Variant(objectAs<QoToolTip>(o).Text()); })
            .let("Text",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     objectAs<QoToolTip>(o).LetText(a.back().toString());
                     return Variant();
                 })
            .get("BackColor", [](pw::Object& o, Args&) { return Variant(objectAs<QoToolTip>(o).BackColor()); })
            .let("BackColor",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     objectAs<QoToolTip>(o).LetBackColor(a.back().toLong());
                     return Variant();
                 })
            .get("TextColor", [](pw::Object& o, Args&) { return Variant(objectAs<QoToolTip>(o).TextColor()); })
            .let("TextColor",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     objectAs<QoToolTip>(o).LetTextColor(a.back().toLong());
                     return Variant();
                 })
            .let("Activate",
                 [](pw::Object& o, Args& a) {
                     need(a, 1);
                     // Splits the value off so that omitted arguments get their defaults. Activate
                     // with only a direction arrives as direction, value; read from the full list,
                     // the value would be taken for the ordinate.
                     const Args p(a.begin(), a.end() - 1);
                     objectAs<QoToolTip>(o).LetActivate(a.back().toBool(), longAt(p, 0, qoTTActivateCenter),
                                                        shortAt(p, 1), shortAt(p, 2));
                     return Variant();
                 })
            .let("ActivateEx",
                 [](pw::Object& o, Args& a) {
                     need(a, 5);
                     const Args p(a.begin(), a.end() - 1);
                     objectAs<QoToolTip>(o).LetActivateEx(a.back().toBool(), p[0].toLong(), p[1].toLong(),
                                                          p[2].toLong(), p[3].toLong(), longAt(p, 4, qoTTActivateCenter),
                                                          shortAt(p, 5), shortAt(p, 6), given(p, 7) && p[7].toBool());
                     return Variant();
                 })
            .let("TitleIcon", [](pw::Object& o, Args& a) {
                // The icon is the assigned value and the title the argument before it; with no
                // argument, p is empty.
                need(a, 1);
                const Args p(a.begin(), a.end() - 1);
                objectAs<QoToolTip>(o).LetTitleIcon(a.back().toLong(), textAt(p, 0));
                return Variant();
            }));
    // The table is built on the first call and shared by all instances; its functions capture
    // nothing and get their object as o.
    return &table;
}

const pw::MemberTable* QoToolTipStatic::memberTable() const
{
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("ActivateTip",
                    [](pw::Object& o, Args& a) {
                        need(a, 2);
                        // Positions left out are passed on as missing, not as 0, since ActivateTip
                        // tests lLeft for missing to choose between the window's rectangle and a
                        // given one.
                        auto at = [&](size_t i) { return given(a, i) ? a[i] : Variant::missing(); };
                        objectAs<QoToolTipStatic>(o).ActivateTip(a[0].toLong(), a[1].toString(), textAt(a, 2),
                                                                 longAt(a, 3, qoToolTipIconInfo),
                                                                 longAt(a, 4, qoTTActivateRight), at(5), at(6), at(7),
                                                                 at(8));
                        return Variant();
                    })
            .method("DisActivateTip", [](pw::Object& o, Args&) {
                objectAs<QoToolTipStatic>(o).DisActivateTip();
                return Variant();
            }));
    return &table;
}

}  // namespace checkpost
