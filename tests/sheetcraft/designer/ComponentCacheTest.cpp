// The component pages a designer keeps: reading them once, handing out
// fresh copies, refusing what is no page, and pairing an instance's
// objects with its component page's.

#include "DesignerEdit.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "keelbase/storage/Storage.h"
#include "sheetcraft/designer/ComponentCache.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace designertest;

namespace {

// Serializes an object graph to the raw bytes that a package's Page item or a store item holds. A
// result that is no byte array comes back as an empty QByteArray, so callers get bytes either way.
QByteArray componentBytesOf(const pw::Ref<pw::Object>& root)
{
    const pw::Variant v = keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Serialize2(root);
    return v.isByteArray() ? v.toBytes() : QByteArray();
}

// A package holding the given items, each stored as it is.
void writeComponentPackage(const QString& path, const QList<std::pair<QString, QByteArray>>& items)
{
    auto storage = pw::makeRef<keelbase::Storage>();
    const pw::Variant none = pw::Variant(QString());
    // A failed ASSERT leaves only this helper; the calling test runs on and then reports its own
    // failures too.
    ASSERT_EQ(storage->OpenIt(path, none), keelbase::kOpenOk);
    for (const auto& [key, bytes] : items)
        ASSERT_TRUE(storage->AddByteArray(key, pw::Variant::fromBytes(bytes), pw::Variant(int32_t(0)), none, none,
                                          pw::Variant(int32_t(0)), none));
    // Flushed and closed before returning, because the callers hand the path straight to the
    // cache, which opens the same file.
    storage->Flush();
    storage->CloseIt();
}

// The single text's name serves as the page's fingerprint: two versions of one file differ in it,
// and firstTextName reads it back.
pw::Ref<Page> componentPage(const QString& caption, const QString& textName)
{
    auto p = emptyPage(caption, 300, 200);
    p->Children()->Add(textObject(textName, 10, 10, 100, 30));
    return p;
}

// A null page and a page without children both give an empty string, so a comparison with a real
// name fails instead of crashing.
QString firstTextName(const pw::Ref<Page>& page)
{
    return page && page->Children()->Count() > 0 ? page->Children()->Item(0)->Name() : QString();
}

// Page items by key, for the store mode.
class ComponentStore : public IDataStorage {
public:
    // An unknown key yields an empty byte array from QMap::value, which is how a missing item
    // looks to the loader.
    pw::Variant GetItemBytes(const pw::Variant& index) override
    {
        ++reads;
        return pw::Variant::fromBytes(items.value(index.toString()));
    }
    QMap<QString, QByteArray> items;
    int reads = 0;
};

// GoogleTest builds a new fixture for each test, so every test starts with an empty cache and its
// own folder. The folder is declared first and therefore destroyed last, after the provider and
// the cache.
struct ComponentCacheFixture : ::testing::Test {
    QTemporaryDir dir;
    pw::Ref<DataProvider> provider = pw::makeRef<DataProvider>();
    ComponentCache cache;
    QString path(const QString& name) const { return dir.filePath(name); }
};

}  // namespace

TEST_F(ComponentCacheFixture, APageIsReadOnceAndFoundByUrlOrGuidInAnyCase)
{
    const QString file = path("Comp.pg");
    // Kept in a variable because its GUID is needed for the lookup further down; the GUID has to
    // survive saving and reading.
    const auto original = componentPage("Comp", "First");
    modCreator::writePageFile(file, original);
    const pw::Ref<Page> loaded = cache.LoadComponentPage(file, provider);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(firstTextName(loaded), "First");
    EXPECT_EQ(loaded->DataProvider(), provider);
    ASSERT_EQ(cache.TemplateCacheCount(), 1);

    // The file changes; the cache keeps what was read.
    modCreator::writePageFile(file, componentPage("Comp", "Second"));
    // The upper-cased path must still hit entry 0, and that index feeds the reads below.
    const int32_t byUrl = cache.FindComponentByUrl(file.toUpper());
    EXPECT_EQ(byUrl, 0);
    EXPECT_EQ(cache.FindComponentByGuid(original->GUID().toLower()), 0);
    EXPECT_EQ(cache.FindComponentByGuid("{nothing}"), -1);
    EXPECT_EQ(cache.FindComponentByUrl(path("Other.pg")), -1);
    // The same entry is read twice so that the pointers can be compared. Pages and their first
    // children must both differ, or a change to one instance's objects would show up in another.
    const pw::Ref<Page> a = cache.ReadCachedComponent(byUrl, provider), b = cache.ReadCachedComponent(byUrl, provider);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(firstTextName(a), "First");
    EXPECT_NE(a.get(), b.get());  // every use a page of its own
    EXPECT_NE(a->Children()->Item(0).get(), b->Children()->Item(0).get());
    EXPECT_EQ(a->DataProvider(), provider);
    // With one entry only index 0 is valid. 1 is just past the end, and -1 is what the finds
    // return on a miss, so a failed find passed straight on gives a null page.
    EXPECT_FALSE(cache.ReadCachedComponent(1, provider));
    EXPECT_FALSE(cache.ReadCachedComponent(-1, provider));

    // Entries are appended, never replaced: a second load is a second entry.
    ASSERT_TRUE(cache.LoadComponentPage(file, provider));
    EXPECT_EQ(cache.TemplateCacheCount(), 2);
    // Two entries now share this Url and the lower index wins, so lookups stay on the page read
    // first.
    EXPECT_EQ(cache.FindComponentByUrl(file), 0);
    cache.Clear();
    EXPECT_EQ(cache.TemplateCacheCount(), 0);
}

