#pragma once
// A Qt widget as a window of the layer: the program's forms and controls
// (QDialog, QLineEdit, …) get a handle, a class name (the widget's Qt
// class), the window of their nearest adopted or host ancestor as parent,
// properties, a chain, timers and hover and leave tracking. Adopting a
// widget twice gives the same window.
//
// An event filter turns the widget's Qt events into messages through the
// one input table (Input.h) and runs them through the chain. The window's
// own procedure is Qt's own handling of the event: what reaches it goes on
// to the widget; what an entry marks handled never does; a key, character
// (typed or an input method's commit), click, pointer move or wheel turn
// rewritten before the widget reaches it as the rewritten input.
// The widget paints itself: there is no backing image. Only a window whose
// chain names WM_PAINT (watching every message does not count) hears it, once per paint of the widget: the before
// phase runs before the widget paints, the after phase after it, with a
// painter on the widget for that paint (paintPainter). A WM_CHAR whose
// code an entry set to 0 inserts nothing, typed or committed. A WM_CLOSE,
// sent or posted, that reaches the own procedure closes the widget
// (QWidget::close, so its close handling may refuse). The
// widget's destruction sends WM_DESTROY and ends the window; release()
// ends the window and leaves the widget as it was.

#include "platform/window/HostWindow.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QEvent;
class QPainter;

namespace pw::window {

class AdoptionFilter;

class PW_WINDOW_API AdoptedWidget : public HostWindow {
public:
    // The widget's window; made on the first call. Null for a null widget.
    static std::shared_ptr<AdoptedWidget> adopt(QWidget* widget);
    // The window of an adopted widget, or null.
    static std::shared_ptr<AdoptedWidget> of(const QWidget* widget);
    ~AdoptedWidget() override;

    QWidget* widget() const { return widget_; }
    // Ends the window; the widget stays as it was.
    void release();

    bool hasBackingImage() const override { return false; }
    // During the after phase of a WM_PAINT: a painter on the widget for the
    // paint under way, made on the first call and ended with the message.
    // Null at any other time.
    QPainter* paintPainter();
    QPoint clientOrigin() const override;
    QPoint position() const override;
    void startMoveWithMouse() override;

private:
    friend class AdoptionFilter;
    AdoptedWidget(QWidget* widget, const QString& className, std::shared_ptr<HostWindow> parent);
    bool filterEvent(QEvent* event);
    bool keyPress(QEvent* event);
    // A paint of the widget as WM_PAINT, the widget painting in the own
    // procedure.
    bool paint(QEvent* event);
    // An input method's commit: WM_CHAR per UTF-16 unit; what comes through
    // is the commit the widget gets.
    bool inputMethod(QEvent* event);
    // Whether to keep a mouse event from the widget: a message that reached
    // the own procedure as sent lets Qt go on; one rewritten on the way is
    // given to the widget as the rewritten input instead.
    bool mouseReached(QEvent* event, const std::vector<Message>& passed, const Message& sent);
    // Our rewritten event, for Qt to handle.
    void deliver(QEvent& rewritten);
    // Runs the messages of one Qt event; true when the event's message
    // reached the own procedure.
    template <class Send>
    std::vector<Message> throughChain(Send send);
    int32_t ownProcedure(const Message& msg);

    void present(const QRect&) override {}
    void paintWanted() override {}
    void barsChanged() override {}
    void applyVisible(bool visible) override;
    void applySize(QSize windowSize) override;
    void applyFocus() override;
    void teardown() override;
    void shiftBy(QPoint delta) override;
    void applyCapture(bool grab) override;
    void applyPos(QPoint pos) override;
    void applyRegion(const QRegion& region) override;
    void applyTitle(const QString& title) override;
    void applyOpacity(double opacity) override;
    void applyOwner(const std::shared_ptr<HostWindow>& owner) override;
    void applyAcceptDrops(bool accept) override;

    QPointer<QWidget> widget_;
    std::unique_ptr<AdoptionFilter> filter_;
    // The messages of the Qt event under way that reached the own
    // procedure; one list per nested event.
    std::vector<std::vector<Message>*> passing_;
    std::optional<bool> ownDrops_;  // the widget's own acceptDrops
    bool synthesizing_ = false;  // our own rewritten event: Qt's to handle
    struct PaintUnderWay {
        QEvent* event;
        bool painted = false;
        std::unique_ptr<QPainter> painter;
    };
    std::vector<PaintUnderWay*> paints_;  // innermost last
};

}  // namespace pw::window
