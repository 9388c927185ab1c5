/*
 * Checks the dialog layer from its pure rules up to real windows. The filter tests parse text into
 * pairs, derive Qt's filters and the extension from them, and settle a save name with a callback
 * in place of the question. The service tests open real Qt dialogs: a ModalScript is started
 * first, acts on each dialog as it appears and posts the closing action, and the blocked service
 * call then returns the answer. Details of a dialog are read inside its step, because it has
 * closed by the time the call returns.
 */
#include "platform/window/Dialogs.h"

#include "platform/StdFont.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QFontDialog>
#include <QImage>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "DialogDriver.h"
#include "TestFiles.h"
#include "TestSupport.h"
#include "WidgetApp.h"

namespace dialogs = pw::window::dialogs;
using desktoptest::later;
using desktoptest::ModalScript;
using desktoptest::typeFileName;

namespace {

// Each filter is parsed once, and both the Qt filter list and the extension are derived from the
// same pairs. The index counts from 1.
TEST(DialogFilters, ConversionAndTheExtensionRule)
{
    struct Case {
        const char* filter;
        QStringList qtFilters;
        int index;
        const char* extension;
    };
    // In the first row index 2 picks the second pair, and its first pattern *.pgst gives .pgst,
    // whatever follows it. An index of 0 or past the last pair gives no extension, nor does *.*. A
    // description keeps its own bracket only if that names the same patterns, so "Pictures
    // (*.png)" with two patterns gets a second bracket. A last description without patterns is
    // dropped.
    const Case cases[] = {
        {"超文本文档|*.pg|打包文档|*.pgst;*.pgst2",
         {QStringLiteral("超文本文档 (*.pg)"), QStringLiteral("打包文档 (*.pgst *.pgst2)")},
         2,
         ".pgst"},
        {"超文本文档|*.pg|打包文档|*.pgst;*.pgst2",
         {QStringLiteral("超文本文档 (*.pg)"), QStringLiteral("打包文档 (*.pgst *.pgst2)")},
         1,
         ".pg"},
        {"All files|*.*", {"All files (*.*)"}, 1, ""},
        {"Pictures|*.png;*.jpg", {"Pictures (*.png *.jpg)"}, 1, ".png"},
        {"Notes 12:30 (a:b)|*.txt", {"Notes 12:30 (a:b) (*.txt)"}, 1, ".txt"},
        // A description that shows its patterns already keeps them once, in
        // the form Qt reads them from.
        {"超文本文档 (*.pg)|*.pg", {QStringLiteral("超文本文档 (*.pg)")}, 1, ".pg"},
        {"Web页面(*.htm;*.html)|*.htm;*.html", {QStringLiteral("Web页面(*.htm *.html)")}, 1, ".htm"},
        {"视频(*.Avi;*.Mpg;*.Mpeg)|*.Avi;*.Mpg;*.Mpeg", {QStringLiteral("视频(*.Avi *.Mpg *.Mpeg)")}, 1, ".Avi"},
        {"Pictures (*.JPG *.png)|*.png;*.jpg", {"Pictures (*.png *.jpg)"}, 1, ".png"},
        {"页面文件(.pg)|*.pg", {QStringLiteral("页面文件(.pg) (*.pg)")}, 1, ".pg"},
        {"Pictures (*.png)|*.png;*.jpg", {"Pictures (*.png) (*.png *.jpg)"}, 1, ".png"},
        {"", {}, 1, ""},
        {"Pages|*.pg", {"Pages (*.pg)"}, 2, ""},
        {"Pages|*.pg", {"Pages (*.pg)"}, 0, ""},
        {"Pages|*.pg|Dangling", {"Pages (*.pg)"}, 2, ""},
    };
    for (const Case& c : cases) {
        const auto pairs = dialogs::parseFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(dialogs::qtNameFilters(pairs), c.qtFilters) << c.filter;
        EXPECT_EQ(dialogs::pairExtension(pairs, c.index), c.extension) << c.filter << " " << c.index;
    }
    struct Name {
        const char* name;
        const char* extension;
        const char* result;
    };
    // The extension is compared without regard to case, so x.PGST stays as it is. Another
    // extension is not replaced: x.txt becomes x.txt.pgst.
    const Name names[] = {{"x", ".pgst", "x.pgst"},
                          {"x.PGST", ".pgst", "x.PGST"},
                          {"x.txt", ".pgst", "x.txt.pgst"},
                          {"x", "", "x"},
                          {" x", ".pg", " x.pg"}};
    for (const Name& n : names) EXPECT_EQ(dialogs::withExtension(n.name, n.extension), n.result) << n.name;
}

// The rule every save chooser applies to a confirmed name, on files in a
// folder: the question comes only with the request's prompt and only about
// an existing final name; a No answers nothing.
TEST(DialogFilters, AConfirmedSaveNameFollowsTheRule)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dir = folder.path() + u'/';
    testsupport::writeFileBytes(dir + "old.pgst", "old");
    // This name exists without any extension. Whether it causes a question depends on the pair:
    // with *.pgst the final name is plain.pgst, which is free, but with *.*, or with an index past
    // the last pair, the final name is plain itself.
    testsupport::writeFileBytes(dir + "plain", "old");
    struct Case {
        const char* typed;
        const char* filter;
        int index;
        bool prompt;
        const char* asked;  // the name asked about; "": no question
        bool answer;        // the question's answer
        const char* file;   // "": nothing answered
    } cases[] = {
        {"new", "打包文档|*.pgst", 1, true, "", true, "new.pgst"},
        {"new.PGST", "打包文档|*.pgst", 1, true, "", true, "new.PGST"},
        {"old", "打包文档|*.pgst", 1, true, "old.pgst", true, "old.pgst"},
        {"old", "打包文档|*.pgst", 1, true, "old.pgst", false, ""},
        {"old", "打包文档|*.pgst", 1, false, "", true, "old.pgst"},
        {"plain", "打包文档|*.pgst", 1, true, "", true, "plain.pgst"},
        {"plain", "All files|*.*", 1, true, "plain", false, ""},
        {"plain", "Pages|*.pg", 2, true, "plain", true, "plain"},
    };
    for (const Case& c : cases) {
        const std::string trace = std::string(c.typed) + " " + c.filter + " " + std::to_string(c.index);
        dialogs::SaveRequest request;
        request.filter = QString::fromUtf8(c.filter);
        request.overwritePrompt = c.prompt;
        QStringList asked;
        // The question is passed in as a function, so the rule runs without any dialog or
        // application object.
        const std::optional<dialogs::SaveResult> result =
            dialogs::confirmSaveName(request, dir + c.typed, c.index, [&](const QString& question) {
                asked << question;
                return c.answer;
            });
        // An empty name in the table means that no question may come. Comparing the whole list
        // also catches a question asked twice.
        const QStringList expected =
            *c.asked ? QStringList{QString::fromUtf8(c.asked) + " 已存在。\n要替换它吗？"}
                     : QStringList();
        EXPECT_EQ(asked, expected) << trace;
        // A No leaves the result empty, so the loop must go on before the lines that read through
        // it.
        if (!*c.file) {
            EXPECT_FALSE(result) << trace;
            continue;
        }
        ASSERT_TRUE(result) << trace;
        EXPECT_EQ(result->file, dir + c.file) << trace;
        // The name as typed is kept beside the final one, without the added extension.
        EXPECT_EQ(result->typed, dir + c.typed) << trace;
        EXPECT_EQ(result->filterIndex, c.index) << trace;
    }
}

