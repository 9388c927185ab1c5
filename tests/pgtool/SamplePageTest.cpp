// The sample page generator writes a page that reads back with every kind
// it promises and pictures that decode, and the pages its links lead to.

#include "SamplePage.h"

#include "GuiApp.h"
#include "WidgetApp.h"
#include "platform/controls/ControlRegistry.h"
#include "platform/controls/Kinds.h"
#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/kinds/HotArea.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/UIStatic.h"
#include "sheetcraft/model/modCreator.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <iterator>

using namespace sheetcraft;

namespace {

// Generates into a temporary folder, reads the page back through a provider loaded from that
// folder, then sorts the page's children by trying a cast to each kind. The tallies are compared
// only after the loop, and all but plain text must match exactly.
TEST(SamplePage, ReadsBackWithEveryKindItShows)
{
    // Declared first so that it outlives the folder, the provider and the page, since locals are
    // destroyed in reverse order.
    testsupport::ScopedGuiApp app;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = samplepage::writeSamplePage(dir.path());
    EXPECT_EQ(file, dir.filePath(QStringLiteral("sample.pg")));

    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(dir.path());
    const modCreator::PageFileRead read = modCreator::readPageFile(file, false, pw::Variant(provider));
    ASSERT_TRUE(read.page);
    // A page can come back together with reported damage, so a non-null page alone would not prove
    // a clean read.
    EXPECT_TRUE(read.damage.empty());
    const pw::Ref<Page> page = read.page;
    EXPECT_EQ(page->Width(), 800);
    EXPECT_EQ(page->Height(), 600);
    EXPECT_EQ(page->Image()->BackColor(), page->BackColor());

    int plain = 0, rich = 0, pictures = 0, jpeg = 0, keyedPng = 0, missing = 0, buttons = 0, groups = 0, hot = 0;
    // The loop does not descend. A button's text and a group's picture are checked through their
    // own Children and add nothing to the tallies, so the totals below count only what this list
    // holds.
    const pw::Ref<WsObjects> objects = page->Children();
    for (int32_t i = 0; i < objects->Count(); ++i) {
        const pw::Ref<IWSObject> o = objects->Item(i);
        if (auto t = pw::refCast<Text>(o)) (t->IsRichText() ? rich : plain)++;
        if (auto p = pw::refCast<Picture>(o)) {
            ++pictures;
            const QString path = p->Url()->value();
            // A picture that is not valid still counts in pictures, but leaves here because there
            // is no file to decode. The totals fit together that way: 3 pictures are 1 missing, 1
            // JPEG and 1 PNG with a clear mask.
            if (!p->IsValid()) {
                ++missing;
                continue;
            }
            // QImage loads from the path and is null when the file is absent or does not decode,
            // so this covers both the resolved location and the bytes.
            EXPECT_FALSE(QImage(path).isNull()) << qPrintable(path);
            if (path.endsWith(QStringLiteral(".jpg"))) ++jpeg;
            if (path.endsWith(QStringLiteral(".png")) && p->ClearMask()) ++keyedPng;
        }
        if (auto b = pw::refCast<Button>(o)) {
            ++buttons;
            // Must stop the test on a mismatch, because the next line takes item 0.
            ASSERT_EQ(b->Children()->Count(), 1);
            EXPECT_TRUE(pw::refCast<Text>(b->Children()->Item(0)));
        }
        if (auto g = pw::refCast<Combination>(o)) {
            ++groups;
            ASSERT_EQ(g->Children()->Count(), 1);
            EXPECT_TRUE(pw::refCast<Picture>(g->Children()->Item(0)));
        }
        if (pw::refCast<HotArea>(o)) ++hot;
    }
    EXPECT_GE(plain, 1);
    EXPECT_EQ(rich, 1);
    EXPECT_EQ(pictures, 3);
    EXPECT_EQ(jpeg, 1);
    EXPECT_EQ(keyedPng, 1);
    EXPECT_EQ(missing, 1);
    // One button leads to the next page and each tour stop adds one more, so a longer kTour raises
    // the expected count by itself.
    EXPECT_EQ(buttons, 1 + int(std::size(samplepage::kTour)));
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(hot, 1);
}

// The button, the hot area and the tour's buttons follow page links to
// pages written in the users folder; each of those reads back with a
// button back, and each page its players' files name is there too.
TEST(SamplePage, ItsLinksLeadToPagesWrittenBesideIt)
{
    testsupport::ScopedGuiApp app;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = samplepage::writeSamplePage(dir.path());
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(dir.path());
    const pw::Ref<Page> page = modCreator::readPageFile(file, false, pw::Variant(provider)).page;
    ASSERT_TRUE(page);
    QStringList targets;  // in page order: the button, the hot area, the tour
    const pw::Ref<WsObjects> objects = page->Children();
    for (int32_t i = 0; i < objects->Count(); ++i) {
        const pw::Ref<IWSObject> o = objects->Item(i);
        // Only these two kinds are expected to carry a page link; everything else on the page is
        // passed over, so targets holds link paths alone, in child order.
        if (!pw::refCast<Button>(o) && !pw::refCast<HotArea>(o)) continue;
        EXPECT_EQ(o->SuperLink()->Action(), qoSLALaunchAFile);
        targets << o->SuperLink()->Url()->value();
    }
    const QString users = provider->UsersPath();
    struct Linked {
        const char* file;
        const char* caption;  // none: not checked
    };
    // The order here has to mirror the order of the children on the page, because targets and
    // linked are compared index by index: 0 is the button, 1 the hot area, and 2 onwards the tour
    // stops in array order.
    std::vector<Linked> linked{{samplepage::kNextPage, samplepage::kNextCaption},
                               {samplepage::kMorePage, samplepage::kMoreCaption}};
    for (const samplepage::TourStop& stop : samplepage::kTour) linked.push_back({stop.file, nullptr});
    // Equal sizes are required before the loop, which indexes targets by positions in linked.
    ASSERT_EQ(targets.size(), qsizetype(linked.size()));
    for (size_t n = 0; n < linked.size(); ++n) {
        const Linked& l = linked[n];
        SCOPED_TRACE(l.file);
        EXPECT_EQ(targets[qsizetype(n)], users + QString::fromLatin1(l.file)) << "read back in the users folder";
        // Reads the path taken from the link rather than the one built from the table, so the link
        // itself is what gets followed.
        const modCreator::PageFileRead read = modCreator::readPageFile(targets[qsizetype(n)], false, pw::Variant(provider));
        ASSERT_TRUE(read.page);
        EXPECT_TRUE(read.damage.empty());
        if (l.caption) EXPECT_EQ(read.page->Caption(), QString::fromUtf8(l.caption));
        int backs = 0;
        const pw::Ref<WsObjects> children = read.page->Children();
        for (int32_t i = 0; i < children->Count(); ++i) {
            const pw::Ref<IWSObject> o = children->Item(i);
            // Other buttons may be present on a linked page; only one whose action is qoSLAPrev
            // counts as the way back, and exactly one is expected.
            if (const auto b = pw::refCast<Button>(o); b && b->SuperLink()->Action() == qoSLAPrev) ++backs;
            // GetType is tested as a bit mask, so one check covers the four player kinds. isFile
            // is false for a missing path and for a folder alike.
            if (o->GetType() & (qoIWSPGif | qoIWSPPPT | qoIWSPPdf | qoIWSPVideo))
                EXPECT_TRUE(QFileInfo(o->Url()->value()).isFile()) << qPrintable(o->Url()->value());
        }
        EXPECT_EQ(backs, 1);
    }
}

// The form-controls page's combo box opens a list: the control the viewer
// attaches gets entries, and keeps the text it shows.
TEST(SamplePage, TheFormControlsPagesComboBoxHasEntries)
{
    // Qt needs the application object before any QWidget is made and until the last one is gone,
    // so this stays above form.
    testsupport::ScopedWidgetApp app;
    QWidget form;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    samplepage::writeSamplePage(dir.path());
    auto provider = pw::makeRef<DataProvider>();
    provider->LoadPath(dir.path());
    // The file name is appended to UsersPath as it stands. The page is reached by name here, not
    // through the sample page's link.
    const pw::Ref<Page> page =
        modCreator::readPageFile(provider->UsersPath() + QStringLiteral("controls.pg"), false, pw::Variant(provider))
            .page;
    ASSERT_TRUE(page);
    pw::Ref<WsControl> combo;
    for (int32_t i = 0; i < page->Children()->Count(); ++i)
        if (auto c = pw::refCast<WsControl>(page->Children()->Item(i)); c && c->ProgID() == "VB.ComboBox") combo = c;
    ASSERT_TRUE(combo);
    // The live control comes from the registry by the same ProgID the page stores. The cast gives
    // null if the registry returns nothing or another type, which the assertion after it catches.
    auto live = pw::refCast<pw::controls::ComboBox>(
        pw::controls::ControlRegistry::create(QStringLiteral("VB.ComboBox"), &form, QStringLiteral("c")));
    ASSERT_TRUE(live);
    // The entries are read only after this call, since attaching is the step that has to hand the
    // page's list to the live control.
    combo->AttachHost(pw::Ref<pw::Object>(live));
    QStringList entries;
    for (int32_t i = 0; i < live->ListCount(); ++i) entries << live->List(i);
    EXPECT_GE(entries.size(), 3) << entries.join(u'|').toStdString();
    // A null QString compares equal to an empty one, so this rejects any blank entry. With the
    // next check it also means the shown text cannot be empty.
    EXPECT_FALSE(entries.contains(QString()));
    EXPECT_TRUE(entries.contains(live->Text())) << live->Text().toStdString();
}

}  // namespace
