// The own HTTP client against scripted loopback peers and the embedded
// server: its wire form, kept connections, every failure status, the
// reply time-out, stray replies and the ready-state bridge.

#include "ClientPeers.h"

#include "keelbase/client/pXMLHTTP.h"
#include "keelbase/server/NetHost.h"
#include "platform/Binding.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace {

using clienttest::plainReply;
using clienttest::ScriptedPeer;
using keelbase::pXMLHTTP;
using pw::Ref;

// The events a client raised, by name, in order.
struct EventLog {
    QStringList names;
    std::vector<pw::Args> args;
    explicit EventLog(pXMLHTTP& client)
    {
        // The handler captures this, so the log has to stay where it was built and must not be
        // copied or moved.
        client.eventSource().connect([this](const QString& name, pw::Args& a) {
            names << name;
            args.push_back(a);
        });
    }
};

// A port that nothing listens on.
int refusedPort()
{
    // Port 0 makes the system pick a free port. The probe closes on return, so a connection tried
    // soon afterwards is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

TEST(ClientEngine, AGetWithoutBodySendsTheCompressedHeaderBlockAndNothingMore)
{
    testsupport::ScopedCoreApp app;
    ScriptedPeer peer;
    peer.answer = [](const QString&, const QByteArray&) { return plainReply("hi"); };
    auto client = pw::makeRef<pXMLHTTP>();
    struct Case {
        const char* path;
        QString requestLine;
    };
    // chopped(1) takes the last character off the peer's URL so that the path can be put in its
    // place. The first case leaves the path out altogether, and the client still has to ask for
    // "/".
    for (const Case& c : {Case{"", u"GET / HTTP/1.1"_qs}, Case{"/a/b.txt?x=1", u"GET /a/b.txt?x=1 HTTP/1.1"_qs}}) {
        client->fReset();
        peer.received.clear();
        ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url().chopped(1) + QString::fromLatin1(c.path), false));
        client->SetRequestHeader(u"X-One"_qs, u"1"_qs);
        EXPECT_TRUE(client->Send());
        EXPECT_EQ(client->ReadyState(), 4);
        EXPECT_EQ(client->Status(), 200);
        EXPECT_EQ(client->ResponseText(), u"hi"_qs);
        ASSERT_FALSE(peer.headers.empty());
        // The header as the peer decoded it: the client adds Content-length after the caller's own
        // header, and does so even when there is no body.
        EXPECT_EQ(peer.headers.back(), c.requestLine + u"\r\nX-One: 1\r\nContent-length: 0"_qs);
        EXPECT_EQ(peer.received[0], '\0');
        EXPECT_TRUE(peer.received.endsWith("\r\n\r\n"));
        // The length worked out from the request must equal what arrived, so a stray CrLf after an
        // empty body would fail here.
        EXPECT_EQ(clienttest::requestLength(peer.received), peer.received.size()) << "bytes after the header";
    }
}

TEST(ClientEngine, APostCarriesItsBodyAndCrLfAndBeginSendCountsThem)
{
    testsupport::ScopedCoreApp app;
    ScriptedPeer peer;
    peer.answer = [](const QString&, const QByteArray&) { return plainReply("ok"); };
    auto client = pw::makeRef<pXMLHTTP>();
    EventLog log(*client);
    ASSERT_TRUE(client->OpenIt(pXMLHTTP::kPost, peer.url(), false));
    EXPECT_TRUE(client->Send(pw::Variant::fromBytes("abc")));
    EXPECT_EQ(client->Status(), 200);
    const QByteArray sent = peer.received;
    ASSERT_TRUE(sent.endsWith("\r\n\r\nabc\r\n"));
    // Solves for the compressed header's length n: 5 bytes stand before it, then come 4 for the
    // blank line, 3 for "abc" and 2 for the closing CrLf. A request of 74 bytes thus gives n = 60.
    const qsizetype n = sent.size() - 5 - 4 - 3 - 2;
    bool compressed = false;
    EXPECT_TRUE(keelbase::http::readHeaderBlock(sent.left(5 + n), compressed).has_value());
    EXPECT_TRUE(compressed);
    // names and args grow together in this test, so the position of a name also finds its
    // arguments.
    const qsizetype at = log.names.indexOf(u"BeginSend"_qs);
    ASSERT_GE(at, 0);
    EXPECT_EQ(log.args[size_t(at)][0].toLong(), 5 + n + 4 + 3 + 2);
    // The CrLf after the body is sent and is part of the BeginSend total, but Content-length
    // leaves it out.
    EXPECT_TRUE(peer.headers.back().endsWith(u"\r\nContent-length: 3"_qs));
    // A body-only send writes the bytes exactly.
    client->fReset();
    peer.received.clear();
    // Opened asynchronously, so Send() does not wait for a reply to bytes that carry no request
    // header; the test waits for their arrival itself.
    ASSERT_TRUE(client->OpenIt(pXMLHTTP::kPost, peer.url(), true));
    EXPECT_TRUE(client->Send(pw::Variant::fromBytes("packet"), true));
    EXPECT_TRUE(testsupport::waitFor([&] { return peer.received.size() >= 6; }));
    EXPECT_EQ(peer.received, QByteArray("packet"));
}

