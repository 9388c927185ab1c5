/*
 * Checks the common dialog object and the module functions beside it, mostly by what they write
 * back into their by-reference arguments. Some tests open real Qt dialogs: a ModalScript is given
 * its steps and started first, because the call under test blocks until its dialog closes, and
 * finished() then proves that the steps ran. Others install a scripted service that records each
 * open or save request and returns a prepared answer, so no window opens. Both ways share one
 * fixture, which supplies the application object and a temporary folder of small files.
 */
#include "platform/desktop/cCommonDlg.h"

#include "platform/Dispatch.h"
#include "platform/OleColor.h"
#include "platform/StdFont.h"
#include "platform/window/Dialogs.h"
#include "platform/window/WidgetHost.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "WidgetApp.h"

using namespace pw::desktop;
namespace dialogs = pw::window::dialogs;
using desktoptest::later;
using desktoptest::ModalScript;
using desktoptest::typeFileName;

namespace {

// Answers what the test sets and keeps what it was asked.
class ScriptedDialogs final : public dialogs::DialogService {
public:
    dialogs::Answer messageBox(const QString&, const QString&, dialogs::Buttons, dialogs::Icon, int32_t) override
    {
        return dialogs::Answer::Ok;
    }
    std::optional<QString> inputBox(const QString&, const QString&, const QString&, bool, int32_t) override
    {
        // An empty optional is what a cancelled input box answers.
        return {};
    }
    dialogs::OpenResult open(const dialogs::OpenRequest& request) override
    {
        // The request is copied before the answer is given, so a test can later check the folder,
        // filter and index it carried.
        opened.push_back(request);
        return openResult;
    }
    dialogs::SaveResult save(const dialogs::SaveRequest& request) override
    {
        saved.push_back(request);
        return saveResult;
    }
    std::optional<QString> folder(const QString&, int32_t) override { return folderResult; }
    dialogs::ColorResult color(QRgb, const std::array<QRgb, 16>& custom, int32_t) override
    {
        // The colour itself stays empty, which callers take as a cancel, while the custom colours
        // go back unchanged.
        dialogs::ColorResult r;
        r.custom = custom;
        return r;
    }
    pw::Ref<pw::StdFont> font(const pw::Ref<pw::StdFont>&, int32_t) override { return {}; }

    // Left at its default this result holds no files, which stands for a cancelled chooser. Tests
    // set it before the call.
    dialogs::OpenResult openResult;
    dialogs::SaveResult saveResult;
    std::optional<QString> folderResult;
    // Requests are kept in call order, so index 0 is the first call made while this service was
    // installed.
    std::vector<dialogs::OpenRequest> opened;
    std::vector<dialogs::SaveRequest> saved;
};

// Installs the scripted service for one scope. The destructor puts an end to it even when an
// ASSERT leaves the test early, so later tests that drive real dialogs are not answered by it. The
// shared pointer lets a test change the answers after the installation.
struct ScopedScriptedDialogs {
    // The member has the same name as the namespace. Before "::" the lookup passes over it, so
    // install is found in the namespace and its argument is the member.
    ScopedScriptedDialogs() : dialogs(std::make_shared<ScriptedDialogs>()) { dialogs::install(dialogs); }
    ~ScopedScriptedDialogs() { dialogs::reset(); }
    std::shared_ptr<ScriptedDialogs> dialogs;
};

// Holds the variables that an open call takes by reference. They carry the inputs before run and
// the outputs after it, so a second run on the same object starts from what the first one wrote.
struct OpenCall {
    QString path;
    QString titles;
    bool readOnly = false;
    QString filter = QStringLiteral("超文本文档|*.pg|Text|*.txt");
    int32_t filterIndex = 1;
    int32_t flags = 0;
    bool answer = false;

    // The fields path, titles, readOnly, filter, filterIndex and flags may all be changed by the
    // call. The return value goes into answer.
    void run(cCommonDlg& dlg, bool multiSelect, const QString& folder, int32_t view = 1)
    {
        answer = dlg.VBGetOpenFileName(path, titles, true, multiSelect, readOnly, true, filter, filterIndex, folder,
                                       QStringLiteral("打开"), "", -1, flags, false, view);
    }
};

class CommonDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two names carry blanks at their ends, so that any trimming on the way from the chooser
        // to the answer shows up.
        for (const char* name : {"a.pg", "b.pg", " c.pg", " d.pg "})
            testsupport::writeFileBytes(folder_.filePath(name), "x");
    }
    QString folder() const { return QDir(folder_.path()).absolutePath(); }

    testsupport::ScopedWidgetApp app_;
    QTemporaryDir folder_;
};

