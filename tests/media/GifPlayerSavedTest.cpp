// The GIF player's saved properties through property bags, and its members
// by name and dispatch id with their descriptions in the property grid.

#include "GifPlayerFixture.h"
#include "MemoryBag.h"
#include "keelbase/serial/PropBag.h"
#include "platform/Dispatch.h"
#include "platform/widgets/PropertyGrid.h"

#include <QApplication>
#include <QLabel>
#include <QTreeView>

using namespace gifplayertest;
using pagewright::qoGifPlayer;

namespace {

// Records the order of reads as well as writes.
class RecordingBag : public MemoryBag {
public:
    pw::Variant ReadProperty(const QString& name, const pw::Variant& vDefault) override
    {
        reads << name;
        return MemoryBag::ReadProperty(name, vDefault);
    }
    QStringList reads;
};

QByteArray twoFrames()
{
    return coloured().netscape(3, 4).control(0, 10).image(0, 0, solid(3, 3, 0)).control(0, 10).image(0, 0, solid(3, 3, 1)).end();
}

}  // namespace

TEST_F(GifPlayerTest, SavedPropertiesRoundTripInTheProjectsBag)
{
    qoGifPlayer& p = make(3, 3, false);
    ASSERT_TRUE(loadBytes(p, twoFrames()));
    p.LetMinFrameDelay(120);
    p.LetStretch(2);
    p.LetLoops(7);
    p.LetDelayAnimation(3);
    p.LetMirrored(2);
    p.LetEnabled(false);
    p.LetMousePointer(11);
    p.LetOffsetX(4);
    p.LetOffsetY(-2);
    p.LetSolidBkgColor(0x123456);
    p.LetSolidBkgColorUsed(true);
    p.LetSteppedDelay(250);

    auto bag = pw::makeRef<keelbase::PropBag>();
    p.WriteProperties(*bag);
    auto again = pw::makeRef<keelbase::PropBag>();
    again->LetContents(bag->Contents());

    qoGifPlayer& q = make(3, 3, false);
    q.ReadProperties(*again);
    EXPECT_EQ(q.gifData(), twoFrames());
    EXPECT_EQ(q.FrameCount(), 2);
    EXPECT_EQ(q.minFrameDelay(), 120);
    EXPECT_EQ(q.stretch(), 2);
    EXPECT_EQ(q.loops(), 7);
    EXPECT_EQ(q.delayAnimation(), 3);
    EXPECT_EQ(q.mirrored(), 2);
    EXPECT_FALSE(q.enabled());
    EXPECT_EQ(q.mousePointer(), 11);
    EXPECT_EQ(q.offsetX(), 4);
    EXPECT_EQ(q.offsetY(), -2);
    EXPECT_EQ(q.solidBkgColor(), 0x123456);
    EXPECT_TRUE(q.solidBkgColorUsed());
    EXPECT_EQ(q.steppedDelay(), 250);
}

TEST_F(GifPlayerTest, SavedPropertiesKeepTheirOrder)
{
    qoGifPlayer& p = make(3, 3, false);
    ASSERT_TRUE(loadBytes(p, twoFrames()));
    RecordingBag bag;
    p.WriteProperties(bag);
    EXPECT_EQ(bag.names, (QStringList{"GIF", "Delay", "Stretch", "Loops", "DelayLoad", "Mirror", "MouseIcon",
                                      "MousePointer", "Enabled", "OffsetX", "OffsetY", "BkgFill", "BkgUsed",
                                      "StepDelay"}));
    const QStringList readOrder{"GIF",         "Delay",   "Stretch", "DelayLoad", "Mirror",
                                "Enabled",     "MouseIcon", "MousePointer", "BkgFill", "BkgUsed",
                                "StepDelay",   "OffsetX", "OffsetY"};
    qoGifPlayer& q = make(3, 3, false);
    q.ReadProperties(bag);
    EXPECT_EQ(bag.reads, readOrder + QStringList{"Loops"}) << "Loops last, frames found";
    EXPECT_EQ(q.loops(), 4);

    RecordingBag notGif;
    pw::Variant junk = pw::Variant::fromBytes("not a GIF at all");
    notGif.WriteProperty("GIF", junk);
    qoGifPlayer& r = make(3, 3, false);
    r.ReadProperties(notGif);
    EXPECT_EQ(notGif.reads, readOrder) << "no frames: Loops is not read";
}

