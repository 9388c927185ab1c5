// The page window's commands: the bar's tools handed on by the main
// window, the designer's events, the bar's states following the designer's
// flags, and the property grid following the selection.

#include "pagewright/shell/DialogSeams.h"
#include "pagewright/shell/frmMain.h"
#include "pagewright/shell/frmPageViewer.h"

#include "pagewright/project/PropList.h"

#include "layerdeck/workspace/qoWorkArea.h"
#include "layerdeck/workspace/qoWorkSpace.h"
#include "paintwell/gdi/cGDIGraphics.h"
#include "sheetcraft/kinds/Text.h"
#include "sheetcraft/kinds/WsControl.h"
#include "sheetcraft/model/Global.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"

#include "platform/graphics/GdiBlit.h"
#include "platform/graphics/GdiDraw.h"
#include "platform/widgets/CommandBar.h"
#include "platform/widgets/PropertyGrid.h"
#include "platform/window/Messages.h"
#include "platform/window/WidgetHost.h"

#include <QTimer>

namespace pagewright::shell {

namespace {

// The designer's tool-state bits.
enum : int32_t {
    // ApplyToolFlags tests these bits one by one. A value of 9 (1 + 8) shows the position boxes
    // and enables Copy, while the size boxes are hidden and Cut is disabled.
    qoWOToolShowXY = 1,
    qoWOToolShowWH = 2,
    qoWOToolShowBringSingly = 4,
    qoWOToolCanCopy = 8,
    qoWOToolCanCut = 16,
};
// Its pop-up tool bits.
enum : int32_t {
    // Bits named Show decide whether a tool is visible, and bits named Can whether it is enabled.
    // With 0x2008 the link tools are shown (8), adding a child page is enabled (0x2000) and
    // deleting the link is disabled, as 0x4000 is not set.
    qoWOPToolShowBringSingly = 1,
    qoWOPToolShowSaveAs = 2,
    qoWOPToolShowFormatAndContent = 4,
    qoWOPToolShowSetLink = 8,
    qoWOPToolShowSetPageProp = 16,
    qoWOPToolShowSetPicFileSize = 32,
    qoWOPToolShowAggregate = 64,
    qoWOPToolShowCombinate = 128,
    qoWOPToolShowSaveAsComponent = 0x100,
    qoWOPToolShowExternalEdit = 0x200,
    qoWOPToolShowEditLinked = 0x400,
    qoWOPToolShowEditTemplete = 0x800,
    qoWOPToolCanAddChildPage = 0x2000,
    qoWOPToolCanDeleteLink = 0x4000,
    qoWOPToolCanCombinate = 0x8000,
    qoWOPToolCanAggregate = 0x10000,
};
// Link actions the program as a whole carries out.
enum : int32_t { kLinkClose = 3, kLinkNewPage = 4, kLinkPreplay = 5 };
// A presentation inserted from a file.
constexpr int32_t kCategoryPresentation = 6;
constexpr int32_t kInsertedFromFile = 1;
// Scale modes of the host's conversion.
constexpr int32_t kScalePixels = 3;
constexpr int32_t kScaleMillimetres = 6;

// Null while there is no main window, so callers test the result before using the bar.
pw::widgets::CommandBar* mainBar()
{
    frmMain* main = frmMain::instance();
    return main ? &main->Ab() : nullptr;
}

// Finds the tool as placed on one particular band. A missing bar, band or tool gives null, which
// callers skip without an error.
pw::widgets::Tool* toolOnBand(const char* band, const char* tool)
{
    pw::widgets::CommandBar* bar = mainBar();
    pw::widgets::Band* b = bar ? bar->band(QLatin1String(band)) : nullptr;
    return b ? b->tool(QLatin1String(tool)) : nullptr;
}

// A text put on the tool and on every placement of it.
void setToolTextEverywhere(pw::widgets::CommandBar& bar, const QString& name, const QString& text)
{
    if (pw::widgets::Tool* definition = bar.tool(name)) definition->setText(text);
    for (pw::widgets::Tool* placement : bar.placements(name)) placement->setText(text);
}

// A layer carries its page object in its tag. No layer, or a tag that holds no object, gives null.
pw::Ref<sheetcraft::IWSObject> objectOfLayer(const pw::Ref<layerdeck::qoLayer>& layer)
{
    if (!layer) return {};
    const pw::Variant tag = layer->TagVariant();
    return tag.isObject() ? pw::refCast<sheetcraft::IWSObject>(tag.toObject()) : pw::Ref<sheetcraft::IWSObject>();
}

}  // namespace

// ---- the selection ----

frmPageViewer::Selection frmPageViewer::GetSelectedObject() const
{
    Selection selection;
    // Without a designer or a workspace the selection is returned empty, so callers need to test
    // only the layer or the object.
    const auto ws = m_UIPrivate ? pw::refCast<layerdeck::qoWorkSpace>(m_UIPrivate->WorkSpace())
                                : pw::Ref<layerdeck::qoWorkSpace>();
    if (!ws) return selection;
    // A member picked inside a combination wins over the outer selection, so commands and the
    // property grid act on that member and not on the whole group.
    selection.layer = ws->FirstSelectedInCombination();
    if (!selection.layer) selection.layer = ws->FirstSelect();
    selection.object = objectOfLayer(selection.layer);
    return selection;
}

// ---- the bar's commands ----

void frmPageViewer::ObjectCommand(const QString& name)
{
    if (!m_UIPrivate) return;
    // Save-as is the one command here that also works while a page is only being viewed; the
    // others need edit or new mode.
    if (name != u"btnWsSaveAs" && !m_UIPrivate->IsEditOrNew()) return;
    if (name == u"btnWsDeleteLink") {
        const Selection selected = GetSelectedObject();
        // The link is removed by setting it to 0 with an empty text. With nothing selected the
        // command does nothing.
        if (selected.layer) m_UIPrivate->SetSuperLink2(selected.layer, 0, QString());
    } else if (name == u"btnWsFormatAndContent") {
        EditSelectedContent();
    } else if (name == u"btnWsAggregate") {
        m_UIPrivate->ResolveAggregate();
    } else if (name == u"btnWsCancelAggregate") {
        m_UIPrivate->ResolveCancelAggregate();
    } else if (name == u"btnWsCombinate") {
        m_UIPrivate->ResolveCombinate();
    } else if (name == u"btnWsCancelCombinate") {
        m_UIPrivate->ResolveCancelCombinate();
    } else if (name == u"btnWsSetLink") {
        EditObjectLink();
    } else if (name == u"btnWsAddChildPage") {
        AddChildPage();
    } else if (name == u"btnWsSetPicFileSize") {
        ShrinkPictureFile();
    } else if (name == u"btnWsEditTemplete") {
        EditTemplatePage();
    } else if (name == u"btnWsSetPageProp") {
        EditPageProperties();
    } else if (name == u"btnWsSePagetPwd") {
        SetPagePassword();
    } else if (name == u"btnWsDeletePagePwd") {
        DeletePagePassword();
    } else if (name == u"btnWsEditLinked") {
        EditLinkedTarget();
    } else if (name == u"btnWsSaveAs") {
        SaveObjectResourceAs();
    } else if (name == u"btnWsSaveAsPage") {
        SaveSelectionAsPage();
    } else if (name == u"btnWsExternalEdit") {
        EditRichTextInWord();
    }
}

void frmPageViewer::EditCommand(const QString& name)
{
    // The clipboard, delete, select and undo commands are all ignored outside edit or new mode,
    // whatever state the bar's buttons show.
    if (!m_UIPrivate || !m_UIPrivate->IsEditOrNew()) return;
    sheetcraft::IUIPrivate& ui = *m_UIPrivate;
    if (name == u"btnECopy")
        ui.Copy();
    else if (name == u"btnECut")
        ui.Cut();
    else if (name == u"btnEPaste")
        ui.Paste();
    else if (name == u"btnEDel")
        ui.Delete();
    else if (name == u"btnESelAll")
        ui.SelectAll();
    else if (name == u"btnEUnDo")
        ui.UnDo();
    else if (name == u"btnEReDo")
        ui.ReDo();
}

// Turns an insert button's name into the object kind NewWsObject expects: "btnInsertPDF" gives
// 0x10000. A new insert button needs a row in this table.
int32_t frmPageViewer::insertKindOf(const QString& name)
{
    static const struct {
        const char* tool;
        int32_t kind;
    } kinds[] = {
        {"btnInsertText", 1},           {"btnInsertPicture", 2},     {"btnInsertHotArea", 8},
        {"btnInsertButton", 16},        {"btnInsertPPT", 0x2000},    {"btnInsertWord", 0x4000},
        {"btnInsertExcel", 0x8000},     {"btnInsertPDF", 0x10000},   {"btnInsertFlash", 0x40000},
        {"btnInsertVideo", 0x80000},    {"btnInsertGif", 4},         {"btnInsertWeb", 0x20000},
        {"btnInsertControl", 0x100000},
    };
    for (const auto& row : kinds)
        if (name == QLatin1String(row.tool)) return row.kind;
    // Names are matched exactly, case included; 0 means that no row matched.
    return 0;
}

void frmPageViewer::InsertObject(const QString& name)
{
    if (m_UIPrivate) m_UIPrivate->NewWsObject(insertKindOf(name));
}

void frmPageViewer::FormatCommand(const QString& name)
{
    if (!m_UIPrivate || !m_UIPrivate->IsEditOrNew()) return;
    sheetcraft::IUIPrivate& ui = *m_UIPrivate;
    // The test for "Align" ignores case, but the comparisons inside are exact. Only the snap
    // button needs naming separately, since its name lacks that word.
    if (name.contains(QLatin1String("Align"), Qt::CaseInsensitive) || name == u"btnFmSnapToGrid") {
        if (name == u"btnFmAlignLeft")
            ui.AlignToLeft(true);
        else if (name == u"btnFmAlignCenter")
            ui.AlignToHCenter(true);
        else if (name == u"btnFmAlignRight")
            ui.AlignToRight(true);
        else if (name == u"btnFmAlignTop")
            ui.AlignToTop(true);
        else if (name == u"btnFmAlignVCenter")
            ui.AlignToVCenter(true);
        else if (name == u"btnFmAlignBottom")
            ui.AlignToBottom(true);
        else if (name == u"btnFmSnapToGrid")
            ui.AlignToGrid(true);
        // Returns even when no name matched, so a tool with "Align" in its name can never reach
        // the commands below. Handle a new one inside this block.
        return;
    }
    // Looked up only by the four commands that move a layer one step; the other commands leave it
    // to the designer to find the selection. Gives null without a workspace.
    const auto firstSelected = [&] {
        const auto ws = pw::refCast<layerdeck::qoWorkSpace>(ui.WorkSpace());
        return ws ? ws->FirstSelect() : pw::Ref<layerdeck::qoLayer>();
    };
    // In the spacing and centring calls the first argument picks the direction: false for the H
    // tools, true for the V tools.
    if (name == u"btnFmAdjustCenterSpaceH")
        ui.AdjustCenterSpace(false, true);
    else if (name == u"btnFmAdjustCenterSpaceV")
        ui.AdjustCenterSpace(true, true);
    else if (name == u"btnFmAdjustCenterH")
        ui.AdjustCenter(false, true);
    else if (name == u"btnFmAdjustCenterV")
        ui.AdjustCenter(true, true);
    else if (name == u"btnFmSameWidth")
        ui.AdjustSameSizeH(false);
    else if (name == u"btnFmSameHeight")
        ui.AdjustSameSizeV(false);
    else if (name == u"btnFmSameBoth")
        ui.AdjustSameSizeHV(false);
    else if (name == u"btnFmBringFrontTop" || name == u"btnFmBringFront")
        ui.BringToFront(true);
    else if (name == u"btnFmBringBackBottom" || name == u"btnFmBringBack")
        ui.BringToBack(true);
    else if (name == u"btnFmBringFront1")
        ui.BringToFront2(firstSelected(), 1, true);
    else if (name == u"btnFmBringFront2")
        ui.BringToFront2(firstSelected(), 2, true);
    else if (name == u"btnFmBringBack1")
        ui.BringToBack2(firstSelected(), 1, true);
    else if (name == u"btnFmBringBack2")
        ui.BringToBack2(firstSelected(), 2, true);
}

void frmPageViewer::PreplayToolCommand(const QString& name)
{
    // These tools need a designer but not edit mode, unlike the edit and format commands. A dialog
    // that has not been set is skipped.
    if (!m_UIPrivate) return;
    LaterDialogs& dialogs = laterDialogs();
    sheetcraft::IUIPrivate& ui = *m_UIPrivate;
    if (name == u"btnPPMusic") {
        if (dialogs.showMusic) dialogs.showMusic(true);
    } else if (name == u"btnPPHistory") {
        // History logging is stopped while the search view is open, so pages shown from it are not
        // logged one after another. It has to be switched on again before ReLogHistroy is called,
        // and the same sequence is used by the two other views below.
        ui.LetStopLogHistroy(true);
        if (dialogs.search) dialogs.search({this, QString(), -1, ui.History(), QStringLiteral("历史")});
        ui.LetStopLogHistroy(false);
        ui.ReLogHistroy();
    } else if (name == u"btnPPSearchTags") {
        ui.LetStopLogHistroy(true);
        // Only the page's direct children are looked at. Their tag texts are joined with spaces
        // into one search text: "cat" and "dog" become "cat dog".
        QStringList tags;
        if (const pw::Ref<sheetcraft::Page> page = ui.Page())
            if (const auto children = page->Children())
                for (int32_t i = 0; i < children->Count(); ++i) {
                    // Children that are not texts fail the cast and are skipped, as are texts of
                    // another type or without the tag mark.
                    const auto text = pw::refCast<sheetcraft::Text>(children->Item(i));
                    if (text && text->GetType() == 1 && text->IsTag()) tags << text->GetText();
                }
        if (dialogs.search) dialogs.search({this, tags.join(u' '), 0, nullptr, QStringLiteral("Tag 匹配结果")});
        ui.LetStopLogHistroy(false);
        ui.ReLogHistroy();
    } else if (name == u"btnPPSearch") {
        ui.LetStopLogHistroy(true);
        if (dialogs.search) dialogs.search({this, QString(), -1, nullptr, QString()});
        ui.LetStopLogHistroy(false);
        // The page an entry showed joins the history, as after the other
        // two views.
        ui.ReLogHistroy();
    } else if (name == u"btnPPFocus1") {
        if (dialogs.focus) dialogs.focus(this, geometry(), true);
        ui.ReLogHistroy();
    } else if (name == u"btnPPFocus2") {
        if (dialogs.focus) dialogs.focus(this, geometry(), false);
    } else if (name == u"btnPPExitPrelay") {
        close();
        // Deletion is left to the event loop because this method is still running on the window.
        deleteLater();
    }
}

// The control is created first from its program ID and handed to the designer as a finished
// object, where InsertObject passes only a kind number.
void frmPageViewer::InsertVBControl(const QString& sProgID)
{
    if (!m_UIPrivate) return;
    const pw::Ref<sheetcraft::WsControl> control =
        pw::makeRef<sheetcraft::Global>()->NewWsControlFromVBProgID(sProgID, -1, -1);
    m_UIPrivate->NewWsObject2(control);
}

// Like InsertVBControl, but wraps a control object that already exists instead of creating one
// from a name.
void frmPageViewer::InsertActiveXControl(const pw::Ref<pw::Object>& oControl)
{
    if (!m_UIPrivate) return;
    const pw::Ref<sheetcraft::WsControl> control =
        pw::makeRef<sheetcraft::Global>()->NewWsControlFromMockActiveX(pw::Variant(oControl), -1, -1);
    m_UIPrivate->NewWsObject2(control);
}

// Takes a text typed into one of the four position and size boxes. The designer's Resolve calls
// get both the old and the new text and report whether the change was accepted.
void frmPageViewer::ApplyToolEdit(const QString& toolName, const QString& sOldText, const QString& sNewText)
{
    if (!m_UIPrivate || !m_UIPrivate->IsEditOrNew()) return;
    const auto ws = pw::refCast<layerdeck::qoWorkSpace>(m_UIPrivate->WorkSpace());
    if (!ws || !ws->FirstSelect()) return;
    bool applied = false;
    // Tool names are compared without regard to case here, unlike in the command methods above.
    const auto is = [&](const char* name) { return toolName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
    if (is("btnFmObjectX"))
        applied = m_UIPrivate->ResolveSetPos(sOldText, sNewText, true);
    else if (is("btnFmObjectY"))
        applied = m_UIPrivate->ResolveSetPos(sOldText, sNewText, false);
    else if (is("btnFmObjectWidth"))
        applied = m_UIPrivate->ResolveSetWH(sOldText, sNewText, true);
    else if (is("btnFmObjectHeight"))
        applied = m_UIPrivate->ResolveSetWH(sOldText, sNewText, false);
    // A refused edit puts the old text back on every placement of the box: if "12" was changed to
    // "abc" and refused, all of them show "12" again. A tool name that matches none of the four
    // ends here too.
    if (!applied)
        if (pw::widgets::CommandBar* bar = mainBar()) setToolTextEverywhere(*bar, toolName, sOldText);
}

// ---- the designer's events ----

void frmPageViewer::onDesignerEvent(const QString& event, pw::Args& args)
{
    // Reads past the end of the argument list give an empty value, so an event raised with fewer
    // arguments than its branch expects does not index out of range.
    const auto arg = [&](size_t i) { return i < args.size() ? args[i] : pw::Variant(); };
    if (event == u"AfterSelChanged")
        m_UI_AfterSelChanged();
    else if (event == u"RefreshToolBar")
        ApplyToolFlags();
    else if (event == u"RefreshPopTools")
        ApplyPopToolFlags();
    else if (event == u"PopMenu")
        m_UI_PopMenu(arg(0).toLong());
    else if (event == u"LaunchALink")
        m_UI_LaunchALink(arg(2).toLong());
    else if (event == u"LaunchATag")
        m_UI_LaunchATag(arg(1).toString());
    else if (event == u"NewFile")
        m_UI_NewFile(arg(0).toString());
    else if (event == u"AfterInsertObject")
        m_UI_AfterInsertObject(args);
    else if (event == u"SetContent")
        EditSelectedContent();
}

void frmPageViewer::m_UI_AfterSelChanged()
{
    frmMain* main = frmMain::instance();
    if (!main || !m_UIPrivate) return;
    const pw::Ref<sheetcraft::IPropList> grid = main->PropList();
    // Cleared before any of the returns below, so rows of the previous object never stay behind
    // when the new selection is empty or the page is only being viewed.
    if (pw::widgets::PropertyGrid* shown = main->propertyGrid()) shown->clear();
    if (m_UIPrivate->EditMode() == sheetcraft::qoView) return;
    const Selection selected = GetSelectedObject();
    if (!selected.object) return;
    // The selected object fills the grid through its own hooks; an object without hooks leaves it
    // empty.
    if (const pw::Ref<sheetcraft::IWsObjectEvents> hooks = selected.object->Events())
        hooks->PlAfterLoad(m_UIPrivate, selected.layer, grid);
}

void frmPageViewer::ForwardPropertyChanged(pw::widgets::PropertyRow* oItem)
{
    // Rows are editable only outside view mode. The selection is looked up afresh on each call, so
    // the change goes to the object selected now, wrapped as a property node for its hooks.
    if (!m_UIPrivate || !oItem || m_UIPrivate->EditMode() == sheetcraft::qoView) return;
    const Selection selected = GetSelectedObject();
    if (!selected.object) return;
    if (const pw::Ref<sheetcraft::IWsObjectEvents> hooks = selected.object->Events())
        hooks->PlPropertyChanged(m_UIPrivate, selected.layer, modPropList::NewPropNode(pw::Ref(oItem)));
}

// Runs the object's check on a proposed value. The new value and the cancel flag are passed by
// reference, so the hook can adjust the one or set the other; without hooks both stay as the
// caller set them.
void frmPageViewer::ForwardPropertyValidate(pw::widgets::PropertyRow* oItem, pw::Variant& vNewValue, bool& bCancel)
{
    if (!m_UIPrivate || !oItem || m_UIPrivate->EditMode() == sheetcraft::qoView) return;
    const Selection selected = GetSelectedObject();
    if (!selected.object) return;
    // The node supplies the row's present value, which the hook receives next to the proposed one.
    const pw::Ref<sheetcraft::IPropNode> node = modPropList::NewPropNode(pw::Ref(oItem));
    if (const pw::Ref<sheetcraft::IWsObjectEvents> hooks = selected.object->Events())
        hooks->PlPropertyValidate(m_UIPrivate, selected.layer, node, node->value(), vNewValue, bCancel);
}

void frmPageViewer::ForwardButtonClick(pw::widgets::PropertyRow* oItem)
{
    if (!m_UIPrivate || !oItem || m_UIPrivate->EditMode() == sheetcraft::qoView) return;
    const Selection selected = GetSelectedObject();
    if (!selected.object) return;
    if (const pw::Ref<sheetcraft::IWsObjectEvents> hooks = selected.object->Events())
        hooks->PlButtonClick(m_UIPrivate, selected.layer, modPropList::NewPropNode(pw::Ref(oItem)));
}

void frmPageViewer::m_UI_AfterInsertObject(pw::Args& args)
{
    // The size is tested first because the arguments are then read by index, up to args[5]. Only a
    // presentation inserted from a file goes on to the settings dialog.
    if (args.size() < 7 || args[3].toLong() != kCategoryPresentation || args[4].toLong() != kInsertedFromFile) return;
    const pw::Ref<sheetcraft::IWSObject> inserted =
        args[5].isObject() ? pw::refCast<sheetcraft::IWSObject>(args[5].toObject()) : nullptr;
    // An inserted object without a file address has nothing to set up, so the dialog is not
    // opened.
    if (!inserted || !inserted->Url() || inserted->Url()->value().isEmpty()) return;
    if (!laterDialogs().presentationSettings) return;
    laterDialogs().presentationSettings(inserted);
    // The dialog changed the object itself: the slide show now shows its
    // first slide.
    if (!m_UIPrivate) return;
    // The dialog bypasses the designer, so the page has to be marked as changed here, and the
    // redraw and the new layout have to be asked for as well.
    if (const pw::Ref<sheetcraft::Page> page = m_UIPrivate->Page()) page->LetIsChanged(true);
    m_UIPrivate->DrawLayer(nullptr);
    if (const auto ws = pw::refCast<layerdeck::qoWorkSpace>(m_UIPrivate->WorkSpace())) ws->Layout();
}

void frmPageViewer::m_UI_LaunchALink(int32_t lAction)
{
    frmMain* main = frmMain::instance();
    // All three actions belong to the main window, so without one the link does nothing. Closing
    // is queued so that the designer's event has returned before the program starts to shut down,
    // and it is dropped if the main window is destroyed first.
    if (!main) return;
    // The close link asks about changed pages, as the program's other ways
    // out do; the main window may be kept.
    if (lAction == kLinkClose)
        QTimer::singleShot(0, main, [main] { main->closeProgram(); });
    else if (lAction == kLinkNewPage)
        main->StartNewPage();
    else if (lAction == kLinkPreplay)
        main->StartPackagePreview();
}

void frmPageViewer::m_UI_LaunchATag(const QString& sTag)
{
    // Opens the search view with the launched tag as its text, without stopping the history as the
    // bar's search tools do.
    if (laterDialogs().search) laterDialogs().search({this, sTag, 0, nullptr, QString()});
}

void frmPageViewer::m_UI_NewFile(const QString& sFile)
{
    if (frmMain* main = frmMain::instance())
        if (FolderView* explorer = main->FolderView()) explorer->AddFile(sFile);
}

void frmPageViewer::m_UI_PopMenu(int32_t lMenu)
{
    static const char* const bands[] = {"popWs", "popWsView", "popPreplay"};
    pw::widgets::CommandBar* bar = mainBar();
    // The menu number is an index into the band names, so it is checked against 0 to 2 first: 1
    // opens "popWsView", while 3 or -1 opens nothing.
    if (bar && lMenu >= 0 && lMenu <= 2) bar->popupBand(QLatin1String(bands[lMenu]));
}

void frmPageViewer::picRoot_GotFocus()
{
    // Hosted controls come after the picture box among the window's
    // children; the first of them takes the focus, once.
    for (QObject* child : children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // The picture box itself is passed over; giving it the focus again would leave hosted
        // controls without it. When there is no other widget, the focus stays where it is.
        if (!widget || (picRoot_ && widget == picRoot_->widget())) continue;
        widget->setFocus();
        return;
    }
}

void frmPageViewer::watchPicRoot()
{
    if (!picRoot_) return;
    pw::window::ProcChain& chain = picRoot_->chain();
    // The handler hooks into the picture box's message chain and captures this window, so it
    // relies on the window existing for as long as the chain can call it.
    const pw::window::ProcChain::EntryId id =
        chain.add([this](bool before, pw::window::Message& msg, bool&, int32_t&) {
            // Both reactions run after the box has handled the message itself: the picture is then
            // copied over what the box painted, and the focus is moved on once the box has
            // received it.
            if (before) return;
            if (msg.msg == pw::window::WM_PAINT)
                picRoot_Paint();
            else if (msg.msg == pw::window::WM_SETFOCUS)
                picRoot_GotFocus();
        });
    // Each message has to be watched explicitly. A further message needs a watch line here as well
    // as a branch in the handler.
    chain.watch(id, pw::window::WM_PAINT, pw::window::kAfter);
    chain.watch(id, pw::window::WM_SETFOCUS, pw::window::kAfter);
}

void frmPageViewer::picRoot_Paint()
{
    if (!m_UI || !picRoot_) return;
    const pw::Ref<layerdeck::qoWorkSpace> ws = m_UI->WorkSpaceObject();
    // When the workspace paints by itself there is nothing to do. Otherwise its finished picture
    // is copied to the box here.
    if (!ws || ws->AutoPaint()) return;
    const pw::Ref<layerdeck::qoWorkArea> area = ws->WorkArea();
    const auto graphics = ws->Graphics();
    if (!area || !graphics) return;
    const pw::gdi::WindowId window = picRoot_->handle();
    const pw::gdi::Handle dc = pw::gdi::getDC(window);
    if (!dc) return;
    // Copies from the workspace's drawing surface to the box's top left corner, using the work
    // area's MinH and MinV as the size.
    pw::gdi::bitBlt(dc, 0, 0, area->MinH(), area->MinV(), pw::gdi::Handle(graphics->Native()), 0, 0);
    // The device context came from getDC, so it must be released on every path after that; a
    // return added in between would leak it.
    pw::gdi::releaseDC(window, dc);
}

// ---- the bar's states ----

QString frmPageViewer::millimetresText(int32_t pixels, bool vertical) const
{
    // Without a host the conversion assumes 96 pixels to the inch, at 25.4 mm each: 96 pixels give
    // "25.4" and 100 give "26.45833".
    const double mm = host_ ? host_->scaleUnits(pixels, kScalePixels, kScaleMillimetres, vertical)
                            : pixels * 25.4 / 96.0;
    // Rounding to single precision and seven significant digits keeps the tail of the double out
    // of the box.
    return QString::number(double(float(mm)), 'g', 7);
}

void frmPageViewer::ApplyToolFlags()
{
    pw::widgets::CommandBar* bar = mainBar();
    if (!bar || !m_UIPrivate) return;
    // One set of flags drives everything below, so the boxes, their labels and the buttons change
    // together.
    const int32_t b = m_UIPrivate->ToolFlags();
    if (pw::widgets::Tool* copy = toolOnBand("popWs", "btnECopy")) copy->setEnabled(b & qoWOToolCanCopy);
    if (pw::widgets::Tool* cut = toolOnBand("popWs", "btnECut")) cut->setEnabled(b & qoWOToolCanCut);
    const auto ws = pw::refCast<layerdeck::qoWorkSpace>(m_UIPrivate->WorkSpace());
    // The measurements come from the first selected layer, even when several are selected.
    const pw::Ref<layerdeck::qoLayer> layer = ws ? ws->FirstSelect() : nullptr;
    const bool xy = b & qoWOToolShowXY, wh = b & qoWOToolShowWH;
    for (const char* name : {"btnFmObjectXLb", "btnFmObjectYLb", "btnFmObjectX", "btnFmObjectY"})
        bar->setToolVisible(QLatin1String(name), xy);
    // The boxes are shown by the flag alone, but their texts are written only when a layer is
    // there to measure.
    if (xy && layer) {
        setToolTextEverywhere(*bar, QStringLiteral("btnFmObjectX"),
                              millimetresText(layer->left(pw::Variant(int32_t(0))), false));
        setToolTextEverywhere(*bar, QStringLiteral("btnFmObjectY"),
                              millimetresText(layer->Top(pw::Variant(int32_t(0))), true));
    }
    for (const char* name : {"btnFmObjectWidthLb", "btnFmObjectHeightLb", "btnFmObjectWidth", "btnFmObjectHeight"})
        bar->setToolVisible(QLatin1String(name), wh);
    if (wh && layer) {
        setToolTextEverywhere(*bar, QStringLiteral("btnFmObjectWidth"), millimetresText(layer->Width(), false));
        setToolTextEverywhere(*bar, QStringLiteral("btnFmObjectHeight"), millimetresText(layer->Height(), true));
    }
    // The unit label serves both pairs of boxes, so it stays as long as either pair is shown.
    bar->setToolVisible(QStringLiteral("btnFmObjectRectUnitLb"), xy || wh);
    const bool singly = b & qoWOToolShowBringSingly;
    for (const auto& [tool, band] : {std::pair{"btnFmBringFront", "popBringFront"}, std::pair{"btnFmBringBack", "popBringBack"}})
        if (pw::widgets::Tool* t = toolOnBand("tbFormat", tool)) {
            // With the step-by-step bit set, the button becomes a drop-down that opens its band of
            // single-step commands. Without it, the type returns to 0 and the band name is
            // emptied, so no menu from an earlier selection remains.
            t->setControlType(singly ? 1 : 0);
            t->setDropDownBand(singly ? QLatin1String(band) : QString());
        }
    // Called once at the end, after all visibility and text changes, so the bar is laid out for
    // the final state.
    bar->recalcLayout();
}

void frmPageViewer::ApplyPopToolFlags()
{
    // Called for its null test only: toolOnBand finds the bar again by itself for each tool.
    if (!mainBar() || !m_UIPrivate) return;
    const int32_t b = m_UIPrivate->PopToolFlags();
    // Sets a group of tools on one band to the same visibility; names the band does not have are
    // skipped.
    const auto shown = [](const char* band, std::initializer_list<const char*> tools, bool on) {
        for (const char* name : tools)
            if (pw::widgets::Tool* t = toolOnBand(band, name)) t->setVisible(on);
    };
    const auto enabled = [](const char* band, const char* name, bool on) {
        if (pw::widgets::Tool* t = toolOnBand(band, name)) t->setEnabled(on);
    };
    shown("popBring", {"btnFmBringFront1", "btnFmBringBack1"}, b & qoWOPToolShowBringSingly);
    shown("popWs", {"btnWsSaveAs"}, b & qoWOPToolShowSaveAs);
    shown("popWs", {"btnWsFormatAndContent"}, b & qoWOPToolShowFormatAndContent);
    shown("popWs", {"btnWsExternalEdit"}, b & qoWOPToolShowExternalEdit);
    shown("popWs", {"btnWsEditLinked"}, b & qoWOPToolShowEditLinked);
    shown("popWs", {"btnWsSetLink", "btnWsAddChildPage", "btnWsDeleteLink"}, b & qoWOPToolShowSetLink);
    // The two enabled states are updated only while the link tools are shown; hidden tools keep
    // their last state, which is refreshed the next time the show bit is set.
    if (b & qoWOPToolShowSetLink) {
        enabled("popWs", "btnWsAddChildPage", b & qoWOPToolCanAddChildPage);
        enabled("popWs", "btnWsDeleteLink", b & qoWOPToolCanDeleteLink);
    }
    shown("popWs", {"btnWsSetPageProp", "btnWsSePagetPwd", "btnWsDeletePagePwd"}, b & qoWOPToolShowSetPageProp);
    shown("popWs", {"btnWsSetPicFileSize"}, b & qoWOPToolShowSetPicFileSize);
    shown("popWs", {"btnWsParentAggregate"}, b & qoWOPToolShowAggregate);
    if (b & qoWOPToolShowAggregate) {
        enabled("popAggregate", "btnWsAggregate", b & qoWOPToolCanAggregate);
        // One bit drives both entries in opposite directions: when the selection can be
        // aggregated, the cancel entry is disabled, and the other way round. The combination
        // entries below work the same way.
        enabled("popAggregate", "btnWsCancelAggregate", !(b & qoWOPToolCanAggregate));
    }
    shown("popWs", {"btnWsParentCombinate"}, b & qoWOPToolShowCombinate);
    if (b & qoWOPToolShowCombinate) {
        enabled("popCombinate", "btnWsCombinate", b & qoWOPToolCanCombinate);
        enabled("popCombinate", "btnWsCancelCombinate", !(b & qoWOPToolCanCombinate));
    }
    shown("popWs", {"btnWsEditTemplete"}, b & qoWOPToolShowEditTemplete);
    // Saving the selection as a page has no bit of its own name; it follows the save-as-component
    // bit.
    shown("popWs", {"btnWsSaveAsPage"}, b & qoWOPToolShowSaveAsComponent);
}

}  // namespace pagewright::shell
