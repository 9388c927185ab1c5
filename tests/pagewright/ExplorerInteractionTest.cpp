// The explorer's tree under the mouse and the keyboard: renaming by typing,
// the previews and the painted backdrop, the pop-up bands' tools, drags and
// drops, and the keyboard layout on focus.

#include "ExplorerShell.h"

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/ProgramValues.h"

#include "platform/Dispatch.h"
#include "platform/desktop/InputMethod.h"
#include "platform/window/AdoptedWidget.h"
#include "platform/window/Messages.h"
#include "platform/widgets/CommandBar.h"

#include <QBuffer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTextEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace shelltest {
namespace {

// Starts a rename through the band's command and types into the tree's in-place editor. An ASSERT
// here leaves only this helper, so the calling test goes on and must check the outcome itself.
void typeLabel(ExplorerShell& f, QTreeWidgetItem* n, const QString& text)
{
    f.clickOn(n, "btnFPRename");
    // An editor closed by an earlier rename may still wait for its deferred deletion. Flushing
    // that first keeps the search below from finding the old one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const auto editors = f.tree().viewport()->findChildren<QLineEdit*>();
    QLineEdit* editor = editors.isEmpty() ? nullptr : editors.last();
    ASSERT_TRUE(editor);
    editor->selectAll();
    // Typing an empty text sends no keys and would leave the old name in place, so the selected
    // text is deleted instead.
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    else
        QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits from the event loop, so without this the caller would still see the old
    // name.
    QApplication::processEvents();
}

QString contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(ExplorerInteraction, RenamingByTypingRenamesOnDiskAndNeverReplaces)
{
    ExplorerShell f;
    f.file("a.pg", "a");
    f.file("c.pg", "c");
    f.file("d/e/x.txt");
    f.load();
    ProjectExplorer& e = f.explorer();
    // Only the stem is typed; the rename keeps the extension, so "b" turns a.pg into b.pg.
    typeLabel(f, f.node("a.pg"), "b");
    ASSERT_TRUE(f.node("b.pg"));
    EXPECT_EQ(f.node("b.pg")->text(0), "b.pg");
    EXPECT_EQ(ExplorerShell::tag(f.node("b.pg")), "2" + f.users + "b.pg");
    EXPECT_EQ(contentsOf(f.users + "b.pg"), "a");
    // Typing the present stem again or nothing at all leaves both the node and the file alone.
    for (const QString& typed : {QString("b"), QString()}) {
        typeLabel(f, f.node("b.pg"), typed);
        EXPECT_EQ(f.node("b.pg")->text(0), "b.pg");
        EXPECT_TRUE(QFileInfo::exists(f.users + "b.pg"));
    }
    // "c" would become c.pg, which exists. The label goes back and both files keep their contents.
    typeLabel(f, f.node("b.pg"), "c");
    EXPECT_EQ(f.node("b.pg")->text(0), "b.pg");
    EXPECT_EQ(contentsOf(f.users + "b.pg"), "a");
    EXPECT_EQ(contentsOf(f.users + "c.pg"), "c");
    // A slash would turn the name into a path to another folder, so the label is refused.
    typeLabel(f, f.node("b.pg"), "sub/x");
    EXPECT_EQ(f.node("b.pg")->text(0), "b.pg");

    // A folder's rename carries the tags below it, and the clipboard item.
    f.clickOn(f.node("d/e/x.txt"), "btnFPCopy");
    typeLabel(f, f.node("d"), "D2");
    ASSERT_TRUE(f.node("D2/e/x.txt"));
    EXPECT_EQ(ExplorerShell::tag(f.node("D2/e")), "1" + f.users + "D2/e");
    EXPECT_EQ(e.clipboardItem().Path, f.users + "D2/e/x.txt");
    // The paste works only if the clipboard followed the rename: the path it was copied from,
    // d/e/x.txt, no longer exists.
    f.clickOn(f.rootNode(), "btnFPPaste");
    EXPECT_TRUE(QFileInfo::exists(f.users + "x.txt"));
}

// Pending events run first so that scrolling and hovering have taken effect. The fixed RGB32
// format makes pixels of different shots comparable.
QImage viewportShot(ExplorerShell& f)
{
    QApplication::processEvents();
    return f.tree().viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

TEST(ExplorerInteraction, TheBackdropIsTheGradientWithThePreviewInItsCorner)
{
    ExplorerShell f;
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(QColor(200, 30, 30));
    photo.save(f.users + "p.jpg", "JPEG");
    f.folder("d");
    // Sixty rows are meant to overflow the viewport, so that the page-down below has somewhere to
    // scroll.
    for (int i = 0; i < 60; ++i) f.file(QString("f%1.txt").arg(i, 2, 10, QChar('0')));
    f.load();
    ProjectExplorer& e = f.explorer();
    QWidget* viewport = f.tree().viewport();
    // A selected picture would put its preview into the corner, and this shot has to show the bare
    // gradient.
    f.tree().clearSelection();
    f.tree().setCurrentItem(nullptr);
    const QImage plain = viewportShot(f);
    const int w = plain.width(), h = plain.height();
    ASSERT_GT(h, 40);
    // Column w - 2 lies at the right edge, clear of the short labels. The mask drops the top byte,
    // which holds no colour. The gradient runs downwards, from the light colour in the first row
    // to the darker one in the last.
    EXPECT_EQ(plain.pixel(w - 2, 0) & 0xFFFFFF, qRgb(0xDE, 0xE7, 0xFF) & 0xFFFFFF);
    EXPECT_EQ(plain.pixel(w - 2, h - 1) & 0xFFFFFF, qRgb(0x94, 0xB6, 0xE7) & 0xFFFFFF);
    // Text lies over the gradient: the root's row holds dark pixels.
    const QRect rootRow = f.tree().visualItemRect(f.rootNode());
    int dark = 0;
    // Even the gradient's darkest colour has a grey value of about 177, so a pixel below 90 can
    // only come from something drawn over it.
    for (int x = rootRow.left(); x < rootRow.right(); ++x) dark += qGray(plain.pixel(x, rootRow.center().y())) < 90;
    EXPECT_GT(dark, 0);
    // One page down: the backdrop's rows stay where they were.
    f.tree().verticalScrollBar()->setValue(f.tree().verticalScrollBar()->pageStep());
    const QImage scrolled = viewportShot(f);
    for (int y : {0, h / 2, h - 1}) EXPECT_EQ(scrolled.pixel(w - 2, y), plain.pixel(w - 2, y)) << y;
    f.tree().verticalScrollBar()->setValue(0);

    // Hovering the picture: its 100 × 100 thumbnail 5 pixels from the corner.
    QTreeWidgetItem* p = f.node("p.jpg");
    // p.jpg sorts after the sixty f names, so it has to be scrolled into view before its rectangle
    // is a usable mouse position.
    f.tree().scrollToItem(p);
    e.MouseMove(f.tree().visualItemRect(p).center());
    ASSERT_TRUE(e.hoverPreview());
    // The 300 × 200 photo becomes 100 × 100: the thumbnail is square and does not keep the
    // proportions.
    EXPECT_EQ(e.hoverPreview()->Width(), 100);
    EXPECT_EQ(e.hoverPreview()->Height(), 100);
    const QImage hovered = viewportShot(f);
    // The picture's top left corner is its size plus the margin, 100 + 5, back from the bottom
    // right; a viewport 400 wide gives x = 295.
    const int x = w - 105, y = h - 105;
    const QRgb inside = hovered.pixel(x + 50, y + 50);
    // JPEG does not keep colours exactly, so the red of 200, 30, 30 is checked with wide limits.
    EXPECT_GT(qRed(inside), 150);
    EXPECT_LT(qGreen(inside), 80);
    // The dotted frame one pixel outside: some dots differ from the gradient.
    int dots = 0;
    for (int i = 0; i < 100; ++i) dots += hovered.pixel(x - 1, y + i) != plain.pixel(x - 1, y + i);
    EXPECT_GT(dots, 10);
    // Onto a folder: the selection's preview shows instead (none here).
    e.MouseMove(f.tree().visualItemRect(f.node("d")).center());
    EXPECT_FALSE(e.hoverPreview());
    // Pressing the button on the picture sets the selection's preview, which is kept apart from
    // the hover preview that has just gone.
    e.MouseDown(Qt::LeftButton, f.tree().visualItemRect(p).center());
    EXPECT_TRUE(e.selectionPreview());
    // A viewport smaller than the preview puts it at 0, 0.
    QImage small(60, 60, QImage::Format_RGB32);
    {
        QPainter painter(&small);
        // Counted from the corner, the picture would start at 60 - 105 = -45. It is held at 0
        // instead, so pixel 1, 1 already shows the picture's red.
        e.PaintBackdrop(painter, small.size());
    }
    EXPECT_GT(qRed(small.pixel(1, 1)), 150);
    EXPECT_LT(qGreen(small.pixel(1, 1)), 80);
    (void)viewport;
}

TEST(ExplorerInteraction, APageShowsItsThumbnail)
{
    ExplorerShell f;
    QImage thumb(120, 90, QImage::Format_RGB32);
    thumb.fill(QColor(20, 160, 40));
    QByteArray bytes;
    {
        // The inner block ends the buffer before the bytes are handed to the page writer.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        thumb.save(&buffer, "BMP");
    }
    sheetcraft::modCreator::writePageFile(f.users + "withImg.pg", ShellFixture::page("one"), bytes);
    sheetcraft::modCreator::writePageFile(f.users + "noImg.pg", ShellFixture::page("two"));
    f.load();
    ProjectExplorer& e = f.explorer();
    e.MouseMove(f.tree().visualItemRect(f.node("withImg.pg")).center());
    ASSERT_TRUE(e.hoverPreview());
    // The image stored in the page keeps its own width of 120, unlike a picture file, which is
    // brought to 100.
    EXPECT_EQ(e.hoverPreview()->Width(), 120);
    // A page without a stored image also clears the preview left by the page hovered before.
    e.MouseMove(f.tree().visualItemRect(f.node("noImg.pg")).center());
    EXPECT_FALSE(e.hoverPreview());
}

TEST(ExplorerInteraction, TheRightClickSetsTheBandsToolsAndPopsTheBandUp)
{
    ExplorerShell f;
    f.folder("sub");
    f.file("x.PG");
    f.file("x.txt");
    f.load();
    pw::widgets::CommandBar& bar = f.window->Ab();
    // The bands do not open in the test: the requests are read.
    QObject::disconnect(&bar, SIGNAL(popupRequested(QString,QPoint)), nullptr, nullptr);
    // The spy has to come after the disconnect above, which removes all receivers of the signal
    // and would cut off the spy as well.
    QSignalSpy popups(&bar, &pw::widgets::CommandBar::popupRequested);
    // An empty node name means the root. Publishing shows on the root but not on a subfolder;
    // designing and compiling show for a page, whose extension is matched without regard to case,
    // and not for a text file.
    const struct {
        const char* node;
        const char* band;
        const char* tool;
        bool visible;
    } cases[] = {
        {"", "popFolderOpt", "btnFPPublish", true},       {"sub", "popFolderOpt", "btnFPPublish", false},
        {"x.PG", "popFileOpt", "btnFPDesignIt", true},    {"x.PG", "popFileOpt", "btnFPCompileIt", true},
        {"x.txt", "popFileOpt", "btnFPDesignIt", false},  {"x.txt", "popFileOpt", "btnFPCompileIt", false},
    };
    for (const auto& c : cases) {
        QTreeWidgetItem* n = *c.node ? f.node(c.node) : f.rootNode();
        ASSERT_TRUE(n) << c.node;
        f.tree().scrollToItem(n);
        QTest::mouseClick(f.tree().viewport(), Qt::RightButton, {}, f.tree().visualItemRect(n).center());
        ASSERT_FALSE(popups.isEmpty());
        // Taking the request out of the list keeps it from satisfying the next row's check if that
        // click asks for nothing.
        EXPECT_EQ(popups.takeLast().at(0).toString(), c.band);
        // The right click also makes the clicked node current.
        EXPECT_EQ(f.tree().currentItem(), n);
        EXPECT_EQ(bar.band(c.band)->tool(c.tool)->data().visible, c.visible) << c.node << " " << c.tool;
    }
}

QString sheetcraftType()
{
    return pagewright::shell::clipboardMimeType(pagewright::shell::registerClipboardFormat("Sheetcraft1"));
}

TEST(ExplorerInteraction, OnlyTheExplorersOwnDragOfAFileOrFolderDropsIntoAnotherFolder)
{
    ExplorerShell f;
    f.file("a/in.txt");
    f.folder("a/b");
    f.folder("c");
    f.file("f.txt");
    f.load();
    ProjectExplorer& e = f.explorer();
    // The centre is worked out anew on each call, because expanding a node or moving a file shifts
    // the rows.
    const auto at = [&](const char* name) {
        QTreeWidgetItem* n = *name ? f.node(name) : f.rootNode();
        return f.tree().visualItemRect(n).center();
    };
    // The rows inside a need real rectangles to serve as drop targets, so a is opened first.
    f.node("a")->setExpanded(true);
    // A foreign payload of the format is refused anywhere.
    QMimeData foreign;
    // The length is given because the bytes contain zeros. They spell "2/" in little-endian
    // UTF-16, a plausible file tag, yet the payload is refused since no drag of the explorer is
    // under way.
    foreign.setData(sheetcraftType(), QByteArray("2\0/\0", 4));
    EXPECT_FALSE(e.CanDropHere(&foreign, at("c")));

    struct Row {
        const char* dragged;
        const char* target;
        bool accepted;
    };
    // A file is refused on itself and on another file, and a folder on its own subfolder. The root
    // accepts a even though a already lies there: this check does not look at the present parent.
    const Row rows[] = {{"f.txt", "f.txt", false}, {"f.txt", "a/in.txt", false}, {"f.txt", "c", true},
                        {"a", "a/b", false},       {"a", "c", true},            {"a", "", true}};
    for (const Row& row : rows) {
        QStringList seen;
        // The runner takes the place of the drag loop and runs inside StartDrag, so the checks in
        // it see the state during a drag.
        ProjectExplorer::setDragRunner([&](QMimeData* data) {
            seen << pagewright::shell::explorerDragNodeKey();
            const QByteArray payload = data->data(sheetcraftType());
            const QString tag = ExplorerShell::tag(f.node(row.dragged));
            // The payload is the tag's UTF-16 units as they lie in memory, two bytes each and
            // without a closing zero.
            EXPECT_EQ(payload, QByteArray(reinterpret_cast<const char*>(tag.utf16()), tag.size() * 2));
            EXPECT_EQ(data->formats(), QStringList{sheetcraftType()});
            EXPECT_EQ(e.CanDropHere(data, at(row.target)), row.accepted) << row.dragged << " onto " << row.target;
            // A point near the bottom edge lies below the last row, and empty space takes no drop.
            EXPECT_FALSE(e.CanDropHere(data, QPoint(5, f.tree().viewport()->height() - 2)));
            return Qt::IgnoreAction;
        });
        const QString key = f.node(row.dragged)->data(0, ProjectExplorer::kKeyRole).toString();
        e.StartDrag(f.node(row.dragged));
        EXPECT_EQ(seen, QStringList{key});
        // The key exists only while the drag runs. Were it left set, a later foreign payload could
        // pass for the explorer's own.
        EXPECT_TRUE(pagewright::shell::explorerDragNodeKey().isEmpty());
    }
    // The root offers nothing.
    int drags = 0;
    ProjectExplorer::setDragRunner([&](QMimeData*) { return ++drags, Qt::IgnoreAction; });
    e.StartDrag(f.rootNode());
    EXPECT_EQ(drags, 0);

    // A drop moves: a file into a folder, and onto the folder holding it nothing.
    // Qt gives a drop only to the widget that accepted the drag's entry.
    const auto dropOn = [&](QMimeData* data, QPoint point) {
        // The events go to the viewport and not to the tree, since the viewport is what receives
        // drag events in a scrolling view.
        QDragEnterEvent enter(point, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.tree().viewport(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(point), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.tree().viewport(), &drop);
        return drop.isAccepted();
    };
    ProjectExplorer::setDragRunner([&](QMimeData* data) {
        EXPECT_TRUE(dropOn(data, at("c")));
        // The drag is offered and answered as a copy, yet the checks below find the file moved:
        // the explorer's drop handler does the moving itself.
        return Qt::CopyAction;
    });
    e.StartDrag(f.node("f.txt"));
    EXPECT_TRUE(QFileInfo::exists(f.users + "c/f.txt"));
    EXPECT_FALSE(f.node("f.txt"));
    ASSERT_TRUE(f.node("c/f.txt"));
    // After the drop the target folder is current, not the moved file.
    EXPECT_EQ(f.tree().currentItem(), f.node("c"));
    ProjectExplorer::setDragRunner([&](QMimeData* data) {
        dropOn(data, at("c"));
        return Qt::CopyAction;
    });
    f.node("c")->setExpanded(true);
    e.StartDrag(f.node("c/f.txt"));
    EXPECT_TRUE(QFileInfo::exists(f.users + "c/f.txt"));
    // One child with the old name shows that the drop onto the file's own folder neither doubled
    // it nor renamed it to a free name.
    EXPECT_EQ(ExplorerShell::texts(f.node("c")), QStringList{"f.txt"});
}

TEST(ExplorerInteraction, ADropOnText1ShowsTheDraggedNodesKey)
{
    ExplorerShell f;
    f.file("k.txt");
    f.load();
    const QString key = f.node("k.txt")->data(0, ProjectExplorer::kKeyRole).toString();
    ProjectExplorer::setDragRunner([&](QMimeData* data) {
        // The handler is called inside the runner because the dragged node's key is gone once
        // StartDrag returns.
        f.window->Text1_OLEDragDrop(data);
        return Qt::CopyAction;
    });
    f.explorer().StartDrag(f.node("k.txt"));
    EXPECT_EQ(f.window->Text1()->toPlainText(), key);
}

TEST(ExplorerInteraction, TheSubclassedTreeAnswersThroughWndProcByName)
{
    ExplorerShell f;
    f.file("a.lnk");
    f.load();
    ProjectExplorer& e = f.explorer();
    const auto window = pw::window::AdoptedWidget::of(&f.tree());
    ASSERT_TRUE(window);
    // The non-zero property shows that the tree is subclassed at this point.
    EXPECT_NE(window->getProp("WinProc"), 0);
    // Nothing is erased; a scroll message repaints and goes on to the tree.
    EXPECT_EQ(window->sendMessage(pw::window::WM_ERASEBKGND, 0, 0), 1);
    // The same message goes in by the method's name, with handle, message and the two parameters
    // as 32-bit integers. It must give the same answer as the direct send.
    pw::Args erase{pw::Variant(int32_t(window->handle())), pw::Variant(int32_t(pw::window::WM_ERASEBKGND)),
                   pw::Variant(int32_t(0)), pw::Variant(int32_t(0))};
    EXPECT_EQ(pw::invoke(e, QStringLiteral("WndProc"), pw::kMethod, erase).toLong(), 1);
    // The second argument is the wanted edge length in pixels, so the picture has to come back as
    // 48 × 48.
    pw::Args icon{pw::Variant(f.users + "a.lnk"), pw::Variant(int32_t(48))};
    const pw::Variant picture = pw::invoke(e, QStringLiteral("ExtractIcon2"), pw::kMethod, icon);
    ASSERT_TRUE(picture.isObject());
    const auto p = pw::refCast<pw::Picture>(picture.toObject());
    ASSERT_TRUE(p);
    EXPECT_EQ(p->image().size(), QSize(48, 48));
    // The explorer's end gives the tree its own procedure back.
    f.window.reset();
}

TEST(ExplorerInteraction, PropertiesShowTheItemInASmallDialogOwnedByTheTreesWindow)
{
    ExplorerShell f;
    f.file("d/a.txt", "12345");
    f.file("d/b.txt", "678");
    f.load();
    f.clickOn(f.node("d"), "btnFPProperty");
    // The dialog is still open when the command returns, so it can be found by its object name
    // among the window's children.
    QDialog* dialog = f.window->findChild<QDialog*>("explorerProperties");
    ASSERT_TRUE(dialog);
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains("d"));
    EXPECT_TRUE(texts.contains("文件夹"));
    // A folder's size is the sum of the files in it: 5 + 3 = 8 bytes. Exactly one label may show
    // it.
    EXPECT_TRUE(texts.filter("(8 字节)").size() == 1) << texts.join('|').toStdString();
    dialog->close();
}

// Offers two input methods, 11 as the user's own and 12 as the plain keyboard, and notes each
// activation in order. An activation also changes what active() reports, so code that remembers
// the current method and restores it later sees consistent answers.
class RecordingInputMethods final : public pw::desktop::InputMethodProvider {
public:
    std::vector<pw::desktop::InputMethodEntry> entries() const override
    {
        return {{11, "拼音", false}, {12, "English (US)", true}};
    }
    int32_t active() const override { return active_; }
    void activate(int32_t handle) override
    {
        activated.push_back(handle);
        active_ = handle;
    }
    int32_t active(const QWidget*) const override { return active_; }
    // The overload for a widget feeds the same list, so the order holds whichever of the two the
    // explorer calls.
    void activate(QWidget*, int32_t handle) override { activate(handle); }
    std::vector<int32_t> activated;
    int32_t active_ = 11;
};

// The tree's focus as the user moves it: coming in, the plain keyboard;
// going out, the user's own input method again. A rename types with the
// user's own and takes the plain keyboard again when it ends. The label
// editor is the tree's own: the focus going into it and back is not the
// tree's, so after a rename, ended by Enter or by the focus leaving, the
// user's own comes back when the focus has left the tree.
TEST(ExplorerInteraction, FocusSwitchesToThePlainKeyboardAndBack)
{
    auto methods = std::make_shared<RecordingInputMethods>();
    // The provider is installed for the whole program, so it has to be reset after the loop.
    pw::desktop::inputmethod::install(methods);
    for (const bool byEnter : {true, false}) {
        SCOPED_TRACE(byEnter ? "ended by Enter" : "ended by the focus leaving");
        ExplorerShell f;
        f.file("a.pg");
        pagewright::shell::values().application = pw::makeRef<pagewright::Application>();
        f.load();
        // The window is its parent although it lives on the stack. Declared after f, it is
        // destroyed first and leaves the window's children before the window deletes them.
        QLineEdit text(f.window.get());
        text.show();
        f.window->activateWindow();
        // Focus changes reach the widgets only in an active window, so nothing below would mean
        // anything without this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.window.get()));
        text.setFocus();
        // Loading and activating the window may already have switched methods; only the switches
        // from here on count.
        methods->activated.clear();
        f.tree().setFocus();
        text.setFocus();
        // Entering the tree activates 12, and leaving it brings back 11.
        EXPECT_EQ(methods->activated, (std::vector<int32_t>{12, 11}));

        methods->activated.clear();
        f.tree().setFocus();
        f.clickOn(f.node("a.pg"), "btnFPRename");
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        // Were the focus still in the outside field, the name would be typed there and no rename
        // would take place.
        ASSERT_TRUE(editor && editor != &text);
        editor->setText("b");
        if (byEnter) {
            QTest::keyClick(editor, Qt::Key_Return);
            QApplication::processEvents();
        }
        // In the round without Enter, this focus change is what ends the editor and commits the
        // name.
        text.setFocus();
        EXPECT_TRUE(f.node("b.pg"));
        // Entering the tree gives 12, the start of the rename 11, its end 12 again, and leaving
        // the tree 11. Both ways of ending must give the same four steps, with none doubled.
        EXPECT_EQ(methods->activated, (std::vector<int32_t>{12, 11, 12, 11}));
        // The program's values are shared between tests, so the application is taken out again
        // after each round.
        pagewright::shell::values().application = nullptr;
    }
    pw::desktop::inputmethod::reset();
}

}  // namespace
}  // namespace shelltest
