/*
 * Passes a request's state changes on to those who wait for it. The callback hears states 1 to 4,
 * while the delegate, kept as the tag of this listener's registry slot, is called at state 4 only.
 * When an asynchronous request reaches state 4, the listener gives back its own slot and then the
 * client's.
 */
#include "keelbase/client/pXMLHTTPEventListener.h"

#include "keelbase/core/ThreadState.h"
#include "platform/Binding.h"
#include "platform/Dispatch.h"

namespace keelbase {

namespace {
// Distinct types, so that each is the thread's one instance of its own kind.
class ClientRegistry : public pMemory {};
class ListenerRegistry : public pMemory {};
}  // namespace

pw::Ref<pMemory> clientMemory() { return staticInstance<ClientRegistry>(); }
pw::Ref<pMemory> listenerMemory() { return staticInstance<ListenerRegistry>(); }

void pXMLHTTPEventListener::fRegister()
{
    // A second call keeps the slot. The tag starts as an empty object reference, so state 4 finds
    // no delegate until AddHandler stores one.
    if (memoryIndex_ >= 0) return;
    pw::Ref<pw::IObjectInMemory> self(this);
    memoryIndex_ = listenerMemory()->Register(self, pw::Variant(pw::Ref<pw::Object>()));
}

void pXMLHTTPEventListener::fRelease()
{
    // The registry may have ended with its thread's state already.
    if (memoryIndex_ >= 0 && listenerMemory()->holds(memoryIndex_, this)) listenerMemory()->Giveback(memoryIndex_);
    memoryIndex_ = -1;
}

void pXMLHTTPEventListener::AddHandler(const pw::Ref<pw::Invoke>& oInvoke)
{
    if (!oInvoke || memoryIndex_ < 0) return;
    // The slot has one tag, so a new handler takes the place of the earlier one.
    listenerMemory()->LetVariantTag(memoryIndex_, pw::Variant(pw::Ref<pw::Object>(oInvoke)));
}

void pXMLHTTPEventListener::RemoveHandler()
{
    if (memoryIndex_ < 0) return;
    listenerMemory()->LetVariantTag(memoryIndex_, pw::Variant(pw::Ref<pw::Object>()));
}

void pXMLHTTPEventListener::fReset()
{
    hostIndex_ = -1;
    loaded_ = true;
    // Without this, a request aborted in state 1 would hide the next one's state 1 as a repeat.
    // callback_ is kept for the next request.
    lastState_ = -1;
    isAsync_ = false;
}

void pXMLHTTPEventListener::fReadyStateChanged(int32_t state)
{
    if (state == lastState_) return;
    lastState_ = state;
    pw::Ref<pXMLHTTPEventListener> self(this);  // a callback may drop the request that owns it
    if (state > 0) loaded_ = false;
    // The local reference keeps the callback alive even if it replaces itself. A typed handler is
    // given the state; another object has its default member called without arguments.
    if (pw::Ref<pw::Object> callback = callback_; callback && state > 0) {
        if (auto handler = pw::refCast<IReadyStateHandler>(callback)) {
            int32_t given = state;
            handler->OnReadyStateChange(given);
        } else {
            pw::Args none;
            pw::invoke(*callback, pw::DISPID_VALUE, pw::kMethod, none);
        }
    }
    if (state != 4) return;
    if (memoryIndex_ >= 0) {
        const pw::Variant tag = listenerMemory()->VariantTag(memoryIndex_);
        if (auto delegate = pw::refCast<pw::Invoke>(tag.toObject())) {
            pw::Variant none = noArguments();
            (*delegate)(none);
        }
    }
    // A callback that reset the client has cleared isAsync_ through fReset, and this step is then
    // skipped.
    if (isAsync_) {
        fRelease();
        if (hostIndex_ >= 0) {
            const int32_t host = hostIndex_;
            // Cleared before Giveback, so that a call back into this listener cannot return the
            // slot twice.
            hostIndex_ = -1;
            clientMemory()->Giveback(host);
        }
    }
    // Set last, so Loaded stays false while the callbacks for state 4 run.
    loaded_ = true;
}

const pw::MemberTable* pXMLHTTPEventListener::memberTable() const
{
    using pw::bind::member;
    using L = pXMLHTTPEventListener;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("AddHandler", member(&L::AddHandler))
                                                                 .method("RemoveHandler", member(&L::RemoveHandler))
                                                                 .get("Loaded", member(&L::Loaded))
                                                                 .let("Loaded", member(&L::LetLoaded)));
    return &table;
}

}  // namespace keelbase
