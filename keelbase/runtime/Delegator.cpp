#include "keelbase/runtime/Delegator.h"

#include "platform/Binding.h"
#include "platform/MethodTokens.h"

namespace keelbase {

namespace {
pw::Variant copyOf(const pw::Variant& v)
{
    switch (v.type()) {
        case pw::vt::Empty:
        case pw::vt::Null:
        case pw::vt::Error:
        case pw::vt::Integer:
        case pw::vt::Long:
        case pw::vt::Single:
        case pw::vt::Double:
        case pw::vt::Currency:
        case pw::vt::Date:
        case pw::vt::String:
        case pw::vt::Object:
        case pw::vt::Boolean:
        case pw::vt::Byte: return v;
        default: return {};  // arrays, 13, 14 and above 17 have no copy
    }
}

}  // namespace

int32_t upperBoundOf(const pw::Variant& list)
{
    if (!list.isArray()) pw::raise(pw::err::kTypeMismatch);
    return list.array().ubound();
}

int32_t modThreadingEx::GetMethodAddress(const pw::Ref<pw::Object>& object, int32_t ordinal)
{
    const pw::MemberTable* row = object ? object->memberTable() : nullptr;
    return row ? pw::methodToken(*row, ordinal) : 0;
}

const pw::OrdinalMethod* modThreadingEx::methodOf(const pw::Object& object, int32_t token)
{
    return pw::methodOfToken(object, token);
}

pw::Args modDelegate::ArgumentCopies(pw::Variant& args)
{
    pw::Args copies;
    if (!args.isArray() || !args.array().isSized()) return copies;
    const pw::Array& list = args.array();
    const int32_t upper = list.ubound();
    for (int32_t i = 0; i <= upper; ++i) copies.push_back(copyOf(list.get(i)));
    return copies;
}

int32_t modDelegate::CallMethodByAddress(const pw::Variant& vObject, int32_t lAddress, pw::Variant& args)
{
    // Only an object names the callee: numbers are no addresses here.
    if (!vObject.isObject() || vObject.isNothing()) return 0;
    pw::Ref<pw::Object> object = vObject.toObject();
    pw::Args copies = ArgumentCopies(args);
    const pw::OrdinalMethod* method = modThreadingEx::methodOf(*object, lAddress);
    if (!method || copies.size() > size_t(kMaxArguments)) return 0;
    // The answer is the method's status, as a COM method gives it.
    try {
        method->call(*object, copies);
    } catch (const pw::Error& e) {
        return e.number();
    }
    return 0;
}

int32_t DelegatorStatic::GetAddressOf(const pw::Ref<pw::Object>& oFuncContainer, int32_t nOrdinal)
{
    return modThreadingEx::GetMethodAddress(oFuncContainer, nOrdinal);
}

void DelegatorStatic::CallFunc(const pw::Ref<pw::Object>& oFuncContainer, int32_t nOrdinal, pw::Variant& params)
{
    if (!oFuncContainer) return;
    const int32_t token = modThreadingEx::GetMethodAddress(oFuncContainer, nOrdinal);
    if (token == 0) return;
    pw::Variant list = upperBoundOf(params) >= 0 ? params : pw::Variant(pw::Array());
    modDelegate::CallMethodByAddress(pw::Variant(oFuncContainer), token, list);
}

const pw::MemberTable* DelegatorStatic::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("GetAddressOf", member(&DelegatorStatic::GetAddressOf))
                               .method("CallFunc", member(&DelegatorStatic::CallFunc)));
    return &table;
}

}  // namespace keelbase
