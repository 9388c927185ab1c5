#pragma once
// A tip window of our own: a frameless tool window, shown without
// activation over an owner widget, with a title and its icon, a text, and
// a text and background colour. Shaped as a balloon, its stem points at the
// screen point it is shown at; otherwise it is a plain rectangle whose
// top-left corner lies there. It knows nothing of window handles. Its state
// reads back (shown, texts, icon, point, owner), so callers need not look
// at pixels. User-interface thread only.

#include "platform/widgets/Api.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace pw::widgets {

class PW_WIDGETS_API Balloon : public QWidget {
public:
    enum class Icon { None = 0, Information = 1, Warning = 2, Error = 3 };

    // owner may be null: the tip then stands alone.
    Balloon(QWidget* owner, bool balloonShaped);
    ~Balloon() override;

    QWidget* owner() const { return owner_; }
    bool balloonShaped() const { return balloonShaped_; }
    QString title() const { return title_; }
    Icon icon() const { return icon_; }
    void setTitle(const QString& title, Icon icon);
    QString text() const { return text_; }
    void setText(const QString& text);
    QColor textColor() const { return textColor_; }
    QColor backColor() const { return backColor_; }
    void setColors(const QColor& text, const QColor& back);

    // Shows the tip at the screen point (moving it there when shown).
    void showAt(QPoint screenPoint);
    void hideTip();
    bool tipShown() const { return shown_; }
    // The screen point of the last showAt.
    QPoint point() const { return point_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Lays the box out for the texts and places the window for the point.
    void arrange();
    QRect boxRect() const;

    QPointer<QWidget> owner_;
    bool balloonShaped_;
    QString title_;
    Icon icon_ = Icon::None;
    QString text_;
    QColor textColor_{0, 0, 0};
    QColor backColor_{255, 255, 225};
    QPoint point_;
    bool shown_ = false;
    // The box's size and the stem's side: tx > 0 on the left, ty > 0 above the box.
    QSize box_;
    int tx_ = 1;
    int ty_ = 1;
};

}  // namespace pw::widgets
