#pragma once
// What a remote-call provider may offer besides its members: the server
// tells it the calling peer before every call it dispatches to it, and asks
// it when the peer requests control of the connection.

#include "keelbase/core/Api.h"
#include "platform/Object.h"

namespace keelbase {

class KEELBASE_API IWebServiceProvider : public virtual pw::Object {
public:
    virtual void LetRemoteHost(const QString& host) = 0;
    virtual void LetRemoteHostIP(const QString& ip) = 0;
    virtual void LetRemotePort(int32_t port) = 0;
    // forbidden set: the provider refuses to take over the connection.
    virtual void RequestControl(const pw::Ref<pw::Object>& client, const QString& serviceRef, bool& forbidden) = 0;
};

}  // namespace keelbase
