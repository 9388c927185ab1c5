#pragma once
// A host window with no widget, for tests and headless rendering. Messages
// reach it only through the dispatcher (sendMessage, postMessage, or the
// input calls a test driver makes); its own procedure records every message
// that reaches it. What a widget would show is recorded: presented areas,
// move-with-mouse requests.

#include "platform/window/HostWindow.h"

#include <vector>

namespace pw::window {

class PW_WINDOW_API FakeHost : public HostWindow {
public:
    // A window of that class and client size at a screen position (for a
    // child: a position in its parent's client area). It starts hidden.
    static std::shared_ptr<FakeHost> create(const QString& className, QSize windowSize, QPoint pos = {},
                                            std::shared_ptr<HostWindow> parent = nullptr);
    ~FakeHost() override;

    QPoint clientOrigin() const override;
    QPoint pos() const { return pos_; }
    QPoint position() const override { return pos_; }
    void startMoveWithMouse() override { ++moveRequests_; }

    // What the own procedure received, in order, and its answers.
    const std::vector<Message>& received() const { return received_; }
    void clearReceived() { received_.clear(); }
    // The own procedure answers this for every message.
    void setAnswer(int32_t answer) { answer_ = answer; }
    const std::vector<QRect>& presented() const { return presented_; }
    void clearPresented() { presented_.clear(); }
    int moveRequests() const { return moveRequests_; }

private:
    FakeHost(const QString& className, std::shared_ptr<HostWindow> parent, QPoint pos);
    void present(const QRect& rect) override { presented_.push_back(rect); }
    void paintWanted() override { queueUpdate(); }
    void barsChanged() override {}
    void applyVisible(bool) override {}
    void applySize(QSize) override {}
    void applyFocus() override { noteFocus(true); }
    void teardown() override {}
    void shiftBy(QPoint delta) override { pos_ += delta; }
    void applyPos(QPoint pos) override { pos_ = pos; }
    void applyRegion(const QRegion&) override {}
    void applyTitle(const QString&) override {}

    QPoint pos_;
    std::vector<Message> received_;
    std::vector<QRect> presented_;
    int32_t answer_ = 0;
    int moveRequests_ = 0;
};

}  // namespace pw::window
