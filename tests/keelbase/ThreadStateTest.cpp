// The thread's state ends in a fixed order: what holds objects (statics,
// the live-object registry, the registry of libraries) first, while the
// tables those objects use still exist, then the tables.

#include "keelbase/core/ThreadState.h"
#include "keelbase/runtime/pMemory.h"
#include "keelbase/storage/QoFileStream.h"

#include "TestSupport.h"

#include <QTemporaryDir>

#include <atomic>

using namespace keelbase;

namespace {

class Marker : public pw::Object {};

// Holds an open file stream; at its end it notes which descriptor its
// thread's table still names for the stream's number, and reaches the
// thread's state again.
class Keeper : public pw::IObjectInMemory {
public:
    ~Keeper() override
    {
        if (!stream) return;
        seenAtEnd = fileDescriptorOf(stream->Handle());
        staticInstance<Marker>();
    }
    int32_t Index() override { return index_; }
    void LetIndex(int32_t value) override { index_ = value; }
    pw::Ref<pw::Object> Host() override { return {}; }

    pw::Ref<QoFileStream> stream;
    inline static std::atomic<int> seenAtEnd{-2};

private:
    int32_t index_ = 0;
};

struct HolderCase {
    const char* name;
    pw::Ref<Keeper> (*hold)();
};

const HolderCase kHolders[] = {
    {"static", [] { return staticInstance<Keeper>(); }},
    {"live-object registry",
     [] {
         auto keeper = pw::makeRef<Keeper>();
         pw::Ref<pw::IObjectInMemory> entry(keeper);
         libraryMemory()->Register(entry);
         return keeper;
     }},
};

// On the calling thread: a holder made before the stream's table, so that
// the table is the younger of the two, keeping an open stream. Answers the
// stream's descriptor.
int holdOpenStream(const HolderCase& holder, const QString& path)
{
    pw::Ref<Keeper> keeper = holder.hold();
    keeper->stream = pw::makeRef<QoFileStream>();
    EXPECT_TRUE(keeper->stream->OpenIt(path));
    return fileDescriptorOf(keeper->stream->Handle());
}

}  // namespace

TEST(ThreadState, HoldersEndAtThreadExitWhileTheFileTableExists)
{
    QTemporaryDir dir;
    for (const HolderCase& holder : kHolders) {
        SCOPED_TRACE(holder.name);
        Keeper::seenAtEnd = -2;
        int fd = -1;
        testsupport::onFreshThread([&] { fd = holdOpenStream(holder, dir.filePath(u"held.bin"_qs)); });
        EXPECT_GE(fd, 0);
        EXPECT_EQ(Keeper::seenAtEnd, fd);
    }
}

TEST(ThreadState, TeardownEndsHoldersFirstThenTablesAndMayBeRepeated)
{
    QTemporaryDir dir;
    for (const HolderCase& holder : kHolders) {
        SCOPED_TRACE(holder.name);
        testsupport::onFreshThread([&] {
            Keeper::seenAtEnd = -2;
            const int fd = holdOpenStream(holder, dir.filePath(u"held.bin"_qs));
            ThreadState& state = ThreadState::current();
            state.teardown();
            EXPECT_EQ(Keeper::seenAtEnd, fd);
            // The holder's end made a static anew; that one ended too.
            EXPECT_TRUE(state.statics.empty());
            EXPECT_TRUE(state.tables.empty());

            state.teardown();
            EXPECT_TRUE(state.statics.empty());
            // A later use starts fresh state, which the thread's end ends.
            EXPECT_EQ(libraryMemory()->capacity(), 0);
            EXPECT_FALSE(staticInstance<Keeper>()->stream);
        });
    }
}
