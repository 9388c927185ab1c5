// The remote-call client over a real loopback server: service names,
// values only, the remote error's own number, the stall time-out, aborts
// from another thread and the login ticket on every later request.

#include "ServerTestSupport.h"

#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/server/IWebServiceProvider.h"
#include "keelbase/server/pSckListener.h"
#include "platform/Binding.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace keelbase;

namespace {

// Answers Echo, Fail, Hold (processing its events while it holds), and
// reads and sets header fields through the call context.
class Service : public IWebServiceCallContext {
public:
    // Borrowed, not owned: set for the length of a call and null between calls, so methods test it
    // before use.
    WebServiceCallContext* context = nullptr;
    // One entry for each Echo that reached the service, in order. Tests use its size to tell
    // whether a request was sent at all.
    QStringList cookies;
    int contextCalls = 0;
    std::function<void()> onHold;

    // Called with null to take the context back, which is why null is stored but not counted.
    void LetCallContext(WebServiceCallContext* c) override
    {
        context = c;
        if (c) ++contextCalls;
    }
    pw::Variant Echo(const pw::Variant& v)
    {
        cookies << (context ? context->RequestHeader(QStringLiteral("Cookie")) : QStringLiteral("<none>"));
        return v;
    }
    // Offers the ticket as a cookie of the reply; the client then shows it through offeredTicket.
    pw::Variant Login()
    {
        if (context) context->AddReplyHeader(QStringLiteral("Set-Cookie"), QStringLiteral("QoTicket=00ff00ff00ff00ff00ff00ff00ff00ff"));
        return pw::Variant(true);
    }
    // The text is built from the number, so a test can see that both came from this very call.
    pw::Variant Fail(int32_t number) { pw::raise(number, QStringLiteral("Svc"), QStringLiteral("own text ") + QString::number(number)); }
    // The table is built on the first call and shared by all instances; being static, it stays
    // valid after the service that returned it is gone.
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Echo", member(&Service::Echo))
                                                 .method("Login", member(&Service::Login))
                                                 .method("Fail", member(&Service::Fail));
        return &table;
    }
};

// A running server with the service registered as "Lib.Cls", the name that the client makes of
// "Lib.dll" and "Cls".
struct Rig {
    testsupport::EngineRig rig{false};
    pw::Ref<Service> service = pw::makeRef<Service>();
    // The service is registered before the server starts, so no request can arrive ahead of it.
    Rig()
    {
        modFuncsForHttp::AddWebService(service, pw::Variant(QStringLiteral("Lib.Cls")),
                                       {{QStringLiteral("Echo")}, {QStringLiteral("Login")}, {QStringLiteral("Fail")}});
        // Port 0 lets the system choose a free port; the real one is known only after Start.
        rig.server->LetPort(0);
        rig.server->Start();
    }
    // Registration goes through static functions and is not undone by the server's end, so the
    // name is freed here for the next test's Rig.
    ~Rig() { modFuncsForHttp::RemoveWebService(QStringLiteral("Lib.Cls")); }
    // Asks the listener, not the server's setting, since the setting was 0.
    int32_t port() const { return rig.server->fListener()->LocalPort(); }
    // Makes a new client each time; the empty host stands for 127.0.0.1.
    pw::Ref<RemoteCallClient> client()
    {
        auto c = pw::makeRef<RemoteCallClient>();
        c->Setup(QString(), port(), true);
        return c;
    }
};

// Gives the number and text of the error that the call raised, or 0 and an empty text if it raised
// none. Exceptions of other types pass through and fail the test.
std::pair<int32_t, QString> raised(const std::function<void()>& call)
{
    try {
        call();
    } catch (const pw::Error& e) {
        return {e.number(), e.description()};
    }
    return {0, {}};
}

}  // namespace

