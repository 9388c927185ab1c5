// Serves a folder through the project's HTTP server on 127.0.0.1, for the
// HTTP benchmark beside nginx (run.sh):
//   http_serve_folder FOLDER PORT
// It prints "ready" once it listens and runs until it is killed.

#include "keelbase/server/HTTPServer.h"
#include "keelbase/server/NetHost.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: http_serve_folder FOLDER PORT\n");
        return 2;
    }
    bool portOk = false;
    const int port = QString::fromLocal8Bit(argv[2]).toInt(&portOk);
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    if (!portOk || port <= 0 || port > 65535 || !QDir(folder).exists()) {
        std::fprintf(stderr, "http_serve_folder: a folder and a port (1-65535) are needed\n");
        return 2;
    }

    keelbase::NetHost& host = keelbase::NetHost::current();
    host.InitialSocketsPool(64);
    auto server = pw::refCast<keelbase::HTTPServer>(
        host.AddHTTPServer(QStringLiteral("Bench"), int32_t(port), folder, QString()));
    try {
        server->Start();
    } catch (const pw::Error& e) {
        std::fprintf(stderr, "http_serve_folder: %s\n", qPrintable(e.description()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