// A ":" in a description is text: the pair stays whole.
TEST(DialogFilters, AColonInADescriptionDoesNotSeparate)
{
    const auto pairs = dialogs::parseFilter("Time 12:30|*.txt|Pages|*.pg");
    // Stops the test here if the count is wrong, since the lines below index both pairs.
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].description, "Time 12:30");
    EXPECT_EQ(pairs[0].patterns, "*.txt");
    EXPECT_EQ(pairs[1].description, "Pages");
}

// Supplies the application object that widgets need and a folder of small files. One name begins
// with a blank, to show that it is neither trimmed nor lost.
class DialogServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"a.pg", "b.pg", " c.pg", "d.txt"})
            testsupport::writeFileBytes(folder_.filePath(name), "x");
    }
    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }

    testsupport::ScopedWidgetApp app_;
    QTemporaryDir folder_;
};

TEST_F(DialogServiceTest, TheOpenChooserShowsItsRequestAndAnswersTheChoice)
{
    struct Case {
        const char* what;
        bool multi;
        QString typed;
        QStringList files;
    };
    // The quotes keep the leading blank as part of the name, and with several files they mark
    // where each name ends.
    const Case cases[] = {
        {"one file", false, "b.pg", {"b.pg"}},
        {"a name beginning with a blank", false, "\" c.pg\"", {" c.pg"}},
        {"several files", true, "\"a.pg\" \"b.pg\"", {"a.pg", "b.pg"}},
    };
    for (const Case& c : cases) {
        ModalScript script;
        QString title;
        QStringList filters;
        QString directory;
        script.then<QFileDialog>([&](QFileDialog* d) {
            title = d->windowTitle();
            filters = d->nameFilters();
            directory = d->directory().path();
            typeFileName(d, c.typed);
            // The accept is posted and not called, so the step returns first and the dialog closes
            // from its own event loop.
            later(d, "accept");
        });
        script.start();
        dialogs::OpenRequest request;
        request.title = QStringLiteral("打开文件");
        request.filter = QStringLiteral("超文本文档|*.pg|Text|*.txt");
        request.folder = folder_.path();
        request.multiSelect = c.multi;
        const dialogs::OpenResult result = dialogs::service().open(request);
        EXPECT_TRUE(script.finished()) << c.what;
        EXPECT_EQ(title, QStringLiteral("打开文件"));
        EXPECT_EQ(filters, QStringList({QStringLiteral("超文本文档 (*.pg)"), "Text (*.txt)"}));
        // Compared as QDir objects, so two spellings of the same folder count as equal.
        EXPECT_EQ(QDir(directory), QDir(folder_.path()));
        QStringList expected;
        for (const QString& f : c.files) expected << path(f);
        EXPECT_EQ(result.files, expected) << c.what;
        // The first pair was in force when the dialog closed, and the answer counts from 1 as the
        // request does.
        EXPECT_EQ(result.filterIndex, 1);
    }
}

