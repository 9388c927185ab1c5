/*
 * Sizes, places and paints a tip window that can take the form of a balloon. The setters store
 * their values, and arrange measures the texts, picks the side for the stem, and sets the window's
 * geometry and mask. showAt runs arrange before the window appears, and a change of title or text
 * runs it again while the tip is shown. paintEvent repeats arrange's measurements to place the
 * icon, title and text, so a change to the margins, gaps or fonts has to be made in both.
 */
#include "platform/widgets/Balloon.h"

#include "platform/graphics/BalloonShape.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QStyle>

namespace pw::widgets {

namespace {
constexpr int kMargin = 6;
constexpr int kIconSize = 16;
constexpr int kIconGap = 4;
// The stem needs the box's first 36 columns (see the shape).
constexpr int kMinWidth = 60;
// Where the stem's tip lies, from the nearer side of the window.
constexpr int kStemInset = 18;

// Both measuring and painting take the title's font from here, so the width reserved is the width
// drawn.
QFont titleFont(const QFont& base)
{
    QFont f = base;
    f.setBold(true);
    return f;
}
}  // namespace

Balloon::Balloon(QWidget* owner, bool balloonShaped)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      owner_(owner),
      balloonShaped_(balloonShaped)
{
    // Together with the window flags and the focus policy this leaves activation and keyboard
    // focus where they were when the tip appears.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

Balloon::~Balloon() = default;

void Balloon::setTitle(const QString& title, Icon icon)
{
    title_ = title;
    icon_ = icon;
    // A hidden tip needs no layout yet: showAt arranges it with the values held by then.
    if (shown_) arrange();
}

void Balloon::setText(const QString& text)
{
    text_ = text;
    if (shown_) arrange();
}

void Balloon::setColors(const QColor& text, const QColor& back)
{
    textColor_ = text;
    backColor_ = back;
    // Colours do not affect the size, so a repaint is enough.
    update();
}

void Balloon::showAt(QPoint screenPoint)
{
    point_ = screenPoint;
    // The point has to be stored before arrange reads it, and arranging before show lets the
    // window appear at its final place.
    shown_ = true;
    arrange();
    show();  // a tip window stays above its owner
}

void Balloon::hideTip()
{
    shown_ = false;
    hide();
}

QRect Balloon::boxRect() const
{
    // With the stem above, the box starts below it; with the stem below, or none, the box starts
    // at the window's top.
    const int top = balloonShaped_ && ty_ > 0 ? gfx::kBalloonStem : 0;
    return QRect(QPoint(0, top), box_);
}

void Balloon::arrange()
{
    const QFontMetrics textMetrics(font());
    const QFontMetrics titleMetrics(titleFont(font()));
    // Flags of 0 keep line breaks, so a text of several lines is measured as paintEvent draws it.
    const QSize textSize = text_.isEmpty() ? QSize() : textMetrics.size(0, text_);
    const bool hasTitle = !title_.isEmpty() || icon_ != Icon::None;
    int titleWidth = 0;
    int titleHeight = 0;
    if (hasTitle) {
        titleWidth = (icon_ != Icon::None ? kIconSize + kIconGap : 0) + titleMetrics.horizontalAdvance(title_);
        titleHeight = std::max(kIconSize, titleMetrics.height());
    }
    const int gap = hasTitle && !text_.isEmpty() ? kIconGap : 0;
    // A text of 100 × 30 without title or icon gives a box of 112 × 42: 6 pixels of margin on each
    // side.
    box_ = QSize(std::max(kMinWidth, std::max(titleWidth, textSize.width()) + 2 * kMargin),
                 titleHeight + gap + textSize.height() + 2 * kMargin);

    const int stem = balloonShaped_ ? gfx::kBalloonStem : 0;
    const QSize window(box_.width(), box_.height() + stem);
    // If the point lies on no screen, this huge rectangle stands in, so the balloon stays to the
    // right of and below the point.
    QRect screen(-32768, -32768, 65536, 65536);
    if (QScreen* s = QGuiApplication::screenAt(point_)) screen = s->availableGeometry();
    QPoint topLeft = point_;
    if (balloonShaped_) {
        // On a screen 1920 wide starting at 0, a balloon 200 wide at x = 1000 would end at 1182
        // and keeps its stem on the left, with the window at 982. At x = 1850 it would end at
        // 2032, so the stem moves to the right and the window goes to 1668.
        tx_ = point_.x() - kStemInset + window.width() <= screen.right() + 1 ? 1 : -1;
        ty_ = point_.y() + window.height() <= screen.bottom() + 1 ? 1 : -1;
        topLeft.rx() -= tx_ > 0 ? kStemInset : window.width() - kStemInset;
        // The window's last row, where the stem ends, then falls on the point's own row.
        if (ty_ < 0) topLeft.ry() -= window.height() - 1;
        setMask(gfx::balloonShape(window.width(), box_.height(), tx_, ty_ * stem, true));
    } else {
        clearMask();
    }
    setGeometry(QRect(topLeft, window));
    // The geometry can come out the same for a new text, so the repaint is asked for explicitly.
    update();
}

void Balloon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRegion shape = balloonShaped_ ? mask() : QRegion(rect());
    p.fillRect(rect(), backColor_);
    // A one-pixel frame in the text colour along the shape's edge.
    const QRegion inner = shape & shape.translated(1, 0) & shape.translated(-1, 0) & shape.translated(0, 1) &
                          shape.translated(0, -1);
    // A pixel belongs to the frame when one of its four direct neighbours lies outside the shape;
    // this follows the slanted stem as well as the straight sides.
    for (const QRect& r : shape - inner) p.fillRect(r, textColor_);

    const QRect box = boxRect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    int y = box.top();
    p.setPen(textColor_);
    if (!title_.isEmpty() || icon_ != Icon::None) {
        int x = box.left();
        const QFontMetrics titleMetrics(titleFont(font()));
        // Has to equal titleHeight in arrange, or the text below would leave its box.
        const int rowHeight = std::max(kIconSize, titleMetrics.height());
        if (icon_ != Icon::None) {
            const QStyle::StandardPixmap kind = icon_ == Icon::Warning ? QStyle::SP_MessageBoxWarning
                                                : icon_ == Icon::Error ? QStyle::SP_MessageBoxCritical
                                                                       : QStyle::SP_MessageBoxInformation;
            style()->standardIcon(kind).paint(&p, QRect(x, y + (rowHeight - kIconSize) / 2, kIconSize, kIconSize));
            x += kIconSize + kIconGap;
        }
        p.setFont(titleFont(font()));
        // QRect's right() is the last column inside, hence the + 1 for the full remaining width.
        p.drawText(QRect(x, y, box.right() - x + 1, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, title_);
        y += rowHeight + (text_.isEmpty() ? 0 : kIconGap);
    }
    p.setFont(font());
    p.drawText(QRect(box.left(), y, box.width(), box.bottom() - y + 1), Qt::AlignLeft | Qt::AlignTop, text_);
}

}  // namespace pw::widgets
