#pragma once
// A virtual X server (Xvfb) on a free display, for a test's scope.

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace winlibtest {

// A virtual X server on a free display, for the test's scope.
class VirtualDisplay {
public:
    explicit VirtualDisplay(int depth, const QString& size = QStringLiteral("320x240"))
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty()) return;
        // It writes the display number it took to its standard output.
        server_.start(xvfb,
                      {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", QString("%1x%2").arg(size).arg(depth)});
        if (!server_.waitForStarted(10000)) return;
        while (!server_.canReadLine() && server_.waitForReadyRead(10000)) {
        }
        const QByteArray number = server_.readLine().trimmed();
        if (!number.isEmpty()) name_ = ":" + QString::fromLatin1(number);
    }
    ~VirtualDisplay()
    {
        server_.terminate();
        server_.waitForFinished(10000);
    }
    // Empty when the server did not start.
    const QString& name() const { return name_; }

private:
    QProcess server_;
    QString name_;
};

}  // namespace winlibtest
