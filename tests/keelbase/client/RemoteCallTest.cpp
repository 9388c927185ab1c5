// The remote-call client against a provider on the embedded server, in
// both wire modes, and in process.

#include "ClientPeers.h"

#include "keelbase/client/WebServiceClient.h"
#include "keelbase/core/Lib.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/server/IWebServiceProvider.h"
#include "keelbase/server/pSckListener.h"
#include "platform/Binding.h"
#include "platform/Error.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

using keelbase::WebServiceClient;
using pw::Variant;

// Stands in for a served object. It records what reaches it, so a test can tell an answer that
// came from the provider from one the client or server made up.
class Provider : public virtual pw::Object {
public:
    std::vector<Variant> lastArgs;
    // Raised as the first step of the four served methods, before the hook or the throw, so a call
    // that fails inside the provider is counted too. An unchanged count therefore means that
    // nothing arrived.
    int calls = 0;
    Variant Join(const Variant& a, const Variant& b, const Variant& c)
    {
        ++calls;
        lastArgs = {a, b, c};
        return Variant(a.toString() + b.toString() + c.toString());
    }
    Variant Echo(const Variant& v)
    {
        ++calls;
        return v;
    }
    // Runs inside Count, while the client that asked is still waiting for its reply. Empty unless
    // a test sets it, hence the check before the call.
    std::function<void()> onCount;
    // The answer includes the call being served, so it is at least 1.
    int32_t Count()
    {
        ++calls;
        if (onCount) onCount();
        return calls;
    }
    // Raises the number it was given, which lets a test choose the number and follow it to the
    // client.
    void Fails(int32_t number)
    {
        ++calls;
        throw pw::Error(number, u"Provider"_qs, u"failed with "_qs + QString::number(number));
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // Built on the first request and shared by all instances. It is static because the caller
        // gets its address and may use it after this function returns.
        static const pw::MemberTable table = pw::MemberTable()
                                                 .method("Join", member(&Provider::Join), 1)
                                                 .method("Echo", member(&Provider::Echo), 2)
                                                 .method("Count", member(&Provider::Count), 3)
                                                 .method("Fails", member(&Provider::Fails), 4);
        return &table;
    }
};

// A server on loopback with the provider registered as "Calc".
struct CallRig {
    // Declared before the provider, so it is destroyed after it. The destructor's body runs before
    // either member goes, which means the service is unregistered while both still exist.
    testsupport::EngineRig rig{true};
    pw::Ref<Provider> provider = pw::makeRef<Provider>();
    CallRig()
    {
        // The last argument is the allow-list, separate from the member table: a method bound in
        // the table can still be refused when its name is not listed here.
        keelbase::modFuncsForHttp::AddWebService(provider, Variant(u"Calc"_qs),
                                                 {{u"Join"_qs}, {u"Echo"_qs}, {u"Count"_qs}, {u"Fails"_qs}});
        // Port 0 lets the system pick a free port, so the real number exists once Start has run
        // and address() must not be used earlier.
        rig.server->LetPort(0);
        rig.server->Start();
    }
    // The registry is reached through free functions and not through the server, so the name would
    // outlast this rig and still be there when the next test registers it.
    ~CallRig() { keelbase::modFuncsForHttp::RemoveWebService(u"Calc"_qs); }
    QString address() const
    {
        return u"http://127.0.0.1:"_qs + QString::number(rig.server->fListener()->LocalPort()) + u'/';
    }
    // Gives a new client on each call, so a test case starts with its own error record and wire
    // mode. The service name is not checked here; an unknown one shows up at the first call.
    pw::Ref<WebServiceClient> client(bool viaHttp, const QString& service = u"Calc"_qs)
    {
        auto c = pw::makeRef<WebServiceClient>();
        c->fInit(address(), service);
        c->LetIsVIAHttp(viaHttp);
        return c;
    }
};

