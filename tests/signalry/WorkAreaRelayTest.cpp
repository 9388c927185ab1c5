// The work area hears the OLE drag events of a collection it is given and
// reads and writes the hub's own argument objects by name.

#include "signalry/hub/EventCollection.h"

#include "CollectionClient.h"
#include "MessageDriver.h"

#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/DragData.h"

#include <QMimeData>

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace signalry;

TEST(WorkAreaRelay, ReadsAndWritesTheHubsDragArguments)
{
    testsupport::MessageDriver driver;
    const auto host = pw::window::FakeHost::create("PictureBox", QSize(500, 400), QPoint(100, 50));
    const auto area = pw::makeRef<layerdeck::qoWorkArea>();
    testsupport::RecordingListener heard(area->eventSource());
    bool canDrag = false;
    area->Attach(int32_t(host->handle()), 1024, 768, 35, 35, true, canDrag);
    const auto collection = pw::makeRef<EventCollection>();
    area->SetExtendEventSinker(collection);
    pw::Ref<ObjectInfo> sender = collection->Add("1", pw::makeRef<testsupport::EventSourceObject>());
    ASSERT_TRUE(sender);
    // The area's handlers answer an effect of their own.
    heard.answer([](const QString& event, pw::Args& args) {
        if (event == "OLEDragOver") args[1] = 0;
        if (event == "OLEDragDrop") args[1] = 5;
        if (event == "OLEGiveFeedback") args[1] = false;
        if (event == "OLEStartDrag") args[1] = 2;
    });
    heard.clear();

    QMimeData mime;
    mime.setText(QStringLiteral("dragged"));
    const auto data = pw::makeRef<pw::DragData>(&mime);
    int32_t effect = 1;
    int16_t state = 0;
    collection->RaiseOLEDragOver(sender, data, effect, 1, 2, 1.5f, 2.5f, state);
    EXPECT_EQ(effect, 0);
    effect = 1;
    collection->RaiseOLEDragDrop(sender, data, effect, 1, 2, 3.0f, 4.0f);
    EXPECT_EQ(effect, 5);
    bool cursors = true;
    effect = 1;
    collection->RaiseOLEGiveFeedback(sender, effect, cursors);
    EXPECT_FALSE(cursors);
    int32_t allowed = 3;
    collection->RaiseOLEStartDrag(sender, data, allowed);
    EXPECT_EQ(allowed, 2);
    // The area's events with the values read from the hub's objects, as
    // its handlers left them.
    EXPECT_EQ(heard.lines(), (QStringList{"OLEDragOver(Object, 0, 1, 2, 1.5, 2.5, 0)",
                                          "OLEDragDrop(Object, 5, 1, 2, 3, 4)", "OLEGiveFeedback(1, False)",
                                          "OLEStartDrag(Object, 2)"}));
    // The area keeps the collection's switch equal to its own.
    area->LetBeginRaiseEvent(false);
    EXPECT_FALSE(collection->BeginRaiseEvent());
    area->SetExtendEventSinker({});
    area->Detach();
}
