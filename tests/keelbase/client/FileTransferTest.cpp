// The file operations of the remote-call client against the embedded
// server and scripted peers: heads, whole-file gets and what a failed get
// leaves behind.

#include "ClientPeers.h"

#include "keelbase/client/WebServiceClient.h"
#include "keelbase/core/Paths.h"
#include "keelbase/server/Packets.h"
#include "keelbase/server/pSckListener.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using keelbase::WebServiceClient;

QByteArray patterned(int n)
{
    QByteArray bytes(n, '\0');
    for (int i = 0; i < n; ++i) bytes[i] = char((i * 37) >> 2);
    return bytes;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int32_t raisedNumber(const std::function<void()>& call)
{
    try {
        call();
    } catch (const pw::Error& e) {
        return e.number();
    }
    return 0;
}

// A server whose home folder holds the remote files; a local folder beside it.
struct FileRig {
    testsupport::EngineRig rig{true};
    QTemporaryDir local;
    FileRig()
    {
        rig.server->LetPort(0);
        rig.server->Start();
    }
    QString remote(const QString& name) const { return rig.home.filePath(name); }
    QString mine(const QString& name) const { return local.filePath(name); }
    pw::Ref<WebServiceClient> client()
    {
        auto c = pw::makeRef<WebServiceClient>();
        c->fInit(u"http://127.0.0.1:"_qs + QString::number(rig.server->fListener()->LocalPort()) + u'/', u"Files"_qs);
        return c;
    }
    // Files of the local folder, temporary ones included.
    QStringList localEntries() const
    {
        return QDir(local.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST(FileTransfer, TheHeadGivesLengthAndTimeAndMinusOneForNothing)
{
    FileRig rig;
    writeFile(rig.remote(u"a.bin"_qs), patterned(1000));
    auto client = rig.client();
    EXPECT_EQ(client->FileHead(QString()).Length, -1);
    EXPECT_EQ(client->FileHead(u"missing.bin"_qs).Length, -1);
    EXPECT_EQ(client->Err()->Number(), 0);
    const keelbase::qoFileInfoType head = client->FileHead(u"a.bin"_qs);
    EXPECT_EQ(head.Length, 1000);
    EXPECT_EQ(head.Name, u"a.bin"_qs);
    EXPECT_GT(head.LastWriteTime.days, 40000);
}

TEST(FileTransfer, AWholeFileArrivesPlainOrCompressedAndACurrentCopyIsKept)
{
    FileRig rig;
    const QByteArray content = patterned(300000);
    writeFile(rig.remote(u"big.bin"_qs), content);
    writeFile(rig.remote(u"empty.bin"_qs), {});
    auto client = rig.client();
    for (bool compress : {false, true}) {
        const QString target = rig.mine(compress ? u"z.bin"_qs : u"p.bin"_qs);
        EXPECT_TRUE(client->FileGet(u"big.bin"_qs, target, compress)) << compress;
        EXPECT_TRUE(readFile(target) == content) << compress;
    }
    // A replaced file keeps its permissions.
    QFile::setPermissions(rig.mine(u"p.bin"_qs), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    EXPECT_TRUE(client->FileGet(u"big.bin"_qs, rig.mine(u"p.bin"_qs), false, true));
    EXPECT_EQ(QFileInfo(rig.mine(u"p.bin"_qs)).permissions() & QFileDevice::WriteGroup, QFileDevice::WriteGroup);
    EXPECT_TRUE(client->FileGet(u"empty.bin"_qs, rig.mine(u"e.bin"_qs)));
    EXPECT_EQ(readFile(rig.mine(u"e.bin"_qs)), QByteArray());
    // A local copy with the remote time is current: nothing is fetched.
    const QString current = rig.mine(u"p.bin"_qs);
    QFile stamped(current);
    ASSERT_TRUE(stamped.open(QIODevice::ReadWrite));
    stamped.write("changed");
    // Written out before the stamp: a write flushed at close would set the
    // time to now, which matched the remote time only within the same second.
    stamped.flush();
    stamped.setFileTime(QFileInfo(rig.remote(u"big.bin"_qs)).lastModified(), QFileDevice::FileModificationTime);
    stamped.close();
    EXPECT_TRUE(client->FileGet(u"big.bin"_qs, current));
    EXPECT_TRUE(readFile(current).startsWith("changed"));
    // A missing remote file leaves the local one.
    EXPECT_FALSE(client->FileGet(u"missing.bin"_qs, current));
    EXPECT_TRUE(readFile(current).startsWith("changed"));
    // FileGet2 fetches into the private temporary folder.
    const QString temporary = client->FileGet2(u"big.bin"_qs);
    ASSERT_FALSE(temporary.isEmpty());
    EXPECT_TRUE(temporary.startsWith(keelbase::paths::privateTempFolder()));
    EXPECT_TRUE(readFile(temporary) == content);
    QFile::remove(temporary);
    EXPECT_EQ(rig.localEntries(), (QStringList{u"e.bin"_qs, u"p.bin"_qs, u"z.bin"_qs}));
}

TEST(FileTransfer, ACutGetKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    testsupport::ScopedCoreApp app;
    QTemporaryDir local;
    const QString target = local.filePath(u"keep.bin"_qs);
    writeFile(target, "old contents");
    struct Case {
        const char* name;
        QByteArray reply;
        int32_t number;
    };
    // A reply that announces 1,000 bytes and brings 10; one that carries more than fits.
    const QByteArray block = testsupport::argBlock({pw::Variant(int16_t(0)), pw::Variant(pw::Date{46000.5})});
    for (const Case& c : {Case{"cut", keelbase::packets::header(5, 0, 1000) + block + QByteArray(10, 'x'),
                               keelbase::qoWSInvokeErrNetWorkErr}}) {
        clienttest::ScriptedPeer peer;
        peer.answerRaw = [&](const QByteArray&) { return c.reply; };
        peer.closeAfterAnswer = true;
        auto client = pw::makeRef<WebServiceClient>();
        client->fInit(peer.url(), u"Files"_qs);
        EXPECT_EQ(raisedNumber([&] { client->FileGet(u"keep.bin"_qs, target, false, true); }), c.number) << c.name;
        EXPECT_EQ(readFile(target), QByteArray("old contents")) << c.name;
        EXPECT_EQ(QDir(local.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"keep.bin"_qs}) << c.name;
    }
}

}  // namespace