TEST_F(CommonDlgTest, OpenAnswersTheFolderAndTheNames)
{
    struct Case {
        const char* what;
        bool multi;
        QString typed;
        QString titles;
    };
    // Several names are typed in quotes, the form in which QFileDialog takes more than one. They
    // come back in one string, parted by a null character.
    const Case cases[] = {
        {"one file", false, "b.pg", "b.pg"},
        {"one file in multi-select mode", true, "b.pg", "b.pg"},
        {"several files", true, "\"a.pg\" \"b.pg\"", QString("a.pg") + QChar(0) + "b.pg"},
    };
    for (const Case& c : cases) {
        // Each case needs its own script: the steps of the previous one are used up, and
        // finished() must speak for this case alone.
        ModalScript script;
        script.then<QFileDialog>([&](QFileDialog* d) {
            typeFileName(d, c.typed);
            later(d, "accept");
        });
        script.start();
        cCommonDlg dlg;
        OpenCall call;
        call.run(dlg, c.multi, folder());
        EXPECT_TRUE(script.finished()) << c.what;
        EXPECT_TRUE(call.answer) << c.what;
        // The path is the folder with its closing slash, also for a single file. The file name is
        // found in titles only.
        EXPECT_EQ(call.path, folder() + "/") << c.what;
        EXPECT_EQ(call.titles, c.titles) << c.what;
        // Two pairs went in with bars between the parts. The first pair comes back, with a null
        // character in place of its bar.
        EXPECT_EQ(call.filter, QStringLiteral("超文本文档") + QChar(0) + "*.pg") << c.what;
        EXPECT_EQ(call.filterIndex, 1);
        // The multi-select flag must appear exactly when the case asked for it, since the whole
        // value is compared.
        EXPECT_EQ(call.flags, ofn::kFileMustExist | ofn::kHideReadOnly | (c.multi ? ofn::kAllowMultiSelect : 0));
    }
}

// Several files in the root folder: the folder is "/" with no separator
// added to it.
TEST_F(CommonDlgTest, SeveralFilesInTheRootFolderGiveNoDoubledSeparator)
{
    ScopedScriptedDialogs scripted;
    // The answer lists the files, the filter index and the read-only mark. One name begins with a
    // blank, which must survive the split into folder and names.
    scripted.dialogs->openResult = {{"/a.pg", "/ b.pg"}, 1, false};
    cCommonDlg dlg;
    OpenCall call;
    call.run(dlg, true, "/");
    EXPECT_TRUE(call.answer);
    EXPECT_EQ(call.path, "/");
    EXPECT_EQ(call.titles, QString("a.pg") + QChar(0) + " b.pg");
}

TEST_F(CommonDlgTest, CancelledDialogsWriteThePartsOutputs)
{
    ModalScript script;
    // Steps are used in the order added, so they must match the calls below: the open, save and
    // folder choosers, then the colour dialog.
    for (int i = 0; i < 3; ++i) script.then<QFileDialog>([](QFileDialog* d) { later(d, "reject"); });
    script.then<QColorDialog>([](QColorDialog* d) { later(d, "reject"); });
    script.start();
    cCommonDlg dlg;

    OpenCall open;
    // The arguments start with values other than the expected ones, so an output that was left
    // unwritten fails the check.
    open.path = "in";
    open.titles = "in";
    open.flags = 0x8;
    open.readOnly = true;
    open.run(dlg, false, folder());
    EXPECT_FALSE(open.answer);
    EXPECT_EQ(open.path, "");
    EXPECT_EQ(open.titles, "");
    EXPECT_EQ(open.filter, "");
    EXPECT_EQ(open.flags, 0);
    // A cancelled open chooser sets the index to -1, whereas the save chooser below sets it to 0.
    EXPECT_EQ(open.filterIndex, -1);
    EXPECT_TRUE(open.readOnly);  // never set false

    QString name = "x";
    QString title = "t";
    QString filter = QStringLiteral("打包文档|*.pgst");
    int32_t index = 1;
    int32_t flags = 0x8;
    bool confirmed = false;
    EXPECT_FALSE(dlg.VBGetSaveFileName(name, title, true, filter, index, folder(), "", "", -1, flags, confirmed));
    EXPECT_EQ(name, "");
    EXPECT_EQ(title, "");
    EXPECT_EQ(filter, "");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(flags, 0);

    EXPECT_EQ(dlg.VBGetDirectory("", -1), "");

    int32_t color = 0x123456;
    EXPECT_FALSE(dlg.VBChooseColor(color, true, false, false, -1));
    // On a cancel the colour passed in is lost: the argument becomes -1.
    EXPECT_EQ(color, -1);
    EXPECT_TRUE(script.finished());
}

