/*
 * Passes the work area's events on to layers and to the work space's listeners. Key events go to
 * the first selected layer's sinker and mouse events to that of the layer under the mouse, before
 * the work space raises its event of the same name; OLE, focus and enter events go straight to the
 * listeners. A key press may also move the selected layers by an offset that listeners supply. The
 * guides shown then are never part of the back buffer, so keyUp removes them by showing that
 * buffer again. Call listen first; stop ends the relaying.
 */
#include "layerdeck/workspace/WorkSpaceRelays.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/AlignGuides.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Binding.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"

#include <memory>

namespace layerdeck {

const pw::MemberTable& WorkSpaceRelays::eventTable()
{
    // Built once, on first use. The ids have gaps, for example 6 is followed by 20, so each is
    // written out and does not follow from the order.
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("OLECompleteDrag", {}, 1)
                                                                 .method("OLEDragDrop", {}, 2)
                                                                 .method("OLEDragOver", {}, 3)
                                                                 .method("OLEGiveFeedback", {}, 4)
                                                                 .method("OLESetData", {}, 5)
                                                                 .method("OLEStartDrag", {}, 6)
                                                                 .method("KeyDown", {}, 20)
                                                                 .method("KeyUp", {}, 21)
                                                                 .method("KeyPress", {}, 22)
                                                                 .method("MouseEnter", {}, 26)
                                                                 .method("MouseHover", {}, 28)
                                                                 .method("MouseLeave", {}, 29)
                                                                 .method("MouseLeave2", {}, 30)
                                                                 .method("ReturnClick", {}, 31)
                                                                 .method("Click", {}, 32)
                                                                 .method("DblClick", {}, 33)
                                                                 .method("GotFocus", {}, 34)
                                                                 .method("LostFocus", {}, 35)
                                                                 .method("MouseActivate", {}, 36)
                                                                 .method("MouseWheel", {}, 40)
                                                                 .method("BeforeOffsetLysByKeyDown", {}, 51)
                                                                 .method("AfterOffsetLysByKeyDown", {}, 52));
    return table;
}

// The connected handler holds a plain pointer to this object, so it must be disconnected before
// the object goes.
WorkSpaceRelays::~WorkSpaceRelays() { stop(); }

void WorkSpaceRelays::listen(qoWorkArea& area)
{
    // Ends an earlier connection first, so that no event is relayed twice.
    stop();
    // Held weakly: listening does not keep the work area alive.
    area_ = pw::WeakRef<qoWorkArea>(&area);
    cookie_ = area.eventSource().connect([this](const QString& event, pw::Args& args) { relay(event, args); });
}

void WorkSpaceRelays::stop()
{
    // If the area is already gone there is nothing to disconnect. A cookie of 0 means not
    // connected, so a second stop does nothing.
    if (auto area = area_.lock(); area && cookie_) area->eventSource().disconnect(cookie_);
    area_.reset();
    cookie_ = 0;
}

void WorkSpaceRelays::raise(const char* event, pw::Args& args) { ws_.RaiseEvent(QString::fromLatin1(event), args); }

// Turns a point of the visible area into one relative to the layer's corner. With LeftPos 100, x
// 30 and a layer whose Left is 110, the result is 20.
QPoint WorkSpaceRelays::toLayer(const pw::Ref<qoLayer>& layer, int32_t x, int32_t y)
{
    const qoWorkArea& area = ws_.WorkArea();
    const paintwell::RECT r = layer->Rect();
    return {area.LeftPos() + x - r.Left, area.TopPos() + y - r.Top};
}

