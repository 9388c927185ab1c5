#pragma once
// The private PostgreSQL cluster of a benchmark program: started on first
// use by tools/pgcluster.sh in a temporary folder, stopped at exit, and a
// libpq connection to its "postgres" database.

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>

namespace bench {

struct PrivateCluster {
    QString state, socket, role, password;
    PrivateCluster()
    {
        static QTemporaryDir dir;
        state = dir.filePath("pgcluster.state");
        const QString command = QStringLiteral("bash '%1/tools/pgcluster.sh' start '%2'").arg(PW_SOURCE_DIR, state);
        QFile f(state);
        if (std::system(command.toUtf8().constData()) != 0 || !f.open(QIODevice::ReadOnly)) fail("starting the private cluster");
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            if (text.startsWith("socket=")) socket = text.mid(7);
            if (text.startsWith("role=")) role = text.mid(5);
            if (text.startsWith("password=")) password = text.mid(9);
        }
        if (socket.isEmpty()) fail("a running cluster (are PostgreSQL's server binaries installed?)");
    }
    ~PrivateCluster()
    {
        const QString command = QStringLiteral("bash '%1/tools/pgcluster.sh' stop '%2'").arg(PW_SOURCE_DIR, state);
        [[maybe_unused]] int ignored = std::system(command.toUtf8().constData());
    }
    static void fail(const char* what)
    {
        std::fprintf(stderr, "%s failed\n", what);
        std::abort();
    }
    // A connection to the cluster's "postgres" database.
    PGconn* connect() const
    {
        const QByteArray host = socket.toUtf8(), user = role.toUtf8(), secret = password.toUtf8();
        const char* keys[] = {"host", "user", "password", "dbname", nullptr};
        const char* values[] = {host.constData(), user.constData(), secret.constData(), "postgres", nullptr};
        PGconn* conn = PQconnectdbParams(keys, values, 0);
        if (PQstatus(conn) != CONNECTION_OK) fail("PQconnectdbParams");
        return conn;
    }
};

inline PrivateCluster& privateCluster()
{
    static PrivateCluster c;
    return c;
}

}  // namespace bench
