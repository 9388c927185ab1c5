// What only the file stream does: opening, share modes, handles, read-only
// files, the members it does not support, and Launch.

#include "StreamTestSupport.h"

#include "TestFiles.h"
#include "platform/Dispatch.h"

#include <QDir>
#include <QFileInfo>

#include <sys/wait.h>
#include <unistd.h>

using namespace keelbase;
using namespace streamtest;
using testsupport::errorOf;
using V = pw::Variant;

using testsupport::fileBytes;

namespace {

// Runs body in a child process and answers its exit code (-1 when it did not
// exit). With dropRoot, a root parent's child first becomes "nobody", so that
// file permissions apply to it.
int inChildProcess(const std::function<int()>& body, bool dropRoot = false)
{
    // The child inherits a copy of the parent's memory, so body can use the test's locals by
    // reference, but nothing it changes comes back. Its exit code is the one answer the parent
    // gets.
    const pid_t pid = ::fork();
    if (pid == 0) {
        int rc = 99;
        try {
            // The group goes first: once the user id is given up, the process may no longer change
            // its group. Exit code 98 tells a failed switch apart from a result of body.
            if (dropRoot && ::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(98);
            rc = body();
        } catch (...) {
            // An exception must not leave the child, where it would unwind into a second copy of
            // the test runner. It becomes exit code 97, and _exit then skips the destructors and
            // exit handlers copied from the parent.
            rc = 97;
        }
        ::_exit(rc);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    // A child ended by a signal has no exit code, so a crash answers -1 and cannot pass for a
    // result of body.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Each test gets a fresh temporary directory, which QTemporaryDir deletes together with the
// fixture. Files can therefore carry the same names in several tests without meeting.
class FileStream : public testing::Test {
protected:
    QString path(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
};

}  // namespace

TEST_F(FileStream, OpenCreatesAMissingFile)
{
    auto s = pw::makeRef<QoFileStream>();
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(s->Handle(), 0);
    ASSERT_TRUE(s->OpenIt(path("new.bin")));
    EXPECT_TRUE(QFileInfo::exists(path("new.bin")));
    EXPECT_TRUE(s->IsOpen());
    EXPECT_GT(s->Handle(), 0);
    EXPECT_EQ(s->Path(), path("new.bin"));
    EXPECT_EQ(s->Length(), 0);
    EXPECT_EQ(s->Position(), 0);
    // With length 0 there is no byte at position 0, so a new empty file starts out of range.
    EXPECT_TRUE(s->IsOutOfRange());

    s->CloseIt();
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(s->Handle(), 0);
    EXPECT_EQ(s->Path(), QString());
}

TEST_F(FileStream, OpenKeepsExistingContent)
{
    const QString p = writeFile(dir_, "ten.bin", hex("00010203040506070809"));
    auto s = pw::makeRef<QoFileStream>();
    ASSERT_TRUE(s->OpenIt(u"  "_qs + p + u"  "_qs));  // spaces around are dropped
    EXPECT_EQ(s->Path(), p);
    EXPECT_EQ(s->Length(), 10);
    EXPECT_EQ(s->Position(), 0);
    // Writes two bytes at offset 3 and answers their count. Only 03 and 04 are overwritten, so the
    // file keeps its ten bytes.
    EXPECT_EQ(s->WriteBlock(V::fromBytes(hex("AABB")), 3), 2);
    s->CloseStream();  // through the stream interface
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(fileBytes(p), hex("000102AABB0506070809"));
}

// A refused OpenIt answers false instead of raising, and the stream stays as if it had not been
// tried: closed, with handle 0. The share values 4 and -1 lie just outside the range 0 to 3.
TEST_F(FileStream, RefusedOpensLeaveItClosed)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    struct Case {
        const char* name;
        V file;
        V share;
    };
    const Case cases[] = {
        {"share 4", path("a.bin"), V(int32_t(4))},
        {"share -1", path("a.bin"), V(int32_t(-1))},
        {"missing folder", path("no/such/a.bin"), V::missing()},
        {"a folder", path("folder"), V::missing()},
        {"nothing stored", V::missing(), V::missing()},
        {"a NUL inside", path("a.bin") + QChar(0) + u"x"_qs, V::missing()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = pw::makeRef<QoFileStream>();
        EXPECT_FALSE(s->OpenIt(c.file, c.share));
        EXPECT_FALSE(s->IsOpen());
        EXPECT_EQ(s->Handle(), 0);
    }
    // The refusals must come before anything is created. This also covers the path with a NUL
    // inside: cut off at the NUL it would name a.bin and create it.
    EXPECT_FALSE(QFileInfo::exists(path("a.bin")));
}

// A path can be stored with SetPath and opened later by an OpenIt without arguments. CloseIt on an
// open stream clears the path, while on a closed one it leaves the path in place, so the order of
// the calls below matters.
TEST_F(FileStream, StoredPathOpensOnce)
{
    auto s = pw::makeRef<QoFileStream>();
    s->SetPath(path("kept.bin"));
    EXPECT_FALSE(s->IsOpen());
    EXPECT_EQ(s->Path(), path("kept.bin"));
    ASSERT_TRUE(s->OpenIt());
    EXPECT_EQ(s->Path(), path("kept.bin"));
    // Opened exclusively: nobody else gets in.
    EXPECT_FALSE(pw::makeRef<QoFileStream>()->OpenIt(path("kept.bin"), qoShareDenyNone));

    s->CloseIt();  // clears Path, so a bare reopen has nothing to open
    EXPECT_FALSE(s->OpenIt());
    s->CloseIt();  // closed already: a stored path would stay
    s->SetPath(path("kept.bin"));
    s->CloseIt();
    // A null string counts as no path given, so OpenIt falls back on the stored one, which
    // survived the CloseIt just before.
    EXPECT_TRUE(s->OpenIt(QString()));
}

// Runs all sixteen pairs of share modes on one file. The second opener gets in only when both ask
// for qoShareDenyNone; one stricter side, whichever came first, is enough to refuse it.
TEST_F(FileStream, OnlySharedOpenersCoexist)
{
    const QString p = path("shared.bin");
    for (int32_t first = 0; first <= 3; ++first)
        for (int32_t second = 0; second <= 3; ++second) {
            SCOPED_TRACE(testing::Message() << first << " then " << second);
            auto a = pw::makeRef<QoFileStream>();
            auto b = pw::makeRef<QoFileStream>();
            ASSERT_TRUE(a->OpenIt(p, first));
            EXPECT_EQ(b->OpenIt(p, second), first == qoShareDenyNone && second == qoShareDenyNone);
            if (b->IsOpen()) {
                // Two streams on the same file are two open files, each with a number of its own.
                EXPECT_NE(a->Handle(), b->Handle());
            }
            a->CloseIt();
            b->CloseIt();
            // Where b was refused before, this shows that closing a gave up its lock. Where b was
            // open, it shows that b can open again after its own close.
            EXPECT_TRUE(b->OpenIt(p, second));  // free again once closed
        }
    {
        auto held = pw::makeRef<QoFileStream>();
        ASSERT_TRUE(held->OpenIt(p));
    }  // released: the lock goes with the stream
    EXPECT_TRUE(pw::makeRef<QoFileStream>()->OpenIt(p));
}

// The lock must be seen by other processes and not only by streams of this one. The child opens a
// second stream while the parent holds the first, and answers 1 when it got in and 0 when it was
// refused.
TEST_F(FileStream, ShareModesHoldAcrossProcesses)
{
    const QString p = path("cross.bin");
    auto held = pw::makeRef<QoFileStream>();
    auto childOpens = [&](int32_t share) {
        return inChildProcess([&] { return pw::makeRef<QoFileStream>()->OpenIt(p, share) ? 1 : 0; });
    };
    ASSERT_TRUE(held->OpenIt(p, qoShareExclusive));
    EXPECT_EQ(childOpens(qoShareDenyNone), 0);
    held->CloseIt();
    // Reopening in another mode must replace the old lock: a leftover exclusive one would also
    // refuse the child that shares.
    ASSERT_TRUE(held->OpenIt(p, qoShareDenyNone));
    EXPECT_EQ(childOpens(qoShareDenyNone), 1);
    EXPECT_EQ(childOpens(qoShareDenyWrite), 0);
}

TEST_F(FileStream, HandlesAreSmallNumbersPerOpenFile)
{
    auto a = pw::makeRef<QoFileStream>();
    auto b = pw::makeRef<QoFileStream>();
    ASSERT_TRUE(a->OpenIt(path("a.bin")));
    ASSERT_TRUE(b->OpenIt(path("b.bin")));
    // Handle numbers are kept in a table of the thread that opened the stream. fileDescriptorOf
    // turns such a number into the system's descriptor, or -1 when the number names no open
    // stream.
    const int16_t first = a->Handle();
    EXPECT_GT(first, 0);
    EXPECT_NE(b->Handle(), first);
    EXPECT_GE(fileDescriptorOf(first), 0);
    a->CloseIt();
    EXPECT_EQ(fileDescriptorOf(first), -1);
    EXPECT_EQ(fileDescriptorOf(0), -1);
    ASSERT_TRUE(a->OpenIt(path("c.bin")));
    // While b still holds its number, a's old one is the lowest that is free, so the new file gets
    // it.
    EXPECT_EQ(a->Handle(), first);  // the lowest free number again

    // Record output through the handle lands at the stream's offset.
    a->WriteLong(0);
    // The four zero bytes are followed by a step back to offset 1. A raw write through the
    // descriptor puts Z there and moves the offset to 2, and the stream must report the same 2,
    // since both use one file offset.
    a->MoveTo(1);
    ASSERT_EQ(::write(fileDescriptorOf(a->Handle()), "Z", 1), 1);
    EXPECT_EQ(a->Position(), 2);
    // The length is given because the text holds NULs, at the first of which a plain C string
    // would end.
    EXPECT_EQ(contentOf(*a), QByteArray("\0Z\0\0", 4));

    // Another thread has numbers of its own.
    testsupport::onFreshThread([&] { EXPECT_EQ(fileDescriptorOf(first), -1); });
}

TEST_F(FileStream, EndedOnAnotherThreadFreesItsNumberInTheOpenersTable)
{
    // Each way a stream can end away from its opener.
    struct Case {
        const char* name;
        // Takes the reference itself and not a copy, so that reset() drops the only one and the
        // stream ends on the other thread.
        void (*end)(pw::Ref<QoFileStream>& s);
    };
    const Case cases[] = {
        {"CloseIt", [](pw::Ref<QoFileStream>& s) { s->CloseIt(); }},
        {"last release", [](pw::Ref<QoFileStream>& s) { s.reset(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = pw::makeRef<QoFileStream>();
        ASSERT_TRUE(s->OpenIt(path("moved.bin")));
        const int16_t number = s->Handle();
        // The number was handed out on this thread, so its entry has to be removed from this
        // thread's table although the stream ends on another one.
        testsupport::onFreshThread([&] { c.end(s); });
        // No stale entry that could later name a reused descriptor.
        EXPECT_EQ(fileDescriptorOf(number), -1);
    }

    // A stream outlives the thread that opened it; closing it here leaves
    // this thread's own stream under the same number alone.
    auto mine = pw::makeRef<QoFileStream>();
    ASSERT_TRUE(mine->OpenIt(path("mine.bin")));
    pw::Ref<QoFileStream> foreign;
    testsupport::onFreshThread([&] {
        foreign = pw::makeRef<QoFileStream>();
        EXPECT_TRUE(foreign->OpenIt(path("foreign.bin")));
    });
    // Both streams are the first on their thread and so get the same number. Without this equality
    // the check below would prove nothing.
    ASSERT_EQ(foreign->Handle(), mine->Handle());
    const int fd = fileDescriptorOf(mine->Handle());
    // Ending the foreign stream here must not clear the entry under the same number in this
    // thread's table, which belongs to mine.
    foreign.reset();
    EXPECT_EQ(fileDescriptorOf(mine->Handle()), fd);
}

TEST_F(FileStream, UnsupportedMembersAnswerZeroAndChangeNothing)
{
    const QByteArray content = hex("61626361");
    // Held as the general QoStream, because the editing members below are not on the file stream's
    // own interface.
    pw::Ref<QoStream> s = FileKind::make(dir_, content);
    auto source = pw::makeRef<QoMemoryStream>();
    source->InitFromBytes(hex("0102"));
    // A position other than 0 shows whether a refused member moved it on the way.
    s->MoveTo(1);
    EXPECT_EQ(s->Instr(0, u"b"_qs), 0);
    EXPECT_FALSE(s->Remove(0, 1));
    EXPECT_EQ(s->InsertLong(1), 0);
    EXPECT_EQ(s->InsertString(u"x"_qs, 0), 0);
    EXPECT_EQ(s->InsertBlock(V::fromBytes(hex("01")), 0), 0);
    EXPECT_FALSE(s->Replace(u"a"_qs, u"b"_qs).array().isSized());
    EXPECT_FALSE(s->ReplaceEx(0, 1, u"b"_qs).array().isSized());
    EXPECT_EQ(s->InsertFromStream(source, 0), 0);
    EXPECT_EQ(s->InsertChunck(V::fromBytes(hex("01")), 0), 0);
    EXPECT_EQ(contentOf(*s), content);
    EXPECT_EQ(s->Position(), 1);
    // The source must not be read either: a refused InsertFromStream leaves it at its start.
    EXPECT_EQ(source->Position(), 0);
}

// File permissions do not stop root, so the check runs in a child that gives up root first. The
// exit code names the step that failed: 1 to 4 from the body, 97 for an exception, 98 when root
// could not be dropped.
TEST_F(FileStream, ReadOnlyFileOpensForReadingOnly)
{
    const QString p = writeFile(dir_, "ro.bin", hex("01000000"));
    ASSERT_TRUE(QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // QTemporaryDir creates its directory for the owner alone. The child may run as another user
    // and needs the execute right for others to reach the file inside.
    ASSERT_TRUE(QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                       QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                       QFileDevice::ExeOther));
    const int rc = inChildProcess(
        [&] {
            auto s = pw::makeRef<QoFileStream>();
            if (!s->OpenIt(p, qoShareExclusive)) return 1;
            V out;
            // The bytes 01 00 00 00 are read lowest byte first, which gives 1, and 4 is the count
            // of bytes read.
            if (s->ReadLong(out) != 4 || out.toLong() != 1) return 2;
            // Writing has to raise an error here, since a mere 0 could be overlooked by a caller.
            if (errorOf([&] { s->WriteLong(2, 0); }) != 75) return 3;
            // A second reader is not shut out: neither can write.
            if (!pw::makeRef<QoFileStream>()->OpenIt(p, qoShareExclusive)) return 4;
            return 0;
        },
        true);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(fileBytes(p), hex("01000000"));
}

// A closed stream still answers a usable system stream of size 0 and not a null reference, so
// callers need no null check.
TEST_F(FileStream, ToIStreamOfAClosedStreamIsEmpty)
{
    auto s = pw::makeRef<QoFileStream>();
    pw::Ref<pw::SystemStream> system = s->ToIStream();
    ASSERT_TRUE(system);
    EXPECT_EQ(system->size(), 0);
}

TEST_F(FileStream, MembersByName)
{
    // Held as a plain object, so that each call goes through the member table by name as a
    // late-bound client's would.
    pw::Ref<pw::Object> s(pw::makeRef<QoFileStream>());
    EXPECT_TRUE(pw::invoke(s, u"OpenIt"_qs, pw::kMethod, {V(path("n.bin")), V(int32_t(3))}).toBool());
    EXPECT_GT(pw::invoke(s, u"Handle"_qs, pw::kPropertyGet).toLong(), 0);
    EXPECT_EQ(pw::invoke(s, u"WriteLong"_qs, pw::kMethod, {V(int32_t(9))}).toLong(), 4);
    // ReadBlock writes the bytes into its first argument. The list is a named variable here
    // because the result is read back from args[0] after the call.
    pw::Args args{V(), V(int32_t(0))};
    EXPECT_EQ(pw::invoke(*s, u"ReadBlock"_qs, pw::kMethod, args).toLong(), 4);
    EXPECT_EQ(args[0].toBytes(), hex("09000000"));
    // Not on the file stream's own interface.
    EXPECT_EQ(errorOf([&] { pw::invoke(s, u"InsertLong"_qs, pw::kMethod, {V(int32_t(1))}); }), 438);
    pw::invoke(s, u"CloseIt"_qs, pw::kMethod);
    EXPECT_EQ(pw::invoke(s, u"Path"_qs, pw::kPropertyGet).toString(), QString());
}

// ---------------------------------------------------------------- Launch

class FileStreamLaunch : public FileStream {
protected:
    // The opener and the confirmation belong to the class and not to a stream, so the fixture
    // swaps them and keeps the previous ones. The replacement only records the URL, so no test
    // starts a real program.
    void SetUp() override
    {
        previousOpener_ = QoFileStream::setDocumentOpener([this](const QUrl& url) {
            opened_.push_back(url);
            return true;
        });
        previousConfirmation_ = QoFileStream::setLaunchConfirmation(nullptr);
    }
    // Has to put the old hooks back: the opener refers to this fixture and the confirmation may
    // refer to a test's locals, and both are gone after the test.
    void TearDown() override
    {
        QoFileStream::setDocumentOpener(previousOpener_);
        QoFileStream::setLaunchConfirmation(previousConfirmation_);
    }
    // Launch works from the stored path alone; the stream is not opened for it.
    void launch(const QString& p)
    {
        auto s = pw::makeRef<QoFileStream>();
        s->SetPath(p);
        s->Launch();
    }

    std::vector<QUrl> opened_;
    QoFileStream::DocumentOpener previousOpener_;
    QoFileStream::LaunchConfirmation previousConfirmation_;
};

// A folder, a missing file and an empty path are passed over without an error and without reaching
// the opener. An existing plain file is opened without being asked about.
TEST_F(FileStreamLaunch, OnlyExistingFilesAreOpened)
{
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
    launch(path("folder"));
    launch(path("missing.txt"));
    launch(QString());
    EXPECT_TRUE(opened_.empty());

    const QString doc = writeFile(dir_, "notes.txt", "plain words\n");
    launch(doc);
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile(doc));
}

TEST_F(FileStreamLaunch, ProgramsNeedConfirmation)
{
    const QString script = writeFile(dir_, "setup.sh", "#!/bin/sh\necho hi\n");
    // The literal is split because E is a hexadecimal digit: written in one piece, the escape
    // would run on and swallow it.
    const QString binary = writeFile(dir_, "tool",
                                     "\x7F"
                                     "ELF");
    ASSERT_TRUE(QFile::setPermissions(binary, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    const QString shortcut = writeFile(dir_, "app.desktop", "[Desktop Entry]\nExec=sh\n");

    // Three ways to be a program: a script without the execute right, an executable binary and a
    // desktop entry that names a command.
    for (const QString& p : {script, binary, shortcut}) launch(p);
    EXPECT_TRUE(opened_.empty());  // no hook: refused

    std::vector<QString> asked;
    bool answer = false;
    QoFileStream::setLaunchConfirmation([&](const QString& p) {
        asked.push_back(p);
        return answer;
    });
    launch(script);
    EXPECT_TRUE(opened_.empty());
    answer = true;
    // The hook reads answer by reference, so the change to true applies to this launch.
    launch(binary);
    // Each launch asks once and passes the path of the file. The refused script is in this list
    // but not among the opened files.
    EXPECT_EQ(asked, (std::vector<QString>{script, binary}));
    ASSERT_EQ(opened_.size(), 1u);
    EXPECT_EQ(opened_[0], QUrl::fromLocalFile(binary));
}
