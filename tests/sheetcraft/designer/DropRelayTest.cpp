// Qt's drags over the page window's picture box reach the designer's drop
// handlers: the box takes them as a control, its record under "1" of the
// work area's extension collection hands them to the work area.

#include "DesignerPages.h"
#include "TestHost.h"

#include "platform/controls/Kinds.h"
#include "platform/window/WidgetHost.h"
#include "layerdeck/layers/qoLayers.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/Global.h"

#include "MessageDriver.h"

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

using namespace designertest;

namespace {

// A designer in edit mode on a shown widget host whose picture box takes
// drops, and two files to drop.
struct DropFixture {
    testsupport::MessageDriver driver;
    QTemporaryDir dir;
    QString png = dir.filePath(QStringLiteral("drop.png"));
    QString exe = dir.filePath(QStringLiteral("tool.exe"));
    std::shared_ptr<pw::window::WidgetHost> window = pw::window::WidgetHost::create("PictureBox", QSize(1000, 700));
    pw::Ref<pw::controls::PictureBox> box = pw::makeRef<pw::controls::PictureBox>(window, QStringLiteral("picRoot"));
    pw::Ref<TestHost> host;
    pw::Ref<UnDoReDoList> list = pw::makeRef<UnDoReDoList>();
    pw::Ref<UI> ui;

    DropFixture()
    {
        box->LetOLEDropMode(1);
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::red);
        EXPECT_TRUE(image.save(png, "PNG"));
        QFile f(exe);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MZ");
        f.close();
        window->show();
        QApplication::processEvents();
        host = pw::makeRef<TestHost>(window);
        host->setObject(box);  // the host's Object, registered as "1"
        ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list));
        auto p = emptyPage(QStringLiteral("P"));
        p->Children()->Add(textObject("A", 10, 10, 100, 50));
        ui->LoadPage(p, qoEdit, false, {}, -1, -1);
        driver.rest(20);
    }
    ~DropFixture() { ui->Destroy(); }

    // Whether the drop was taken and with which action. onlyWhereAccepted
    // drops only where the last move was taken, as a drag of Qt's does.
    std::pair<bool, Qt::DropAction> dragAndDrop(const QString& path, QPoint at, bool onlyWhereAccepted = false)
    {
        QWidget* const w = window->widget();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(w, &enter);
        QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(w, &move);
        if (onlyWhereAccepted && !move.isAccepted()) return std::make_pair(false, Qt::IgnoreAction);  // as Qt's drag does
        QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(w, &drop);
        return std::make_pair(drop.isAccepted(), drop.dropAction());
    }
    int32_t objectCount() { return ui->Layer()->Children()->Count(); }
};

}  // namespace

TEST(DropRelay, QtDragsOnThePictureBoxReachTheDesigner)
{
    DropFixture f;
    ASSERT_TRUE(f.window->widget()->acceptDrops());
    const int before = f.objectCount();
    const auto refused = f.dragAndDrop(f.exe, QPoint(25 + 300, 25 + 200));
    EXPECT_FALSE(refused.first);
    EXPECT_EQ(f.objectCount(), before);

    const auto taken = f.dragAndDrop(f.png, QPoint(25 + 300, 25 + 200));
    EXPECT_TRUE(taken.first);
    EXPECT_EQ(taken.second, Qt::CopyAction);  // never the source's move
    ASSERT_EQ(f.objectCount(), before + 1);
    const auto made = f.ui->WorkSpaceObject()->FirstSelect();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->left(0), 300);
    EXPECT_EQ(made->Top(0), 200);
    EXPECT_EQ(made->Width(), 64);
    EXPECT_EQ(made->Height(), 48);
    EXPECT_EQ(f.list->Count(), 1);
}

// The drops travel in the hub's argument objects: a hook on the surface's
// record sees them before the designer and can refuse one.
TEST(DropRelay, AHookOnTheSurfacesRecordCanRefuseADrop)
{
    DropFixture f;
    const auto extension =
        pw::refCast<signalry::EventCollection>(f.ui->WorkSpaceObject()->WorkArea()->ExtendEventSinker());
    ASSERT_TRUE(extension);
    const pw::Ref<signalry::ObjectInfo> record = extension->Item(pw::Variant(QStringLiteral("1")));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetType(), signalry::qoObjVBPictureBox);
    using signalry::HookSlot;
    QStringList seen;
    const auto noting = [&](int32_t effect, int32_t status) {
        return [&seen, effect, status](pw::Ref<signalry::ObjectInfo>& sender, pw::Ref<signalry::EventArgs>& e) {
            const auto drag = pw::refCast<signalry::OLEDragEventArgs>(e);
            seen << QStringLiteral("%1 %2 %3 at %4,%5 effect %6 state %7")
                        .arg(sender->Key(), e->ToString())
                        .arg(e->Count())
                        .arg(drag->X())
                        .arg(drag->Y())
                        .arg(drag->Effect())
                        .arg(drag->State());
            if (effect >= 0) drag->LetEffect(effect);
            return status;
        };
    };
    const int before = f.objectCount();
    record->SetHook(HookSlot::OLEDragOver, noting(0, 0));
    EXPECT_FALSE(f.dragAndDrop(f.png, QPoint(325, 225), true).first);
    EXPECT_EQ(f.objectCount(), before);
    EXPECT_EQ(seen, QStringList{"1 OLEDragEventArgs 7 at 325,225 effect 3 state 0"});  // the enter, refused

    // Without it the designer takes the drop, which passes the drop's hook.
    seen.clear();
    record->ClearHook(HookSlot::OLEDragOver);
    record->SetHook(HookSlot::OLEDragDrop, noting(-1, 0));
    EXPECT_TRUE(f.dragAndDrop(f.png, QPoint(325, 225), true).first);
    EXPECT_EQ(f.objectCount(), before + 1);
    EXPECT_EQ(seen, QStringList{"1 OLEDragEventArgs 6 at 325,225 effect 3 state 2"});

    // A hook that fails refuses the drag, and goes no further.
    record->SetHook(HookSlot::OLEDragOver, noting(-1, -1));
    EXPECT_FALSE(f.dragAndDrop(f.png, QPoint(425, 225), true).first);
    EXPECT_FALSE(f.dragAndDrop(f.png, QPoint(425, 225)).first);
    EXPECT_EQ(f.objectCount(), before + 1);

    // With the switch off the designer hears nothing and inserts nothing.
    record->ClearHook(HookSlot::OLEDragOver);
    extension->LetBeginRaiseEvent(false);
    f.dragAndDrop(f.png, QPoint(425, 225));
    EXPECT_EQ(f.objectCount(), before + 1);

    // A box that takes no drops raises nothing.
    extension->LetBeginRaiseEvent(true);
    seen.clear();
    record->SetHook(HookSlot::OLEDragOver, noting(-1, 0));
    f.box->LetOLEDropMode(0);
    EXPECT_FALSE(f.window->widget()->acceptDrops());
    EXPECT_FALSE(f.dragAndDrop(f.png, QPoint(425, 225)).first);
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(f.objectCount(), before + 1);
}
