#pragma once
// Descriptor look-up by ProgID through the thread's class-library registry
// (Lib.qoProp and Lib.qoTable): "Library.Class.Key" for a property,
// "Library.Key" for a table, where a numeric key is a position and any
// other a name. A library takes part through typed interfaces: ILib.Classes
// an IClasses, IClass.Host an IClassHost, ILib.Host an ITablesHost.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/data/metadata/qoProp.h"
#include "keelbase/data/metadata/qoTable.h"

namespace keelbase {

class KEELBASE_API qoPropStatic : public StaticClass {
public:
    qoPropStatic() : StaticClass(QStringLiteral("qoProp")) {}

    pw::Ref<qoProp> Convert(const pw::Variant& o);
    // Nothing for a text of other than three parts (without looking at the
    // registry), an unregistered library, an unknown class or key. A library
    // whose Classes, a class whose Host or a host whose Props is Nothing
    // raises 91; Classes that is no IClasses or a host that is no IClassHost
    // 438; a numeric key outside 32 bits 6.
    pw::Ref<qoProp> GetProp(const QString& sPROGID);

    pw::Ref<pw::Object> NewInstance() override;
    pw::Ref<pw::Object> NullInstance() override { return NewInstance(); }
    bool WithInstanceMember() override { return true; }
    bool IsTypeOf(pw::Variant& o) override { return static_cast<bool>(Convert(o)); }
    pw::Ref<pw::Object> Convert(pw::Variant& o) override { return Convert(static_cast<const pw::Variant&>(o)); }

    const pw::MemberTable* memberTable() const override;
};

class KEELBASE_API qoTableStatic : public StaticClass {
public:
    qoTableStatic() : StaticClass(QStringLiteral("qoTable")) {}

    pw::Ref<qoTable> Convert(const pw::Variant& o);
    // Nothing for a text of other than two parts, an unregistered library
    // or an unknown key. A library whose Host is no ITablesHost raises 438,
    // one whose Host or tables are Nothing 91; a numeric key outside 32
    // bits 6.
    pw::Ref<qoTable> GetTable(const QString& sPROGID);

    pw::Ref<pw::Object> NewInstance() override;
    pw::Ref<pw::Object> NullInstance() override { return NewInstance(); }
    bool WithInstanceMember() override { return true; }
    bool IsTypeOf(pw::Variant& o) override { return static_cast<bool>(Convert(o)); }
    pw::Ref<pw::Object> Convert(pw::Variant& o) override { return Convert(static_cast<const pw::Variant&>(o)); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
