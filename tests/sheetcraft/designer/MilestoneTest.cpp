/*
 * Writes two small pages to disk, opens the first in a shown window through the designer, and
 * compares the window's grabbed pixels with the image the page renderer makes from the same file.
 * The same designer then navigates to the second file, which has to unload the first page and
 * change the host's caption. Each load is awaited through the designer's own events, collected in
 * one list that both waits read. GDI+ is started before the first page is built and stopped after
 * the designer is destroyed.
 */
#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"

#include "PageRender.h"
#include "WidgetApp.h"

#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/window/WidgetHost.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// The two pages written by the test differ only in this caption, so the host's caption tells which
// of them is loaded.
pw::Ref<Page> milestonePage(const QString& caption)
{
    auto page = emptyPage(caption, 800, 600);
    page->Image()->LetBackColor(0xF0F0F0);
    auto title = textObject("title", 20, 20, 300, 40);
    page->Children()->Add(title);
    auto button = buttonObject("go", 40, 100, 120, 40);
    button->Children()->Add(textObject("caption", 0, 0, 120, 40));
    page->Children()->Add(button);
    auto group = groupObject("group", 300, 200, 200, 100);
    group->Children()->Add(textObject("inner", 0, 0, 150, 30));
    page->Children()->Add(group);
    page->Children()->Add(hotAreaObject("spot", 500, 400, 60, 60));
    return page;
}

}  // namespace

TEST(DesignerMilestone, APageFileOpensInAShownWindowAsTheToolRendersIt)
{
    testsupport::ScopedWidgetApp app;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString first = dir.filePath("first.pg"), second = dir.filePath("second.pg");
    modCreator::writePageFile(first, milestonePage("First"));
    modCreator::writePageFile(second, milestonePage("Second"));

    const auto window = pw::window::WidgetHost::create("PictureBox", QSize(1024, 768));
    window->show();
    QApplication::processEvents();
    const auto host = pw::makeRef<TestHost>(window);
    const pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    QStringList events;
    ui->eventSource().connect([&](const QString& event, pw::Args&) { events << event; });
    // Pumps the event loop until the load reports its end or ten seconds pass. A timeout is not
    // reported here; the expectations after each wait catch it. The last processEvents handles
    // what the load left queued.
    const auto waitForLoad = [&] {
        QElapsedTimer waited;
        waited.start();
        while (!events.contains("NavigateComplete") && waited.elapsed() < 10000) QApplication::processEvents();
        QApplication::processEvents();
    };

    ui->Navigate(pw::Variant(first), qoView);
    waitForLoad();
    EXPECT_EQ(events.count("NavigateComplete"), 1);
    EXPECT_EQ(host->Caption(), "First");
    EXPECT_TRUE(window->enabled());
    // Brought to one fixed pixel format, because the format of a grab depends on the platform and
    // the images are compared as a whole below.
    const QImage shown = window->widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    pgtool::RenderOptions options;
    // Same size as the window above, or the size check would stop the test before any pixel is
    // compared.
    options.host = QSize(1024, 768);
    const QImage rendered = pgtool::renderPage(modCreator::ReadPageFile(first, false), options);
    ASSERT_EQ(shown.size(), rendered.size());
    EXPECT_TRUE(shown == rendered);
    // The page sits centred: 112 pixels of gradient on its left.
    EXPECT_EQ(shown.pixel(112, 0) & 0xFFFFFF, 0xF0F0F0u);
    // (1024 - 800) / 2 = 112, so column 112 is the page's first and 111 the last one beside it.
    // The mask drops the alpha byte.
    EXPECT_NE(shown.pixel(111, 0) & 0xFFFFFF, 0xF0F0F0u);

    // Without this the first load's NavigateComplete would end the second wait at once.
    events.clear();
    ui->Navigate(pw::Variant(second), qoView);
    waitForLoad();
    EXPECT_TRUE(events.contains("BeforeUnload"));
    EXPECT_TRUE(events.contains("Unload"));
    EXPECT_EQ(host->Caption(), "Second");
    ui->Destroy();
    paintwell::mGDIPlus::StopGdiPlus();
}
