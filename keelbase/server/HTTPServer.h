#pragma once
// One embedded HTTP/1.0 server: a name, a port, a home folder with its home
// page, the servlets that handle what the built-in handlers decline, the
// listeners told when it starts and stops, and the switches and limits of
// its connections. HTTPContext.AddHTTPServer registers it under a slot, by
// which its connections find it.

#include "keelbase/core/Api.h"
#include "keelbase/core/HTTPContext.h"
#include "keelbase/http/HTTPRequest.h"
#include "keelbase/http/HTTPResponse.h"
#include "keelbase/http/IHTTPReqRes.h"
#include "keelbase/server/ServerLimits.h"
#include "keelbase/server/pSckListener.h"

#include <vector>

namespace keelbase {

// A request handler of the application. Every servlet sees every request
// that reaches the servlets, in the order they were added.
class KEELBASE_API IServlet : public virtual pw::Object {
public:
    virtual QString Name() = 0;
    virtual void ProcessRequest(const pw::Ref<HTTPRequest>& request, const pw::Ref<HTTPResponse>& response) = 0;
    virtual void ProcessGet(const pw::Ref<HTTPRequest>& request, const pw::Ref<HTTPResponse>& response) = 0;
    virtual void ProcessPost(const pw::Ref<HTTPRequest>& request, const pw::Ref<HTTPResponse>& response) = 0;
    virtual void ProcessHead(const pw::Ref<HTTPRequest>& request, const pw::Ref<HTTPResponse>& response) = 0;
};

// Told, in the order the listeners were added, as a server starts and stops.
class KEELBASE_API IHTTPServerEventListener : public virtual pw::Object {
public:
    virtual void BeforeStart() = 0;
    virtual void Starting() = 0;
    virtual void Started() = 0;
    virtual void BeforeStop() = 0;
    virtual void Stopping() = 0;
    virtual void Stopped() = 0;
};

class KEELBASE_API HTTPServer : public IHTTPServerHome {
public:
    static constexpr int32_t kPortWhileRunning = 1500;

    HTTPServer();
    ~HTTPServer() override;

    pw::Ref<HTTPContext> Context();
    QString Name() const { return name_; }
    // A local folder path ending in "/", or empty.
    QString HomePath() override { return homePath_; }
    // An empty text empties the home page too; a folder that does not exist changes nothing.
    void LetHomePath(const QString& value);
    QString HomePage() const { return homePage_; }
    // One leading "/" or "\" dropped; kept only when the file exists under the home folder.
    void LetHomePage(const QString& value);
    QString DefaultPage() override;

    void AddEventListener(const pw::Ref<IHTTPServerEventListener>& listener) { eventListeners_.push_back(listener); }
    pw::Variant GetEventListeners();
    void RemoveEventListener(const pw::Ref<IHTTPServerEventListener>& listener);
    void AddServlet(const pw::Ref<IServlet>& servlet) { servlets_.push_back(servlet); }
    void RemoveServlet(const pw::Ref<IServlet>& servlet);
    pw::Variant GetServlets();
    pw::Variant GetServletNames();
    pw::Ref<IServlet> GetServlet(const pw::Variant& Index);
    // -1 when nothing matches: a 16- or 32-bit position, or a name (any case).
    int32_t IndexOfServlet(const pw::Variant& Index);
    int32_t GetServletCount() const { return int32_t(servlets_.size()); }

    bool IsOnWork() const { return isOnWork_; }
    bool UseDefaultMethodForWebService() const { return useForWebService_; }
    void LetUseDefaultMethodForWebService(bool v) { useForWebService_ = v; }
    bool UseDefaultMethodForFileGet() const { return useForFileGet_; }
    void LetUseDefaultMethodForFileGet(bool v) { useForFileGet_ = v; }
    bool UseDefaultMethodForBatchDown() const { return useForBatchDown_; }
    void LetUseDefaultMethodForBatchDown(bool v) { useForBatchDown_ = v; }
    int32_t MinContentSizeForCache() const { return minContentSizeForCache_; }
    void LetMinContentSizeForCache(int32_t v) { minContentSizeForCache_ = v; }
    // Uploads through the binary protocol write into the home folder for any
    // peer, so they are served only while this is on (off by default).
    bool AllowUploads() const { return allowUploads_; }
    void LetAllowUploads(bool v) { allowUploads_ = v; }
    // The address Start listens on; the loopback address unless set.
    QString ListenAddress() const { return listenAddress_; }
    void LetListenAddress(const QString& v) { listenAddress_ = v; }

    // Opens the listening socket; raises the pool's error or the socket's
    // error (source "HttpServer.Start") and then is not running.
    void Start();
    // Closes the listening socket and every connection.
    void StopIt();
    int32_t AcitveConnectionsCount();
    double GetSizeOfMemoryInUse();
    int32_t Port() const { return port_; }
    // Raises 1500 while running.
    void LetPort(int32_t value);
    void Initialize() {}
    QString Info() const { return u"QoIIS v1.0"_qs; }

    // Library-internal.
    void fInit(int32_t slot, const QString& name, int32_t port, const QString& homePath, const QString& homePage);
    int32_t fSlot() const { return slot_; }
    pw::Ref<pSckListener> fListener() const { return listener_; }
    // Hands the request to every servlet in order, by its method then ProcessRequest.
    void fDispatch(const pw::Ref<HTTPRequest>& request, const pw::Ref<HTTPResponse>& response);
    ServerLimits& limits() { return limits_; }

    const pw::MemberTable* memberTable() const override;

private:
    template <class F>
    void tellListeners(F call, bool ignoreErrors = false);

    int32_t slot_ = 0;
    int32_t minContentSizeForCache_ = HTTPContext::kDefaultMinContentSizeForCache;
    QString name_;
    QString homePath_;
    QString homePage_;
    int32_t port_ = 80;
    bool isOnWork_ = false;
    bool useForWebService_ = true;
    bool useForFileGet_ = true;
    bool useForBatchDown_ = true;
    bool allowUploads_ = false;
    QString listenAddress_ = u"127.0.0.1"_qs;
    ServerLimits limits_;
    pw::Ref<pSckListener> listener_;
    std::vector<pw::Ref<IHTTPServerEventListener>> eventListeners_;
    std::vector<pw::Ref<IServlet>> servlets_;
};

}  // namespace keelbase