TEST_F(DialogServiceTest, ACancelledChooserAnswersNothing)
{
    // One step for each of the three choosers below. Each has its own way to answer nothing: an
    // empty list, an empty file name and an empty optional.
    ModalScript script;
    script.then<QFileDialog>([](QFileDialog* d) { later(d, "reject"); });
    script.then<QFileDialog>([](QFileDialog* d) { later(d, "reject"); });
    script.then<QFileDialog>([](QFileDialog* d) { later(d, "reject"); });
    script.start();
    dialogs::OpenRequest open;
    open.folder = folder_.path();
    EXPECT_TRUE(dialogs::service().open(open).files.isEmpty());
    dialogs::SaveRequest save;
    save.folder = folder_.path();
    EXPECT_TRUE(dialogs::service().save(save).file.isEmpty());
    EXPECT_FALSE(dialogs::service().folder("", -1));
    EXPECT_TRUE(script.finished());
}

TEST_F(DialogServiceTest, TheSaveChooserAppendsThePairsExtension)
{
    ModalScript script;
    script.then<QFileDialog>([](QFileDialog* d) {
        typeFileName(d, "x");
        later(d, "accept");
    });
    script.start();
    dialogs::SaveRequest request;
    request.filter = QStringLiteral("打包文档|*.pgst");
    request.folder = folder_.path();
    // The folder has no x.pgst, so no question comes up and the single step is enough.
    const dialogs::SaveResult result = dialogs::service().save(request);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(result.file, path("x.pgst"));
    EXPECT_EQ(result.typed, path("x"));
    EXPECT_EQ(result.filterIndex, 1);
}

