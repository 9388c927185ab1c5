#pragma once
// The built stand-in host as a process of the test: users added through its
// command, then serving on a free loopback port with its own data folder.

#include "keelbase/client/RemoteCallClient.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace shelltest {

inline const QString kHostProgram = QStringLiteral(PWHOST_PATH);

// The built host with users, serving on a free loopback port.
struct HostProcess {
    QTemporaryDir dir;
    QString data = dir.path() + QStringLiteral("/host");
    QProcess process;
    int32_t port = 0;
    QString log;

    void useradd(const QString& name, const QString& password)
    {
        QProcess add;
        add.start(kHostProgram, {"--data", data, "useradd", name});
        add.write(password.toUtf8() + "\n");
        add.closeWriteChannel();
        ASSERT_TRUE(add.waitForFinished(60000));
        ASSERT_EQ(add.exitCode(), 0) << add.readAllStandardError().toStdString();
    }
    void serve()
    {
        process.setReadChannel(QProcess::StandardError);
        process.start(kHostProgram, {"--data", data, "serve", "--listen", "127.0.0.1:0"});
        static const QRegularExpression serving(QStringLiteral("serving on 127\\.0\\.0\\.1:(\\d+)"));
        for (QDeadlineTimer deadline(30000); port == 0 && !deadline.hasExpired();) {
            process.waitForReadyRead(100);
            log += QString::fromUtf8(process.readAllStandardError());
            if (const auto m = serving.match(log); m.hasMatch()) port = m.captured(1).toInt();
        }
    }
    QString readLog()
    {
        process.waitForReadyRead(200);
        log += QString::fromUtf8(process.readAllStandardError());
        return log;
    }
    ~HostProcess()
    {
        process.terminate();
        process.waitForFinished(10000);
        keelbase::RemoteCallClient::ClearTicket("127.0.0.1", port);
    }
};

}  // namespace shelltest
