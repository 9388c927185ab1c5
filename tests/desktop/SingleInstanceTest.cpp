// The single-instance layer: the hand-over frame, the lock and the fake pair.
// Two real processes meet in the program's tests (tests/pagewright).

#include "platform/desktop/SingleInstance.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pw::desktop::instance;

namespace {

// Builds a frame by hand, apart from encodeHandOver, so a test can give a count that disagrees
// with the body. The lowest byte goes first: frame(3, body) starts with 03 00 00 00.
QByteArray frame(quint32 count, const QByteArray& body)
{
    QByteArray bytes(4, '\0');
    for (int i = 0; i < 4; ++i) bytes[i] = char((count >> (8 * i)) & 0xFF);
    return bytes + body;
}

}  // namespace

TEST(SingleInstanceTest, HandOverFramesReadAsTheyArrive)
{
    const QString path = QStringLiteral("/tmp/a b/页.pg");
    struct Case {
        const char* what;
        QByteArray bytes;
        FrameStatus status;
        QString text;
    } cases[] = {
        {"nothing yet", QByteArray(), FrameStatus::Incomplete, {}},
        {"part of the count", QByteArray("\x05\x00", 2), FrameStatus::Incomplete, {}},
        {"the empty text", frame(0, {}), FrameStatus::Complete, QString()},
        {"a path", encodeHandOver(path), FrameStatus::Complete, path},
        {"a cut body", encodeHandOver(path).chopped(1), FrameStatus::Incomplete, {}},
        {"bytes after the frame", encodeHandOver(path) + "x", FrameStatus::Refused, {}},
        {"a huge count", frame(0xFFFFFFFFu, "abc"), FrameStatus::Refused, {}},
        {"a count just past the limit", frame(kMaxHandOverBytes + 1, "abc"), FrameStatus::Refused, {}},
        {"bytes that are not UTF-8", frame(2, "\xC3\x28"), FrameStatus::Refused, {}},
    };
    for (const Case& c : cases) {
        const FrameRead read = readHandOver(c.bytes);
        EXPECT_EQ(read.status, c.status) << c.what;
        // The text is compared in the failing rows too, so a read that is Incomplete or Refused
        // must leave it empty.
        EXPECT_EQ(read.text, c.text) << c.what;
    }
    // Little-endian byte count, then UTF-8.
    EXPECT_EQ(encodeHandOver(QStringLiteral("页")), frame(3, "\xE9\xA1\xB5"));
}

TEST(SingleInstanceTest, OneLockHolderAtATimeAndTheLockIsFreedWithItsChannel)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Held by pointer so that the test can destroy this channel while the second one lives on.
    auto first = std::make_unique<LocalInstanceChannel>(dir.path(), "Pagewright_Main_MUTEX.lock", "Pagewright_Main");
    LocalInstanceChannel second(dir.path(), "Pagewright_Main_MUTEX.lock", "Pagewright_Main");
    EXPECT_TRUE(first->becomeFirst());
    // Asking again is harmless for the holder: the answer stays true.
    EXPECT_TRUE(first->becomeFirst());
    EXPECT_FALSE(second.becomeFirst());
    // Only the lock holder listens.
    EXPECT_FALSE(second.listen([](const QString&) {}));
    first.reset();
    EXPECT_TRUE(second.becomeFirst());
}

TEST(SingleInstanceTest, ASendWithNoListenerFailsWithinItsTime)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LocalInstanceChannel later(dir.path(), "Pagewright_Main_MUTEX.lock", "Pagewright_Main");
    // The folder is fresh and no channel has become first, so there is nobody to take the text.
    EXPECT_FALSE(later.send("/tmp/x.pg", 200));
}

TEST(SingleInstanceTest, TheFakePairHandsTextsOnAtTheNextTurnOfTheLoop)
{
    int argc = 0;
    // processEvents below needs an application object to deliver what the fake has queued.
    QCoreApplication app(argc, nullptr);
    auto hub = std::make_shared<FakeInstanceHub>();
    FakeInstanceChannel first(hub), later(hub);
    // Nobody listens yet, so the send fails, but the hub still records the text, as the last check
    // shows.
    EXPECT_FALSE(later.send("lost", 0));
    ASSERT_TRUE(first.becomeFirst());
    EXPECT_FALSE(later.becomeFirst());
    QStringList got;
    ASSERT_TRUE(first.listen([&](const QString& text) { got << text; }));
    EXPECT_TRUE(later.send("/a/b.pg", 5000));
    // send reports success before the listener has run; the text arrives once events are
    // processed.
    EXPECT_TRUE(got.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(got, QStringList{"/a/b.pg"});
    EXPECT_EQ(hub->sent, (QStringList{"lost", "/a/b.pg"}));
}
