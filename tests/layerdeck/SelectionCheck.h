#pragma once
// The work space's three selection invariants, checked over its whole tree:
// every selected layer is a child of FirstSelectParent and stands once in
// its selected list; FirstSelect is one of them and the only layer with the
// first mark (none exactly when nothing is selected); an inner selection is
// one layer with all three marks, alone in FirstSelect's list, inside it.

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"

#include <algorithm>
#include <string>
#include <vector>

namespace layerdecktest {

inline void collectLayers(const pw::Ref<layerdeck::qoLayer>& layer, std::vector<pw::Ref<layerdeck::qoLayer>>& out)
{
    for (const auto& child : layer->Children()->items()) {
        out.push_back(child);
        collectLayers(child, out);
    }
}

// Empty when the invariants hold, else what is broken.
inline std::string selectionFault(const layerdeck::qoWorkSpace& ws)
{
    using layerdeck::qoLayer;
    std::vector<pw::Ref<qoLayer>> layers;
    if (ws.Layer()) collectLayers(ws.Layer(), layers);
    const pw::Ref<qoLayer> first = ws.FirstSelect(), level = ws.FirstSelectParent(),
                           inner = ws.FirstSelectedInCombination();
    auto name = [](const pw::Ref<qoLayer>& l) { return l->Name().toStdString(); };
    if (!first) {
        for (const auto& l : layers) {
            if (l->SelectedFlag()) return "selected without a first-selected layer: " + name(l);
            if (l->FirstSelectedFlag()) return "a first mark without FirstSelect: " + name(l);
        }
        return inner ? "an inner selection without FirstSelect" : "";
    }
    if (!level) return "no level";
    const auto list = level->Children()->SelectedLayers();
    for (const auto& l : list->items()) {
        if (std::count(list->items().begin(), list->items().end(), l) != 1) return "listed twice: " + name(l);
        if (l->standingParent() != level) return "listed but not a child of the level: " + name(l);
    }
    for (const auto& l : layers) {
        if (l == inner) continue;
        const bool listed = list->positionOf(l.get()) >= 0;
        if (l->SelectedFlag() != listed) return "list and marks differ at " + name(l);
        if (l->FirstSelectedFlag() != (l == first)) return "first mark at " + name(l);
    }
    if (!first->SelectedFlag()) return "FirstSelect not selected";
    if (inner) {
        const auto innerList = first->Children()->SelectedLayers();
        if (!first->IsCombinationContainer() || innerList->Count() != 1 || innerList->items().front() != inner ||
            inner->SelectMark() != 7 || layerdeck::qoWorkSpace::ChildOfAncestor(inner, first) == nullptr)
            return "inner selection";
    } else if (first->Children()->SelectedLayers()->Count() != 0) {
        return "an inner list without FirstSelectedInCombination";
    }
    return "";
}

}  // namespace layerdecktest