TEST(ClientEngine, TheSameAuthorityKeepsItsConnectionAndAnotherReconnects)
{
    testsupport::ScopedCoreApp app;
    ScriptedPeer first, second;
    for (ScriptedPeer* p : {&first, &second})
        p->answer = [](const QString&, const QByteArray&) { return plainReply("k", "Connection: Keep-Alive\r\n"); };
    auto client = pw::makeRef<pXMLHTTP>();
    EventLog log(*client);
    // One client serves all the fetches, and fReset() between them must leave the connection open
    // for the reuse checks to hold. The log is emptied after it, so names covers the current
    // request.
    const auto fetch = [&](const QString& url) {
        client->fReset();
        log.names.clear();
        EXPECT_TRUE(client->OpenIt(pXMLHTTP::kGet, url, false));
        client->SetRequestHeader(u"Connection"_qs, u"Keep-Alive"_qs);
        EXPECT_TRUE(client->Send());
        EXPECT_EQ(client->Status(), 200) << url.toStdString();
    };
    fetch(first.url());
    EXPECT_EQ(log.names.mid(0, 2), (QStringList{u"Connecting"_qs, u"Connected"_qs}));
    fetch(first.url(u"/again"_qs));
    EXPECT_FALSE(log.names.contains(u"Connecting"_qs));
    // A reused connection still raises Connected, so a listener may rely on that event for every
    // request; what is absent is Connecting.
    EXPECT_EQ(log.names.value(0), u"Connected"_qs);
    EXPECT_EQ(first.accepts, 1);
    // The second peer listens on another port, and a different port is enough to make a different
    // authority.
    fetch(second.url());
    EXPECT_TRUE(log.names.contains(u"Connecting"_qs));
    EXPECT_EQ(second.accepts, 1);
    // The progress events in their order (ReceiveComplete only for a body
    // that came in more than one arrival).
    log.names.removeAll(u"ReceiveComplete"_qs);
    EXPECT_EQ(log.names, (QStringList{u"Connecting"_qs, u"Connected"_qs, u"BeginSend"_qs, u"Sending"_qs,
                                      u"SendComplete"_qs, u"BeginReceive"_qs, u"Receiving"_qs}));
}

