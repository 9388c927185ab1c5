// One registration gives a kind everything: a kind known only to this test
// is made by name, allowed in pages, read back from a page, converted from
// the older layout and described in a dump.

#include "SheetcraftTestSupport.h"

#include "PageDump.h"
#include "sheetcraft/kinds/FramedKind.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/KindRegistry.h"
#include "sheetcraft/model/WsObjectMembers.h"
#include "sheetcraft/model/modCreator.h"
#include "sheetcraft/model/pPropChanges.h"

#include "keelbase/serial/SerialAllowList.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sheetcraft;

namespace {

// A code no kind of the library claims.
constexpr int32_t kProbeCode = qoIWSPVideo;

// A kind with only what a registration needs: it hands its code to FramedKind, clones to a fresh
// empty object, and reports no property changes of its own.
class ProbeKind : public FramedKind {
public:
    ProbeKind() : FramedKind(kProbeCode) {}
    pw::Ref<IWSObject> Clone(bool) override { return pw::makeRef<ProbeKind>(); }
    void Rebirth2(const pw::Ref<IWSObject>&, int32_t) override {}
    pw::Ref<pPropChanges> CompareChanges(const pw::Ref<IWSObject>&, bool) override
    {
        return pw::makeRef<pPropChanges>();
    }
    // Must be "Sheetcraft." plus the registered name, because the first test compares the two for
    // each registered kind, this one included.
    QString ClassName() override { return QStringLiteral("Sheetcraft.ProbeKind"); }
    const pw::MemberTable* memberTable() const override
    {
        // The table is a function-local static, so it is built on the first call and the returned
        // pointer stays valid afterwards.
        static const pw::MemberTable table = iwsObjectMembers<ProbeKind>();
        return &table;
    }
};

// Adds the kind's own fields to its dump line. The quotes inside the text are deliberate: the dump
// has to escape them, and the second test looks for the escaped form.
void describeProbe(IWSObject& object, KindFields& out)
{
    out.integer("code", object.GetType());
    out.text("says", QStringLiteral("a \"probe\""));
}

// A namespace-scope object, so the kind is registered during static initialization, before a test
// runs. The older-layout code is the same one the class reports, which lets a Text carrying it be
// read back as a ProbeKind.
const KindRegistration probeKind{
    {.name = "ProbeKind", .make = makeKind<ProbeKind>, .oldLayoutCode = kProbeCode, .describe = describeProbe}};

// An object may offer either persistence interface, so both are tried. The empty result also
// stands for "nothing was made", which the test of refused names relies on.
QString classNameOf(const pw::Ref<pw::Object>& o)
{
    if (auto p = pw::refCast<pw::IStreamPersistence>(o)) return p->ClassName();
    if (auto p = pw::refCast<pw::IStreamPersistence2>(o)) return p->ClassName();
    return {};
}

}  // namespace

TEST(KindRegistry, EveryKindIsMadeByItsNamesAndAllowedInPages)
{
    Global global;
    // A lower bound, so that the loop below cannot pass by running over an empty or nearly empty
    // registry.
    ASSERT_GE(registeredKinds().size(), 6u);
    for (const KindEntry& kind : registeredKinds()) {
        const QString name = QString::fromLatin1(kind.name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(classNameOf(kind.make()), QStringLiteral("Sheetcraft.") + name);
        // Compares addresses: the lookup has to return the registry's own entry, which is why the
        // loop takes each kind by reference.
        EXPECT_EQ(findKind(QStringLiteral("Sheetcraft.") + name), &kind);
        // Each kind answers to its bare name and to two prefixed forms, and all three make an
        // object whose class name starts with "Sheetcraft.".
        for (const QString& spelled : {name, "Sheetcraft." + name, "Sheetwork." + name}) {
            // A name the kind refuses makes nothing and no page may hold it.
            const bool refused = kind.refusedName && spelled == QLatin1String(kind.refusedName);
            EXPECT_EQ(classNameOf(global.NewInstance(spelled)),
                      refused ? QString() : QStringLiteral("Sheetcraft.") + name);
            // Only dotted names are checked against the allow list; the bare name is a way to
            // create a kind, and nothing is claimed here about it in pages.
            if (spelled.contains(u'.')) EXPECT_EQ(pageAllowList().allowsClass(spelled), !refused);
        }
        // The extra names form an array ended by a null pointer, and the array itself may be null,
        // so both are tested before a name is used.
        for (const char* const* also = kind.alsoMadeAs; also && *also; ++also)
            EXPECT_EQ(classNameOf(global.NewInstance(QString::fromLatin1(*also))),
                      QStringLiteral("Sheetcraft.") + name);
    }
    // Names are matched with their case: "ProbeKind" makes an object, "probekind" gives null.
    EXPECT_FALSE(global.NewInstance(QStringLiteral("probekind")));
    EXPECT_EQ(findKind(u"Nothing"), nullptr);
}

TEST(KindRegistry, ARegisteredKindReadsBackConvertsFromTheOlderLayoutAndIsDumped)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("probe.pg"));
    auto page = modCreator::NewPage(QStringLiteral("{P}"), QStringLiteral("probe"), 100, 100, 0);
    auto probe = pw::makeRef<ProbeKind>();
    probe->LetGUID(QStringLiteral("{NEW}"));
    page->Children()->Add(probe);
    // The older layout: a text carrying the kind's code.
    auto old = pw::makeRef<Text>();
    // The code is set on the inner object, so the Text is written as a Text but claims the probe's
    // code. That mismatch is what the reader has to convert.
    old->WsObject()->SetType(kProbeCode);
    old->LetGUID(QStringLiteral("{OLD}"));
    old->SetRect(1, 2, 3, 4);
    page->Children()->Add(old);
    modCreator::writePageFile(file, page);

    const modCreator::PageFileRead read = modCreator::readPageFile(file, false, pw::Variant::missing());
    ASSERT_TRUE(read.page);
    ASSERT_EQ(read.page->Children()->Count(), 2);
    // Both children must come back as ProbeKind: the first was written as one, the second was
    // converted from the Text.
    for (int32_t i = 0; i < 2; ++i) EXPECT_TRUE(pw::refCast<ProbeKind>(read.page->Children()->Item(i))) << i;
    EXPECT_EQ(read.page->Children()->Item(1)->GUID(), QStringLiteral("{OLD}"));
    // The third argument of SetRect above is the width, so 3 shows that the geometry survived the
    // conversion along with the GUID.
    EXPECT_EQ(read.page->Children()->Item(1)->Width(), 3);

    const QString dump = pgtool::pageDump(read.page);
    for (const char* guid : {"{NEW}", "{OLD}"}) {
        // Splitting at the guid text and taking what follows, then cutting at the first newline,
        // leaves the rest of that object's own line.
        const QString line =
            dump.section(QStringLiteral("guid=\"%1\"").arg(QLatin1String(guid)), 1).section(u'\n', 0, 0);
        // 524288 is the probe's code as describeProbe prints it. The fields it adds come last on
        // the line, in the order it added them.
        EXPECT_TRUE(line.endsWith(QStringLiteral(" code=524288 says=\"a \\\"probe\\\"\""))) << line.toStdString();
    }
    EXPECT_EQ(dump.count(QStringLiteral("\n  ProbeKind guid=")), 2) << dump.toStdString();
}
