// A child process for the program's start-up tests: Main with a login step
// that refuses, printing the steps run before it; a line after Main would
// show that start-up went on. With "close": Main with a login step that
// admits, then the main window closed once the loop runs; a line after the
// loop would show that the process outlived its close. With "program" and
// the program's arguments: the program as it starts, with a login step that
// admits (the tests of a later instance). With "unlogged": Main with the
// program's own login dialog, closed as soon as it shows (the host is taken
// as running, so none is started). With "preplay" and a package: the
// program's preview of that package, its window closed as a user closes
// it, telling the screen's size while it shows and after. With
// "external-edit": a new page's plain text edited in the desktop's RTF
// editor, then the text it holds and the messages shown. With
// "explorer-rename", on X11 with Fcitx 5 running: "hao" typed into a page's
// text box with Pinyin on, a file renamed in the explorer from its pop-up
// band, and "hao" typed into the text box again, by keys and clicks through
// the X server; telling what each typing gave and what Fcitx 5 holds.

#include "pagewright/shell/LoginStep.h"
#include "pagewright/shell/frmLogin.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"
#include "pagewright/shell/modMain.h"
#include "pagewright/shell/FolderView.h"
#include "pagewright/media/Application.h"
#include "pagewright/project/pUIHostPic.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/controls/Kinds.h"
#include "platform/richtext/RtfWriter.h"

#include "FcitxPeer.h"
#include "ScriptedServices.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>
#include <iostream>

