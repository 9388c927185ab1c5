// The edits the work space reports (resize, drag, key move, alignment,
// same size, layer order) written back into the page objects and recorded
// as undo commands, and the values typed into the host's tool bar.

#include "sheetcraft/designer/UI.h"

#include "keelbase/core/modFuncs.h"
#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Error.h"
#include "sheetcraft/designer/UndoCommands.h"
#include "sheetcraft/model/Page.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sheetcraft {

namespace {

// Turns edits on the work space into changes of the page objects, undo commands and a refitted
// work area. Events come in through one handler, which writes the touched layers back to their
// objects, records a command when recording is on, and refits or redraws where needed. Typed
// positions and sizes take another way in: they are converted from millimetres to host pixels,
// checked against limits, and applied to the layers here before being recorded. The arrange calls
// only forward to the work space, whose events then reach the handler, so connectEditHandlers must
// have run for those edits to be written back.
constexpr int32_t kFitMargin = 300;
constexpr int32_t kPositionAllowance = 5;  // a position stays this far inside the page layer
// Both limits are compared with the converted pixel value, not with the millimetres typed. A
// resize reported by the work space is not held to them here.
constexpr int32_t kLargestTypedWidth = 3000;
constexpr int32_t kLargestTypedHeight = 10000;
constexpr int32_t kScaleMillimetres = 6;
constexpr int32_t kScalePixels = 3;
// These are compared for equality, not tested as bits, so Shift and Ctrl held together (3) count
// as neither.
constexpr int32_t kShiftMask = 1, kCtrlMask = 2;
// The four codes must stay consecutive, because the arrow test is a range check from left to down.
constexpr int32_t kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40;

// Order and length are kept; anything that is not an array gives an empty list instead of an
// error.
QStringList textsOf(const pw::Variant& array)
{
    QStringList out;
    if (!array.isArray()) return out;
    for (const pw::Variant& v : array.array().items()) out << v.toString();
    return out;
}

std::vector<int32_t> numbersOf(const pw::Variant& array)
{
    std::vector<int32_t> out;
    if (!array.isArray()) return out;
    for (const pw::Variant& v : array.array().items()) out.push_back(v.toLong());
    return out;
}

// Gives null when the argument holds no object, so the resize and layer-order branches test the
// layer before they ask for its GetInfo.
pw::Ref<layerdeck::qoLayer> layerArg(const pw::Variant& v)
{
    return v.isObject() ? pw::refCast<layerdeck::qoLayer>(v.toObject()) : nullptr;
}

// A typed text as whole millimetres: read leniently from its start, halves
// to the even neighbour; nothing for a number no 32-bit value holds.
std::optional<int32_t> typedMillimetres(const QString& text)
{
    try {
        // Halves go to the even side: 12.5 becomes 12 and 13.5 becomes 14.
        const double mm = pw::roundHalfEven(keelbase::modFuncs::leadingNumber(text));
        // The range is tested while the value is still a double, because casting a double outside
        // the int32_t range is undefined behaviour. Infinity and NaN are turned away here as well.
        if (!std::isfinite(mm) || mm < double(std::numeric_limits<int32_t>::min()) ||
            mm > double(std::numeric_limits<int32_t>::max()))
            return std::nullopt;
        return static_cast<int32_t>(mm);
    } catch (const pw::Error&) {
        return std::nullopt;
    }
}

// The host's pixels for a typed text, horizontally (X, width) or vertically.
std::optional<int32_t> typedPixels(IUIHost& host, const QString& text, bool horizontal)
{
    // Rounding to whole millimetres comes before scaling, so 10.4 and 10 give the same pixels.
    const std::optional<int32_t> mm = typedMillimetres(text);
    if (!mm) return std::nullopt;
    try {
        return horizontal ? host.ScaleX(*mm, kScaleMillimetres, kScalePixels)
                          : host.ScaleY(*mm, kScaleMillimetres, kScalePixels);
    } catch (const pw::Error&) {
        // A failing host conversion ends the same way as unreadable text, so the callers have one
        // kind of refusal to handle.
        return std::nullopt;
    }
}

}  // namespace

