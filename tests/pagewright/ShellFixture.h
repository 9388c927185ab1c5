#pragma once
// The program's shell in a test: a private data root, scripted dialogs, a
// recorded process end, and small page files written on demand.

#include "pagewright/shell/LoginStep.h"
#include "pagewright/shell/ProgramValues.h"
#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"
#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "pagewright/winlib/mSkinner.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/designer/UI.h"

#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include "platform/widgets/KeyedTabStrip.h"
#include "platform/window/Dialogs.h"

#include "WidgetApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

namespace shelltest {

namespace dialogs = pw::window::dialogs;
using pagewright::shell::frmMain;
using pagewright::shell::frmPageViewer;

struct MessageShown {
    QString text, title;
    dialogs::Buttons buttons;
    dialogs::Icon icon;
    int32_t owner = -1;
};
struct InputAsked {
    QString prompt, title;
    bool masked;
    int32_t owner = -1;
};

// Answers from queues (Cancel and nothing when they run out) and records
// every request.
class ShellDialogs final : public dialogs::DialogService {
public:
    dialogs::Answer messageBox(const QString& text, const QString& title, dialogs::Buttons buttons, dialogs::Icon icon,
                               int32_t owner) override
    {
        messages.push_back({text, title, buttons, icon, owner});
        if (whileShown) whileShown(messages.back());
        if (answers.empty()) return buttons == dialogs::Buttons::Ok ? dialogs::Answer::Ok : dialogs::Answer::Cancel;
        const dialogs::Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString&, bool masked,
                                    int32_t owner) override
    {
        inputs.push_back({prompt, title, masked, owner});
        if (inputAnswers.empty()) return std::nullopt;
        const std::optional<QString> a = inputAnswers.front();
        inputAnswers.pop_front();
        return a;
    }
    dialogs::OpenResult open(const dialogs::OpenRequest& request) override
    {
        opens.push_back(request);
        return openResult;
    }
    // With typed names scripted, each is confirmed in turn through the
    // service's rule (its question answered from `answers`) until one is
    // taken, and the chooser is cancelled when they run out; otherwise
    // saveResult as it stands.
    dialogs::SaveResult save(const dialogs::SaveRequest& request) override
    {
        saves.push_back(request);
        if (typedNames.empty()) return saveResult;
        while (!typedNames.empty()) {
            const QString typed = typedNames.front();
            typedNames.pop_front();
            const std::optional<dialogs::SaveResult> confirmed =
                dialogs::confirmSaveName(request, typed, typedFilter > 0 ? typedFilter : request.filterIndex,
                                         [&](const QString& question) {
                    return messageBox(question, request.title, dialogs::Buttons::YesNo, dialogs::Icon::Warning,
                                      request.owner) == dialogs::Answer::Yes;
                });
            if (confirmed) return *confirmed;
        }
        return {};
    }
    std::optional<QString> folder(const QString& title, int32_t) override
    {
        folderTitles << title;
        return folderResult;
    }
    dialogs::ColorResult color(QRgb initial, const std::array<QRgb, 16>& custom, int32_t) override
    {
        dialogs::ColorResult r;
        r.custom = custom;
        if (colorAnswer) r.color = colorAnswer(initial);
        return r;
    }
    pw::Ref<pw::StdFont> font(const pw::Ref<pw::StdFont>&, int32_t) override { return {}; }

