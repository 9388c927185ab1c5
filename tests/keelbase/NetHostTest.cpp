// The thread's socket pool: names, the alternating pick, the full pool.

#include "keelbase/server/NetHost.h"

#include "platform/ClassRegistry.h"

#include "../support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using keelbase::NetHost;
using keelbase::Winsock;
using pw::Ref;

// Takes n sockets in a row and returns their names in the order they came. The references are
// appended to held, so a second call continues after the first and a test can give back a socket
// by its index.
QStringList take(NetHost& host, int n, std::vector<Ref<Winsock>>& held)
{
    QStringList names;
    for (int i = 0; i < n; ++i) {
        held.push_back(host.GetSocket());
        names << held.back()->Name();
    }
    return names;
}

TEST(NetHost, FirstSocketsAlternateBetweenTheEnds)
{
    // The pool belongs to the calling thread, so a fresh thread starts with no pool, whatever
    // earlier tests did on theirs.
    testsupport::onFreshThread([] {
        NetHost& host = NetHost::current();
        EXPECT_EQ(host.GetFreeCount(), 0);
        EXPECT_FALSE(host.SocketsPoolInitialized());
        std::vector<Ref<Winsock>> held;
        // No pool was set up, so the first GetSocket makes one of 50. Picks then go front, end,
        // front, end, which gives 1, 50, 2, 49 and leaves 46 free.
        EXPECT_EQ(take(host, 4, held), (QStringList{u"Socket1"_qs, u"Socket50"_qs, u"Socket2"_qs, u"Socket49"_qs}));
        EXPECT_EQ(host.GetFreeCount(), 46);
        // Socket1 goes back to the end of the list; the front gives Socket3, the end Socket1.
        host.GiveBackSocket(held[0]);
        EXPECT_EQ(host.GetFreeCount(), 47);
        EXPECT_EQ(take(host, 2, held), (QStringList{u"Socket3"_qs, u"Socket1"_qs}));
        // Giving back null must not count as a socket: 47 free less the two just taken stays 45.
        host.GiveBackSocket(nullptr);
        EXPECT_EQ(host.GetFreeCount(), 45);
    });
}

TEST(NetHost, PoolIsMadeOnceAndRaisesWhenEmpty)
{
    struct Case {
        int32_t size;
        int takenBeforeFull;
    };
    // A pool of size 0 still counts as made, so GetSocket has to raise there and not fall back to
    // the default 50.
    for (const Case& c : {Case{3, 3}, Case{0, 0}}) {
        testsupport::onFreshThread([&] {
            NetHost& host = NetHost::current();
            // A negative size is ignored and leaves the pool unmade, so the next call can still
            // set it.
            host.InitialSocketsPool(-1);
            EXPECT_FALSE(host.SocketsPoolInitialized());
            host.InitialSocketsPool(c.size);
            EXPECT_TRUE(host.SocketsPoolInitialized());
            host.InitialSocketsPool(50);  // changes nothing
            EXPECT_EQ(host.GetFreeCount(), c.size);
            std::vector<Ref<Winsock>> held;
            take(host, c.takenBeforeFull, held);
            try {
                host.GetSocket();
                ADD_FAILURE() << "no error for a full pool of " << c.size;
            } catch (const pw::Error& e) {
                EXPECT_EQ(e.number(), 1002);
                EXPECT_EQ(e.description(), u"Socket线程池已满。"_qs);
            }
            // The failed call left the pick where it was: the next one takes the end.
            if (c.size == 3) {
                host.GiveBackSocket(held[1]);
                host.GiveBackSocket(held[2]);
                // Three takes went front, end, front, so the end is due. The list now holds
                // held[1], then held[2]; had the failed call moved the pick on, held[1] would come
                // out.
                EXPECT_EQ(take(host, 1, held), QStringList{held[2]->Name()});
            }
        });
    }
}

TEST(NetHost, EachThreadHasItsOwnPool)
{
    testsupport::onFreshThread([] {
        NetHost::current().InitialSocketsPool(2);
        testsupport::onFreshThread([] { EXPECT_EQ(NetHost::current().GetFreeCount(), 0); });
        EXPECT_EQ(NetHost::current().GetFreeCount(), 2);
    });
}

TEST(NetHost, WinsockIsMadeByItsLibraryName)
{
    Ref<pw::Object> made = pw::ClassRegistry::create(u"Keelbase.Winsock"_qs);
    ASSERT_TRUE(made);
    EXPECT_TRUE(pw::refCast<Winsock>(made));
    EXPECT_TRUE(pw::refCast<keelbase::IHTTPConnection>(made));
}

}  // namespace
