// The document view's web engine headless: a local page loads and reports
// its decoded URL; the settings hold (a local page reads no other local
// file, opens no window, and goes to no scheme but http, https and file).

#include "DocumentFixtures.h"
#include "SkipStatus.h"

#include "pagewright/media/DocumentView.h"
#include "pagewright/media/WebLibrary.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace pagewright;

namespace {

struct WebView : ::testing::Test {
    QTemporaryDir dir;
    DocumentView view;

    WebView()
    {
        view.resize(320, 240);
        view.show();
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(doctest::writeFile(path, bytes));
        return path;
    }
    QString go(const QString& target)
    {
        QSignalSpy completed(&view, &DocumentView::navigateComplete);
        view.navigate(target);
        if (!completed.wait(60000)) return QStringLiteral("(no completion)");
        return completed.last().at(0).toString();
    }
    QWebEngineView* engineView() const { return qobject_cast<QWebEngineView*>(view.webView()); }
    // The page's title once it is no longer empty or "start".
    QString titleAfterScripts()
    {
        QString title;
        QTest::qWaitFor([&] {
            title = engineView()->title();
            return title.startsWith(QLatin1String("done"));
        }, 20000);
        return title;
    }
};

}  // namespace

TEST_F(WebView, ALocalPageLoadsAndReportsItsDecodedPath)
{
    const QString page = write(u"网 页.htm"_qs, "<html><body style='margin:0;background:#ff0000'></body></html>");
    EXPECT_EQ(go(page), u"file://"_qs + page);
    EXPECT_EQ(view.kind(), DocumentView::Kind::Web);
    ASSERT_TRUE(engineView());
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.grab().toImage().pixelColor(160, 120) == QColor(255, 0, 0); }, 20000));
    EXPECT_EQ(go(u"about:blank"_qs), u"about:blank"_qs);
    // A failed load reports a blank page.
    EXPECT_EQ(go(u"http://127.0.0.1:9/none.htm"_qs), u"about:blank"_qs);
}

TEST_F(WebView, TheSettingsHold)
{
    const QString secret = write(u"secret.txt"_qs, "secret");
    const QString page = write(
        u"probe.htm"_qs,
        "<html><head><title>start</title><script>\n"
        "var popup = window.open('about:blank');\n"
        "var x = new XMLHttpRequest(); var read = 'refused';\n"
        "try { x.open('GET', 'file://" + secret.toUtf8() + "', false); x.send(); read = x.responseText || 'empty'; } catch (e) { read = 'refused'; }\n"
        "document.title = 'done popup=' + (popup ? 'opened' : 'none') + ' read=' + read;\n"
        "</script></head><body></body></html>");
    EXPECT_EQ(go(page), u"file://"_qs + page);
    EXPECT_EQ(titleAfterScripts(), u"done popup=none read=refused"_qs);
    const QWebEngineSettings* settings = engineView()->page()->profile()->settings();
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::PluginsEnabled));
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls));
    EXPECT_FALSE(settings->testAttribute(QWebEngineSettings::JavascriptCanAccessClipboard));
    EXPECT_TRUE(engineView()->page()->profile()->isOffTheRecord());
    // Another scheme is refused: the page stays where it was.
    const QString leaving = write(u"leave.htm"_qs,
                                  "<html><head><title>start</title><script>"
                                  "setTimeout(function(){ document.title = 'done stayed'; }, 300);"
                                  "location.href = 'data:text/html,<title>done left</title>';"
                                  "</script></head></html>");
    go(leaving);
    EXPECT_EQ(titleAfterScripts(), u"done stayed"_qs);
}

int main(int argc, char** argv)
{
    prepareWebEngine();
    // The engine's sandbox refuses to run as root (CI does): the tests turn
    // it off with the engine's own variable, as a user running as root must.
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The test list is asked for with no environment of the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return testsupport::runAllTests();
}
