// The HTTP stack's shared services: provider, downloader and batch
// registries, the message split and the MIME look-up.

#include "HttpSupport.h"
#include "TestSupport.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/Lib.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/storage/MimeTable.h"
#include "platform/Binding.h"

#include <gtest/gtest.h>

using namespace keelbase;
namespace http = keelbase::modFuncsForHttp;
using pw::Ref;
using pw::Variant;

namespace {
// A downloader stand-in: what the registry reads of one is its Key.
class Keyed : public pw::Object {
public:
    explicit Keyed(QString key) : key_(std::move(key)) {}
    QString Key() const { return key_; }
    const pw::MemberTable* memberTable() const override
    {
        // The table is static because the caller gets a pointer to it that must outlive the call.
        static const pw::MemberTable table = pw::MemberTable().get("Key", pw::bind::member(&Keyed::Key));
        return &table;
    }

private:
    QString key_;
};
}  // namespace

TEST(HttpRegistries, Providers)
{
    // Providers belong to the thread that registers them, so a fresh thread starts with none and
    // leaves nothing behind for other tests.
    testsupport::onFreshThread([] {
        auto a = pw::makeRef<ErrInfo>();
        // A null provider and an empty name are both refused with false, not with an error.
        EXPECT_FALSE(http::AddWebService(nullptr, Variant("x")));
        EXPECT_FALSE(http::AddWebService(a, Variant("")));
        EXPECT_TRUE(http::AddWebService(a, Variant("Calc"), {{"Add", http::kCallableKinds}}));
        // Names are compared without regard to case, so "CALC" is already taken. The next line
        // shows that the refused call left the first provider in place.
        EXPECT_FALSE(http::AddWebService(pw::makeRef<ErrInfo>(), Variant("CALC")));
        EXPECT_EQ(http::FindWebService("calc").get(), static_cast<pw::Object*>(a.get()));
        EXPECT_FALSE(http::FindWebService(""));
        // Asserted, not expected, because the next line indexes the list and would read past the
        // end of an empty one.
        ASSERT_EQ(http::WebServiceAllowList("Calc").size(), 1u);
        EXPECT_EQ(http::WebServiceAllowList("Calc")[0].member, "Add");
        // Without a name: the registered class name.
        auto b = pw::makeRef<ErrInfo>();
        EXPECT_TRUE(http::AddWebService(b));
        EXPECT_EQ(http::FindWebService("errinfo").get(), static_cast<pw::Object*>(b.get()));
        // No list was given on registration, so the provider is registered but its allow list
        // stays empty.
        EXPECT_TRUE(http::WebServiceAllowList("ErrInfo").empty());
        // Keyed has a member table but declares no class name, so a registration without a name
        // has nothing to fall back on and fails.
        EXPECT_FALSE(http::AddWebService(pw::makeRef<Keyed>("k")));
        http::RemoveWebService("CALC");
        EXPECT_FALSE(http::FindWebService("Calc"));
    });
}

TEST(HttpRegistries, ProvidersArePerThread)
{
    testsupport::onFreshThread([] {
        EXPECT_TRUE(http::AddWebService(pw::makeRef<ErrInfo>(), Variant("Mine")));
        // The inner thread looks while the outer one still holds its registration, so a registry
        // shared by the process would fail here.
        testsupport::onFreshThread([] { EXPECT_FALSE(http::FindWebService("Mine")); });
        EXPECT_TRUE(http::FindWebService("Mine"));
    });
}

TEST(HttpRegistries, DownloaderLastHitFollowsAdditionsAndRemovals)
{
    testsupport::onFreshThread([] {
        EXPECT_EQ(http::IndexOfDownloader("a"), -1);
        // Positions follow the order of addition: a is 0, b is 1, c is 2.
        for (const char* key : {"a", "b", "c"}) http::AddDownloader(pw::makeRef<Keyed>(key));
        EXPECT_EQ(http::IndexOfDownloader("C"), 2);
        // The look-up just before hit c at 2. Removing a moves c down to 1, so a remembered
        // position that is not adjusted would now point past the end.
        http::RemoveDownloader("a");
        EXPECT_EQ(http::IndexOfDownloader("c"), 1);
        EXPECT_EQ(http::IndexOfDownloader("b"), 0);
        // The list goes from b, c to b, c, d; taking b out then leaves c at 0 and d at 1.
        http::AddDownloader(pw::makeRef<Keyed>("d"));
        http::RemoveDownloader("b");
        EXPECT_EQ(http::IndexOfDownloader("d"), 1);
        EXPECT_EQ(http::IndexOfDownloader("c"), 0);
        EXPECT_EQ(http::IndexOfDownloader("zz"), -1);
        EXPECT_FALSE(http::GetDownloader("zz"));
        EXPECT_EQ(pw::refCast<Keyed>(http::GetDownloader("D"))->Key(), "d");
    });
}

