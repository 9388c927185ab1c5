/*
 * Keeps layers in order and turns keys, names and layer objects into positions, on which the
 * removing and moving members act. Reordering the whole list builds the new order aside, puts it
 * in place in one step and then renumbers. Renumbering writes to the layers only in a list made
 * for an owner. AddItem, RemoveItem and removeLayerItem do not renumber, so their callers must
 * keep Index right. The list of selected layers is made on first request and is shared with
 * clones.
 */
#include "layerdeck/layers/qoLayers.h"

#include "layerdeck/layers/Global.h"
#include "layerdeck/layers/pArrFuncs.h"
#include "layerdeck/layers/qoLayer.h"
#include "platform/ClassRegistry.h"

#include <QStringList>

#include <algorithm>
#include <unordered_set>

namespace layerdeck {

namespace {
// A list made through the registry uses the default constructor, so it has no owner and never
// writes a layer's Index.
const pw::ClassRegistration layersClass{kLibraryName, "qoLayers",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<qoLayers>()); }};

// Splitting an empty text would give one empty name; the callers rely on getting an empty list
// instead.
QStringList namesOf(const QString& list) { return list.isEmpty() ? QStringList() : list.split(','); }
}  // namespace

bool sameLayerName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Clone and Rebirth copy neither the owner nor the flag, so reordering a clone leaves the Index of
// the shared layers alone.
qoLayers::qoLayers(qoLayer& owner) : owner_(&owner), holdsPositions_(true) {}

// The type of the key decides: the text "2" is looked up as a name, never as a position. A
// position outside the list gives -1, as does a name not found.
int32_t qoLayers::keyPosition(const pw::Variant& key) const
{
    if (key.type() == pw::vt::Long || key.type() == pw::vt::Integer) {
        const int32_t at = key.toLong();
        return at >= 0 && at < Count() ? at : -1;
    }
    if (key.isString()) {
        const QString name = key.toString();
        return arr::indexOf(items_, [&](const pw::Ref<qoLayer>& l) { return sameLayerName(l->Name(), name); });
    }
    return -1;
}

int32_t qoLayers::positionOf(const qoLayer* layer) const
{
    return arr::indexOf(items_, [&](const pw::Ref<qoLayer>& l) { return l.get() == layer; });
}

pw::Ref<qoLayer> qoLayers::Item(const pw::Variant& Index) const
{
    const int32_t at = keyPosition(Index);
    return at < 0 ? pw::Ref<qoLayer>() : items_[size_t(at)];
}

void qoLayers::renumber(int32_t from, int32_t to)
{
    if (!holdsPositions_) return;
    // Both ends are clamped, so callers may pass an empty range. Removing the last of five layers
    // asks for 4 to 3 and changes nothing.
    for (int32_t i = std::max(from, 0); i <= to && i < Count(); ++i) items_[size_t(i)]->IndexValue(i);
}

// The position is not checked here; callers pass only one they have just found.
void qoLayers::removeAt(int32_t position, bool renumberAfter)
{
    // The layer may end with its removal: it goes after the list is whole.
    pw::Ref<qoLayer> removed = items_[size_t(position)];
    arr::remove(items_, position);
    if (renumberAfter) renumber(position, Count() - 1);
}

void qoLayers::Remove(const pw::Variant& Index)
{
    const int32_t at = keyPosition(Index);
    if (at >= 0) removeAt(at, true);
}

void qoLayers::RemoveItem(const pw::Variant& key)
{
    const int32_t at = keyPosition(key);
    if (at >= 0) removeAt(at, false);
}

bool qoLayers::removeLayer(const qoLayer* layer)
{
    const int32_t at = positionOf(layer);
    if (at >= 0) removeAt(at, true);
    return at >= 0;
}

bool qoLayers::removeLayerItem(const qoLayer* layer)
{
    const int32_t at = positionOf(layer);
    if (at >= 0) removeAt(at, false);
    return at >= 0;
}

bool qoLayers::moveLayerTo(const qoLayer* layer, int32_t position)
{
    const int32_t at = positionOf(layer);
    if (at < 0 || !arr::moveElementTo(items_, at, position)) return false;
    // Only the stretch between the two places shifts: a move from 4 to 1 renumbers 1 to 4.
    renumber(std::min(at, position), std::max(at, position));
    return true;
}

void qoLayers::MoveItem(int32_t from, int32_t to)
{
    if (arr::moveElementTo(items_, from, to)) renumber(std::min(from, to), std::max(from, to));
}

void qoLayers::Clear()
{
    // The layers are held here until the method ends, so one that is destroyed by this finds the
    // list already empty.
    LayerList dropped = std::move(items_);
    items_.clear();
    selected_.reset();
}

pw::Ref<qoLayers> qoLayers::SelectedLayers()
{
    // Made without an owner, so adding to or reordering the selection never renumbers; each
    // layer's Index keeps meaning its place among its siblings.
    if (!selected_) selected_ = pw::makeRef<qoLayers>();
    return selected_;
}

