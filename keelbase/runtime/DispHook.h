#pragma once
// Proxy hooks: names and calls that a hooked object does not answer go to a
// callback object. The hook is the object's interposition step in the
// dispatch entry (pw::DispatchHook), per thread; the record holds no
// reference to the object, a self-callback weakly and any other callback
// counted.

#include "keelbase/core/Api.h"
#include "platform/Dispatch.h"

namespace keelbase {

// The callback's short form, recognised by a type test: it gets the
// arguments in the caller's dispatch order (last argument at index 0).
class KEELBASE_API IDispHookShortCallback : public virtual pw::Object {
public:
    virtual int32_t GetDISPID(const QString& sName) = 0;
    virtual int32_t InvokeMethod(int16_t& wFlags, int32_t& lDISPID, pw::Variant& vParams, pw::Variant& vResult) = 0;
};

namespace modDispHook {
// False for Nothing; True when newly hooked or already hooked by this
// flavour (the first callback, label and flags stay). An object that
// carries another hook answers False and changes nothing. A missing
// CallBack is the object itself.
KEELBASE_API bool HookDispatch(const pw::Ref<pw::Object>& o, const pw::Ref<pw::Object>& CallBack,
                               bool InvokeDynamiclyEntirely, const QString& ClassName);
}  // namespace modDispHook

}  // namespace keelbase
