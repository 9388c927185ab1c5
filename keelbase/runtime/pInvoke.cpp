#include "keelbase/runtime/pInvoke.h"

#include "keelbase/runtime/Delegator.h"
#include "keelbase/runtime/DispInvoke.h"
#include "platform/Binding.h"

namespace keelbase {

namespace {
// A new list 0..upper bound of the elements of list, in order or last first.
pw::Variant copyOfList(const pw::Variant& list, bool reversed)
{
    const int32_t upper = upperBoundOf(list);
    if (upper < 0) pw::raise(pw::err::kSubscriptOutOfRange);
    pw::Array copy = pw::Array::sized(pw::vt::Variant, 0, upper + 1);
    const pw::Array& source = list.array();
    for (int32_t i = 0; i <= upper; ++i) copy.set(reversed ? upper - i : i, source.get(i));
    return pw::Variant(std::move(copy));
}

// The arguments a Lib constructor stores: none below upper bound 0.
pw::Variant storedCopy(pw::Variant& Args, bool reversed)
{
    if (Args.isEmpty() || Args.isMissing() || (Args.isArray() && !Args.array().isSized()))
        return pw::Variant(pw::Array());
    if (upperBoundOf(Args) < 0) return pw::Variant(pw::Array());
    return copyOfList(Args, reversed);
}

// The target's hook is off for the delegate's own call and back on after
// it, however the call ends. Only the wrapper's own thread sees its hook, so
// a call on another thread passes no hook and leaves the switch alone.
class OffHook {
public:
    explicit OffHook(pw::Ref<HookedObject> wrapper)
        : wrapper_(std::move(wrapper)), was_(wrapper_ && wrapper_->onOwnerThread() && wrapper_->UnHook())
    {
    }
    ~OffHook()
    {
        if (was_) wrapper_->ReHook();
    }
    OffHook(const OffHook&) = delete;
    OffHook& operator=(const OffHook&) = delete;

private:
    const pw::Ref<HookedObject> wrapper_;  // the call may end the delegate that holds it
    bool was_;
};
}  // namespace

pw::Variant noArguments() { return pw::Variant(pw::Array::sized(pw::vt::Variant, 0, 0)); }

// ---------------------------------------------------------------- pInvoke

void pInvoke::initTarget(const pw::Ref<pw::Object>& target)
{
    record_.WasOnHook = false;
    record_.Target = pw::WeakRef<pw::Object>(target);
    record_.Wrapper = HookedObject::find(target.get());
    if (!record_.Wrapper)
        record_.Wrapper = HookedObject::GetOrCreateHookedObject(target);
    else if (record_.Wrapper->IsOnHook())
        record_.WasOnHook = true;
    else
        record_.Wrapper->ReHook();
}

pInvoke::~pInvoke()
{
    // The hook this delegate set up ends on the thread that set it up.
    if (!record_.WasOnHook && record_.Wrapper) record_.Wrapper->removeOwnEntry();
}

void pInvoke::InitByOrdinal(const pw::Ref<pw::Object>& oFuncContainer, int32_t nFuncOrdinal, pw::Variant& Args)
{
    initTarget(oFuncContainer);
    record_.Args = Args;
    record_.Ordinal = nFuncOrdinal;
}

void pInvoke::InitByName(const pw::Ref<pw::Object>& oFuncContainer, const QString& sMember, int32_t lInvokeKind,
                         pw::Variant& Args)
{
    initTarget(oFuncContainer);
    record_.Args = Args;
    record_.MemberName = sMember;
    record_.CallKind = lInvokeKind;
}

pw::Variant pInvoke::operator()(pw::Variant& args)
{
    // The member called may drop the last reference to this delegate.
    const pw::Ref<pInvoke> self(this);
    if (record_.MemberName.isEmpty()) {
        pw::Ref<pw::Object> target = this->target();
        if (!target) return {};
        const int32_t token = modThreadingEx::GetMethodAddress(target, record_.Ordinal);
        if (token == 0) return {};
        OffHook off(record_.Wrapper);
        if (upperBoundOf(args) == -1) {
            modDelegate::CallMethodByAddress(pw::Variant(target), token, record_.Args);
        } else {
            pw::Variant list = copyOfList(args, false);
            modDelegate::CallMethodByAddress(pw::Variant(target), token, list);
        }
        return {};
    }
    // By name nothing escapes: the answer is what was obtained, Empty on error.
    try {
        pw::Ref<pw::Object> target = this->target();
        if (!target) return {};
        OffHook off(record_.Wrapper);
        if (upperBoundOf(args) == -1)
            return modDispInvoke::InvokeMember(target, record_.MemberName, record_.CallKind, record_.Args);
        pw::Variant list = copyOfList(args, true);  // the late-bound call takes them last first
        return modDispInvoke::InvokeMember(target, record_.MemberName, record_.CallKind, list);
    } catch (const pw::Error&) {
        return {};
    }
}

void pInvoke::Rebirth(const pw::Ref<pInvoke>& r)
{
    if (r) record_ = r->record_;
}

pw::Ref<pw::Object> pInvoke::Clone()
{
    auto copy = pw::makeRef<pInvoke>();
    copy->record_ = record_;
    return copy;
}

const pw::MemberTable* pInvoke::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("Invoke", member(&pInvoke::operator()))
                                                                 .method("ToString", member(&pInvoke::ToString))
                                                                 .method("GetHashCode", member(&pInvoke::GetHashcode))
                                                                 .method("Equals", member(&pInvoke::Equals))
                                                                 .method("Clone", member(&pInvoke::Clone)));
    return &table;
}

