// The main window's layout with a page open: resized, the window shows the
// page and its hosted controls as one started at the new size, in design and
// in view mode, grown and shrunk; at 1024 pixels wide the format band's
// position and size fields of the selection can be got at, on the band or
// in its overflow.

#include "ShellFixture.h"

#include "platform/widgets/CommandBar.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Global.h"

#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace shelltest;

namespace {

pw::Ref<sheetcraft::WsControl> hosted(const char* progId, const QString& name, int32_t l, int32_t t)
{
    auto control = pw::makeRef<sheetcraft::Global>()->NewWsControlFromVBProgID(QString::fromLatin1(progId), -1, -1);
    control->LetControlName(name);
    control->LetGUID(QStringLiteral("{%1}").arg(name));
    control->SetRect(l, t, control->Width(), control->Height());
    return control;
}

pw::Ref<sheetcraft::Text> label(const QString& caption, int32_t l, int32_t t)
{
    auto text = sheetcraft::modCreator::NewTextFromString(caption, false, 80, 24);
    text->SetRect(l, t, 80, 24);
    text->LetGUID(QStringLiteral("{label-%1}").arg(caption));
    return text;
}

// A page smaller than either window, so that a view centres it: two labels,
// each with a hosted control beside it.
pw::Ref<sheetcraft::Page> labelledControls()
{
    auto page =
        sheetcraft::modCreator::NewPage(QStringLiteral("{page-resize}"), QStringLiteral("Resize"), 480, 320, 0xE0F0F0);
    page->Children()->Add(label(QStringLiteral("城市"), 20, 40));
    page->Children()->Add(hosted("VB.TextBox", QStringLiteral("txtCity"), 110, 40));
    page->Children()->Add(label(QStringLiteral("种类"), 20, 100));
    page->Children()->Add(hosted("VB.ComboBox", QStringLiteral("cboKind"), 110, 100));
    return page;
}

// Runs events until the window has the size asked for and its layouts have
// given the page window its place, with nothing left posted.
void settle(frmMain& main, QSize size)
{
    ShellFixture::waitFor([&] {
        QCoreApplication::sendPostedEvents();
        frmPageViewer* viewer = main.SelectedPageWindow();
        return main.size() == size && viewer && viewer->size() == viewer->parentWidget()->size();
    });
    QApplication::processEvents();
}

// The main window with the page open, started at `start`, then resized to
// `shown` when that differs.
QImage shot(bool design, QSize start, QSize shown)
{
    ShellFixture f;
    const QString file = f.write(QStringLiteral("Users/resize.pg"), labelledControls());
    f.window = std::make_unique<frmMain>(QString(), nullptr);
    f.window->resize(start);
    f.window->Form_Load();
    frmMain& main = *f.window;
    frmPageViewer* viewer = main.OpenPageFile(file, design);
    EXPECT_TRUE(ShellFixture::loaded(viewer));
    if (!design) {
        QWidget* surface = viewer->picRoot()->widget();
        EXPECT_TRUE(ShellFixture::waitFor([&] {
            auto* text = surface->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
            auto* combo = surface->findChild<QComboBox*>(QString(), Qt::FindDirectChildrenOnly);
            return text && combo && text->isVisible() && combo->isVisible();
        }));
    }
    settle(main, start);
    if (shown != start) {
        main.resize(shown);
        settle(main, shown);
    }
    EXPECT_EQ(main.size(), shown);
    return main.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Where two pictures of one size differ (null: nowhere).
QRect differing(const QImage& a, const QImage& b)
{
    QRect out;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) out |= QRect(x, y, 1, 1);
    return out;
}

// Whether a field of the band can be got at: shown within the band, or
// there once the band's overflow chevron has been clicked.
bool reachable(QToolBar* band, QWidget* field)
{
    const auto shown = [&] { return field->isVisible() && band->rect().contains(field->geometry()); };
    if (shown()) return true;
    auto* chevron = band->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    if (!chevron || !chevron->isVisible()) return false;
    QTest::mouseClick(chevron, Qt::LeftButton);
    return ShellFixture::waitFor(shown, 3000);
}

}  // namespace

TEST(MainWindowLayout, AResizedWindowShowsThePageAsOneStartedAtThatSize)
{
    testsupport::ScopedWidgetApp app;
    // A caret that blinks would make two pictures differ by their moment.
    const int flashTime = QApplication::cursorFlashTime();
    QApplication::setCursorFlashTime(0);
    const QSize small(1024, 768), large(1600, 1000);
    struct Case {
        const char* name;
        bool design;
        QSize from, to;
    };
    const Case cases[] = {
        {"design, grown", true, small, large},
        {"design, shrunk", true, large, small},
        {"view, grown", false, small, large},
        {"view, shrunk", false, large, small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage resized = shot(c.design, c.from, c.to);
        const QImage fresh = shot(c.design, c.to, c.to);
        ASSERT_EQ(resized.size(), fresh.size());
        const QRect diff = differing(resized, fresh);
        EXPECT_TRUE(diff.isNull()) << "differs within " << diff.x() << "," << diff.y() << " " << diff.width() << "x"
                                   << diff.height();
    }
    QApplication::setCursorFlashTime(flashTime);
}

TEST(MainWindowLayout, At1024WideTheSelectionsPositionAndSizeCanBeGotAtOnTheFormatBand)
{
    struct Field {
        const char* name;
        const char* text;  // a text of 200 x 30 pixels at 10, 10, in millimetres
    };
    const Field fields[] = {
        {"btnFmObjectX", "2.645833"},
        {"btnFmObjectY", "2.645833"},
        {"btnFmObjectWidth", "52.91667"},
        {"btnFmObjectHeight", "7.9375"},
    };
    for (const bool afterAnotherTab : {false, true}) {
        SCOPED_TRACE(afterAnotherTab ? "back from a view of the page" : "selected");
        ShellFixture f;
        const QString file = f.write(QStringLiteral("Users/band.pg"), ShellFixture::page(QStringLiteral("Band")));
        frmMain& main = f.load();
        // The band opens its overflow at once, not over an animation's time.
        main.setAnimated(false);
        ASSERT_EQ(main.width(), 1024);
        frmPageViewer* viewer = main.OpenPageFile(file, true);
        ASSERT_TRUE(ShellFixture::loaded(viewer));
        pw::refCast<layerdeck::qoWorkSpace>(viewer->UserInterface()->WorkSpace())
            ->SelectLayer2(QStringLiteral("{text-Band}"), true);
        if (afterAnotherTab) {
            main.PreviewCurrentPage();
            ASSERT_NE(main.SelectedPageWindow(), viewer);
            ASSERT_TRUE(ShellFixture::loaded(main.SelectedPageWindow()));
            main.tabWorkArea().tab(QStringLiteral("{page-Band}"))->setSelected(true);
            ASSERT_EQ(main.SelectedPageWindow(), viewer);
        }
        QApplication::processEvents();
        pw::widgets::Band* band = main.Ab().band(QStringLiteral("tbFormat"));
        ASSERT_TRUE(band->toolBar()->isVisible());
        for (const Field& field : fields) {
            SCOPED_TRACE(field.name);
            pw::widgets::Tool* tool = band->tool(QString::fromLatin1(field.name));
            auto* edit = qobject_cast<QLineEdit*>(tool->control());
            ASSERT_TRUE(edit);
            EXPECT_TRUE(reachable(band->toolBar(), edit));
            EXPECT_EQ(edit->text(), QString::fromLatin1(field.text));
        }
    }
}
