#include "keelbase/runtime/DispHook.h"

#include "platform/OwnerThread.h"

namespace keelbase {

namespace {
using pw::DISP_E_EXCEPTION;
using pw::DISP_E_MEMBERNOTFOUND;

// The hook's record, pHookedObject.
class ProxyHook : public pw::DispatchHook {
public:
    ProxyHook(pw::Object& o, const pw::Ref<pw::Object>& callBack, bool dynamic, const QString& className)
        : InvokeDynamiclyEntirely(dynamic), ClassName(className), IsSelfRcvCallBack(!callBack || callBack.get() == &o)
    {
        if (IsSelfRcvCallBack)
            selfCallBack_ = pw::WeakRef<pw::Object>(&o);
        else
            otherCallBack_ = callBack;
    }

    int32_t idOfName(pw::Object& target, const QString& name, int32_t& dispId) override
    {
        PW_ASSERT_OWNER(owner_);
        dispId = pw::DISPID_UNKNOWN;
        // The callback's own two members are never handed out.
        if (name.compare(QLatin1String("GetDISPID"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("InvokeMethod"), Qt::CaseInsensitive) == 0)
            return DISP_E_MEMBERNOTFOUND;
        pw::Ref<pw::Object> callBack = CallBack();
        if (!callBack)
            return InvokeDynamiclyEntirely ? DISP_E_MEMBERNOTFOUND : pw::dispatch::idOfOwnName(target, name, dispId);
        try {
            dispId = askDispId(target, *callBack, name);
        } catch (const pw::Error&) {
            dispId = pw::DISPID_UNKNOWN;
            return DISP_E_MEMBERNOTFOUND;
        }
        if (dispId != pw::DISPID_UNKNOWN) return 0;
        if (InvokeDynamiclyEntirely) return DISP_E_MEMBERNOTFOUND;
        return pw::dispatch::idOfOwnName(target, name, dispId);
    }

    int32_t call(pw::Object& target, int32_t dispId, int kind, pw::Args& args, pw::Variant* result) override
    {
        PW_ASSERT_OWNER(owner_);
        int32_t status = DISP_E_MEMBERNOTFOUND;
        // The object's own members raise as they do unhooked.
        if (!InvokeDynamiclyEntirely) status = pw::dispatch::callOwn(target, dispId, kind, args, result);
        pw::Ref<pw::Object> callBack = CallBack();
        if (!callBack || (!InvokeDynamiclyEntirely && status != DISP_E_MEMBERNOTFOUND)) return status;
        try {
            return invokeCallBack(target, *callBack, dispId, kind, args, result);
        } catch (const pw::Error&) {
            return DISP_E_EXCEPTION;
        }
    }

    pw::Ref<pw::Object> CallBack() const { return IsSelfRcvCallBack ? selfCallBack_.lock() : otherCallBack_; }

    const bool InvokeDynamiclyEntirely;
    const QString ClassName;
    const bool IsSelfRcvCallBack;
    const pw::OwnerThread owner_;  // hooks are per thread

private:
    int32_t askDispId(pw::Object& target, pw::Object& callBack, const QString& name)
    {
        if (auto* shortForm = dynamic_cast<IDispHookShortCallback*>(&callBack)) return shortForm->GetDISPID(name);
        pw::Args args{pw::Variant(ClassName), pw::Variant(name)};
        if (!IsSelfRcvCallBack) args.insert(args.begin(), pw::Variant(pw::Ref<pw::Object>(&target)));
        return pw::invoke(callBack, QStringLiteral("GetDISPID"), pw::kMethod, args).toLong();
    }

    int32_t invokeCallBack(pw::Object& target, pw::Object& callBack, int32_t dispId, int kind, pw::Args& args,
                           pw::Variant* result)
    {
        int16_t flags = static_cast<int16_t>(kind);
        int32_t id = dispId;
        pw::Variant answer;
        int32_t status = 0;
        if (auto* shortForm = dynamic_cast<IDispHookShortCallback*>(&callBack)) {
            // The short form sees the caller's dispatch order.
            pw::Variant params(pw::Array::fromList(args));
            status = shortForm->InvokeMethod(flags, id, params, answer);
            writeBack(params, args, false);
        } else {
            // The general form sees the first argument at index 0.
            pw::Args first(args.rbegin(), args.rend());
            pw::Args call{pw::Variant(ClassName), pw::Variant(flags), pw::Variant(id),
                          pw::Variant(pw::Array::fromList(first)), pw::Variant()};
            if (!IsSelfRcvCallBack) call.insert(call.begin(), pw::Variant(pw::Ref<pw::Object>(&target)));
            status = pw::invoke(callBack, QStringLiteral("InvokeMethod"), pw::kMethod, call).toLong();
            writeBack(call[call.size() - 2], args, true);
            answer = call.back();
        }
        if (result) *result = answer;
        return status;
    }

    // What the callback wrote into its list reaches the caller's argument
    // at the same position; the caller's list keeps its own order.
    static void writeBack(const pw::Variant& params, pw::Args& args, bool reversed)
    {
        if (!params.isArray() || !params.array().isSized()) return;
        const pw::Array& list = params.array();
        const int32_t n = static_cast<int32_t>(args.size());
        if (list.dims() != 1 || list.bounds().front().count != n) return;
        for (int32_t i = 0; i < n; ++i) args[size_t(reversed ? n - 1 - i : i)] = list.get(list.lbound() + i);
    }

    pw::WeakRef<pw::Object> selfCallBack_;
    pw::Ref<pw::Object> otherCallBack_;
};
}  // namespace

bool modDispHook::HookDispatch(const pw::Ref<pw::Object>& o, const pw::Ref<pw::Object>& CallBack,
                               bool InvokeDynamiclyEntirely, const QString& ClassName)
{
    if (!o) return false;
    if (std::shared_ptr<pw::DispatchHook> existing = pw::dispatch::hookOf(*o))
        return dynamic_cast<ProxyHook*>(existing.get()) != nullptr;
    return pw::dispatch::installHook(*o, std::make_shared<ProxyHook>(*o, CallBack, InvokeDynamiclyEntirely, ClassName));
}

}  // namespace keelbase