TEST(ClientEngine, EveryFailureEndsWithItsStatus)
{
    testsupport::ScopedCoreApp app;
    struct Case {
        const char* name;
        int32_t status;
    };
    // Refused.
    {
        auto client = pw::makeRef<pXMLHTTP>();
        ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, u"http://127.0.0.1:"_qs + QString::number(refusedPort()), false));
        EXPECT_EQ(client->Status(), 0) << "before ReadyState 4";
        // Send() answers true even though the connection fails. The failure shows in Status(),
        // which stays 0 until ReadyState reaches 4.
        EXPECT_TRUE(client->Send());
        EXPECT_EQ(client->ReadyState(), 4);
        EXPECT_EQ(client->Status(), keelbase::kStatusCannotConnect);
        EXPECT_EQ(client->StatusText(), u"Cann't connect to remote host"_qs);
    }
    // A time-out of 0 fires in the first pass of the connect wait.
    {
        ScriptedPeer peer;
        auto client = pw::makeRef<pXMLHTTP>();
        // The last argument is the connect time-out. The peer is listening and could be reached,
        // so the status below comes from the time-out and not from a refusal.
        ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), false, 0));
        EXPECT_TRUE(client->Send());
        EXPECT_EQ(client->Status(), keelbase::kStatusOverTime);
        EXPECT_FALSE(client->IsConnected());
    }
    // The peer closes after connecting.
    {
        ScriptedPeer peer;
        peer.closeOnAccept = true;
        auto client = pw::makeRef<pXMLHTTP>();
        ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), false));
        EXPECT_TRUE(client->Send());
        EXPECT_EQ(client->Status(), keelbase::kStatusErrorOccurred);
    }
    // Nobody answers: the reply time-out closes the connection.
    {
        ScriptedPeer peer;
        auto client = pw::makeRef<pXMLHTTP>();
        // This limit covers the wait for a reply after connecting, unlike the time-out given to
        // OpenIt(). A short value keeps the test quick.
        client->setReplyTimeoutMs(200);
        ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), false));
        EXPECT_TRUE(client->Send());
        EXPECT_EQ(client->Status(), keelbase::kStatusOverTime);
        EXPECT_EQ(client->StatusText(), u"Connection is over time"_qs);
        EXPECT_FALSE(client->IsConnected());
        // The client's side is closed at once, but the peer learns of it through its own socket
        // events, so this needs a wait.
        EXPECT_TRUE(testsupport::waitFor([&] {
            return peer.sockets.size() == 1 && peer.sockets[0] &&
                   peer.sockets[0]->state() != QAbstractSocket::ConnectedState;
        }));
    }
    // A port outside 1-65535 opens nothing.
    {
        auto client = pw::makeRef<pXMLHTTP>();
        // The port is checked while opening: 70000 makes OpenIt() answer false and ReadyState
        // stays 0, so there is no request to send.
        EXPECT_FALSE(client->OpenIt(pXMLHTTP::kGet, u"http://127.0.0.1:70000/"_qs, false));
        EXPECT_EQ(client->ReadyState(), 0);
    }
}

TEST(ClientEngine, AbortEndsTheWaitAndLeavesReadyStateZero)
{
    testsupport::ScopedCoreApp app;
    ScriptedPeer peer;  // answers nothing
    auto client = pw::makeRef<pXMLHTTP>();
    ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), false));
    // The lambda holds its own reference to the client. The pause gives Send() on the main thread
    // time to enter its wait, so that Abort() has something to end.
    std::thread other([client] {
        QThread::msleep(100);
        client->Abort();
    });
    EXPECT_TRUE(client->Send());
    // Joined before the checks, so Abort() has finished on the other thread when the state is
    // read.
    other.join();
    EXPECT_EQ(client->ReadyState(), 0);
    EXPECT_TRUE(client->IsAborted());
    // The next request reconnects and works.
    peer.answer = [](const QString&, const QByteArray&) { return plainReply("again"); };
    // No fReset() is needed after an abort. The second accept checked below shows that the aborted
    // connection was not used again.
    ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), false));
    EXPECT_TRUE(client->Send());
    EXPECT_EQ(client->ResponseText(), u"again"_qs);
    EXPECT_EQ(peer.accepts, 2);
}

TEST(ClientEngine, AReplyNobodyAskedForClosesTheConnectionAndReachesNoRequest)
{
    testsupport::ScopedCoreApp app;
    ScriptedPeer peer;
    int n = 0;
    // The first answer carries a second reply behind it.
    peer.answer = [&](const QString&, const QByteArray&) {
        ++n;
        const QByteArray alive = "Connection: Keep-Alive\r\n";
        // Both replies leave in one answer, so "stray" lies behind "first" on a connection that
        // both sides agreed to keep.
        return n == 1 ? plainReply("first", alive) + plainReply("stray", alive)
                      : plainReply("own" + QByteArray::number(n), alive);
    };
    auto client = pw::makeRef<pXMLHTTP>();
    ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), false));
    client->SetRequestHeader(u"Connection"_qs, u"Keep-Alive"_qs);
    EXPECT_TRUE(client->Send());
    EXPECT_EQ(client->ResponseText(), u"first"_qs);
    // Lets pending events run, so the stray reply is dealt with before the next request is opened.
    testsupport::settle();
    client->fReset();
    ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), false));
    client->SetRequestHeader(u"Connection"_qs, u"Keep-Alive"_qs);
    EXPECT_TRUE(client->Send());
    // The second request makes n equal 2, hence "own2". Had the leftover reply been handed on, the
    // text would be "stray".
    EXPECT_EQ(client->ResponseText(), u"own2"_qs);
    // Keep-Alive alone would leave this at 1; the second accept proves that the stray reply cost
    // the connection.
    EXPECT_EQ(peer.accepts, 2);
}

