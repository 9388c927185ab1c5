#include "ControlDriver.h"
#include "RecordingListener.h"
#include "WidgetApp.h"

#include "platform/Dispatch.h"
#include "platform/Error.h"
#include "platform/controls/Component.h"
#include "platform/controls/ControlRegistry.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace pw;
using namespace pw::controls;

namespace {

// A small component: a few designable properties of each value type, one
// read-only, one not designable, and an event with a by-reference argument.
class TestGauge : public Component {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ caption WRITE setCaption DESIGNABLE true)
    Q_PROPERTY(int Level READ level WRITE setLevel DESIGNABLE true)
    Q_PROPERTY(int Peak READ peak DESIGNABLE true)
    Q_PROPERTY(Needle Needle READ needle WRITE setNeedle DESIGNABLE true)
    Q_PROPERTY(pw::controls::OleColor FaceColor READ faceColor WRITE setFaceColor DESIGNABLE true)
    Q_PROPERTY(pw::Ref<pw::Picture> Dial READ dial WRITE setDial DESIGNABLE true)
    Q_PROPERTY(QString Internal READ caption DESIGNABLE false)

public:
    enum Needle { Thin = 0, Thick = 1 };
    Q_ENUM(Needle)

    TestGauge() : Component({{QStringLiteral("Reading"), {QStringLiteral("Level"), QStringLiteral("Accept")}}}) {}
    QWidget* createWidget(QWidget* parent) override { return new QPushButton(parent); }

    QString caption() const { return caption_; }
    void setCaption(const QString& v) { caption_ = v; }
    int level() const { return level_; }
    void setLevel(int v) { level_ = v; }
    int peak() const { return 9; }
    Needle needle() const { return needle_; }
    void setNeedle(Needle v) { needle_ = v; }
    OleColor faceColor() const { return face_; }
    void setFaceColor(OleColor v) { face_ = v; }
    Ref<Picture> dial() const { return dial_; }
    void setDial(Ref<Picture> v) { dial_ = std::move(v); }

    // Raises Reading(level, accept) and keeps what came back.
    bool reading(int level)
    {
        Args args{Variant(int32_t(level)), Variant(false)};
        raiseEvent(QStringLiteral("Reading"), args);
        accepted = args[1].toBool();
        return accepted;
    }
    bool accepted = false;

private:
    QString caption_;
    int level_ = 0;
    Needle needle_ = Thin;
    OleColor face_{0x8000000F};
    Ref<Picture> dial_;
};

const ControlRegistration gaugeRegistration(componentEntry<TestGauge>(
    QStringLiteral("Tests"), QStringLiteral("Gauge"), QStringLiteral("A test gauge")));

class Components : public ::testing::Test {
protected:
    testsupport::ScopedWidgetApp app;
    testsupport::ControlDriver driver;
};

int32_t componentError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.number();
    }
    return 0;
}

Variant getOf(Object& o, const QString& name)
{
    Args none;
    return invoke(o, name, kPropertyGet, none);
}

}  // namespace

TEST_F(Components, TheRegistryMakesTheComponentWrappedInItsExtender)
{
    const ControlEntry* entry = ControlRegistry::find(QStringLiteral("tests.gauge"));
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->insertable);
    auto made = ControlRegistry::create(QStringLiteral("Tests.Gauge"), &driver.form(), QStringLiteral("gauge1"));
    auto extender = refCast<ControlExtender>(made);
    ASSERT_TRUE(extender);
    EXPECT_EQ(extender->kind(), ControlKind::ControlExtender);
    ASSERT_TRUE(refCast<TestGauge>(extender->Object()));
    EXPECT_EQ(getOf(*extender, QStringLiteral("Object")).toObject(), Ref<Object>(extender->Object()));
    EXPECT_EQ(extender->Name(), QStringLiteral("gauge1"));
    extender->Move(3, 4, Variant(50), Variant(20));
    EXPECT_EQ(extender->widget()->geometry(), QRect(3, 4, 50, 20));
}

