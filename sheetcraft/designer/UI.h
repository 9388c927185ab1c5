#pragma once
// UI: the designer and viewer of one page. A host creates it through
// Global.NewDesigner with its IUIHost and an undo list, drives it through
// IUIPrivate and the public members here, and hears it through its 31
// events (eventTable(), in published order). It owns the work space the
// page is drawn on and the event collection hosted controls register
// with; it refers to its page and undo list and holds its host weakly.
//
// Its state is one record (UIState.h) that Destroy resets whole; the
// work-space connection, the load timer and the three control-name
// counters stay outside it.
//
// This header is the one to include for the designer; it brings in the
// headers of its concerns: the command interface (IUIPrivate.h), the state
// record (UIState.h), placement in the host (UIPlacement.h) and
// transitions (UITransitionEffect.h). Below, the members are grouped by
// concern, each group naming the file that implements it.

#include "keelbase/runtime/Timer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "platform/Connectable.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/designer/Dropping.h"
#include "sheetcraft/designer/IUIForm.h"
#include "sheetcraft/designer/IUIPrivate.h"
#include "sheetcraft/designer/UIPlacement.h"
#include "sheetcraft/designer/UIState.h"
#include "sheetcraft/designer/UITransitionEffect.h"
#include "sheetcraft/model/IUIHost.h"
#include "sheetcraft/model/UnDoReDoList.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/pPropChanges.h"
#include "signalry/hub/EventCollection.h"

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace sheetcraft {

class WsControl;
class pRDAdd;
class pRDDelete;

class SHEETCRAFT_API UI : public IUIPrivate, public pw::IConnectable, public IUnDoReDoDesigner {
public:
    // ---- The object, its settings and events (UI.cpp) ----
    static constexpr int32_t kDefaultBackColorBegin = 16771038;  // RGB 222, 231, 255
    static constexpr int32_t kDefaultBackColorEnd = 15185556;    // RGB 148, 182, 231

    UI();
    ~UI() override;

    // Stores the host (weakly) and the undo list; either may be Nothing.
    void Init(const pw::Ref<IUIHost>& oHost, const pw::Ref<sheetcraft::UnDoReDoList>& oUnDoReDo);

    QString DefaultChnIMEName();
    void LetDefaultChnIMEName(const QString& value);
    bool UseSkinnerForControls() const { return s_.useSkinnerForControls; }
    void LetUseSkinnerForControls(bool value) { s_.useSkinnerForControls = value; }
    pw::Ref<pw::Object> TransitionEffect() const { return s_.transitionEffect; }
    void SetTransitionEffect(const pw::Ref<pw::Object>& value) { s_.transitionEffect = value; }
    int32_t Alignment() const { return s_.alignment; }
    void LetAlignment(int32_t value) { s_.alignment = value; }
    int32_t LineAlignment() const { return s_.lineAlignment; }
    void LetLineAlignment(int32_t value) { s_.lineAlignment = value; }
    pw::Ref<IUIHost> Host() const override { return s_.host.lock(); }
    void LayoutArea(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) override;
    int32_t BackColorBegin() const { return s_.backColorBegin; }
    int32_t BackColorEnd() const { return s_.backColorEnd; }
    // Store, then record the gradient anew on the work-space root (in place
    // of the whole normal list); nothing is laid out. Before the first load
    // there is no root: 91 after storing.
    void LetBackColorBegin(int32_t value);
    void LetBackColorEnd(int32_t value);
    pw::Ref<signalry::EventCollection> EventCollection();
    // The work space as its own class; Nothing before the first load.
    pw::Ref<layerdeck::qoWorkSpace> WorkSpaceObject() const { return s_.workSpace; }

    // IDesigner and IUIPrivate state.
    pw::Ref<sheetcraft::Page> Page() override { return s_.page; }
    int32_t EditMode() override { return s_.editMode; }
    pw::Ref<layerdeck::qoLayer> Layer() override { return s_.layer; }
    pw::Ref<layerdeck::IWorkSpace> WorkSpace() override { return s_.workSpace; }
    void RegisterUserDefinedOleFormat(int16_t iFormat) override;
    int32_t ToolFlags() override { return s_.toolFlags; }
    int32_t PopToolFlags() override { return s_.popToolFlags; }
    void Destroy() override;
    bool UseOwnUndoRedoList() override;
    pw::Ref<sheetcraft::UnDoReDoList> UnDoReDoList() override { return s_.unDoReDoList; }
    bool IsEditOrNew() override { return s_.editMode != qoView; }
    bool IsView() override { return s_.editMode == qoView; }
    bool IsPreplay() override { return s_.isPreplay; }

    // The position of the format among the accepted ones, compared as
    // 16-bit numbers; -1 when absent.
    int32_t IndexOfAcceptedOleFormat(int16_t iFormat) const;
    int32_t AcceptedOleFormatCount() const { return static_cast<int32_t>(s_.acceptedOleFormats.size()); }

    // ---- Dropping files and data onto the page (Dropping.cpp) ----
    // X and Y are pixels of the host's visible area; Shift the key state.
    DropDecision DecideDrop(int32_t Shift, int32_t X, int32_t Y, const pw::Ref<pw::Object>& oData);
    // The layer under the point and the layer hit inside it when it is a
    // combination container (or none).
    std::pair<LayerRef, LayerRef> HitTestForDrop(int32_t X, int32_t Y);
    // The last accepted registered format the data offers.
    bool FindAcceptedOleFormat(const pw::Ref<pw::Object>& oData, int32_t& lFormat);
    LayerRef InsertPageFileAt(const LayerRef& oLy, const QString& sFile, int32_t lLeft, int32_t lTop);
    void LoadPageFromFile(const LayerRef& oLyDropTo, const QString& sFile, int32_t lLeft, int32_t lTop);

    pw::EventSource& eventSource() override { return events_; }
    static const pw::MemberTable& eventTable();
    const pw::MemberTable* memberTable() const override;

    // ---- Loading (Loading.cpp) ----
    // A page whose width or height is below 1 or above 32,767 cannot be
    // laid out: refused with error 5 before anything is raised or changed.
    // The host window is disabled for the load and enabled again on every
    // way out; a failed load starts no timer.
    void LoadPage(const pw::Ref<sheetcraft::Page>& oPage, int32_t lEditMode, bool bIsPreplay,
                  const QString& sWsObjGUID, int32_t lLeftPos, int32_t lTopPos) override;
    void LoadPageIntoWorkSpace(const pw::Ref<sheetcraft::Page>& page, int32_t editMode, bool isPreplay,
                               const QString& guidToSelect, int32_t leftPos, int32_t topPos);
    // The one-shot load timer while a load waits for its tick.
    pw::Ref<keelbase::Timer> LoadTimer() const { return loadTimer_; }
    static void refuseUnplaceablePage(const pw::Ref<sheetcraft::Page>& page, const QString& source);
    // Unloads the players (in list order), terminates the animation
    // controls, then removes every control the designer made for the page
    // through its Remove; nothing else on the host is touched.
    void UnloadPlayers();

    // ---- Live components of a shown page (Players.cpp) ----
    // Once per page, in view mode: the animation layers, then the live
    // components and the named objects of the whole page.
    void StartPagePlayers();
    // Walks the layers and their subtrees: a live component for each object
    // that has one, and the named texts, pictures, GIF and Flash players and
    // buttons registered with the event collection (the first of a name
    // wins). The collection's raising state is put back.
    void AttachPlayers(const pw::Ref<layerdeck::qoLayers>& layers);
    void CreateAnimationControl(const pw::Ref<layerdeck::qoLayer>& oLayer, const pw::Ref<IWSObject>& oWsObj);
    void CreatePlayerForLayer(const pw::Ref<layerdeck::qoLayer>& oLayer, const pw::Ref<IWSObject>& oWsObj);
    // The live control of a hosted-control object over its layer, wrapped,
    // or Nothing (no host surface, another kind, a ProgID no class of ours
    // answers). Raises BeforeLoadWsControl and, once made, AfterLoadWsControl.
    pw::Ref<pVBControl> CreateHostedControl(const pw::Ref<layerdeck::qoLayer>& oLayer, const pw::Ref<IWSObject>& oWsObj);
    // The select-all hook and Caps Lock of a text or combo box's record;
    // nothing for Nothing (a key registered before).
    void ApplyFocusOptions(const pw::Ref<signalry::ObjectInfo>& oObjectInfo, const pw::Ref<WsControl>& oWsControl);
    // The player made for the object, or Nothing.
    pw::Ref<IWSPlayerInterface> CreatePlayer(const pw::Ref<layerdeck::qoLayer>& oLayer,
                                             const pw::Ref<IWSObject>& oWsObj);
    bool PlayersStarted() const { return s_.playersStarted; }

    // ---- Drawing (Drawing.cpp) ----
    // Re-records the drawing of oLayer, or with Nothing of the page layer;
    // lays nothing out.
    void RedrawLayers(const pw::Ref<layerdeck::qoLayer>& oLayer);
    void RedrawLayer(const pw::Ref<layerdeck::qoLayer>& oLy) override { RedrawLayers(oLy); }
    void DrawLayer(const pw::Ref<layerdeck::qoLayer>& oLayer) override { RedrawLayers(oLayer); }
    // The pointer of an object's layer, and in edit and new mode the
    // tooltip telling its resource and link.
    void SetLinkTooltip(const pw::Ref<IWSObject>& oWsObj, const pw::Ref<layerdeck::qoLayer>& oLayer);
    bool DrawGrid() override { return s_.drawGrid; }
    // In view mode neither stored nor drawn.
    void LetDrawGrid(bool value) override;

    // ---- Navigation and history (Navigation.cpp) ----
    // Navigate takes a page or the local absolute path of a page file
    // (anything else leaves the page as it is) and loads it, never as a
    // preview.
    void Navigate(const pw::Variant& vURL, int32_t lEditMode, const QString& sWsObjGUIDAutoSel = {},
                  int32_t lLeftPos = -1, int32_t lTopPos = -1);
    // Navigate by name: the last three arguments may be left out.
    void NavigateOptional(const pw::Variant& vURL, int32_t lEditMode, const pw::Variant& sWsObjGUIDAutoSel,
                          const pw::Variant& lLeftPos, const pw::Variant& lTopPos);
    // Another page of the package the shown page came from, in view mode.
    void Preplay(const QString& sPageGUID) override;
    // The visited pages: element 0 the current position, element 1 the
    // first page, then later ones; at most 31 elements. Nothing: no log.
    pw::Ref<keelbase::ArrayList> History() override { return s_.history; }
    void SetHistory(const pw::Ref<keelbase::ArrayList>& value) override { s_.history = value; }
    bool StopLogHistroy() override { return s_.stopLogHistroy; }
    void LetStopLogHistroy(bool value) override { s_.stopLogHistroy = value; }
    void ReLogHistroy() override;
    // Made empty on first read.
    pw::Ref<keelbase::ArrayList> LastPageUrls() override;
    void SetLastPageUrls(const pw::Ref<keelbase::ArrayList>& value) override { s_.lastPageUrls = value; }

    // ---- Placement in the host (Placement.cpp) ----
    void SizeWorkSpaceToPage();
    void CenterPageLayer();
    void RepositionPlacedWindows();
    // The placed windows (filled by the players work, and by tests).
    std::vector<PlacedWindow>& Players() { return s_.players; }
    std::vector<PlacedWindow>& ControlWrappers() { return s_.controlWrappers; }
    std::vector<PlacedWindow>& AnimationControls() { return s_.animationControls; }

    // ---- Interaction: pointer, keys, selection and tool flags (Interaction.cpp) ----
    // The reaction to one work-space event (MouseDown, Click, MouseEnter2,
    // DblClick, KeyPress, KeyDown, MouseUp, AfterSelChange); others pass.
    void onInteractionEvent(const QString& event, pw::Args& args);
    // The tool-bar bits for the selection; in view mode nothing changes.
    void RecalToolFlags();
    // The pop-up menu bits for the first selection, then RefreshPopTools.
    void RecalPopToolFlags();
    // 0 up, 1 down, 2 left, 3 right.
    void SelectByArrowKey(int32_t lDirection);
    // The centres of both layers on one axis, in work-space pixels, halves
    // to even.
    static void GetAxisCentres(const layerdeck::qoLayer& oLy, const layerdeck::qoLayer& oLyCurrent, bool bVertical,
                               int32_t& lCentre, int32_t& lCurrentCentre);

    // ---- Links (Links.cpp) ----
    // Follows the link of the object under the pointer (view mode only).
    void LaunchClickedLink(int32_t Shift);
    // A page link (".pg", any case) loads its page in view mode, asking for
    // its password unless bNoPassword; anything else goes to the link
    // launcher. bLogBack appends the back entry for the page left.
    void ExecuteSuperLink(const QString& sUrl, bool bLogBack, const QString& sWsObjGUID, int32_t lLeftPos,
                          int32_t lTopPos, bool bNoPassword);

    // ---- Transitions (Transition.cpp) ----
    // Paints the new page (its LargeImage) centred over the background
    // gradient at the host's client size and plays the effect from
    // oPrevPicture to it; bResetEffect chooses no effect afterwards.
    void DrawTransition(const pw::Ref<sheetcraft::Page>& oPage, const pw::Ref<pw::Picture>& oPrevPicture,
                        bool bResetEffect);

    // ---- Undo and redo, edit commands (UndoRedo.cpp, EditCommands.cpp) ----
    // Undo and redo on the designer's list, whichever page its cursor is on;
    // nothing without a list.
    void UnDo() override;
    void ReDo() override;
    // What the list asks of the designer a command was recorded in.
    pw::Ref<sheetcraft::Page> UnDoReDoPage() override { return s_.page; }
    pw::Ref<IUIHost> UnDoReDoHost() override { return Host(); }
    void UnDoReDoScrollTo(int32_t lLeft, int32_t lTop) override;
    void UnDoReDoRecordedObjects(const pw::Ref<IUnDoReDo>& oCommand, bool bUnDo) override;
    void UnDoReDoRedraw() override;

    // The selected layers at the first selection's level, in list order.
    std::vector<pw::Ref<layerdeck::qoLayer>> SelectionLevel() const;
    // Their GetInfo(3) texts joined by ",", kept until the selection changes.
    QString SelectionLevelInfo();
    // The object of a layer takes the layer's rectangle relative to its parent.
    void WriteBackLayer(const pw::Ref<layerdeck::qoLayer>& oLy);
    // With the page layer first-selected: the root and the work area as
    // large as the page layer plus 300 pixels, at least the host's size;
    // bSizing also gives the page the page layer's size.
    void FitWorkAreaToPageLayer(bool bSizing);
    // Values typed in millimetres into the host's tool bar: False, changing
    // nothing, for a text that does not convert, a negative value, a
    // position past the page layer's size minus 5, a width past 3000 or a
    // height past 10000.
    bool ResolveSetPos(const QString& sOldValue, const QString& sNewvalue, bool bIsSetX) override;
    bool ResolveSetWH(const QString& sOldValue, const QString& sNewvalue, bool bIsSetWidth) override;
    // The work space's alignment, same-size and order operations; their
    // After events record the undo commands.
    int32_t AlignToLeft(bool bLayout) override;
    int32_t AlignToHCenter(bool bLayout) override;
    int32_t AlignToRight(bool bLayout) override;
    int32_t AlignToTop(bool bLayout) override;
    int32_t AlignToVCenter(bool bLayout) override;
    int32_t AlignToBottom(bool bLayout) override;
    int32_t AlignToGrid(bool bLayout) override;
    int32_t AdjustCenter(bool bV, bool bLayout) override;
    int32_t AdjustCenterSpace(bool bV, bool bLayout) override;
    int32_t AdjustSameSizeH(bool bLayout) override;
    int32_t AdjustSameSizeV(bool bLayout) override;
    int32_t AdjustSameSizeHV(bool bLayout) override;
    bool BringToBack(bool bLayout) override;
    bool BringToFront(bool bLayout) override;
    bool BringToBack2(const LayerRef& oLy, int32_t lCount, bool bLayout) override;
    bool BringToFront2(const LayerRef& oLy, int32_t lCount, bool bLayout) override;

    // ---- Components, combining and names (FormSource.cpp, Component*.cpp, CombineCommands.cpp) ----
    // The object of the first layer below oLyRoot, depth first, each layer
    // before its subtree, named sName (case ignored) of kind lType
    // (qoIWAll: any); nothing if none (FormSource.cpp).
    pw::Ref<IWSObject> FindWsObjectByName(const pw::Ref<layerdeck::qoLayer>& oLyRoot, const QString& sName,
                                          int32_t lType);
    // Appends to list, in layer order, the named texts, pictures and buttons
    // below oLayer without walking into them, walking into every other kind.
    // An object whose name is no identifier is left out, so that generated
    // source never carries a page's text as code (FormSource.cpp).
    void CollectNamedObjects(const pw::Ref<layerdeck::qoLayer>& oLayer, std::vector<pw::Ref<IWSObject>>& list,
                             bool bSkipUnnamedControls);
    // The class and kind names generated source writes for a collected object.
    static QString ControlTypeName(const pw::Ref<IWSObject>& o);
    static QString ControlKindName(const pw::Ref<IWSObject>& o);
    // The source of a form class for the page's named objects, put on the
    // system clipboard as plain text.
    void OutputControlsInfo();
    // At most one form: loading one unloads the one before. The form is held
    // through its hooked-object wrapper, which never keeps it alive.
    void LoadUIForm(const pw::Ref<IUIForm>& oUIForm);
    void UnloadUIForm();

    // The component pages this designer has read (ComponentCache.h).
    ComponentCache& TemplateCache() { return s_.templateCache; }
    // A new instance of the component page sUrl names, loaded onto
    // oLyParent at (lLeft, lTop) with every layer below it locked in size
    // and position; nothing when no page can be had. Selects nothing and
    // records nothing (ComponentLoading.cpp).
    pw::Ref<layerdeck::qoLayer> InsertComponent(const pw::Ref<layerdeck::qoLayer>& oLyParent, const QString& sUrl,
                                                int32_t lLeft, int32_t lTop);
    // Writes the selected group as a component page at sFile and makes the
    // group an instance of it; bMarkCopyAsTemplete also names each copy in
    // its source and records that as one property command. A failed write
    // tells the user and takes every mark back (ComponentSaving.cpp).
    void ResolveSaveAsComponent(const QString& sFile, bool bMarkCopyAsTemplete) override;

    // Inner grouping of a button and combining layers (CombineCommands.cpp):
    // each runs its command once and records it; a selection the command
    // cannot act on changes nothing and records nothing.
    void ResolveAggregate() override;
    void ResolveCancelAggregate() override;
    void ResolveCombinate() override;
    void ResolveCancelCombinate() override;

    // ---- Read-back and saving (ObjectTrees.cpp, Saving.cpp) ----
    // The page takes its objects, size and background back from the layers.
    void ReadData() override;
    // The object of oLy with its children rebuilt from the child layers.
    pw::Ref<IWSObject> ReadObjectTreeFromLayer(const pw::Ref<layerdeck::qoLayer>& oLy, bool bSaveIt);
    // A copy of the tree with new GUIDs everywhere; the source's lists stay
    // as they were. bMarkTemplate names each copy in its source's Templete
    // and, given vSets, records each marking as a change set there.
    pw::Ref<IWSObject> CloneWsObjectTree(const pw::Ref<IWSObject>& o, bool bMarkTemplate, int32_t& lSetCount,
                                         std::vector<pw::Ref<pPropChanges>>* vSets = nullptr);

    // A failed save never answers True and keeps the old file, the page's
    // IsChanged, its commands and DeletedObjectFiles.
    bool Save(const QString& sFilePath, bool bOverWrite) override;
    bool SaveAs(const QString& sFilePath, bool bOverWrite) override;
    bool SavePage(const QString& sFilePath, bool bOverWrite, bool bIsSaveAs, const QString& sCaller);
    // Writes the page file (thumbnail of oLayer, content of oPage). Raises
    // the writer's 75; a target that cannot be made or replaced answers False.
    bool SavePageFile(const QString& sFile, const pw::Ref<layerdeck::qoLayer>& oLayer,
                      const pw::Ref<sheetcraft::Page>& oPage);
    // The component save's write: on a target that cannot be replaced it
    // tells the user and answers False.
    bool WritePageFileOrTell(const QString& sFile, const pw::Ref<layerdeck::qoLayer>& oLayer,
                             const pw::Ref<sheetcraft::Page>& oPage);
    // A 100 × 100 JPEG of quality 80 of oLayer, with no design grid.
    QByteArray GetThumbnailBytes(const pw::Ref<layerdeck::qoLayer>& oLayer);
    // Files of objects removed since the load or the last save; made empty
    // on first read.
    pw::Ref<keelbase::ArrayList> DeletedObjectFiles();

    // ---- Content edits, insertion, deleting and the clipboard ----
    // (ContentEdits.cpp, Insertion.cpp, RecordedObjects.cpp, SelectionCommands.cpp)
    void SetContent(const LayerRef& oParent, const LayerRef& oLyToSet, const pw::Ref<IWSObject>& oWsObj,
                    const pw::Variant& Newval, bool bChangeBrothers) override;
    void ApplyWsObjectChanges(const LayerRef& oLyParent, const LayerRef& oLy, const pw::Ref<IWSObject>& oWsObj,
                              const pw::Ref<IWSObject>& oWsObjEdited, bool bCopyFormat) override;
    // Applies the edited copy, with bChangeBrothers its format to the other
    // selected texts and pictures, records one command and redraws.
    void ApplyObjectChanges(const LayerRef& oParent, const LayerRef& oLyToSet, const pw::Ref<IWSObject>& oWsObj,
                            const pw::Ref<IWSObject>& Newval, bool bChangeBrothers);
    void ClearPageImage();
    void SetSuperLink(const LayerRef& oLy, const pw::Ref<sheetcraft::SuperLink>& oSuperLink) override;
    void SetSuperLink2(const LayerRef& oLy, int32_t lAction, const QString& sUrl) override;
    void SetPageProperty(const QString& sCaption, const QString& sMemo, int32_t lWidth, int32_t lHeight,
                         int32_t lBackColor) override;
    LayerRef NewWsObject(int32_t lWsType) override;
    LayerRef NewWsObject2(const pw::Ref<IWSObject>& oWsObj) override;
    // oData: the drag data, reached by name (GetData); Nothing when none.
    LayerRef InsertWsObject(const LayerRef& oLy, int32_t lLeft, int32_t lTop, int32_t lKind, int32_t lFrom,
                            const QString& sFile, const pw::Ref<pw::Object>& oData, int32_t lFormat);
    LayerRef AddWsObjectToLayer(const LayerRef& oLy, const pw::Ref<IWSObject>& oWsObj, int32_t lLeft, int32_t lTop);
    // The layer pasted or inserted objects of those kind bits go under.
    LayerRef FindPasteTarget(int32_t lKindBits);
    void Copy() override;
    void Cut() override;
    void Paste() override;
    void Delete() override;
    void SelectAll() override;
    // What the undo list runs for deleting, pasting and inserting.
    void DeleteRecordedObjects(const pw::Ref<pRDDelete>& cmd);
    void RestoreRecordedObjects(const pw::Ref<pRDDelete>& cmd);
    void UndoAdd(const pw::Ref<pRDAdd>& cmd);
    void RedoAdd(const pw::Ref<pRDAdd>& cmd);
    // Re-creates an object's layer subtree under parent, on top.
    LayerRef AppendObjectLayers(const LayerRef& parent, const pw::Ref<IWSObject>& object);
    void MarkObjectFilesForDeletion(const pw::Ref<IWSObject>& object);
    void UnmarkObjectFilesForDeletion(const pw::Ref<IWSObject>& object);
    void DetachObjectFiles(const pw::Ref<IWSObject>& object);

private:
    using State = UIState;
    using TransitionPlan = UITransitionPlan;

    // ---- The object (UI.cpp) ----
    void onWorkSpaceEvent(const QString& event);
    void raiseEvent(const char* name, pw::Args&& args = {});

    // ---- Loading (Loading.cpp) ----
    void onLoadTick();
    void LoadPageContent();
    void LoadWsObjects(const pw::Ref<layerdeck::qoLayer>& parentLayer, const pw::Ref<WsObjects>& objects);
    pw::Ref<layerdeck::qoLayer> LoadWsObject(const pw::Ref<layerdeck::qoLayer>& parentLayer,
                                             const pw::Ref<IWSObject>& object);
    pw::Ref<layerdeck::qoLayer> CreateObjectLayer(const pw::Ref<layerdeck::qoLayer>& parentLayer,
                                                  const pw::Ref<IWSObject>& object, bool loadChildren);
    void LockCombinationContents(const pw::Ref<layerdeck::qoLayer>& layer);

    // ---- Drawing (Drawing.cpp) ----
    void recordBackGradient();
    void recordDesignFrame();
    static void recordGrid(layerdeck::qoLayerMacro& list);
    void redrawOneLayer(const pw::Ref<layerdeck::qoLayer>& layer);

    // ---- Navigation and history (Navigation.cpp) ----
    void logToHistory();

    // ---- Links (Links.cpp) ----
    pw::Ref<sheetcraft::Page> readLinkedPage(const QString& sUrl);
    // Runs a remote fetch with the host window disabled (enabled again on
    // every way out, unless it was disabled before) and a Destroy held back
    // until it returns. False when a Destroy came meanwhile: the caller's
    // load then ends, and the Destroy is carried out by the outermost entry
    // (finishHeldDestroy).
    bool waitForRemote(const std::function<void()>& fetch);
    // Carries out a Destroy held back during a remote wait, once no wait runs.
    void finishHeldDestroy();
    ComponentCache::RemoteWaiter remoteWaiter();
    bool passwordAnswered(sheetcraft::Page& target);
    void followPageLink(const QString& sUrl, bool bLogBack, const QString& sWsObjGUID, int32_t lLeftPos,
                        int32_t lTopPos, bool bNoPassword);
    QString linkedFileName(const QString& sUrl);
    void launchFileLink(const QString& sUrl);

    // ---- Transitions of a load (Transition.cpp) ----
    TransitionPlan planTransition(const pw::Ref<sheetcraft::Page>& page, bool view);
    void playTransition(const TransitionPlan& plan);
    bool transitionSliding() const;

    // ---- Undo and redo, edit commands (UndoRedo.cpp, EditCommands.cpp) ----
    void connectEditHandlers();
    void disconnectEditHandlers();
    void onEditEvent(const QString& event, pw::Args& args);
    // Drops every command recorded in this designer from its list.
    void dropRecordedCommands();
    bool recordsCommands();
    void addCommand(const pw::Ref<IUnDoReDo>& command);
    void moveRoutine(int32_t lOffsetX, int32_t lOffsetY);
    // Steps of inserting shared by both insertions (Insertion.cpp).
    LayerRef placeNewObject(const LayerRef& oLy, const pw::Ref<IWSObject>& oWsObj, int32_t lLeft, int32_t lTop,
                            bool bButtonParts);
    // Cut and Delete (SelectionCommands.cpp).
    void deleteOrCutSelection(bool bCut);
    void deleteRemovedObjectFiles();
    // Commands find layers by the objects' GUIDs: a later, different object
    // carrying an earlier one's GUID gets a new one before its layer is made.
    void giveRepeatedGuidsNewOnes();

    // ---- Dropping (Dropping.cpp) ----
    void onDropEvent(const QString& event, pw::Args& args);
    // Whether the dropped file may become (or replace) an object of that
    // insert kind; each path is checked once per drag.
    bool droppedFileUsable(const QString& sPath, int32_t lKind);

    // ---- Data ----
    // Verdicts of the file checks of the drag under way.
    QHash<QString, bool> dropFileVerdicts_;
    int editCookie_ = 0;
    std::optional<QString> selectionLevelInfo_;

    State s_;
    // The connection to the work space's events (m_Ws): 0 while none.
    int wsCookie_ = 0;
    // The one-shot load timer (m_Tmr); Nothing while no load waits.
    pw::Ref<keelbase::Timer> loadTimer_;
    int remoteWaits_ = 0;         // remote fetch waits under way
    bool destroyHeld_ = false;    // a Destroy came during one
    int16_t animationControlCount_ = 0;
    int32_t playerCount_ = 0;
    int32_t hostedControlCount_ = 0;
    pw::EventSource events_;
};

}  // namespace sheetcraft