// Records the states a handler object is given.
class StateRecorder : public keelbase::IReadyStateHandler {
public:
    std::vector<int32_t> states;
    void OnReadyStateChange(int32_t& state) override { states.push_back(state); }
};

TEST(ClientEngine, AHandlerObjectGetsEachStateOnce)
{
    testsupport::ScopedCoreApp app;
    ScriptedPeer peer;
    peer.answer = [](const QString&, const QByteArray&) { return plainReply("x"); };
    auto recorder = pw::makeRef<StateRecorder>();
    auto client = pw::makeRef<pXMLHTTP>();
    client->LetOnReadyStatechange(recorder);
    ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), false));
    EXPECT_TRUE(client->Send());
    // Compares the whole list, so a state that is repeated, left out or out of order fails the
    // test.
    EXPECT_EQ(recorder->states, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_TRUE(client->listener()->Loaded());
}

// The target of a handler delegate: counts its runs and what the listener said then.
class DelegateTarget : public virtual pw::Object {
public:
    int runs = 0;
    // Starts as true, so the false the test expects can only have been set by a run of Ran().
    bool loadedWhenRun = true;
    pw::Ref<keelbase::pXMLHTTPEventListener> listener;
    void Ran()
    {
        ++runs;
        loadedWhenRun = listener->Loaded();
    }
    const pw::MemberTable* memberTable() const override
    {
        using pw::bind::member;
        // The table makes Ran findable by name, which InitByName() below depends on. It is static
        // because it is the same for every instance and its address is handed out.
        static const pw::MemberTable table = pw::MemberTable().method("Ran", member(&DelegateTarget::Ran), 1);
        return &table;
    }
};

TEST(ClientEngine, TheHandlerDelegateRunsOnceAtFourBeforeLoaded)
{
    testsupport::ScopedCoreApp app;
    ScriptedPeer peer;
    peer.answer = [](const QString&, const QByteArray&) { return plainReply("x"); };
    auto client = pw::makeRef<pXMLHTTP>();
    auto target = pw::makeRef<DelegateTarget>();
    // The target needs the client's own listener, so that Ran() can ask for Loaded() at the moment
    // the delegate runs.
    target->listener = client->listener();
    auto delegate = pw::makeRef<keelbase::pInvoke>();
    pw::Variant none = keelbase::noArguments();
    delegate->InitByName(target, u"Ran"_qs, pw::kMethod, none);
    client->AddHandler(delegate);
    ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), false));
    EXPECT_TRUE(client->Send());
    EXPECT_EQ(target->runs, 1);
    // Loaded() is still false inside the delegate and true once Send() has returned, so a handler
    // must not wait for it.
    EXPECT_FALSE(target->loadedWhenRun);
    EXPECT_TRUE(client->listener()->Loaded());
}

TEST(ClientEngine, AnAsynchronousRequestNobodyHoldsEndsAfterItsReply)
{
    testsupport::ScopedCoreApp app;
    ScriptedPeer peer;
    peer.answer = [](const QString&, const QByteArray&) { return plainReply("late"); };
    // Made outside the inner block so that the states can be read after the client has gone.
    auto recorder = pw::makeRef<StateRecorder>();
    pw::WeakRef<pXMLHTTP> weak;
    {
        auto client = pw::makeRef<pXMLHTTP>();
        weak = client;
        client->LetOnReadyStatechange(recorder);
        ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, peer.url(), true));
        EXPECT_TRUE(client->Send());
        // An Index of 0 or more shows that the client has a place in the registry while its
        // request is under way.
        EXPECT_GE(client->Index(), 0);
    }
    EXPECT_TRUE(weak.lock()) << "the client registry holds it";
    // The lock is a temporary that ends with each check, so the test does not keep the client
    // alive. The wait succeeds once the registry lets go after the reply.
    EXPECT_TRUE(testsupport::waitFor([&] { return !weak.lock(); }));
    EXPECT_EQ(recorder->states.back(), 4);
}

