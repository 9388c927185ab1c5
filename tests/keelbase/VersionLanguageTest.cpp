/*
 * Checks the library's fixed version texts, the language number kept per thread, and the modal
 * About box. Showing the box blocks its caller, so closeBoxShownBy starts a timer first; its ticks
 * run inside the box's own event loop, copy what is shown and click the button, which lets the
 * call return. The box tests need a widget application, which WidgetApp supplies for one test at a
 * time, while the last two tests check the error raised when the box cannot be shown.
 */
#include "keelbase/core/LanguageStatic.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/VersionStatic.h"
#include "keelbase/core/frmAbout.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>

using namespace keelbase;

namespace {

// A widget application for one test, unless the process already has one.
// Ending it at the end of the test lets Qt free its font database.
class WidgetApp {
public:
    WidgetApp()
    {
        // Qt allows one application object per process, so an existing one is left alone and own_
        // stays null.
        if (!QCoreApplication::instance()) own_ = std::make_unique<QApplication>(argc_, argv_);
    }
    // False when the existing application is a plain QCoreApplication, which cannot show widgets;
    // the box tests then skip.
    bool ready() const { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

private:
    // QApplication keeps references to argc and argv. These members stand before own_, so they are
    // destroyed after it.
    int argc_ = 1;
    // Fourteen characters and the closing zero.
    char arg0_[15] = "keelbase_tests";
    char* argv_[2] = {arg0_, nullptr};
    std::unique_ptr<QApplication> own_;
};

// Holds copies, because the dialog is gone by the time the caller compares them.
struct SeenBox {
    bool seen = false;
    QString caption, name, copyright, version, button;
    QSize client;
    QRect buttonRect;
    QFont font;
};

// Runs show(), and once its modal box is up records what it shows and
// clicks its button.
SeenBox closeBoxShownBy(const std::function<void()>& show)
{
    SeenBox box;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
        // An early tick may come before the box is up; the timer then simply tries again.
        if (!dialog) return;
        poll.stop();
        box.seen = true;
        box.caption = dialog->windowTitle();
        // Children are found by object name, so these strings must match the form's spelling
        // exactly; findChild gives null for any other name.
        box.name = dialog->findChild<QLabel*>(QStringLiteral("lbName"))->text();
        box.copyright = dialog->findChild<QLabel*>(QStringLiteral("lbLegalCopyright"))->text();
        box.version = dialog->findChild<QLabel*>(QStringLiteral("lbVirsion"))->text();
        box.client = dialog->size();
        auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("cmdOk"));
        box.button = ok->text();
        box.buttonRect = ok->geometry();
        box.font = dialog->font();
        // Last, because the click closes the box and everything must have been read by then.
        ok->click();
    });
    // Must be started before show(), which does not return while the box is open.
    poll.start(10);
    show();
    EXPECT_TRUE(box.seen) << "returned before the box was closed";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Hiding the dialog is not enough: a hidden one would still be listed among the top-level
    // widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<frmAbout*>(w), nullptr) << "the box outlived its call";
    return box;
}

}  // namespace

TEST(Version, FixedTexts)
{
    pw::Ref<VersionStatic> version = staticInstance<VersionStatic>();
    EXPECT_EQ(version->ToString(), "0.1");
    EXPECT_EQ(version->ToString(), version->MajorVer() + "." + version->MinorVer());
    EXPECT_EQ(version->Name(), "Keelbase");
    EXPECT_EQ(version->ProductName(), "Keelbase");
    EXPECT_EQ(version->LegalCopyright(), version->CompanyName() + "  2026");
}

// Through pw::IClass the same object answers with its class name, whereas VersionStatic's own Name
// gives the product name.
TEST(Version, ClassAnswersStayDistinctFromOwnTexts)
{
    pw::Ref<pw::IClass> asClass = staticInstance<VersionStatic>();
    EXPECT_EQ(asClass->Name(), "Version");
    EXPECT_EQ(asClass->ToString(), "Keelbase.Version");
    pw::Ref<pw::IClass> language = staticInstance<LanguageStatic>();
    EXPECT_EQ(language->Name(), "Language");
    EXPECT_EQ(language->ToString(), "Keelbase.Language");
}

TEST(Language, PerThreadStartingAtZero)
{
    staticInstance<LanguageStatic>()->LetLanguage(2);
    // Starts at -1, so the 0 checked below must have come from the new thread.
    int32_t other = -1;
    std::thread([&] { other = staticInstance<LanguageStatic>()->Language(); }).join();
    EXPECT_EQ(other, 0);
    EXPECT_EQ(staticInstance<LanguageStatic>()->Language(), 2);
}

TEST(Language, StoresAnyValue)
{
    // A fresh thread starts at 0, whatever another test left on the main thread.
    std::thread([] {
        pw::Ref<LanguageStatic> language = staticInstance<LanguageStatic>();
        EXPECT_EQ(language->Language(), 0);
        language->LetLanguage(77);
        EXPECT_EQ(staticInstance<LanguageStatic>()->Language(), 77);
    }).join();
}

TEST(About, VersionAboutIsModal)
{
    WidgetApp app;
    if (!app.ready()) GTEST_SKIP() << "a non-widget application already exists";
    SeenBox box = closeBoxShownBy([] { staticInstance<VersionStatic>()->About(); });
    EXPECT_EQ(box.caption, "Keelbase");
    EXPECT_EQ(box.name, "Keelbase");
    EXPECT_EQ(box.copyright, staticInstance<VersionStatic>()->LegalCopyright());
    EXPECT_EQ(box.version, "0.1");
    EXPECT_EQ(box.button, QStringLiteral("确定"));
    EXPECT_EQ(box.client, QSize(312, 109));
    // The button ends at x = 248 + 58 = 306, 6 pixels short of the right edge of 312.
    EXPECT_EQ(box.buttonRect, QRect(248, 72, 58, 24));
    EXPECT_EQ(box.font.family(), "Tahoma");
    EXPECT_DOUBLE_EQ(box.font.pointSizeF(), 8.25);
}

TEST(About, LibraryAboutShowsItsOwnVersion)
{
    WidgetApp app;
    if (!app.ready()) GTEST_SKIP() << "a non-widget application already exists";
    SeenBox box = closeBoxShownBy(showLibraryAboutBox);
    EXPECT_EQ(box.caption, "Keelbase");
    EXPECT_EQ(box.version, "V1.0.0.1");
    EXPECT_EQ(box.copyright.count(u'\n'), 1);
    EXPECT_FALSE(box.copyright.contains(u'\r'));
}

TEST(About, RaisesOffTheApplicationThread)
{
    // Holds with or without a widget application in the process.
    int32_t number = 0;
    std::thread([&] {
        // Caught inside the thread, since an exception leaving a thread function ends the process.
        try {
            staticInstance<VersionStatic>()->About();
        } catch (const pw::Error& e) {
            number = e.number();
        }
    }).join();
    EXPECT_EQ(number, kAboutBoxUnavailable);
}

TEST(About, RaisesWithoutWidgetApplication)
{
    // With a widget application the box would open and wait for a click that no one makes here.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        GTEST_SKIP() << "a widget application already exists in this process";
    try {
        showLibraryAboutBox();
        FAIL() << "no error raised";
    } catch (const pw::Error& e) {
        EXPECT_EQ(e.number(), kAboutBoxUnavailable);
        EXPECT_EQ(e.source(), "Keelbase.frmAbout");
        EXPECT_FALSE(e.description().isEmpty());
    }
}
