#pragma once
// The ready-state bridge between a request of the own HTTP client and its
// callers: it hears every ready-state change, calls the caller's callback
// object, runs the handler delegate at state 4 and, at the end of an
// asynchronous request, gives back the registry slots that kept the request
// and itself alive, so an asynchronous request nobody holds ends after its
// reply.
//
// The two registries are per thread, like every other module state of the
// library: the client registry (asynchronous requests) and the listener
// registry (every listener, its handler delegate as its slot's tag).

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/runtime/pInvoke.h"
#include "keelbase/runtime/pMemory.h"

namespace keelbase {

// A callback object that wants the new ready state: its default member
// takes it by reference. Other callback objects are called without arguments.
class KEELBASE_API IReadyStateHandler : public virtual pw::Object {
public:
    static constexpr const char* kIID = "{B75B30D6-937D-4FCD-836C-1739BF90C582}";
    virtual void OnReadyStateChange(int32_t& state) = 0;
};

// The thread's registry of requests running asynchronously.
KEELBASE_API pw::Ref<pMemory> clientMemory();
// The thread's registry of listeners.
KEELBASE_API pw::Ref<pMemory> listenerMemory();

class KEELBASE_API pXMLHTTPEventListener : public virtual pw::IObjectInMemory {
public:
    static constexpr const char16_t* kClassName = u"pXMLHTTPEventListener";
    // Friend: registers the listener in the listener registry, which then
    // holds it until fRelease (or, for an asynchronous request, state 4).
    void fRegister();
    void fRelease();

    // The delegate becomes the tag of the listener's slot (Nothing changes nothing).
    void AddHandler(const pw::Ref<pw::Invoke>& oInvoke);
    void RemoveHandler();
    bool Loaded() const { return loaded_; }
    void LetLoaded(bool value) { loaded_ = value; }

    int32_t Index() override { return memoryIndex_; }
    void LetIndex(int32_t value) override { memoryIndex_ = value; }
    pw::Ref<pw::Object> Host() override { return pw::Ref<pw::Object>(this); }

    // Friend members of the request that owns it.
    void fOnReadyStatechange(const pw::Ref<pw::Object>& callback) { callback_ = callback; }
    bool fIsAsync() const { return isAsync_; }
    void fLetIsAsync(bool value) { isAsync_ = value; }
    int32_t fHostIndex() const { return hostIndex_; }
    void fLetHostIndex(int32_t value) { hostIndex_ = value; }
    int32_t fMemoryIndex() const { return memoryIndex_; }
    void fReset();
    void fReadyStateChanged(int32_t state);

    const pw::MemberTable* memberTable() const override;

private:
    int32_t memoryIndex_ = -1;
    int32_t hostIndex_ = -1;
    bool loaded_ = false;
    int32_t lastState_ = -1;
    pw::Ref<pw::Object> callback_;
    bool isAsync_ = false;
};

}  // namespace keelbase
