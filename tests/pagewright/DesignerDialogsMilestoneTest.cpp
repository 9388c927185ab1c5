// The designer's dialogs through the real main window: a new project from
// the file menu, its page properties and a link to a file (each undone),
// and in a package preview the search view, the history and the focus
// view. Each dialog is driven as a user would while its modal loop runs.

#include "MessageDriver.h"
#include "ShellFixture.h"

#include "pagewright/project/modCompile.h"
#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/frmFocus.h"
#include "pagewright/shell/frmNewPg.h"
#include "pagewright/shell/frmSearch.h"
#include "pagewright/shell/frmSetSuperLink.h"

#include "platform/widgets/CommandBar.h"
#include "platform/window/WidgetHost.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UnDoReDoList.h"
#include "sheetcraft/model/Url.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace shelltest {
namespace designerdialogs {

using namespace pagewright::shell;

template <class W>
W* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<W*>(w); d && d->isVisible()) return d;
    return nullptr;
}

// Runs act once on the dialog of type W as soon as it shows; the poll ends
// with the test.
template <class W>
std::shared_ptr<QTimer> whenShown(std::function<void(W&)> act)
{
    auto poll = std::make_shared<QTimer>();
    poll->setInterval(10);
    QObject::connect(poll.get(), &QTimer::timeout, [poll = poll.get(), act] {
        if (W* d = shownDialog<W>()) {
            poll->stop();
            act(*d);
        }
    });
    poll->start();
    return poll;
}

void saveGrab(QWidget& w, const char* name)
{
    w.grab().save(QCoreApplication::applicationDirPath() + u'/' + QLatin1String(name));
}

struct Milestone : ShellFixture {
    Milestone()
    {
        laterDialogs() = {};
        registerProgramDialogs();
        sheetcraft::uiStatic()->UnDoReDoList()->Clear();
        values().lastFileFolder.clear();
        load();
    }
    ~Milestone()
    {
        window.reset();
        laterDialogs() = {};
        sheetcraft::uiStatic()->UnDoReDoList()->Clear();
        values().lastFileFolder.clear();
    }
};

TEST(DesignerDialogsMilestone, ANewProjectItsPropertiesAndALinkEachUndone)
{
    Milestone f;
    frmMain& main = *f.window;

    // The file menu's new command: the new-project dialog.
    QString title;
    auto typed = whenShown<frmNewPg>([&](frmNewPg& d) {
        title = d.windowTitle();
        d.txtCaption()->setText(QStringLiteral("春游"));
        d.txtWidth()->setText(QStringLiteral("800"));
        d.txtHeight()->setText(QStringLiteral("600"));
        saveGrab(d, "new-page-dialog.png");
        d.cmdOk()->click();
    });
    main.OnToolClick(QStringLiteral("btnFNew"));
    ASSERT_TRUE(ShellFixture::waitFor([&] { return main.SelectedPageWindow() != nullptr; }));
    EXPECT_EQ(title, "新建项目");
    frmPageViewer* viewer = main.SelectedPageWindow();
    ASSERT_TRUE(ShellFixture::loaded(viewer));
    const pw::Ref<sheetcraft::Page> page = viewer->LoadedPage();
    EXPECT_EQ(page->Caption(), "春游");
    EXPECT_EQ(page->Width(), 800);
    EXPECT_EQ(page->Height(), 600);
    EXPECT_EQ(main.tabWorkArea().tab(page->GUID())->caption(), "春游");

    // The page properties: modify mode keeps the size read-only.
    const int32_t colourBefore = page->Image() ? page->Image()->BackColor() : 0;
    bool sizeReadOnly = false;
    auto changed = whenShown<frmNewPg>([&](frmNewPg& d) {
        sizeReadOnly = d.txtWidth()->isReadOnly() && d.txtHeight()->isReadOnly();
        d.txtCaption()->setText(QStringLiteral("秋游"));
        d.Ab()->band("popColors")->tool("17")->action()->trigger();
        d.cmdOk()->click();
    });
    main.OnToolClick(QStringLiteral("btnWsSetPageProp"));
    EXPECT_TRUE(sizeReadOnly);
    EXPECT_EQ(page->Caption(), "秋游");
    ASSERT_TRUE(page->Image());
    EXPECT_EQ(page->Image()->BackColor(), 0x0000FF);
    main.OnToolClick(QStringLiteral("btnEUnDo"));
    EXPECT_EQ(page->Caption(), "春游");
    EXPECT_EQ(page->Image()->BackColor(), colourBefore);

    // A link to a file on a text of the page.
    auto text = sheetcraft::modCreator::NewTextFromString(QStringLiteral("看这里"), false, 200, 30);
    text->SetRect(20, 20, 200, 30);
    text->LetGUID(QStringLiteral("{text-link}"));
    ASSERT_TRUE(viewer->UserInterface()->NewWsObject2(text));
    sheetcraft::uiStatic()->UnDoReDoList()->Clear();
    const auto ws = pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace());
    ws->SelectLayer2(text->GUID(), true);
    QApplication::processEvents();
    const QString target = f.write(QStringLiteral("目标/下一页.pg"), ShellFixture::page(QStringLiteral("下一页")));
    f.shown->openResult.files = {target};
    auto linked = whenShown<frmSetSuperLink>([&](frmSetSuperLink& d) {
        d.cmbAction()->setCurrentIndex(2);
        d.cmdBrowse()->click();
        saveGrab(d, "link-dialog.png");
        d.cmdOk()->click();
    });
    main.OnToolClick(QStringLiteral("btnWsSetLink"));
    const auto inserted = text;
    ASSERT_TRUE(inserted->SuperLink());
    EXPECT_EQ(inserted->SuperLink()->Action(), 2);
    EXPECT_EQ(inserted->SuperLink()->Url()->value(), target);
    EXPECT_EQ(values().lastFileFolder, QFileInfo(target).absolutePath());
    main.OnToolClick(QStringLiteral("btnEUnDo"));
    EXPECT_NE(inserted->SuperLink() ? inserted->SuperLink()->Action() : 0, 2) << "undo takes the link back";
}

