// layerdemo OUT.png: renders the sample layer tree (DemoTree.h) without a
// display and writes it as a PNG file.

#include "DemoTree.h"
#include "paintwell/gdiplus/mGDIPlus.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: layerdemo OUT.png\n");
        return 1;
    }
    QTemporaryDir folder;
    if (!folder.isValid() || !paintwell::mGDIPlus::StartGdiPlus()) {
        std::fprintf(stderr, "layerdemo: cannot start\n");
        return 1;
    }
    bool saved = false;
    {
        const layerdemo::DemoTree tree = layerdemo::buildDemoTree(folder.path());
        saved = layerdemo::renderTree(tree).save(QString::fromLocal8Bit(argv[1]), "PNG");
        tree.root->ClearEventSinker();
    }
    paintwell::mGDIPlus::StopGdiPlus();
    if (!saved) {
        std::fprintf(stderr, "layerdemo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
