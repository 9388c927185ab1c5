#include "keelbase/server/HTTPServer.h"

#include "keelbase/core/StaticClass.h"
#include "keelbase/runtime/Reported.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckListener.h"
#include "platform/Binding.h"
#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>

namespace keelbase {

namespace {
template <class T>
pw::Variant objectArray(const std::vector<pw::Ref<T>>& objects)
{
    std::vector<pw::Variant> items;
    for (const pw::Ref<T>& o : objects) items.emplace_back(pw::Ref<pw::Object>(o));
    return pw::Variant(pw::Array::fromList(items, pw::vt::Object));
}

template <class T>
void removeFirst(std::vector<pw::Ref<T>>& list, const pw::Ref<T>& item)
{
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (*it == item) {
            list.erase(it);
            return;
        }
    }
}
}  // namespace

HTTPServer::HTTPServer() = default;

HTTPServer::~HTTPServer()
{
    if (isOnWork_) runReported(u"Stopping a server"_qs, [this] { StopIt(); });
}

pw::Ref<HTTPContext> HTTPServer::Context() { return staticInstance<HTTPContext>(); }

void HTTPServer::LetHomePath(const QString& value)
{
    if (value.isEmpty()) {
        homePath_.clear();
        homePage_.clear();
        return;
    }
    if (!QFileInfo(value).isDir()) return;
    homePath_ = value.endsWith(u'/') ? value : value + u'/';
}

void HTTPServer::LetHomePage(const QString& value)
{
    if (homePath_.isEmpty()) return;
    QString page = value;
    if (page.startsWith(u'/') || page.startsWith(u'\\')) page.remove(0, 1);
    if (QFileInfo(homePath_ + page).isFile()) homePage_ = page;
}

QString HTTPServer::DefaultPage()
{
    return homePath_.isEmpty() || homePage_.isEmpty() ? QString() : homePath_ + homePage_;
}

pw::Variant HTTPServer::GetEventListeners() { return objectArray(eventListeners_); }

void HTTPServer::RemoveEventListener(const pw::Ref<IHTTPServerEventListener>& listener)
{
    removeFirst(eventListeners_, listener);
}

void HTTPServer::RemoveServlet(const pw::Ref<IServlet>& servlet) { removeFirst(servlets_, servlet); }

pw::Variant HTTPServer::GetServlets() { return objectArray(servlets_); }

pw::Variant HTTPServer::GetServletNames()
{
    std::vector<pw::Variant> names;
    for (const pw::Ref<IServlet>& servlet : servlets_) names.emplace_back(servlet->Name());
    return pw::Variant(pw::Array::fromList(names, pw::vt::String));
}

pw::Ref<IServlet> HTTPServer::GetServlet(const pw::Variant& Index)
{
    const int32_t at = IndexOfServlet(Index);
    return at < 0 ? nullptr : servlets_[size_t(at)];
}

int32_t HTTPServer::IndexOfServlet(const pw::Variant& Index)
{
    QStringList names;
    for (const pw::Ref<IServlet>& servlet : servlets_) names << servlet->Name();
    return NetHost::indexIn(names, Index);
}

void HTTPServer::LetPort(int32_t value)
{
    if (isOnWork_) pw::raise(kPortWhileRunning, u"HttpServer.Port(Let)"_qs, u"Server已经启动，不能设置监听端口"_qs);
    port_ = value;
}

template <class F>
void HTTPServer::tellListeners(F call, bool ignoreErrors)
{
    const auto listeners = eventListeners_;
    for (const pw::Ref<IHTTPServerEventListener>& listener : listeners) {
        if (!ignoreErrors) {
            call(*listener);
            continue;
        }
        try {
            call(*listener);
        } catch (const pw::Error&) {
            // A listener told the server is running cannot stop it.
        }
    }
}

void HTTPServer::Start()
{
    if (isOnWork_) return;
    NetHost& host = NetHost::current();
    const pw::Ref<Winsock> socket = host.GetSocket();
    auto listener = pw::makeRef<pSckListener>();
    listener->fInit(host, slot_, socket);
    try {
        tellListeners([](IHTTPServerEventListener& l) { l.BeforeStart(); });
        tellListeners([](IHTTPServerEventListener& l) { l.Starting(); });
        listener->LetLocalAddress(listenAddress_);
        listener->LetLocalPort(port_);
    } catch (...) {
        host.GiveBackSocket(socket);
        throw;
    }
    try {
        listener->Listen();
    } catch (const pw::Error& e) {
        host.GiveBackSocket(socket);
        pw::raise(e.number(), u"HttpServer.Start"_qs, e.description());
    }
    listener_ = listener;
    isOnWork_ = true;
    tellListeners([](IHTTPServerEventListener& l) { l.Started(); }, true);
}

