// Checks the one leak list of the sanitizer build from outside: draws text
// in faces nobody has (each new face name leaves fontconfig patterns behind
// in Qt's look-ups), as a page window would, and leaks one block of its own
// from the paint handler, reached through Qt's event delivery. The test
// around it (tests/CMakeLists.txt) passes only when LeakSanitizer reports
// exactly our block and nothing of the font and GUI libraries.

#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

void* volatile lastBlock = nullptr;

class ProbeWidget final : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (int i = 0; i < 4; ++i) {
            painter.setFont(QFont(QStringLiteral("Pw Leak Probe Face %1").arg(i), 12 + i));
            painter.drawText(4, 16 + 20 * i, QStringLiteral("中文 text %1").arg(i));
        }
        if (!leaked_) {
            leaked_ = true;
            lastBlock = new char[48];  // ours, never freed: must be reported
            lastBlock = nullptr;
        }
    }

private:
    bool leaked_ = false;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ProbeWidget widget;
    widget.resize(200, 120);
    widget.show();
    // Painted from the event loop: the expose comes through Qt's GUI library.
    QTimer::singleShot(300, &app, &QCoreApplication::quit);
    return app.exec();
}