// The error a call raises: its number and text.
std::pair<int32_t, QString> raised(const std::function<void()>& call)
{
    // Only pw::Error is turned into a result. Another exception type passes through and fails the
    // test.
    try {
        call();
    } catch (const pw::Error& e) {
        return {e.number(), e.description()};
    }
    // Number 0 stands for a call that raised nothing, so tests can also use it to assert success.
    return {0, {}};
}

TEST(RemoteCall, ArgumentsArriveInTheirOrderAndResultsComeBackInBothModes)
{
    CallRig rig;
    // Both modes share one provider, so its count runs on: Join, Echo and Count make it 3 in the
    // first round and 6 in the second. That is why Count is compared with 0 and not with an exact
    // value.
    for (bool viaHttp : {false, true}) {
        auto client = rig.client(viaHttp);
        const Variant joined =
            client->CallByName(u"Join"_qs, 1 | 2, {Variant(u"a"_qs), Variant(u"b"_qs), Variant(u"c"_qs)});
        EXPECT_EQ(joined.toString(), u"abc"_qs) << viaHttp;
        // An assertion and not an expectation, because the next lines index the vector.
        ASSERT_EQ(rig.provider->lastArgs.size(), 3u);
        EXPECT_EQ(rig.provider->lastArgs[0].toString(), u"a"_qs);
        EXPECT_EQ(rig.provider->lastArgs[2].toString(), u"c"_qs);
        // Kind 2 goes out as 3, so a method answers it too.
        EXPECT_EQ(client->CallByName(u"Echo"_qs, 2, {Variant(u"x"_qs)}).toString(), u"x"_qs) << viaHttp;
        EXPECT_GT(client->CallByName(u"Count"_qs, 2).toLong(), 0) << viaHttp;
        // A completed call leaves number 0 in the record and releases the client for the next one.
        EXPECT_EQ(client->Err()->Number(), 0);
        EXPECT_FALSE(client->IsBusy());
    }
}

TEST(RemoteCall, LargeValuesRoundTripOverHttp)
{
    CallRig rig;
    auto client = rig.client(true);
    QByteArray bytes(2097152, '\0');
    // A varied pattern, so that lost or shifted data changes the result: bytes 0 to 3 are 0, 16,
    // 32 and 49, from 0, 131, 262 and 393 divided by 8.
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 131) >> 3);
    EXPECT_EQ(client->CallByName(u"Echo"_qs, 2, {Variant::fromBytes(bytes)}).toBytes(), bytes);
    // A character outside ASCII, so the text must survive its encoding as well as its size:
    // 1048576 characters are 2 MiB in UTF-16 and 3 MiB in UTF-8.
    const QString text(1048576, QChar(0x4E2D));
    EXPECT_EQ(client->CallByName(u"Echo"_qs, 2, {Variant(text)}).toString(), text);
    // Qt treats a null and an empty QString as equal, so this checks that no text comes back, not
    // which of the two it is.
    EXPECT_EQ(client->CallByName(u"Echo"_qs, 2, {Variant(QString())}).toString(), QString());
}

