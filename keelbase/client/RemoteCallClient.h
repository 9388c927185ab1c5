#pragma once
// The remote-call client: runs a member of a class on a server host, by
// library file, class and member name, over the remote call in HTTP mode.
// The service called is the library file's name without ".dll" (case
// ignored), a point and the class: "Filecourier.FTP".
//
// Arguments and results are values only (texts, 16- and 32-bit integers,
// Booleans, byte arrays, text arrays); no object is sent, and none is ever
// made from a reply. A remote member's error reaches the caller with its own
// number and description; transport failures keep the client's numbers
// (2004 no connection, 2006 broken or aborted, 2013 time-out).
//
// The client belongs to the thread that made it. Abort may come from any
// thread, through the client's abort handle: it ends the call under way when
// it was made, and is forgotten when none ran.
//
// Login tickets: one table for the process, host and port to ticket. A
// ticket accepted for a host and port rides on every later request to them,
// from any thread, as "Cookie: QoTicket=<ticket>".

#include "keelbase/core/Api.h"
#include "platform/Dispatch.h"
#include "platform/Object.h"

#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QObject;

namespace keelbase {

class WebServiceClient;
class RemoteCallClient;

// Shared by a client and whoever may abort its calls; safe on any thread.
class KEELBASE_API RemoteCallAbort {
public:
    // Ends the call under way now, if any; it then fails with 2006.
    void Abort();

private:
    friend class RemoteCallClient;
    std::atomic<uint64_t> running_{0};
    int32_t identity_ = 0;  // under RemoteCallClient's identity table  // the number of the call under way; 0 when none
    std::mutex mutex_;
    QObject* target_ = nullptr;  // on the client's thread; null once the client is gone
    RemoteCallClient* client_ = nullptr;
};

class KEELBASE_API RemoteCallClient : public virtual pw::Object {
public:
    static constexpr const char16_t* kTicketCookie = u"QoTicket";

    RemoteCallClient();
    ~RemoteCallClient() override;

    // Host ("" means 127.0.0.1; an IPv6 literal is bracketed), port and
    // whether to keep the connection between calls. Connects nothing.
    void Setup(const QString& host, int32_t port, bool keepConnection);
    QString serverAddress() const { return address_; }
    QString host() const { return host_; }
    int32_t port() const { return port_; }

    bool Connected() const;
    // Connects now when not connected, within the time-out in seconds.
    bool Reconnect(double timeoutSeconds);
    // timeoutSeconds: the connect time-out, and the longest the call may go
    // without a byte moving (then 2013).
    pw::Variant Call(const QString& libraryFile, const QString& className, const QString& method,
                     double timeoutSeconds, const pw::Args& args = {});
    void Abort() { abort_->Abort(); }
    std::shared_ptr<RemoteCallAbort> abortHandle() const { return abort_; }
    // Whether the last call ended because it was aborted.
    bool lastCallAborted() const { return lastAborted_; }

    // Opaque identities of abort handles, for callers that may only keep a
    // number: a non-zero identity, and the handle it stands for while the
    // handle lives (else nothing). No number is ever taken for an address.
    static int32_t identityOf(const std::shared_ptr<RemoteCallAbort>& handle);
    static std::shared_ptr<RemoteCallAbort> handleOfIdentity(int32_t identity);
    // A new non-zero identity that stands for nothing.
    static int32_t newIdentity();

    // The ticket the last reply offered in "Set-Cookie: QoTicket=…" ("" when
    // none). A caller that has checked the login accepts it for this host
    // and port.
    QString offeredTicket() const { return offeredTicket_; }
    bool acceptOfferedTicket();

    static QString serviceNameOf(const QString& libraryFile, const QString& className);
    static QString addressOf(const QString& host, int32_t port);
    static void SetTicket(const QString& host, int32_t port, const QString& ticket);
    static void ClearTicket(const QString& host, int32_t port);
    static bool HasTicket(const QString& host, int32_t port);

    const pw::MemberTable* memberTable() const override;

private:
    friend class RemoteCallAbort;
    void abortCall(uint64_t number);
    pw::Ref<WebServiceClient> clientFor(const QString& service, double timeoutSeconds);

    QString host_;
    int32_t port_ = 0;
    QString address_;
    bool keep_ = true;
    pw::Ref<WebServiceClient> client_;
    QString service_;
    uint64_t nextCall_ = 0;
    QString offeredTicket_;
    bool lastAborted_ = false;
    std::shared_ptr<RemoteCallAbort> abort_ = std::make_shared<RemoteCallAbort>();
    std::unique_ptr<QObject> target_;
};

}  // namespace keelbase
