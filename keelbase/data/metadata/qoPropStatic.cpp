#include "keelbase/data/metadata/qoPropStatic.h"

#include "keelbase/core/pLibs.h"
#include "keelbase/data/metadata/qoProps.h"
#include "platform/Binding.h"

#include <QRegularExpression>

namespace keelbase {

namespace {
// The last part of a ProgID as a lookup key: decimal digits with an
// optional sign (blanks around allowed) are a position, anything else a
// name. A position outside 32 bits raises 6.
pw::Variant lookupKeyOf(const QString& part)
{
    static const QRegularExpression kNumeric(QStringLiteral("^\\s*[+-]?\\d+\\s*$"));
    if (!kNumeric.match(part).hasMatch()) return pw::Variant(part);
    bool ok = false;
    qlonglong n = part.trimmed().toLongLong(&ok);
    if (!ok || n < INT32_MIN || n > INT32_MAX) pw::raise(pw::err::kOverflow);
    return pw::Variant(int32_t(n));
}

template <class T>
pw::Ref<T> requireObject(const pw::Ref<pw::Object>& o)
{
    if (!o) pw::raise(pw::err::kObjectNotSet);
    auto typed = pw::refCast<T>(o);
    if (!typed) pw::raise(pw::err::kMemberNotFound);
    return typed;
}
}  // namespace

// ---------------------------------------------------------------- qoPropStatic

pw::Ref<qoProp> qoPropStatic::Convert(const pw::Variant& o)
{
    return o.isObject() ? pw::refCast<qoProp>(o.toObject()) : nullptr;
}

pw::Ref<pw::Object> qoPropStatic::NewInstance() { return pw::makeRef<qoProp>(); }

// Calling out holds what the look-up walks: each step's object is a local
// reference for the rest of the call, so a library that unregisters itself
// or drops its objects during a call leaves them alive until the call ends.
pw::Ref<qoProp> qoPropStatic::GetProp(const QString& sPROGID)
{
    const QStringList parts = sPROGID.split(u'.');
    if (sPROGID.isEmpty() || parts.size() != 3) return {};
    pw::Ref<pw::ILib> lib = threadLibs()->Item(pw::Variant(parts[0]));
    if (!lib) return {};
    pw::Ref<pw::IClasses> classes = requireObject<pw::IClasses>(lib->Classes());
    pw::Ref<pw::IClass> cls = classes->Item(parts[1]);
    if (!cls) return {};
    const pw::Variant key = lookupKeyOf(parts[2]);
    pw::Ref<pw::IClassHost> host = requireObject<pw::IClassHost>(cls->Host());
    pw::Ref<qoProps> props = host->Props();
    if (!props) pw::raise(pw::err::kObjectNotSet);
    return props->Item(key, key.isString() ? qoPropsViaKey : qoPropsViaPosition);
}

const pw::MemberTable* qoPropStatic::memberTable() const
{
    using pw::bind::member;
    using S = qoPropStatic;
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Convert", member(static_cast<pw::Ref<qoProp> (S::*)(const pw::Variant&)>(&S::Convert)),
                    pw::DISPID_VALUE)
            .method("GetProp", member(&S::GetProp)));
    return &table;
}

// ---------------------------------------------------------------- qoTableStatic

pw::Ref<qoTable> qoTableStatic::Convert(const pw::Variant& o)
{
    return o.isObject() ? pw::refCast<qoTable>(o.toObject()) : nullptr;
}

pw::Ref<pw::Object> qoTableStatic::NewInstance() { return pw::makeRef<qoTable>(); }

pw::Ref<qoTable> qoTableStatic::GetTable(const QString& sPROGID)
{
    const QStringList parts = sPROGID.split(u'.');
    if (sPROGID.isEmpty() || parts.size() != 2) return {};
    pw::Ref<pw::ILib> lib = threadLibs()->Item(pw::Variant(parts[0]));
    if (!lib) return {};
    pw::Variant key = lookupKeyOf(parts[1]);
    pw::Ref<pw::ITablesHost> host = requireObject<pw::ITablesHost>(lib->Host());
    pw::Ref<qoTables> tables = host->AllTables();
    if (!tables) pw::raise(pw::err::kObjectNotSet);
    return tables->Item(key);
}

const pw::MemberTable* qoTableStatic::memberTable() const
{
    using pw::bind::member;
    using S = qoTableStatic;
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Convert", member(static_cast<pw::Ref<qoTable> (S::*)(const pw::Variant&)>(&S::Convert)),
                    pw::DISPID_VALUE)
            .method("GetTable", member(&S::GetTable)));
    return &table;
}

}  // namespace keelbase
