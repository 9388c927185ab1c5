// The project record: its persisted form, its refusals and its clones.

#include "pagewright/project/Project.h"

#include "keelbase/serial/PropBag2.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

namespace {

using pagewright::project::Project;
using pagewright::project::ProjectState;

ProjectState stateOf(const pw::Ref<Project>& p)
{
    ProjectState s;
    p->GetState(s);
    return s;
}

QString written(const pw::Ref<Project>& p)
{
    pw::Ref<pw::IProperties> bag = pw::makeRef<keelbase::PropBag2>();
    p->WriteProperties(bag);
    return bag->ReadProperty(QStringLiteral("0")).toString();
}

// Reads value as property "0" into p; the error number raised, or 0.
int32_t readInto(const pw::Ref<Project>& p, const pw::Variant& value)
{
    pw::Ref<pw::IProperties> bag = pw::makeRef<keelbase::PropBag2>();
    if (!value.isMissing()) {
        pw::Variant v = value;
        bag->WriteProperty(QStringLiteral("0"), v);
    }
    try {
        p->ReadProperties(bag);
    } catch (const pw::Error& e) {
        return e.number();
    }
    return 0;
}

pw::Ref<Project> sample()
{
    auto p = pw::makeRef<Project>();
    p->fInit("{5A1B8F0E-0000-4000-8000-000000000001}", "手册", "2026-12-16", 1024, 768, 16777215);
    return p;
}

TEST(ProjectRecord, WritesTheSixFieldsAndReadsThemBack)
{
    const auto p = sample();
    EXPECT_EQ(p->ClassName(), "Sheetcraft.Project");
    EXPECT_EQ(written(p), "{5A1B8F0E-0000-4000-8000-000000000001}|手册|2026-12-16|1024|768|16777215");
    auto back = pw::makeRef<Project>();
    EXPECT_EQ(readInto(back, pw::Variant(written(p))), 0);
    EXPECT_EQ(stateOf(back), stateOf(p));

    p->LetName("");
    EXPECT_EQ(written(p), "{5A1B8F0E-0000-4000-8000-000000000001}||2026-12-16|1024|768|16777215");
    EXPECT_EQ(readInto(back, pw::Variant(written(p))), 0);
    EXPECT_EQ(back->Name(), "");
    EXPECT_EQ(stateOf(back), stateOf(p));
}

// A bad value raises before anything is taken; an empty one changes nothing.
TEST(ProjectRecord, ABadValueChangesNothing)
{
    const struct {
        const char* name;
        pw::Variant value;
        int32_t error;
    } rows[] = {
        {"no bar", pw::Variant(QStringLiteral("whole value")), 9},
        {"five parts", pw::Variant(QStringLiteral("g|n|d|1|2")), 9},
        {"a bad width", pw::Variant(QStringLiteral("g|n|d|wide|2|3")), 13},
        {"a bad colour", pw::Variant(QStringLiteral("g|n|d|1|2|red")), 13},
        {"empty", pw::Variant(QString()), 0},
        {"missing", pw::Variant::missing(), 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const auto p = sample();
        const ProjectState before = stateOf(p);
        EXPECT_EQ(readInto(p, r.value), r.error);
        EXPECT_EQ(stateOf(p), before);
    }
}

TEST(ProjectRecord, ATextWithABarIsRefused)
{
    const auto p = sample();
    const ProjectState before = stateOf(p);
    const auto refused = [](auto&& change) {
        try {
            change();
        } catch (const pw::Error& e) {
            return e.number();
        }
        return 0;
    };
    EXPECT_EQ(refused([&] { p->LetName("a|b"); }), 5);
    EXPECT_EQ(refused([&] { p->LetGUID("|"); }), 5);
    EXPECT_EQ(refused([&] { p->LetCreateDate("1|2"); }), 5);
    EXPECT_EQ(refused([&] { p->fInit("g", "n|x", "d", 1, 2, 3); }), 5);
    EXPECT_EQ(stateOf(p), before);
}

TEST(ProjectRecord, ClonesAndRebirth)
{
    const auto p = sample();
    const auto shallow = p->Clone(true);
    EXPECT_EQ(stateOf(shallow), stateOf(p));
    shallow->LetName("别的");
    shallow->LetWidth(1);
    EXPECT_EQ(p->Name(), "手册");
    EXPECT_EQ(p->Width(), 1024);

    const auto deep = p->Clone(false);
    ASSERT_TRUE(deep);
    EXPECT_NE(deep.get(), p.get());
    EXPECT_EQ(stateOf(deep), stateOf(p));

    auto other = pw::makeRef<Project>();
    other->Rebirth(p);
    EXPECT_EQ(stateOf(other), stateOf(p));
    other->Rebirth({});
    EXPECT_EQ(stateOf(other), stateOf(p));
}

}  // namespace
