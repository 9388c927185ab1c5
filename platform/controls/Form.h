#pragma once
// A form: a top-level window that holds controls of the layer, and the
// list of controls a form or a picture box answers as its Controls.
//
// The form keeps the controls made on it (Add, keep), in the order they
// were made; its Controls lists them and finds one by name, without regard
// to letter case. A form ends its controls with itself unless someone else
// holds one: that control is detached then (it answers its last values and
// stores writes). Unload ends the window at once.
//
// A control's Parent is the form it lies on (at any depth of containers),
// or, on a window that is no form, its outermost container control.
// The user-interface thread only.

#include "platform/controls/Control.h"

#include <QPointer>
#include <QWidget>

#include <vector>

namespace pw::controls {

// The controls of a form or a picture box, as they stood when asked for.
class PW_CONTROLS_API ControlList : public virtual Object {
public:
    explicit ControlList(std::vector<Ref<IControl>> controls) : controls_(std::move(controls)) {}
    int32_t Count() const { return int32_t(controls_.size()); }
    // By position from 0 (outside raises 9) or by name in any letter case
    // (no such control raises 730).
    Ref<IControl> Item(const Variant& index) const;
    const std::vector<Ref<IControl>>& controls() const { return controls_; }
    const MemberTable* memberTable() const override;

private:
    std::vector<Ref<IControl>> controls_;
};

class PW_CONTROLS_API Form : public virtual Object {
public:
    explicit Form(const QString& name = QString());
    ~Form() override;

    // The form's window widget; null once unloaded.
    QWidget* widget() const { return widget_.data(); }
    // The form of a widget on it (the form whose window widget is
    // widget's window), or Nothing.
    static Ref<Form> of(const QWidget* widget);

    // Makes a control of the registry on the form (inside container when
    // given) and keeps it; Nothing for an unknown ProgID or an unloaded form.
    Ref<IControl> Add(const QString& progId, const QString& name, const Variant& container = Variant::missing());
    // Keeps a control made elsewhere on the form's window.
    void keep(const Ref<IControl>& control);
    // The controls kept, live ones only, in the order they came.
    Ref<ControlList> Controls() const;

    QString Name() const { return name_; }
    QString Caption() const;
    void LetCaption(const QString& value);
    int32_t hWnd() const;
    void Show();
    void Hide();
    // Lets go of the controls and ends the window.
    void Unload();

    const MemberTable* memberTable() const override;

private:
    QString name_;
    QPointer<QWidget> widget_;
    std::vector<Ref<IControl>> controls_;
};

// The controls of a picture box, its direct children in the order made.
PW_CONTROLS_API Ref<ControlList> controlsOf(const QWidget* container);

}  // namespace pw::controls
