// Qt's own dialogs in Chinese: with Qt's translation installed the link
// dialog's open chooser and a message box carry Chinese button texts;
// without the translation file they stay English and nothing fails.

#include "ShellFixture.h"

#include "pagewright/shell/frmSetSuperLink.h"
#include "pagewright/shell/modMain.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace shelltest {
namespace chinesedialogs {

QString yesText()
{
    QMessageBox box(QMessageBox::Question, "t", "q", QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text();
}

// Browses in the link dialog with Qt's own chooser and answers the
// chooser's cancel button's text; the chooser is cancelled.
QString chooserCancelText()
{
    dialogs::reset();
    auto object = ShellFixture::page("A")->Children()->Item(0);
    pagewright::shell::frmSetSuperLink dlg;
    dlg.Init(object);
    dlg.show();
    dlg.cmbAction()->setCurrentIndex(2);
    QString text;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) return;
        poll.stop();
        if (auto* buttons = chooser->findChild<QDialogButtonBox*>())
            if (QPushButton* cancel = buttons->button(QDialogButtonBox::Cancel)) text = cancel->text();
        chooser->reject();
    });
    poll.start();
    dlg.cmdBrowse()->click();
    return text;
}

TEST(ChineseDialogs, QtsTranslationGivesChineseButtonsAndItsAbsenceEnglish)
{
    ShellFixture f;
    QTemporaryDir empty;
    EXPECT_FALSE(pagewright::shell::installQtTranslation(empty.path()));
    EXPECT_EQ(yesText(), "&Yes");
    EXPECT_EQ(chooserCancelText(), "Cancel");

    ASSERT_TRUE(pagewright::shell::installQtTranslation())
        << "qtbase_zh_CN missing in " << QLibraryInfo::path(QLibraryInfo::TranslationsPath).toStdString();
    const QString yes = yesText();
    const QString cancel = chooserCancelText();
    pagewright::shell::removeQtTranslation();
    EXPECT_NE(yes, "&Yes");
    EXPECT_FALSE(yes.isEmpty());
    EXPECT_NE(cancel, "Cancel");
    EXPECT_FALSE(cancel.isEmpty());
    EXPECT_EQ(yesText(), "&Yes");
}

}  // namespace chinesedialogs
}  // namespace shelltest
