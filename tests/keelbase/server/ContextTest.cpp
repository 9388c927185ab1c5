// The thread's HTTP context: the server registry with its ten slots, the
// look-ups by position and name, the totals and the MIME rule; a server's
// lists reached by name through its member table.

#include "ServerTestSupport.h"

#include "keelbase/core/HTTPContext.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "platform/Dispatch.h"

#include <gtest/gtest.h>

namespace {

using keelbase::HTTPContext;
using keelbase::HTTPServer;
using pw::Ref;
using pw::Variant;

// The context hands servers back as plain objects; this cast is what lets the tests reach a
// server's slot and port.
Ref<HTTPServer> serverOf(const Ref<pw::Object>& o) { return pw::refCast<HTTPServer>(o); }

// The context belongs to its thread, so the tests that count servers each run on a new thread and
// start from an empty registry. A server has two separate numbers: its slot, which is reused, and
// its position in the list, which follows the order of adding.
TEST(HTTPContext, TenSlotsAndAFreedSlotIsTakenAgain)
{
    testsupport::onFreshThread([] {
        Ref<HTTPContext> context = keelbase::staticInstance<HTTPContext>();
        EXPECT_EQ(context->GetServerCount(), 0);
        EXPECT_EQ(context->IndexOfServer(Variant(int32_t(0))), -1);
        for (int i = 0; i < 10; ++i) {
            Ref<HTTPServer> s = serverOf(context->AddHTTPServer(u"S"_qs + QString::number(i)));
            ASSERT_TRUE(s);
            EXPECT_EQ(s->fSlot(), i);
            EXPECT_EQ(s->Port(), 80);
        }
        // With ten slots taken the call raises nothing and answers an empty reference, so a caller
        // has to test the result.
        EXPECT_FALSE(context->AddHTTPServer(u"Eleventh"_qs));
        // Removing S0 frees slot 0 and moves S1 to S9 up to positions 0 to 8. The next server
        // therefore gets slot 0 but position 9, and the look-ups below must use 9.
        context->RemoveServer(Variant(int32_t(0)));
        Ref<HTTPServer> again = serverOf(context->AddHTTPServer(u"Again"_qs, Variant(int32_t(8080))));
        ASSERT_TRUE(again);
        EXPECT_EQ(again->fSlot(), 0);
        EXPECT_EQ(again->Port(), 8080);
        EXPECT_EQ(context->IndexOfServer(Variant(u"AGAIN"_qs)), 9);
        EXPECT_EQ(context->GetServerNames().array().get(9).toString(), u"Again"_qs);
        EXPECT_EQ(context->GetServers().array().size(), 10);
        EXPECT_EQ(context->GetServer(Variant(int16_t(9))).get(), static_cast<pw::Object*>(again.get()));
    });
}

TEST(HTTPContext, LookUpsByPositionAndName)
{
    testsupport::onFreshThread([] {
        Ref<HTTPContext> context = keelbase::staticInstance<HTTPContext>();
        context->AddHTTPServer(u"Main"_qs);
        context->AddHTTPServer(u"Other"_qs);
        struct Case {
            Variant index;
            int32_t at;
        };
        // Integers of either width are positions and strings are names compared without regard to
        // case. Position 2 equals the count and is already outside. The double 1.0 answers -1
        // although 1 is a valid position, because the variant's type decides and not its value.
        for (const Case& c :
             {Case{Variant(int32_t(1)), 1}, Case{Variant(int16_t(0)), 0}, Case{Variant(int32_t(2)), -1},
              Case{Variant(int32_t(-1)), -1}, Case{Variant(u"MAIN"_qs), 0}, Case{Variant(u"other"_qs), 1},
              Case{Variant(u"none"_qs), -1}, Case{Variant(1.0), -1}, Case{Variant(), -1}}) {
            EXPECT_EQ(context->IndexOfServer(c.index), c.at) << c.index.toString().toStdString();
        }
        EXPECT_FALSE(context->GetServer(Variant(3.0)));
        // An unknown name is ignored: nothing is raised and both servers stay.
        context->RemoveServer(Variant(u"nothing"_qs));
        EXPECT_EQ(context->GetServerCount(), 2);
        // Late-bound, as scripts reach it.
        EXPECT_EQ(pw::invoke(context, u"GetServerCount"_qs, pw::kMethod).toLong(), 2);
    });
}

TEST(HTTPContext, MimeTypeOfNamesAndExtensions)
{
    Ref<HTTPContext> context = keelbase::staticInstance<HTTPContext>();
    struct Case {
        const char16_t* s;
        const char16_t* type;
    };
    // The extension counts only when its dot comes after the last separator: in "a.b\c" the dot
    // belongs to the folder, so the general type is answered. A bare word such as "png", with
    // neither dot nor separator, is itself taken as the extension.
    for (const Case& c : {Case{u"C:\\dir\\file.JPG", u"image/jpeg"}, Case{u"png", u"image/png"},
                          Case{u"C:\\dir\\README", u"application/octet-stream"},
                          Case{u"a.b\\c", u"application/octet-stream"}, Case{u"/srv/page.htm", u"text/html"}}) {
        EXPECT_EQ(context->GetMIME(QString::fromUtf16(c.s)), QString::fromUtf16(c.type))
            << QString::fromUtf16(c.s).toStdString();
    }
}

TEST(HTTPContext, PoolAndSettingsPassThrough)
{
    testsupport::onFreshThread([] {
        Ref<HTTPContext> context = keelbase::staticInstance<HTTPContext>();
        EXPECT_EQ(context->GetFreeCount(), 0);
        context->InitialSocketsPool(4);
        EXPECT_EQ(context->GetFreeCount(), 4);
        EXPECT_EQ(context->MinContentSizeForCache(), 20480);
        EXPECT_EQ(context->GetActiveConnectionsCount(), 0);
        EXPECT_EQ(context->GetSizeOfMemoryInUse(), 0.0);
        // The context keeps no batch list of its own here: the entry turns up in modFuncsForHttp,
        // at index 0 as the first one on this thread.
        context->RegisterBatchDownload(u"b"_qs, Variant::fromBytes("xyz"));
        EXPECT_EQ(keelbase::modFuncsForHttp::IndexOfBatchDownload(u"b"_qs), 0);
    });
}

}  // namespace

