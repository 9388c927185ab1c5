#pragma once
// What a remote-call provider may offer besides its members: the server
// tells it the calling peer before every call it dispatches to it, and asks
// it when the peer requests control of the connection.

#include "keelbase/core/Api.h"
#include "platform/Object.h"

#include <QString>

namespace keelbase {

class KEELBASE_API IWebServiceProvider : public virtual pw::Object {
public:
    virtual void LetRemoteHost(const QString& host) = 0;
    virtual void LetRemoteHostIP(const QString& ip) = 0;
    virtual void LetRemotePort(int32_t port) = 0;
    // forbidden set: the provider refuses to take over the connection.
    virtual void RequestControl(const pw::Ref<pw::Object>& client, const QString& serviceRef, bool& forbidden) = 0;
};

// One HTTP-mode call as its provider sees it while the call runs: the
// request's header fields, and fields to add to the reply.
class KEELBASE_API WebServiceCallContext {
public:
    virtual ~WebServiceCallContext() = default;
    virtual QString RequestHeader(const QString& name) const = 0;
    virtual void AddReplyHeader(const QString& name, const QString& value) = 0;
};

// A provider that wants the call context. The server hands it over before
// each call it dispatches to the provider and takes it back (Nothing) after
// it; a socket-mode call has no header fields, so it gets Nothing.
class KEELBASE_API IWebServiceCallContext : public virtual pw::Object {
public:
    virtual void LetCallContext(WebServiceCallContext* context) = 0;
};

}  // namespace keelbase
