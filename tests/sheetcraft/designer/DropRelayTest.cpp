// Qt's drags over the designer's host window reach its drop handlers.

#include "DesignerPages.h"
#include "TestHost.h"

#include "platform/window/WidgetHost.h"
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

TEST(DropRelay, QtDragsOnTheHostWindowReachTheDesigner)
{
    testsupport::MessageDriver driver;
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("drop.png"));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png, "PNG"));
    const QString exe = dir.filePath(QStringLiteral("tool.exe"));
    {
        QFile f(exe);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("MZ");
    }

    const auto window = pw::window::WidgetHost::create("PictureBox", QSize(1000, 700));
    window->show();
    QApplication::processEvents();
    const auto host = pw::makeRef<TestHost>(window);
    auto list = pw::makeRef<UnDoReDoList>();
    const pw::Ref<UI> ui = pw::refCast<UI>(pw::makeRef<Global>()->NewDesigner(host, list));
    auto p = emptyPage(QStringLiteral("P"));
    p->Children()->Add(textObject("A", 10, 10, 100, 50));
    ui->LoadPage(p, qoEdit, false, {}, -1, -1);
    driver.rest(20);
    QWidget* const w = window->widget();
    ASSERT_TRUE(w->acceptDrops());

    // Returns whether the drop was taken and with which action.
    const auto dragAndDrop = [&](const QString& path, QPoint at) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(w, &enter);
        QDragMoveEvent move(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(w, &move);
        QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(w, &drop);
        return std::make_pair(drop.isAccepted(), drop.dropAction());
    };

    const int before = ui->Layer()->Children()->Count();
    const auto refused = dragAndDrop(exe, QPoint(25 + 300, 25 + 200));
    EXPECT_FALSE(refused.first);
    EXPECT_EQ(ui->Layer()->Children()->Count(), before);

    const auto taken = dragAndDrop(png, QPoint(25 + 300, 25 + 200));
    EXPECT_TRUE(taken.first);
    EXPECT_EQ(taken.second, Qt::CopyAction);  // never the source's move
    ASSERT_EQ(ui->Layer()->Children()->Count(), before + 1);
    const auto made = ui->WorkSpaceObject()->FirstSelect();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->left(0), 300);
    EXPECT_EQ(made->Top(0), 200);
    EXPECT_EQ(made->Width(), 64);
    EXPECT_EQ(made->Height(), 48);
    EXPECT_EQ(list->Count(), 1);
    ui->Destroy();
}
