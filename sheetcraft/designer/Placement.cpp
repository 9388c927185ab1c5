// Placement: the root's size around the page, the page centred in view
// mode, and the placed windows kept over their layers.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Variant.h"
#include "sheetcraft/model/Page.h"

#include <QRect>

#include <cmath>

namespace sheetcraft {

namespace {

constexpr int32_t kRootMargin = 300;
constexpr int32_t kScrollBarAllowance = 17;

// The root's size and the page layer's place, what sizing to the page may change.
QRect placementOf(const pw::Ref<layerdeck::qoLayer>& root, const pw::Ref<layerdeck::qoLayer>& page)
{
    if (!root || !page) return {};
    return {page->left(layerdeck::qoPosRtWorkSpace), page->Top(layerdeck::qoPosRtWorkSpace), root->Width(),
            root->Height()};
}

}  // namespace

void UI::SizeWorkSpaceToPage()
{
    if (!s_.workSpace || !s_.page || !s_.layer) return;
    const pw::Ref<IUIHost> host = Host();
    const bool view = s_.editMode == qoView;
    const int32_t margin = view && s_.isPreplay ? 0 : kRootMargin;
    const int32_t hw = host ? host->Width() : 0, hh = host ? host->Height() : 0;
    const int32_t pw_ = s_.page->Width(), ph = s_.page->Height();
    const int32_t w = pw_ + margin < hw ? hw : pw_ + margin;
    const int32_t h = ph + margin < hh ? hh : ph + margin;
    if (view) CenterPageLayer();
    s_.workSpace->Layer()->SetSize(w, h);
    RedrawLayers(s_.layer);
}

void UI::CenterPageLayer()
{
    const pw::Ref<IUIHost> host = Host();
    s_.alignment = qoUIStrAlignmentCenter;
    s_.lineAlignment = qoUIStrAlignmentCenter;
    const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace->WorkArea();
    int32_t width = host ? host->Width() : 0;
    if (area && area->MaxV() > area->MinV()) width -= kScrollBarAllowance;
    const double left = pw::roundHalfEven((double(width) - double(s_.page->Width())) / 2.0);
    s_.layer->Letleft(layerdeck::qoPosRtWorkSpace, static_cast<int32_t>(left));
    s_.layer->LetTop(layerdeck::qoPosRtWorkSpace, 0);
}

void UI::LayoutArea(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight)
{
    if (s_.workSpace) s_.workSpace->Layout(lLeft, lTop, lWidth, lHeight);
}

void UI::RepositionPlacedWindows()
{
    if (s_.editMode != qoView || !s_.workSpace) return;
    const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace->WorkArea();
    const int32_t leftPos = area ? area->LeftPos() : 0, topPos = area ? area->TopPos() : 0;
    for (std::vector<PlacedWindow>* list : {&s_.players, &s_.controlWrappers, &s_.animationControls}) {
        // The list may change under a Move; each entry is taken afresh.
        for (size_t i = 0; i < list->size(); ++i) {
            const PlacedWindow entry = (*list)[i];
            try {
                if (!entry.layer || !entry.move) continue;
                entry.move(entry.layer->left(layerdeck::qoPosRtWorkSpace) - leftPos,
                           entry.layer->Top(layerdeck::qoPosRtWorkSpace) - topPos, entry.layer->Width(),
                           entry.layer->Height());
            } catch (const pw::Error&) {
                // A window that is gone does not keep the others from moving.
            }
        }
    }
}

void UI::onWorkSpaceEvent(const QString& event)
{
    if (event == QLatin1String("Resize")) {
        const pw::Ref<UI> self(this);  // the area's and the work space's listeners run inside
        const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
        const pw::Ref<layerdeck::qoLayer> root = ws ? ws->Layer() : pw::Ref<layerdeck::qoLayer>();
        const QRect before = placementOf(root, s_.layer);
        SizeWorkSpaceToPage();
        if (!root) return;
        // Designed, the area scrolls over the whole root, as a load sizes it;
        // a new size lays the area out again.
        const pw::Ref<layerdeck::qoWorkArea> area = ws->WorkArea();
        const bool resized =
            s_.editMode != qoView && area && (area->MaxH() != root->Width() || area->MaxV() != root->Height());
        if (resized) area->SetSize(root->Width(), root->Height());
        // The work space laid the area out before it told us: a root or a
        // page layer changed here reaches the screen only with another layout.
        if (!resized && placementOf(root, s_.layer) != before) ws->Layout();
        RepositionPlacedWindows();
    } else if (event == QLatin1String("AfterAreaShift") || event == QLatin1String("EndScroll")) {
        RepositionPlacedWindows();
    }
}

}  // namespace sheetcraft