TEST_F(Components, ItsMemberTableListsExactlyItsDesignableProperties)
{
    auto gauge = makeRef<TestGauge>();
    QStringList names;
    for (const Member& m : gauge->memberTable()->members()) names << m.name;
    EXPECT_EQ(names, (QStringList{"Caption", "Level", "Peak", "Needle", "FaceColor", "Dial"}));

    Args caption{Variant("dial")};
    invoke(*gauge, QStringLiteral("Caption"), kPropertyLet, caption);
    EXPECT_EQ(gauge->caption(), QStringLiteral("dial"));
    EXPECT_EQ(getOf(*gauge, QStringLiteral("caption")).toString(), QStringLiteral("dial"));
    Args needle{Variant(1)};
    invoke(*gauge, QStringLiteral("Needle"), kPropertyLet, needle);
    EXPECT_EQ(gauge->needle(), TestGauge::Thick);
    EXPECT_EQ(getOf(*gauge, QStringLiteral("FaceColor")).toLong(), int32_t(0x8000000F));

    const std::pair<QString, Variant> bad[] = {
        {QStringLiteral("Peak"), Variant(3)},         // read-only: 383
        {QStringLiteral("NoSuchThing"), Variant(3)},  // unknown: 438
        {QStringLiteral("Internal"), Variant("x")},   // not designable: unknown
        {QStringLiteral("Level"), Variant("many")},   // does not convert: 13
        {QStringLiteral("Dial"), Variant(Ref<Object>(gauge))},  // not a picture: 13
    };
    const int32_t expected[] = {383, 438, 438, 13, 13};
    for (size_t i = 0; i < std::size(bad); ++i) {
        Args args{bad[i].second};
        EXPECT_EQ(componentError([&] { invoke(*gauge, bad[i].first, kPropertyLet, args); }), expected[i])
            << bad[i].first.toStdString();
    }
    EXPECT_EQ(gauge->level(), 0);
}

TEST_F(Components, ItsTableDescribesEachPropertyFromTheClassMetadata)
{
    using Kind = PropertyDescription::Kind;
    auto gauge = makeRef<TestGauge>();
    const MemberTable& table = *gauge->memberTable();
    const struct {
        const char* name;
        Kind kind;
        bool readOnly;
    } expected[] = {{"Caption", Kind::Unknown, false},   {"Level", Kind::Unknown, false},
                    {"Peak", Kind::Unknown, true},       {"Needle", Kind::Enumeration, false},
                    {"FaceColor", Kind::OleColor, false}, {"Dial", Kind::Picture, false}};
    for (const auto& e : expected) {
        const Member* m = table.find(QString::fromLatin1(e.name));
        ASSERT_TRUE(m && m->description) << e.name;
        EXPECT_EQ(m->description->kind, e.kind) << e.name;
        EXPECT_EQ(m->readOnly(), e.readOnly) << e.name;
    }
    // The read-only property keeps its refusing let, so a copy by name
    // hears 383 rather than that the name is unknown.
    EXPECT_TRUE(table.find(QStringLiteral("Peak"))->let);
    EXPECT_EQ(table.find(QStringLiteral("Needle"))->description->entries,
              (std::vector<PropertyDescription::Entry>{{"Thin", 0}, {"Thick", 1}}));
}

TEST_F(Components, AnEventArrivesAsObjectEventAndWrittenValuesReachTheComponent)
{
    auto extender = refCast<ControlExtender>(
        ControlRegistry::create(QStringLiteral("Tests.Gauge"), &driver.form(), QStringLiteral("gauge1")));
    auto gauge = refCast<TestGauge>(extender->Object());
    testsupport::RecordingListener rec(extender->eventSource());
    QString seen;
    rec.answer([&](const QString& event, Args& args) {
        if (event != QStringLiteral("ObjectEvent")) return;
        auto info = refCast<ExtenderEventInfo>(args[0].toObject());
        ASSERT_TRUE(info);
        seen = info->Name() + ':' + info->Item(0)->Name() + '=' + info->Item(0)->Value().toString() + ',' +
               info->Item(1)->Name();
        Args yes{Variant(true)};
        invoke(*info->Item(1), QStringLiteral("Value"), kPropertyLet, yes);
    });
    EXPECT_TRUE(gauge->reading(7));
    EXPECT_EQ(seen, QStringLiteral("Reading:Level=7,Accept"));
    EXPECT_EQ(rec.names(), QStringList{"ObjectEvent"});
}

#include "ComponentTest.moc"