    std::deque<dialogs::Answer> answers;
    // The colour chooser's answer to the colour it is shown; cancelled without one.
    std::function<std::optional<QRgb>(QRgb)> colorAnswer;
    std::deque<std::optional<QString>> inputAnswers;
    dialogs::OpenResult openResult;
    dialogs::SaveResult saveResult;
    std::deque<QString> typedNames;  // full paths as the user typed them
    int typedFilter = 0;             // the filter chosen with them (0: the request's)
    std::optional<QString> folderResult;
    std::vector<MessageShown> messages;
    // Runs while a message box is up, as the user would look at the windows.
    std::function<void(const MessageShown&)> whileShown;
    std::vector<InputAsked> inputs;
    std::vector<dialogs::OpenRequest> opens;
    std::vector<dialogs::SaveRequest> saves;
    QStringList folderTitles;
};

// A login step that admits a user of the tests without asking.
class ScriptedLogin : public pagewright::shell::LoginStep {
public:
    pagewright::shell::LoginAnswer run(pagewright::shell::ProgramValues& v) override
    {
        v.userName = QStringLiteral("tester");
        v.startPageName.clear();
        return pagewright::shell::LoginAnswer::LoggedIn;
    }
};

struct ShellFixture {
    testsupport::ScopedWidgetApp app;
    QTemporaryDir root;
    std::shared_ptr<ShellDialogs> shown = std::make_shared<ShellDialogs>();
    int ended = 0;
    std::unique_ptr<frmMain> window;

    ShellFixture()
    {
        EXPECT_TRUE(root.isValid());
        auto& v = pagewright::shell::values();
        v.dataRoot = root.path() + u'/';
        pagewright::mSkinner::SkinEnabled = false;
        sheetcraft::uiStatic()->DataProvider()->LoadPath(v.dataRoot);
        sheetcraft::uiStatic()->LetIsTansyVersion(false);
        dialogs::install(shown);
        frmMain::setProcessEnder([this] { ++ended; });
        pagewright::shell::setLoginStep(std::make_shared<ScriptedLogin>());
    }
    ~ShellFixture()
    {
        window.reset();
        pagewright::shell::setLoginStep(nullptr);
        frmMain::setProcessEnder(nullptr);
        dialogs::reset();
    }
    // A main window, loaded (and so shown, offscreen).
    frmMain& load(const QString& commandLineFile = {})
    {
        window = std::make_unique<frmMain>(commandLineFile, nullptr);
        window->Form_Load();
        return *window;
    }
    static pw::Ref<sheetcraft::Page> page(const QString& caption, const QString& password = {}, int32_t w = 320,
                                          int32_t h = 200)
    {
        auto p = sheetcraft::modCreator::NewPage(QStringLiteral("{page-%1}").arg(caption), caption, w, h, 0xF0F0F0);
        auto text = sheetcraft::modCreator::NewTextFromString(caption, false, 200, 30);
        text->SetRect(10, 10, 200, 30);
        text->LetGUID(QStringLiteral("{text-%1}").arg(caption));
        p->Children()->Add(text);
        if (!password.isEmpty()) p->LetPassWord(password);
        return p;
    }
    // The page written as a page file under the data root.
    QString write(const QString& name, const pw::Ref<sheetcraft::Page>& p)
    {
        const QString path = QDir(root.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        sheetcraft::modCreator::writePageFile(path, p);
        return path;
    }
    // Runs events until done() or a bounded wait has passed.
    template <class Done>
    static bool waitFor(Done done, int ms = 10000)
    {
        QElapsedTimer waited;
        waited.start();
        while (!done() && waited.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
        QApplication::processEvents();
        return done();
    }
    static bool loaded(frmPageViewer* viewer)
    {
        return viewer && waitFor([&] { return viewer->loadComplete(); });
    }
};

// The page window's picture of its page, where the page lies in it.
inline QImage shownPage(frmPageViewer* viewer)
{
    const pw::Ref<sheetcraft::Page> page = viewer->LoadedPage();
    const pw::Ref<layerdeck::qoLayer> layer = viewer->UserInterface()->Layer();
    const auto space = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
    const pw::Ref<layerdeck::qoWorkArea> area = space->WorkArea();
    const QRect placed(layer->left(layerdeck::qoPosRtWorkSpace) - (area ? area->LeftPos() : 0),
                       layer->Top(layerdeck::qoPosRtWorkSpace) - (area ? area->TopPos() : 0), page->Width(),
                       page->Height());
    return viewer->picRoot()->widget()->grab(placed).toImage().convertToFormat(QImage::Format_RGB32);
}

}  // namespace shelltest
