// Instances of component pages rebuilt by the loader, and the instances
// that cannot be rebuilt loading as plain groups of their own children.

#include "DesignerEdit.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/serial/StreamSerializerStatic.h"
#include "keelbase/storage/Storage.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/modCreator.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>

using namespace designertest;

namespace {

// An instance of the component page of that GUID and file, holding the
// given objects.
pw::Ref<Combination> instanceOf(const QString& name, const QString& pageGuid, const QString& file, int l, int t)
{
    auto g = groupObject(name, l, t, 300, 200);
    // The Templete names the component page by GUID and the Url says where to read it. Together
    // they make this group an instance; its children are added by the caller.
    g->LetTemplete(pageGuid);
    g->SetUrl(modCreator::NewUrl(qoSrcFile, file));
    return g;
}

// Adds a temporary folder for component files to the designer fixture. Trees are compared as
// strings: shown when the names are known, shape when new GUIDs make them unpredictable.
struct ComponentPages : DesignerEdit {
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
    // The names of the layers under a layer, depth first, braces dropped.
    static QString shown(const pw::Ref<layerdeck::qoLayer>& layer)
    {
        QStringList parts;
        for (const auto& l : layer->Children()->snapshot()) {
            // Cuts the first and last character: "{X2}" has size 4, so mid(1, 2) gives "X2".
            QString text = l->Name().mid(1, l->Name().size() - 2);
            // Children follow their parent in parentheses and siblings are split by a space, so G
            // holding X beside N holding NX reads "G(X) N(NX)".
            if (l->Children()->Count() > 0) text += u'(' + shown(l) + u')';
            parts << text;
        }
        return parts.join(u' ');
    }
    // Each child layer as "(" its own children ")".
    static QString shape(const pw::Ref<layerdeck::qoLayer>& layer)
    {
        // The layer passed in is not part of the result, only what lies below it. One childless
        // child gives "()", a child with one child of its own "(())", and no children an empty
        // string.
        QString text;
        for (const auto& l : layer->Children()->snapshot()) text += u'(' + shape(l) + u')';
        return text;
    }
    void loadFile(const QString& file)
    {
        // Reading the page back from disk means that what gets loaded has been through saving as
        // well.
        const auto read = modCreator::ReadPageFile(file, false);
        ASSERT_TRUE(read);
        load(read);
    }
};

}  // namespace

TEST_F(ComponentPages, ReloadingRebuildsAnInstanceFromItsComponentPage)
{
    // The two rounds differ only in the lock mode set on the component's X, and each writes files
    // of its own.
    for (const int32_t lock : {0, 7}) {
        SCOPED_TRACE(lock);
        // The component page: text X at (10, 10), "from the page".
        auto comp = emptyPage("Comp", 300, 200);
        auto x = textObject("X", 10, 10, 100, 30);
        x->LetText("from the page");
        x->LetTagLockMode(lock);
        comp->Children()->Add(x);
        const QString compFile = path(QStringLiteral("Comp%1.pg").arg(lock));
        modCreator::writePageFile(compFile, comp);
        // The page: instance I whose X2 stands for X, elsewhere and saying otherwise.
        auto p = emptyPage("P");
        auto instance = instanceOf("I", comp->GUID(), compFile, 50, 60);
        auto x2 = textObject("X2", 40, 40, 120, 40);
        x2->LetText("from the instance");
        // "{X}" is the GUID of the component's X, and this is what pairs the two. Without it X
        // would have no counterpart in the instance and would take a new GUID.
        x2->LetTemplete("{X}");
        instance->Children()->Add(x2);
        p->Children()->Add(instance);
        const QString pageFile = path(QStringLiteral("P%1.pg").arg(lock));
        modCreator::writePageFile(pageFile, p);
        loadFile(pageFile);

        // The rebuilt object shows under the instance's GUID, not the page's, and exactly once: X
        // and X2 merge into one layer.
        EXPECT_EQ(shown(ui->Layer()), "I(X2)");
        const auto shownX = pw::refCast<Text>(object("X2"));
        ASSERT_TRUE(shownX);
        EXPECT_EQ(shownX->GetText(), "from the instance");  // content: never locked here
        EXPECT_EQ(shownX->Templete(), "{X}");
        // Position and size come from the instance unless the page fixes them.
        EXPECT_EQ(rect("X2"), lock == 0 ? "40,40,120,40" : "10,10,100,30");
        // Each round ends by replacing the designer, so that nothing loaded carries over. The
        // assignment inside the call keeps the fixture's list pointing at the undo list of the new
        // designer.
        ui->Destroy();
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list = pw::makeRef<UnDoReDoList>()));
    }
}