// A nonzero cookie means connected. A second call then does nothing, which keeps one edit from
// being recorded twice. The handler captures a plain pointer to this UI, so the connection must be
// dropped before the UI goes away.
void UI::connectEditHandlers()
{
    if (editCookie_ || !s_.workSpace) return;
    editCookie_ = s_.workSpace->eventSource().connect(
        [this](const QString& event, pw::Args& args) { onEditEvent(event, args); });
}

// Call it while s_.workSpace is still the one that was connected, since the cookie belongs to its
// event source. The cookie is cleared even without a work space, so a later connect can start
// afresh.
void UI::disconnectEditHandlers()
{
    if (editCookie_ && s_.workSpace) s_.workSpace->eventSource().disconnect(editCookie_);
    editCookie_ = 0;
}

// Each branch checks the argument count before reading, so an event with too few arguments is
// ignored. The "Before" key event is answered by writing into args; the "After" events report
// changes already made to the layers.
void UI::onEditEvent(const QString& event, pw::Args& args)
{
    // Every change of the selection or its marks raises one of these.
    if (event == QLatin1String("AfterSelChange") || event == QLatin1String("AfterFirstSelChange") ||
        event == QLatin1String("BeforeSelChange"))
        selectionLevelInfo_.reset();
    // The cached selection level has been dropped by now even when there is no work space or page
    // layer, so it cannot outlive its selection.
    if (!s_.workSpace || !s_.layer) return;
    const pw::Ref<UI> self(this);  // a command may hold the last reference after a drop
    if (event == QLatin1String("AfterUserSize") && args.size() >= 7) {
        // A resize that changed nothing (reported with six zeros, or with
        // equal sizes) records nothing: a command of six zeros would size
        // the layer to nothing on undo.
        const bool changed = args[1].toLong() != args[3].toLong() || args[2].toLong() != args[4].toLong() ||
                             args[5].toLong() != 0 || args[6].toLong() != 0;
        if (!changed) return;
        const pw::Ref<layerdeck::qoLayer> layer = layerArg(args[0]);
        WriteBackLayer(layer);
        if (recordsCommands() && layer) {
            // The event's arguments already stand in the command's order: width and height before,
            // width and height after, then two more values, for which ResolveSetWH passes zeros.
            auto command = pw::makeRef<pRDUserSize>();
            command->Init(self, layer->GetInfo(3), args[1].toLong(), args[2].toLong(), args[3].toLong(),
                          args[4].toLong(), args[5].toLong(), args[6].toLong());
            addCommand(command);
        }
        // This returns at once unless the page layer is the first selected, so resizing an
        // ordinary object leaves the page size alone.
        FitWorkAreaToPageLayer(true);
        RedrawLayers({});
        // The new drawing shows at once, not at the next layout.
        s_.workSpace->Layout();
        if (SelectionLevel().size() == 1) RecalToolFlags();
    } else if (event == QLatin1String("AfterDrag") && args.size() >= 3) {
        if (args[0].toLong() != 1) moveRoutine(args[1].toLong(), args[2].toLong());
    } else if (event == QLatin1String("BeforeOffsetLysByKeyDown") && args.size() >= 5) {
        if (s_.editMode == qoView) return;
        const pw::Ref<layerdeck::qoLayer> first = s_.workSpace->FirstSelect();
        const int32_t key = args[0].toLong(), shift = args[1].toLong();
        const bool arrow = key >= kKeyLeft && key <= kKeyDown;
        // Setting the last argument refuses the move. That covers an empty selection, the root and
        // the page layer, other keys, and an arrow without exactly one of Shift or Ctrl.
        if (!first || first == s_.workSpace->Layer() || first == s_.layer || !arrow ||
            (shift != kShiftMask && shift != kCtrlMask)) {
            args[4] = pw::Variant(true);
            return;
        }
        // Shift moves by 10 and Ctrl by 1. Shift with the left arrow puts -10 into args[2] and
        // leaves args[3] as it came; up is negative because vertical positions grow downwards.
        const int32_t step = shift == kShiftMask ? 10 : 1;
        if (key == kKeyLeft) args[2] = pw::Variant(-step);
        if (key == kKeyRight) args[2] = pw::Variant(step);
        if (key == kKeyUp) args[3] = pw::Variant(-step);
        if (key == kKeyDown) args[3] = pw::Variant(step);
    } else if (event == QLatin1String("AfterOffsetLysByKeyDown") && args.size() >= 4) {
        moveRoutine(args[2].toLong(), args[3].toLong());
    } else if (event == QLatin1String("AfterAlign") && args.size() >= 4) {
        const std::vector<pw::Ref<layerdeck::qoLayer>> level = SelectionLevel();
        for (const pw::Ref<layerdeck::qoLayer>& layer : level) WriteBackLayer(layer);
        if (recordsCommands()) {
            auto command = pw::makeRef<pRDUserAlign>();
            command->Init(self, s_.workSpace->FirstSelectParent()->Children()->SelectedLayers()->GetNamesList(true, ","),
                          args[0].toLong(), textsOf(args[1]), numbersOf(args[2]), numbersOf(args[3]));
            addCommand(command);
        }
        // Aligning the page layer itself moves it, so the work area is fitted again; false leaves
        // the page's stored size untouched.
        if (s_.workSpace->FirstSelect() == s_.layer) {
            FitWorkAreaToPageLayer(false);
            RedrawLayers({});
            s_.workSpace->Layout();
        }
    } else if (event == QLatin1String("AfterAdjustSameSize") && args.size() >= 6) {
        for (const pw::Ref<layerdeck::qoLayer>& layer : SelectionLevel()) WriteBackLayer(layer);
        if (recordsCommands()) {
            auto command = pw::makeRef<pRDUserAdjustSameSize>();
            command->Init(self, s_.workSpace->FirstSelectParent()->Children()->SelectedLayers()->GetNamesList(true, ","),
                          args[0].toLong(), textsOf(args[1]), numbersOf(args[2]), numbersOf(args[3]),
                          numbersOf(args[4]), numbersOf(args[5]));
            addCommand(command);
        }
        // Unlike an align, a change of size is redrawn whichever layer is selected.
        RedrawLayers({});
        s_.workSpace->Layout();
    } else if (event == QLatin1String("AfterBringTo") && args.size() >= 3) {
        // A change of layer order is only recorded here; no object is written back, so without
        // recording there is nothing to do.
        if (!recordsCommands()) return;
        const pw::Ref<layerdeck::qoLayer> parent = s_.workSpace->FirstSelectParent();
        auto command = pw::makeRef<pRDBringTo>();
        command->Init(self, parent ? parent->Children()->SelectedLayers()->GetNamesList(true, ",") : QString(),
                      args[0].toBool(), args[1].toString(), args[2].toString());
        addCommand(command);
    } else if (event == QLatin1String("AfterBringTo2") && args.size() >= 3) {
        if (!recordsCommands()) return;
        // This event names a single layer, so the command gets that layer's own info and not the
        // list of selected names.
        const pw::Ref<layerdeck::qoLayer> layer = layerArg(args[0]);
        if (!layer) return;
        auto command = pw::makeRef<pRDBringTo2>();
        command->Init(self, layer->GetInfo(3), args[1].toLong(), args[2].toLong());
        addCommand(command);
    }
}

