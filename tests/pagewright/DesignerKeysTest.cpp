// The edit menu's commands on the platform's keys, through the real main
// window and QTest's keyboard: in a page window that designs its page, the
// keys run what the menu runs; a text box with the focus keeps its own.

#include "ShellFixture.h"

#include "layerdeck/layers/qoLayers.h"
#include "sheetcraft/model/UnDoReDoList.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/pPropChanges.h"

#include "platform/widgets/CommandBar.h"

#include <QCursor>
#include <QKeySequence>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <vector>

namespace shelltest {
namespace {

const QString kA = QStringLiteral("{text-A}");
const QString kB = QStringLiteral("{text-B}");

// A main window shown and active, designing a page of two texts, A and B.
class DesignedPage {
public:
    DesignedPage()
    {
        sheetcraft::uiStatic()->UnDoReDoList()->Clear();
        main = &f.load();
        // Wide enough for the format band's position fields.
        main->resize(1920, 900);
        main->show();
        main->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(main));
        auto page = ShellFixture::page(QStringLiteral("A"), {}, 500, 400);
        auto b = sheetcraft::modCreator::NewTextFromString(QStringLiteral("B"), false, 200, 30);
        b->SetRect(10, 100, 200, 30);
        b->LetGUID(kB);
        page->Children()->Add(b);
        file = f.write(QStringLiteral("K.pg"), page);
        viewer = main->OpenPageFile(file, true);
        EXPECT_TRUE(ShellFixture::loaded(viewer));
    }
    ~DesignedPage() { sheetcraft::uiStatic()->UnDoReDoList()->Clear(); }

    pw::Ref<layerdeck::qoWorkSpace> space() const
    {
        return pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
    }
    QWidget* surface() const { return viewer->picRoot()->widget(); }
    // The page's objects as their layers name them, in order.
    QStringList objects() const
    {
        QStringList names;
        const auto children = viewer->UserInterface()->Layer()->Children();
        for (int32_t i = 0; i < children->Count(); ++i) names << children->Item(pw::Variant(i))->Name();
        return names;
    }
    int selected() const
    {
        const auto children = viewer->UserInterface()->Layer()->Children();
        int n = 0;
        for (int32_t i = 0; i < children->Count(); ++i) n += children->Item(pw::Variant(i))->SelectedFlag() ? 1 : 0;
        return n;
    }
    // A click in the middle of an object, the pointer moved there first.
    void click(const QString& name)
    {
        const auto layer = sheetcraft::modUnDoReDoFuncs::FindLayerByName(viewer->UserInterface()->Layer(), name);
        ASSERT_TRUE(layer);
        const auto area = space()->WorkArea();
        const QPoint at(layer->left(layerdeck::qoPosRtWorkSpace) - area->LeftPos() + layer->Width() / 2,
                        layer->Top(layerdeck::qoPosRtWorkSpace) - area->TopPos() + layer->Height() / 2);
        QCursor::setPos(surface()->mapToGlobal(at));
        QTest::mouseMove(surface(), at);
        QTest::mouseClick(surface(), Qt::LeftButton, {}, at);
        QApplication::processEvents();
    }
    // Keys go where the focus is, as a keyboard's do.
    void key(const QKeySequence& keys)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QTest::keySequence(focus, keys);
        QApplication::processEvents();
    }
    void menu(const char* tool)
    {
        main->Ab().band(QStringLiteral("popEdit"))->tool(QLatin1String(tool))->action()->trigger();
        QApplication::processEvents();
    }
    QStringList savedObjects()
    {
        main->OnToolClick(QStringLiteral("btnFSave"));
        const auto read = sheetcraft::modCreator::readPageFile(file, false);
        QStringList names;
        if (!read.page) return {QStringLiteral("(no page)")};
        for (int32_t i = 0; i < read.page->Children()->Count(); ++i) names << read.page->Children()->Item(i)->GUID();
        return names;
    }

    ShellFixture f;
    frmMain* main = nullptr;
    frmPageViewer* viewer = nullptr;
    QString file;
};

