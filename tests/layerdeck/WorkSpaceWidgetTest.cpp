// The work space on a real widget host under the offscreen platform: what
// the widget shows of its client area is the back buffer.

#include "WidgetApp.h"

#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdiplus/mGDIPlus.h"
#include "platform/window/WidgetHost.h"

#include <QCoreApplication>
#include <QWidget>

#include <gtest/gtest.h>

using layerdeck::qoLayer;
using layerdeck::qoWorkSpace;

namespace {

QImage clientGrab(pw::window::WidgetHost& host, QSize client)
{
    QCoreApplication::processEvents();
    return host.widget()->grab(QRect(QPoint(0, 0), client)).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage backBuffer(qoWorkSpace& ws) { return ws.Picture()->image().convertToFormat(QImage::Format_RGB32); }

}  // namespace

TEST(WorkSpaceWidget, TheGrabOfTheClientAreaIsTheBackBufferAndFollowsAResize)
{
    testsupport::ScopedWidgetApp app;
    ASSERT_TRUE(paintwell::mGDIPlus::StartGdiPlus());
    {
        auto host = pw::window::WidgetHost::create("PictureBox", QSize(400, 300));
        host->show();
        QCoreApplication::processEvents();
        auto ws = pw::makeRef<qoWorkSpace>();
        auto a = ws->Layer()->AppendChild3("a", 0, 0, 1024, 768);
        a->Macros()->DrawBackGround(0, 0, -1, -1, 0xEEEEEE);
        auto b = ws->Layer()->AppendChild3("b", 50, 40, 100, 80);
        b->Macros()->DrawBackGround(0, 0, -1, -1, 0x0000FF);
        auto c = b->AppendChild("c", 10, 10, 20, 20);
        c->Macros()->DrawBackGround(0, 0, -1, -1, 0x00FF00);
        ws->Attach(static_cast<int32_t>(host->handle()));
        ASSERT_TRUE(ws->Graphics());
        const QSize client(ws->WorkArea()->MinH(), ws->WorkArea()->MinV());
        EXPECT_EQ(client, QSize(400, 300));
        QImage grab = clientGrab(*host, client);
        EXPECT_EQ(grab, backBuffer(*ws));
        EXPECT_EQ(grab.pixel(55, 45), qRgb(255, 0, 0));
        EXPECT_EQ(grab.pixel(65, 55), qRgb(0, 255, 0));

        host->widget()->resize(520, 360);
        QCoreApplication::processEvents();
        const QSize grown(ws->WorkArea()->MinH(), ws->WorkArea()->MinV());
        EXPECT_EQ(grown, QSize(520, 360));
        EXPECT_EQ(ws->Graphics()->Width(), 520);
        EXPECT_EQ(ws->Graphics()->Height(), 360);
        grab = clientGrab(*host, grown);
        EXPECT_EQ(grab, backBuffer(*ws));
        EXPECT_EQ(grab.pixel(500, 350), qRgb(0xEE, 0xEE, 0xEE));
        ws->Detach();
    }
    paintwell::mGDIPlus::StopGdiPlus();
}
