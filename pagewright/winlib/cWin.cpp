/*
 * Builds and runs a captioned panel made of layers inside a work space. Init creates the frame,
 * records icon and caption on it and adds the close and zoom buttons, naming this object as event
 * sinker for them all. Draw then paints the frame's background to fit its current size, and
 * MouseUp tells the buttons apart by layer identity, to roll the panel up or down or to close the
 * hosting window.
 */
#include "pagewright/winlib/cWin.h"

#include "pagewright/winlib/StorePictures.h"

#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/global/cGDIPlusGlobal.h"
#include "platform/GuidText.h"
#include "platform/OleColor.h"
#include "platform/graphics/Gdi.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/window/HostWindow.h"
#include "platform/window/Messages.h"

#include <cmath>

namespace pagewright {

namespace {

using V = pw::Variant;

// A colour that cannot be translated becomes white, so painting goes on without an error.
uint32_t frameColorOrWhite(int32_t color)
{
    return pw::translateOleColor(static_cast<uint32_t>(color)).value_or(0xFFFFFFu);
}

// The frame's outlines: 1-pixel polylines in the line colour.
void outlineFrameRect(pw::gdi::Handle dc, int left, int top, int right, int bottom)
{
    // Right and bottom are exclusive, hence the − 1: an outline of 0, 0, w, h runs along column w
    // − 1 and row h − 1. The fifth point closes the shape.
    const QPoint points[] = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}, {left, top}};
    pw::gdi::polyline(dc, points, 5);
}

pw::gdi::TriVertex frameVertex(int x, int y, uint32_t rgb)
{
    pw::gdi::TriVertex v;
    v.x = x;
    v.y = y;
    // Red sits in the lowest byte of the colour, and a gradient vertex takes 16 bits a channel, so
    // each byte moves to the upper half: 0xFF becomes 0xFF00.
    v.red = static_cast<uint16_t>((rgb & 0xFF) << 8);
    v.green = static_cast<uint16_t>(((rgb >> 8) & 0xFF) << 8);
    v.blue = static_cast<uint16_t>(((rgb >> 16) & 0xFF) << 8);
    return v;
}

}  // namespace

// A name without a picture gives an empty reference.
pw::Ref<pw::Picture> storeLayerPicture(const QString& name)
{
    const QPixmap pixmap = storePicture(name);
    if (pixmap.isNull()) return {};
    return pw::Picture::fromImage(pixmap.toImage());
}

// Alpha is the weight of a out of 255, and b gets the rest. A channel of 0 in a and 255 in b,
// blended at 150, gives 105.
int32_t cWin::BlendColor(int32_t a, int32_t b, int32_t alpha)
{
    const uint32_t ca = frameColorOrWhite(a), cb = frameColorOrWhite(b);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const double termA = double(alpha) * double((ca >> shift) & 0xFF) / 255.0;
        const double termB = double(255 - alpha) * double((cb >> shift) & 0xFF) / 255.0;
        const auto channel = static_cast<uint32_t>(std::nearbyint(termA + termB));  // halves to even
        out |= (channel & 0xFF) << shift;
    }
    return static_cast<int32_t>(out);
}

void cWin::Init(const LayerRef& oParent, const pw::Ref<pw::Picture>& oIcon, const QString& sCaption, bool bCanZoom,
                bool bCanClose, int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight, bool bKeepHandles,
                int32_t lHideOnClose)
{
    restoreHeight_ = lHeight;
    hideOnClose_ = lHideOnClose;
    expanded_ = true;
    frame_ = oParent->AppendChild3(pw::newGuidText(), lLeft, lTop, lWidth, lHeight, true);
    frame_->LetDragDropMode(4);
    if (!bKeepHandles) frame_->LetHandlesFlags(0);
    frame_->SetEventSinker(pw::Ref<layerdeck::ILayerEventSinker>(this));
    frame_->LetTagLong(1);

    int32_t captionLeft = 8;
    const auto list = frame_->Macros(1, false);
    if (oIcon && oIcon->handle() != 0) {
        list->DrawPicture(oIcon, 8, 8, -1, -1, false, 0, -2, -1);
        // Moves the caption right to make room for the icon; without one it starts at 8, where the
        // icon would be.
        captionLeft = 22;
    }
    if (!sCaption.isEmpty())
        list->DrawString(sCaption, QStringLiteral("宋体"), 12, 1, 0, 0, 0, captionLeft, 8, 200, 20, -1);

    // Buttons are 16 wide, so the zoom button at − 39 ends exactly where the close button at − 23
    // begins. In a frame 200 wide they start at 161 and 177. Without a close button the zoom
    // button takes its place. A button that is not wanted stays empty, which MouseUp checks for.
    if (bCanClose) {
        closeButton_ = addButton(lWidth - 23, QStringLiteral("imgClose"));
        if (bCanZoom) zoomButton_ = addButton(lWidth - 39, QStringLiteral("imgMin"));
    } else if (bCanZoom) {
        zoomButton_ = addButton(lWidth - 23, QStringLiteral("imgMin"));
    }
}