// "x" with the pair's extension is "x.pgst": when that file exists, the
// question is about it, though "x" itself does not exist.
TEST_F(DialogServiceTest, TheOverwriteQuestionIsAboutTheFinalName)
{
    testsupport::writeFileBytes(path("x.pgst"), "old");
    // Runs the same collision twice, first answered with No and then with Yes.
    for (const bool replace : {false, true}) {
        ModalScript script;
        QString question;
        script.then<QFileDialog>([](QFileDialog* d) {
            typeFileName(d, "x");
            later(d, "accept");
        });
        script.then<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            later(box->button(replace ? QMessageBox::Yes : QMessageBox::No), "click");
        });
        // After a No the user is back in a file chooser, which needs a step of its own to be
        // closed. The script can act on it even if it is the same dialog as before, because the
        // last one it handled was the message box.
        if (!replace) script.then<QFileDialog>([](QFileDialog* d) { later(d, "reject"); });
        script.start();
        dialogs::SaveRequest request;
        request.filter = QStringLiteral("打包文档|*.pgst");
        request.folder = folder_.path();
        const dialogs::SaveResult result = dialogs::service().save(request);
        EXPECT_TRUE(script.finished()) << replace;
        // Only the beginning is compared, because the text goes on with the question itself.
        EXPECT_TRUE(question.startsWith(QStringLiteral("x.pgst 已存在。"))) << question.toStdString();
        // No followed by a cancel answers an empty name, so the old file cannot be mistaken for
        // the choice.
        EXPECT_EQ(result.file, replace ? path("x.pgst") : QString()) << replace;
    }
}

TEST_F(DialogServiceTest, TheFolderChooserAnswersTheChosenFolder)
{
    QDir(folder_.path()).mkdir("inner");
    ModalScript script;
    QString title;
    script.then<QFileDialog>([&](QFileDialog* d) {
        title = d->windowTitle();
        // A full path is typed, so the answer does not depend on the folder in which the chooser
        // happens to open.
        typeFileName(d, path("inner"));
        later(d, "accept");
    });
    script.start();
    const std::optional<QString> chosen = dialogs::service().folder("", -1);
    EXPECT_TRUE(script.finished());
    // An empty title in the call is replaced by this default.
    EXPECT_EQ(title, "Select a folder.");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(QDir(*chosen), QDir(path("inner")));
}

