#pragma once
// The presenter's focus view: a dark see-through veil over the whole
// screen with clear areas. In holes mode each rectangle dragged on the
// veil becomes a hole; in wiping mode a disc is cleared at the mouse ten
// times a second, so the veil clears along the mouse's path, and the wheel
// makes the disc smaller or larger. Esc (on key-up) or a double click
// closes it.
//
// The veil is black at alpha 170 with white as its transparent colour:
// holes and discs are white on its work space. The view also keeps the
// clear area as a region and gives the window that region as its shape's
// hole whenever it grows, so the clear areas are holes even where the
// desktop does not composite.

#include "pagewright/winlib/MakeTrans.h"

#include "layerdeck/workspace/qoWorkSpace.h"

#include <QDialog>
#include <QRegion>

#include <functional>
#include <memory>
#include <optional>

namespace pw::window {
class AdoptedWidget;
class WidgetHost;
}  // namespace pw::window

namespace pagewright::shell {

class frmFocus : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t kStartDiameter = 100, kMaxDiameter = 800, kDiameterStep = 30, kTickMs = 100;
    static constexpr int32_t kAlpha = 170, kTransparentColor = 0xFFFFFF;

    explicit frmFocus(QWidget* parent = nullptr);
    ~frmFocus() override;

    // Once, before the view is shown: true holes, false wiping.
    void Init(bool holes);

    bool Holes() const { return holes_; }
    int32_t Diameter() const { return diameter_; }
    void LetDiameter(int32_t value) { diameter_ = value; }
    // The clear area in the coordinates of pic.
    const QRegion& ClearArea() const { return clear_; }
    pw::Ref<layerdeck::qoWorkSpace> WorkSpace() const { return m_Ws; }
    pw::window::WidgetHost& pic() const { return *pic_; }
    bool Unloaded() const { return unloaded_; }

    // The discs' boxes around the mouse: the GDI+ disc's, then the GDI one's.
    static QRect PlusDiscBox(QPoint mouse, int32_t diameter);
    static QRect GdiDiscBox(QPoint mouse, int32_t diameter);

    // Where the mouse is in pic's coordinates; tests replace it.
    std::function<QPoint()> mousePosition;

    // The events, as they arrive.
    void m_Ws_AfterDragSelect(int32_t left, int32_t top, int32_t width, int32_t height);
    void m_Ws_MouseWheel(bool towardUser);
    void Tmr_Timer();

protected:
    // Key preview: Esc released anywhere in the window closes it.
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc pressed is the release's: it does not reject the dialog.
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void workSpaceEvent(const QString& event, pw::Args& args);
    void drawDisc(const pw::Args& args);
    void addClear(const QRegion& area);
    void remakeShape();
    void Form_Unload();

    bool holes_ = true, unloaded_ = false;
    int32_t diameter_ = kStartDiameter;
    QRegion clear_;
    QRegion shape_;  // the window less clear_, kept in step with it
    std::optional<QPoint> tickMouse_;
    pagewright::MakeTrans trans_;
    bool transparent_ = false;
    pw::Ref<layerdeck::qoWorkSpace> m_Ws;
    int wsCookie_ = 0;
    int timer_ = 0;
    std::shared_ptr<pw::window::AdoptedWidget> window_;
    std::shared_ptr<pw::window::WidgetHost> pic_;
};

// The focus hook's view over the page window's rectangle, modal.
void showFocusView(QRect placement, bool holes);

}  // namespace pagewright::shell
