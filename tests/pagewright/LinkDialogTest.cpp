// The hyperlink dialog, offscreen: the action list with and without debug
// mode, the location row, the chooser and its folder, OK and Cancel on the
// copy the set-link command passes.

#include "ShellFixture.h"

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/frmSetSuperLink.h"

#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace shelltest {
namespace linkdialog {

using pagewright::shell::frmSetSuperLink;

struct LinkShell : ShellFixture {
    std::unique_ptr<frmSetSuperLink> dlg;
    pw::Ref<sheetcraft::IWSObject> object;

    // The last folder belongs to the whole program, so it is cleared at both ends. A folder left
    // by one test would change where the next test's first chooser opens.
    LinkShell() { pagewright::shell::values().lastFileFolder.clear(); }
    ~LinkShell()
    {
        // Reset by hand because object is declared after dlg and would otherwise be released
        // first. This way the dialog goes while the object and the shell are still there.
        dlg.reset();
        sheetcraft::uiStatic()->LetIsInDebugMode(false);
        pagewright::shell::values().lastFileFolder.clear();
    }
    frmSetSuperLink& open(int32_t action, const QString& location = {})
    {
        // The object is the first child of page "A" and gets its link before Init, which reads it.
        // Calling open again replaces the dialog, so a reference from an earlier call is dead
        // afterwards.
        object = ShellFixture::page("A")->Children()->Item(0);
        object->SetSuperLink(sheetcraft::modCreator::NewSuperLink(action, location));
        dlg = std::make_unique<frmSetSuperLink>();
        dlg->Init(object);
        dlg->show();
        QApplication::processEvents();
        return *dlg;
    }
    QString link() const
    {
        const auto l = object->SuperLink();
        // The quotes make an empty address visible: a link without one reads 0 "".
        return QStringLiteral("%1 \"%2\"").arg(l->Action()).arg(l->Url()->value());
    }
    bool rowShown() const
    {
        return dlg->lb()->isVisible() && dlg->txtLocation()->isVisible() && dlg->cmdBrowse()->isVisible();
    }
    bool rowHidden() const
    {
        // Not the opposite of rowShown: a row with only some of its three widgets hidden satisfies
        // neither. isHidden reports a widget's own hiding, while isVisible also needs the dialog
        // to be shown.
        return dlg->lb()->isHidden() && dlg->txtLocation()->isHidden() && dlg->cmdBrowse()->isHidden();
    }
    QString chosen(const QString& name)
    {
        const QString path = QDir(root.path()).filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // Leaves an empty file on disk under the fixture's root. The temporary QFile closes it at
        // the end of the statement.
        QFile(path).open(QIODevice::WriteOnly);
        return path;
    }
};

TEST(LinkDialog, TheFormAndItsLook)
{
    LinkShell f;
    frmSetSuperLink& d = f.open(0);
    EXPECT_EQ(d.windowTitle(), "设置超级链接");
    EXPECT_EQ(d.size(), QSize(288, 155));
    EXPECT_EQ(d.Frame1()->title(), "设置");
    EXPECT_EQ(d.cmdOk()->text(), "确定");
    EXPECT_TRUE(d.cmdOk()->isDefault());
    EXPECT_EQ(d.cmdCancel()->text(), "取消");
    EXPECT_TRUE(d.txtLocation()->isReadOnly());
    EXPECT_EQ(d.txtLocation()->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    // Fills the form for the saved image only. The image goes next to the test program, and
    // whether saving worked is not checked.
    d.cmbAction()->setCurrentIndex(2);
    d.txtLocation()->setText("/data/users/page.pg");
    const QImage image = d.grab().toImage();
    EXPECT_EQ(image.size(), QSize(288, 155));
    image.save(QCoreApplication::applicationDirPath() + "/link-dialog.png");
}

TEST(LinkDialog, BackToThePreviousPageHidesTheLocationRow)
{
    LinkShell f;
    frmSetSuperLink& d = f.open(1, "stale");
    EXPECT_EQ(d.cmbAction()->count(), 4);
    EXPECT_EQ(d.cmbAction()->currentText(), "回上一页");
    EXPECT_TRUE(f.rowHidden());
    d.cmdOk()->click();
    // The address "stale" is gone after OK: an action without a location row does not carry an old
    // address along.
    EXPECT_EQ(f.link(), "1 \"\"");
    EXPECT_TRUE(d.Unloaded());
}

TEST(LinkDialog, ActionsBeyondCloseShowAsCloseOutsideDebugMode)
{
    for (const int32_t action : {4, 5}) {
        LinkShell f;
        frmSetSuperLink& d = f.open(action);
        EXPECT_EQ(d.cmbAction()->currentText(), "关闭系统");
        d.cmdOk()->click();
        // Opening such a link and pressing OK rewrites it: action 4 or 5 becomes 3, because the
        // list has no entry for it outside debug mode.
        EXPECT_EQ(f.link(), "3 \"\"");
    }
    LinkShell f;
    // Switched on before open, since the dialog's list depends on the mode at the time it is set
    // up. The destructor of LinkShell switches it off again.
    sheetcraft::uiStatic()->LetIsInDebugMode(true);
    frmSetSuperLink& d = f.open(5);
    ASSERT_EQ(d.cmbAction()->count(), 6);
    EXPECT_EQ(d.cmbAction()->itemText(4), "新建页面文件");
    EXPECT_EQ(d.cmbAction()->itemText(5), "执行一次预演");
    // With the full list, the index equals the link's action number.
    EXPECT_EQ(d.cmbAction()->currentIndex(), 5);
}

TEST(LinkDialog, BrowsingStoresTheFullPathAndTheFolderForTheNextChooser)
{
    LinkShell f;
    frmSetSuperLink& d = f.open(0);
    d.cmbAction()->setCurrentIndex(2);
    EXPECT_TRUE(f.rowShown());
    const QString file = f.chosen("docs/a b.pg");
    f.shown->openResult.files = {file};
    d.cmdBrowse()->click();
    ASSERT_EQ(f.shown->opens.size(), 1u);
    const auto& request = f.shown->opens[0];
    // The first browse opens in the users folder.
    EXPECT_EQ(request.folder, sheetcraft::uiStatic()->DataProvider()->UsersPath());
    EXPECT_EQ(request.title, "选择文件");
    EXPECT_EQ(request.filter, "页面文件(.pg)|*.pg|可执行程序(.exe)|*.exe|"
                              "图片文件(*.bmp;*.jpg;*.jpeg;*.gif;*.png)|*.bmp;*.jpg;*.jpeg;*.gif;*.png|"
                              "办公文档|*.doc;*.docx;*.xls;*.xlsx|幻灯片|*.ppt;*.pptx;*.pps;*.ppsx|所有文件|*.*");
    EXPECT_EQ(request.filterIndex, 1);
    EXPECT_TRUE(request.mustExist);
    EXPECT_FALSE(request.multiSelect);
    EXPECT_FALSE(request.showReadOnly);
    EXPECT_EQ(request.view, dialogs::FileView::Thumbnails);
    EXPECT_EQ(d.txtLocation()->text(), file);
    d.cmdOk()->click();
    EXPECT_EQ(f.link(), "2 \"" + file + "\"");

    // The next chooser of the program starts in that file's folder; a
    // cancelled one changes nothing.
    frmSetSuperLink& next = f.open(2, file);
    // From here d must not be used: open has replaced the dialog it referred to.
    EXPECT_EQ(next.txtLocation()->text(), file);
    // An empty file list stands for a cancelled chooser. The text and the remembered folder must
    // both stay as the first browse left them.
    f.shown->openResult.files.clear();
    next.cmdBrowse()->click();
    EXPECT_EQ(f.shown->opens.back().folder, QFileInfo(file).absolutePath());
    EXPECT_EQ(next.txtLocation()->text(), file);
    EXPECT_EQ(pagewright::shell::values().lastFileFolder, QFileInfo(file).absolutePath());
}

TEST(LinkDialog, NoneClearsTheLocationAndAnEmptyFileLinkIsNone)
{
    {
        LinkShell f;
        frmSetSuperLink& d = f.open(2, "/x/old.pg");
        d.cmbAction()->setCurrentIndex(0);
        EXPECT_TRUE(f.rowHidden());
        d.cmdOk()->click();
        EXPECT_EQ(f.link(), "0 \"\"");
    }
    {
        LinkShell f;
        frmSetSuperLink& d = f.open(0);
        d.cmbAction()->setCurrentIndex(2);
        d.cmdOk()->click();
        // Action 2 was chosen but no file was given, so OK stores action 0 instead of a file link
        // without an address.
        EXPECT_EQ(f.link(), "0 \"\"");
    }
}

TEST(LinkDialog, CancelLeavesTheObjectAsItWas)
{
    LinkShell f;
    frmSetSuperLink& d = f.open(2, "/x/old.pg");
    // Kept to compare the link itself as well as its contents: a link changed in place would still
    // equal itself, and only the text check at the end would notice.
    const auto before = f.object->SuperLink();
    d.cmbAction()->setCurrentIndex(1);
    f.shown->openResult.files = {f.chosen("new.pg")};
    d.cmbAction()->setCurrentIndex(2);
    d.cmdBrowse()->click();
    d.cmdCancel()->click();
    EXPECT_TRUE(d.Unloaded());
    EXPECT_EQ(f.object->SuperLink(), before);
    EXPECT_EQ(f.link(), "2 \"/x/old.pg\"");
}

// OK gives the copy a link of its own: the object the copy was made from
// keeps its link until the command applies the change.
TEST(LinkDialog, OkLeavesTheCopysOriginAlone)
{
    LinkShell f;
    // Called for its effect on f.object, which gets the link. The dialog it opens is replaced
    // below by one for the copy.
    f.open(2, "/x/old.pg");
    const pw::Ref<sheetcraft::IWSObject> original = f.object;
    const pw::Ref<sheetcraft::IWSObject> copy = original->Clone(true);
    f.dlg = std::make_unique<frmSetSuperLink>();
    f.dlg->Init(copy);
    f.dlg->cmbAction()->setCurrentIndex(1);
    f.dlg->cmdOk()->click();
    EXPECT_EQ(copy->SuperLink()->Action(), 1);
    // link() reads f.object, which is still the original, while the line above reads the copy.
    EXPECT_EQ(f.link(), "2 \"/x/old.pg\"");
}

TEST(LinkDialog, TheProgramRegistersItForTheSetLinkCommand)
{
    LinkShell f;
    // The registry is program-wide. It is emptied first so that the entry found must come from
    // registerProgramDialogs, and emptied again so that later tests start without it.
    pagewright::shell::laterDialogs() = {};
    pagewright::shell::registerProgramDialogs();
    EXPECT_TRUE(pagewright::shell::laterDialogs().setSuperLink);
    pagewright::shell::laterDialogs() = {};
}

}  // namespace linkdialog
}  // namespace shelltest