TEST(DesignerDialogsMilestone, APackagePreviewsSearchHistoryAndFocusViews)
{
    Milestone f;
    frmMain& main = *f.window;
    // Two pages: the start page links to the second, whose text says lantern.
    auto second = ShellFixture::page(QStringLiteral("灯笼"));
    second->Children()->Add([] {
        auto t = sheetcraft::modCreator::NewTextFromString(QStringLiteral("a red lantern"), false, 200, 30);
        t->SetRect(10, 60, 200, 30);
        t->LetGUID(QStringLiteral("{text-lantern}"));
        return t;
    }());
    const QString secondPath = f.write(QStringLiteral("pages/second.pg"), second);
    auto start = ShellFixture::page(QStringLiteral("起始"));
    start->Children()->Item(0)->SetSuperLink(sheetcraft::modCreator::NewSuperLink(2, secondPath));
    const QString startPath = f.write(QStringLiteral("pages/start.pg"), start);
    // The package folder "out" holds the package file.
    ASSERT_EQ(pagewright::project::modCompile::Pack(startPath, f.root.path() + QStringLiteral("/out.pgst"), false),
              QString());
    const QString packageFile = f.root.path() + QStringLiteral("/out/起始页.pgst");

    QStringList listed, history;
    int highlighted = -1;
    QString previewedAfterClick;
    bool veilShown = false, veilClosed = false;
    QTimer poll;
    poll.setInterval(10);
    std::vector<std::shared_ptr<QTimer>> steps;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        frmPageViewer* preview = main.PackagePreviewWindow();
        if (!preview || !preview->loadComplete()) return;
        poll.stop();
        // The search view: a word of the second page, then a click on its entry.
        steps.push_back(whenShown<frmSearch>([&](frmSearch& v) {
            v.txtToFind()->setText(QStringLiteral("LANTERN"));
            v.cmdOk()->click();
            for (const auto& e : v.Entries()) listed << e->Tag();
            saveGrab(v, "search-view.png");
            if (!v.Entries().empty()) {
                const auto e = v.Entries().front();
                {
                    // A click through the window layer's input, as the mouse gives it.
                    testsupport::MessageDriver driver;
                    driver.click(v.picResult(), testsupport::MessageDriver::Button::Left,
                                 QPoint(e->left() + 200, e->Top() + 60));
                }
                ShellFixture::waitFor([&] {
                    const auto p = main.PackagePreviewWindow() ? main.PackagePreviewWindow()->LoadedPage() : nullptr;
                    return p && p->Caption() == u"灯笼";
                }, 5000);
                const auto p = main.PackagePreviewWindow()->LoadedPage();
                previewedAfterClick = p ? p->Caption() : QString();
            }
            v.close();
        }));
        main.OnToolClick(QStringLiteral("btnPPSearch"));
        // The history: both pages, the current one highlighted.
        steps.push_back(whenShown<frmSearch>([&](frmSearch& v) {
            for (const auto& e : v.Entries()) history << e->Tag();
            highlighted = v.Highlighted();
            v.close();
        }));
        main.OnToolClick(QStringLiteral("btnPPHistory"));
        // The focus view in wiping mode; Esc released closes it.
        steps.push_back(whenShown<frmFocus>([&](frmFocus& v) {
            veilShown = !v.Holes();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&v, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&v, &release);
        }));
        main.OnToolClick(QStringLiteral("btnPPFocus2"));
        veilClosed = shownDialog<frmFocus>() == nullptr;
        main.OnToolClick(QStringLiteral("btnPPExitPrelay"));
    });
    poll.start();
    main.PreviewPackage(packageFile);

    ASSERT_EQ(listed.size(), 1);
    EXPECT_NE(listed[0], pagewright::project::modCompile::startPageKey()) << "the second page, not the start";
    EXPECT_EQ(previewedAfterClick, "灯笼");
    EXPECT_EQ(history, (QStringList{pagewright::project::modCompile::startPageKey(), listed[0]}));
    EXPECT_EQ(highlighted, 1);
    EXPECT_TRUE(veilShown);
    EXPECT_TRUE(veilClosed);
}

}  // namespace designerdialogs
}  // namespace shelltest
