// The library's ten cursors: the arrow before Global.Load, the table's hot
// spots after it, one load per process, class cursors shared by a window
// class, and nothing written to disk.

#include "GuiApp.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/LibraryCursors.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Dispatch.h"
#include "platform/window/Cursors.h"
#include "platform/window/FakeHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>

#include <gtest/gtest.h>

using namespace layerdeck;

namespace {

struct Area {
    std::shared_ptr<pw::window::FakeHost> host;
    pw::Ref<qoWorkArea> area = pw::makeRef<qoWorkArea>();
    explicit Area(const char* className) : host(pw::window::FakeHost::create(className, QSize(200, 100)))
    {
        bool canDrag = false;
        area->Attach(static_cast<int32_t>(host->handle()), 400, 300, 10, 10, true, canDrag);
    }
};

// Cursor files anywhere the library or the test might write them.
QStringList cursorFiles()
{
    QStringList out;
    for (const QString& folder : {QDir::tempPath(), QDir::currentPath(), QCoreApplication::applicationDirPath()}) {
        QDirIterator it(folder, {QStringLiteral("*.cur")}, QDir::Files);
        while (it.hasNext()) out << it.next();
    }
    return out;
}

}  // namespace

// Runs in a process of its own under ctest (ALONE in this folder's
// CMakeLists.txt), before anything loads the cursors.
TEST(LibraryCursors, BeforeLoadTheTenValuesShowTheArrow)
{
    testsupport::ScopedGuiApp app;
    // The cursors live for the process: only a run of its own sees them unloaded.
    if (libraryCursor(qoMPDefault)) GTEST_SKIP() << "the cursors were loaded earlier in this process";
    Area a("CursorBeforeLoad");
    pw::window::setClassCursor("CursorBeforeLoad", QCursor(Qt::IBeamCursor));
    a.area->LetMousePointer(qoMPHand);
    EXPECT_EQ(a.area->MousePointer(), qoMPHand);
    EXPECT_EQ(pw::window::classCursor("CursorBeforeLoad").shape(), Qt::ArrowCursor);
}

TEST(LibraryCursors, LoadMakesTheTenWithTheirHotSpotsOnce)
{
    testsupport::ScopedGuiApp app;
    const QStringList filesBefore = cursorFiles();
    Global().Load();
    EXPECT_EQ(cursorFiles(), filesBefore);
    struct Row {
        int32_t pointer;
        QPoint hotSpot;
    };
    const Row table[] = {{qoMPDefault, {2, 1}},       {qoMPFolder, {7, 11}},    {qoMPCrosshair, {15, 16}},
                         {qoMPSizePointer, {16, 16}}, {qoMPSizeNESW, {16, 16}}, {qoMPSizeNS, {16, 16}},
                         {qoMPSizeNWSE, {15, 16}},    {qoMPSizeWE, {16, 16}},   {qoMPNoDrop, {2, 1}},
                         {qoMPHand, {12, 8}}};
    Area a("CursorLoaded");
    std::vector<qint64> keys;
    for (const Row& row : table) {
        const LibraryCursor* c = libraryCursor(row.pointer);
        ASSERT_NE(c, nullptr) << row.pointer;
        EXPECT_EQ(c->image.size(), QSize(32, 32)) << row.pointer;
        EXPECT_EQ(c->hotSpot, row.hotSpot) << row.pointer;
        keys.push_back(c->image.cacheKey());
        a.area->LetMousePointer(row.pointer);
        const QCursor shown = pw::window::classCursor("CursorLoaded");
        EXPECT_EQ(shown.shape(), Qt::BitmapCursor) << row.pointer;
        EXPECT_EQ(shown.hotSpot(), row.hotSpot) << row.pointer;
    }
    for (int32_t other : {3, 4, 10, 11, 13, 15, 17, -1}) EXPECT_EQ(libraryCursor(other), nullptr) << other;
    // The folder is drawn in black, white and transparent pixels only.
    const QImage& folder = libraryCursor(qoMPFolder)->image;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const QRgb c = folder.pixel(x, y);
            ASSERT_TRUE(qAlpha(c) == 0 || c == qRgb(0, 0, 0) || c == qRgb(255, 255, 255)) << x << "," << y;
        }
    // A second load changes nothing.
    Global().Load();
    for (size_t i = 0; i < std::size(table); ++i) EXPECT_EQ(libraryCursor(table[i].pointer)->image.cacheKey(), keys[i]);
}

TEST(LibraryCursors, OtherValuesAreOnlyStoredAndAClassSharesItsCursor)
{
    testsupport::ScopedGuiApp app;
    Global().Load();
    Area a("CursorShared"), b("CursorShared");
    a.area->LetMousePointer(qoMPSizeNS);
    EXPECT_EQ(pw::window::classCursor("CursorShared").hotSpot(), QPoint(16, 16));
    b.area->LetMousePointer(qoMPDefault);
    EXPECT_EQ(pw::window::classCursor("CursorShared").hotSpot(), QPoint(2, 1));  // both windows show it
    a.area->LetMousePointer(3);
    EXPECT_EQ(a.area->MousePointer(), 3);
    EXPECT_EQ(pw::window::classCursor("CursorShared").hotSpot(), QPoint(2, 1));
    // Late bound.
    pw::Args value{int32_t(qoMPHand)};
    pw::invoke(*a.area, "MousePointer", pw::kPropertyLet, value);
    EXPECT_EQ(pw::invoke(pw::Ref<pw::Object>(a.area), "MousePointer", pw::kPropertyGet).toLong(), int32_t(qoMPHand));
    EXPECT_EQ(pw::window::classCursor("CursorShared").hotSpot(), QPoint(12, 8));
}
