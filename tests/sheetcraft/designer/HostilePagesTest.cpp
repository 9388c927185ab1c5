// Hostile pages, one table: each either loads, draws and tears down, or is
// refused with a clear error (or the silent refusal the entry gives) while
// the shown page stays as it was and the host window stays enabled. The
// sanitizer build watches for leaks and undefined behaviour.

#include "DesignerPages.h"
#include "TestHost.h"

#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/pPropChanges.h"

#include "MessageDriver.h"
#include "TestSupport.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <limits>

using namespace designertest;

namespace {

// Page items of a package by name.
class HostilePackage : public IDataStorage {
public:
    pw::Variant GetItemBytes(const pw::Variant& index) override
    {
        return pw::Variant::fromBytes(items.value(index.toString()));
    }
    QMap<QString, QByteArray> items;
};

QByteArray serializedItem(const pw::Ref<pw::Object>& root)
{
    const pw::Variant v = keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Serialize2(root);
    return v.isByteArray() ? v.toBytes() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Every layer of the tree, to see that tearing down frees them.
void collectLayers(const pw::Ref<layerdeck::qoLayer>& layer, std::vector<pw::WeakRef<layerdeck::qoLayer>>& out)
{
    out.emplace_back(layer);
    for (const pw::Ref<layerdeck::qoLayer>& child : layer->Children()->snapshot()) collectLayers(child, out);
}

int depthOf(const pw::Ref<layerdeck::qoLayer>& layer)
{
    int depth = 0;
    for (const pw::Ref<layerdeck::qoLayer>& child : layer->Children()->snapshot())
        depth = std::max(depth, 1 + depthOf(child));
    return depth;
}

enum class Outcome { Loads, Refused };

// A designer over a fake host showing a page of a package in view mode.
struct HostileDesigner {
    testsupport::MessageDriver driver;
    pw::Ref<TestHost> host = TestHost::onFakeWindow(1024, 768);
    pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, {}));
    pw::Ref<HostilePackage> store = pw::makeRef<HostilePackage>();
    pw::Ref<Page> shown = emptyPage("Shown");
    QByteArray shownBytes;
    QStringList events;

    HostileDesigner()
    {
        auto provider = pw::makeRef<DataProvider>();
        provider->useOpenedStorage(store);
        shown->Children()->Add(textObject("S"));
        shown->SetDataProvider(provider);
        ui->LoadPage(shown, qoView, true, {}, -1, -1);
        tick();
        shownBytes = serializedItem(shown);
        ui->eventSource().connect([this](const QString& event, pw::Args&) { events << event; });
    }
    ~HostileDesigner() { ui->Destroy(); }
    void tick() { driver.rest(20); }
    // Loads the page in edit and then view mode, each finished by its tick.
    void loadBothWays(const pw::Ref<Page>& page)
    {
        for (const int32_t mode : {qoEdit, qoView}) {
            ui->Navigate(pw::Variant(page), mode);
            tick();
        }
    }
    pw::Ref<layerdeck::qoLayer> layerNamed(const QString& guid)
    {
        return modUnDoReDoFuncs::FindLayerByName(ui->WorkSpaceObject()->Layer(), guid);
    }
};

// Groups nested n deep, the innermost holding a text "Deepest".
pw::Ref<Page> nestedPage(int levels)
{
    auto page = emptyPage("Nested");
    pw::Ref<WsObjects> into = page->Children();
    for (int i = 1; i < levels; ++i) {
        auto group = groupObject(QStringLiteral("G%1").arg(i), 1, 1, 500, 500);
        into->Add(group);
        into = group->Children();
    }
    into->Add(textObject("Deepest"));
    return page;
}