TEST(RemoteCall, FailuresArriveWithTheirNumbers)
{
    CallRig rig;
    struct Case {
        const char* name;
        bool viaHttp;
        QString service;
        QString member;
        std::vector<Variant> args;
        // Expected twice: as the number raised to the caller and as the one kept in Err.
        int32_t number;
    };
    // The expected number depends on the wire mode as well as on the fault: the same unregistered
    // service gives -1008 over the socket and 91 over HTTP. The braced list lives as long as the
    // loop, so the reference stays valid.
    for (const Case& c : {
             Case{"provider error over HTTP", true, u"Calc"_qs, u"Fails"_qs, {Variant(int32_t(1511))}, 1511},
             Case{"unregistered service, socket", false, u"Nobody"_qs, u"Echo"_qs, {}, -1008},
             Case{"unregistered service, HTTP", true, u"Nobody"_qs, u"Echo"_qs, {}, 91},
             Case{"off the allow-list, socket", false, u"Calc"_qs, u"Hidden"_qs, {}, 438},
         }) {
        auto client = rig.client(c.viaHttp, c.service);
        // The text is kept just to explain a mismatch in the next line; the rows fix the number
        // alone.
        const auto [number, text] = raised([&] { client->CallByName(c.member, 1, c.args); });
        EXPECT_EQ(number, c.number) << c.name << " " << text.toStdString();
        EXPECT_EQ(client->Err()->Number(), c.number) << c.name;
        // The source is the client's service name. For the first row that is "Calc", although the
        // provider threw its error with "Provider" as the source.
        EXPECT_EQ(client->Err()->Source(), c.service) << c.name;
        EXPECT_FALSE(client->IsBusy()) << c.name;
    }
    // Too big a bag for a packet fails before anything is sent.
    auto client = rig.client(false);
    // Read after the loop, because the Fails row has already raised the count.
    const int before = rig.provider->calls;
    // The limit belongs to socket mode, which this client uses: 40000 bytes are refused here,
    // while LargeValuesRoundTripOverHttp passes 2 MiB over HTTP.
    EXPECT_EQ(raised([&] { client->CallByName(u"Echo"_qs, 2, {Variant::fromBytes(QByteArray(40000, 'b'))}); }).first,
              keelbase::qoWSInvokeErrParamsCannotBeSerialized);
    EXPECT_EQ(rig.provider->calls, before);
    // HEAD before the call in socket mode is a bad setting.
    auto headFirst = pw::makeRef<WebServiceClient>();
    headFirst->fInit(rig.address(), u"Calc"_qs, false, -1, true);
    // The text is compared too, because the number alone is ambiguous: a reply that times out
    // raises the same one in TransportFailuresAndTimeOuts.
    EXPECT_EQ(raised([&] { headFirst->CallByName(u"Count"_qs, 2); }),
              std::make_pair(int32_t(keelbase::qoWSInvokeErrConnectionIsOverTime), u"无效的参数设置"_qs));
}

TEST(RemoteCall, TransportFailuresAndTimeOuts)
{
    // Declared first so that it outlives the peer and the clients, which are destroyed in reverse
    // order.
    testsupport::ScopedCoreApp app;
    clienttest::ScriptedPeer silent;  // accepts and never answers
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(silent.url(), u"Calc"_qs);
    client->LetIsVIAHttp(true);
    // The peer gives no answer, so this limit is what ends the call, and it also sets how long the
    // step takes.
    client->setReplyTimeoutMs(200);
    EXPECT_EQ(raised([&] { client->CallByName(u"Count"_qs, 2); }).first, keelbase::qoWSInvokeErrConnectionIsOverTime);
    // Another thread aborts a waiting call.
    client->setReplyTimeoutMs(60000);
    // The limit of 60000 ms is far beyond the 100 ms sleep, so the abort and not a time-out ends
    // the call. The sleep gives the main thread time to enter it. The lambda holds its own
    // reference to the client, which keeps the object alive for the thread.
    std::thread other([client] {
        QThread::msleep(100);
        client->Abort();
    });
    // An abort is reported as a network error, a different number from the time-out above.
    EXPECT_EQ(raised([&] { client->CallByName(u"Count"_qs, 2); }),
              std::make_pair(int32_t(keelbase::qoWSInvokeErrNetWorkErr), u"网络错误，数据传输异常或中断。"_qs));
    // The thread must be joined before its object is destroyed, or the program terminates.
    other.join();
    EXPECT_EQ(client->Err()->Number(), keelbase::qoWSInvokeErrNetWorkErr);
    // A bad address does not open.
    auto bad = pw::makeRef<WebServiceClient>();
    // Port 70000 is above the highest possible port, 65535, so no connection can be made with it.
    bad->fInit(u"http://127.0.0.1:70000/"_qs, u"Calc"_qs);
    EXPECT_EQ(raised([&] { bad->CallByName(u"Count"_qs, 2); }).first, keelbase::qoWSInvokeErrCannotOpen);
}

