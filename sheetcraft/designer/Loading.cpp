// The loader: a page onto the work space, one layer per object, and the
// one-shot timer whose tick lays the tree out and finishes the load.

#include "sheetcraft/designer/UI.h"

#include "keelbase/runtime/Timer.h"
#include "layerdeck/layers/Enums.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Error.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Enums.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/pPropChanges.h"

#include <algorithm>

namespace sheetcraft {

namespace {

// Marks the work space's root layer; LaunchClickedLink ignores layers whose number is not 0.
constexpr int32_t kRootTagLong = 1000;
constexpr int32_t kDesignOffset = 25;      // the page layer's place in edit and new mode
constexpr int32_t kDesignMargin = 300;     // room around the page in edit and new mode
constexpr int32_t kPageSizeOrientation = 138;  // right, bottom and bottom-right
constexpr int32_t kLargestSide = 32767;        // what a surface can hold

// Disables the host window for a load and enables it again on every way out.
class HostDisabledForLoad {
public:
    explicit HostDisabledForLoad(int32_t hWnd) : hWnd_(static_cast<pw::window::Handle>(hWnd))
    {
        pw::window::EnableWindow(hWnd_, false);
    }
    ~HostDisabledForLoad() { pw::window::EnableWindow(hWnd_, true); }
    // A copy would enable the window when it died, while the load was still running.
    HostDisabledForLoad(const HostDisabledForLoad&) = delete;
    HostDisabledForLoad& operator=(const HostDisabledForLoad&) = delete;

private:
    pw::window::Handle hWnd_;
};

// Kinds without an event of their own give null, and CreateObjectLayer then raises nothing. The
// list must match afterLoadEventOf, so that each before event has its after event.
const char* beforeLoadEventOf(int32_t kind)
{
    switch (kind) {
        case qoIWSText: return "BeforeLoadText";
        case qoIWSPicture: return "BeforeLoadPicture";
        case qoIWSPGif: return "BeforeLoadGif";
        case qoIWSButton: return "BeforeLoadButton";
        case qoIWSPFlash: return "BeforeLoadFlash";
        default: return nullptr;
    }
}

const char* afterLoadEventOf(int32_t kind)
{
    switch (kind) {
        case qoIWSText: return "AfterLoadText";
        case qoIWSPicture: return "AfterLoadPicture";
        case qoIWSPGif: return "AfterLoadGif";
        case qoIWSButton: return "AfterLoadButton";
        case qoIWSPFlash: return "AfterLoadFlash";
        default: return nullptr;
    }
}

pw::Variant objectArg(const pw::Ref<pw::Object>& o) { return pw::Variant(o); }

}  // namespace

void UI::raiseEvent(const char* name, pw::Args&& args) { events_.raise(QString::fromLatin1(name), args); }

// Raises an error instead of returning a result, so the loader can call it first and a refused
// page leaves the current one untouched.
void UI::refuseUnplaceablePage(const pw::Ref<sheetcraft::Page>& page, const QString& source)
{
    if (!page) pw::raise(pw::err::kObjectNotSet, source);
    // Sides from 1 to 32767 pass; 0 and 32768 are refused.
    const auto placeable = [](int32_t side) { return side >= 1 && side <= kLargestSide; };
    if (!placeable(page->Width()) || !placeable(page->Height()))
        pw::raise(pw::err::kInvalidCall, source,
                  QStringLiteral("a page of %1 x %2 cannot be laid out").arg(page->Width()).arg(page->Height()));
}

void UI::LoadPage(const pw::Ref<sheetcraft::Page>& oPage, int32_t lEditMode, bool bIsPreplay,
                  const QString& sWsObjGUID, int32_t lLeftPos, int32_t lTopPos)
{
    LoadPageIntoWorkSpace(oPage, lEditMode, bIsPreplay, sWsObjGUID, lLeftPos, lTopPos);
}

// Builds the page at once but leaves layout, players and the work space's events switched off
// until onLoadTick. The order is: clear the old page, set the modes, make the layers, size the
// surfaces, scroll, select, start the timer. An empty guidToSelect selects nothing, and positions
// below 1 do not scroll.
void UI::LoadPageIntoWorkSpace(const pw::Ref<sheetcraft::Page>& page, int32_t editMode, bool isPreplay,
                               const QString& guidToSelect, int32_t leftPos, int32_t topPos)
{
    refuseUnplaceablePage(page, QStringLiteral("UI.LoadPage"));
    const pw::Ref<UI> self(this);  // the host's handlers run inside
    const pw::Ref<IUIHost> host = Host();
    const bool view = editMode == qoView;

    // The handlers still find the old page in s_.page, since nothing has been taken down yet.
    raiseEvent("BeforeNavigate", {objectArg(page)});
    const HostDisabledForLoad disabled(host ? host->hwnd() : 0);
    // The page it leaves fetches nothing more.
    if (s_.page)
        if (const pw::Ref<DataProvider> left = s_.page->DataProvider(); left && left->Mode() == qoDataPvQoUrl)
            if (const pw::Ref<RemoteFileGetPool> pool = left->RemoteFileGetPool()) pool->CancelAll();
    // Planned while the old page is still in place and played near the end, once the new one has
    // been built.
    const TransitionPlan transition = planTransition(page, view);

    const bool firstLoad = !s_.workSpace;
    if (firstLoad) {
        s_.workSpace = pw::makeRef<layerdeck::qoWorkSpace>();
        // Connected once, on the first load; later loads reuse the work space and must not connect
        // again, or every event would be handled twice.
        wsCookie_ = s_.workSpace->eventSource().connect(
            [this](const QString& event, pw::Args& args) {
                onWorkSpaceEvent(event);
                onInteractionEvent(event, args);
                onDropEvent(event, args);
            });
        connectEditHandlers();
        s_.workSpace->LetCanLayOut(false);
    } else {
        // A load waiting for its tick is overtaken by this one.
        if (loadTimer_) {
            // Left running, the earlier timer could finish the new load ahead of its own tick.
            loadTimer_->LetEnabled(false);
            loadTimer_ = {};
        }
        raiseEvent("BeforeUnload");
        s_.workSpace->CloseLyToolTip();
        // Both event sources stay silent while layers are removed and made; onLoadTick turns them
        // on again.
        EventCollection()->LetBeginRaiseEvent(false);
        if (const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace->WorkArea()) area->LetBeginRaiseEvent(false);
        s_.workSpace->LetCanLayOut(false);
        s_.deletedObjectFiles = {};
        dropRecordedCommands();  // they would act on the new page by layer names
        s_.eventCollection->Clear();
        UnloadPlayers();
        s_.workSpace->DestroyCacheBitmaps();
        s_.workSpace->DestroyGraphics();
        // From here until the new page is stored, s_.page is null, and handlers of Unload run in
        // that state.
        s_.layer = {};
        s_.page = {};
        s_.workSpace->ClearSelection(false);
        // The root layer outlives the page. It is emptied of sinks, children and drawing commands,
        // and the new page's layer is then added to it.
        const pw::Ref<layerdeck::qoLayer> root = s_.workSpace->Layer();
        root->ClearEventSinker(true);
        root->Children()->Clear();
        root->Macros(layerdeck::qoMAWNormarl, false)->Clear();
        // Otherwise the new page would open at the old page's scroll position.
        if (const pw::Ref<layerdeck::qoWorkArea> area = s_.workSpace->WorkArea()) area->LetPos(0, 0);
        raiseEvent("Unload");
    }
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;

    if (host) host->LetCaption(view ? page->Caption() : page->Caption() + QStringLiteral("(设计)"));
    s_.page = page;
    // The page decides about automatic painting just in view mode with a host surface; in the
    // other cases it is on.
    ws->LetAutoPaint(view && host && host->Object() ? page->CanAutoPaint() : true);
    if (const pw::Ref<Picture> background = pw::refCast<Picture>(page->Image())) {
        background->LetUseGDIPlus(false);
        background->SetIsContainer(true);
        background->SetTypeAccept(qoIWAll);
    }
    s_.editMode = editMode;
    if (editMode == qoNew) page->LetIsChanged(true);
    if (view) ws->LetLySelectionMode(0);
    s_.isPreplay = isPreplay;
    // logToHistory writes an entry for s_.page, so this must come after the new page has been
    // stored.
    if (s_.history && !s_.stopLogHistroy) logToHistory();

    ws->LetMultiSelect(!view);
    ws->LetCanDragDrop(false);
    ws->LetDrawDragFocusInside(true);
    const pw::Ref<layerdeck::qoLayer> root = ws->Layer();
    root->LetTagLong(kRootTagLong);

    const int32_t offset = view ? 0 : kDesignOffset;
    // In view mode the page layer sits at 0, 0; in edit and new mode it sits at 25, 25, inside the
    // 300 units of extra room.
    s_.layer = root->AppendChild(QStringLiteral("UI"), offset, offset, page->Width(), page->Height(), false);
    if (view) s_.layer->LetDragDropMode(0);
    s_.layer->LetCanDragSelectOn(!view);
    s_.layer->LetSizeOrientation(kPageSizeOrientation);
    s_.layer->SetTagVariant(objectArg(page->Image()));
    if (view) s_.layer->LockAll();
    const pw::Ref<layerdeck::qoLayerMacro> pageList = s_.layer->Macros(layerdeck::qoMAWNormarl, false);
    // The background colour is recorded first, ahead of the grid and of the gradient or design
    // frame.
    pageList->DrawBackGround(0, 0, -1, -1, page->BackColor(), -1, -1, -1);
    if (!view && s_.drawGrid) recordGrid(*pageList);
    if (view)
        recordBackGradient();
    else
        recordDesignFrame();

    ws->LetLyFocusAppearance(view ? 0 : 2);
    ws->LetUseUDFocusRect(true);
    ws->LetUDFocusRectColor(0);

    LoadPageContent();

    const int32_t pw_ = page->Width(), ph = page->Height();
    if (firstLoad) {
        // Attached once, on the first load. In edit mode a page of 800 x 600 asks for 1100 x 900.
        ws->Attach(host ? host->hwnd() : 0, view ? pw_ : pw_ + kDesignMargin, view ? ph : ph + kDesignMargin);
        auto extension = pw::makeRef<signalry::EventCollection>();
        if (host)
            if (const pw::Ref<pw::Object> surface = host->Object()) extension->Add(QStringLiteral("1"), surface);
        if (const pw::Ref<layerdeck::qoWorkArea> area = ws->WorkArea()) area->SetExtendEventSinker(extension);
    }
    const int32_t hw = host ? host->Width() : 0, hh = host ? host->Height() : 0;
    const pw::Ref<layerdeck::qoWorkArea> area = ws->WorkArea();
    if (view) {
        // The root covers the larger of host and page on each axis, while the work area keeps the
        // page's size: a host of 1000 x 500 with a page of 800 x 600 gives a root of 1000 x 600
        // and an area of 800 x 600.
        root->SetSize(std::max(hw, pw_), std::max(hh, ph));
        if (area) area->SetSize(pw_, ph);
    } else {
        // With the same numbers, edit mode gives 1100 x 900 for both root and area.
        const int32_t w = std::max(hw, pw_ + kDesignMargin), h = std::max(hh, ph + kDesignMargin);
        root->SetSize(w, h);
        if (area) area->SetSize(w, h);
    }
    // One positive value is enough to scroll, and a negative partner becomes 0: -1, 40 scrolls to
    // 0, 40. This has to follow the sizing above.
    if ((leftPos >= 1 || topPos >= 1) && area) area->LetPos(std::max(leftPos, 0), std::max(topPos, 0));
    SizeWorkSpaceToPage();
    playTransition(transition);
    // A GUID that matches no layer leaves the selection empty.
    if (!guidToSelect.isEmpty())
        if (const pw::Ref<layerdeck::qoLayer> chosen = modUnDoReDoFuncs::FindLayerByName(root, guidToSelect))
            ws->SelectLayer(chosen, false);

    loadTimer_ = pw::makeRef<keelbase::Timer>();
    loadTimer_->eventSource().connect([this](const QString& event, pw::Args&) {
        if (event == QLatin1String("Timer")) onLoadTick();
    });
    loadTimer_->LetInterval(firstLoad ? 1 : 2);
    loadTimer_->LetEnabled(true);
    // A Destroy that came while a component was fetched ends the designer now.
    finishHeldDestroy();
}

// Finishes the load that LoadPageIntoWorkSpace began. When it returns early for a transition the
// timer stays enabled, so the next tick tries again.
void UI::onLoadTick()
{
    // A transition still sliding holds the tick back until a later tick.
    if (transitionSliding()) return;
    const pw::Ref<UI> self(this);
    if (loadTimer_) {
        // Stopped before the work below, so the finish runs once per load even if a handler lets
        // further ticks through.
        loadTimer_->LetEnabled(false);
        loadTimer_ = {};
    }
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    // The work space may be gone by the time the tick comes.
    if (!ws) return;
    ws->LetCanLayOut(true);
    ws->Layer()->Draw();
    ws->Layout();
    StartPagePlayers();
    // Events come back after the layout, so the first drawing raises none through them, and
    // NavigateComplete goes out last, when the page is ready for use.
    if (const pw::Ref<layerdeck::qoWorkArea> area = ws->WorkArea()) area->LetBeginRaiseEvent(true);
    EventCollection()->LetBeginRaiseEvent(true);
    raiseEvent("NavigateComplete", {objectArg(s_.page)});
}

// Draws the background, then makes the layers of the page's objects. A new page gets neither, nor
// the background events.
void UI::LoadPageContent()
{
    if (s_.editMode == qoNew) return;
    const pw::Ref<IWSObject> background = s_.page->Image();
    raiseEvent("BeforeLoadBkg", {objectArg(s_.layer), objectArg(background)});
    s_.layer->SetTagVariant(objectArg(background));
    RedrawLayers(s_.layer);
    raiseEvent("AfterLoadBkg", {objectArg(s_.layer), objectArg(background)});
    // Must come before any object layer is made: layers are named by GUID, and a repeated one
    // would make FindLayerByName ambiguous.
    giveRepeatedGuidsNewOnes();
    {
        // The loaded page heads the chain of pages being expanded.
        ComponentCache::Expansion& expansion = s_.templateCache.expansion();
        expansion = {};
        expansion.chain.emplace_back(s_.page->GUID(), s_.page->Url());
        // Clears the chain even when loading raises an error, so the next load does not start with
        // a stale one.
        struct Ends {
            ComponentCache::Expansion& e;
            ~Ends() { e = {}; }
        } ends{expansion};
        LoadWsObjects(s_.layer, s_.page->Children());
    }
    // Walks the layer tree, so it has to wait until the objects' layers exist.
    LockCombinationContents(s_.layer);
}

// A null list is an empty one, and null items are skipped. The count is read again on each round,
// because handlers run during the loop and may change the list.
void UI::LoadWsObjects(const pw::Ref<layerdeck::qoLayer>& parentLayer, const pw::Ref<WsObjects>& objects)
{
    if (!objects) return;
    for (int32_t i = 0; i < objects->Count(); ++i)
        if (const pw::Ref<IWSObject> object = objects->Item(i)) LoadWsObject(parentLayer, object);
}


// Makes and draws the layer of one object. The object's own hooks enclose the work, with the
// host's before event raised once the layer exists and its after event once it is drawn. With
// loadChildren the children follow under the new layer, after the parent's after event.
pw::Ref<layerdeck::qoLayer> UI::CreateObjectLayer(const pw::Ref<layerdeck::qoLayer>& parentLayer,
                                                  const pw::Ref<IWSObject>& object, bool loadChildren)
{
    const pw::Ref<pw::Object> ui(this);
    const bool view = s_.editMode == qoView;
    const pw::Ref<IWsObjectEvents> hooks = object->Events();
    if (hooks) hooks->BeforeLoad(ui, parentLayer);
    const pw::Ref<layerdeck::qoLayer> layer = parentLayer->AppendChild(object->GUID(), object->Left(), object->Top(),
                                                                       object->Width(), object->Height(), false);
    layer->SetTagVariant(objectArg(object));
    if (view) layer->LetDragDropMode(0);
    const int32_t kind = object->GetType();
    if (const char* before = beforeLoadEventOf(kind)) raiseEvent(before, {objectArg(layer), objectArg(object)});
    // Keeps the two lowest bits of the lock mode: 6 gives 2, while 4 gives 0 and locks nothing.
    if (const int32_t locks = object->LockMode() & 3) layer->LockAllInner(1, locks);
    if (view) layer->LockAll();
    SetLinkTooltip(object, layer);
    if (hooks) hooks->AfterLoad(ui, layer);
    // Drawn after the hooks and the before event, so that what they change shows in the picture.
    RedrawLayers(layer);
    if (const char* after = afterLoadEventOf(kind)) raiseEvent(after, {objectArg(layer), objectArg(object)});
    if (loadChildren) LoadWsObjects(layer, object->existingChildren());
    return layer;
}

void UI::LockCombinationContents(const pw::Ref<layerdeck::qoLayer>& layer)
{
    // Every container at any depth: its whole content is locked in size
    // and position, as when layers are made again after an edit.
    for (const pw::Ref<layerdeck::qoLayer>& child : layer->Children()->snapshot()) {
        // The container's own layer is left to its own lock mode. The walk then goes on inside it,
        // so a container within a container is handled as well.
        if (child->IsCombinationContainer()) child->LockAllInner(2, 3);
        LockCombinationContents(child);
    }
}

}  // namespace sheetcraft