// Finishes a move the work space has already made: it writes the layers back and records the
// offset, but shifts nothing itself. Drags and key moves both end here. A zero offset leaves
// early, so it adds no empty undo step.
void UI::moveRoutine(int32_t lOffsetX, int32_t lOffsetY)
{
    if (lOffsetX == 0 && lOffsetY == 0) return;
    const std::vector<pw::Ref<layerdeck::qoLayer>> level = SelectionLevel();
    for (const pw::Ref<layerdeck::qoLayer>& layer : level) WriteBackLayer(layer);
    if (recordsCommands()) {
        const pw::Ref<layerdeck::qoLayer> parent = s_.workSpace->FirstSelectParent();
        auto command = pw::makeRef<pRDUserDrag>();
        command->Init(pw::Ref<UI>(this),
                      parent ? parent->Children()->SelectedLayers()->GetNamesList(true, ",") : QString(), lOffsetX,
                      lOffsetY);
        addCommand(command);
    }
    if (s_.workSpace->FirstSelect() == s_.layer) {
        FitWorkAreaToPageLayer(false);
        RedrawLayers({});
        s_.workSpace->Layout();
    }
    RecalToolFlags();
}

void UI::FitWorkAreaToPageLayer(bool bSizing)
{
    if (!s_.workSpace || !s_.layer || s_.workSpace->FirstSelect() != s_.layer) return;
    const pw::Ref<IUIHost> host = Host();
    const int32_t hw = host ? host->Width() : 0, hh = host ? host->Height() : 0;
    // The far edge of the page layer plus the margin, but never less than the host. A layer 800
    // wide at left 100 needs 1200; a host 1000 wide leaves that at 1200, and one 1500 wide raises
    // it to 1500.
    const int32_t w = std::max(s_.layer->Width() + s_.layer->left(layerdeck::qoPosRtWorkSpace) + kFitMargin, hw);
    const int32_t h = std::max(s_.layer->Height() + s_.layer->Top(layerdeck::qoPosRtWorkSpace) + kFitMargin, hh);
    // The page must take the new size before SetSize below, whose notice reads the page.
    if (bSizing && s_.page) {
        s_.page->LetWidth(s_.layer->Width());
        s_.page->LetHeight(s_.layer->Height());
    }
    // The work area's resize notice sizes the root from the page again:
    // the root is sized last.
    if (const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace->WorkArea()) area->SetSize(w, h);
    const pw::Ref<layerdeck::qoLayer> root = s_.workSpace->Layer();
    root->LetWidth(w);
    root->LetHeight(h);
}

