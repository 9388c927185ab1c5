#pragma once
// A borderless dialog whose client area is one host window carrying a
// layered work space: a gradient root layer, the layered frame (cWin) with
// its caption and close button, and static texts made from placeholders
// (rectangle and caption of a hidden label of the form's design). Ordinary
// controls lie above the surface. The skin is attached on load and
// detached on unload, and the drop shadow follows the stored settings.
//
// A derived dialog builds its layers in BuildLayers, which BuildSurface
// calls between the frame and the work space's attachment.

#include "pagewright/winlib/cWin.h"

#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/workspace/qoWorkSpace.h"

#include <QDialog>
#include <QRect>

#include <memory>

namespace pw::window {
class AdoptedWidget;
class WidgetHost;
}  // namespace pw::window
namespace pagewright {
class ucShadow;
}

namespace pagewright::shell {

// A hidden label of a form's design: where a static text or a layer goes.
struct Placeholder {
    QRect rect;
    QString caption;
};

class LayeredDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int32_t kGradientStart = 0xFFE7DE, kGradientEnd = 0xE7B694;

    LayeredDialog(QSize client, QWidget* parent = nullptr);
    ~LayeredDialog() override;

    pw::Ref<layerdeck::qoWorkSpace> WorkSpace() const { return m_Ws; }
    pw::Ref<pagewright::cWin> Frame() const { return frame_; }
    pw::window::WidgetHost& pic() const { return *pic_; }
    bool Unloaded() const { return unloaded_; }

protected:
    // Makes the work space and everything on it (once).
    void BuildSurface(const QString& caption);
    virtual void BuildLayers() = 0;
    // The work space's events, as they arrive.
    virtual void WorkSpaceEvent(const QString& event, pw::Args& args) {}

    // The form's window handle, as the owner of the choosers and message
    // boxes it shows.
    int32_t Owner() const;
    // The form as a window of the window layer, for further hosts on it.
    const std::shared_ptr<pw::window::AdoptedWidget>& adopted() const { return window_; }

    // The placeholder's label description, at (1, 1) in its layer.
    static pw::Ref<layerdeck::qoLabel> placeholderLabel(const Placeholder& p);
    // A child layer of the root at the placeholder's rectangle, named by a
    // new GUID text, unable to take the focus.
    pw::Ref<layerdeck::qoLayer> placeholderLayer(const Placeholder& p) const;

    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Unload();

    pw::Ref<layerdeck::qoWorkSpace> m_Ws;
    pw::Ref<pagewright::cWin> frame_;
    int wsCookie_ = 0;
    std::shared_ptr<pw::window::AdoptedWidget> window_;
    std::shared_ptr<pw::window::WidgetHost> pic_;
    pw::Ref<pagewright::ucShadow> shadow_;
    bool skinned_ = false, unloaded_ = false;
};

}  // namespace pagewright::shell
