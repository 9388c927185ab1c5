#pragma once
// Components: our own classes that are both an Object and a QObject, which
// the control registry makes wrapped in their extender (kind 20).
//
// A component's designable properties are its properties: Q_PROPERTY with
// DESIGNABLE, enumerations through Q_ENUM, colours as OleColor, pictures and
// fonts as Ref<pw::Picture> and Ref<pw::StdFont>. Its member table is made
// from its class metadata, one row per property its own classes declare
// designable (Qt's own properties of QObject and QWidget are left out),
// each described for the property grid: an enumeration with its keys and
// values, a Boolean, an OleColor, a picture, a font, read-only when it
// cannot be written.
// A get reads through the metadata; a let converts with a check: a
// property that cannot be written raises 383, a value that does not
// convert 13; an unknown name raises 438 as for every member table.
//
// Its events go through its event source (IConnectable), declared with
// their parameter names; a handler writes by-reference arguments into the
// argument list as with any source.
//
// The extender (ControlExtender) is a windowed control over the
// component's widget: Name, Enabled, Visible, TabIndex, TabStop, Tag,
// ToolTipText, the geometry and Move, and Object (the component). It raises
// GotFocus, LostFocus and Validate for the component's widget, and
// ObjectEvent(info) for every event of the component: info is an
// ExtenderEventInfo, the event's name and parameters, each a name and a
// value that can be read and written; a written value reaches the
// component's by-reference argument when the event returns.

#include "platform/Connectable.h"
#include "platform/Picture.h"
#include "platform/StdFont.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"

#include <QMetaType>
#include <QObject>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace pw::controls {

// An OLE colour as a component property's value type.
struct OleColor {
    uint32_t value = 0;
    bool operator==(const OleColor&) const = default;
};

class PW_CONTROLS_API Component : public QObject, public virtual IConnectable {
    Q_OBJECT
public:
    // Each event with its parameter names, in order.
    using EventList = std::vector<std::pair<QString, QStringList>>;
    ~Component() override;

    // The widget the component shows, made once under parent; the
    // extender owns it.
    virtual QWidget* createWidget(QWidget* parent) = 0;

    EventSource& eventSource() override { return events_; }
    const MemberTable* memberTable() const override;
    // The parameter names of one of its events; empty for none.
    QStringList eventParameters(const QString& event) const;

protected:
    explicit Component(const EventList& events);
    // Raises one of its events through the source; args by reference.
    void raiseEvent(const QString& event, Args& args);

private:
    EventList declared_;
    std::unique_ptr<MemberTable> eventTable_;  // before the source, which reads it
    EventSource events_;
};

// One parameter of an extender's event: a name and a value.
class PW_CONTROLS_API ExtenderEventParameter : public virtual Object {
public:
    ExtenderEventParameter(QString name, Variant value) : name_(std::move(name)), value_(std::move(value)) {}
    QString Name() const { return name_; }
    Variant Value() const { return value_; }
    void LetValue(const Variant& value) { value_ = value; }
    const MemberTable* memberTable() const override;

private:
    QString name_;
    Variant value_;
};

// The event record of ObjectEvent: the component's event name and its
// parameters, 0-based.
class PW_CONTROLS_API ExtenderEventInfo : public virtual Object {
public:
    ExtenderEventInfo(QString name, std::vector<Ref<ExtenderEventParameter>> params)
        : name_(std::move(name)), params_(std::move(params))
    {
    }
    QString Name() const { return name_; }
    int32_t Count() const { return int32_t(params_.size()); }
    // Outside 0 … Count - 1 raises 9.
    Ref<ExtenderEventParameter> Item(int32_t index) const;
    const std::vector<Ref<ExtenderEventParameter>>& parameters() const { return params_; }
    const MemberTable* memberTable() const override;

private:
    QString name_;
    std::vector<Ref<ExtenderEventParameter>> params_;
};

class PW_CONTROLS_API ControlExtender : public WindowedControl {
public:
    ControlExtender(Ref<Component> component, QWidget* parent, const QString& name);
    ~ControlExtender() override;
    const MemberTable* memberTable() const override;

    Ref<Component> Object() const { return component_; }

protected:
    bool styled() const override { return false; }
    bool clicksOnRelease() const override { return false; }

private:
    Ref<Component> component_;
    int cookie_ = 0;
};

// A registry entry that makes the component C (default-constructible)
// wrapped in its extender.
template <class C>
ControlEntry componentEntry(const QString& library, const QString& className, const QString& description,
                            bool insertable = true)
{
    ControlEntry e;
    e.library = library;
    e.className = className;
    e.progId = library + u'.' + className;
    e.description = description;
    e.insertable = insertable;
    e.componentClass = &C::staticMetaObject;
    e.make = [](QWidget* parent, const QString& name) -> Ref<IControl> {
        return makeRef<ControlExtender>(makeRef<C>(), parent, name);
    };
    return e;
}

}  // namespace pw::controls

Q_DECLARE_METATYPE(pw::controls::OleColor)
Q_DECLARE_METATYPE(pw::Ref<pw::Picture>)
Q_DECLARE_METATYPE(pw::Ref<pw::StdFont>)
