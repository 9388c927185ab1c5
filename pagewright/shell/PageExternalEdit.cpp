// Editing a text in an outside program: the desktop's default application
// for RTF files, started directly and waited for while events run.

#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"

#include "pagewright/winlib/modEnumWins.h"
#include "pagewright/winlib/modProcess.h"

#include "keelbase/core/Paths.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Global.h"

#include "platform/Error.h"
#include "platform/GuidText.h"
#include "platform/desktop/DefaultHandler.h"
#include "platform/richtext/RichTextBox.h"
#include "platform/richtext/RtfWriter.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Dialogs.h"
#include "platform/window/WidgetHost.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace pagewright::shell {

namespace {

namespace dialogs = pw::window::dialogs;

// How often the editor's window is looked for and keeps its hint, in ms.
constexpr int kEditorWindowInterval = 100;

int32_t editOwnerOf(QWidget* widget)
{
    const auto window = pw::window::AdoptedWidget::of(widget);
    return window ? int32_t(window->handle()) : -1;
}

QString lastWriteText(const QString& file)
{
    return QFileInfo(file).lastModified().toString(Qt::ISODateWithMs) + u'/' + QString::number(QFileInfo(file).size());
}

}  // namespace

int32_t frmPageViewer::RunExternalEditorAndWait(const QString& sFile, bool bWait, const QString& sCaption)
{
    const pw::desktop::handlers::Command command = pw::desktop::handlers::defaultCommandFor(sFile);
    if (command.program.isEmpty()) return 2;
    if (!bWait) return QProcess::startDetached(command.program, command.arguments) ? 0 : 2;
    QProcess editor;
    editor.setProgram(command.program);
    editor.setArguments(command.arguments);
    editor.setProcessChannelMode(QProcess::ForwardedChannels);
    editor.start();
    if (!editor.waitForStarted()) return 2;
    if (frmMain* main = frmMain::instance())
        main->setWindowTitle(sCaption + QStringLiteral("--正在进行外部编辑，编辑完成后，保存退出，即可激活本界面....."));
    // The editor's window is the one whose title holds the file's name. It
    // opens some time after the start, so it is looked for until found; from
    // then on it keeps the hint in its title while the editor runs. A name
    // that is empty would match any window.
    const QString namePart = QFileInfo(sFile).completeBaseName();
    const QString hint = sCaption + QStringLiteral("--外部编辑 编辑完成后，请注意保存...");
    int32_t editorWindow = 0;
    const auto markEditorWindow = [&] {
        if (editorWindow == 0 && !namePart.isEmpty()) editorWindow = modEnumWins::FindWindowByTitlePart(namePart);
        if (editorWindow != 0 && modEnumWins::GetWindowTitle(editorWindow) != hint &&
            !modEnumWins::SetWindowTitle(editorWindow, hint))
            editorWindow = 0;  // closed: the next window of that name gets the hint
    };
    markEditorWindow();
    QTimer marker;
    marker.setInterval(kEditorWindowInterval);
    connect(&marker, &QTimer::timeout, this, markEditorWindow);
    marker.start();
    // The program's own windows keep painting while the editor runs.
    QEventLoop waiting;
    connect(&editor, &QProcess::finished, &waiting, &QEventLoop::quit);
    connect(&editor, &QProcess::errorOccurred, &waiting, &QEventLoop::quit);
    if (editor.state() != QProcess::NotRunning) waiting.exec();
    return 0;
}

void frmPageViewer::EditRichTextInWord()
{
    if (!m_UIPrivate || !m_UIPrivate->IsEditOrNew()) return;
    const Selection selected = GetSelectedObject();
    const auto text = pw::refCast<sheetcraft::Text>(selected.object);
    if (!selected.layer || !text) return;
    const int32_t owner = editOwnerOf(this);
    const auto tell = [&](const QString& message) {
        dialogs::service().messageBox(message, QString(), dialogs::Buttons::Ok, dialogs::Icon::None, owner);
    };
    const QString content = text->GetText();
    QString file;
    bool temporary = false;
    if (text->IsRichText() && content.right(4).compare(QLatin1String(".rtf"), Qt::CaseInsensitive) == 0) {
        file = keelbase::paths::toLocal(content);
    } else {
        const QString folder = sheetcraft::modMain::GetTempFolder();
        file = folder + pw::newGuidText() + QStringLiteral(".rtf");
        const QString rtf = text->IsRichText() ? content : pw::rtf::plainTextToRtf(content);
        temporary = !folder.isEmpty() && keelbase::paths::writeFileAtomically(file, rtf.toUtf8());
    }
    if (!QFileInfo(file).isFile()) return tell(QStringLiteral("文件不存在，扩展编辑不成功！"));
    // A handler that already runs would take the file over and return at
    // once, so the edit could not be waited for. It is found by the
    // executables it runs as, past its launcher.
    const pw::desktop::handlers::Command handler = pw::desktop::handlers::defaultCommandFor(file);
    const QStringList handlerNames =
        handler.program.isEmpty() ? QStringList() : pw::desktop::handlers::executableNamesOf(handler.program);
    if (std::any_of(handlerNames.begin(), handlerNames.end(),
                    [](const QString& name) { return pagewright::modProcess::FindProcessByExeName(name) != 0; }))
        return tell(QStringLiteral("用户已经打开Word程序，扩展编辑不成功！\n提示：使用扩展编辑功能前，请一定预先关闭Word软件！"));

    const QString before = lastWriteText(file);
    frmMain* main = frmMain::instance();
    const QString caption = main ? main->windowTitle() : QString();
    // The main window waits, and comes back on every way out.
    struct Waiting {
        frmMain* main;
        QString caption;
        void end()
        {
            if (!main) return;
            main->setEnabled(true);
            main->setWindowTitle(caption);
            main = nullptr;
        }
        ~Waiting() { end(); }
    } waiting{main, caption};
    if (main) {
        main->setEnabled(false);
        main->setWindowTitle(caption + QStringLiteral("--正在启动外部编辑，编辑完成后，即可激活本界面....."));
    }
    const int32_t ran = RunExternalEditorAndWait(file, true, caption);
    // The edit is over: the window has its own title back before anything is told.
    waiting.end();
    if (ran != 0) {
        // Without a program set to open the file's type (as when an office
        // suite is installed without its desktop entries) the author is told
        // what is missing.
        QString message = QStringLiteral("无法进行外部编辑！");
        if (handler.program.isEmpty())
            message += QStringLiteral("\n原因：系统中没有设置打开此类文件（.%1）的程序。").arg(QFileInfo(file).suffix());
        return tell(message);
    }
    if (picRoot_) picRoot_->widget()->setFocus();
    if (lastWriteText(file) == before) return;
    pw::RichTextBox box;
    try {
        box.LoadFile(file);
    } catch (const pw::Error& e) {
        // Nothing the author typed is lost: the file stays.
        return tell(e.description());
    }
    const QString rtf = box.TextRTF();
    if (temporary) QFile::remove(file);
    const auto copy = pw::refCast<sheetcraft::Text>(text->Clone(true));
    copy->LetText(rtf);
    copy->LetIsRichText(true);
    m_UIPrivate->SetContent(selected.layer->Parent(), selected.layer, text, pw::Variant(pw::Ref<pw::Object>(copy)),
                            false);
}

}  // namespace pagewright::shell