TEST_F(CommonDlgTest, SaveAppendsTheExtensionAndTellsWhetherTheFileExists)
{
    // Makes the typed name "old" collide, but only after the extension has been added: the folder
    // has old.pgst and no plain "old".
    testsupport::writeFileBytes(folder_.filePath("old.pgst"), "x");
    struct Case {
        const char* typed;
        const char* filter;
        const char* file;
        bool confirmed;
    };
    // "new" becomes new.pgst, while NEW.PGST already ends in the extension, in other letters, and
    // gets nothing added. The pattern *.* gives no extension, so "any" stays as typed.
    const Case cases[] = {
        {"new", "打包文档|*.pgst", "new.pgst", false},
        {"old", "打包文档|*.pgst", "old.pgst", true},
        {"NEW.PGST", "打包文档|*.pgst", "NEW.PGST", true},
        {"any", "All|*.*", "any", false},
    };
    for (const Case& c : cases) {
        ModalScript script;
        script.then<QFileDialog>([&](QFileDialog* d) {
            typeFileName(d, c.typed);
            later(d, "accept");
        });
        // Only "old" leads to the overwrite question. The NEW.PGST row expects confirmed too, but
        // the folder has no such file, so a step for a message box would never run and the script
        // would not finish.
        if (c.confirmed && QString(c.typed) == "old")
            script.then<QMessageBox>([](QMessageBox* box) { later(box->button(QMessageBox::Yes), "click"); });
        script.start();
        cCommonDlg dlg;
        QString name;
        QString title;
        QString filter = QString::fromUtf8(c.filter);
        int32_t index = 1;
        int32_t flags = 0;
        // Starts as the opposite of the expected value, so the check passes only if the call wrote
        // it.
        bool confirmed = !c.confirmed;
        EXPECT_TRUE(dlg.VBGetSaveFileName(name, title, true, filter, index, folder(), "", "", -1, flags, confirmed))
            << c.typed;
        EXPECT_TRUE(script.finished()) << c.typed;
        EXPECT_EQ(name, folder() + "/" + c.file) << c.typed;
        EXPECT_EQ(title, c.file) << c.typed;
        EXPECT_EQ(confirmed, c.confirmed) << c.typed;
        EXPECT_EQ(flags, ofn::kHideReadOnly | ofn::kOverwritePrompt);
        EXPECT_EQ(filter, QString::fromUtf8(c.filter).replace(u'|', QChar(0)));
    }
}

