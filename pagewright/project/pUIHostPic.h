#pragma once
// The designer's host in a page window: the window is the page window's
// picture box (a picture box of the control layer over a child widget
// host of the window layer), which it answers as its Object; the caption and
// selection those of the page window's work-area tab, found by its key
// each time so that a closed tab is simply none.

#include "platform/controls/Kinds.h"
#include "sheetcraft/model/IUIHost.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

namespace pw::window {
class WidgetHost;
}
namespace pw::widgets {
class KeyedTab;
class KeyedTabStrip;
}  // namespace pw::widgets

namespace pagewright {

class pUIHostPic : public sheetcraft::IUIHost {
public:
    // tab may be null (a package preview has none).
    void Init(const QString& libName, pw::Ref<pw::controls::PictureBox> picture, pw::widgets::KeyedTab* tab);

    int32_t hwnd() override;
    // Scale modes: 1 twips, 2 points, 3 pixels, 4 characters, 5 inches,
    // 6 millimetres, 7 centimetres; rounded to the nearest whole number,
    // halves to even.
    int32_t ScaleX(int32_t lWidth, int32_t lFromscale, int32_t lToscale) override;
    int32_t ScaleY(int32_t lHeight, int32_t lFromscale, int32_t lToscale) override;
    // The picture box's size in pixels, the page window's unit.
    int32_t Width() override;
    int32_t Height() override;
    QString Caption() override;
    void LetCaption(const QString& value) override;
    // The picture box itself.
    pw::Ref<pw::Object> Object() override;
    bool Selected() override;
    void LetSelected(bool value) override;
    // A control of our own control registry by ProgID, named sName, hidden
    // inside the picture box (the designer places and shows it); Nothing,
    // never an error, for a ProgID the registry does not know or a control
    // that cannot be made. sAliasName is not used. The host keeps the
    // controls it made, as the page window's form keeps its controls.
    pw::Ref<pw::Object> ApplyControl(const QString& sProgID, const QString& sName, const QString& sAliasName) override;
    QString LibName() override { return libName_; }

    // A length in one scale mode as another at dpi dots per inch (the
    // horizontal or vertical character size picked by vertical).
    static int32_t convertUnits(double value, int32_t from, int32_t to, double dpi, bool vertical);
    // ScaleX or ScaleY without the rounding, for lengths shown as decimals.
    double scaleUnits(double value, int32_t lFromscale, int32_t lToscale, bool vertical) const;
    // A length in pixels as the forms runtime reports it: halves to even.
    static int32_t roundUnits(double value);
    // The dots per inch a test pins; 0 takes the picture box's.
    void setDpiForTests(double dpi) { dpi_ = dpi; }

private:
    pw::widgets::KeyedTab* tab() const;
    double dpi(bool vertical) const;

    QString libName_;
    std::shared_ptr<pw::window::WidgetHost> picture_;
    pw::Ref<pw::controls::PictureBox> box_;
    std::vector<pw::Ref<pw::controls::IControl>> controls_;
    QPointer<pw::widgets::KeyedTabStrip> strip_;
    QString tabKey_;
    double dpi_ = 0;
};

}  // namespace pagewright
