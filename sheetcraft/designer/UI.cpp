/*
 * Sets up the page designer, exposes it to callers by name, and takes it down again. A maker
 * registered while the library's statics are initialised lets the layer below create designers
 * without knowing their class; each starts with default colours and an event collection but no
 * work space, which the teardown and the gradient code both check for. Nearly all state sits in
 * the record s_, which Destroy empties after everything that still needs the host, page or layers
 * has run. The member and event tables are built once and shared by every instance, because the
 * event source keeps a pointer to its table.
 */
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/designer/IUIForm.h"

#include "keelbase/runtime/Timer.h"
#include "layerdeck/layers/qoLayerMacro.h"
#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/EventTable.h"
#include "platform/Binding.h"
#include "platform/Error.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/UIStatic.h"

namespace sheetcraft {

namespace {

const QString kDefaultChnIMEName = QStringLiteral("搜狗拼音输入法");

// The caller receives the first lasting reference, since nothing here keeps the designer. It has
// its host and undo list but no page yet.
pw::Ref<IDesigner> makeDesignerOfUI(const pw::Ref<IUIHost>& oHost, const pw::Ref<UnDoReDoList>& oUnDoReDo)
{
    auto ui = pw::makeRef<UI>();
    ui->Init(oHost, oUnDoReDo);
    return ui;
}

// Hands the maker to Global.NewDesigner, which lies in the layer below.
const bool designerMakerSet = [] {
    // The bool exists so that this call runs during static initialisation, before any ordinary
    // code can ask for a designer.
    setDesignerMaker(&makeDesignerOfUI);
    return true;
}();

}  // namespace

UI::UI() : events_(&eventTable())
{
    // Written straight into the record: LetBackColorBegin and LetBackColorEnd would also redraw,
    // and with no work space yet that raises an error.
    s_.backColorBegin = kDefaultBackColorBegin;
    s_.backColorEnd = kDefaultBackColorEnd;
    s_.alignment = qoUIStrAlignmentCenter;
    s_.lineAlignment = qoUIAlignmentNear;
    s_.eventCollection = pw::makeRef<signalry::EventCollection>();
    s_.eventCollection->LetDefaultChnIMEName(kDefaultChnIMEName);
}

UI::~UI() { Destroy(); }

void UI::Init(const pw::Ref<IUIHost>& oHost, const pw::Ref<sheetcraft::UnDoReDoList>& oUnDoReDo)
{
    s_.host = oHost;
    s_.unDoReDoList = oUnDoReDo;
}

const pw::MemberTable& UI::eventTable()
{
    // Position matters here: inserting or moving a name shifts every event after it away from its
    // published place.
    static const pw::MemberTable& table = layerdeck::numberedEvents({
        "SetContent",          "RefreshToolBar",     "AfterSelChanged",    "RefreshPopTools",
        "LaunchALink",         "LaunchATag",         "PopMenu",            "BeforeInsertObject",
        "InsertObject",        "AfterInsertObject",  "NewFile",            "NavigateComplete",
        "BeforeNavigate",      "BeforeUnload",       "Unload",             "BeforeLoadWsObject",
        "BeforeLoadBkg",       "BeforeLoadText",     "BeforeLoadPicture",  "BeforeLoadGif",
        "BeforeLoadFlash",     "BeforeLoadButton",   "AfterLoadWsObject",  "AfterLoadBkg",
        "AfterLoadText",       "AfterLoadPicture",   "AfterLoadGif",       "AfterLoadFlash",
        "AfterLoadButton",     "BeforeLoadWsControl", "AfterLoadWsControl",
    });
    return table;
}

// The name lives in the event collection and the designer keeps no copy, so even reading it can
// create a collection.
QString UI::DefaultChnIMEName() { return EventCollection()->DefaultChnIMEName(); }

void UI::LetDefaultChnIMEName(const QString& value) { EventCollection()->LetDefaultChnIMEName(value); }

pw::Ref<signalry::EventCollection> UI::EventCollection()
{
    // Never answers Nothing: once Destroy has reset the record, the next caller gets a fresh
    // collection.
    if (!s_.eventCollection) s_.eventCollection = pw::makeRef<signalry::EventCollection>();
    return s_.eventCollection;
}

void UI::LetBackColorBegin(int32_t value)
{
    s_.backColorBegin = value;
    recordBackGradient();
}

void UI::LetBackColorEnd(int32_t value)
{
    s_.backColorEnd = value;
    recordBackGradient();
}

void UI::recordBackGradient()
{
    const pw::Ref<layerdeck::qoLayer> root = s_.workSpace ? s_.workSpace->Layer() : pw::Ref<layerdeck::qoLayer>();
    if (!root) pw::raise(pw::err::kObjectNotSet, QStringLiteral("UI"));
    const pw::Ref<layerdeck::qoLayerMacro> normal = root->Macros(1, false);
    // Without the clear, each colour change would add one more gradient on top of those recorded
    // before.
    normal->Clear();
    normal->DrawGradientBackGround(0, 0, -1, -1, s_.backColorBegin, s_.backColorEnd, false, true, 0, -1, -1, -1);
}

int32_t UI::IndexOfAcceptedOleFormat(int16_t iFormat) const
{
    // Registered clipboard formats lie above 32,767 and so turn negative in 16 bits: 49161 arrives
    // as -16375. Callers must narrow a format the same way before comparing; a result of -1 still
    // means absent, as found positions start at 0.
    for (size_t i = 0; i < s_.acceptedOleFormats.size(); ++i)
        if (s_.acceptedOleFormats[i] == iFormat) return static_cast<int32_t>(i);
    return -1;
}

void UI::RegisterUserDefinedOleFormat(int16_t iFormat)
{
    // Registering a format twice keeps its first position. Order counts, because
    // FindAcceptedOleFormat answers the last registered format that the data offers.
    if (IndexOfAcceptedOleFormat(iFormat) < 0) s_.acceptedOleFormats.push_back(iFormat);
}

// Compares identity, not content: a list is the designer's own when it is a different object from
// the one uiStatic() holds. Destroy relies on this to choose between clearing the whole list and
// dropping just this designer's commands.
bool UI::UseOwnUndoRedoList()
{
    // A designer without a list has none of its own to clear.
    return s_.unDoReDoList && s_.unDoReDoList != uiStatic()->UnDoReDoList();
}

void UI::Destroy()
{
    // A remote fetch waits in a message-pumping wait further up this
    // thread's stack: the designer ends once that wait has returned.
    if (remoteWaits_ > 0) {
        // Nothing else has changed at this point; finishHeldDestroy does the real work once no
        // wait is left.
        destroyHeld_ = true;
        return;
    }
    // A late tick would run on a torn-down designer: the timer goes first.
    if (loadTimer_) {
        loadTimer_->LetEnabled(false);
        loadTimer_ = {};
    }
    // A designer that never loaded a page stops here with its record untouched. So does a repeated
    // call, the destructor's included, because a completed teardown leaves wsCookie_ at 0.
    if (!s_.workSpace || !wsCookie_) return;
    const pw::Ref<UI> self(this);  // the clean-up below may reach the host's handlers
    // The form hears of its end while the page it drives is still whole.
    UnloadUIForm();
    // In every mode: a command kept past this point would reach a torn-down designer.
    if (UseOwnUndoRedoList() && s_.unDoReDoList)
        s_.unDoReDoList->Clear();
    else
        dropRecordedCommands();
    s_.templateCache.Clear();
    if (s_.eventCollection) s_.eventCollection->Clear();
    // Must come before the record is reset, since the controls are removed from the host and the
    // lists of them are in s_.
    UnloadPlayers();
    const pw::Ref<layerdeck::qoLayer> root = s_.workSpace->Layer();
    if (root) {
        root->ClearEventSinker(true);
        root->Children()->Clear();
    }
    // Resetting s_ drops the member reference, yet the disconnect below still needs this same work
    // space, so a local one keeps it alive.
    const pw::Ref<layerdeck::qoWorkSpace> ws = s_.workSpace;
    ws->Detach();
    disconnectEditHandlers();
    // From here on Host(), Page() and WorkSpace() answer Nothing, so no step that uses them may be
    // moved below this line.
    s_ = State();
    ws->eventSource().disconnect(wsCookie_);
    wsCookie_ = 0;
}

const pw::MemberTable* UI::memberTable() const
{
    using pw::bind::member;
    using P = UI;
    // Entries with a get alone are read-only by name. TransitionEffect takes both let and set
    // through one setter, so either form of object assignment works. Navigate is bound to
    // NavigateOptional, because the C++ defaults of Navigate do not reach a call made by name.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("DefaultChnIMEName", member(&P::DefaultChnIMEName))
                               .let("DefaultChnIMEName", member(&P::LetDefaultChnIMEName))
                               .get("UseSkinnerForControls", member(&P::UseSkinnerForControls))
                               .let("UseSkinnerForControls", member(&P::LetUseSkinnerForControls))
                               .get("TransitionEffect", member(&P::TransitionEffect))
                               .let("TransitionEffect", member(&P::SetTransitionEffect))
                               .set("TransitionEffect", member(&P::SetTransitionEffect))
                               .get("UnDoReDoList", member<P>(&P::UnDoReDoList))
                               .get("WorkSpace", member(&P::WorkSpaceObject))
                               .get("EditMode", member<P>(&P::EditMode))
                               .get("Page", member<P>(&P::Page))
                               .get("Alignment", member(&P::Alignment))
                               .let("Alignment", member(&P::LetAlignment))
                               .get("LineAlignment", member(&P::LineAlignment))
                               .let("LineAlignment", member(&P::LetLineAlignment))
                               .get("Host", member(&P::Host))
                               .get("BackColorBegin", member(&P::BackColorBegin))
                               .let("BackColorBegin", member(&P::LetBackColorBegin))
                               .get("BackColorEnd", member(&P::BackColorEnd))
                               .let("BackColorEnd", member(&P::LetBackColorEnd))
                               .get("Layer", member<P>(&P::Layer))
                               .get("EventCollection", member(&P::EventCollection))
                               .method("Destroy", member<P>(&P::Destroy))
                               .method("RegisterUserDefinedOleFormat", member<P>(&P::RegisterUserDefinedOleFormat))
                               .get("ToolFlags", member<P>(&P::ToolFlags))
                               .get("PopToolFlags", member<P>(&P::PopToolFlags))
                               .get("UseOwnUndoRedoList", member<P>(&P::UseOwnUndoRedoList))
                               .get("IsEditOrNew", member<P>(&P::IsEditOrNew))
                               .get("IsView", member<P>(&P::IsView))
                               .get("IsPreplay", member<P>(&P::IsPreplay))
                               .method("Navigate", member(&P::NavigateOptional))
                               .method("FindWsObjectByName", member(&P::FindWsObjectByName))
                               .method("OutputControlsInfo", member(&P::OutputControlsInfo))
                               .method("LoadPageFromFile", member(&P::LoadPageFromFile))
                               .method("LoadUIForm", member(&P::LoadUIForm))
                               .method("UnloadUIForm", member(&P::UnloadUIForm)));
    return &table;
}

void UI::NavigateOptional(const pw::Variant& vURL, int32_t lEditMode, const pw::Variant& sWsObjGUIDAutoSel,
                          const pw::Variant& lLeftPos, const pw::Variant& lTopPos)
{
    // Fills in the same defaults that Navigate declares: a call with just a URL and a mode passes
    // an empty GUID, -1 and -1. An argument that is present is converted, even if it is empty.
    Navigate(vURL, lEditMode, sWsObjGUIDAutoSel.isMissing() ? QString() : sWsObjGUIDAutoSel.toString(),
             lLeftPos.isMissing() ? -1 : lLeftPos.toLong(), lTopPos.isMissing() ? -1 : lTopPos.toLong());
}

const pw::MemberTable* IUIForm::memberTable() const
{
    using pw::bind::member;
    using P = IUIForm;
    // Lets a form be read and driven by name through the interface alone, whichever class
    // implements it; Name cannot be assigned this way.
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Name", member(&P::Name))
                                                                 .method("Load", member(&P::Load))
                                                                 .method("Unload", member(&P::Unload)));
    return &table;
}

}  // namespace sheetcraft
