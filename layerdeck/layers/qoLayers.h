#pragma once
// An ordered list of layers in drawing order: position 0 is drawn first
// (bottom), the last position on top. Every layer keeps its children and its
// size handles in one; such a list knows its owning layer (weakly) and keeps
// each layer's Index equal to its position. A list also carries the selected
// layers of its level (SelectedLayers), which a clone shares.
//
// Public look-ups take a key: a 32-bit or 16-bit integer is a position, a
// text is a name compared case-insensitively by a fixed Unicode comparison
// (QString::compare with Qt::CaseInsensitive, as the core's keyed lists
// compare, never the user's locale), first match winning; any other key
// finds nothing. Names need not be unique, so the library's own members that
// mean one layer take the layer object itself (positionOf, removeLayer,
// removeLayerItem, moveLayerTo).

#include "layerdeck/Api.h"
#include "layerdeck/layers/qoLayer.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace layerdeck {

using LayerList = std::vector<pw::Ref<qoLayer>>;

class LAYERDECK_API qoLayers : public virtual pw::Object {
public:
    qoLayers() = default;
    // A list of the layer's children or handles.
    explicit qoLayers(qoLayer& owner);

    pw::Ref<qoLayer> Item(const pw::Variant& Index) const;
    void Remove(const pw::Variant& Index);
    void RemoveAt(int32_t Index) { Remove(Index); }
    void Clear();
    int32_t Count() const { return int32_t(items_.size()); }
    bool Contains(const pw::Variant& Index) const { return keyPosition(Index) >= 0; }
    int32_t IndexOf(const pw::Variant& Index) const { return keyPosition(Index); }
    pw::Ref<qoLayers> SelectedLayers();
    // The first layer of the name here or below, depth first in drawing order.
    pw::Ref<qoLayer> FindLayer(const QString& sName) const;
    // The layers named in sLys (","-separated) first, in that order, then the
    // others in their order. Each name claims at most one layer: the first of
    // that name that no earlier name claimed; names claiming none are
    // skipped. No text can double or drop a layer.
    void ReOrder(const QString& sLys);
    // Names (or GetInfo texts) joined by sDelimiter (default ",").
    QString GetNamesList(const pw::Variant& bWithFullInfo = pw::Variant::missing(),
                         const pw::Variant& sDelimiter = pw::Variant::missing()) const;
    // A 0-based array of the layers; never sized for an empty list.
    pw::Array ToArray() const;
    // Takes over r's layers and shares its selected-layers list.
    void Rebirth(const pw::Ref<qoLayers>& r);
    // A list of no layer with the same layers and the same selected-layers list.
    pw::Ref<qoLayers> Clone() const;

    // Library-internal.
    // Appends; a given position is stored in the layer's IndexValue.
    void AddItem(const pw::Ref<qoLayer>& layer, const pw::Variant& position = pw::Variant::missing());
    // Moves one layer and renumbers the positions in between; out of range
    // changes nothing.
    void MoveItem(int32_t from, int32_t to);
    // The whole order from two lists (first ones first when firstFirst);
    // changes nothing unless together they hold every layer exactly once.
    bool Rearrange(const LayerList& first, const LayerList& second, bool firstFirst);
    // Rearrange from two ","-separated name lists; each name claims as in ReOrder.
    bool RearrangeByNames(const QString& first, const QString& second, bool firstFirst);
    // Removes the layer for the key without renumbering.
    void RemoveItem(const pw::Variant& key);
    // By identity: the layer's position or -1; removal with and without
    // renumbering; moving it to a position. Each answers whether it acted.
    int32_t positionOf(const qoLayer* layer) const;
    bool removeLayer(const qoLayer* layer);
    bool removeLayerItem(const qoLayer* layer);
    bool moveLayerTo(const qoLayer* layer, int32_t position);
    // The layers, for walks that call out: a copy, so a change made meanwhile
    // cannot free what the walk reads.
    LayerList snapshot() const { return items_; }
    const LayerList& items() const { return items_; }
    pw::Ref<qoLayer> owner() const { return owner_.lock(); }

    const pw::MemberTable* memberTable() const override;

private:
    int32_t keyPosition(const pw::Variant& key) const;
    void removeAt(int32_t position, bool renumber);
    // Gives each layer from `from` to `to` its position as Index, in lists
    // that hold positions (those of a layer).
    void renumber(int32_t from, int32_t to);
    // The layers the names claim, in name order, each at most once.
    LayerList claim(const QStringList& names) const;

    LayerList items_;
    pw::Ref<qoLayers> selected_;
    pw::WeakRef<qoLayer> owner_;
    bool holdsPositions_ = false;
};

// Names of layers are compared by one fixed, locale-free rule.
LAYERDECK_API bool sameLayerName(const QString& a, const QString& b);

}  // namespace layerdeck