namespace {

// These contexts are made directly and not fetched as the thread's instance, so changing their
// fields cannot disturb other tests.
TEST(HTTPContext, ValueProtocolCopiesAndResetsItsFourFields)
{
    testsupport::ScopedCoreApp app;
    auto source = pw::makeRef<HTTPContext>();
    EXPECT_EQ(source->MinContentSizeForCache(), HTTPContext::kDefaultMinContentSizeForCache);
    source->LetIsInSocketMode(true);
    source->LetMinContentSizeForCache(7);
    source->SetOutputer(pw::makeRef<HTTPContext>());

    auto clone = pw::refCast<HTTPContext>(source->Clone());
    ASSERT_TRUE(clone);
    EXPECT_TRUE(clone->IsInSocketMode());
    EXPECT_EQ(clone->MinContentSizeForCache(), 7);
    EXPECT_FALSE(clone->Outputer()) << "the outputer is not part of the copy";

    auto reborn = pw::makeRef<HTTPContext>();
    // Rebirth copies the fields of another context into this one. With null it returns quietly and
    // leaves the fields as they were, which the second call shows by the 7 that remains.
    reborn->Rebirth(source);
    EXPECT_TRUE(reborn->IsInSocketMode());
    EXPECT_EQ(reborn->MinContentSizeForCache(), 7);
    reborn->Rebirth(nullptr);
    EXPECT_EQ(reborn->MinContentSizeForCache(), 7);

    Variant self(source);
    EXPECT_TRUE(source->Equals(self));
    Variant other(clone);
    // Equality is identity: the clone has the same field values and still does not equal its
    // source.
    EXPECT_FALSE(source->Equals(other));
    EXPECT_EQ(source->ToString(), u"Keelbase.HTTPContext"_qs);

    // Only "Count" is written while it is 0; reading resets the rest.
    const QString xml = source->Serialize();
    EXPECT_TRUE(xml.contains(u"Count"_qs));
    EXPECT_FALSE(xml.contains(u"Items"_qs));
    EXPECT_FALSE(xml.contains(u"MinContentSizeForCache"_qs));
    for (int form = 0; form < 2; ++form) {
        auto back = pw::makeRef<HTTPContext>();
        // Set beforehand, so that the false found after reading proves that reading resets the
        // flag, both from text and from a stream.
        back->LetIsInSocketMode(true);
        if (form == 0) {
            back->Deserialize(xml);
        } else {
            back->DeserializeFromStream(source->SerializeToStream());
        }
        EXPECT_FALSE(back->IsInSocketMode()) << form;
        // The source held 7, but that was not written. Reading leaves 0, not the default a new
        // context starts with.
        EXPECT_EQ(back->MinContentSizeForCache(), 0) << form;
    }
    // The protocol answers by name too.
    EXPECT_EQ(pw::invoke(source, u"ToString"_qs, pw::kMethod).toString(), u"Keelbase.HTTPContext"_qs);
}

// A listener that ignores the server's life cycle; the test needs only its identity, to add it and
// take it out again.
class QuietListener : public keelbase::IHTTPServerEventListener {
public:
    void BeforeStart() override {}
    void Starting() override {}
    void Started() override {}
    void BeforeStop() override {}
    void Stopping() override {}
    void Stopped() override {}
};

// Form code adds, finds and removes listeners and servlets by name.
TEST(HTTPServerMembers, ListenersAndServletsByName)
{
    const Ref<HTTPServer> server = pw::makeRef<HTTPServer>();
    const Ref<pw::Object> object(server);
    // The call goes through the plain object and the member's name, so a method missing from the
    // member table would fail here even though the class has it.
    auto call = [&](const char* name, const Variant& argument) {
        return pw::invoke(object, QString::fromLatin1(name), pw::kMethod, {argument});
    };
    const auto listener = pw::makeRef<QuietListener>();
    call("AddEventListener", Variant(Ref<pw::Object>(listener)));
    call("AddEventListener", Variant(Ref<pw::Object>(listener)));
    EXPECT_EQ(server->GetEventListeners().array().size(), 2);
    // Adding does not filter duplicates, and removing takes out one entry only: two registrations
    // of the same listener become one.
    call("RemoveEventListener", Variant(Ref<pw::Object>(listener)));
    EXPECT_EQ(server->GetEventListeners().array().size(), 1);

    const auto first = pw::makeRef<testsupport::RecordingServlet>(u"First"_qs);
    const auto second = pw::makeRef<testsupport::RecordingServlet>(u"Second"_qs);
    call("AddServlet", Variant(Ref<pw::Object>(first)));
    call("AddServlet", Variant(Ref<pw::Object>(second)));
    EXPECT_EQ(server->GetServletCount(), 2);
    // A servlet is found by its name in any case or by its position; an unknown name gives an
    // empty object and no error.
    EXPECT_EQ(call("GetServlet", Variant(u"second"_qs)).toObject(), Ref<pw::Object>(second));
    EXPECT_EQ(call("GetServlet", Variant(int32_t(0))).toObject(), Ref<pw::Object>(first));
    EXPECT_FALSE(call("GetServlet", Variant(u"none"_qs)).toObject());
    // Removal takes the servlet itself. The second servlet then moves from position 1 to position
    // 0, so a position kept from before a removal is stale.
    call("RemoveServlet", Variant(Ref<pw::Object>(first)));
    EXPECT_EQ(server->GetServletCount(), 1);
    EXPECT_EQ(server->GetServlet(Variant(int32_t(0))), second);
}

}  // namespace
