#pragma once
// The socket control as the HTTP stack uses it: the platform's control, and
// the connection a response sends through, its file ranges streamed in
// blocks as the socket drains. The class registry makes it as
// "Keelbase.Winsock", the name the library set-up asks for in socket mode.

#include "keelbase/core/Api.h"
#include "keelbase/http/IHTTPConnection.h"
#include "platform/net/SocketControl.h"

namespace keelbase {

class KEELBASE_API Winsock : public pw::net::SocketControl, public IHTTPConnection {
public:
    void SendData(const pw::Variant& data) override { SocketControl::SendData(data); }
    int32_t State() override { return SocketControl::State(); }
    void Close() override { SocketControl::Close(); }
    bool SendFileRange(const QString& path, int32_t offset, int32_t length) override
    {
        return SocketControl::SendFileRange(path, offset, length);
    }
    const pw::MemberTable* memberTable() const override { return SocketControl::memberTable(); }
};

}  // namespace keelbase
