// The remote-call client against scripted servers that misbehave: each
// case ends in a clear error, never a hang.

#include "ClientPeers.h"

#include "keelbase/client/WebServiceClient.h"
#include "keelbase/serial/PropBag2.h"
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

namespace {

// A reply whose code is no number is not one of ours: invalid data, not a type error.
TEST(HostileServer, AReplyCodeOfTheWrongTypeIsInvalidData)
{
    auto content = pw::makeRef<keelbase::HTTPContent>();
    content->WriteValue(pw::Variant(u"not a number"_qs));
    content->WriteValue(pw::Variant(u"x"_qs));
    const QByteArray body = content->Details()->toBytes(QString::fromUtf16(keelbase::kFixedBoundaryId));
    const auto http = WebServiceClient::decodeHttpReply(body, QString(), std::make_shared<keelbase::SerialAllowList>());
    EXPECT_EQ(http.number, keelbase::qoWSInvokeErrReturnInvalidData);
    auto bag = pw::makeRef<keelbase::PropBag2>();
    pw::Variant text(u"not a number"_qs);
    bag->WriteProperty(u"0"_qs, text);
    const keelbase::SerialAllowList none;
    EXPECT_EQ(WebServiceClient::decodeSocketReply(bag->fArgsToBinary().toBytes(), &none).number,
              keelbase::qoWSInvokeErrReturnInvalidData);
}

}  // namespace
