// The loader's step for one object: a group naming a component page shows
// that page's objects, paired with the instance's own; everything else,
// and an instance whose page cannot be had, shows its own children.

#include "sheetcraft/designer/UI.h"

#include "layerdeck/layers/qoLayers.h"
#include "platform/GuidText.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"

#include <algorithm>

namespace sheetcraft {

namespace {

// Levels of objects in a list, each object's children included.
int componentListHeight(const pw::Ref<WsObjects>& list, int budget)
{
    // A budget of 0 or less stops the walk, and a list that still holds objects counts as one
    // level. The caller allows one level more than its limit, so the cut-off answer is still too
    // high: with a limit of 2 the budget is 3, and a chain of ten levels gives 4, which is above
    // 2.
    int height = 0;
    if (!list || budget <= 0) return list && list->Count() > 0 ? 1 : 0;
    for (int32_t i = 0; i < list->Count(); ++i)
        if (const pw::Ref<IWSObject> o = list->Item(i))
            height = std::max(height, 1 + componentListHeight(o->existingChildren(), budget - 1));
    return height;
}

// The object met inside an instance takes its counterpart's GUID and, for
// an ordinary object, every part it does not lock; with no counterpart it
// takes a new GUID.
void pairWithCounterpart(const pw::Ref<IWSObject>& object, const pw::Ref<IWSObject>& owner, bool ordinary)
{
    // The lookup has to come before the GUID is replaced. At this point the object still carries
    // the GUID it has in the component page, and that is what the owner's objects hold in
    // Templete.
    const pw::Ref<IWSObject> match = ComponentCache::FindTemplateCounterpart(owner, object->GUID());
    object->LetTemplete(object->GUID());
    if (!match) {
        object->LetGUID(pw::newGuidText());
        return;
    }
    if (ordinary) {
        // The lock bits are turned into the parts to take over: 0 gives 31, all five bits; 5 gives
        // 26; 31 gives 0, so Rebirth2 is not called and the object keeps what the component page
        // gave it.
        const int32_t locked = object->TagLockMode();
        const int32_t mask = locked == 0 ? 31 : (locked ^ 31);
        if (mask > 0) object->Rebirth2(match, mask);
    }
    object->LetGUID(match->GUID());
}

}  // namespace

ComponentCache::RemoteWaiter UI::remoteWaiter()
{
    // The waiter holds a bare pointer to this designer, so it must not be kept beyond the
    // designer's life.
    return [this](const std::function<void()>& fetch) { return waitForRemote(fetch); };
}

pw::Ref<layerdeck::qoLayer> UI::LoadWsObject(const pw::Ref<layerdeck::qoLayer>& parentLayer,
                                             const pw::Ref<IWSObject>& object)
{
    ComponentCache& cache = s_.templateCache;
    ComponentCache::Expansion& expansion = cache.expansion();
    const pw::Ref<IWSObject> owner = expansion.owner;
    // The handed-in page is taken out at once, so that it serves this object only and the objects
    // loaded below it look up their own pages.
    pw::Ref<sheetcraft::Page> component = std::exchange(expansion.given, nullptr);
    // Only the kind and the Templete are asked for here, because a page already in the cache is
    // found by GUID without any Url.
    const bool names = pw::refCast<Combination>(object) && !object->Templete().isEmpty();
    const pw::Ref<sheetcraft::DataProvider> provider = s_.page ? s_.page->DataProvider() : nullptr;
    const pw::Ref<sheetcraft::Url> url = object->Url();
    const QString urlText = url ? url->value() : QString();
    if (names && !component) {
        const int32_t i = cache.FindComponentByGuid(object->Templete());
        // With destroyHeld_ set, only cached pages are used and no further load or wait is begun.
        component = i >= 0 ? cache.ReadCachedComponent(i, provider)
                           : (destroyHeld_ ? nullptr : cache.LoadComponentPage(urlText, provider, remoteWaiter()));
    }
    if (component) {
        // A page already being expanded, or one that would nest objects
        // past the limit, shows the instance's own children instead.
        int level = 1;
        // A parent that is the page's own layer gives level 1, a parent one layer below it gives
        // 2, and so on. The budget is what kMaxNesting leaves under this object.
        for (pw::Ref<layerdeck::qoLayer> l = parentLayer; l && l != s_.layer; l = l->Parent()) ++level;
        const int budget = kMaxNesting - level;
        // Without the chain test, a component page that contains an instance of itself would be
        // expanded without end.
        if (expansion.onChain(component->GUID(), urlText) ||
            componentListHeight(component->Children(), budget + 1) > budget)
            component = nullptr;
    }
    if (!component) {
        // Pairing comes before the layer is made, so the layer is built from the object's final
        // GUID and parts. The owner stays as it is, so objects met below a plain group are paired
        // with the same owner.
        if (owner) pairWithCounterpart(object, owner, true);
        return CreateObjectLayer(parentLayer, object, true);
    }
    component->SetDataProvider(provider);
    component->LetUrl(urlText);
    pw::Ref<IWSObject> inner = object;
    if (owner) {
        // The counterpart is fetched before pairWithCounterpart changes the object's GUID; a
        // search afterwards would use the wrong GUID. Outside an instance the object is its own
        // inner owner, since its children carry the Templete values to match.
        inner = ComponentCache::FindTemplateCounterpart(owner, object->GUID());
        pairWithCounterpart(object, owner, false);
    }
    const pw::Ref<layerdeck::qoLayer> layer = CreateObjectLayer(parentLayer, object, false);
    expansion.chain.emplace_back(component->GUID(), urlText);
    expansion.owner = inner;
    // Siblings loaded after this object need the outer owner and the shorter chain again, also
    // when loading throws. Nested calls undo their own step first, so the chain works as a stack.
    struct Restores {
        ComponentCache::Expansion& e;
        pw::Ref<IWSObject> owner;
        ~Restores()
        {
            e.owner = owner;
            if (!e.chain.empty()) e.chain.pop_back();
        }
    } restores{expansion, owner};
    LoadWsObjects(layer, component->Children());
    return layer;
}

// Builds a new group from the component page, with its own GUIDs, then lets LoadWsObject show a
// second reading of the same page paired with that group.
pw::Ref<layerdeck::qoLayer> UI::InsertComponent(const pw::Ref<layerdeck::qoLayer>& oLyParent, const QString& sUrl,
                                                int32_t lLeft, int32_t lTop)
{
    if (!oLyParent || !s_.page) return {};
    ComponentCache& cache = s_.templateCache;
    const pw::Ref<sheetcraft::DataProvider> provider = s_.page->DataProvider();
    int32_t i = cache.FindComponentByUrl(sUrl);
    pw::Ref<sheetcraft::Page> page;
    if (i < 0) {
        page = cache.LoadComponentPage(sUrl, provider, remoteWaiter());
        // An end of the designer that was held back during the wait is carried out now, and
        // nothing of the designer is used after it.
        if (destroyHeld_) {
            finishHeldDestroy();
            return {};
        }
        // A page just loaded was appended, so it is the last entry. After a failed load this index
        // means nothing, and the test of page below returns before it is used.
        i = cache.TemplateCacheCount() - 1;
    } else {
        page = cache.ReadCachedComponent(i, provider);
    }
    if (!page) return {};
    auto instance = pw::makeRef<Combination>();
    instance->SetRect(lLeft, lTop, page->Width(), page->Height());
    instance->LetGUID(pw::newGuidText());
    instance->LetTemplete(page->GUID());
    instance->SetUrl(modCreator::NewUrl(qoSrcFile, sUrl));
    instance->Children()->Rebirth(page->Children());
    const pw::Ref<WsObjects> children = instance->Children();
    // A page object with GUID A leaves a copy with Templete A and a new GUID B. The loader later
    // meets A in the shown page, finds this copy by its Templete and gives the shown object GUID
    // B.
    for (int32_t k = 0; k < children->Count(); ++k) ComponentCache::RenewComponentGuids(children->Item(k));
    // The loader shows an untouched copy, paired with the renewed objects.
    const pw::Ref<sheetcraft::Page> shownPage = cache.ReadCachedComponent(i, provider);
    if (!shownPage) return {};
    ComponentCache::Expansion& expansion = cache.expansion();
    expansion = {};
    // The open page goes on the chain first, so inserting a page into itself shows a plain group
    // instead of expanding it again.
    expansion.chain.emplace_back(s_.page->GUID(), s_.page->Url());
    expansion.given = shownPage;
    // The expansion state is shared by all loading, so it is emptied on each way out, exceptions
    // included.
    struct Ends {
        ComponentCache::Expansion& e;
        ~Ends() { e = {}; }
    } ends{expansion};
    const pw::Ref<layerdeck::qoLayer> layer = LoadWsObject(oLyParent, instance);
    if (layer) layer->LockAllInner(2, 3);
    return layer;
}

}  // namespace sheetcraft
