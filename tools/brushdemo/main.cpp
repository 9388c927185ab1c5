// brushdemo OUT.png: draws the brush sample sheet (BrushSheet.h) without a
// display and writes it as a PNG file.

#include "BrushSheet.h"
#include "paintwell/gdiplus/mGDIPlus.h"

#include <QFile>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    // A picture to a file: no display is needed, whatever the session has.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: brushdemo OUT.png\n");
        return 2;
    }
    if (!paintwell::mGDIPlus::StartGdiPlus()) {
        std::fprintf(stderr, "brushdemo: the graphics layer did not start\n");
        return 1;
    }
    const QByteArray png = brushsheet::draw();
    paintwell::mGDIPlus::StopGdiPlus();
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (png.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(png) != png.size()) {
        std::fprintf(stderr, "brushdemo: could not write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
