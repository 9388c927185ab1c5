#include "pagewright/project/pUIHostPic.h"

#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "platform/widgets/KeyedTabStrip.h"
#include "platform/window/WidgetHost.h"

#include <QWidget>

#include <cmath>

namespace pagewright {

namespace {

// Twips per unit of each scale mode (characters: 120 twips across, 240 down).
double twipsPerUnit(int32_t mode, bool vertical, double dpi)
{
    switch (mode) {
        case 1: return 1;
        case 2: return 20;
        case 3: return 1440.0 / dpi;
        case 4: return vertical ? 240 : 120;
        case 5: return 1440;
        case 6: return 1440.0 / 25.4;
        case 7: return 1440.0 / 2.54;
        default: return 1;  // user scale: the box keeps the default, twips
    }
}

}  // namespace

void pUIHostPic::Init(const QString& libName, pw::Ref<pw::controls::PictureBox> picture, pw::widgets::KeyedTab* tab)
{
    libName_ = libName;
    box_ = std::move(picture);
    picture_ = box_ ? box_->host() : nullptr;
    strip_ = tab ? tab->strip() : nullptr;
    tabKey_ = tab ? tab->key() : QString();
}

pw::widgets::KeyedTab* pUIHostPic::tab() const { return strip_ ? strip_->tab(tabKey_) : nullptr; }

int32_t pUIHostPic::hwnd() { return picture_ ? int32_t(picture_->handle()) : 0; }

int32_t pUIHostPic::roundUnits(double value) { return int32_t(std::nearbyint(value)); }

int32_t pUIHostPic::convertUnits(double value, int32_t from, int32_t to, double dpi, bool vertical)
{
    return roundUnits(value * twipsPerUnit(from, vertical, dpi) / twipsPerUnit(to, vertical, dpi));
}

double pUIHostPic::scaleUnits(double value, int32_t lFromscale, int32_t lToscale, bool vertical) const
{
    const double d = dpi(vertical);
    return value * twipsPerUnit(lFromscale, vertical, d) / twipsPerUnit(lToscale, vertical, d);
}

double pUIHostPic::dpi(bool vertical) const
{
    if (dpi_ > 0) return dpi_;
    const QWidget* w = picture_ ? picture_->widget() : nullptr;
    if (!w) return 96;
    return vertical ? w->logicalDpiY() : w->logicalDpiX();
}

int32_t pUIHostPic::ScaleX(int32_t lWidth, int32_t lFromscale, int32_t lToscale)
{
    return convertUnits(lWidth, lFromscale, lToscale, dpi(false), false);
}

int32_t pUIHostPic::ScaleY(int32_t lHeight, int32_t lFromscale, int32_t lToscale)
{
    return convertUnits(lHeight, lFromscale, lToscale, dpi(true), true);
}

int32_t pUIHostPic::Width() { return picture_ ? picture_->windowSize().width() : 0; }
int32_t pUIHostPic::Height() { return picture_ ? picture_->windowSize().height() : 0; }

QString pUIHostPic::Caption()
{
    const pw::widgets::KeyedTab* t = tab();
    return t ? t->caption() : QString();
}

void pUIHostPic::LetCaption(const QString& value)
{
    if (pw::widgets::KeyedTab* t = tab()) t->setCaption(value);
}

bool pUIHostPic::Selected()
{
    const pw::widgets::KeyedTab* t = tab();
    return t && t->selected();
}

void pUIHostPic::LetSelected(bool value)
{
    if (pw::widgets::KeyedTab* t = tab()) t->setSelected(value);
}

pw::Ref<pw::Object> pUIHostPic::Object() { return box_; }

pw::Ref<pw::Object> pUIHostPic::ApplyControl(const QString& sProgID, const QString& sName, const QString&)
{
    QWidget* container = box_ ? box_->widget() : nullptr;
    if (!container) return {};
    pw::Ref<pw::controls::IControl> control;
    try {
        // Hidden until the designer has placed and filled it.
        control = pw::controls::ControlRegistry::create(sProgID, container, sName, false);
    } catch (const std::exception&) {
        return {};  // a control that cannot be made is none
    }
    if (!control) return {};
    // Controls removed since (a page's players) are let go.
    std::erase_if(controls_, [](const pw::Ref<pw::controls::IControl>& c) { return !c || c->detached(); });
    controls_.push_back(control);
    return control;
}

}  // namespace pagewright
