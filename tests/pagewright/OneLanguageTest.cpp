// The program speaks one language: what its windows show is Chinese, but
// for names (Flash, GIF) and what the user or the system gives (paths, file
// names). Through the real main window, its explorer and its dialogs.

#include "ExplorerShell.h"
#include "../keelbase/StorageTestSupport.h"

#include "pagewright/media/ProgramControls.h"
#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/frmIncludeActiveX.h"

#include "platform/widgets/CommandBar.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <string>

namespace shelltest {
namespace onelanguage {

using pagewright::shell::frmIncludeActiveX;

bool hasChinese(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// The English words left in a text once the given parts (names, paths) are
// taken out: runs of two or more Latin letters, blank-separated.
std::string englishWords(QString text, const QStringList& given = {})
{
    for (const QString& part : given) text.remove(part);
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();) words << it.next().captured();
    return words.join(u' ').toStdString();
}

struct OwnDialogsShell : ShellFixture {
    ~OwnDialogsShell() { pagewright::shell::laterDialogs() = {}; }
};

// Every kind the insertion dialog offers is named in Chinese; names such as
// Flash and GIF stay as they are.
TEST(OneLanguage, EveryControlTheInsertionDialogOffersIsNamedInChinese)
{
    OwnDialogsShell f;
    pagewright::registerProgramControls();
    pagewright::shell::laterDialogs().chooseActiveX = nullptr;
    pagewright::shell::registerProgramDialogs();
    frmMain& main = f.load();
    const QString path = f.write(QStringLiteral("p.pg"), ShellFixture::page(QStringLiteral("P")));
    ASSERT_TRUE(ShellFixture::loaded(main.OpenPageFile(path, true)));

    std::vector<pagewright::shell::RegisteredControl> records;
    QStringList lines;
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmIncludeActiveX*>(QApplication::activeModalWidget());
        ASSERT_TRUE(d);
        records = d->Records();
        for (int i = 0; i < d->lst()->count(); ++i) lines << d->lst()->item(i)->text();
        seen = true;
        d->cmdCancel()->click();
    });
    main.Ab().band(QStringLiteral("popInsertControls"))->tool(QStringLiteral("btnCtlActiveX"))->action()->trigger();
    ASSERT_TRUE(seen);
    // Other tests of this program register classes of their own.
    std::erase_if(records, [](const auto& r) { return r.ProgID.startsWith(QLatin1String("InsertTests.")); });
    ASSERT_GE(records.size(), 14u);
    const QStringList names = {QStringLiteral("Flash"), QStringLiteral("GIF")};
    for (const auto& r : records) {
        SCOPED_TRACE(r.ProgID.toStdString());
        EXPECT_TRUE(lines.contains(r.Description));
        EXPECT_TRUE(hasChinese(r.Description)) << r.Description.toStdString();
        EXPECT_EQ(englishWords(r.Description, names), "") << r.Description.toStdString();
    }
}

// A file chosen to open that is no page is refused with its reason, in
// Chinese, naming the file.
TEST(OneLanguage, OpeningAFileThatIsNoPageSaysWhyInChinese)
{
    ShellFixture f;
    frmMain& main = f.load();
    const QDir root(f.root.path());
    const auto file = [&](const QString& name, const QByteArray& bytes) {
        return pkgtest::writeFile(root.filePath(name), bytes);
    };
    const auto package = [&](const QString& name, const QByteArray& version) {
        pkgtest::Package p;
        p.directory = pkgtest::directory({});
        p.version = version;
        return file(name, pkgtest::build(p));
    };
    ASSERT_TRUE(root.mkdir(QStringLiteral("folder.pg")));
    const struct {
        const char* what;
        QString path;
    } cases[] = {
        {"plain text", file(QStringLiteral("text.pg"), "just some text, long enough to be read")},
        {"a folder", root.filePath(QStringLiteral("folder.pg"))},
        {"an older package", package(QStringLiteral("old.pg"), "05")},
        {"a package without a page", package(QStringLiteral("nopage.pg"), "06")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.shown->messages.clear();
        f.shown->openResult.files = QStringList{c.path};
        main.OnToolClick(QStringLiteral("btnFOpen"));
        EXPECT_EQ(main.tabWorkArea().count(), 0);
        ASSERT_EQ(f.shown->messages.size(), 1u);
        const QString text = f.shown->messages[0].text;
        EXPECT_TRUE(text.contains(c.path)) << text.toStdString();
        EXPECT_TRUE(hasChinese(text)) << text.toStdString();
        EXPECT_EQ(englishWords(text, {c.path}), "") << text.toStdString();
    }
}

// The open chooser's filter reads as the program gives it, its pattern
// once.
TEST(OneLanguage, TheOpenChooserShowsItsPatternOnce)
{
    ShellFixture f;
    frmMain& main = f.load();
    dialogs::reset();  // Qt's own chooser
    QStringList kinds;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) return;
        poll.stop();
        if (auto* combo = chooser->findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            for (int i = 0; i < combo->count(); ++i) kinds << combo->itemText(i);
        chooser->reject();
    });
    poll.start();
    main.OnToolClick(QStringLiteral("btnFOpen"));
    EXPECT_EQ(kinds, QStringList{QStringLiteral("超文本文档 (*.pg)")});
}

