#pragma once
// Scripted stand-ins for the dialog service and the link launcher, each
// installed for a test's scope. The dialogs record every message box and
// input box (masked or not) and answer from a script, Ok / cancelled when
// the script has run out; the launcher records what it was asked to open
// or start and answers the failure text it is given.

#include "platform/StdFont.h"
#include "platform/window/Dialogs.h"
#include "platform/window/LinkLauncher.h"

#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace testsupport {

class ScriptedDialogService final : public pw::window::dialogs::DialogService {
public:
    using Answer = pw::window::dialogs::Answer;
    struct Box {
        QString text, title;
        pw::window::dialogs::Buttons buttons;
        pw::window::dialogs::Icon icon;
    };
    struct Input {
        QString prompt, title, text;
        bool masked;
    };

    Answer messageBox(const QString& text, const QString& title, pw::window::dialogs::Buttons buttons,
                      pw::window::dialogs::Icon icon, int32_t) override
    {
        boxes.push_back({text, title, buttons, icon});
        if (answers.empty()) return Answer::Ok;
        const Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> inputBox(const QString& prompt, const QString& title, const QString& text, bool masked,
                                    int32_t) override
    {
        inputs.push_back({prompt, title, text, masked});
        if (whenAsked) whenAsked();
        if (typed.empty()) return std::nullopt;
        const std::optional<QString> t = typed.front();
        typed.pop_front();
        return t;
    }
    pw::window::dialogs::OpenResult open(const pw::window::dialogs::OpenRequest& request) override
    {
        opens.push_back(request);
        pw::window::dialogs::OpenResult r;
        if (chosen.empty()) return r;
        r.files = chosen.front();
        r.filterIndex = request.filterIndex;
        chosen.pop_front();
        return r;
    }
    pw::window::dialogs::SaveResult save(const pw::window::dialogs::SaveRequest&) override { return {}; }
    std::optional<QString> folder(const QString&, int32_t) override { return std::nullopt; }
    pw::window::dialogs::ColorResult color(QRgb, const std::array<QRgb, 16>& custom, int32_t) override
    {
        pw::window::dialogs::ColorResult r;
        r.custom = custom;
        return r;
    }
    pw::Ref<pw::StdFont> font(const pw::Ref<pw::StdFont>&, int32_t) override { return {}; }

    std::function<void()> whenAsked;             // runs as an input box is shown
    std::deque<Answer> answers;                  // message boxes, in order
    std::deque<std::optional<QString>> typed;    // input boxes, in order; nullopt cancels
    std::vector<Box> boxes;
    std::vector<Input> inputs;
    std::deque<QStringList> chosen;  // open choosers, in order; cancelled when none is left
    std::vector<pw::window::dialogs::OpenRequest> opens;
};

class RecordingLaunchService final : public pw::window::launcher::LaunchService {
public:
    QString openWithDesktop(const QString& path) override
    {
        calls << QStringLiteral("open %1").arg(path);
        return failure;
    }
    QString startProgram(const QString& path, const QString& folder) override
    {
        calls << QStringLiteral("start %1 in %2").arg(path, folder);
        return failure;
    }
    QStringList calls;
    QString failure;
};

// Both installed for the scope.
struct ScopedScriptedServices {
    ScopedScriptedServices()
        : dialogs(std::make_shared<ScriptedDialogService>()), launcher(std::make_shared<RecordingLaunchService>())
    {
        pw::window::dialogs::install(dialogs);
        pw::window::launcher::install(launcher);
    }
    ~ScopedScriptedServices()
    {
        pw::window::dialogs::reset();
        pw::window::launcher::reset();
    }
    ScopedScriptedServices(const ScopedScriptedServices&) = delete;
    ScopedScriptedServices& operator=(const ScopedScriptedServices&) = delete;
    std::shared_ptr<ScriptedDialogService> dialogs;
    std::shared_ptr<RecordingLaunchService> launcher;
};

}  // namespace testsupport
