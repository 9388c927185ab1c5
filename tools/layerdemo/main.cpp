// layerdemo OUT.png [WORKSPACE.png]: renders the sample layer tree
// (DemoTree.h) without a display and writes it as a PNG file. With a second
// name it also puts a small layer tree on a work space attached to a
// windowless fake host window of 640 × 480 (a virtual area of 1024 × 768,
// scrolled one line down and right) and writes what that window shows.

#include "DemoTree.h"
#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/qoLabel.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/window/FakeHost.h"
#include "platform/window/Messages.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// A page with a title bar, a box holding a label, and a stripe under it.
QImage renderOnWorkSpace()
{
    using pw::window::SB_HORZ;
    using pw::window::SB_LINEDOWN;
    using pw::window::SB_VERT;
    auto host = pw::window::FakeHost::create("PictureBox", QSize(640, 480));
    auto ws = pw::makeRef<layerdeck::qoWorkSpace>();
    auto root = ws->Layer();
    auto page = root->AppendChild3("page", 0, 0, 1024, 768);
    page->Macros()->DrawBackGround(0, 0, -1, -1, 0xF0F0F0);
    page->Macros()->DrawGradientBackGround(0, 0, -1, 60, 0x804000, 0xFFC080, true);
    auto box = root->AppendChild3("box", 80, 100, 360, 220);
    box->Macros()->DrawBackGround(0, 0, -1, -1, 0xFFFFFF);
    box->Macros()->DrawFrame(0, 0, -1, -1, 0, 1, 0x404040, 15);
    auto label = layerdeck::Global().NewLabel();
    label->Letleft(20);
    label->LetTop(20);
    label->LetWidth(320);
    label->LetHeight(40);
    label->LetBackColor(0xC0FFFF);
    label->LetBorderStyle(1);
    label->LetAlignment(layerdeck::qoAlignCenterCenter);
    label->LetCaption(QStringLiteral("工作区 Work space"));
    box->Macros()->DrawLabel(label);
    auto stripe = box->AppendChild("stripe", 20, 100, 320, 30);
    stripe->Macros()->DrawBackGround(0, 0, -1, -1, 0x3060C0);
    ws->Attach(static_cast<int32_t>(host->handle()), 1024, 768);
    host->scrollBarAction(SB_VERT, SB_LINEDOWN);
    host->scrollBarAction(SB_HORZ, SB_LINEDOWN);
    QImage shown = host->surface()->image();
    ws->Detach();
    return shown;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // Qt's own notes (a missing runtime folder) are not the tool's output.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    });
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: layerdemo OUT.png [WORKSPACE.png]\n");
        return 1;
    }
    QTemporaryDir folder;
    if (!folder.isValid() || !paintwell::mGDIPlus::StartGdiPlus()) {
        std::fprintf(stderr, "layerdemo: cannot start\n");
        return 1;
    }
    bool saved = false, savedWorkSpace = argc == 2;
    {
        const layerdemo::DemoTree tree = layerdemo::buildDemoTree(folder.path());
        saved = layerdemo::renderTree(tree).save(QString::fromLocal8Bit(argv[1]), "PNG");
        tree.root->ClearEventSinker();
        if (argc == 3) savedWorkSpace = renderOnWorkSpace().save(QString::fromLocal8Bit(argv[2]), "PNG");
    }
    paintwell::mGDIPlus::StopGdiPlus();
    if (!saved || !savedWorkSpace) {
        std::fprintf(stderr, "layerdemo: cannot write %s\n", saved ? argv[2] : argv[1]);
        return 1;
    }
    return 0;
}