// The value shown beside a label of the explorer's properties dialog.
QString propertyValue(QDialog* dialog, const QString& label)
{
    auto* form = qobject_cast<QFormLayout*>(dialog->layout());
    if (!form) return {};
    for (int row = 0; row < form->rowCount(); ++row) {
        auto* name = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::LabelRole)->widget());
        auto* value = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
        if (name && value && name->text() == label) return value->text();
    }
    return {};
}

// A file's properties give its size and its times the Chinese way.
TEST(OneLanguage, FilePropertiesGiveSizeAndTimesInChinese)
{
    ExplorerShell f;
    f.file(QStringLiteral("d/a.txt"), QByteArray(3000, 'x'));
    f.load();
    f.clickOn(f.node(QStringLiteral("d/a.txt")), QStringLiteral("btnFPProperty"));
    QDialog* dialog = f.window->findChild<QDialog*>(QStringLiteral("explorerProperties"));
    ASSERT_TRUE(dialog);
    const QString year = QString::number(QDate::currentDate().year());
    // Sizes keep the unit symbols.
    const struct {
        const char* label;
        const char* mustHave;
        QStringList units;
    } rows[] = {{"大小：", "3000 字节", {"KiB"}}, {"修改时间：", "年", {}}, {"访问时间：", "年", {}}};
    for (const auto& r : rows) {
        const QString value = propertyValue(dialog, QString::fromUtf8(r.label));
        SCOPED_TRACE(value.toStdString());
        EXPECT_TRUE(value.contains(QString::fromUtf8(r.mustHave)));
        EXPECT_TRUE(hasChinese(value));
        EXPECT_EQ(englishWords(value, r.units), "");
    }
    EXPECT_TRUE(propertyValue(dialog, QStringLiteral("修改时间：")).startsWith(year + QStringLiteral("年")));
    dialog->close();
}

// The explorer's file commands that the system refuses say why in Chinese.
TEST(OneLanguage, RefusedFileCommandsOfTheExplorerSayWhyInChinese)
{
    ExplorerShell f;
    f.file(QStringLiteral("d/a.txt"), "abc");
    QTemporaryDir outside;
    const QString fifo = outside.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString missing = outside.filePath(QStringLiteral("gone/a.txt"));
    f.load();
    const struct {
        const char* what;
        const char* node;
        const char* tool;
        QString chosen;
    } cases[] = {
        {"importing a pipe", "d", "btnFPImportFile", fifo},
        {"exporting into a missing folder", "d/a.txt", "btnFPExport", missing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        f.shown->messages.clear();
        f.shown->openResult.files = QStringList{c.chosen};
        f.shown->saveResult.file = c.chosen;
        f.clickOn(f.node(QString::fromUtf8(c.node)), QString::fromLatin1(c.tool));
        ASSERT_EQ(f.shown->messages.size(), 1u);
        const QString text = f.shown->messages[0].text;
        EXPECT_TRUE(hasChinese(text)) << text.toStdString();
        EXPECT_EQ(englishWords(text, {QDir::toNativeSeparators(c.chosen)}), "") << text.toStdString();
    }
}

}  // namespace onelanguage
}  // namespace shelltest