TEST(DesignerKeys, TheEditMenusKeysRunItsCommandsInTheDesignArea)
{
    using Steps = std::function<void(DesignedPage&)>;
    const struct {
        const char* what;
        Steps steps;
        QStringList objects;  // the page's objects after; empty: only their count
        int count;
        int selected;  // -1: not looked at
    } cases[] = {
        {"Delete removes the selected object",
         [](DesignedPage& p) {
             p.click(kA);
             p.key(QKeySequence::Delete);
         },
         {kB},
         1,
         -1},
        {"Ctrl+Z brings back what the menu deleted",
         [](DesignedPage& p) {
             p.click(kA);
             p.menu("btnEDel");
             p.key(QKeySequence(QStringLiteral("Ctrl+Z")));
         },
         {kA, kB},
         2,
         -1},
        {"Ctrl+Y deletes it again",
         [](DesignedPage& p) {
             p.click(kA);
             p.menu("btnEDel");
             p.key(QKeySequence(QStringLiteral("Ctrl+Z")));
             p.key(QKeySequence(QStringLiteral("Ctrl+Y")));
         },
         {kB},
         1,
         -1},
        {"Ctrl+A selects every object",
         [](DesignedPage& p) {
             p.click(kA);
             p.key(QKeySequence(QStringLiteral("Ctrl+A")));
         },
         {kA, kB},
         2,
         2},
        {"Ctrl+A right after the page opened, with no click",
         [](DesignedPage& p) { p.key(QKeySequence(QStringLiteral("Ctrl+A"))); },
         {kA, kB},
         2,
         2},
        {"Ctrl+C and Ctrl+V copy",
         [](DesignedPage& p) {
             p.click(kA);
             p.key(QKeySequence(QStringLiteral("Ctrl+C")));
             p.key(QKeySequence(QStringLiteral("Ctrl+V")));
         },
         {},
         3,
         -1},
        {"Ctrl+X cuts",
         [](DesignedPage& p) {
             p.click(kA);
             p.key(QKeySequence(QStringLiteral("Ctrl+X")));
         },
         {kB},
         1,
         -1},
        {"Ctrl+V pastes what was cut",
         [](DesignedPage& p) {
             p.click(kA);
             p.key(QKeySequence(QStringLiteral("Ctrl+X")));
             p.key(QKeySequence(QStringLiteral("Ctrl+V")));
         },
         {},
         2,
         -1},
        {"a text box with the focus keeps Ctrl+A, Delete and Ctrl+Z",
         [](DesignedPage& p) {
             p.click(kA);
             auto* x =
                 qobject_cast<QLineEdit*>(p.main->Ab().placements(QStringLiteral("btnFmObjectX")).front()->control());
             ASSERT_TRUE(x && x->isVisible());
             x->setFocus();
             ASSERT_EQ(QApplication::focusWidget(), x);
             p.key(QKeySequence(QStringLiteral("Ctrl+A")));
             p.key(QKeySequence::Delete);
             EXPECT_EQ(x->text(), QString()) << "the box's own select-all and delete";
             p.key(QKeySequence(QStringLiteral("Ctrl+Z")));
             EXPECT_FALSE(x->text().isEmpty()) << "the box's own undo";
         },
         {kA, kB},
         2,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DesignedPage p;
        ASSERT_EQ(p.objects(), (QStringList{kA, kB}));
        c.steps(p);
        EXPECT_EQ(p.objects().size(), c.count);
        if (!c.objects.isEmpty()) EXPECT_EQ(p.objects(), c.objects);
        if (c.selected >= 0) EXPECT_EQ(p.selected(), c.selected);
    }
}

// What the Delete key removed is gone from the saved page too.
TEST(DesignerKeys, AnObjectDeletedByTheKeyIsNotSaved)
{
    DesignedPage p;
    p.click(kA);
    p.key(QKeySequence::Delete);
    EXPECT_EQ(p.savedObjects(), QStringList{kB});
}

}  // namespace
}  // namespace shelltest
