// The layered dialog: its surface, its frame and its unload.

#include "pagewright/shell/LayeredDialog.h"

#include "pagewright/winlib/mSkinner.h"
#include "pagewright/winlib/ucShadow.h"

#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/GuidText.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/WidgetHost.h"

#include <QCloseEvent>

namespace pagewright::shell {

// The surface is not built here: BuildLayers belongs to the derived class, which a base
// constructor cannot reach. The derived dialog calls BuildSurface itself.
LayeredDialog::LayeredDialog(QSize client, QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setFixedSize(client);
    window_ = pw::window::AdoptedWidget::adopt(this);
    pic_ = pw::window::WidgetHost::create(QStringLiteral("PictureBox"), client, window_);
    pic_->moveTo(QPoint(0, 0));
    pic_->show();

    shadow_ = pagewright::ucShadow::AttachDialogShadow(this);
    // Remembered so that the unload detaches a skin only when one was attached.
    skinned_ = pagewright::mSkinner::AttachSkin(this) != 0;
}

LayeredDialog::~LayeredDialog()
{
    // Covers a dialog destroyed without ever being closed.
    if (!unloaded_) Form_Unload();
}

int32_t LayeredDialog::Owner() const { return static_cast<int32_t>(window_->handle()); }

void LayeredDialog::BuildSurface(const QString& caption)
{
    // A second call changes nothing, not even the caption.
    if (m_Ws) return;
    m_Ws = pw::makeRef<layerdeck::qoWorkSpace>();
    m_Ws->LetMultiSelect(false);
    m_Ws->LetCanDragDrop(false);
    m_Ws->LetDrawDragFocusInside(true);
    const QSize inner = pic_->clientSize();
    const auto root = m_Ws->Layer();
    root->LetTagLong(1000);
    root->LetDragDropMode(0);
    root->SetSize(inner.width(), inner.height());
    root->Macros(1, false)->DrawGradientBackGround(0, 0, -1, -1, kGradientStart, kGradientEnd, false, true, 0);
    frame_ = pw::makeRef<pagewright::cWin>();
    frame_->Init(root, {}, caption, false, true, 0, 0, inner.width(), inner.height(), false, 0);
    // The work space and frame already exist here, so the derived class may use WorkSpace(),
    // Frame() and placeholderLayer().
    BuildLayers();
    m_Ws->Attach(static_cast<int32_t>(pic_->handle()), inner.width(), inner.height());
    m_Ws->LetLyFocusAppearance(0);
    m_Ws->LetUseUDFocusRect(true);
    m_Ws->LetUDFocusRectColor(0xFFFF);
    // Connected after the layers are built and attached, so WorkSpaceEvent receives nothing raised
    // during that work. The cookie ends the connection at unload, which matters because the
    // handler holds this.
    wsCookie_ = m_Ws->eventSource().connect([this](const QString& event, pw::Args& args) { WorkSpaceEvent(event, args); });
    root->Draw();
    m_Ws->Layout();
}

pw::Ref<layerdeck::qoLabel> LayeredDialog::placeholderLabel(const Placeholder& p)
{
    auto label = layerdeck::Global().NewLabel();
    label->LetBackStyle(0);
    label->LetForeColor(0);
    // Relative to the layer, not the dialog; the placeholder's own position goes to
    // placeholderLayer.
    label->Letleft(1);
    label->LetTop(1);
    label->LetWidth(p.rect.width());
    label->LetHeight(p.rect.height());
    label->LetCaption(p.caption);
    label->LetEnabled(true);
    return label;
}

pw::Ref<layerdeck::qoLayer> LayeredDialog::placeholderLayer(const Placeholder& p) const
{
    // Needs the work space, so it may be called from BuildLayers onwards but not before
    // BuildSurface.
    auto layer = m_Ws->Layer()->AppendChild(pw::newGuidText(), p.rect.left(), p.rect.top(), p.rect.width(),
                                            p.rect.height());
    layer->LetCanGetFocus(false);
    return layer;
}

void LayeredDialog::closeEvent(QCloseEvent* event)
{
    if (!unloaded_) Form_Unload();
    QDialog::closeEvent(event);
}

void LayeredDialog::Form_Unload()
{
    // Set first, so a close that arrives during the teardown does not start it again.
    unloaded_ = true;
    if (skinned_) pagewright::mSkinner::DetachSkin(this);
    skinned_ = false;
    if (m_Ws) {
        // Cut before the layers go, so their removal cannot call back into the dialog.
        m_Ws->eventSource().disconnect(wsCookie_);
        if (const auto root = m_Ws->Layer()) {
            root->ClearEventSinker(true);
            // The frame is released ahead of the layers it was built on; the later reset covers a
            // work space without a root.
            frame_ = nullptr;
            root->Children()->Clear();
        }
        m_Ws->Detach();
    }
    frame_ = nullptr;
    m_Ws = nullptr;
}

}  // namespace pagewright::shell
