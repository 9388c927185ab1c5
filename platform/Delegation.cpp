#include "platform/Delegation.h"

#include "platform/Error.h"

namespace pw {

namespace {
// The status of a call whose argument count the method does not take.
constexpr int32_t kBadParamCount = static_cast<int32_t>(0x8002000Eu);

Ref<Object> objectIn(const Variant& value) { return value.isObject() ? value.toObject() : nullptr; }
}  // namespace

int32_t delegatedToken(const Variant& container, int32_t nOrdinal)
{
    const Ref<Object> object = objectIn(container);
    const MemberTable* row = object ? object->memberTable() : nullptr;
    return row ? methodToken(*row, nOrdinal) : 0;
}

void delegatedCall(const Variant& container, int32_t token, const Args& params, const QString& source)
{
    if (token == 0) return;
    Args values;
    values.reserve(params.size());
    for (const Variant& p : params) {
        // An object is not read through its default member: it is no number.
        if (p.isObject() || p.isArray()) raise(err::kTypeMismatch, source);
        values.emplace_back(p.type() == vt::Error ? p.errorCode().scode : p.toLong());
    }
    const Ref<Object> object = objectIn(container);
    const OrdinalMethod* method = object ? methodOfToken(*object, token) : nullptr;
    if (!method || values.size() > kMaxDelegatedParams) return;
    try {
        method->call(*object, values);
    } catch (const ArgumentError& e) {
        // Raised before the method ran: the params do not fit it.
        if (e.number() == err::kWrongArgumentCount) raise(kBadParamCount, source);
        throw;
    }
}

}  // namespace pw