TEST_F(ComponentPages, ObjectsWithoutACounterpartTakeNewGuids)
{
    auto comp = emptyPage("Comp", 300, 200);
    comp->Children()->Add(textObject("X", 10, 10, 100, 30));
    // No object of the instance names "{Fresh}" as its Templete, as if Fresh had been added to the
    // component page after the instance was made.
    comp->Children()->Add(textObject("Fresh", 10, 50, 100, 30));
    modCreator::writePageFile(path("Comp.pg"), comp);
    auto p = emptyPage("P");
    auto instance = instanceOf("I", comp->GUID(), path("Comp.pg"), 50, 60);
    auto x2 = textObject("X2", 40, 40, 120, 40);
    x2->LetTemplete("{X}");
    instance->Children()->Add(x2);
    p->Children()->Add(instance);
    // The page is loaded straight from memory; only the component page comes from a file.
    load(p);
    const auto children = layer("I")->Children()->snapshot();
    ASSERT_EQ(children.size(), 2u);
    // The order is that of the component page: X's counterpart first, then Fresh.
    EXPECT_EQ(children[0]->Name(), "{X2}");
    // Keeping "{Fresh}" would give two instances of this component on one page objects of the same
    // GUID.
    EXPECT_NE(children[1]->Name(), "{Fresh}");
    EXPECT_EQ(children[1]->Name().size(), 38);
    // The old GUID stays behind as the Templete, the same link that pairs X2 with X.
    EXPECT_EQ(pw::refCast<IWSObject>(children[1]->TagVariant().toObject())->Templete(), "{Fresh}");
    EXPECT_EQ(ui->TemplateCache().TemplateCacheCount(), 1);
}

