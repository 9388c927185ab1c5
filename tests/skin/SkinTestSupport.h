#pragma once
// Helpers of the skin tests: COLORREF ↔ image pixels, pointer events sent
// straight to a widget, and a manual clock for the fades.

#include "WidgetApp.h"
#include "platform/Clock.h"
#include "platform/skin/SkinDraw.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <memory>

namespace skintest {

// The RGB of an image pixel as 0xRRGGBB.
inline uint32_t rgbAt(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFFu; }
// A COLORREF as 0xRRGGBB.
inline uint32_t hexOf(uint32_t colour) { return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF); }

inline void sendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::NoButton,
                      Qt::MouseButtons buttons = Qt::NoButton)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
inline void sendLeave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}
inline QImage grabOf(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The widget app and the manual clock, for one test.
class SkinFixtureBase {
public:
    SkinFixtureBase() : clock_(std::make_shared<pw::ManualClock>()) { pw::installClock(clock_); }
    ~SkinFixtureBase() { pw::resetClock(); }
    pw::ManualClock& clock() { return *clock_; }
    // One fade tick.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) clock_->advance(15);
    }

private:
    testsupport::ScopedWidgetApp app_;
    std::shared_ptr<pw::ManualClock> clock_;
};

}  // namespace skintest
