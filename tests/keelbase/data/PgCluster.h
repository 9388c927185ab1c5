#pragma once
// The private PostgreSQL cluster that ctest starts for this program
// (tools/pgcluster.sh, the "pgcluster" fixture), and a database of a test's
// own made from its Shop template, dropped at the end.

#include "platform/data/Engine.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

namespace pgtest {

struct Cluster {
    QString socket, role, password, templateName;
    QString problem;  // why there is none
    bool binariesMissing = false;
};

inline Cluster readCluster()
{
    Cluster c;
    QFile state(QStringLiteral(PW_PG_STATE));
    if (!state.open(QIODevice::ReadOnly)) {
        c.binariesMissing = !QFileInfo::exists(QStringLiteral(PW_PG_BIN "/initdb"));
        c.problem = QStringLiteral("no cluster state at " PW_PG_STATE ": run the tests through ctest, which starts the "
                                   "private cluster, or start one with tools/pgcluster.sh start " PW_PG_STATE);
        return c;
    }
    for (const QByteArray& line : state.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq);
        const QString value = QString::fromUtf8(line.mid(eq + 1));
        if (key == "missing") c.binariesMissing = true, c.problem = QStringLiteral("PostgreSQL 15 is not installed");
        if (key == "socket") c.socket = value;
        if (key == "role") c.role = value;
        if (key == "password") c.password = value;
        if (key == "template") c.templateName = value;
    }
    if (c.problem.isEmpty() && (c.socket.isEmpty() || c.role.isEmpty() || c.password.isEmpty()))
        c.problem = QStringLiteral("the cluster state at " PW_PG_STATE " is incomplete: the cluster did not start");
    return c;
}

inline pw::data::EngineConfig configOf(const Cluster& c, const QString& database)
{
    pw::data::EngineConfig config;
    config.engine = pw::data::EngineKind::PostgreSQL;
    config.dataSource = c.socket;
    config.catalog = database;
    config.user = c.role;
    config.password = c.password;
    return config;
}

// Skips only when the server binaries are missing; any other missing
// cluster fails the test.
#define PW_REQUIRE_CLUSTER(cluster)                                                      \
    do {                                                                                 \
        if ((cluster).binariesMissing) GTEST_SKIP() << (cluster).problem.toStdString(); \
        ASSERT_TRUE((cluster).problem.isEmpty()) << (cluster).problem.toStdString();    \
    } while (0)

// A database of the test's own, a copy of the Shop template (or, for a test
// that makes the tables itself, an empty one).
class Database {
public:
    enum class Content { ShopTables, Empty };
    explicit Database(const Cluster& cluster, Content content = Content::ShopTables) : cluster_(cluster)
    {
        name_ = QStringLiteral("pw_test_%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
        auto admin = adminEngine();
        const QString source = content == Content::Empty ? QStringLiteral("template0") : cluster.templateName;
        auto made = admin->run(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name_, source));
        EXPECT_TRUE(made.succeeded) << made.errorText.toStdString();
    }
    ~Database()
    {
        auto admin = adminEngine();
        admin->run(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name_));
    }
    const QString& name() const { return name_; }
    pw::data::EngineConfig config() const { return configOf(cluster_, name_); }
    std::unique_ptr<pw::data::Engine> open() const
    {
        auto engine = pw::data::makeEngine(pw::data::EngineKind::PostgreSQL);
        QString error;
        EXPECT_TRUE(engine->open(config(), &error)) << error.toStdString();
        return engine;
    }

private:
    std::unique_ptr<pw::data::Engine> adminEngine() const
    {
        auto engine = pw::data::makeEngine(pw::data::EngineKind::PostgreSQL);
        QString error;
        EXPECT_TRUE(engine->open(configOf(cluster_, QStringLiteral("postgres")), &error)) << error.toStdString();
        return engine;
    }
    Cluster cluster_;
    QString name_;
};

}  // namespace pgtest