TEST(ClientEngine, TheEmbeddedServerAnswersAndACompressedReplyIsInflated)
{
    testsupport::EngineRig rig(true);
    {
        QFile file(rig.home.filePath(u"page.txt"_qs));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(5000, 'p'));
    }
    rig.server->LetPort(0);
    rig.server->Start();
    const QString url =
        u"http://127.0.0.1:"_qs + QString::number(rig.server->fListener()->LocalPort()) + u"/page.txt"_qs;
    auto client = pw::makeRef<pXMLHTTP>();
    // Both passes expect the same 5000 bytes from ResponseBody(), so a caller need not know
    // whether the reply travelled compressed.
    for (bool compress : {false, true}) {
        client->fReset();
        ASSERT_TRUE(client->OpenIt(pXMLHTTP::kGet, url, false));
        if (compress) client->SetRequestHeader(u"RequireContentCompress"_qs, u"1"_qs);
        EventLog log(*client);
        EXPECT_TRUE(client->Send());
        EXPECT_EQ(client->Status(), 200) << compress << log.names.join(u',').toStdString();
        EXPECT_EQ(client->ResponseBody().toBytes(), QByteArray(5000, 'p')) << compress;
    }
}

}  // namespace

namespace {

// Sends one kept-alive GET and answers the reply's text.
QString keptGet(pXMLHTTP& client, const QString& url)
{
    client.fReset();
    // This text equals none of the replies the tests expect, so a failed open shows up in the
    // caller's comparison.
    if (!client.OpenIt(pXMLHTTP::kGet, url, false)) return u"<not opened>"_qs;
    client.SetRequestHeader(u"Connection"_qs, u"Keep-Alive"_qs);
    client.Send();
    return client.ResponseText();
}

}  // namespace

TEST(ClientEngine, RebirthAndCloneShareTheConnectionUntilTheLastSharerEnds)
{
    testsupport::ScopedCoreApp app;
    ScriptedPeer peer;
    int n = 0;
    peer.answer = [&](const QString&, const QByteArray&) {
        // The counter is put into the text, so "r3" proves that this was the third request to
        // reach the peer and not an older reply shown again.
        return plainReply("r" + QByteArray::number(++n), "Connection: Keep-Alive\r\n");
    };
    keelbase::NetHost& host = keelbase::NetHost::current();
    auto a = pw::makeRef<pXMLHTTP>();
    // One is added for the socket that a already took. If the pool started with 10, the count is 9
    // now and freeBefore is 10; b brings it to 8, its Rebirth() back to 9, and the end of the last
    // sharer to 10.
    const int32_t freeBefore = host.GetFreeCount() + 1;  // the pool is made with the first client
    EXPECT_EQ(keptGet(*a, peer.url()), u"r1"_qs);
    auto b = pw::makeRef<pXMLHTTP>();
    EXPECT_EQ(host.GetFreeCount(), freeBefore - 2);
    b->Rebirth(a);
    // b's own socket went back; it shows a's request and reply.
    EXPECT_EQ(host.GetFreeCount(), freeBefore - 1);
    EXPECT_EQ(b->fSckData(), a->fSckData());
    EXPECT_EQ(b->ReadyState(), 4);
    EXPECT_EQ(b->Status(), 200);
    EXPECT_EQ(b->ResponseText(), u"r1"_qs);
    Ref<pXMLHTTP> c = a->Clone();
    // The clone joins the shared connection and takes no socket from the pool, so the count does
    // not move.
    EXPECT_EQ(host.GetFreeCount(), freeBefore - 1);
    EXPECT_EQ(c->ResponseText(), u"r1"_qs);
    // The first sharer ends: the others go on over the same connection.
    a = nullptr;
    // Ending a must not return the socket while b and c still share it; the count rises only when
    // c ends.
    EXPECT_EQ(host.GetFreeCount(), freeBefore - 1);
    EXPECT_EQ(keptGet(*b, peer.url()), u"r2"_qs);
    b = nullptr;
    EXPECT_EQ(keptGet(*c, peer.url()), u"r3"_qs);
    // One accept for all three requests shows that they went over the same connection, whichever
    // sharer sent them.
    EXPECT_EQ(peer.accepts, 1);
    c = nullptr;
    EXPECT_EQ(host.GetFreeCount(), freeBefore);
    // An empty record changes nothing.
    auto d = pw::makeRef<pXMLHTTP>();
    d->Rebirth(nullptr);
    EXPECT_EQ(d->ReadyState(), 0);
    // With nothing to take over, d keeps the socket data it was made with and can still be used.
    EXPECT_TRUE(d->fSckData());
}