// A layer's own name is tested before its children, and its whole subtree before the next layer. A
// match deep under the first layer therefore wins over the second layer itself.
pw::Ref<qoLayer> qoLayers::FindLayer(const QString& sName) const
{
    for (const auto& layer : items_) {
        if (sameLayerName(layer->Name(), sName)) return layer;
        if (auto found = layer->Children()->FindLayer(sName)) return found;
    }
    return {};
}

// A name given twice claims two layers if there are two. For layers a1, b, a2, where a1 and a2 are
// both named "a", the names "a,a,b" claim a1, a2, b.
LayerList qoLayers::claim(const QStringList& names) const
{
    LayerList claimed;
    std::unordered_set<const qoLayer*> taken;
    for (const QString& name : names)
        for (const auto& layer : items_)
            if (!taken.contains(layer.get()) && sameLayerName(layer->Name(), name)) {
                taken.insert(layer.get());
                claimed.push_back(layer);
                break;
            }
    return claimed;
}

void qoLayers::ReOrder(const QString& sLys)
{
    const QStringList names = namesOf(sLys);
    if (names.isEmpty()) return;
    LayerList order = claim(names);
    if (order.empty()) return;
    // With layers A, B, C, D the text "C,A" has claimed C and A; B and D follow in their old
    // order, giving C, A, B, D.
    for (const auto& layer : items_)
        if (std::find(order.begin(), order.end(), layer) == order.end()) order.push_back(layer);
    items_ = std::move(order);
    renumber(0, Count() - 1);
}

bool qoLayers::Rearrange(const LayerList& first, const LayerList& second, bool firstFirst)
{
    LayerList order = firstFirst ? first : second;
    const LayerList& back = firstFirst ? second : first;
    order.insert(order.end(), back.begin(), back.end());
    // Equal size, membership and no repeats together prove that the order holds each layer once.
    // For A, B, C the order A, A, B has the right size but fails at the second A.
    if (order.size() != items_.size()) return false;
    std::unordered_set<const qoLayer*> seen;
    for (const auto& layer : order)
        if (!layer || positionOf(layer.get()) < 0 || !seen.insert(layer.get()).second) return false;
    items_ = std::move(order);
    renumber(0, Count() - 1);
    return true;
}

bool qoLayers::RearrangeByNames(const QString& first, const QString& second, bool firstFirst)
{
    const QStringList firstNames = namesOf(first), secondNames = namesOf(second);
    if (firstNames.isEmpty() || secondNames.isEmpty()) return false;
    // One claim over both lists, so no layer is named into both.
    LayerList claimed = claim(firstNames + secondNames);
    // A name that claimed nothing makes the result shorter, and the split below would then fall in
    // the wrong place.
    if (claimed.size() != size_t(firstNames.size() + secondNames.size())) return false;
    const auto split = claimed.begin() + firstNames.size();
    return Rearrange(LayerList(claimed.begin(), split), LayerList(split, claimed.end()), firstFirst);
}

QString qoLayers::GetNamesList(const pw::Variant& bWithFullInfo, const pw::Variant& sDelimiter) const
{
    const bool fullInfo = !bWithFullInfo.isMissing() && bWithFullInfo.toBool();
    const QString delimiter = sDelimiter.isMissing() ? QStringLiteral(",") : sDelimiter.toString();
    QStringList parts;
    for (const auto& layer : items_) parts << (fullInfo ? layer->GetInfo(int32_t(qoLIFAll)) : layer->Name());
    return parts.join(delimiter);
}

pw::Array qoLayers::ToArray() const
{
    if (items_.empty()) return pw::Array(pw::vt::Object);
    std::vector<pw::Variant> out(items_.begin(), items_.end());
    return pw::Array::fromList(out, pw::vt::Object);
}

void qoLayers::Rebirth(const pw::Ref<qoLayers>& r)
{
    if (!r || r.get() == this) return;
    items_ = r->items_;
    // Asking through SelectedLayers creates the list in r if it has none yet, so both really share
    // one. The layers' Index values are not touched.
    selected_ = r->SelectedLayers();
}

pw::Ref<qoLayers> qoLayers::Clone() const
{
    auto copy = pw::makeRef<qoLayers>();
    copy->items_ = items_;
    // May create the selection list in this const object. Copying an empty reference instead would
    // let the original and the clone each make a list of their own later.
    copy->selected_ = const_cast<qoLayers*>(this)->SelectedLayers();
    return copy;
}

void qoLayers::AddItem(const pw::Ref<qoLayer>& layer, const pw::Variant& position)
{
    if (!layer) return;
    // The layer goes to the end whatever position is given.
    items_.push_back(layer);
    if (!position.isMissing()) layer->IndexValue(position.toLong());
}

}  // namespace layerdeck