TEST_F(ComponentCacheFixture, WhatIsNoComponentPageLeavesTheCacheAsItWas)
{
    // One good page goes in first, making 1 the expected count throughout. Starting from an empty
    // cache, a failed load that wiped the entries would go unnoticed.
    modCreator::writePageFile(path("Good.pg"), componentPage("Good", "G"));
    ASSERT_TRUE(cache.LoadComponentPage(path("Good.pg"), provider));
    auto foreign = componentPage("Foreign", "E");
    foreign->Children()->Add(hotAreaObject("H"));
    QByteArray foreignBytes = componentBytesOf(foreign);
    // Without this check a missing class name would make the replace below do nothing, and the
    // case would offer a perfectly loadable page.
    ASSERT_TRUE(foreignBytes.contains("Sheetcraft.HotArea"));
    // Both names are 18 bytes long, so no other byte moves and the unknown class name is the only
    // difference from a good page.
    foreignBytes.replace(QByteArrayLiteral("Sheetcraft.HotArea"), QByteArrayLiteral("Sheetcraft.HotAreb"));

    // make prepares whatever the case needs on disk and returns the Url to load. It runs inside
    // the loop, so a failure in it is reported under the case's name.
    struct Case {
        const char* what;
        std::function<QString()> make;
    };
    const Case cases[] = {
        {"an empty Url", [] { return QString(); }},
        {"a missing file", [this] { return path("Missing.pg"); }},
        {"a folder", [this] { return dir.path(); }},
        {"a file that is no package",
         [this] {
             // The QFile closes when the lambda returns, so the text is on disk before the loop
             // loads it.
             QFile f(path("Text.pg"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("just some text, no package at all");
             return path("Text.pg");
         }},
        {"a package without Page",
         [this] {
             writeComponentPackage(path("NoPage.pg"), {{"Other", QByteArray("x")}});
             return path("NoPage.pg");
         }},
        {"a Page that is no page",
         [this] {
             writeComponentPackage(path("Garbage.pg"), {{"Page", QByteArray(64, 'g')}});
             return path("Garbage.pg");
         }},
        {"a Page holding a text, not a page",
         [this] {
             writeComponentPackage(path("Root.pg"), {{"Page", componentBytesOf(textObject("T"))}});
             return path("Root.pg");
         }},
        {"a page naming a class outside the allow-list",
         [&] {
             writeComponentPackage(path("Foreign.pg"), {{"Page", foreignBytes}});
             return path("Foreign.pg");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString url = c.make();
        EXPECT_FALSE(cache.LoadComponentPage(url, provider));
        EXPECT_EQ(cache.TemplateCacheCount(), 1);
        // A refused Url must not be remembered either, the empty one included.
        EXPECT_EQ(cache.FindComponentByUrl(url), -1);
    }
    EXPECT_FALSE(QFile::exists(path("Missing.pg")));  // nothing made where nothing was
}

TEST_F(ComponentCacheFixture, StoreModeReadsTheItemOfThatKey)
{
    auto store = pw::makeRef<ComponentStore>();
    const auto page = componentPage("Stored", "S");
    // In store mode the item is the serialized page itself, not a package with a Page item, and
    // the Url serves as the key.
    store->items.insert("parts/comp.pg", componentBytesOf(page));
    provider->useOpenedStorage(store);
    // Checked before loading, since in another mode the Url would not be looked up in the store.
    ASSERT_EQ(provider->Mode(), qoDataPvStorage);
    const pw::Ref<Page> loaded = cache.LoadComponentPage("parts/comp.pg", provider);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(firstTextName(loaded), "S");
    EXPECT_EQ(cache.FindComponentByGuid(page->GUID()), 0);
    // The store answers this key with empty bytes; the load gives null and the count stays at 1.
    EXPECT_FALSE(cache.LoadComponentPage("parts/none.pg", provider));
    EXPECT_EQ(cache.TemplateCacheCount(), 1);
}

TEST(ComponentPairing, TheFirstMatchWinsAndNestedInstancesAreNotSearched)
{
    // Instance I: group E1 holding group E2 holding text "deep" (Templete
    // "{t}"), then text L (Templete "{t}" too), then nested instance N
    // holding a text of Templete "{n}".
    auto instance = groupObject("I");
    auto e1 = groupObject("E1");
    auto e2 = groupObject("E2");
    e1->LetTemplete("{e1}");  // plain groups of an instance name their counterparts too
    e2->LetTemplete("{e2}");
    auto deep = textObject("deep");
    deep->LetTemplete("{t}");
    e2->Children()->Add(deep);
    e1->Children()->Add(e2);
    instance->Children()->Add(e1);
    auto late = textObject("L");
    late->LetTemplete("{t}");
    instance->Children()->Add(late);
    auto nested = groupObject("N");
    nested->LetTemplete("{other-page}");
    // The Url sets N apart from E1 and E2: those carry a Templete as well, yet the search goes
    // into them.
    nested->SetUrl(modCreator::NewUrl(qoSrcFile, "other.pg"));
    auto inner = textObject("inner");
    inner->LetTemplete("{n}");
    nested->Children()->Add(inner);
    instance->Children()->Add(nested);

    // The walk is depth first: I, E1, E2, deep. L sits nearer to the root with the same Templete,
    // so a search level by level would return L instead.
    EXPECT_EQ(ComponentCache::FindTemplateCounterpart(instance, "{t}"), pw::Ref<IWSObject>(deep));
    EXPECT_FALSE(ComponentCache::FindTemplateCounterpart(instance, "{T}"));  // exact
    EXPECT_FALSE(ComponentCache::FindTemplateCounterpart(instance, "{n}"));
    // N's content is closed to the search, but N itself can still be found by its own Templete.
    EXPECT_EQ(ComponentCache::FindTemplateCounterpart(instance, "{other-page}"), pw::Ref<IWSObject>(nested));
    instance->LetTemplete("{self}");
    EXPECT_FALSE(ComponentCache::FindTemplateCounterpart(instance, "{self}"));  // never the tree itself
}

TEST(ComponentPairing, RenewingGivesNewGuidsAndKeepsTheOldOnesAsTemplates)
{
    auto root = groupObject("R");
    auto g = groupObject("G");
    auto x = textObject("X");
    g->Children()->Add(x);
    root->Children()->Add(g);
    auto nested = groupObject("N");
    nested->LetTemplete("{other-page}");
    nested->SetUrl(modCreator::NewUrl(qoSrcFile, "other.pg"));
    auto inner = textObject("inner");
    inner->LetTemplete("{n}");
    nested->Children()->Add(inner);
    root->Children()->Add(nested);

    // The root is renewed along with its descendants. For X, GUID "{X}" moves into Templete and a
    // new GUID takes its place; N's "{other-page}" is overwritten by "{N}" in the same way.
    ComponentCache::RenewComponentGuids(root);
    QSet<QString> seen;
    for (const auto& [o, old] : {std::pair{pw::Ref<IWSObject>(root), "{R}"}, std::pair{pw::Ref<IWSObject>(g), "{G}"},
                                 std::pair{pw::Ref<IWSObject>(x), "{X}"}, std::pair{pw::Ref<IWSObject>(nested), "{N}"}}) {
        EXPECT_EQ(o->Templete(), QString::fromLatin1(old));
        EXPECT_NE(o->GUID(), QString::fromLatin1(old));
        // A GUID in braces has 38 characters: 32 hex digits, 4 hyphens and 2 braces.
        EXPECT_EQ(o->GUID().size(), 38);
        seen.insert(o->GUID());
    }
    // The set drops duplicates, so a size of 4 proves the new GUIDs differ from one another.
    EXPECT_EQ(seen.size(), 4);
    // Inside the nested instance nothing changed.
    EXPECT_EQ(inner->GUID(), "{inner}");
    EXPECT_EQ(inner->Templete(), "{n}");
}