TEST_F(GifPlayerTest, StoredValuesReadWithTheSettersRules)
{
    struct Case {
        const char* name;
        pw::Variant stored;
        std::function<int32_t(qoGifPlayer&)> get;
        int32_t expected;
    } cases[] = {
        {"Delay", pw::Variant(0), [](qoGifPlayer& p) { return p.minFrameDelay(); }, 10},
        {"Delay", pw::Variant(int32_t(99999)), [](qoGifPlayer& p) { return p.minFrameDelay(); }, 32700},
        {"Stretch", pw::Variant(7), [](qoGifPlayer& p) { return p.stretch(); }, 1},
        {"Stretch", pw::Variant(-1), [](qoGifPlayer& p) { return p.stretch(); }, 1},
        {"Stretch", pw::Variant(3), [](qoGifPlayer& p) { return p.stretch(); }, 3},
        {"Mirror", pw::Variant(4), [](qoGifPlayer& p) { return p.mirrored(); }, 0},
        {"Mirror", pw::Variant(3), [](qoGifPlayer& p) { return p.mirrored(); }, 3},
        {"DelayLoad", pw::Variant(-1), [](qoGifPlayer& p) { return p.delayAnimation(); }, 1},
        {"DelayLoad", pw::Variant(9), [](qoGifPlayer& p) { return p.delayAnimation(); }, 1},
        {"DelayLoad", pw::Variant(0), [](qoGifPlayer& p) { return p.delayAnimation(); }, 0},
        {"StepDelay", pw::Variant(-40), [](qoGifPlayer& p) { return p.steppedDelay(); }, 0},
        {"Loops", pw::Variant(-6), [](qoGifPlayer& p) { return p.loops(); }, 6},
        {"Loops", pw::Variant(INT32_MIN), [](qoGifPlayer& p) { return p.loops(); }, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " " << c.stored.toString().toStdString());
        MemoryBag bag;
        pw::Variant gif = pw::Variant::fromBytes(twoFrames());
        bag.WriteProperty("GIF", gif);
        pw::Variant value = c.stored;
        bag.WriteProperty(c.name, value);
        qoGifPlayer& p = make(3, 3, false);
        p.ReadProperties(bag);
        EXPECT_EQ(c.get(p), c.expected);
    }
}

TEST_F(GifPlayerTest, MembersByNameAndIdWithTheirDescriptions)
{
    qoGifPlayer& p = make();
    const pw::Ref<pw::Object> object = players_.back();
    pw::Args off{pw::Variant(false)};
    pw::invoke(p, -514, pw::kPropertyLet, off);
    EXPECT_FALSE(p.enabled());
    EXPECT_EQ(notified_.back(), "Enabled");
    EXPECT_FALSE(pw::invoke(object, "Enabled", pw::kPropertyGet).toBool());
    EXPECT_EQ(p.memberTable()->idOfName("Enabled"), -514);
    EXPECT_EQ(pw::invoke(object, "Stretch", pw::kPropertyGet).toLong(), 1);
    pw::invoke(object, "FrameCount", pw::kPropertyLet, {pw::Variant(9)});
    EXPECT_EQ(p.FrameCount(), 0);
    EXPECT_EQ(qoGifPlayer::eventTable().idOfName("FrameChanged"), 6);

    pw::widgets::PropertyGrid grid;
    grid.selectObject(object);
    for (int32_t i = 0; i < grid.items()->count(); ++i) {
        const pw::Ref<pw::widgets::PropertyRow> row = grid.items()->item(i);
        if (row->name() != "MinFrameDelay") continue;
        grid.view()->setCurrentIndex(grid.indexOf(row.get(), 0));
        EXPECT_EQ(grid.descriptionLabel()->text(),
                  "The minimum number of milliseconds a frame will remain before it is replaced.");
        return;
    }
    ADD_FAILURE() << "no MinFrameDelay row";
}