TEST(RemoteCallClient, AddressesAndServiceNames)
{
    EXPECT_EQ(RemoteCallClient::addressOf("", 22222), QStringLiteral("http://127.0.0.1:22222/"));
    EXPECT_EQ(RemoteCallClient::addressOf("host", 1), QStringLiteral("http://host:1/"));
    // An IPv6 address needs brackets, or its colons would run into the one before the port.
    EXPECT_EQ(RemoteCallClient::addressOf("::1", 22222), QStringLiteral("http://[::1]:22222/"));
    EXPECT_EQ(RemoteCallClient::serviceNameOf("Filecourier.dll", "FTP"), QStringLiteral("Filecourier.FTP"));
    // The extension is dropped in either case, while the rest of the name keeps its spelling.
    EXPECT_EQ(RemoteCallClient::serviceNameOf("QoUserMgrLib.DLL", "UserMgr"), QStringLiteral("QoUserMgrLib.UserMgr"));
}

TEST(RemoteCallClient, CallsByLibraryAndClassWithValuesOnly)
{
    Rig rig;
    auto client = rig.client();
    // Setup alone does not make the client connected; Reconnect does.
    EXPECT_FALSE(client->Connected());
    EXPECT_TRUE(client->Reconnect(3.0));
    EXPECT_TRUE(client->Connected());
    // More than one and a half million bytes must come back whole, so the size is compared and not
    // just the success of the call.
    const pw::Variant bytes = pw::Variant::fromBytes(QByteArray(1572873, 'x'));
    EXPECT_EQ(client->Call("Lib.dll", "Cls", "Echo", 3.0, {bytes}).toBytes().size(), 1572873);
    EXPECT_EQ(client->Call("Lib.dll", "Cls", "Echo", 3.0, {pw::Variant(int16_t(-3))}).toLong(), -3);
    // An object is refused before anything is sent.
    const int before = int(rig.service->cookies.size());
    auto object = pw::Ref<pw::Object>(pw::makeRef<Service>());
    EXPECT_EQ(raised([&] { client->Call("Lib.dll", "Cls", "Echo", 3.0, {pw::Variant(object)}); }).first,
              pw::err::kTypeMismatch);
    // The count has not moved, so the refusal came before any Echo reached the service.
    EXPECT_EQ(int(rig.service->cookies.size()), before);
    // The remote error arrives with its own number and text.
    const auto [number, text] = raised([&] { client->Call("Lib.dll", "Cls", "Fail", 3.0, {pw::Variant(int32_t(1512))}); });
    EXPECT_EQ(number, 1512);
    EXPECT_EQ(text, QStringLiteral("own text 1512"));
}

TEST(RemoteCallClient, NoHostGivesTheConnectFailure)
{
    testsupport::ScopedCoreApp app;
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Read while the probe still listens, because a closed server reports port 0. Closing it then
    // leaves a port with no listener for the client to try.
    const int32_t port = probe.serverPort();
    probe.close();
    auto client = pw::makeRef<RemoteCallClient>();
    client->Setup("127.0.0.1", port, true);
    // The same failure shows in two ways: Reconnect returns false, while Call raises an error.
    EXPECT_FALSE(client->Reconnect(3.0));
    EXPECT_EQ(raised([&] { client->Call("Lib.dll", "Cls", "Echo", 3.0, {pw::Variant(1)}); }).first, 2004);
}

TEST(RemoteCallClient, AStalledCallTimesOutAndAnAbortEndsOnlyTheCallUnderWay)
{
    testsupport::ScopedCoreApp app;
    QTcpServer silent;  // accepts and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    // The sockets are taken from the server and kept unanswered; they remain its children, so
    // nothing here deletes them.
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection()) held.push_back(s);
    });
    auto client = pw::makeRef<RemoteCallClient>();
    client->Setup("127.0.0.1", silent.serverPort(), true);
    // No byte of an answer comes within 0.3 seconds, so the call ends by its time-out.
    auto [number, text] = raised([&] { client->Call("Lib.dll", "Cls", "Echo", 0.3, {pw::Variant(1)}); });
    EXPECT_EQ(number, 2013);
    EXPECT_EQ(text, QStringLiteral("连接超时。"));

    // An abort made while no call runs is forgotten.
    client->abortHandle()->Abort();
    std::shared_ptr<RemoteCallAbort> handle = client->abortHandle();
    // Aborts until the call has ended: the ones made before it began are forgotten.
    std::atomic<bool> over{false};
    // The thread holds its own share of the handle but only a reference to the flag, so it must be
    // joined before the flag goes out of scope.
    std::thread other([handle, &over] {
        while (!over.load()) {
            QThread::msleep(100);
            handle->Abort();
        }
    });
    // The time-out of 30 seconds is far beyond the 100 ms between aborts, so error 2006 instead of
    // 2013 shows that an abort ended the call.
    std::tie(number, text) = raised([&] { client->Call("Lib.dll", "Cls", "Echo", 30.0, {pw::Variant(1)}); });
    // Must come before the join, or the other thread would loop for ever.
    over.store(true);
    other.join();
    EXPECT_EQ(number, 2006);
    EXPECT_EQ(text, QStringLiteral("网络错误，数据传输异常或中断。"));
    EXPECT_TRUE(client->lastCallAborted());
}