// Shifts every layer of the selection level by the difference between the two typed values, along
// one axis. If the host turns the old text into 38 pixels and the new one into 57, each layer
// moves by 19. On a refusal nothing has been moved or recorded.
bool UI::ResolveSetPos(const QString& sOldValue, const QString& sNewvalue, bool bIsSetX)
{
    const pw::Ref<IUIHost> host = Host();
    if (!host || !s_.workSpace || !s_.layer) return false;
    const std::optional<int32_t> oldPx = typedPixels(*host, sOldValue, bIsSetX);
    const std::optional<int32_t> newPx = typedPixels(*host, sNewvalue, bIsSetX);
    if (!oldPx || !newPx || *newPx < 0) return false;
    // On a page layer 800 pixels wide the largest accepted left position is 795.
    const int32_t limit = (bIsSetX ? s_.layer->Width() : s_.layer->Height()) - kPositionAllowance;
    if (*newPx > limit) return false;
    // Only the new value is known to be non-negative. A large negative old value could push the
    // difference past 32 bits, so it is formed in 64 and checked.
    const int64_t delta64 = int64_t(*newPx) - int64_t(*oldPx);
    if (delta64 < std::numeric_limits<int32_t>::min() || delta64 > std::numeric_limits<int32_t>::max()) return false;
    const auto delta = static_cast<int32_t>(delta64);
    const pw::Ref<UI> self(this);
    QStringList names;
    for (const pw::Ref<layerdeck::qoLayer>& layer : SelectionLevel()) {
        layer->OffsetRgn(bIsSetX ? delta : 0, bIsSetX ? 0 : delta);
        WriteBackLayer(layer);
        names << layer->Name();
    }
    if (s_.unDoReDoList) {
        auto command = pw::makeRef<pRDUserDrag>();
        command->Init(self, names.join(u','), bIsSetX ? delta : 0, bIsSetX ? 0 : delta);
        addCommand(command);
    }
    RedrawLayers({});
    s_.workSpace->Layout();
    return true;
}

