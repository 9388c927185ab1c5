#pragma once
// The work space's handlers of its work area's events other than mouse
// buttons, drag, paint, scrolling and layout: each hands the event to the
// layer concerned (its ILayerEventSinker, when it has one) and then raises
// the work space's event of the same name. A key down also moves the
// selected layers by the offsets a BeforeOffsetLysByKeyDown listener gives
// (locks and move limits are not consulted: the listener decides) and shows
// alignment guides against unselected siblings until a key up with no
// modifier shows the back buffer again.
//
// The six OLE drag events are raised again with the work area's argument
// list, so the listeners' answers reach the drag source; the drop point of
// OLEDragOver and OLEDragDrop goes out rounded (halves to even) in
// variables of its own, so a listener's change of it stays here.
//
// Points reach a layer in its own coordinates: (LeftPos + X − layer left,
// TopPos + Y − layer top); the work space's events keep client coordinates.

#include "layerdeck/Api.h"
#include "layerdeck/workspace/IRelayWorkSpace.h"

namespace layerdeck {

class LAYERDECK_API WorkSpaceRelays {
public:
    explicit WorkSpaceRelays(IRelayWorkSpace& workSpace) : ws_(workSpace) {}
    ~WorkSpaceRelays();
    WorkSpaceRelays(const WorkSpaceRelays&) = delete;
    WorkSpaceRelays& operator=(const WorkSpaceRelays&) = delete;

    // Listens to the work area's events (one work area at a time).
    void listen(qoWorkArea& area);
    void stop();
    // Handles one work-area event; false for an event these relays leave to others.
    bool relay(const QString& event, pw::Args& args);
    bool keysMoved() const { return keysMoved_; }

    // The work space's events these relays raise, with their dispatch ids.
    static const pw::MemberTable& eventTable();

private:
    void keyDown(int16_t keyCode, int16_t shift);
    void keyUp(int16_t keyCode, int16_t shift);
    void mouseLeave();
    void showGuides(const pw::Ref<qoLayer>& parent);
    void showBackBuffer();
    QPoint toLayer(const pw::Ref<qoLayer>& layer, int32_t x, int32_t y);
    void raise(const char* event, pw::Args& args);
    void raise(const char* event, pw::Args&& args = {}) { raise(event, args); }

    IRelayWorkSpace& ws_;
    pw::WeakRef<qoWorkArea> area_;
    int cookie_ = 0;
    bool keysMoved_ = false;
};

}  // namespace layerdeck