// Needs frame_, so Init calls it after creating the frame. x is counted from the frame's left
// edge.
cWin::LayerRef cWin::addButton(int32_t x, const QString& picture)
{
    LayerRef button = frame_->AppendChild(pw::newGuidText(), x, 8, 16, 16, false);
    const auto list = button->Macros(1, false);
    list->DrawPicture(storeLayerPicture(picture), 0, 0, -1, -1, false, 0, -2);
    list->ActAsButton();
    button->LetCanGetFocus(false);
    button->LetTagLong(1);
    button->SetEventSinker(pw::Ref<layerdeck::ILayerEventSinker>(this));
    return button;
}

// The buttons report to this object too, so the sender is compared; they show only their recorded
// pictures.
void cWin::Draw(const LayerRef& oSender, const GdiRef&, const PlusRef&)
{
    if (oSender && oSender.get() == frame_.get()) paintFrame();
}

// Paints into an off-screen surface of the frame's size, then puts the result on the frame as one
// picture. The size is read afresh, so a rolled-up frame gets its outline at the reduced height.
void cWin::paintFrame()
{
    const int32_t w = frame_->Width(), h = frame_->Height();
    if (w <= 0 || h <= 0) return;
    paintwell::cGDIPlusGlobal factory;
    const auto surface = factory.NewcGDIGraphicsFromSize(w, h);
    if (!surface) return;
    const auto dc = static_cast<pw::gdi::Handle>(surface->Native());

    const pw::gdi::Handle fill =
        pw::gdi::createSolidBrush(static_cast<uint32_t>(BlendColor(kBaseColor, 0xFFFFFF, 150)));
    // The fill covers the whole surface, so it has to come before the band and the outlines.
    pw::gdi::fillRect(dc, 0, 0, w, h, fill);
    pw::gdi::deleteObject(fill);

    // The caption band: the frame shrunk by 2, 25 high, shrunk once more by 1.
    const int left = 3, top = 3, right = w - 3, bottom = 2 + kBandHeight - 1;
    const pw::gdi::TriVertex vertices[] = {
        frameVertex(left, top, static_cast<uint32_t>(BlendColor(kBaseColor, 0xFFFFFF, 100))),
        frameVertex(right, bottom, frameColorOrWhite(kBandEndColor))};
    // Names the two vertices by index: 0 is the upper left corner, 1 the lower right. The colour
    // runs from top to bottom.
    const pw::gdi::GradientRect rect{0, 1};
    pw::gdi::gradientFill(dc, vertices, 2, &rect, 1, pw::gdi::GRADIENT_FILL_RECT_V);

    const pw::gdi::Handle pen = pw::gdi::createPen(pw::gdi::PS_SOLID, 1, frameColorOrWhite(kLineColor));
    const pw::gdi::Handle oldPen = pw::gdi::selectObject(dc, pen);
    pw::gdi::setBkMode(dc, pw::gdi::TRANSPARENT);
    outlineFrameRect(dc, left, top, right, bottom);
    outlineFrameRect(dc, 0, 0, w, h);
    // The old pen goes back first, because GDI does not delete a pen properly while it is selected
    // into a device context.
    pw::gdi::selectObject(dc, oldPen);
    pw::gdi::deleteObject(pen);

    frame_->DrawPicture(surface->GetPicture(0, 0, -1, -1), 0, 0, -1, -1, false, 0, -1);
}

void cWin::MouseUp(const LayerRef& oSender, int16_t, int16_t, int32_t, int32_t)
{
    if (!oSender) return;
    if (zoomButton_ && oSender.get() == zoomButton_.get()) {
        const bool rollUp = expanded_;
        // Rolling down returns to restoreHeight_, which Init sets, not to a height measured just
        // before rolling up.
        frame_->LetHeight(rollUp ? kRolledUpHeight : restoreHeight_);
        // The final 0 replaces the button's first recorded picture instead of adding another on
        // top. The picture shows what the next click does: imgMax while rolled up, imgMin while
        // open.
        zoomButton_->Macros(1, false)->DrawPicture(
            storeLayerPicture(rollUp ? QStringLiteral("imgMax") : QStringLiteral("imgMin")), 0, 0, -1, -1, false, 0, -2,
            -1, 0);
        expanded_ = !expanded_;
        // The background was painted for the old height, so the frame has to be drawn again.
        frame_->Draw();
    } else if (closeButton_ && oSender.get() == closeButton_.get()) {
        closeForm();
    }
}

// Acts on the top-level window that hosts the work space, not on the panel alone. If the work
// space, its work area or the host window cannot be found, the click does nothing.
void cWin::closeForm()
{
    const auto ws = pw::refCast<layerdeck::qoWorkSpace>(frame_->WorkSpace());
    if (!ws || !ws->WorkArea()) return;
    auto host = pw::window::HostWindow::find(static_cast<pw::window::Handle>(ws->hWnd()));
    if (!host) return;
    auto form = host->topLevel();
    // Hiding takes effect at once and keeps the window; WM_CLOSE is posted, so it is handled only
    // after this mouse event has returned.
    if (hideOnClose_ != 0)
        form->hide();
    else
        form->postMessage(pw::window::WM_CLOSE);
}

}  // namespace pagewright