// A group's copy one level further down shares the group's child, whose
// chain is as deep as the group's own place allows: through the copy the
// page stands one level deeper than the model nests.
pw::Ref<Page> deeperThroughSharing()
{
    auto page = emptyPage("Deeper");
    auto group = groupObject("G");
    auto shared = groupObject("X");
    group->Children()->Add(shared);
    auto holder = groupObject("H");
    holder->Children()->Add(group->Clone(true));
    page->Children()->Add(holder);
    page->Children()->Add(group);
    pw::Ref<WsObjects> into = shared->Children();
    for (int levels = 2; levels < kMaxNesting; ++levels) {
        auto next = groupObject(QStringLiteral("L%1").arg(levels));
        into->Add(next);
        into = next->Children();
    }
    return page;
}

struct HostileRow {
    const char* what;
    std::function<Outcome(HostileDesigner&, QTemporaryDir&)> run;
};

const HostileRow hostileRows[] = {
    {"groups nested to the model's limit",
     [](HostileDesigner& d, QTemporaryDir&) {
         const pw::Ref<Page> page = nestedPage(kMaxNesting);
         d.loadBothWays(page);
         EXPECT_EQ(d.ui->Page(), page);
         const pw::Ref<layerdeck::qoLayer> deepest = d.layerNamed(QStringLiteral("{Deepest}"));
         EXPECT_TRUE(deepest);
         EXPECT_EQ(depthOf(d.ui->Layer()), kMaxNesting);
         return Outcome::Loads;
     }},
    {"a page file deeper through a shared object",
     [](HostileDesigner& d, QTemporaryDir& dir) {
         const QString file = dir.filePath(QStringLiteral("deeper.pg"));
         modCreator::writePageFile(file, deeperThroughSharing());
         d.ui->Navigate(pw::Variant(file), qoView);
         return Outcome::Refused;
     }},
    {"one object shared by two parents",
     [](HostileDesigner& d, QTemporaryDir&) {
         auto page = emptyPage("Shared");
         auto group = groupObject("G");
         auto text = textObject("X");
         group->Children()->Add(text);
         page->Children()->Add(group);
         page->Children()->Add(group->Clone(true));
         d.loadBothWays(page);
         const pw::Ref<layerdeck::qoLayers> top = d.ui->Layer()->Children();
         EXPECT_EQ(top->Count(), 2);
         for (int32_t i = 0; i < top->Count(); ++i) {
             const pw::Ref<layerdeck::qoLayer> child = top->Item(pw::Variant(i))->Children()->Item(pw::Variant(0));
             if (!child) {
                 ADD_FAILURE() << i;
                 continue;
             }
             EXPECT_EQ(child->Name(), text->GUID()) << i;
             EXPECT_EQ(child->TagVariant().toObject(), pw::Ref<pw::Object>(text)) << i;
         }
         EXPECT_EQ(d.layerNamed(text->GUID()), top->Item(pw::Variant(0))->Children()->Item(pw::Variant(0)));
         return Outcome::Loads;
     }},
    {"a package page holding a cycle",
     [](HostileDesigner& d, QTemporaryDir&) {
         auto page = emptyPage("Cycle");
         auto group = groupObject("G");
         page->Children()->Add(group);
         group->WsObject()->SetChildren(page->Children());
         d.store->items.insert("cycle.pg", serializedItem(page));
         group->WsObject()->SetChildren(pw::makeRef<WsObjects>());  // the test's own cycle, broken
         d.ui->Preplay("cycle.pg");
         return Outcome::Refused;
     }},
    {"a package page naming a class off the allow-list",
     [](HostileDesigner& d, QTemporaryDir&) {
         auto page = emptyPage("Foreign");
         page->Children()->Add(hotAreaObject("E"));
         QByteArray bytes = serializedItem(page);
         const QByteArray from = QByteArrayLiteral("Sheetcraft.HotArea");
         EXPECT_TRUE(bytes.contains(from));
         bytes.replace(from, QByteArrayLiteral("Sheetcraft.HotAreb"));
         d.store->items.insert("foreign.pg", bytes);
         d.ui->Preplay("foreign.pg");
         return Outcome::Refused;
     }},
    {"a package page of damaged bytes",
     [](HostileDesigner& d, QTemporaryDir&) {
         d.store->items.insert("damaged.pg", serializedItem(everyKindPage("Damaged")).left(200));
         d.ui->Preplay("damaged.pg");
         return Outcome::Refused;
     }},
    {"a package item holding another root than a page",
     [](HostileDesigner& d, QTemporaryDir&) {
         d.store->items.insert("text.pg", serializedItem(textObject("T")));
         d.ui->Preplay("text.pg");
         return Outcome::Refused;
     }},
    {"sizes of 0, -1 and 32,768",
     [](HostileDesigner& d, QTemporaryDir&) {
         for (const auto& [w, h] : {std::pair{0, 600}, std::pair{800, 0}, std::pair{-1, 600}, std::pair{800, -1},
                                    std::pair{32768, 600}, std::pair{800, 32768}}) {
             const pw::Ref<Page> page = emptyPage("Size", w, h);
             EXPECT_EQ(testsupport::errorOf([&] { d.ui->LoadPage(page, qoEdit, false, {}, -1, -1); }),
                       pw::err::kInvalidCall)
                 << w << " x " << h;
             EXPECT_EQ(testsupport::errorOf([&] { d.ui->Navigate(pw::Variant(page), qoView); }), pw::err::kInvalidCall);
             EXPECT_FALSE(page->IsChanged());
         }
         return Outcome::Refused;
     }},
    {"rectangles at the ends of the 32-bit range",
     [](HostileDesigner& d, QTemporaryDir& dir) {
         const QString file = dir.filePath(QStringLiteral("red.png"));
         QImage red(8, 8, QImage::Format_RGB32);
         red.fill(Qt::red);
         EXPECT_TRUE(red.save(file, "PNG"));
         auto page = emptyPage("Far");
         auto group = groupObject("G", 100, 0, 100, 100);
         group->Children()->Add(textObject("Far", 2147483000, 10, 2000, 30));
         page->Children()->Add(group);
         page->Children()->Add(textObject("Wide", 0, 100, std::numeric_limits<int32_t>::max(), 30));
         // Every kind, at both ends.
         constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
         for (const auto& [l, t, w, h] : {std::array{kMax - 10, kMax - 10, kMax, kMax}, std::array{kMin, kMin, kMax, kMax},
                                          std::array{-5, -5, kMax, kMax}}) {
             auto button = buttonObject("Button", l, t, w, h);
             button->Children()->Add(textObject("Caption", 0, 0, w, h));
             page->Children()->Add(button);
             page->Children()->Add(pictureObject("Picture", l, t, w, h));
             for (const int32_t layout : {0, 1, 2}) {
                 auto shown = pictureObject("Shown", l, t, w, h);
                 shown->Url()->SetValue(qoSrcFile, file);
                 shown->LetLayoutMode(layout);
                 page->Children()->Add(shown);
             }
             page->Children()->Add(hotAreaObject("Spot", l, t, w, h));
             auto framed = textObject("Framed", l, t, w, h);
             framed->LetBorderWidth(3);
             page->Children()->Add(framed);
             auto outer = groupObject("Outer", l, t, w, h);
             outer->Children()->Add(textObject("Inner", l, t, w, h));
             page->Children()->Add(outer);
         }
         d.loadBothWays(page);
         EXPECT_EQ(page->Children()->Item(1)->Width(), std::numeric_limits<int32_t>::max());  // the object keeps its own
         EXPECT_TRUE(d.layerNamed(QStringLiteral("{Far}")));
         EXPECT_TRUE(d.layerNamed(QStringLiteral("{Wide}")));
         return Outcome::Loads;
     }},
    {"paths that name no local file",
     [](HostileDesigner& d, QTemporaryDir& dir) {
         // Files of those relative and literal names lie in the working folder.
         const QString work = dir.filePath(QStringLiteral("work"));
         EXPECT_TRUE(QDir().mkpath(work));
         QImage red(8, 8, QImage::Format_RGB32);
         red.fill(Qt::red);
         for (const char* name : {"E:\\pics\\a.png", "..\\..\\x.png"})
             EXPECT_TRUE(red.save(QDir(work).filePath(QString::fromUtf8(name)), "PNG"));
         writeFile(dir.filePath(QStringLiteral("outside.pg")), "a page");
         const QString before = QDir::currentPath();
         QDir::setCurrent(work);

         auto page = emptyPage("Paths");
         for (const char* value : {"E:\\pics\\a.png", "..\\..\\x.png", "../outside.png"}) {
             auto picture = pictureObject(QString::fromUtf8(value));
             picture->Url()->SetValue(qoSrcFile, QString::fromUtf8(value));
             page->Children()->Add(picture);
         }
         for (const char* address : {"../outside.pg", "E:\\pics\\a.png"}) {
             auto text = textObject(QString::fromUtf8(address));
             text->SetSuperLink(modCreator::NewSuperLink(2, QString::fromUtf8(address)));
             page->Children()->Add(text);
         }
         const QString file = dir.filePath(QStringLiteral("paths.pg"));
         modCreator::writePageFile(file, page);
         d.ui->Navigate(pw::Variant(file), qoEdit);
         d.tick();
         for (int32_t i = 0; i < 3; ++i) {
             const pw::Ref<layerdeck::qoLayer> layer = d.ui->Layer()->Children()->Item(pw::Variant(i));
             if (!layer) {
                 ADD_FAILURE() << i;
                 continue;
             }
             const pw::Ref<layerdeck::qoLayerMacro> list = layer->Macros(layerdeck::qoMAWNormarl, false);
             QList<int32_t> types;
             for (int32_t r = 0; r < list->Count(); ++r) types << list->GetMacro(r).Type;
             EXPECT_TRUE(types.contains(layerdeck::qoLyMDrawPicture2)) << layer->Name().toStdString();
             EXPECT_FALSE(types.contains(layerdeck::qoLyMDrawImagePlus)) << layer->Name().toStdString();
         }
         for (int32_t i = 3; i < 5; ++i) {
             const pw::Ref<layerdeck::qoLayer> layer = d.ui->Layer()->Children()->Item(pw::Variant(i));
             if (!layer) {
                 ADD_FAILURE() << i;
                 continue;
             }
             EXPECT_TRUE(layer->TooltipText().endsWith(QStringLiteral("警告：链接的文件可能不存在！\r\n")))
                 << layer->TooltipText().toStdString();
         }
         QDir::setCurrent(before);
         return Outcome::Loads;
     }},
};

}  // namespace

TEST(DesignerHostilePages, LoadAndTearDownOrAreRefusedLosingNothing)
{
    for (const HostileRow& row : hostileRows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        std::vector<pw::WeakRef<layerdeck::qoLayer>> layers;
        {
            HostileDesigner d;
            const Outcome outcome = row.run(d, dir);
            EXPECT_TRUE(d.host->window()->enabled());
            EXPECT_FALSE(d.ui->LoadTimer());
            if (outcome == Outcome::Refused) {
                EXPECT_EQ(d.ui->Page(), d.shown);
                EXPECT_EQ(serializedItem(d.shown), d.shownBytes);
                EXPECT_FALSE(d.events.contains(QStringLiteral("BeforeNavigate")));
            } else {
                EXPECT_NE(d.ui->Page(), d.shown);
                EXPECT_EQ(d.events.last(), QStringLiteral("NavigateComplete"));
            }
            collectLayers(d.ui->WorkSpaceObject()->Layer(), layers);
            d.ui->Destroy();
        }
        for (const pw::WeakRef<layerdeck::qoLayer>& layer : layers) EXPECT_FALSE(layer.lock());
    }
}
