#pragma once
// The control hand-over as the server side needs it of the remote-call
// client, which lives in the layer above: that layer fills the entry as
// the library loads. Without it every control request is refused.
//
// A granted request marks its connection (pSckData::fGrantControl); once
// the reply is out, the connection becomes the transport of the client the
// provider was given, and the asking side serves calls over it.

#include "keelbase/core/Api.h"
#include "platform/Object.h"

#include <QString>

#include <functional>

namespace keelbase {

class pSckData;

struct ControlHandOver {
    // A new remote-call client, not yet usable.
    std::function<pw::Ref<pw::Object>()> newClient;
    // Readies it for the reversed connection: no address, service
    // serviceRef, keep-alive, no hook.
    std::function<void(const pw::Ref<pw::Object>& client, const QString& serviceRef)> initClient;
    // Once the grant is out: a new client engine over the connection
    // becomes the client's transport, and the client is usable.
    std::function<void(const pw::Ref<pw::Object>& client, const pw::Ref<pSckData>& connection)> handOver;
};

KEELBASE_API ControlHandOver& controlHandOver();

// Whether the control request from connection for provider is granted:
// 0 when it is (the connection then hands itself over after its reply);
// kNoControl for a provider without IWebServiceProvider; kControlRefused
// when the provider refuses or no client layer is loaded. Errors the
// provider raises propagate.
KEELBASE_API int32_t requestControl(pSckData& connection, const pw::Ref<pw::Object>& provider,
                                    const QString& serviceRef);

}  // namespace keelbase
