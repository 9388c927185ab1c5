// Serves a folder through the project's server and fetches files from it
// with the remote-call client over the binary protocol:
//   pwfetch serve FOLDER [--port N]       prints "ready" once it listens
//   pwfetch head ADDRESS NAME             prints the length and last-write time
//   pwfetch get ADDRESS NAME... --to DIR [--resume] [--chunk N]
//                                         fetches each file, one kept connection
//                                         for all, one line each; --resume in
//                                         chunks (of N bytes) that an interrupted
//                                         run goes on from
//   pwfetch url URL... --to DIR           plain HTTP downloads (url.cpp)
// ADDRESS is HOST:PORT. A failure prints the client's number and text on one
// line and exits 1.

#include "keelbase/client/WebServiceClient.h"
#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/NetHost.h"
#include "keelbase/server/pSckListener.h"
#include "platform/Error.h"
#include "platform/Variant.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int pwfetchUrls(const QStringList& args);

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: pwfetch serve FOLDER [--port N]\n"
                 "       pwfetch head ADDRESS NAME\n"
                 "       pwfetch get ADDRESS NAME... --to DIR [--resume] [--chunk N]\n"
                 "       pwfetch url URL... --to DIR\n");
    return 2;
}

int fail(const pw::Error& e)
{
    std::printf("error %d: %s\n", e.number(), qPrintable(e.description()));
    return 1;
}

pw::Ref<keelbase::WebServiceClient> clientFor(const QString& address)
{
    auto client = pw::makeRef<keelbase::WebServiceClient>();
    client->fInit(u"http://"_qs + address + u'/', u"pwfetch"_qs);
    return client;
}

int serve(const QStringList& args)
{
    if (args.isEmpty()) return usage();
    const QString folder = QDir(args[0]).absolutePath();
    int port = 0;
    const qsizetype at = args.indexOf(u"--port"_qs);
    if (at >= 0) {
        bool ok = false;
        port = args.value(at + 1).toInt(&ok);
        if (!ok || port < 0 || port > 65535) return usage();
    }
    if (!QFileInfo(folder).isDir()) {
        std::printf("error 76: no folder %s\n", qPrintable(folder));
        return 1;
    }
    auto server = pw::refCast<keelbase::HTTPServer>(
        keelbase::NetHost::current().AddHTTPServer(u"pwfetch"_qs, int32_t(port), folder, QString()));
    try {
        server->LetPort(int32_t(port));  // 0: a free port, which "ready" names
        server->Start();
    } catch (const pw::Error& e) {
        return fail(e);
    }
    std::printf("ready on 127.0.0.1:%d\n", int(server->fListener()->LocalPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

int head(const QStringList& args)
{
    if (args.size() != 2) return usage();
    try {
        const keelbase::qoFileInfoType info = clientFor(args[0])->FileHead(args[1]);
        std::printf("%s length %d last written %s\n", qPrintable(args[1]), int(info.Length),
                    info.Length < 0 ? "-" : qPrintable(pw::text::formatDate(info.LastWriteTime)));
    } catch (const pw::Error& e) {
        return fail(e);
    }
    return 0;
}

int get(QStringList args)
{
    const bool resume = args.removeAll(u"--resume"_qs) > 0;
    int32_t chunk = keelbase::WebServiceClient::kDefaultChunkSize;
    if (const qsizetype at = args.indexOf(u"--chunk"_qs); at >= 0) {
        bool ok = false;
        chunk = args.value(at + 1).toInt(&ok);
        if (!ok || chunk < 1) return usage();
        args.remove(at, 2);
    }
    const qsizetype to = args.indexOf(u"--to"_qs);
    if (args.size() < 2 || to < 2 || to + 2 != args.size()) return usage();
    const QString folder = args[to + 1];
    if (!QDir().mkpath(folder)) {
        std::printf("error 75: cannot make %s\n", qPrintable(folder));
        return 1;
    }
    auto client = clientFor(args[0]);  // one kept connection for all names
    for (qsizetype i = 1; i < to; ++i) {
        const QString name = args[i];
        const QString target = QDir(folder).filePath(QFileInfo(name).fileName());
        try {
            // A head tells whether a local copy is current; without a copy
            // there is nothing to ask it for, and the get alone (a forced one)
            // brings the file, its time and its length in one round trip.
            const bool fetched = resume ? client->FileGetInResumeBrokenTransferMode(name, target, chunk)
                                        : client->FileGet(name, target, false, !QFileInfo::exists(target));
            if (!fetched)
                std::printf("%s: no such remote file\n", qPrintable(name));
            else
                std::printf("%s: %lld bytes into %s, %lld fetched\n", qPrintable(name), QFileInfo(target).size(),
                            qPrintable(target), static_cast<long long>(client->lastFetchedBytes()));
        } catch (const pw::Error& e) {
            if (e.number() != 1) return fail(e);  // 1: the get found no such file
            std::printf("%s: no such remote file\n", qPrintable(name));
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) return usage();
    const QString command = args.takeFirst();
    if (command == u"serve") return serve(args);
    if (command == u"head") return head(args);
    if (command == u"get") return get(args);
    if (command == u"url") return pwfetchUrls(args);
    return usage();
}