void HTTPServer::StopIt()
{
    if (!isOnWork_) return;
    tellListeners([](IHTTPServerEventListener& l) { l.BeforeStop(); });
    tellListeners([](IHTTPServerEventListener& l) { l.Stopping(); });
    if (listener_) listener_->CloseIt();
    listener_ = nullptr;
    isOnWork_ = false;
    tellListeners([](IHTTPServerEventListener& l) { l.Stopped(); });
}

int32_t HTTPServer::AcitveConnectionsCount() { return isOnWork_ && listener_ ? listener_->fConnectedCount() : 0; }

double HTTPServer::GetSizeOfMemoryInUse() { return isOnWork_ && listener_ ? listener_->fMemoryInUse() : 0.0; }

void HTTPServer::fInit(int32_t slot, const QString& name, int32_t port, const QString& homePath,
                       const QString& homePage)
{
    slot_ = slot;
    name_ = name;
    if (port > 0) port_ = port;
    LetHomePath(homePath);
    LetHomePage(homePage);
}

void HTTPServer::fDispatch(const pw::Ref<HTTPRequest>& request, const pw::Ref<HTTPResponse>& response)
{
    const auto servlets = servlets_;
    for (const pw::Ref<IServlet>& servlet : servlets) {
        switch (request->HTTPMethodType()) {
            case qoHTTPMethodGet: servlet->ProcessGet(request, response); break;
            case qoHTTPMethodHead: servlet->ProcessHead(request, response); break;
            case qoHTTPMethodPost: servlet->ProcessPost(request, response); break;
            default: break;
        }
        servlet->ProcessRequest(request, response);
    }
}

const pw::MemberTable* HTTPServer::memberTable() const
{
    using pw::bind::member;
    using Q = HTTPServer;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Context", member(&Q::Context))
                               .get("Name", member(&Q::Name))
                               .get("HomePath", member(&Q::HomePath))
                               .let("HomePath", member(&Q::LetHomePath))
                               .get("HomePage", member(&Q::HomePage))
                               .let("HomePage", member(&Q::LetHomePage))
                               .get("DefaultPage", member(&Q::DefaultPage))
                               .method("AddEventListener", member(&Q::AddEventListener))
                               .method("GetEventListeners", member(&Q::GetEventListeners))
                               .method("RemoveEventListener", member(&Q::RemoveEventListener))
                               .method("AddServlet", member(&Q::AddServlet))
                               .method("RemoveServlet", member(&Q::RemoveServlet))
                               .method("GetServlets", member(&Q::GetServlets))
                               .method("GetServletNames", member(&Q::GetServletNames))
                               .method("GetServlet", member(&Q::GetServlet))
                               .method("IndexOfServlet", member(&Q::IndexOfServlet))
                               .method("GetServletCount", member(&Q::GetServletCount))
                               .get("IsOnWork", member(&Q::IsOnWork))
                               .get("UseDefaultMethodForWebService", member(&Q::UseDefaultMethodForWebService))
                               .let("UseDefaultMethodForWebService", member(&Q::LetUseDefaultMethodForWebService))
                               .get("UseDefaultMethodForFileGet", member(&Q::UseDefaultMethodForFileGet))
                               .let("UseDefaultMethodForFileGet", member(&Q::LetUseDefaultMethodForFileGet))
                               .get("UseDefaultMethodForBatchDown", member(&Q::UseDefaultMethodForBatchDown))
                               .let("UseDefaultMethodForBatchDown", member(&Q::LetUseDefaultMethodForBatchDown))
                               .get("MinContentSizeForCache", member(&Q::MinContentSizeForCache))
                               .let("MinContentSizeForCache", member(&Q::LetMinContentSizeForCache))
                               .method("Start", member(&Q::Start))
                               .get("AcitveConnectionsCount", member(&Q::AcitveConnectionsCount))
                               .method("GetSizeOfMemoryInUse", member(&Q::GetSizeOfMemoryInUse))
                               .method("StopIt", member(&Q::StopIt))
                               .get("Port", member(&Q::Port))
                               .let("Port", member(&Q::LetPort))
                               .method("Initialize", member(&Q::Initialize))
                               .get("Info", member(&Q::Info)));
    return &table;
}

}  // namespace keelbase
