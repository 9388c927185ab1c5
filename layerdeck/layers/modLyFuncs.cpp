#include "layerdeck/layers/modLyFuncs.h"

#include "layerdeck/layers/qoLayer.h"
#include "layerdeck/layers/qoLayers.h"

namespace layerdeck::modLyFuncs {

namespace {
class Counter {
public:
    Counter(const qoLayer& target, bool stopAtFirst, bool animationOnly)
        : area_(target.Rect()), stopAtFirst_(stopAtFirst), animationOnly_(animationOnly)
    {
    }

    // Counts the siblings after `layer` in its parent's list, each that
    // counts with its descendants; true when the walk is to stop. The lists
    // are read in place: counting calls nothing that changes them, and a
    // copy per layer made the search of a page's layers quadratic in
    // reference counts.
    bool laterSiblingsOf(const qoLayer& layer, qoLayer& parent)
    {
        const pw::Ref<qoLayers> list = parent.Children();
        const LayerList& siblings = list->items();
        const int32_t at = list->positionOf(&layer);
        if (at < 0) return false;
        for (size_t i = size_t(at) + 1; i < siblings.size(); ++i) {
            if (!counts(*siblings[i])) continue;
            ++count;
            if (stopAtFirst_) return true;
            descendantsOf(*siblings[i]);
        }
        return false;
    }

    int32_t count = 0;

private:
    bool counts(const qoLayer& q) const
    {
        return q.Visible() && q.IsIntersectWith3(area_) && (!animationOnly_ || q.IsAnimationLayer());
    }
    // Inside a subtree the walk never stops early.
    void descendantsOf(qoLayer& layer)
    {
        const pw::Ref<qoLayers> list = layer.Children();
        for (const auto& child : list->items())
            if (counts(*child)) {
                ++count;
                descendantsOf(*child);
            }
    }

    paintwell::RECT area_;
    bool stopAtFirst_;
    bool animationOnly_;
};
}  // namespace

int32_t CountLayersAbove(const qoLayer& L, bool stopAtFirst, bool animationOnly)
{
    Counter counter(L, stopAtFirst, animationOnly);
    pw::Ref<qoLayer> parent = L.Parent();
    if (!parent || counter.laterSiblingsOf(L, *parent)) return counter.count;
    for (pw::Ref<qoLayer> a = parent, up = a->Parent(); up; a = up, up = a->Parent())
        if (counter.laterSiblingsOf(*a, *up)) break;
    return counter.count;
}

}  // namespace layerdeck::modLyFuncs