// Answers whether the event is one it knows, not whether a layer or listener took it.
bool WorkSpaceRelays::relay(const QString& event, pw::Args& args)
{
    const pw::Ref<pw::Object> hold = ws_.Hold();  // the layer's sinker or a listener may release the work space
    // No layer means no sinker, so the branches below need only one test.
    auto sinkerOf = [](const pw::Ref<qoLayer>& layer) { return layer ? layer->EventSinker() : nullptr; };
    if (event == "KeyDown") {
        keyDown(static_cast<int16_t>(args[0].toLong()), static_cast<int16_t>(args[1].toLong()));
    } else if (event == "KeyUp") {
        keyUp(static_cast<int16_t>(args[0].toLong()), static_cast<int16_t>(args[1].toLong()));
    } else if (event == "KeyPress") {
        // One KeyAscii passes through the layer and the listeners and back.
        auto first = ws_.FirstSelect();
        if (auto sinker = sinkerOf(first)) {
            int16_t keyAscii = args[0].toInteger();
            sinker->KeyPress(first, keyAscii);
            args[0] = keyAscii;
        }
        raise("KeyPress", args);
    } else if (event == "ReturnClick") {
        auto first = ws_.FirstSelect();
        if (auto sinker = sinkerOf(first)) sinker->ReturnClick(first);
        raise("ReturnClick");
    } else if (event == "Click") {
        auto layer = ws_.MouseLayer();
        if (auto sinker = sinkerOf(layer)) sinker->Click(layer);
        raise("Click");
    } else if (event == "DblClick") {
        auto layer = ws_.MouseLayer();
        if (auto sinker = sinkerOf(layer)) {
            QPoint p = toLayer(layer, args[0].toLong(), args[1].toLong());
            sinker->DblClick(layer, p.x(), p.y());
        }
        // The sinker got the point relative to its layer; listeners get the area's own
        // coordinates. They come in a new argument list, so a listener's change does not reach the
        // caller.
        raise("DblClick", {args[0].toLong(), args[1].toLong()});
    } else if (event == "MouseHover") {
        auto layer = ws_.MouseLayer();
        if (auto sinker = sinkerOf(layer)) {
            QPoint p = toLayer(layer, args[2].toLong(), args[3].toLong());
            sinker->MouseHover(layer, static_cast<int16_t>(args[0].toLong()), static_cast<int16_t>(args[1].toLong()),
                               p.x(), p.y());
        }
        raise("MouseHover", {args[0].toLong(), args[1].toLong(), args[2].toLong(), args[3].toLong()});
    } else if (event == "MouseWheel") {
        auto layer = ws_.MouseLayer();
        if (auto sinker = sinkerOf(layer)) sinker->MouseWheel(layer, args[0].toBool());
        raise("MouseWheel", {args[0].toBool()});
    } else if (event == "MouseLeave") {
        mouseLeave();
    } else if (event == "OLEDragDrop" || event == "OLEDragOver") {
        // X and Y go out as whole numbers in variables of their own, so a
        // listener's change of them stays here; every other answer flows back.
        if (args.size() < 6) return true;
        pw::Args own = args;
        own[4] = args[4].toLong();
        own[5] = args[5].toLong();
        raise(event.toLatin1().constData(), own);
        for (int i = 0; i < int(args.size()); ++i)
            if (i != 4 && i != 5) args[i] = own[i];
    } else if (event == "OLECompleteDrag" || event == "OLEGiveFeedback" || event == "OLESetData" ||
               event == "OLEStartDrag") {
        // The caller's own arguments are passed, so whatever a listener writes into them is seen
        // by the source of the event.
        raise(event.toLatin1().constData(), args);
    } else if (event == "MouseEnter" || event == "GotFocus" || event == "LostFocus" || event == "MouseActivate") {
        raise(event.toLatin1().constData());
    } else {
        return false;
    }
    return true;
}

// The steps depend on their order. The track state is off before anyone is told, and the layer is
// still the mouse layer while MouseLeave2 and its sinker run. By the time MouseLeave is raised it
// has been forgotten.
void WorkSpaceRelays::mouseLeave()
{
    if (auto layer = ws_.MouseLayer()) {
        layer->LetOnTrackState(false);
        raise("MouseLeave2", {pw::Variant(pw::Ref<pw::Object>(layer))});
        if (auto sinker = layer->EventSinker()) sinker->MouseLeave(layer);
        if (ws_.RedrawsOnLeave(layer)) ws_.RequestRedraw(layer);
        ws_.ClearMouseLayer();
    }
    raise("MouseLeave");
    // Flushed last, so redraws requested during the calls above are drawn in the same go.
    ws_.FlushRedraws();
}

void WorkSpaceRelays::keyUp(int16_t keyCode, int16_t shift)
{
    // The guides stay while shift is not 0. If keys moved layers with a modifier held, letting go
    // of the arrow leaves them, and the key up that reports 0 removes them.
    if (keysMoved_ && shift == 0) {
        showBackBuffer();
        keysMoved_ = false;
    }
    auto first = ws_.FirstSelect();
    if (first)
        if (auto sinker = first->EventSinker()) sinker->KeyUp(first, keyCode, shift);
    raise("KeyUp", {int32_t(keyCode), int32_t(shift)});
}

