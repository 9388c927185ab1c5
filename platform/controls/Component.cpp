/*
 * Turns Qt class metadata into late-bound member tables and lets a component be used as a windowed
 * control. Reads and writes of a component's designable properties go through its table to
 * QMetaProperty, with fromQt and toQt converting the values. Events start in
 * Component::raiseEvent; a ControlExtender connected to the component's source repackages each one
 * as an ObjectEvent record and copies the handlers' changes back into the arguments. Member tables
 * are shared by the instances of a class and stay for the life of the process.
 */
#include "platform/controls/Component.h"

#include "platform/Binding.h"
#include "platform/OleColor.h"
#include "platform/Reported.h"
#include "platform/controls/ControlEvents.h"

#include <QHash>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QMutex>
#include <QWidget>

namespace pw::controls {

namespace {

constexpr int32_t kErrReadOnlyProperty = 383;

// Enumerations and the registered types are tested first because the switch knows only Qt's
// built-in type ids. A property type found in neither place raises a type mismatch on reading.
Variant fromQt(const QMetaProperty& property, const QVariant& value)
{
    const int type = property.metaType().id();
    if (property.isEnumType()) return Variant(int32_t(value.toInt()));
    // The unsigned colour becomes a signed 32-bit number with the same bits: 0x80000005 reads as
    // -2147483643. toQt reverses this with its uint32_t cast.
    if (type == qMetaTypeId<OleColor>()) return Variant(int32_t(value.value<OleColor>().value));
    if (type == qMetaTypeId<Ref<Picture>>()) return Variant(value.value<Ref<Picture>>());
    if (type == qMetaTypeId<Ref<StdFont>>()) return Variant(value.value<Ref<StdFont>>());
    switch (type) {
        case QMetaType::Bool: return Variant(value.toBool());
        case QMetaType::Short: return Variant(int16_t(value.toInt()));
        case QMetaType::Int: return Variant(int32_t(value.toInt()));
        case QMetaType::Float: return Variant(value.toFloat());
        case QMetaType::Double: return Variant(value.toDouble());
        case QMetaType::QString: return Variant(value.toString());
        default: raise(err::kTypeMismatch);
    }
}

// A late-bound value as the property's type; 13 when it does not convert,
// 380 for an enumeration value or colour the property does not know.
QVariant toQt(const QMetaProperty& property, const Variant& value)
{
    const int type = property.metaType().id();
    if (property.isEnumType()) {
        const int32_t v = value.toLong();
        // valueToKey finds only single declared values: with keys for 0 and 1, a value of 2 raises
        // 380, as does a sum of keys that has no key of its own.
        if (!property.enumerator().valueToKey(v)) raise(err::kInvalidPropertyValue);
        return QVariant(v);
    }
    if (type == qMetaTypeId<OleColor>()) {
        const auto v = uint32_t(value.toLong());
        if (!translateOleColor(v)) raise(err::kInvalidPropertyValue);
        return QVariant::fromValue(OleColor{v});
    }
    // An empty reference passes through as an empty one, so a picture or font can be cleared; only
    // a real object of another class raises a type mismatch.
    auto objectAs = [&](auto typed) {
        using T = typename decltype(typed)::element_type;
        Ref<Object> obj = value.toObject();
        Ref<T> cast = refCast<T>(obj);
        if (obj && !cast) raise(err::kTypeMismatch);
        return QVariant::fromValue(cast);
    };
    if (type == qMetaTypeId<Ref<Picture>>()) return objectAs(Ref<Picture>());
    if (type == qMetaTypeId<Ref<StdFont>>()) return objectAs(Ref<StdFont>());
    switch (type) {
        case QMetaType::Bool: return QVariant(value.toBool());
        // fromValue keeps the short type; the QVariant constructors have no overload for it and
        // would store an int.
        case QMetaType::Short: return QVariant::fromValue(value.toInteger());
        case QMetaType::Int: return QVariant(value.toLong());
        case QMetaType::Float: return QVariant(value.toSingle());
        case QMetaType::Double: return QVariant(value.toDouble());
        case QMetaType::QString: return QVariant(value.toString());
        default: raise(err::kTypeMismatch);
    }
}

// What the class metadata tells of a property beyond its value: the keys
// of an enumeration, the OLE-colour, picture, font and Boolean types, and
// a property that cannot be written.
PropertyDescription describedByMetadata(const QMetaProperty& property)
{
    using Kind = PropertyDescription::Kind;
    // Types that match no branch, such as strings and numbers, keep the default kind.
    PropertyDescription d;
    const int type = property.metaType().id();
    if (property.isEnumType()) {
        d.kind = Kind::Enumeration;
        const QMetaEnum e = property.enumerator();
        for (int i = 0; i < e.keyCount(); ++i) d.entries.push_back({QString::fromLatin1(e.key(i)), e.value(i)});
    } else if (type == qMetaTypeId<OleColor>()) {
        d.kind = Kind::OleColor;
    } else if (type == qMetaTypeId<Ref<Picture>>()) {
        d.kind = Kind::Picture;
    } else if (type == qMetaTypeId<Ref<StdFont>>()) {
        d.kind = Kind::Font;
    } else if (type == QMetaType::Bool) {
        d.kind = Kind::Boolean;
    }
    d.readOnly = !property.isWritable();
    return d;
}

// The member table of a component class: one get and let per designable
// property its own classes declare, with its description. Made once per
// class.
const MemberTable* tableOf(const QMetaObject* meta)
{
    // Held from the lookup to the insert, so two threads that ask for the same class at once
    // cannot both build its table.
    static QMutex lock;
    // Never destroyed, as the tables it holds.
    static auto& tables = *new QHash<const QMetaObject*, const MemberTable*>;
    QMutexLocker hold(&lock);
    if (const MemberTable* known = tables.value(meta)) return known;
    MemberTable t;
    // Qt numbers inherited properties first. Index 0 is QObject's objectName and Component adds
    // none, so the loop starts at 1, with the first property of the derived classes.
    for (int i = Component::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!property.isDesignable()) continue;
        const QString name = QString::fromLatin1(property.name());
        // Only the index is captured and the property is looked up again on each call. That works
        // because the table is chosen by the object's own metaObject(), where the index means the
        // same property.
        t.get(name, [i](Object& self, Args&) -> Variant {
            auto& c = dynamic_cast<Component&>(self);
            const QMetaProperty p = c.metaObject()->property(i);
            return fromQt(p, p.read(&c));
        });
        // Read-only properties get this row too, so that assigning to one raises 383 with a
        // message that says why.
        t.let(name, [i](Object& self, Args& args) -> Variant {
            auto& c = dynamic_cast<Component&>(self);
            const QMetaProperty p = c.metaObject()->property(i);
            if (!p.isWritable()) raise(kErrReadOnlyProperty, {}, QStringLiteral("Can't assign to read-only property"));
            if (args.empty()) raise(err::kWrongArgumentCount);
            // The value assigned is the last argument. A write that Qt refuses raises an invalid
            // property value rather than passing unnoticed.
            if (!p.write(&c, toQt(p, args.back()))) raise(err::kInvalidPropertyValue);
            return {};
        });
        t.describe(name, describedByMetadata(property));
    }
    const MemberTable* made = &permanentTable(std::move(t));
    tables.insert(meta, made);
    return made;
}

}  // namespace