namespace {

class RefusingLogin : public pagewright::shell::LoginStep {
public:
    pagewright::shell::LoginAnswer run(pagewright::shell::ProgramValues&) override
    {
        std::printf("steps before the login: %s\n", qUtf8Printable(pagewright::shell::mainSteps().join(u',')));
        std::fflush(stdout);
        return pagewright::shell::LoginAnswer::Refused;
    }
};

class AdmittingLogin : public pagewright::shell::LoginStep {
public:
    pagewright::shell::LoginAnswer run(pagewright::shell::ProgramValues& v) override
    {
        v.userName = QStringLiteral("tester");
        return pagewright::shell::LoginAnswer::LoggedIn;
    }
};

// The primary screen's size once it is (or is not) that size, or the time is up.
QString screenSizeWhen(QSize size, bool equal)
{
    QElapsedTimer waited;
    waited.start();
    while ((QGuiApplication::primaryScreen()->geometry().size() == size) != equal && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QSize s = QGuiApplication::primaryScreen()->geometry().size();
    return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
}

// Runs events until done() or a bounded wait has passed; whether done().
bool waitUntil(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// What the user does, through the X server: keys and clicks reach the
// program as a person's would, its input context and Fcitx 5 included.
void xdotool(const QStringList& arguments) { QProcess::execute(QStringLiteral("xdotool"), arguments); }

void click(QWidget* widget, QPoint at, int button)
{
    const QPoint global = widget->mapToGlobal(at);
    xdotool({"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click",
             QString::number(button)});
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "program") == 0) {
        // The program's own start, its first argument dropped.
        const pagewright::shell::CommandLine line = pagewright::shell::parseCommandLine(argc - 1, argv + 1);
        QApplication app(argc, argv);
        pagewright::shell::setLoginStep(std::make_shared<AdmittingLogin>());
        pagewright::shell::Started started = pagewright::shell::Main(line);
        if (!started.runLoop) return started.status;
        return app.exec();
    }
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "unlogged") == 0) {
        pagewright::shell::setHostLauncher({[](const QString&, int32_t, int) { return true; }, nullptr});
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [] {
            if (auto* dialog = qobject_cast<pagewright::shell::frmLogin*>(QApplication::activeModalWidget())) {
                std::printf("login shown\n");
                std::fflush(stdout);
                dialog->close();
            }
        });
        closer.start(20);
        pagewright::shell::Main(pagewright::shell::CommandLine{});
        std::printf("after Main\n");
        return 3;
    }
    if (argc > 2 && qstrcmp(argv[1], "preplay") == 0) {
        const QString package = QString::fromLocal8Bit(argv[2]);
        pagewright::shell::setLoginStep(std::make_shared<AdmittingLogin>());
        pagewright::shell::Started started = pagewright::shell::Main(pagewright::shell::CommandLine{});
        if (!started.runLoop || !started.window) return 4;
        pagewright::shell::frmMain* window = started.window.get();
        const QSize desktop = QGuiApplication::primaryScreen()->geometry().size();
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            pagewright::shell::frmPageViewer* preview = window->PackagePreviewWindow();
            if (!preview || !preview->isVisible()) return;
            watcher.stop();
            std::printf("shown %s\n", qUtf8Printable(screenSizeWhen(desktop, false)));
            std::fflush(stdout);
            // Closed as its window's close button closes it.
            preview->close();
        });
        QTimer::singleShot(0, window, [&] {
            watcher.start(20);
            window->PreviewPackage(package);
            std::printf("closed %s\n", qUtf8Printable(screenSizeWhen(desktop, true)));
            std::fflush(stdout);
            window->close();
        });
        app.exec();
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "external-edit") == 0) {
        pagewright::shell::setLoginStep(std::make_shared<AdmittingLogin>());
        const auto messages = std::make_shared<testsupport::ScriptedDialogService>();
        pw::window::dialogs::install(messages);
        pagewright::shell::Started started = pagewright::shell::Main(pagewright::shell::CommandLine{});
        if (!started.runLoop || !started.window) return 4;
        pagewright::shell::frmMain* window = started.window.get();
        QTimer::singleShot(0, window, [window, messages] {
            window->setWindowTitle(QStringLiteral("Pagewright"));
            auto page = sheetcraft::modCreator::NewPage(QStringLiteral("{page-E}"), QStringLiteral("E"), 400, 300, 0xFFFFFF);
            auto text = sheetcraft::modCreator::NewTextFromString(QStringLiteral("plain words"), false, 200, 40);
            text->LetGUID(QStringLiteral("{t}"));
            page->Children()->Add(text);
            pagewright::shell::frmPageViewer* viewer = window->ShowPage(page, true, true);
            const auto ws = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
            ws->SelectLayer2(QStringLiteral("{t}"), true);
            viewer->ObjectCommand(QStringLiteral("btnWsExternalEdit"));
            const auto edited = pw::refCast<sheetcraft::Text>(viewer->LoadedPage()->Children()->Item(0));
            std::printf("rich %d: %s\n", int(edited->IsRichText()),
                        qUtf8Printable(pw::rtf::rtfToPlainText(edited->GetText()).trimmed()));
            for (const auto& box : messages->boxes) std::printf("message: %s\n", qUtf8Printable(box.text));
            // Ends without the question about saving the changed page.
            viewer->LoadedPage()->LetIsChanged(false);
            window->close();
        });
        app.exec();
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "explorer-rename") == 0) {
        winlibtest::FcitxPeer fcitx;
        QTemporaryDir root;
        auto& v = pagewright::shell::values();
        v.dataRoot = root.path() + u'/';
        const QString users = v.dataRoot + QStringLiteral("Users/");
        QDir().mkpath(users);
        if (QFile file(users + QStringLiteral("a.txt")); !file.open(QIODevice::WriteOnly)) return 5;
        sheetcraft::uiStatic()->DataProvider()->LoadPath(v.dataRoot);
        pw::window::dialogs::install(std::make_shared<testsupport::ScriptedDialogService>());
        v.application = pw::makeRef<pagewright::Application>();
        pagewright::shell::frmMain window({}, nullptr);
        window.Form_Load();
        auto page =
            sheetcraft::modCreator::NewPage(QStringLiteral("{page-C}"), QStringLiteral("C"), 400, 300, 0xFFFFFF);
        pagewright::shell::frmPageViewer* viewer = window.ShowPage(page, false, true);
        if (!waitUntil([&] { return viewer->loadComplete(); })) return 5;
        auto text = pw::refCast<pw::controls::TextBox>(
            viewer->host()->ApplyControl(QStringLiteral("VB.TextBox"), QStringLiteral("text"), {}));
        text->Move(10, 10, pw::Variant(150), pw::Variant(24));
        text->LetVisible(true);
        window.activateWindow();
        QTreeWidget* tree = window.tvw1();
        auto* explorer = dynamic_cast<pagewright::shell::ProjectExplorer*>(window.FolderView());
        QTreeWidgetItem* node = explorer->FindNode(nullptr, users + QStringLiteral("a.txt"), 2);
        if (!node) return 5;
        const QPoint nodeAt = tree->visualItemRect(node).center();
        // "hao" and Space, typed into the focused field after what it keeps
        // (kept); what the field holds once Pinyin has committed "好" or
        // the letters are in.
        const auto typeHao = [](const std::function<QString()>& typed, const QString& kept) {
            xdotool({"type", "hao"});
            xdotool({"key", "space"});
            const QString chinese = kept + QStringLiteral("好"), latin = kept + QStringLiteral("hao ");
            waitUntil([&] { return typed() == chinese || typed() == latin; });
            return typed();
        };

        // The user types Pinyin in the page's text box.
        click(text->widget(), QPoint(20, 12), 1);
        if (!waitUntil([&] { return QApplication::focusWidget() == text->widget() && fcitx.serving(); })) {
            std::cerr << "the text box never had the focus where Fcitx 5 serves it: " << fcitx.now() << "\n";
            return 1;
        }
        xdotool({"key", "ctrl+space"});
        const auto inTextBox = [&] { return text->Text(); };
        std::cout << "text box: " << typeHao(inTextBox, {}).toStdString() << "\n";
        // Clicks the file in the explorer.
        click(tree->viewport(), nodeAt, 1);
        waitUntil([&] { return QApplication::focusWidget() == tree; });
        std::cout << "explorer: " << fcitx.now() << "\n";
        // Renames it from its pop-up band, chosen once Fcitx 5 serves the
        // band (an input context of its own), as a person's pace gives; types
        // the new name once the window has the focus again.
        const std::string served = fcitx.focusedContext();
        click(tree->viewport(), nodeAt, 3);
        if (!waitUntil([&] { return QApplication::activePopupWidget() && fcitx.focusedContext() != served; })) return 6;
        xdotool({"key", "m"});
        QPointer<QLineEdit> editor;
        waitUntil([&] {
            editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            return editor && editor != text->widget() && fcitx.focusedContext() == served;
        });
        if (!editor) return 7;
        QCoreApplication::sendPostedEvents();
        // The name shows selected: typing replaces it.
        typeHao([&] { return editor ? editor->text() : QString(); }, {});
        xdotool({"key", "Return"});
        waitUntil([&] { return !editor || !editor->isVisible(); });
        const QStringList names = QDir(users).entryList(QDir::Files);
        std::cout << "renamed to: " << names.join(u' ').toStdString() << ", " << fcitx.now() << "\n";
        // Back in the text box, typing after what it holds.
        click(text->widget(), QPoint(20, 12), 1);
        waitUntil([&] { return QApplication::focusWidget() == text->widget(); });
        xdotool({"key", "End"});
        std::cout << "text box: " << typeHao(inTextBox, text->Text()).toStdString() << "\n";
        return 0;
    }
    if (argc > 1 && qstrcmp(argv[1], "close") == 0) {
        pagewright::shell::setLoginStep(std::make_shared<AdmittingLogin>());
        pagewright::shell::Started started = pagewright::shell::Main(pagewright::shell::CommandLine{});
        if (!started.runLoop || !started.window) return 4;
        pagewright::shell::frmMain* window = started.window.get();
        QTimer::singleShot(0, window, [window] { window->close(); });
        app.exec();
        std::printf("after the close\n");
        return 3;
    }
    pagewright::shell::setLoginStep(std::make_shared<RefusingLogin>());
    pagewright::shell::Main(pagewright::shell::CommandLine{});
    std::printf("after Main: %s\n", qUtf8Printable(pagewright::shell::mainSteps().join(u',')));
    return 3;
}
