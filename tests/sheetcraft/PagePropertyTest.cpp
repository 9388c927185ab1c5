// Whatever an author does to a page through the model, the page saves and
// reads back equal: random sequences of add, remove, group, ungroup,
// shallow and deep copies, rebirth and change sets applied or cancelled,
// each step followed by a save and a read. The model may refuse a step
// (the tree rule); a refused step changes nothing. PW_PAGE_SEQUENCES sets
// the number of sequences (tools/fuzz.sh runs many more).

#include "PageFixtures.h"
#include "SheetcraftTestSupport.h"

#include "sheetcraft/model/pPropChanges.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>

using namespace sheetcraft;

namespace {

class Author {
public:
    explicit Author(uint32_t seed) : random_(seed) {}

    // One random step on page.
    void step(Page& page)
    {
        std::vector<pw::Ref<WsObjects>> lists{page.Children()};
        std::vector<pw::Ref<IWSObject>> objects;
        collect(page.Children(), lists, objects);
        const pw::Ref<WsObjects> list = pick(lists);
        const pw::Ref<IWSObject> some = objects.empty() ? nullptr : pick(objects);
        switch (below(8)) {
            case 0: tryAdd(list, newObject()); break;
            case 1:
                if (list->Count() > 0) list->Remove(pw::Variant(int32_t(below(list->Count()))));
                break;
            case 2: group(list); break;
            case 3: ungroup(list); break;
            case 4:
                if (some) tryAdd(list, some->Clone(true));
                break;
            case 5:
                if (some) tryAdd(list, some->Clone(false));
                break;
            case 6:
                if (some) tryAdd(list, reborn(some));
                break;
            case 7:
                if (some) changeSet(some);
                break;
        }
    }

private:
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <class T>
    T pick(const std::vector<T>& items)
    {
        return items[size_t(below(int(items.size())))];
    }

    // Every list and object under list, each once (shallow copies share).
    void collect(const pw::Ref<WsObjects>& list, std::vector<pw::Ref<WsObjects>>& lists,
                 std::vector<pw::Ref<IWSObject>>& objects)
    {
        for (int32_t i = 0; i < list->Count(); ++i) {
            const pw::Ref<IWSObject> o = list->Item(i);
            if (!o || std::find(objects.begin(), objects.end(), o) != objects.end()) continue;
            objects.push_back(o);
            const pw::Ref<WsObjects> children = o->Children();
            lists.push_back(children);
            collect(children, lists, objects);
        }
    }

    pw::Ref<IWSObject> newObject()
    {
        const int n = ++made_;
        pw::Ref<IWSObject> o;
        switch (below(5)) {
            case 0:
                o = pagefix::text(QStringLiteral("t%1").arg(n), QStringLiteral("text %1").arg(n), n, n, 20, 10);
                break;
            case 1: {
                auto picture = modCreator::NewPictureFromFile({});
                picture->Url()->SetValue(qoSrcFile, pagefix::usersPath() + QStringLiteral("img/%1.png").arg(n));
                o = picture;
                break;
            }
            case 2: o = modCreator::NewButton(30, 10); break;
            case 3: o = pw::makeRef<Combination>(); break;
            default: o = modCreator::NewHotArea(5, 5); break;
        }
        o->LetName(QStringLiteral("o%1").arg(n));
        return o;
    }

    // Adds, or checks that a refusal left the list as it was.
    bool tryAdd(const pw::Ref<WsObjects>& list, const pw::Ref<IWSObject>& o)
    {
        const int32_t before = list->Count();
        try {
            list->Add(o);
            return true;
        } catch (const pw::Error&) {
            EXPECT_EQ(list->Count(), before);
            return false;
        }
    }

    void group(const pw::Ref<WsObjects>& list)
    {
        auto group = pw::makeRef<Combination>();
        if (list->Count() == 0 || !tryAdd(list, group)) return;
        const int moved = 1 + below(std::min<int>(3, list->Count() - 1) + 1);
        for (int i = 0; i < moved && list->Count() > 1; ++i) {
            const int32_t at = below(list->Count() - 1);  // the group is last
            const pw::Ref<IWSObject> o = list->Item(at);
            // An object a shallow copy shares stands in the list it was added to.
            if (!o || o->parentList() != list.get()) continue;
            list->Remove(pw::Variant(at));
            // Too deep inside the group: it goes back where it was.
            if (!tryAdd(group->Children(), o)) list->Add(o);
        }
    }

    void ungroup(const pw::Ref<WsObjects>& list)
    {
        for (int32_t at = 0; at < list->Count(); ++at) {
            const pw::Ref<IWSObject> group = list->Item(at);
            const pw::Ref<WsObjects> children = group ? group->Children() : nullptr;
            if (!children || children->Count() == 0 || children->Item(0)->parentList() != children.get()) continue;
            list->Remove(pw::Variant(at));
            for (int32_t i = children->Count() - 1; i >= 0; --i) {
                const pw::Ref<IWSObject> o = children->Item(i);
                if (!o || o->parentList() != children.get()) continue;
                children->Remove(pw::Variant(i));
                if (!tryAdd(list, o)) children->Add(o);
            }
            return;
        }
    }

    pw::Ref<IWSObject> reborn(const pw::Ref<IWSObject>& o)
    {
        if (auto text = pw::refCast<Text>(o)) {
            auto copy = pw::makeRef<Text>();
            copy->Rebirth(text);
            return copy;
        }
        if (auto button = pw::refCast<Button>(o)) {
            auto copy = pw::makeRef<Button>();
            copy->Rebirth(button);
            return copy;
        }
        if (auto picture = pw::refCast<Picture>(o)) {
            auto copy = pw::makeRef<Picture>();
            copy->Rebirth(picture);
            return copy;
        }
        return o->Clone(true);
    }

    // The designer's edit: a changed copy compared with the object, the set
    // applied, and sometimes cancelled.
    void changeSet(const pw::Ref<IWSObject>& o)
    {
        const pw::Ref<IWSObject> edited = o->Clone(false);
        if (!edited) return;
        edited->LetName(QStringLiteral("edited%1").arg(++made_));
        edited->LetBackColor(below(0x1000000));
        edited->LetBorderWidth(below(5));
        if (auto text = pw::refCast<Text>(edited)) text->LetSize(float(8 + below(20)));
        const pw::Ref<pPropChanges> set = o->CompareChanges(edited, false);
        o->ApplyChanges(set);
        if (below(2)) o->CancelApplyChanges(set);
    }

    std::mt19937 random_;
    int made_ = 0;
};

int sequences()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("PW_PAGE_SEQUENCES", &ok);
    return ok && n > 0 ? n : 12;
}

}  // namespace

TEST(PageProperty, EveryEditSavesAndReadsBackEqual)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const pagefix::ScopedRoot root(dir.filePath(QStringLiteral("root")));
    const QString file = dir.filePath(QStringLiteral("page.pg"));
    constexpr int kSteps = 24;
    for (int sequence = 0; sequence < sequences(); ++sequence) {
        Author author(uint32_t(sequence) * 7919u + 1u);
        const pw::Ref<Page> page = pagefix::smallPage();
        for (int step = 0; step < kSteps; ++step) {
            SCOPED_TRACE(testing::Message() << "sequence " << sequence << " step " << step);
            author.step(*page);
            modCreator::writePageFile(file, page);
            const modCreator::PageFileRead read = modCreator::readPageFile(file, false);
            ASSERT_TRUE(read.page) << int(read.problem);
            EXPECT_TRUE(read.damage.empty());
            ASSERT_EQ(pagefix::serialized(read.page), pagefix::serialized(page));
        }
    }
}
