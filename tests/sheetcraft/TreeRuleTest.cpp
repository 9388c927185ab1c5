// The model keeps the objects of a page a tree the page file can hold:
// an object stands in one list, never inside itself, and no deeper than
// the file can nest; the shallow copies that share children still save
// and reopen.

#include "PageFixtures.h"
#include "SheetcraftTestSupport.h"

#include "sheetcraft/kinds/Button.h"
#include "sheetcraft/kinds/Combination.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace sheetcraft;
using namespace sctest;

namespace {

// Whether adding raised a numbered error and left the list as it was.
void expectRefused(const pw::Ref<WsObjects>& list, const pw::Ref<IWSObject>& o)
{
    const int32_t before = list->Count();
    EXPECT_NE(testsupport::errorOf([&] { list->Add(o); }), 0);
    EXPECT_EQ(list->Count(), before);
}

pw::Ref<Page> reopened(const pw::Ref<Page>& page, const QString& file)
{
    modCreator::writePageFile(file, page);
    return modCreator::readPageFile(file, false).page;
}

}  // namespace

TEST(TreeRule, AnObjectStandsInOneListOnly)
{
    auto page = pagefix::smallPage();
    const pw::Ref<IWSObject> title = page->Children()->Item(0);
    const pw::Ref<IWSObject> button = page->Children()->Item(2);
    expectRefused(page->Children(), title);
    expectRefused(button->Children(), title);
    expectRefused(button->Children(), button->Children()->Item(0));

    // Taken out, it may go elsewhere, once.
    page->Children()->Remove(pw::Variant(int32_t(0)));
    button->Children()->Add(title);
    EXPECT_EQ(button->Children()->Item(1), title);
    expectRefused(page->Children(), title);

    // A replaced item is free again; the one put in its place is held.
    auto other = pw::makeRef<HotArea>();
    button->Children()->SetItem(1, other);
    page->Children()->Add(title);
    EXPECT_NE(testsupport::errorOf([&] { page->Children()->SetItem(0, other); }), 0);
    EXPECT_EQ(button->Children()->Item(1), other);

    // A cleared list frees its items.
    button->Children()->Clear();
    page->Children()->Add(other);
}

TEST(TreeRule, AnObjectNeverGoesInsideItself)
{
    auto outer = pw::makeRef<Combination>();
    auto inner = pw::makeRef<Combination>();
    auto button = pw::makeRef<Button>();
    expectRefused(outer->Children(), outer);
    outer->Children()->Add(inner);
    inner->Children()->Add(button);
    expectRefused(button->Children(), outer);
    expectRefused(inner->Children(), inner);
    // A shallow copy shares the list of what it copied.
    const pw::Ref<IWSObject> copy = outer->Clone(true);
    expectRefused(button->Children(), copy);
    EXPECT_EQ(button->Children()->Count(), 0);
}

// Groups nested as deep as the model allows save and reopen; one more
// level is refused when it is made, from the top down and from the bottom up.
TEST(TreeRule, NestingIsRefusedWhenTheGroupIsMade)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("deep.pg"));

    auto topDown = pagefix::smallPage();
    pw::Ref<WsObjects> into = topDown->Children();
    int levels = 0;
    for (; levels < 1000; ++levels) {
        auto group = pw::makeRef<Combination>();
        if (testsupport::errorOf([&] { into->Add(group); }) != 0) break;
        into = group->Children();
    }
    ASSERT_LT(levels, 1000);
    const pw::Ref<Page> back = reopened(topDown, file);
    ASSERT_TRUE(back);

    pw::Ref<IWSObject> bottomUp = pw::makeRef<Combination>();
    int built = 1;
    for (; built < 1000; ++built) {
        auto group = pw::makeRef<Combination>();
        if (testsupport::errorOf([&] { group->Children()->Add(bottomUp); }) != 0) break;
        bottomUp = group;
    }
    EXPECT_EQ(built, levels);
    auto page = pagefix::smallPage();
    page->Children()->Add(bottomUp);
    EXPECT_TRUE(reopened(page, file));
    // One level more under the top-level group is refused too.
    pw::Ref<IWSObject> deepest = bottomUp;
    while (deepest->Children()->Count() > 0) deepest = deepest->Children()->Item(0);
    expectRefused(deepest->Children(), pw::makeRef<Combination>());
}

// The shallow copies share their children with what they copied: such a
// page saves, reopens with the same sharing, and nothing leaks.
TEST(TreeRule, ShallowCopiesThatShareChildrenSaveAndReopen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto page = pagefix::everyKindPage();
    const pw::Ref<IWSObject> outer = page->Children()->Item(3);
    page->Children()->Add(outer->Clone(true));
    const pw::Ref<IWSObject> button = page->Children()->Item(2);
    auto copy = pw::makeRef<Button>();
    copy->Rebirth(pw::refCast<Button>(button));
    page->Children()->Add(copy);

    const pw::Ref<Page> back = reopened(page, dir.filePath(QStringLiteral("shared.pg")));
    ASSERT_TRUE(back);
    EXPECT_EQ(pagefix::serialized(back), pagefix::serialized(page));
    const pw::Ref<WsObjects> top = back->Children();
    ASSERT_EQ(top->Count(), page->Children()->Count());
    EXPECT_EQ(top->Item(3)->Children()->Item(0), top->Item(5)->Children()->Item(0));
}

// Through shared objects a page can stand deeper, or hold far more places,
// than its distinct objects: each place gets a layer when the page is
// shown. The reader measures every place and refuses such a page; nothing
// leaks.
TEST(TreeRule, TheReaderRefusesPagesThatSharingMakesTooDeepOrTooLarge)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A copy of a group two levels down shares the group's child, whose
    // chain goes as deep as the group's own place allows: one level too
    // deep through the copy.
    auto deep = pagefix::smallPage();
    auto group = pw::makeRef<Combination>();
    auto shared = pw::makeRef<Combination>();
    group->Children()->Add(shared);
    auto holder = pw::makeRef<Combination>();
    holder->Children()->Add(group->Clone(true));
    deep->Children()->Add(holder);
    deep->Children()->Add(group);
    pw::Ref<WsObjects> into = shared->Children();
    for (int levels = 2; levels < kMaxNesting; ++levels) {
        auto next = pw::makeRef<Combination>();
        into->Add(next);
        into = next->Children();
    }

    // Two copies of each level hold the level below: places double.
    auto wide = pagefix::smallPage();
    pw::Ref<IWSObject> level = pw::makeRef<Combination>();
    for (int doubled = 0; doubled < 20; ++doubled) {
        auto up = pw::makeRef<Combination>();
        up->Children()->Add(level);
        auto twin = pw::makeRef<Combination>();
        twin->Children()->Add(up);
        twin->Children()->Add(up->Clone(true));
        level = twin;
    }
    wide->Children()->Add(level);

    for (const auto& [name, page] : {std::pair{"deep", deep}, std::pair{"wide", wide}}) {
        const QString file = dir.filePath(QString::fromLatin1(name) + QStringLiteral(".pg"));
        modCreator::writePageFile(file, page);
        const modCreator::PageFileRead read = modCreator::readPageFile(file, false);
        EXPECT_FALSE(read.page) << name;
        EXPECT_EQ(read.problem, modCreator::PageFileProblem::NotAPropertyBag) << name;
    }
    // One level less deep reads.
    into = shared->Children();
    while (into->Item(0) && into->Item(0)->Children()->Count() > 0) into = into->Item(0)->Children();
    into->Clear();
    EXPECT_TRUE(reopened(deep, dir.filePath(QStringLiteral("deep2.pg"))));
}