TEST(RemoteCallClient, TicketsRideOnEveryLaterRequestToTheirHostAndPort)
{
    Rig rig;
    auto client = rig.client();
    // Tickets are kept per host and port outside any client, so one left under a reused port
    // number would spoil the first check.
    RemoteCallClient::ClearTicket("", rig.port());
    client->Call("Lib.dll", "Cls", "Echo", 3.0, {pw::Variant(1)});
    client->Call("Lib.dll", "Cls", "Login", 3.0);
    EXPECT_EQ(client->offeredTicket(), QStringLiteral("00ff00ff00ff00ff00ff00ff00ff00ff"));
    EXPECT_FALSE(RemoteCallClient::HasTicket("127.0.0.1", rig.port()));  // offered, not yet accepted
    EXPECT_TRUE(client->acceptOfferedTicket());
    // Accepted under the client's empty host and found here, while the next port has none: the
    // port is part of the key.
    EXPECT_TRUE(RemoteCallClient::HasTicket("", rig.port()));
    EXPECT_FALSE(RemoteCallClient::HasTicket("", rig.port() + 1));
    // Another client of the same host and port, as another thread would make.
    auto second = rig.client();
    // This client never logged in, yet its request carries the ticket accepted by the first.
    second->Call("Lib.dll", "Cls", "Echo", 3.0, {pw::Variant(2)});
    // Clearing by the written-out address removes the ticket stored for the empty host, as both
    // name the same place.
    RemoteCallClient::ClearTicket("127.0.0.1", rig.port());
    second->Call("Lib.dll", "Cls", "Echo", 3.0, {pw::Variant(3)});
    // Three Echo calls, before the login, after it and after the clearing; Login itself notes
    // nothing. The check must stop the test, since the entries are indexed next.
    ASSERT_EQ(rig.service->cookies.size(), 3);
    EXPECT_EQ(rig.service->cookies[0], QString());
    EXPECT_EQ(rig.service->cookies[1], QStringLiteral("QoTicket=00ff00ff00ff00ff00ff00ff00ff00ff"));
    EXPECT_EQ(rig.service->cookies[2], QString());
    EXPECT_EQ(rig.service->context, nullptr);  // taken back after each call
}

TEST(RemoteCallClient, IdentitiesStandForHandlesOnlyWhileTheyLive)
{
    int32_t id = 0;
    {
        auto client = pw::makeRef<RemoteCallClient>();
        // The number is not zero and stays the same for one handle, so it can stand in for the
        // handle where only a number can be passed.
        id = RemoteCallClient::identityOf(client->abortHandle());
        EXPECT_NE(id, 0);
        EXPECT_EQ(RemoteCallClient::identityOf(client->abortHandle()), id);
        EXPECT_EQ(RemoteCallClient::handleOfIdentity(id), client->abortHandle());
    }
    // The client is gone and the number does not keep its handle alive, so the lookup gives null,
    // just as for a number that was not given out.
    EXPECT_EQ(RemoteCallClient::handleOfIdentity(id), nullptr);
    EXPECT_EQ(RemoteCallClient::handleOfIdentity(12345), nullptr);
}
