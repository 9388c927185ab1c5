#pragma once
// The list of undoable commands. The designers share the process-wide one
// (UIStatic.UnDoReDoList) or are each given one of their own.
//
// The list keeps its commands oldest first and a cursor (Index) on the last
// one in effect: those up to Index are done, those after it undone and
// redoable in order. Adding drops the redo tail whatever page it belongs
// to. Undo and redo act on the page of the command at the cursor: the list
// brings that page's window to the front, scrolls back to where the edit
// was made, runs the command, and redraws and lays the page out once.
//
// The host's undo and redo tools (IUnDoReDoTool) are kept current after
// every Add, Clear, RemoveForPage, RemoveForDesigner and DoIt; a tool that
// fails is ignored. Everything runs on the user-interface thread.

#include "keelbase/core/ArrayList.h"
#include "platform/Object.h"
#include "sheetcraft/Api.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace sheetcraft {

class IUIHost;
class Page;
class IUnDoReDo;

// Command kinds; the list itself runs 6, 7 and 8 through designer routines.
enum qoUnDoReDoTypeEnum : int32_t {
    qoURUserSize = 0,
    qoURUserDragDrop = 1,
    qoURUserAlign = 2,
    qoURUserAdjustSameSize = 3,
    qoURUserBringTo = 4,
    qoURUserBringTo2 = 5,
    qoURWsObjDeleteForEdit = 6,
    qoURWsObjAddForPaste = 7,
    qoURWsObjAdd = 8,
    qoURWsObjPropChanges = 9,
    qoURWsObjChangeSuperLink = 10,
    qoURSetPageProperty = 11,
    qoURAggregate = 12,
    qoURCombine = 13,
    qoURCancelCombine = 14,
    qoURLinkToComponent = 15,
};

// One of the host's two tool-bar buttons.
class SHEETCRAFT_API IUnDoReDoTool : public virtual pw::Object {
public:
    virtual void LetEnabled(bool value) = 0;
    virtual void LetToolTipText(const QString& value) = 0;
};

// What the list asks of the designer a command was recorded in.
class SHEETCRAFT_API IUnDoReDoDesigner : public virtual pw::Object {
public:
    // The page now shown (Nothing when none is).
    virtual pw::Ref<sheetcraft::Page> UnDoReDoPage() = 0;
    virtual pw::Ref<IUIHost> UnDoReDoHost() = 0;
    // Scrolls the work area to where a command was recorded.
    virtual void UnDoReDoScrollTo(int32_t lLeft, int32_t lTop) = 0;
    // Runs a command of type 6, 7 or 8 through the designer's own routines.
    virtual void UnDoReDoRecordedObjects(const pw::Ref<IUnDoReDo>& oCommand, bool bUnDo) = 0;
    // Redraws the selection (or the page layer) and lays the work space out.
    virtual void UnDoReDoRedraw() = 0;
};

// An undoable command. UnDoTip and ReDoTip read "撤销 " and "重做 " followed
// by the action's name.
class SHEETCRAFT_API IUnDoReDo : public virtual pw::Object {
public:
    virtual pw::Ref<IUnDoReDoDesigner> UI() = 0;
    virtual void DoIt(bool bUnDo) = 0;
    // A negative LeftPos: undo and redo do not scroll.
    virtual int32_t LeftPos() = 0;
    virtual int32_t TopPos() = 0;
    virtual QString UnDoTip() = 0;
    virtual QString ReDoTip() = 0;
    virtual int32_t GetType() = 0;
};

class SHEETCRAFT_API UnDoReDoList : public virtual pw::Object {
public:
    UnDoReDoList();
    ~UnDoReDoList() override;

    // Binds the tools; nothing is refreshed until the next change.
    void Create(const pw::Ref<IUnDoReDoTool>& oToolUnDo, const pw::Ref<IUnDoReDoTool>& oToolReDo);
    // Drops the redo tail, appends, marks the command's page changed. A
    // command whose designer shows no page raises 91 and is not added.
    void Add(const pw::Ref<IUnDoReDo>& oUnDoReDo);
    void Clear();
    // The commands whose page key (the page GUID, exact text) is sPage.
    void RemoveForPage(const QString& sPage);
    // The commands recorded in that designer, with the same cursor rule.
    void RemoveForDesigner(const IUnDoReDoDesigner* oDesigner);
    pw::Ref<keelbase::ArrayList> ListIt(const QString& sPage);
    int32_t CountIt(const QString& sPage);
    int32_t Index() const { return index_; }
    bool CanUnDo() const { return canUnDo_; }
    bool CanReDo() const { return canReDo_; }
    // Undo (true) or redo (false) one command. An error of the command
    // reaches the caller: a failed redo leaves Index on it, a failed undo
    // leaves Index as it was, and nothing is refreshed.
    void DoIt(bool bUnDo);

    // The commands in list order.
    int32_t Count() const { return static_cast<int32_t>(commands_.size()); }
    pw::Ref<IUnDoReDo> Item(int32_t lIndex) const;

private:
    enum class Tips { Added, Cleared, AtCursor };
    void removeWhere(const std::function<bool(IUnDoReDo&)>& belongs);
    void refreshTools(Tips tips, IUnDoReDo* added = nullptr);

    std::vector<pw::Ref<IUnDoReDo>> commands_;
    int32_t index_ = -1;
    pw::Ref<IUnDoReDoTool> unDoTool_, reDoTool_;
    bool canUnDo_ = false;
    bool canReDo_ = false;
};

// The page key of a command: its designer's page GUID; empty without one.
SHEETCRAFT_API QString pageKeyOf(IUnDoReDo& oCommand);

}  // namespace sheetcraft