TEST(RemoteCall, TheRequestsCarryTheirHeadersAndFlags)
{
    testsupport::ScopedCoreApp app;
    clienttest::ScriptedPeer peer;
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(peer.url(), u"Calc"_qs);
    // The peer has no scripted answer, so both calls below run into this limit. Their errors are
    // ignored because the test looks at what was sent.
    client->setReplyTimeoutMs(100);
    client->LetIsVIAHttp(true);
    raised([&] { client->CallByName(u"Count"_qs, 2); });
    ASSERT_EQ(peer.headers.size(), 1u);
    QStringList names;
    // Keeps the text before the first colon. The request line has no colon and so stays whole,
    // which is why it appears first in the expected list. Comparing lists checks the order of the
    // headers too.
    for (const QString& line : peer.headers[0].split(u"\r\n"_qs)) names << line.section(u':', 0, 0);
    EXPECT_EQ(names, (QStringList{u"POST / HTTP/1.1"_qs, u"Content-Type"_qs, u"WebService"_qs, u"User-Agent"_qs,
                                  u"Connection"_qs, u"IsContentCompressed"_qs, u"ContentLengthOrig"_qs,
                                  u"RequireContentCompress"_qs, u"Content-length"_qs}));
    // Socket mode: one packet of kind 2, keep-alive, compressed reply asked, payload compressed.
    peer.received.clear();
    client->LetIsVIAHttp(false);
    raised([&] { client->CallByName(u"Count"_qs, 2); });
    // Twelve bytes are the header of a compressed packet; the lines below read the first four of
    // them.
    ASSERT_GE(peer.received.size(), 12);
    // The length is given because the expected bytes contain zeros, at which a plain C string
    // would end.
    EXPECT_EQ(peer.received.left(3), QByteArray("\0\0\2", 3));
    // Exact equality with 7 also shows that no other flag is set. The cast avoids a sign on the
    // byte.
    EXPECT_EQ(uint8_t(peer.received[3]), 1 | 2 | 4);
}

TEST(RemoteCall, ASecondCallDuringACallIsRefusedAndTheFirstCompletes)
{
    CallRig rig;
    auto client = rig.client(true);
    int32_t refused = 0;
    // Calls the same client again from inside the provider, while the outer Count still waits for
    // its reply. Had the hook not run, refused would stay 0 and the check below would fail.
    rig.provider->onCount = [&] { refused = raised([&] { client->CallByName(u"Echo"_qs, 2, {Variant(1)}); }).first; };
    EXPECT_GT(client->CallByName(u"Count"_qs, 2).toLong(), 0);
    EXPECT_EQ(refused, keelbase::qoWSInvokeErrIsBusy);
    EXPECT_EQ(client->Err()->Number(), 0) << "the refusal leaves the running call's record alone";
    EXPECT_FALSE(client->IsBusy());
}

TEST(RemoteCall, AHookedCallReachesTheProviderAndLeavesItsErrorInErr)
{
    CallRig rig;
    auto client = pw::makeRef<WebServiceClient>();
    // The last argument asks for the invoker. A client made with the defaults has none, as
    // LibMakesAClientWithItsDefaults checks.
    client->fInit(rig.address(), u"Calc"_qs, false, -1, false, 1, true);
    client->LetIsVIAHttp(true);
    ASSERT_TRUE(client->Invoker());
    EXPECT_EQ(
        pw::invoke(client->Invoker(), u"Echo"_qs, pw::kMethod | pw::kPropertyGet, {Variant(u"hooked"_qs)}).toString(),
        u"hooked"_qs);
    const auto [number, text] =
        raised([&] { pw::invoke(client->Invoker(), u"Fails"_qs, pw::kMethod, {Variant(int32_t(1700))}); });
    // Through the invoker the caller gets this one general number, and the provider's own 1700 is
    // found in Err. The cast is needed because the literal does not fit a signed 32-bit value; it
    // becomes -2147352567.
    EXPECT_EQ(number, int32_t(0x80020009u)) << text.toStdString();
    EXPECT_EQ(client->Err()->Number(), 1700);
    EXPECT_FALSE(client->IsBusy());
}

