#pragma once
// The host window over a QWidget of our own: its event() turns Qt events
// into messages (Input.h) and runs them through the window's chain, paints
// from the backing image, and lays out two flat 17-pixel scroll bars that
// never move themselves: a user's action on one sends WM_HSCROLL or
// WM_VSCROLL, and the bar shows the stored position until SetScrollInfo
// changes it. Child windows, top-level windows and frameless tool windows.
// Every call from Qt (an event of the widget or its bars) holds the host; a
// window ended during such a call leaves its widget to the event loop,
// since Qt goes on using the widget after the call.

#include "platform/window/HostWindow.h"

#include <QPoint>
#include <QPointer>
#include <Qt>

#include <functional>

class QScrollBar;
class QWidget;

namespace pw::window {

class HostWidget;

class PW_WINDOW_API WidgetHost : public HostWindow {
public:
    // A hidden window of that class and size; a child when it has a parent
    // (a host or an adopted widget, whose widget becomes the Qt parent).
    static std::shared_ptr<WidgetHost> create(const QString& className, QSize windowSize,
                                              std::shared_ptr<HostWindow> parent = nullptr, Qt::WindowFlags flags = {});
    ~WidgetHost() override;

    QWidget* widget() const;
    QScrollBar* scrollBar(int bar) const;
    // The host window a widget belongs to (its own, or its bars'); 0 for none.
    static Handle handleOf(const QWidget* widget);

    QPoint clientOrigin() const override;
    QPoint position() const override;
    void startMoveWithMouse() override;

    // A child whose untouched pixels show its parent. The backing image
    // stays an opaque RGB32 surface for every DC and graphics, but its
    // fourth bytes become coverage: they are cleared to 0 now and whenever
    // the window grows, drawing sets them (0xFF where a DC or graphics drew,
    // less where a translucent source was drawn over untouched pixels), and
    // the widget paints the image as premultiplied ARGB over what its
    // parent painted. clearUntouched clears the whole surface again. False
    // on a top-level window (a layered window is the way there).
    bool setShowsParent(bool showsParent);
    bool showsParent() const { return showsParent_; }
    void clearUntouched(const QRect* rect = nullptr);

private:
    friend class HostWidget;
    WidgetHost(const QString& className, std::shared_ptr<HostWindow> parent);
    bool handleEvent(QEvent* event);
    void barEvent(int bar, QEvent* event);
    void barAction(int bar, int action);
    void present(const QRect& rect) override;
    void paintWanted() override;
    void barsChanged() override;
    void applyVisible(bool visible) override;
    void applySize(QSize windowSize) override;
    void applyFocus() override;
    void teardown() override;
    void shiftBy(QPoint delta) override;
    void applyCapture(bool grab) override;
    void applyPos(QPoint pos) override;
    void applyRegion(const QRegion& region) override;
    void applyTitle(const QString& title) override;
    void applyLayered() override;
    void applyOpacity(double opacity) override;
    void applyOwner(const std::shared_ptr<HostWindow>& owner) override;
    void applyEnabled(bool enabled) override;
    void applyAcceptDrops(bool accept) override;
    void surfaceResized(QSize oldClient) override;

    QPointer<HostWidget> widget_;
    bool showsParent_ = false;
    QPointer<QScrollBar> hBar_, vBar_;
    int32_t lastTrack_[2] = {0, 0};
    bool moving_ = false;  // a child following the mouse
    QPoint moveGrip_;
};

}  // namespace pw::window
