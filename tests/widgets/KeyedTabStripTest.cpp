// The keyed tab strip: the collection, per-tab settings, selection events
// and the cancellable close.

#include "platform/widgets/KeyedTabStrip.h"

#include "WidgetApp.h"

#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace pw::widgets;

// One strip goes through add, lookup, settings, removal and clear. Adding under a key already in
// use hands back the existing tab and drops the new caption. Keys are matched with case, so "{a}"
// does not find "{A}", and an unknown key gives null rather than a new tab.
TEST(KeyedTabStripTest, TabsAreKeptUnderTheirKeysWithTheirSettings)
{
    testsupport::ScopedWidgetApp app;
    KeyedTabStrip strip;
    EXPECT_EQ(strip.selected(), nullptr);
    KeyedTab* a = strip.add("{A}", "A page");
    EXPECT_EQ(strip.add("{A}", "other"), a);
    EXPECT_EQ(a->caption(), "A page");
    KeyedTab* b = strip.add("{B}", "B page");
    EXPECT_TRUE(strip.contains("{A}"));
    EXPECT_FALSE(strip.contains("{a}"));
    EXPECT_EQ(strip.tab("{B}"), b);
    EXPECT_EQ(strip.tab("none"), nullptr);
    b->setTip("tip");
    b->setNumericOption(0);
    b->setBooleanOption(true);
    b->setCaption("B (设计)");
    // The tab widget's position 1 is b because it was added second; what is set on the KeyedTab
    // must show there at once.
    EXPECT_EQ(strip.tabWidget()->tabText(1), "B (设计)");
    EXPECT_EQ(strip.tabWidget()->tabToolTip(1), "tip");
    EXPECT_TRUE(b->booleanOption());
    QPointer<QLabel> child = new QLabel("child");
    b->setChild(child);
    EXPECT_EQ(b->child(), child);
    EXPECT_TRUE(strip.remove("{B}"));
    EXPECT_FALSE(strip.remove("{B}"));
    // The event loop is not running here, so deletions queued for later are delivered by hand
    // before the child's pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(child.isNull());
    strip.clear();
    EXPECT_EQ(strip.count(), 0);
}

TEST(KeyedTabStripTest, SelectionChangesReportThePreviousAndTheNewTab)
{
    testsupport::ScopedWidgetApp app;
    KeyedTabStrip strip;
    QSignalSpy changed(&strip, &KeyedTabStrip::selectedTabChanged);
    KeyedTab* a = strip.add("a", "A");
    KeyedTab* b = strip.add("b", "B");
    ASSERT_EQ(changed.count(), 1);  // the first tab becomes current
    // The first index picks the emission and the second its argument: 0 is the tab left, null at
    // first, and 1 the tab entered.
    EXPECT_EQ(changed[0][0].value<KeyedTab*>(), nullptr);
    EXPECT_EQ(changed[0][1].value<KeyedTab*>(), a);
    b->setSelected(true);
    ASSERT_EQ(changed.count(), 2);
    EXPECT_EQ(changed[1][0].value<KeyedTab*>(), a);
    EXPECT_EQ(changed[1][1].value<KeyedTab*>(), b);
    EXPECT_TRUE(b->selected());
    EXPECT_FALSE(a->selected());
    b->setSelected(false);  // no change
    EXPECT_EQ(strip.selected(), b);
    // Removing the selected tab hands the selection to the one that is left.
    strip.remove("b");
    EXPECT_EQ(strip.selected(), a);
}

TEST(KeyedTabStripTest, AClosingHandlerMayKeepTheTab)
{
    testsupport::ScopedWidgetApp app;
    KeyedTabStrip strip;
    strip.setClosable(true);
    strip.add("a", "A");
    bool keep = true;
    QStringList asked;
    QObject::connect(&strip, &KeyedTabStrip::tabClosing, [&](KeyedTab* tab, int flag, bool* cancel) {
        // Each question is logged as key plus flag, so a tab "a" asked with flag 0 gives "a0".
        asked << tab->key() + QString::number(flag);
        *cancel = keep;
    });
    EXPECT_FALSE(strip.close("a"));
    EXPECT_TRUE(strip.contains("a"));
    // Stands in for a click on the tab's own close button, which must ask the handler just as
    // close() does.
    emit strip.tabWidget()->tabCloseRequested(0);
    EXPECT_TRUE(strip.contains("a"));
    keep = false;
    EXPECT_TRUE(strip.close("a"));
    EXPECT_FALSE(strip.contains("a"));
    // Two refusals and one consent, each asked exactly once and with the same flag.
    EXPECT_EQ(asked, (QStringList{"a0", "a0", "a0"}));
}