TEST(HttpRegistries, BatchEntriesServedInOrderOnce)
{
    testsupport::onFreshThread([] {
        // Entries may share a name, and "n" and "N" count as one. The queue holds first at 0, x at
        // 1 and second at 2.
        http::AddBatchDownload("n", "first");
        http::AddBatchDownload("other", "x");
        http::AddBatchDownload("N", "second");
        // Taking an entry also removes it, so the same look-up on the next line finds "second".
        EXPECT_EQ(http::TakeBatchDownload(http::IndexOfBatchDownload("n")), "first");
        EXPECT_EQ(http::TakeBatchDownload(http::IndexOfBatchDownload("n")), "second");
        EXPECT_EQ(http::IndexOfBatchDownload("n"), -1);
        // The index of a failed look-up can be passed straight on: -1 yields an empty text.
        EXPECT_EQ(http::TakeBatchDownload(-1), "");
    });
}

TEST(HttpRegistries, SplitHeaderBody)
{
    // The split is made at the first empty line, so later ones stay in the body. A message that
    // starts with the empty line has no header and counts as not split, like one without any empty
    // line.
    struct Case {
        QByteArray message;
        bool split;
        QByteArray header, body;
    } cases[] = {
        {"A\r\n\r\n", true, "A", ""},
        {"A\r\n\r\nBODY", true, "A", "BODY"},
        {"A\r\n\r\nB\r\n\r\nC", true, "A", "B\r\n\r\nC"},
        {"\r\n\r\nX", false, "", ""},
        {"A\r\nB", false, "", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        // Both start with a text of their own, to show that a failed split clears them and does
        // not leave the caller's old values.
        QByteArray header = "old", body = "old";
        EXPECT_EQ(http::SplitHeaderBody(c.message, header, body), c.split) << c.message.constData();
        EXPECT_EQ(header, c.header);
        EXPECT_EQ(body, c.body);
    }
}

TEST(HttpRegistries, MimeTypes)
{
    // The look-up ignores case but takes the extension as it stands: "HTM" is found, while ".htm"
    // and " htm" are not trimmed and end up with application/octet-stream, as the empty text does.
    struct Case {
        const char* extension;
        const char* type;
    } cases[] = {
        {"HTM", "text/html"},
        {"bmp", "application/x-MS-bmp"},
        {"shtml", "magnus-internal/parsed-html"},
        {"js", "application/x-javascript"},
        {"asp", "application/x-asap"},
        {"wmv", "audio/x-ms-wmv"},
        {"svg", "image/svg-xml"},
        {"mp3", "audio/x-mpeg"},
        {"x-gzip", "application/x-gzip"},
        {"exe", "application/octet-stream"},
        {"ttf", "application/octet-stream"},
        {"tsv", "text/tab-separated-values"},
        {".htm", "application/octet-stream"},
        {"", "application/octet-stream"},
        {" htm", "application/octet-stream"},
    };
    for (const Case& c : cases) EXPECT_EQ(http::GetMIMEType(c.extension), c.type) << c.extension;
    // The one table module.
    EXPECT_EQ(keelbase::mimeTable().size(), 408u);
}

TEST(HttpRegistries, LibRegistersProvidersWithTheirMembers)
{
    testsupport::onFreshThread([] {
        Lib lib;
        auto provider = pw::makeRef<ErrInfo>();
        // Members come in as a text array, which names them but says nothing of their kinds.
        const Variant members = toVariantArray({Variant("Add"), Variant("Sub")}, pw::vt::String);
        EXPECT_TRUE(lib.RegisterWebService(provider, Variant("Calc"), members));
        EXPECT_FALSE(lib.RegisterWebService(nullptr));
        const http::ProviderAllowList allowed = http::WebServiceAllowList("calc");
        ASSERT_EQ(allowed.size(), 2u);
        EXPECT_EQ(allowed[1].member, "Sub");
        // Each name taken from the array may be called as a method or read as a property; the
        // second entry stands for both here.
        EXPECT_EQ(allowed[1].kinds, pw::kMethod | pw::kPropertyGet);
        lib.UnRegisterWebService("CALC");
        EXPECT_FALSE(http::FindWebService("Calc"));
    });
}