TEST_F(ComponentPages, InstancesThatCannotBeRebuiltLoadAsPlainGroups)
{
    struct Case {
        const char* what;
        // Makes the page to load; its instance "I" holds text "Own".
        std::function<pw::Ref<Page>(ComponentPages&)> make;
        bool cacheEmpty;
        const char* shapeOfI = "()";
    };
    auto pageWith = [](const pw::Ref<Combination>& instance) {
        auto p = emptyPage("P");
        instance->Children()->Add(textObject("Own", 5, 5, 50, 20));
        p->Children()->Add(instance);
        return p;
    };
    // Writes one item of arbitrary bytes, under "Page" or under another key, so a case can break
    // either the content or the name. It is closed before returning because the loader opens the
    // same file next.
    auto rawPackage = [](const QString& file, const QByteArray& pageBytes, bool withPage) {
        auto storage = pw::makeRef<keelbase::Storage>();
        const pw::Variant none = pw::Variant(QString());
        storage->OpenIt(file, none);
        storage->AddByteArray(withPage ? QStringLiteral("Page") : QStringLiteral("Other"),
                              pw::Variant::fromBytes(pageBytes), pw::Variant(int32_t(0)), none, none,
                              pw::Variant(int32_t(0)), none);
        storage->Flush();
        storage->CloseIt();
    };
    const Case cases[] = {
        {"the component file missing",
         [&](ComponentPages& t) { return pageWith(instanceOf("I", "{C}", t.path("none.pg"), 10, 10)); }, true},
        {"a component file that is no package",
         [&](ComponentPages& t) {
             QFile f(t.path("text.pg"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("no package");
             return pageWith(instanceOf("I", "{C}", t.path("text.pg"), 10, 10));
         },
         true},
        {"a package without Page",
         [&](ComponentPages& t) {
             rawPackage(t.path("nopage.pg"), "x", false);
             return pageWith(instanceOf("I", "{C}", t.path("nopage.pg"), 10, 10));
         },
         true},
        {"a Page that is no page",
         [&](ComponentPages& t) {
             rawPackage(t.path("garbage.pg"), QByteArray(80, 'q'), true);
             return pageWith(instanceOf("I", "{C}", t.path("garbage.pg"), 10, 10));
         },
         true},
        {"a page naming a class outside the allow-list",
         [&](ComponentPages& t) {
             auto comp = emptyPage("Foreign");
             comp->Children()->Add(hotAreaObject("H"));
             const pw::Variant v =
                 keelbase::staticInstance<keelbase::StreamSerializerStatic>()->Serialize2(pw::Ref<pw::Object>(comp));
             QByteArray bytes = v.toBytes();
             // The replacement has the same length, so the rest of the serialized page stays as it
             // was and only the class name is unknown.
             bytes.replace(QByteArrayLiteral("Sheetcraft.HotArea"), QByteArrayLiteral("Sheetcraft.HotAreb"));
             rawPackage(t.path("foreign.pg"), bytes, true);
             return pageWith(instanceOf("I", comp->GUID(), t.path("foreign.pg"), 10, 10));
         },
         true},
        {"a component page whose objects would nest past the limit",
         [&](ComponentPages& t) {
             auto comp = emptyPage("Deep", 300, 200);
             pw::Ref<IWSObject> inner = textObject("Deepest", 1, 1, 10, 10);
             for (int i = kMaxNesting - 1; i >= 1; --i) {  // kMaxNesting levels in all
                 auto g = groupObject(QStringLiteral("D%1").arg(i), 1, 1, 200, 100);
                 g->Children()->Add(inner);
                 inner = g;
             }
             comp->Children()->Add(inner);
             modCreator::writePageFile(t.path("deep.pg"), comp);
             return pageWith(instanceOf("I", comp->GUID(), t.path("deep.pg"), 10, 10));
         },
         false},
        {"a component page holding an instance of itself",
         [&](ComponentPages& t) {
             auto comp = emptyPage("Self", 300, 200);
             auto inner = instanceOf("Inner", comp->GUID(), t.path("self.pg"), 0, 0);
             inner->Children()->Add(textObject("InnerOwn", 1, 1, 10, 10));
             comp->Children()->Add(inner);
             modCreator::writePageFile(t.path("self.pg"), comp);
             return pageWith(instanceOf("I", comp->GUID(), t.path("self.pg"), 10, 10));
         },
         false, "(())"},
        {"two component pages holding each other",
         [&](ComponentPages& t) {
             auto a = emptyPage("A", 300, 200), b = emptyPage("B", 300, 200);
             a->Children()->Add(instanceOf("ToB", b->GUID(), t.path("b.pg"), 0, 0));
             b->Children()->Add(instanceOf("ToA", a->GUID(), t.path("a.pg"), 0, 0));
             modCreator::writePageFile(t.path("a.pg"), a);
             modCreator::writePageFile(t.path("b.pg"), b);
             return pageWith(instanceOf("I", a->GUID(), t.path("a.pg"), 10, 10));
         },
         false, "(())"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must run before load, as it writes the component files that the loader will look for.
        const pw::Ref<Page> p = c.make(*this);
        load(p);
        // Whatever is wrong with the component, the instance itself has to appear.
        ASSERT_TRUE(layer("I"));
        EXPECT_EQ(shape(layer("I")), QString::fromLatin1(c.shapeOfI));
        if (c.cacheEmpty) {
            EXPECT_EQ(shown(layer("I")), "Own");
            EXPECT_EQ(ui->TemplateCache().TemplateCacheCount(), 0);
        } else {
            // Expanded until the chain comes back to a page on it, which shows its own children.
            EXPECT_GE(ui->TemplateCache().TemplateCacheCount(), 1);
            // The most is reached by the pair A and B. Coming back to a page already on the chain
            // must not add a further entry.
            EXPECT_LE(ui->TemplateCache().TemplateCacheCount(), 2);
        }
        // The cache counts checked above are per designer, so each case needs a new one; entries
        // left from earlier cases would break both the zero and the upper bound.
        ui->Destroy();
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list = pw::makeRef<UnDoReDoList>()));
    }
}

TEST_F(ComponentPages, APageThatUsesItselfLoadsAsAPlainGroup)
{
    auto p = emptyPage("P");
    const QString file = path("itself.pg");
    auto instance = instanceOf("I", p->GUID(), file, 10, 10);
    instance->Children()->Add(textObject("Own", 5, 5, 50, 20));
    p->Children()->Add(instance);
    modCreator::writePageFile(file, p);
    loadFile(file);
    EXPECT_EQ(shown(ui->Layer()), "I(Own)");
}

namespace {

// Appends each layer before its descendants, so for the component below the indexes are fixed: 0
// is G, 1 is X, 2 is N and 3 is NX.
void collectComponentLayers(const pw::Ref<layerdeck::qoLayer>& layer, std::vector<pw::Ref<layerdeck::qoLayer>>& out)
{
    for (const auto& l : layer->Children()->snapshot()) {
        out.push_back(l);
        collectComponentLayers(l, out);
    }
}

}  // namespace

TEST_F(ComponentPages, InsertingTwiceReadsTheFileOnceAndRenewsEveryGuid)
{
    // The component page: group G holding X, and nested instance N of
    // another page, holding "NX" (shown as N's own, as its page is missing).
    auto comp = emptyPage("Comp", 300, 200);
    auto g = groupObject("G", 10, 10, 200, 100);
    g->Children()->Add(textObject("X", 5, 5, 50, 20));
    comp->Children()->Add(g);
    auto nested = instanceOf("N", "{missing-page}", path("missing.pg"), 100, 120);
    nested->Children()->Add(textObject("NX", 1, 1, 20, 20));
    comp->Children()->Add(nested);
    const QString file = path("Comp.pg");
    modCreator::writePageFile(file, comp);
    load(emptyPage("P"));

    const auto first = ui->InsertComponent(ui->Layer(), file, 30, 40);
    ASSERT_TRUE(first);
    EXPECT_EQ(ui->TemplateCache().TemplateCacheCount(), 1);
    const auto instance = pw::refCast<Combination>(first->TagVariant().toObject());
    ASSERT_TRUE(instance);
    EXPECT_EQ(instance->Templete(), comp->GUID());
    EXPECT_EQ(instance->Url()->value(), file);
    EXPECT_EQ(instance->Url()->SourceType(), qoSrcFile);
    // The position is the one asked for; the size, 300 by 200, is that of the component page.
    EXPECT_EQ(QStringLiteral("%1,%2,%3,%4").arg(first->left(layerdeck::qoPosRtParent)).arg(
                  first->Top(layerdeck::qoPosRtParent)).arg(first->Width()).arg(first->Height()),
              "30,40,300,200");
    // Layer and object must carry the same identifier, here and for every layer below.
    EXPECT_EQ(first->Name(), instance->GUID());
    std::vector<pw::Ref<layerdeck::qoLayer>> below;
    collectComponentLayers(first, below);
    ASSERT_EQ(below.size(), 4u);  // G, X, N, NX
    QSet<QString> names;
    for (const auto& l : below) {
        const auto o = pw::refCast<IWSObject>(l->TagVariant().toObject());
        ASSERT_TRUE(o);
        EXPECT_EQ(l->Name(), o->GUID());
        EXPECT_TRUE(l->IsLockSize() && l->IsLockPosition()) << l->Name().toStdString();
        // Gathers the GUIDs in use so that the old ones can be ruled out further down. "{NX}" is
        // in the set rightly and is left out of that check.
        names.insert(o->GUID());
    }
    // The instance's own objects: G, X and N renewed, each old GUID in its
    // Templete; inside the nested instance NX keeps its own.
    const auto g2 = instance->Children()->Item(0), n2 = instance->Children()->Item(1);
    const auto x2 = g2->Children()->Item(0), nx2 = n2->Children()->Item(0);
    EXPECT_EQ(g2->Templete(), "{G}");
    EXPECT_EQ(x2->Templete(), "{X}");
    // N's Templete was "{missing-page}" on the component page; renewing has replaced it with N's
    // old GUID.
    EXPECT_EQ(n2->Templete(), "{N}");
    EXPECT_EQ(nx2->GUID(), "{NX}");
    EXPECT_EQ(nx2->Templete(), "");
    // The layers shown outside the nested instance carry those new GUIDs.
    EXPECT_EQ(below[0]->Name(), g2->GUID());
    EXPECT_EQ(below[1]->Name(), x2->GUID());
    EXPECT_EQ(below[2]->Name(), n2->GUID());
    EXPECT_FALSE(names.contains("{G}") || names.contains("{X}") || names.contains("{N}"));
    EXPECT_TRUE(events.filter("Insert").isEmpty());  // the loader's events only
    // Inserting leaves no entry in the undo list.
    EXPECT_EQ(list->Count(), 0);

    // The file changes; the second instance comes from the cache, by a Url in another case.
    auto changed = emptyPage("Changed", 50, 50);
    // The new content is told apart easily: 50 by 50 and empty. A second read of the file would
    // give a width of 50 and no layers below, while the cached page gives 300 and four.
    modCreator::writePageFile(file, changed);
    // The replace works on a copy, so file keeps its spelling. Where file names are case-sensitive
    // no COMP.PG exists, and only the cache can supply the page.
    const auto second = ui->InsertComponent(ui->Layer(), QString(file).replace("Comp.pg", "COMP.PG"), 300, 300);
    ASSERT_TRUE(second);
    EXPECT_EQ(ui->TemplateCache().TemplateCacheCount(), 1);
    EXPECT_EQ(second->Width(), 300);
    std::vector<pw::Ref<layerdeck::qoLayer>> belowSecond;
    collectComponentLayers(second, belowSecond);
    EXPECT_EQ(belowSecond.size(), 4u);
    EXPECT_NE(belowSecond[0]->Name(), below[0]->Name());  // every instance its own GUIDs
}

TEST_F(ComponentPages, APageThatCannotBeReadInsertsNothing)
{
    load(emptyPage("P"));
    // Taken after loading, so the comparison below shows that a failed insert leaves no half-made
    // layer behind.
    const int before = ui->Layer()->Children()->Count();
    EXPECT_FALSE(ui->InsertComponent(ui->Layer(), path("none.pg"), 0, 0));
    // An empty Url is refused in the same way as a missing file: a null layer and no cache entry.
    EXPECT_FALSE(ui->InsertComponent(ui->Layer(), QString(), 0, 0));
    EXPECT_EQ(ui->Layer()->Children()->Count(), before);
    EXPECT_EQ(ui->TemplateCache().TemplateCacheCount(), 0);
}
