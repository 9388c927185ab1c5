#include "pagewright/winlib/MakeTrans.h"

#include "platform/window/AdoptedWidget.h"
#include "platform/window/HostWindow.h"

#include <QWidget>

namespace pagewright {

using namespace pw::window;

QRegion regionWithoutColour(const QImage& image, uint32_t colorref)
{
    const QRgb key = qRgb(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    QRegion out;
    for (int y = 0; y < img.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        int x = 0;
        while (x < img.width()) {
            while (x < img.width() && (row[x] & 0xFFFFFF) == (key & 0xFFFFFF)) ++x;
            const int start = x;
            while (x < img.width() && (row[x] & 0xFFFFFF) != (key & 0xFFFFFF)) ++x;
            if (x > start) out += QRect(start, y, x - start, 1);
        }
    }
    return out;
}

void MakeTrans::SetWindowTransparence(int32_t form, int32_t bytTransKey, int32_t cColor)
{
    PW_ASSERT_OWNER(owner_);
    auto w = HostWindow::find(static_cast<Handle>(form));
    if (!w) return;
    oldOpacity_ = w->opacity();
    oldRegion_ = w->region();
    oldShowsNothing_ = w->showsNothing();
    remembered_ = true;
    resizeWatch_.reset();
    w->setOpacity(std::clamp(bytTransKey, 0, 255) / 255.0);
    key_ = cColor;
    if (cColor == -1) return;
    applyKey(*w);
    // The shape follows the form's size.
    resizeWatch_ = std::make_unique<Subclasser>([this](bool, Message& m, bool&, int32_t&) {
        if (auto form = HostWindow::find(m.hWnd)) applyKey(*form);
    });
    resizeWatch_->attach(w->handle());
    resizeWatch_->addMsg(w->handle(), WM_SIZE, kAfter);
}

void MakeTrans::applyKey(HostWindow& form)
{
    // A host window shows its backing image; an adopted form paints itself.
    QImage rendering;
    if (auto surface = form.surface())
        rendering = surface->image();
    else if (auto* adopted = dynamic_cast<AdoptedWidget*>(&form); adopted && adopted->widget())
        rendering = adopted->widget()->grab().toImage();
    if (rendering.isNull()) return;
    // A form wholly of the key colour leaves nothing, not the whole window.
    form.setRegion(regionWithoutColour(rendering, static_cast<uint32_t>(key_)), HostWindow::EmptyRegion::ShowsNothing);
}

void MakeTrans::Restore(int32_t form)
{
    PW_ASSERT_OWNER(owner_);
    // Nothing set, nothing to put back.
    if (!remembered_) return;
    resizeWatch_.reset();
    auto w = HostWindow::find(static_cast<Handle>(form));
    if (!w) return;
    w->setOpacity(oldOpacity_);
    w->setRegion(oldRegion_, oldShowsNothing_ ? HostWindow::EmptyRegion::ShowsNothing
                                              : HostWindow::EmptyRegion::WholeWindow);
}

}  // namespace pagewright
