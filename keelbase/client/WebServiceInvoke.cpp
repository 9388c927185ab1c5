#include "keelbase/client/WebServiceInvoke.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration invokeClass{"Keelbase", "WebServiceInvoke",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<WebServiceInvoke>()); }};
const pw::ClassRegistration invokeArgsClass{"Keelbase", "WebServiceInvokeArgs",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<WebServiceInvokeArgs>()); }};
const pw::ClassRegistration invokeArgClass{"Keelbase", "WebServiceInvokeArg",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<WebServiceInvokeArg>()); }};

// The type code of a variant field, any object counting as 9.
int32_t typeCodeOfInvokeValue(const pw::Variant& v) { return v.isObject() ? 9 : int32_t(v.type()); }
}  // namespace

const std::vector<Field<WebServiceInvokeArgRecord>>& WebServiceInvokeArg::fields()
{
    using R = WebServiceInvokeArgRecord;
    static const std::vector<Field<R>> list{field(u"Name"_qs, &R::Name), field(u"Value"_qs, &R::Value)};
    return list;
}

int32_t WebServiceInvokeArg::VarType() const { return typeCodeOfInvokeValue(record_.Value); }

const pw::MemberTable* WebServiceInvokeArg::memberTable() const
{
    using pw::bind::member;
    using A = WebServiceInvokeArg;
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(pw::MemberTable()
                                                                              .get("Name", member(&A::Name))
                                                                              .let("Name", member(&A::LetName))
                                                                              .get("Value", member(&A::Value))
                                                                              .let("Value", member(&A::LetValue))
                                                                              .set("Value", member(&A::LetValue))
                                                                              .get("VarType", member(&A::VarType))));
    return &table;
}

const std::vector<Field<KeyedListRecord>>& WebServiceInvokeArgs::fields()
{
    static const std::vector<Field<KeyedListRecord>> list = keyedListFields<KeyedListRecord>();
    return list;
}

const pw::MemberTable* WebServiceInvokeArgs::memberTable() const
{
    using pw::bind::member;
    using L = WebServiceInvokeArgs;
    using Arg = pw::Ref<WebServiceInvokeArg>;
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .get("AllKeys", member(&L::AllKeys))
            .get("Keys", member(&L::Keys))
            .method("Add", member(static_cast<int32_t (L::*)(const Arg&)>(&L::Add)))
            .get("Item", member(static_cast<Arg (L::*)(pw::Variant&)>(&L::Item)), pw::DISPID_VALUE)
            .let("Item", member(static_cast<void (L::*)(pw::Variant&, const Arg&)>(&L::LetItem)), pw::DISPID_VALUE)
            .set("Item", member(static_cast<void (L::*)(pw::Variant&, const Arg&)>(&L::SetItem)), pw::DISPID_VALUE)
            .method("Contains", member(static_cast<bool (L::*)(pw::Variant&)>(&L::Contains)))
            .method("IndexOf", member(static_cast<int32_t (L::*)(pw::Variant&)>(&L::IndexOf)))
            .get("Count", member(static_cast<int32_t (L::*)()>(&L::Count)))
            .method("Remove", member(static_cast<void (L::*)(pw::Variant&)>(&L::Remove)))
            .method("RemoveAt", member(static_cast<void (L::*)(int32_t)>(&L::RemoveAt)))
            .method("Clear", member(static_cast<void (L::*)()>(&L::Clear)))
            .method("CopyTo", member(static_cast<void (L::*)(pw::Variant&, pw::Variant&)>(&L::CopyTo)))
            .method("Insert", member(static_cast<void (L::*)(int32_t, const Arg&)>(&L::Insert)))
            .method("GetEnumerator",
                    member(static_cast<pw::Ref<pw::IEnumerator> (L::*)(pw::Variant&, pw::Variant&)>(&L::GetEnumerator)))
            .method("NewEnum", member(static_cast<pw::Ref<pw::Object> (L::*)()>(&L::NewEnum)))));
    return &table;
}

const std::vector<Field<WebServiceInvokeRecord>>& WebServiceInvoke::fields()
{
    using R = WebServiceInvokeRecord;
    static const std::vector<Field<R>> list{field(u"Name"_qs, &R::Name),
                                            field(u"InvokeKind"_qs, &R::InvokeKind),
                                            field(u"ReturnValue"_qs, &R::ReturnValue),
                                            field(u"Args"_qs, &R::Args),
                                            field(u"NewValue"_qs, &R::NewValue),
                                            field(u"InvokeResult"_qs, &R::InvokeResult)};
    return list;
}

int32_t WebServiceInvoke::ReturnType() const { return typeCodeOfInvokeValue(record_.ReturnValue); }

const pw::MemberTable* WebServiceInvoke::memberTable() const
{
    using pw::bind::member;
    using W = WebServiceInvoke;
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Name", member(&W::Name))
                                            .let("Name", member(&W::LetName))
                                            .get("InvokeKind", member(&W::InvokeKind))
                                            .let("InvokeKind", member(&W::LetInvokeKind))
                                            .get("ReturnValue", member(&W::ReturnValue))
                                            .let("ReturnValue", member(&W::LetReturnValue))
                                            .set("ReturnValue", member(&W::LetReturnValue))
                                            .get("ReturnType", member(&W::ReturnType))
                                            .get("Args", member(&W::Args))
                                            .get("NewValue", member(&W::NewValue))
                                            .let("NewValue", member(&W::LetNewValue))
                                            .set("NewValue", member(&W::LetNewValue))
                                            .get("InvokeResult", member(&W::InvokeResult))
                                            .let("InvokeResult", member(&W::LetInvokeResult))));
    return &table;
}

}  // namespace keelbase
