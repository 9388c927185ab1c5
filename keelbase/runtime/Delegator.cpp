#include "keelbase/runtime/Delegator.h"

#include "platform/Binding.h"

#include <mutex>
#include <utility>
#include <vector>

namespace keelbase {

namespace {
// Tokens are issued once per method of a class and never reused, so a
// token kept past its use still names the same method. They start well
// above small numbers, so an ordinal passed as a token names nothing.
constexpr int32_t kFirstToken = 0x10000;

struct TokenTable {
    std::mutex mutex;
    std::vector<std::pair<const pw::MemberTable*, int32_t>> methods;  // row and position from its start
};

TokenTable& tokens()
{
    static TokenTable* table = new TokenTable;  // tokens stay valid until the process ends
    return *table;
}

int32_t tokenFor(const pw::MemberTable* row, int32_t position)
{
    TokenTable& t = tokens();
    std::lock_guard lock(t.mutex);
    std::pair<const pw::MemberTable*, int32_t> key{row, position};
    for (size_t i = 0; i < t.methods.size(); ++i)
        if (t.methods[i] == key) return kFirstToken + int32_t(i);
    t.methods.push_back(key);
    return kFirstToken + int32_t(t.methods.size() - 1);
}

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

// UBound as the language answers it: 13 for a non-array, 9 when never sized.
int32_t upperBoundOf(const pw::Variant& list)
{
    if (!list.isArray()) pw::raise(pw::err::kTypeMismatch);
    return list.array().ubound();
}
}  // namespace

int32_t modThreadingEx::GetMethodAddress(const pw::Ref<pw::Object>& object, int32_t ordinal)
{
    const pw::MemberTable* row = object ? object->memberTable() : nullptr;
    if (!row || !row->byOrdinal(ordinal)) return 0;
    return tokenFor(row, row->ordinalCount() - ordinal);
}

const pw::OrdinalMethod* modThreadingEx::methodOf(const pw::Object& object, int32_t token)
{
    std::pair<const pw::MemberTable*, int32_t> method{};
    {
        TokenTable& t = tokens();
        std::lock_guard lock(t.mutex);
        int64_t index = int64_t(token) - kFirstToken;
        if (index < 0 || index >= int64_t(t.methods.size())) return nullptr;
        method = t.methods[size_t(index)];
    }
    if (object.memberTable() != method.first) return nullptr;
    return method.first->byOrdinal(method.first->ordinalCount() - method.second);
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
