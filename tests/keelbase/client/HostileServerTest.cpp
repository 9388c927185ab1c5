// The remote-call client against scripted servers that misbehave: each
// case ends in a clear error, never a hang.

#include "ClientPeers.h"

#include "keelbase/client/WebServiceClient.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

namespace {

using keelbase::WebServiceClient;

int32_t raisedNumberOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const pw::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(HostileServer, EachMisbehaviourEndsInAClearError)
{
    testsupport::ScopedCoreApp app;
    struct Case {
        const char* name;
        QByteArray reply;
        bool closeAfter;
        int32_t number;
    };
    QByteArray endless = "HTTP/1.0 200 OK\r\n";
    while (endless.size() < 70 * 1024) endless += "X-Filler: yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy\r\n";
    for (const Case& c : {
             Case{"header lines without end", endless, false, keelbase::qoWSInvokeErrWrongHTTPState},
             Case{"announces 1,000 bytes, sends 10 and closes",
                  "HTTP/1.0 200 OK\r\nContent-Length: 1000\r\n\r\n0123456789", true, keelbase::qoWSInvokeErrNetWorkErr},
             Case{"a body without a length", "HTTP/1.0 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
                  false, keelbase::qoWSInvokeErrReturnNullData},
             Case{"a length past the body cap", "HTTP/1.0 200 OK\r\nContent-Length: 99999999\r\n\r\nxx", false,
                  keelbase::qoWSInvokeErrWrongHTTPState},
             Case{"a status other than 200", "HTTP/1.0 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n", false,
                  keelbase::qoWSInvokeErrWrongHTTPState},
         }) {
        clienttest::ScriptedPeer peer;
        peer.answer = [&](const QString&, const QByteArray&) { return c.reply; };
        peer.closeAfterAnswer = c.closeAfter;
        auto client = pw::makeRef<WebServiceClient>();
        client->fInit(peer.url(), u"Calc"_qs);
        client->LetIsVIAHttp(true);
        client->setReplyTimeoutMs(5000);
        EXPECT_EQ(raisedNumberOf([&] { client->CallByName(u"Count"_qs, 2); }), c.number) << c.name;
        EXPECT_FALSE(client->IsBusy()) << c.name;
    }
}

TEST(HostileServer, EndlessRedirectionsOfTheHeadStepEnd)
{
    testsupport::ScopedCoreApp app;
    clienttest::ScriptedPeer peer;
    peer.answer = [&](const QString&, const QByteArray&) {
        return clienttest::plainReply({}, "NewUrl: " + peer.url().toUtf8() + "\r\n");
    };
    auto client = pw::makeRef<WebServiceClient>();
    client->fInit(peer.url(), u"Calc"_qs, false, -1, true);
    client->LetIsVIAHttp(true);
    EXPECT_EQ(raisedNumberOf([&] { client->CallByName(u"Count"_qs, 2); }), keelbase::qoWSInvokeErrWrongHTTPState);
    EXPECT_EQ(peer.requests, WebServiceClient::kMaxRedirections + 1);
}

}  // namespace
