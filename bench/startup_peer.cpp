// The start-up benchmark's peer: the smallest Qt Widgets program that shows
// a page's picture and saves its window the way the program does.
//   startup_peer IN.png OUT.png [--stay]

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QLabel>
#include <QPixmap>
#include <QSaveFile>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    if (argc < 3) return 2;
    QLabel label;
    label.setPixmap(QPixmap(QString::fromLocal8Bit(argv[1])));
    label.show();
    QApplication::processEvents();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    label.grab().toImage().save(&buffer, "PNG");
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || out.write(png) != png.size() || !out.commit()) return 1;
    if (argc > 3 && qstrcmp(argv[3], "--stay") == 0) return app.exec();
    return 0;
}