TEST(RemoteCall, LibMakesAClientWithItsDefaults)
{
    CallRig rig;
    auto lib = pw::makeRef<keelbase::Lib>();
    pw::Ref<WebServiceClient> client = lib->NewWebServiceClient(rig.address(), u"Calc"_qs);
    EXPECT_EQ(client->serverAddress(), rig.address());
    EXPECT_EQ(client->ConnectionMode(), keelbase::qoHTTPConnectionKeepAlive);
    EXPECT_FALSE(client->Invoker());
    EXPECT_FALSE(client->IsVIAHttp());
    EXPECT_EQ(client->TotalToSend(), -1);
    EXPECT_FALSE(client->IsSending());
    // Compares the pointers: both accessors must give the same object, not equal copies.
    EXPECT_EQ(client->LastErr().get(), client->Err().get());
    // Calls the client itself by name. The first two arguments are the member and the kind and the
    // rest go on to Echo, so 41 comes back and passes the check against 40.
    EXPECT_GT(pw::invoke(pw::Ref<pw::Object>(client), u"CallByName"_qs, pw::kMethod,
                         {Variant(u"Echo"_qs), Variant(int32_t(2)), Variant(int32_t(41))})
                  .toLong(),
              40);
}

// A provider that grants control (or refuses it) and keeps the client it is given.
class Granting : public Provider, public keelbase::IWebServiceProvider {
public:
    // Must be set before the asker applies, since RequestControl reads it once for each request.
    bool refuse = false;
    // Holding the reference is what lets the provider call back after RequestControl has returned.
    pw::Ref<WebServiceClient> held;
    QString serviceRef;
    void LetRemoteHost(const QString&) override {}
    void LetRemoteHostIP(const QString&) override {}
    void LetRemotePort(int32_t) override {}
    // The answer goes back through forbidden. The client and the name are stored even when control
    // is refused, so held alone does not prove a grant.
    void RequestControl(const pw::Ref<pw::Object>& client, const QString& ref, bool& forbidden) override
    {
        forbidden = refuse;
        // Arrives as a plain object and is cast, because the test needs the client's own members
        // such as CallByName.
        held = pw::refCast<WebServiceClient>(client);
        serviceRef = ref;
    }
};

TEST(RemoteCall, ControlIsHandedOverAndTheProviderCallsTheAskerOverTheSameConnection)
{
    for (bool viaHttp : {false, true}) {
        CallRig rig;
        auto granting = pw::makeRef<Granting>();
        auto asker = pw::makeRef<Provider>();
        namespace h = keelbase::modFuncsForHttp;
        // Both ends live in this process and share one registry, so they need different names:
        // "Host" receives the request and "Asker" is what it calls back.
        h::AddWebService(granting, Variant(u"Host"_qs), {{u"Echo"_qs}});
        h::AddWebService(asker, Variant(u"Asker"_qs), {{u"Echo"_qs}});
        auto client = rig.client(viaHttp, u"Host"_qs);
        EXPECT_TRUE(client->ApplyControl(u"Asker"_qs)) << viaHttp;
        ASSERT_TRUE(granting->held) << viaHttp;
        EXPECT_EQ(granting->serviceRef, u"Asker"_qs);
        // ApplyControl may return before the handed-over client is ready, so the test waits for it
        // instead of calling at once.
        EXPECT_TRUE(testsupport::waitFor([&] { return granting->held->IsApplicable(); })) << viaHttp;
        // The wire mode is set on the held client too, since it is an object separate from the one
        // that asked.
        granting->held->LetIsVIAHttp(viaHttp);
        EXPECT_EQ(granting->held->CallByName(u"Echo"_qs, 2, {Variant(u"back"_qs)}).toString(), u"back"_qs) << viaHttp;
        // The granting provider has an Echo of its own that would give the same text. The count
        // shows that the asker answered.
        EXPECT_EQ(asker->calls, 1) << viaHttp;
        // Off the asker's allow-list.
        EXPECT_EQ(raised([&] { granting->held->CallByName(u"Count"_qs, 2); }).first, 438) << viaHttp;
        // Removed inside the loop because the next round registers the same names again.
        h::RemoveWebService(u"Host"_qs);
        h::RemoveWebService(u"Asker"_qs);
    }
}