// Events get ids by their place in the list, 1 for the first. The source receives the table's
// address while the table is still empty; the rows are added here, before a derived constructor
// can raise anything.
Component::Component(const EventList& events)
    : declared_(events), eventTable_(std::make_unique<MemberTable>()), events_(eventTable_.get())
{
    int32_t id = 1;
    for (const auto& [name, params] : declared_) eventTable_->method(name, {}, id++);
}

Component::~Component() = default;

// metaObject() is virtual, so a derived class gets a table with its own properties without
// overriding this.
const MemberTable* Component::memberTable() const { return tableOf(metaObject()); }

QStringList Component::eventParameters(const QString& event) const
{
    for (const auto& [name, params] : declared_)
        if (name.compare(event, Qt::CaseInsensitive) == 0) return params;
    return {};
}

void Component::raiseEvent(const QString& event, Args& args)
{
    const Ref<Component> hold(this);  // a handler may drop the last reference
    events_.raise(event, args);
}

const MemberTable* ExtenderEventParameter::memberTable() const
{
    using bind::member;
    using T = ExtenderEventParameter;
    // The get of Value carries DISPID_VALUE, the OLE Automation id of a default member, so a
    // parameter can be read without naming Value.
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Name", member(&T::Name))
                                                         .get("Value", member(&T::Value), DISPID_VALUE)
                                                         .let("Value", member(&T::LetValue)));
    return &table;
}