// The first layer's sinker hears the key first. Then listeners may ask for a move, and KeyDown is
// raised last, whether or not anything moved. Without a first selected layer only KeyDown is
// raised.
void WorkSpaceRelays::keyDown(int16_t keyCode, int16_t shift)
{
    auto first = ws_.FirstSelect();
    if (first)
        if (auto sinker = first->EventSinker()) sinker->KeyDown(first, keyCode, shift);
    if (first) {
        // Arguments 2 and 3 are the offset and 4 cancels the move; listeners fill them in. They
        // start at 0, 0 and false, so nothing moves unless a listener asks. A listener that puts 5
        // into argument 2 moves the selection by 5 horizontally.
        pw::Args before{int32_t(keyCode), int32_t(shift), int32_t(0), int32_t(0), false};
        raise("BeforeOffsetLysByKeyDown", before);
        const int32_t dx = before[2].toLong(), dy = before[3].toLong();
        if (!before[4].toBool() && (dx != 0 || dy != 0)) {
            // Tells keyUp that the window may be showing guides that it has to remove.
            keysMoved_ = true;
            auto parent = ws_.FirstSelectParent();
            if (parent) {
                for (const auto& layer : parent->Children()->SelectedLayers()->snapshot()) layer->OffsetRgn(dx, dy);
            }
            // Must come before the guides, which are drawn on a copy of the back buffer and need
            // the layers at their new places.
            ws_.LayoutArea();
            // When every child is selected there is none left to align with.
            if (parent && parent->Children()->SelectedLayers()->Count() < parent->Children()->Count())
                showGuides(parent);
            raise("AfterOffsetLysByKeyDown", {int32_t(keyCode), int32_t(shift), dx, dy});
        }
    }
    raise("KeyDown", {int32_t(keyCode), int32_t(shift)});
}

namespace {

// Copies a picture opaquely onto the host window at (0, 0) through its DC.
void blitToWindow(int32_t hWnd, const QImage& picture, const QRect& rect)
{
    auto source = pw::gdi::createDcOn(std::make_shared<pw::gfx::Surface>(picture));
    auto windowDc = pw::gdi::getDC(static_cast<pw::gdi::WindowId>(hWnd));
    // Source and target use the same offsets, so the part inside rect lands at its own place in
    // the window.
    if (source && windowDc)
        pw::gdi::bitBlt(windowDc, rect.x(), rect.y(), rect.width(), rect.height(), source, rect.x(), rect.y());
    // Each context is given back on its own, so failing to get one does not leak the other. A
    // window's context is released, a created one deleted.
    if (windowDc) pw::gdi::releaseDC(static_cast<pw::gdi::WindowId>(hWnd), windowDc);
    if (source) pw::gdi::deleteDC(source);
}

}  // namespace

// Wipes the guides off the window. No new layout is needed, as the back buffer never held them.
void WorkSpaceRelays::showBackBuffer()
{
    auto buffer = ws_.BackBuffer();
    if (!buffer) return;
    QImage picture = buffer->image();
    blitToWindow(ws_.WorkArea().hWnd(), picture, picture.rect());
}

void WorkSpaceRelays::showGuides(const pw::Ref<qoLayer>& parent)
{
    auto buffer = ws_.BackBuffer();
    if (!buffer) return;
    const qoWorkArea& area = ws_.WorkArea();
    // A copy of the back buffer takes the guides; the back buffer stays as laid out.
    QImage picture = buffer->image().convertToFormat(QImage::Format_RGB32);
    auto children = parent->Children()->snapshot();
    for (const auto& moved : parent->Children()->SelectedLayers()->snapshot()) {
        paintwell::RECT m = moved->Rect();
        // Layer rectangles are in canvas coordinates and the picture begins at the area's scroll
        // position. With LeftPos 100 a Left of 130 becomes 30. Both rectangles shift alike, so
        // their edges still match.
        m.Left -= area.LeftPos();
        m.Right -= area.LeftPos();
        m.Top -= area.TopPos();
        m.Bottom -= area.TopPos();
        for (const auto& other : children) {
            // Selected layers moved together, so lining up with each other says nothing new. This
            // also keeps a layer from being compared with itself, where all four edges would
            // match.
            if (other->Selected()) continue;
            paintwell::RECT o = other->Rect();
            o.Left -= area.LeftPos();
            o.Right -= area.LeftPos();
            o.Top -= area.TopPos();
            o.Bottom -= area.TopPos();
            if (int32_t flags = EdgeAlignFlags(m, o)) DrawAlignGuides(picture, m, o, flags);
        }
    }
    const QRect shown(0, 0, area.MinH(), area.MinV());
    // The direct copy overwrites the whole rectangle in the window; the other way leaves running
    // animations uncovered.
    if (ws_.AutoPaint())
        blitToWindow(area.hWnd(), picture, shown);
    else
        ws_.OutputAroundAnimations(picture, shown);
}

}  // namespace layerdeck