TEST(RemoteCall, ControlRefusedOrWithoutTheInterface)
{
    struct Case {
        const char* name;
        bool viaHttp;
        // Chooses between Granting, which implements the interface, and a plain Provider, which
        // does not.
        bool peerFacing;
        int32_t number;
        int32_t mode;
    };
    for (const Case& c :
         {Case{"refused, socket", false, true, -1014, 1}, Case{"refused, HTTP", true, true, 404, 1},
          Case{"no interface, socket", false, false, -1013, 1}, Case{"no interface, HTTP", true, false, 91, 1},
          Case{"mode 0", false, true, keelbase::qoWSInvokeErrConnectionIsOverTime, 0}}) {
        CallRig rig;
        auto granting = pw::makeRef<Granting>();
        // Set for the mode 0 row as well. Its expected number differs from that of a refusal,
        // which shows that the mode stops the request first.
        granting->refuse = true;
        // Both branches are converted to the base reference because a conditional expression needs
        // one type.
        keelbase::modFuncsForHttp::AddWebService(
            c.peerFacing ? pw::Ref<pw::Object>(granting) : pw::Ref<pw::Object>(pw::makeRef<Provider>()),
            Variant(u"Host"_qs), {{u"Echo"_qs}});
        auto client = rig.client(c.viaHttp, u"Host"_qs);
        client->LetConnectionMode(c.mode);
        EXPECT_EQ(raised([&] { client->ApplyControl(u"Asker"_qs); }).first, c.number) << c.name;
        keelbase::modFuncsForHttp::RemoveWebService(u"Host"_qs);
    }
}

TEST(RemoteCall, TheDotAddressCallsInProcess)
{
    testsupport::ScopedCoreApp app;
    auto provider = pw::makeRef<Provider>();
    keelbase::modFuncsForHttp::AddWebService(provider, Variant(u"Local"_qs), {{u"Join"_qs}});
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(u"."_qs, u"Local"_qs);
    // Join concatenates texts, so the numbers 1, 2 and 3 give "123" and not a sum.
    EXPECT_EQ(client->CallByName(u"Join"_qs, 1 | 2, {Variant(1), Variant(2), Variant(3)}).toString(), u"123"_qs);
    EXPECT_FALSE(client->fXMLHttp()) << "no transport for an in-process call";
    keelbase::modFuncsForHttp::RemoveWebService(u"Local"_qs);
    // The provider object is still alive, but the client can no longer reach it once its name is
    // gone. The number is the one an unregistered service gives over HTTP.
    EXPECT_EQ(raised([&] { client->CallByName(u"Join"_qs, 1); }).first, 91);
}

TEST(RemoteCall, AnAsynchronousCallRecordsItsFailureWithoutRaising)
{
    CallRig rig;
    auto client = pw::makeRef<WebServiceClient>();
    // The third argument makes the client asynchronous.
    client->fInit(rig.address(), u"Calc"_qs, true);
    client->LetIsVIAHttp(true);
    // Zero means that nothing was thrown, so a caller of such a client has to look in Err.
    EXPECT_EQ(raised([&] { client->CallByName(u"Fails"_qs, 1, {Variant(int32_t(1600))}); }).first, 0);
    // Read straight after the call without a wait, so the outcome must already be recorded when
    // the call returns.
    EXPECT_EQ(client->Err()->Number(), 1600);
}

}  // namespace