// Sizes only the first selected layer. The old text has to be readable for the edit to go ahead,
// but the undo sizes are taken from the layer itself.
bool UI::ResolveSetWH(const QString& sOldValue, const QString& sNewvalue, bool bIsSetWidth)
{
    const pw::Ref<IUIHost> host = Host();
    if (!host || !s_.workSpace || !s_.layer) return false;
    const std::optional<int32_t> oldPx = typedPixels(*host, sOldValue, bIsSetWidth);
    const std::optional<int32_t> newPx = typedPixels(*host, sNewvalue, bIsSetWidth);
    if (!oldPx || !newPx || *newPx < 0) return false;
    if (*newPx > (bIsSetWidth ? kLargestTypedWidth : kLargestTypedHeight)) return false;
    const pw::Ref<layerdeck::qoLayer> layer = s_.workSpace->FirstSelect();
    if (!layer) return false;
    const pw::Ref<UI> self(this);
    const int32_t oldW = layer->Width(), oldH = layer->Height();
    if (bIsSetWidth)
        layer->LetWidth(*newPx);
    else
        layer->LetHeight(*newPx);
    layer->AssembleHandles(false);
    WriteBackLayer(layer);
    if (s_.unDoReDoList) {
        auto command = pw::makeRef<pRDUserSize>();
        // The new size is read back from the layer, so the command holds what the layer really
        // took. Both dimensions are stored although one was typed.
        command->Init(self, layer->GetInfo(3), oldW, oldH, layer->Width(), layer->Height(), 0, 0);
        addCommand(command);
    }
    if (layer == s_.layer) FitWorkAreaToPageLayer(true);
    RedrawLayers({});
    s_.workSpace->Layout();
    return true;
}

// The forwards: the work space does the work and its After events record.
#define PW_FORWARD_ARRANGE(Name)                                                                                      \
    int32_t UI::Name(bool bLayout)                                                                                    \
    {                                                                                                                 \
        const pw::Ref<UI> self(this);                                                                                 \
        return s_.workSpace ? s_.workSpace->Name(bLayout) : 0;                                                        \
    }
// Each expansion holds a reference to the UI through the call, because events raised on the way
// can run handlers that release it. Without a work space the result is 0.
PW_FORWARD_ARRANGE(AlignToLeft)
PW_FORWARD_ARRANGE(AlignToHCenter)
PW_FORWARD_ARRANGE(AlignToRight)
PW_FORWARD_ARRANGE(AlignToTop)
PW_FORWARD_ARRANGE(AlignToVCenter)
PW_FORWARD_ARRANGE(AlignToBottom)
PW_FORWARD_ARRANGE(AlignToGrid)
PW_FORWARD_ARRANGE(AdjustSameSizeH)
PW_FORWARD_ARRANGE(AdjustSameSizeV)
PW_FORWARD_ARRANGE(AdjustSameSizeHV)
#undef PW_FORWARD_ARRANGE

int32_t UI::AdjustCenter(bool bV, bool bLayout)
{
    const pw::Ref<UI> self(this);
    return s_.workSpace ? s_.workSpace->AdjustCenter(bV, bLayout) : 0;
}

int32_t UI::AdjustCenterSpace(bool bV, bool bLayout)
{
    const pw::Ref<UI> self(this);
    return s_.workSpace ? s_.workSpace->AdjustCenterSpace(bV, bLayout) : 0;
}

bool UI::BringToBack(bool bLayout)
{
    // The reference is needed for the same reason as in the arrange calls; false is also the
    // answer when there is no work space.
    const pw::Ref<UI> self(this);
    return s_.workSpace && s_.workSpace->BringToBack(bLayout);
}

bool UI::BringToFront(bool bLayout)
{
    const pw::Ref<UI> self(this);
    return s_.workSpace && s_.workSpace->BringToFront(bLayout);
}

bool UI::BringToBack2(const LayerRef& oLy, int32_t lCount, bool bLayout)
{
    const pw::Ref<UI> self(this);
    return s_.workSpace && s_.workSpace->BringToBack2(oLy, lCount, bLayout);
}

bool UI::BringToFront2(const LayerRef& oLy, int32_t lCount, bool bLayout)
{
    const pw::Ref<UI> self(this);
    return s_.workSpace && s_.workSpace->BringToFront2(oLy, lCount, bLayout);
}

}  // namespace sheetcraft
