// The arranging commands: alignment, grid, centring, spacing and same size.
// Their events carry exactly what changed, so that the page designer can
// undo them from the event alone.

#include "layerdeck/workspace/qoWorkSpace.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/Variant.h"

#include <algorithm>

namespace layerdeck {

namespace {

using VariantList = std::vector<pw::Variant>;

pw::Variant arrangeArray(const VariantList& items, uint16_t type)
{
    return pw::Variant(pw::Array::fromList(items, type));
}

// Half a pixel goes to the even neighbour.
int32_t evenRounded(double value) { return static_cast<int32_t>(pw::roundHalfEven(value)); }

}  // namespace

int32_t qoWorkSpace::LayerCentre(const pw::Ref<qoLayer>& oLy, bool bV)
{
    const paintwell::RECT r = oLy->Rect();
    const int32_t pos = bV ? r.Top : r.Left, size = bV ? r.Bottom - r.Top : r.Right - r.Left;
    return pos + (size % 2 == 0 ? size / 2 : (size + 1) / 2);
}

int32_t qoWorkSpace::Compare(pw::Variant& x, pw::Variant& y)
{
    auto key = [this](const pw::Variant& v) -> int32_t {
        const pw::Ref<qoLayer> layer = pw::refCast<qoLayer>(v.toObject());
        if (!layer) return 0;
        switch (s_.sortKey) {
        case 0: return LayerCentre(layer, true);
        case 1: return LayerCentre(layer, false);
        case 2: return layer->Index();
        default: return 0;
        }
    };
    const int32_t a = key(x), b = key(y);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t qoWorkSpace::reportAlign(const VariantList& names, const VariantList& xs, const VariantList& ys, bool bLayout)
{
    const auto count = int32_t(names.size());
    if (count == 0) return 0;
    pw::Ref<qoWorkSpace> keep(this);
    if (bLayout) LayoutArea();
    pw::Args args{pw::Variant(count), arrangeArray(names, pw::vt::String), arrangeArray(xs, pw::vt::Long),
                  arrangeArray(ys, pw::vt::Long)};
    raise("AfterAlign", args);
    return count;
}

int32_t qoWorkSpace::AlignSelected(int32_t kind, bool bLayout)
{
    const pw::Ref<qoLayer> first = s_.firstSelect, level = s_.firstSelectParent;
    if (!first || !level) return 0;
    const paintwell::RECT ref = first->Rect();
    VariantList names, xs, ys;
    for (const auto& layer : level->Children()->SelectedLayers()->snapshot()) {
        if (layer == first) continue;
        const paintwell::RECT r = layer->Rect();
        int32_t d = 0;
        switch (kind) {
        case 0: d = ref.Left - r.Left; break;
        case 1: d = evenRounded((ref.Right - ref.Left) / 2.0 + ref.Left - ((r.Right - r.Left) / 2.0 + r.Left)); break;
        case 2: d = ref.Right - r.Right; break;
        case 3: d = ref.Top - r.Top; break;
        case 4: d = evenRounded((ref.Bottom - ref.Top) / 2.0 + ref.Top - ((r.Bottom - r.Top) / 2.0 + r.Top)); break;
        case 5: d = ref.Bottom - r.Bottom; break;
        default: return 0;
        }
        if (d == 0) continue;
        const bool across = kind <= 2;
        layer->OffsetRgn(across ? d : 0, across ? 0 : d);
        names.emplace_back(layer->Name());
        xs.emplace_back(across ? d : 0);
        ys.emplace_back(across ? 0 : d);
    }
    return reportAlign(names, xs, ys, bLayout);
}

int32_t qoWorkSpace::AlignToGrid(bool bLayout)
{
    const pw::Ref<qoLayer> level = s_.firstSelectParent;
    const int32_t g = s_.gridWidth;
    if (!s_.firstSelect || !level || g <= 0) return 0;
    const paintwell::RECT p = level->Rect();
    VariantList names, xs, ys;
    for (const auto& layer : level->Children()->SelectedLayers()->snapshot()) {
        const paintwell::RECT r = layer->Rect();
        const int32_t rx = r.Left - p.Left, ry = r.Top - p.Top;
        // Integer division truncates toward zero, as the grid asks.
        const int32_t sx = rx / g * g - rx, sy = ry / g * g - ry;
        if (sx == 0 || sy == 0) continue;
        layer->OffsetRgn(sx, sy);
        names.emplace_back(layer->Name());
        xs.emplace_back(sx);
        ys.emplace_back(sy);
    }
    return reportAlign(names, xs, ys, bLayout);
}

int32_t qoWorkSpace::AdjustCenter(bool bV, bool bLayout)
{
    const pw::Ref<qoLayer> level = s_.firstSelectParent;
    if (!s_.firstSelect || !level) return 0;
    const int32_t target = LayerCentre(level, bV);
    VariantList names, xs, ys;
    for (const auto& layer : level->Children()->SelectedLayers()->snapshot()) {
        const int32_t d = target - LayerCentre(layer, bV);
        if (d == 0) continue;
        layer->OffsetRgn(bV ? 0 : d, bV ? d : 0);
        names.emplace_back(layer->Name());
        xs.emplace_back(bV ? 0 : d);
        ys.emplace_back(bV ? d : 0);
    }
    return reportAlign(names, xs, ys, bLayout);
}

int32_t qoWorkSpace::AdjustCenterSpace(bool bV, bool bLayout)
{
    const pw::Ref<qoLayer> level = s_.firstSelectParent;
    if (!s_.firstSelect || !level) return 0;
    LayerList sorted = level->Children()->SelectedLayers()->snapshot();
    const auto n = int32_t(sorted.size());
    if (n <= 2) return 0;
    s_.sortKey = bV ? 0 : 1;
    // Stable: layers with equal centres keep their selected order.
    std::stable_sort(sorted.begin(), sorted.end(), [this](const pw::Ref<qoLayer>& a, const pw::Ref<qoLayer>& b) {
        pw::Variant x(a), y(b);
        return Compare(x, y) < 0;
    });
    std::vector<int32_t> centres;
    for (const auto& layer : sorted) centres.push_back(LayerCentre(layer, bV));
    const int32_t lo = *std::min_element(centres.begin(), centres.end());
    const int32_t hi = *std::max_element(centres.begin(), centres.end());
    if (lo == hi) return 0;
    const int32_t step = evenRounded(double(hi - lo - 1) / double(n - 1));
    VariantList names, xs, ys;
    int32_t t = lo;
    for (int32_t k = 1; k < n; ++k) {
        t += step;
        const int32_t d = t - centres[size_t(k)];
        if (d == 0) continue;
        const pw::Ref<qoLayer>& layer = sorted[size_t(k)];
        layer->OffsetRgn(bV ? 0 : d, bV ? d : 0);
        names.emplace_back(layer->Name());
        xs.emplace_back(bV ? 0 : d);
        ys.emplace_back(bV ? d : 0);
    }
    return reportAlign(names, xs, ys, bLayout);
}

int32_t qoWorkSpace::adjustSameSize(bool width, bool height, bool bLayout)
{
    pw::Ref<qoWorkSpace> keep(this);  // a layer's drawer is called
    const pw::Ref<qoLayer> first = s_.firstSelect, level = s_.firstSelectParent;
    if (!first || !level) return 0;
    const int32_t refW = first->Rect().Right - first->Rect().Left, refH = first->Rect().Bottom - first->Rect().Top;
    VariantList names, oldWs, oldHs, newWs, newHs;
    for (const auto& layer : level->Children()->SelectedLayers()->snapshot()) {
        if (layer == first) continue;
        paintwell::RECT r = layer->Rect();
        const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top;
        const int32_t nw = width ? refW : w, nh = height ? refH : h;
        if (nw == w && nh == h) continue;
        names.emplace_back(layer->Name());
        oldWs.emplace_back(w);
        oldHs.emplace_back(h);
        newWs.emplace_back(nw);
        newHs.emplace_back(nh);
        r.Right = r.Left + nw;
        r.Bottom = r.Top + nh;
        layer->LetRect(r);
        rebuildHandles(layer);
        if (layer->HasDc()) layer->Draw();
    }
    const auto count = int32_t(names.size());
    if (count == 0) return 0;
    if (bLayout) LayoutArea();
    pw::Args args{pw::Variant(count),
                  arrangeArray(names, pw::vt::String),
                  arrangeArray(oldWs, pw::vt::Long),
                  arrangeArray(oldHs, pw::vt::Long),
                  arrangeArray(newWs, pw::vt::Long),
                  arrangeArray(newHs, pw::vt::Long)};
    raise("AfterAdjustSameSize", args);
    return count;
}

}  // namespace layerdeck