// ---------------------------------------------------------------- pInvokeNesting

void pInvokeNesting::Init(const pw::Ref<pw::Invoke>& oTruePart, const pw::Ref<pw::Invoke>& oFalsePart,
                          const pw::Ref<pw::Invoke>& oExpression)
{
    record_.TruePart = oTruePart;
    record_.FalsePart = oFalsePart;
    record_.Expression = oExpression;
}

pw::Variant pInvokeNesting::operator()(pw::Variant&)
{
    // Every part runs with an empty list, so a pInvoke uses its stored arguments.
    pw::Ref<pw::Invoke> chosen = record_.TruePart;
    if (record_.Expression) {
        pw::Variant none = noArguments();
        if (!(*record_.Expression)(none).toBool()) chosen = record_.FalsePart;
    }
    if (!chosen) return {};
    pw::Variant none = noArguments();
    return (*chosen)(none);
}

void pInvokeNesting::Rebirth(const pw::Ref<pInvokeNesting>& r)
{
    if (r) record_ = r->record_;
}

pw::Ref<pw::Object> pInvokeNesting::Clone()
{
    auto copy = pw::makeRef<pInvokeNesting>();
    copy->record_ = record_;
    return copy;
}

const pw::MemberTable* pInvokeNesting::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Invoke", member(&pInvokeNesting::operator()))
                               .method("ToString", member(&pInvokeNesting::ToString))
                               .method("GetHashCode", member(&pInvokeNesting::GetHashcode))
                               .method("Equals", member(&pInvokeNesting::Equals))
                               .method("Clone", member(&pInvokeNesting::Clone)));
    return &table;
}

// ---------------------------------------------------------------- Lib's constructors

pw::Ref<pw::Invoke> newInvoke(const pw::Ref<pw::Object>& oFuncContainer, int32_t nFuncOrdinal, pw::Variant& Args)
{
    if (!oFuncContainer) return {};
    pw::Variant copy = storedCopy(Args, false);
    auto delegate = pw::makeRef<pInvoke>();
    delegate->InitByOrdinal(oFuncContainer, nFuncOrdinal, copy);
    return delegate;
}

pw::Ref<pw::Invoke> newInvokeEx(const pw::Ref<pw::Object>& oFuncContainer, const QString& sMember, int32_t lInvokeKind,
                                pw::Variant& Args)
{
    if (!oFuncContainer) return {};
    pw::Variant copy = storedCopy(Args, true);
    auto delegate = pw::makeRef<pInvoke>();
    delegate->InitByName(oFuncContainer, sMember, lInvokeKind, copy);
    return delegate;
}

pw::Ref<pw::Invoke> newNestingInvoke(const pw::Ref<pw::Invoke>& oTruePart, const pw::Ref<pw::Invoke>& oFalsePart,
                                     const pw::Ref<pw::Invoke>& oExpression)
{
    auto delegate = pw::makeRef<pInvokeNesting>();
    delegate->Init(oTruePart, oFalsePart, oExpression);
    return delegate;
}

}  // namespace keelbase