Ref<ExtenderEventParameter> ExtenderEventInfo::Item(int32_t index) const
{
    // The negative test must come before the cast to size_t, which would turn -1 into a huge
    // index.
    if (index < 0 || index >= Count()) raise(err::kSubscriptOutOfRange);
    return params_[size_t(index)];
}

const MemberTable* ExtenderEventInfo::memberTable() const
{
    using bind::member;
    using T = ExtenderEventInfo;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("Name", member(&T::Name))
                                                         .get("Count", member(&T::Count))
                                                         .get("Item", member(&T::Item), DISPID_VALUE));
    return &table;
}

// The widget is made in the base class initialiser, which runs before component_ takes over the
// reference; the move therefore cannot empty component too early.
ControlExtender::ControlExtender(Ref<Component> component, QWidget* parent, const QString& name)
    : WindowedControl(ControlKind::ControlExtender, component->createWidget(parent), name),
      component_(std::move(component))
{
    // The component's source keeps this closure and the extender keeps the component, so a strong
    // reference here would be a cycle that never ends.
    WeakRef<ControlExtender> weak(this);
    cookie_ = component_->eventSource().connect([weak](const QString& event, Args& args) {
        Ref<ControlExtender> self = weak.lock();  // held while its handlers run
        if (!self) return;
        const QStringList names = self->component_->eventParameters(event);
        std::vector<Ref<ExtenderEventParameter>> params;
        // An event may carry more arguments than declared names. The fourth argument of an event
        // with three names is called Param4.
        for (size_t i = 0; i < args.size(); ++i)
            params.push_back(makeRef<ExtenderEventParameter>(
                i < size_t(names.size()) ? names[qsizetype(i)] : QStringLiteral("Param%1").arg(i + 1), args[i]));
        auto info = makeRef<ExtenderEventInfo>(event, params);
        Args record{Variant(Ref<pw::Object>(info))};
        // False means that nobody listened or a handler failed; the component's arguments then
        // stay as they were.
        if (!self->raiseEvent(QStringLiteral("ObjectEvent"), record)) return;
        // What the handlers wrote reaches the component's arguments.
        for (size_t i = 0; i < args.size(); ++i) args[i] = info->parameters()[i]->Value();
    });
}

// The component may outlive its extender, since Object hands out references to it, so the
// connection is ended explicitly.
ControlExtender::~ControlExtender() { component_->eventSource().disconnect(cookie_); }

const MemberTable* ControlExtender::memberTable() const
{
    // Only the common rows without colours and fonts, plus Object. The component's own properties
    // are reached through Object, not through this table.
    static const MemberTable& table = permanentTable([] {
        MemberTable t;
        void addCommonMembers(MemberTable & table, bool styled);
        addCommonMembers(t, false);
        t.get("Object", bind::member(&ControlExtender::Object));
        return t;
    }());
    return &table;
}

}  // namespace pw::controls
