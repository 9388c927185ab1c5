/*
 * Implements the top-level window that owns a set of controls, and the list object through which a
 * program reads them. A table for each thread maps window widgets to forms: the constructor enters
 * the form, Form::of() looks it up from a widget at any depth, and Unload() takes it out. Controls
 * reach the form through Add() or keep(), and Controls() copies the live ones into a new list.
 * After Unload() the form object remains, but its widget is null and the members that need one do
 * nothing or answer empty values.
 */
#include "platform/controls/Form.h"

#include "platform/Binding.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/ControlState.h"
#include "platform/window/AdoptedWidget.h"

#include <QHash>

namespace pw::controls {

namespace {

// The live forms of this thread, by their window widgets.
QHash<const QWidget*, Form*>& forms()
{
    // Holds plain pointers that keep no form alive; Unload(), which the destructor also calls,
    // removes the entry before the widget is deleted.
    thread_local QHash<const QWidget*, Form*> table;
    return table;
}

constexpr int32_t kControlNotFound = 730;

}  // namespace

Ref<IControl> ControlList::Item(const Variant& index) const
{
    // Text is taken as a name even when it looks like a number, so "3" looks for a control of that
    // name. With equal names the first one wins.
    if (index.isString()) {
        const QString name = index.toString();
        for (const Ref<IControl>& c : controls_)
            if (c->Name().compare(name, Qt::CaseInsensitive) == 0) return c;
        raise(kControlNotFound, QString(), QStringLiteral("Control '%1' not found").arg(name));
    }
    const int32_t at = index.toLong();
    if (at < 0 || at >= Count()) raise(err::kSubscriptOutOfRange);
    return controls_[size_t(at)];
}

const MemberTable* ControlList::memberTable() const
{
    using bind::member;
    using T = ControlList;
    // DISPID_VALUE makes Item the default member, so indexing the list itself reaches it.
    static const MemberTable& table = permanentTable(
        MemberTable().get("Count", member(&T::Count)).get("Item", member(&T::Item), DISPID_VALUE));
    return &table;
}

Form::Form(const QString& name) : name_(name), widget_(new QWidget)
{
    widget_->setObjectName(name);
    forms().insert(widget_.data(), this);
}

Form::~Form() { Unload(); }

Ref<Form> Form::of(const QWidget* widget)
{
    if (!widget) return {};
    // The table is keyed by top-level widgets, so the search starts from the widget's window.
    Form* form = forms().value(widget->window());
    return form ? Ref<Form>(form) : Ref<Form>();
}

Ref<IControl> Form::Add(const QString& progId, const QString& name, const Variant& container)
{
    if (!widget_) return {};
    QWidget* parent = widget_.data();
    if (container.isObject()) {
        auto inside = refCast<IControl>(container.toObject());
        // The container must be a control that still has its widget and lies on this form's
        // window; otherwise the new control would belong to one form and appear on another.
        if (!inside || !inside->widget() || inside->widget()->window() != parent) raise(err::kInvalidCall);
        parent = inside->widget();
    }
    Ref<IControl> made = ControlRegistry::create(progId, parent, name);
    if (made) controls_.push_back(made);
    return made;
}

void Form::keep(const Ref<IControl>& control)
{
    if (control) controls_.push_back(control);
}

Ref<ControlList> Form::Controls() const
{
    // Detached controls are left out of the answer, but the form keeps its references to them.
    std::vector<Ref<IControl>> live;
    for (const Ref<IControl>& c : controls_)
        if (!c->detached()) live.push_back(c);
    return makeRef<ControlList>(std::move(live));
}

QString Form::Caption() const { return widget_ ? widget_->windowTitle() : QString(); }

void Form::LetCaption(const QString& value)
{
    if (widget_) widget_->setWindowTitle(value);
}

int32_t Form::hWnd() const
{
    // The widget gets its window handle when first asked for; an unloaded form answers 0.
    auto window = widget_ ? window::AdoptedWidget::adopt(widget_.data()) : nullptr;
    return window ? int32_t(window->handle()) : 0;
}

void Form::Show()
{
    if (widget_) widget_->show();
}

void Form::Hide()
{
    if (widget_) widget_->hide();
}

void Form::Unload()
{
    if (!widget_) return;
    forms().remove(widget_.data());
    // Controls only the form holds end here, with their widgets; one held
    // elsewhere is detached as the window goes.
    std::vector<Ref<IControl>> controls;
    // The list is emptied before the controls end, so code that runs while they end finds no
    // controls on the form.
    controls.swap(controls_);
    controls.clear();
    // Deleting the widget also clears the guarded pointer, which makes a later Unload(), such as
    // the destructor's, return at once.
    delete widget_.data();
}

const MemberTable* Form::memberTable() const
{
    using bind::member;
    using T = Form;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Controls", member(&T::Controls))
                                                         .get("Name", member(&T::Name))
                                                         .get("Caption", member(&T::Caption))
                                                         .let("Caption", member(&T::LetCaption))
                                                         .get("hWnd", member(&T::hWnd))
                                                         .method("Add", member(&T::Add))
                                                         .method("Show", member(&T::Show))
                                                         .method("Hide", member(&T::Hide))
                                                         .method("Unload", member(&T::Unload)));
    return &table;
}

Ref<ControlList> controlsOf(const QWidget* container)
{
    std::vector<Ref<IControl>> list;
    for (WindowedControl* c : controlsIn(container)) list.push_back(Ref<IControl>(c));
    return makeRef<ControlList>(std::move(list));
}

}  // namespace pw::controls