TEST_F(CommonDlgTest, CustomColoursStayWithTheObject)
{
    cCommonDlg dlg;
    // A new object begins with the first 16 system colours in its custom slots.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(dlg.CustomColors()[size_t(i)], pw::systemColor(i).value()) << i;
    ModalScript script;
    script.then<QColorDialog>([](QColorDialog* d) {
        // Custom colours are static in QColorDialog and so shared by the whole process, not tied
        // to this dialog.
        QColorDialog::setCustomColor(2, QColor(1, 2, 3));
        d->setCurrentColor(QColor(0x10, 0x20, 0x30));
        later(d, "accept");
    });
    QRgb offered = 0;
    script.then<QColorDialog>([&](QColorDialog* d) {
        offered = QColorDialog::customColor(2).rgb();
        later(d, "reject");
    });
    script.start();
    int32_t color = 0;
    EXPECT_TRUE(dlg.VBChooseColor(color, true, false, false, -1));
    // Red 0x10 takes the lowest byte and blue 0x30 the highest of the three. In the same way the
    // custom colour (1, 2, 3) is kept as 0x030201.
    EXPECT_EQ(color, 0x302010);  // a COLORREF
    EXPECT_EQ(dlg.CustomColors()[2], 0x030201u);
    // Overwrites the shared slot between the two calls. The second dialog still offers (1, 2, 3),
    // so the object must load its own colours into Qt each time before it opens the dialog.
    QColorDialog::setCustomColor(2, QColor(9, 9, 9));  // another user of Qt's colours
    dlg.VBChooseColor(color, true, false, false, -1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(offered, qRgb(1, 2, 3));
}

TEST_F(CommonDlgTest, AViewCommandOtherThanOneShowsThumbnails)
{
    for (const int32_t command : {28717, 1}) {
        ModalScript script;
        // The starting value equals the answer expected for command 1, so only the finished()
        // check proves that the step really read the view.
        QListView::ViewMode mode = QListView::ListMode;
        script.then<QFileDialog>([&](QFileDialog* d) {
            // The list is found by the object name that Qt gives it inside its own file dialog. A
            // native chooser would have no such child.
            mode = d->findChild<QListView*>("listView")->viewMode();
            later(d, "reject");
        });
        script.start();
        cCommonDlg dlg;
        OpenCall call;
        call.run(dlg, false, folder(), command);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(mode, command == 1 ? QListView::ListMode : QListView::IconMode) << command;
    }
    EXPECT_EQ(modCommonDlg2::DialogViewCommand(), 28717);
    cCommonDlg dlg;
    EXPECT_FALSE(dlg.IsWin2000Plus());
    EXPECT_EQ(dlg.OpenRecordSize(), 76);
}

TEST_F(CommonDlgTest, TheOpenChooserStartsInTheUsersFolder)
{
    ScopedScriptedDialogs scripted;
    cCommonDlg dlg;
    OpenCall call;
    call.run(dlg, false, "");
    // The first call ran without a source and falls back to the home folder. The second has an
    // empty folder too, so the source decides.
    installUsersFolderSource([] { return QStringLiteral("/srv/pagewright/Users"); });
    call.run(dlg, false, "");
    // The source is global. It must be taken away again, or later tests that expect the home
    // folder would start in this one.
    installUsersFolderSource(nullptr);
    ASSERT_EQ(scripted.dialogs->opened.size(), 2u);
    EXPECT_EQ(scripted.dialogs->opened[0].folder, QDir::homePath());
    EXPECT_EQ(scripted.dialogs->opened[1].folder, "/srv/pagewright/Users");
}

TEST_F(CommonDlgTest, ShowOpenFileAnswersThePathExactlyAndKeepsThePair)
{
    ModalScript script;
    script.then<QFileDialog>([](QFileDialog* d) {
        // The quotes protect the blank before the name. The next step does the same for blanks at
        // both ends.
        typeFileName(d, "\" c.pg\"");
        later(d, "accept");
    });
    script.then<QFileDialog>([](QFileDialog* d) {
        typeFileName(d, "\" d.pg \"");
        later(d, "accept");
    });
    script.start();
    // Here the parts are already parted by null characters, with one more at the end. The request
    // further down shows them turned into bars and the last one dropped.
    const QString filter =
        QStringLiteral("超文本文档 (*.pg)") + QChar(0) + "*.pg" + QChar(0) + "All" + QChar(0) + "*" + QChar(0);
    EXPECT_EQ(modCommonDlg::ShowOpenFile(-1, QStringLiteral("打开文件"), filter, false, folder()), folder() + "/ c.pg");
    EXPECT_EQ(modCommonDlg::ShowOpenFile(-1, QStringLiteral("打开文件"), filter, false, folder()),
              folder() + "/ d.pg ");
    EXPECT_TRUE(script.finished());

    // The two calls above used real choosers. From here to the end of the test the scripted
    // service answers.
    ScopedScriptedDialogs scripted;
    scripted.dialogs->openResult = {{"/x/a.pg"}, 2, false};
    EXPECT_EQ(modCommonDlg::ShowOpenFile(-1, "", filter, false, ""), "/x/a.pg");
    scripted.dialogs->openResult = {};
    EXPECT_EQ(modCommonDlg::ShowOpenFile(-1, "", filter, false, ""), "");
    ASSERT_EQ(scripted.dialogs->opened.size(), 2u);
    EXPECT_EQ(scripted.dialogs->opened[0].filter, QStringLiteral("超文本文档 (*.pg)|*.pg|All|*"));
    EXPECT_EQ(scripted.dialogs->opened[0].folder, QDir::homePath());
    // The first scripted call answered pair 2, and the next one offers pair 2 again without being
    // told. The index is therefore kept between calls.
    EXPECT_EQ(scripted.dialogs->opened[1].filterIndex, 2);
}

TEST_F(CommonDlgTest, LateBoundCallsWriteBackTheirByReferenceArguments)
{
    ScopedScriptedDialogs scripted;
    scripted.dialogs->openResult = {{"/data/a.pg"}, 1, true};
    auto dlg = pw::makeRef<cCommonDlg>();
    // The arguments stand in the order used by OpenCall::run: path at 0, titles at 1, the
    // read-only mark at 4, filter at 6, flags at 12.
    pw::Args args = {pw::Variant(QString()),
                     pw::Variant(QString()),
                     pw::Variant(true),
                     pw::Variant(false),
                     pw::Variant(false),
                     pw::Variant(false),
                     pw::Variant(QStringLiteral("P|*.pg")),
                     pw::Variant(int32_t(1)),
                     pw::Variant(QString("/data")),
                     pw::Variant(QString("t")),
                     pw::Variant(QString()),
                     pw::Variant(int32_t(-1)),
                     pw::Variant(int32_t(0)),
                     pw::Variant(false),
                     pw::Variant(int32_t(1))};
    const pw::Variant answer = pw::invoke(*dlg, "VBGetOpenFileName", pw::kMethod, args);
    EXPECT_TRUE(answer.toBool());
    EXPECT_EQ(args[0].toString(), "/data/");
    EXPECT_EQ(args[1].toString(), "a.pg");
    // The mark went in as false. The scripted answer's read-only value turns it true and also sets
    // the flag bit checked below.
    EXPECT_TRUE(args[4].toBool());
    EXPECT_EQ(args[6].toString(), QString("P") + QChar(0) + "*.pg");
    EXPECT_EQ(args[12].toLong() & ofn::kReadOnly, ofn::kReadOnly);

    // The direct calls leave the sixth argument to its default, but here it is passed as well.
    pw::Args color = {pw::Variant(int32_t(5)), pw::Variant(true),        pw::Variant(false),
                      pw::Variant(false),      pw::Variant(int32_t(-1)), pw::Variant(int32_t(0))};
    // The scripted service answers no colour, so this counts as a cancel and the 5 passed in
    // becomes -1.
    EXPECT_FALSE(pw::invoke(*dlg, "VBChooseColor", pw::kMethod, color).toBool());
    EXPECT_EQ(color[0].toLong(), -1);
    pw::Args none;
    EXPECT_FALSE(pw::invoke(*dlg, "IsWin2000Plus", pw::kMethod, none).toBool());
}

TEST_F(CommonDlgTest, AnOwnerHandleParentsTheDialog)
{
    auto host = pw::window::WidgetHost::create("Owner", QSize(200, 100));
    host->show();
    EXPECT_EQ(dialogs::ownerWidget(static_cast<int32_t>(host->handle())), host->widget());
    // Values that belong to no window give no owner and must not fail.
    for (const int32_t none : {-1, 0, 0x7654321}) EXPECT_EQ(dialogs::ownerWidget(none), nullptr) << none;
    ModalScript script;
    QWidget* parent = nullptr;
    script.then<QFileDialog>([&](QFileDialog* d) {
        // The parent has to be read while the dialog is open, since the call returns only after it
        // has closed.
        parent = d->parentWidget();
        later(d, "reject");
    });
    script.start();
    EXPECT_EQ(cCommonDlg().VBGetDirectory("Choose", static_cast<int32_t>(host->handle())), "");
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(parent, host->widget());
}

}  // namespace
