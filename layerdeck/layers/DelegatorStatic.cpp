#include "layerdeck/layers/DelegatorStatic.h"

#include "layerdeck/layers/Global.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

namespace layerdeck {

namespace {
const pw::ClassRegistration delegatorClass{kLibraryName, "DelegatorStatic",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<DelegatorStatic>()); }};

// The status of a call whose argument count the method does not take.
constexpr int32_t kBadParamCount = static_cast<int32_t>(0x8002000Eu);

pw::Ref<pw::Object> objectIn(const pw::Variant& value) { return value.isObject() ? value.toObject() : nullptr; }
}  // namespace

int32_t DelegatorStatic::GetAddressOf(const pw::Variant& lFuncContainerPtr, int32_t nOrdinal)
{
    const pw::Ref<pw::Object> object = objectIn(lFuncContainerPtr);
    const pw::MemberTable* row = object ? object->memberTable() : nullptr;
    return row ? pw::methodToken(*row, nOrdinal) : 0;
}

void DelegatorStatic::CallFunc(const pw::Variant& lFuncContainerPtr, int32_t lAddressOf, const pw::Args& params)
{
    if (lAddressOf == 0) return;
    pw::Args values;
    values.reserve(params.size());
    for (const pw::Variant& p : params) {
        // An object is not read through its default member: it is no number.
        if (p.isObject() || p.isArray()) pw::raise(pw::err::kTypeMismatch, u"DelegatorStatic.CallFunc"_qs);
        values.emplace_back(p.type() == pw::vt::Error ? p.errorCode().scode : p.toLong());
    }
    const pw::Ref<pw::Object> object = objectIn(lFuncContainerPtr);
    const pw::OrdinalMethod* method = object ? pw::methodOfToken(*object, lAddressOf) : nullptr;
    if (!method || values.size() > kMaxParams) return;
    try {
        method->call(*object, values);
    } catch (const pw::ArgumentError& e) {
        // Raised before the method ran: the params do not fit it.
        if (e.number() == pw::err::kWrongArgumentCount) pw::raise(kBadParamCount, u"DelegatorStatic.CallFunc"_qs);
        throw;
    }
}

const pw::MemberTable* DelegatorStatic::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("GetAddressOf", member(&DelegatorStatic::GetAddressOf))
            .method("CallFunc", [](pw::Object& self, pw::Args& args) -> pw::Variant {
                // CallFunc(lFuncContainerPtr, lAddressOf, params…)
                if (args.size() < 2) pw::raise(pw::err::kWrongArgumentCount);
                const pw::Args params(args.begin() + 2, args.end());
                pw::bind::objectAs<DelegatorStatic>(self).CallFunc(args[0], args[1].toLong(), params);
                return {};
            }));
    return &table;
}

}  // namespace layerdeck