TEST_F(DialogServiceTest, MaskedInputIsNeverEchoedNorLogged)
{
    // Must exist before the dialog opens, so that it covers everything logged while the answer is
    // typed and returned.
    testsupport::WarningLog log;
    ModalScript script;
    // Starts as the visible mode, so the later check for Password can only pass with a value read
    // from the field.
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    script.then<QInputDialog>([&](QInputDialog* d) {
        QLineEdit* field = d->findChild<QLineEdit*>();
        echo = field->echoMode();
        field->setText("s3cret-answer");
        later(d, "accept");
    });
    script.start();
    const std::optional<QString> answer = dialogs::service().inputBox("Password:", "Login", "", true, -1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(echo, QLineEdit::Password);
    EXPECT_EQ(answer, QString("s3cret-answer"));
    // Looks for the first part of the answer only, so a shortened copy in a log line is found as
    // well.
    for (const QString& line : log.lines()) EXPECT_FALSE(line.contains("s3cret")) << line.toStdString();
}

TEST_F(DialogServiceTest, MessageBoxesAnswerTheButtonPressed)
{
    struct Case {
        dialogs::Buttons buttons;
        QMessageBox::StandardButton press;
        dialogs::Answer answer;
    };
    // Each row has another set of buttons and presses one that belongs to it. A button outside the
    // set would come back null from the box.
    const Case cases[] = {
        {dialogs::Buttons::Ok, QMessageBox::Ok, dialogs::Answer::Ok},
        {dialogs::Buttons::OkCancel, QMessageBox::Cancel, dialogs::Answer::Cancel},
        {dialogs::Buttons::YesNo, QMessageBox::No, dialogs::Answer::No},
        {dialogs::Buttons::YesNoCancel, QMessageBox::Yes, dialogs::Answer::Yes},
    };
    for (const Case& c : cases) {
        ModalScript script;
        QString text;
        script.then<QMessageBox>([&](QMessageBox* box) {
            text = box->text();
            // The click is posted, so the step is over before the box closes.
            later(box->button(c.press), "click");
        });
        script.start();
        EXPECT_EQ(
            dialogs::service().messageBox(QStringLiteral("确定删除?"), "Title", c.buttons, dialogs::Icon::Question, -1),
            c.answer);
        EXPECT_EQ(text, QStringLiteral("确定删除?"));
    }
}

TEST_F(DialogServiceTest, TheColourChooserTakesAndGivesBackCustomColours)
{
    std::array<QRgb, 16> custom{};
    // Gives every slot a different colour, so a shifted slot is noticed: slot 3 is (30, 0, 225)
    // and slot 4 is (40, 0, 215).
    for (int i = 0; i < 16; ++i) custom[size_t(i)] = qRgb(i * 10, 0, 255 - i * 10);
    ModalScript script;
    QRgb offered = 0;
    script.then<QColorDialog>([&](QColorDialog* d) {
        offered = QColorDialog::customColor(3).rgb();
        // Changes one slot while the dialog is open. Slot 5 must come back changed and slot 4 as
        // it went in.
        QColorDialog::setCustomColor(5, QColor(1, 2, 3));
        d->setCurrentColor(QColor(9, 8, 7));
        later(d, "accept");
    });
    script.start();
    const dialogs::ColorResult result = dialogs::service().color(qRgb(200, 100, 50), custom, -1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(offered, custom[3]);
    ASSERT_TRUE(result.color);
    // The answer must be the colour set in the dialog and not the (200, 100, 50) it was opened
    // with.
    EXPECT_EQ(*result.color, qRgb(9, 8, 7));
    EXPECT_EQ(result.custom[5], qRgb(1, 2, 3));
    EXPECT_EQ(result.custom[4], custom[4]);
}

TEST_F(DialogServiceTest, TheFontChooserTakesAndGivesAStdFont)
{
    auto initial = pw::makeRef<pw::StdFont>();
    // A face the test machines carry in bold italic.
    initial->LetName("Liberation Serif");
    initial->LetSize(12);
    initial->LetBold(true);
    initial->LetItalic(true);
    ModalScript script;
    QFont offered;
    QFont chosen;
    script.then<QFontDialog>([&](QFontDialog* d) {
        // Read before anything is changed, so it shows what the dialog made of the font passed in.
        offered = d->currentFont();
        chosen = offered;
        chosen.setStyleName({});  // else the style name keeps bold italic
        chosen.setPointSize(20);
        chosen.setBold(false);
        chosen.setItalic(false);
        chosen.setUnderline(true);
        d->setCurrentFont(chosen);
        // Read back from the dialog, which may settle on a slightly different font than the one
        // set. The result is compared with what the dialog really held.
        chosen = d->currentFont();
        later(d, "accept");
    });
    script.start();
    const pw::Ref<pw::StdFont> result = dialogs::service().font(initial, -1);
    EXPECT_TRUE(script.finished());
    EXPECT_EQ(offered.family(), "Liberation Serif");
    EXPECT_EQ(offered.pointSize(), 12);
    EXPECT_TRUE(offered.bold());
    EXPECT_TRUE(offered.italic());
    ASSERT_TRUE(result);
    // The answer must be a new object. Writing into the font passed in would change it under its
    // owner.
    EXPECT_NE(result.get(), initial.get());
    EXPECT_EQ(result->Name(), chosen.family());
    EXPECT_EQ(result->Size(), 20);
    // Makes sure that bold really went off in the dialog. Otherwise the next comparison could pass
    // with the old style still in force.
    EXPECT_FALSE(chosen.bold());
    EXPECT_EQ(result->Bold(), chosen.bold());
    EXPECT_EQ(result->Italic(), chosen.italic());
    EXPECT_EQ(result->Underline(), chosen.underline());
    EXPECT_TRUE(result->Underline());
    EXPECT_EQ(initial->Size(), 12);  // the caller's font is left alone

    // The script is still running after its first step, so a step added now waits for the next
    // dialog.
    script.then<QFontDialog>([](QFontDialog* d) { later(d, "reject"); });
    EXPECT_FALSE(dialogs::service().font(initial, -1));
}

// The thumbnail view shows each picture in the list: the grabbed list holds
// the pictures' own colour, which the default view shows nowhere.
TEST_F(DialogServiceTest, TheThumbnailViewShowsThePictures)
{
    QTemporaryDir pictures;
    QImage picture(120, 80, QImage::Format_RGB32);
    // Pure magenta does not occur in the widgets' own drawing, so any such pixel in the list comes
    // from a picture.
    picture.fill(QColor(255, 0, 255));
    for (const char* name : {"one.png", "two.png"}) ASSERT_TRUE(picture.save(pictures.filePath(name)));
    for (const auto view : {dialogs::FileView::Thumbnails, dialogs::FileView::Default}) {
        ModalScript script;
        QListView::ViewMode mode = QListView::ListMode;
        int magenta = 0;
        bool listed = false;
        bool shown = false;
        script.then<QFileDialog>([&](QFileDialog* d) {
            auto* list = d->findChild<QListView*>("listView");
            mode = list->viewMode();
            // Brings the list to the front, since only a visible list can be checked for pictures.
            // The mode was read before this call, so the call cannot affect it.
            d->setViewMode(QFileDialog::List);
            // The file model fills in the background. Waiting for both rows keeps the search for
            // colour from running on a list that is still empty.
            listed = QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) == 2; });
            shown = QTest::qWaitFor(
                [&] {
                    const QImage shot = list->grab().toImage();
                    // Starts again for each grab, so the final count belongs to the last picture
                    // taken and is not a sum over all tries.
                    magenta = 0;
                    for (int y = 0; y < shot.height(); ++y)
                        for (int x = 0; x < shot.width(); ++x) magenta += shot.pixel(x, y) == qRgb(255, 0, 255);
                    return magenta > 0;
                },
                // The thumbnails come from a worker, which a busy machine
                // may hold back for seconds; their absence needs no more.
                view == dialogs::FileView::Thumbnails ? 15000 : 2000);
            later(d, "reject");
        });
        script.start();
        dialogs::OpenRequest request;
        request.folder = pictures.path();
        request.view = view;
        dialogs::service().open(request);
        EXPECT_TRUE(script.finished());
        EXPECT_TRUE(listed);
        // Works in both directions: the thumbnail view must show the colour in time, and the
        // default view must go its whole two seconds without it.
        EXPECT_EQ(shown, view == dialogs::FileView::Thumbnails);
        // Two full thumbnails would give at most 2 × 64 × 43 = 5504 pixels. The bound of 1800
        // leaves room for smaller scaling and blended edges.
        if (view == dialogs::FileView::Thumbnails) {
            EXPECT_EQ(mode, QListView::IconMode);
            // Two thumbnails of at most 64 × 43 pixels each.
            EXPECT_GT(magenta, 2 * 30 * 30);
        } else {
            EXPECT_EQ(mode, QListView::ListMode);
            EXPECT_EQ(magenta, 0);
        }
    }
}

}  // namespace
