#pragma once
// A call of a remote member as data: the call (WebServiceInvoke), its
// argument list (WebServiceInvokeArgs) and one named argument
// (WebServiceInvokeArg). Callers fill, clone and persist them like any
// value class; the clients and the server carry calls in their own wire
// forms, not in these records.
//
// The list is keyed by each argument's Name when it was added (renaming an
// argument later keeps its key); names repeat freely, and a name finds the
// first. Clones share the list and the objects in variant fields.

#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"
#include "keelbase/core/ValueClass.h"

namespace keelbase {

struct KEELBASE_API WebServiceInvokeArgRecord {
    QString Name;
    pw::Variant Value;
};

class KEELBASE_API WebServiceInvokeArg : public ValueClass<WebServiceInvokeArg, WebServiceInvokeArgRecord> {
public:
    static constexpr const char16_t* kClassName = u"WebServiceInvokeArg";
    static const std::vector<Field<WebServiceInvokeArgRecord>>& fields();

    QString Name() const { return record_.Name; }
    void LetName(const QString& v) { record_.Name = v; }
    pw::Variant Value() const { return record_.Value; }
    void LetValue(const pw::Variant& v) { record_.Value = v; }
    // The value's type code; 9 for any object.
    int32_t VarType() const;

    const pw::MemberTable* memberTable() const override;
};

class KEELBASE_API WebServiceInvokeArgs : public KeyedList<WebServiceInvokeArgs, WebServiceInvokeArg> {
public:
    static constexpr const char16_t* kClassName = u"WebServiceInvokeArgs";
    static const std::vector<Field<KeyedListRecord>>& fields();
    static pw::Variant keyOf(WebServiceInvokeArg& arg) { return pw::Variant(arg.Name()); }

    const pw::MemberTable* memberTable() const override;
};

struct KEELBASE_API WebServiceInvokeRecord {
    QString Name;
    int32_t InvokeKind = 0;
    pw::Variant ReturnValue;
    pw::Ref<WebServiceInvokeArgs> Args;
    pw::Variant NewValue;
    int32_t InvokeResult = 0;
};

class KEELBASE_API WebServiceInvoke : public ValueClass<WebServiceInvoke, WebServiceInvokeRecord> {
public:
    static constexpr const char16_t* kClassName = u"WebServiceInvoke";
    static const std::vector<Field<WebServiceInvokeRecord>>& fields();

    WebServiceInvoke() { record_.Args = pw::makeRef<WebServiceInvokeArgs>(); }

    QString Name() const { return record_.Name; }
    void LetName(const QString& v) { record_.Name = v; }
    int32_t InvokeKind() const { return record_.InvokeKind; }
    void LetInvokeKind(int32_t v) { record_.InvokeKind = v; }
    pw::Variant ReturnValue() const { return record_.ReturnValue; }
    void LetReturnValue(const pw::Variant& v) { record_.ReturnValue = v; }
    int32_t ReturnType() const;
    // The list can be changed but not replaced (but by Rebirth or reading).
    pw::Ref<WebServiceInvokeArgs> Args() const { return record_.Args; }
    pw::Variant NewValue() const { return record_.NewValue; }
    void LetNewValue(const pw::Variant& v) { record_.NewValue = v; }
    int32_t InvokeResult() const { return record_.InvokeResult; }
    void LetInvokeResult(int32_t v) { record_.InvokeResult = v; }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
