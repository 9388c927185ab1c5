// Reading objects and pages back from their layers. The author may have
// moved an object from one group into another, so a list filled in layer
// order would meet an object still standing in its old group's list, which
// the tree rule refuses. The read therefore checks the whole layer tree
// first, takes every object out of its old list, fills the new lists, and
// puts every touched list back as it was when filling fails.

#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/pPropChanges.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Error.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/SlideShow.h"
#include "sheetcraft/kinds/WsPlayer.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/WsObjects.h"

#include <map>
#include <set>

namespace sheetcraft {

namespace {

using LayerRef = pw::Ref<layerdeck::qoLayer>;

// One object layer and the object layers under it.
struct TreePlan {
    LayerRef layer;
    pw::Ref<IWSObject> object;
    std::vector<TreePlan> children;
};

pw::Ref<IWSObject> objectOnLayer(const layerdeck::qoLayer& layer)
{
    const pw::Variant tag = layer.TagVariant();
    const pw::Ref<IWSObject> object = tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
    if (!object) pw::raise(pw::err::kTypeMismatch, QStringLiteral("IWSObjectStatic.ReadFromLy"),
                           QStringLiteral("the layer \"%1\" holds no page object").arg(layer.Name()));
    return object;
}

// Checks every layer below `layer` before anything changes.
std::vector<TreePlan> planChildren(const layerdeck::qoLayer& layer, std::set<const IWSObject*>& seen)
{
    std::vector<TreePlan> plans;
    for (const LayerRef& child : const_cast<layerdeck::qoLayer&>(layer).Children()->snapshot()) {
        if (child->TagLong() != 0) continue;  // a kind's own inner layer, no object layer
        TreePlan plan{child, objectOnLayer(*child), {}};
        if (!seen.insert(plan.object.get()).second)
            pw::raise(pw::err::kInvalidCall, QStringLiteral("IWSObjectStatic.ReadFromLy"),
                      QStringLiteral("one object stands on two layers"));
        plan.children = planChildren(*child, seen);
        plans.push_back(std::move(plan));
    }
    return plans;
}

// The lists a fill touches, as they were, so a failed fill can put them back.
class ListsBefore {
public:
    void keep(WsObjects* list)
    {
        if (!list || before_.count(list)) return;
        std::vector<pw::Ref<IWSObject>> items;
        for (int32_t i = 0; i < list->Count(); ++i) items.push_back(list->Item(i));
        before_.emplace(list, Kept{pw::Ref<WsObjects>(list), std::move(items)});
    }
    void restore()
    {
        // Emptied first, so refilling meets no object standing elsewhere.
        for (auto& [list, kept] : before_) kept.list->Clear();
        for (auto& [list, kept] : before_)
            for (const pw::Ref<IWSObject>& o : kept.items) kept.list->Add(o);
    }

private:
    struct Kept {
        pw::Ref<WsObjects> list;
        std::vector<pw::Ref<IWSObject>> items;
    };
    std::map<WsObjects*, Kept> before_;
};

void keepListsOf(const std::vector<TreePlan>& plans, ListsBefore& lists)
{
    for (const TreePlan& p : plans) {
        lists.keep(p.object->parentList());
        if (!p.children.empty() || p.object->existingChildren()) lists.keep(p.object->Children().get());
        keepListsOf(p.children, lists);
    }
}

void takeOutOfOldList(IWSObject& object)
{
    WsObjects* list = object.parentList();
    if (!list) return;
    for (int32_t i = 0; i < list->Count(); ++i) {
        if (list->Item(i).get() == &object) {
            list->Remove(pw::Variant(i));
            return;
        }
    }
}

void takeAllOut(const std::vector<TreePlan>& plans)
{
    for (const TreePlan& p : plans) {
        takeOutOfOldList(*p.object);
        if (const pw::Ref<WsObjects> children = p.object->existingChildren()) children->Clear();
        takeAllOut(p.children);
    }
}

void fillLists(WsObjects& list, const std::vector<TreePlan>& plans)
{
    for (const TreePlan& p : plans) {
        list.Add(p.object);
        if (!p.children.empty()) fillLists(*p.object->Children(), p.children);
    }
}

// Fills `target` (and the objects' own lists) from the plans, all or nothing.
void fillUnderTreeRule(WsObjects& target, const std::vector<TreePlan>& plans)
{
    ListsBefore lists;
    lists.keep(&target);
    keepListsOf(plans, lists);
    try {
        target.Clear();
        takeAllOut(plans);
        fillLists(target, plans);
    } catch (const pw::Error&) {
        lists.restore();
        throw;
    }
}

// Steps 1 to 5 of the read-back of one object: rectangle, locks, files.
void bringUpToDate(const pw::Ref<pw::Object>& oUI, layerdeck::qoLayer& layer, IWSObject& object, bool bSaveIt)
{
    if (object.GUID().isEmpty()) object.LetGUID(layer.Name());
    object.SetRect(layer.left(layerdeck::qoPosRtParent), layer.Top(layerdeck::qoPosRtParent), layer.Width(),
                   layer.Height());
    int32_t lock = object.LockMode() & ~(qoWOLockSize | qoWOLockPosition);
    if (layer.IsLockSize()) lock |= qoWOLockSize;
    if (layer.IsLockPosition()) lock |= qoWOLockPosition;
    object.LetLockMode(lock);
    if (bSaveIt && object.GetType() == qoIWSPicture)
        if (Picture* picture = dynamic_cast<Picture*>(&object)) picture->SaveIt(oUI);
    // A slide show's pictures go into the auto folder, the record naming them.
    if (bSaveIt && object.GetType() == qoIWSPPPT)
        if (PPT* show = dynamic_cast<PPT*>(&object)) show->ImageList()->SaveIt(oUI);
}

void bringAllUpToDate(const pw::Ref<pw::Object>& oUI, const std::vector<TreePlan>& plans, bool bSaveIt)
{
    for (const TreePlan& p : plans) {
        bringUpToDate(oUI, *p.layer, *p.object, bSaveIt);
        bringAllUpToDate(oUI, p.children, bSaveIt);
    }
}

}  // namespace

pw::Ref<IWSObject> IWSObjectStatic::ReadFromLy(const pw::Ref<pw::Object>& oUI, const pw::Ref<layerdeck::qoLayer>& oLy,
                                               bool bSaveIt, bool bReadChildren)
{
    if (!oLy) pw::raise(pw::err::kObjectNotSet, QStringLiteral("IWSObjectStatic.ReadFromLy"));
    const pw::Ref<IWSObject> object = objectOnLayer(*oLy);
    if (!bReadChildren) {
        bringUpToDate(oUI, *oLy, *object, bSaveIt);
        return object;
    }
    std::set<const IWSObject*> seen{object.get()};
    const std::vector<TreePlan> plans = planChildren(*oLy, seen);
    bringUpToDate(oUI, *oLy, *object, bSaveIt);
    bringAllUpToDate(oUI, plans, bSaveIt);
    fillUnderTreeRule(*object->Children(), plans);
    return object;
}

namespace {
// GIF and Flash players play on an animation layer when their layer has an
// effect mode; such a page cannot paint by itself.
void setAnimationModes(const std::vector<TreePlan>& plans, bool& canAutoPaint)
{
    for (const TreePlan& p : plans) {
        const int32_t type = p.object->GetType();
        if (type == qoIWSPGif || type == qoIWSPFlash)
            if (WsPlayer* player = dynamic_cast<WsPlayer*>(p.object.get())) {
                const bool animated = p.layer->EffectMode() > 0;
                if (animated) canAutoPaint = false;
                player->LetAnimationMode(animated ? 1 : -1);
            }
        setAnimationModes(p.children, canAutoPaint);
    }
}
}  // namespace

void Page::ReadFromLayer(const pw::Ref<pw::Object>& oUI, const pw::Ref<layerdeck::qoLayer>& oLy)
{
    if (!oLy) pw::raise(pw::err::kObjectNotSet, QStringLiteral("Page.ReadFromLayer"));
    // Every layer is checked before the page changes at all.
    std::set<const IWSObject*> seen;
    const std::vector<TreePlan> plans = planChildren(*oLy, seen);
    const pw::Ref<pw::Object> self(this);
    bool canAutoPaint = true;
    const pw::Variant tag = oLy->TagVariant();
    if (const pw::Ref<IWSObject> image = tag.isObject() ? pw::refCast<IWSObject>(tag.toObject()) : nullptr;
        image && image->GetType() == qoIWSPicture)
        rec_.image = image;
    rec_.width = oLy->Width();
    rec_.height = oLy->Height();
    if (const pw::Ref<Picture> background = pw::refCast<Picture>(rec_.image)) background->SaveIt(oUI);
    if (const pw::Ref<layerdeck::qoWorkSpace> ws = pw::refCast<layerdeck::qoWorkSpace>(oLy->WorkSpace()))
        ws->RecalEffectMode(false);
    bringAllUpToDate(oUI, plans, true);
    setAnimationModes(plans, canAutoPaint);
    fillUnderTreeRule(*Children(), plans);
    rec_.canAutoPaint = canAutoPaint;
}

}  // namespace sheetcraft
