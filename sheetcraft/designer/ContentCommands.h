#pragma once
// The designer's commands for what a page holds and what its objects say:
// property changes, link changes, page properties, deleting and pasting
// (pRDDelete) and inserting (pRDAdd). The last two only hold what the
// designer's routines need; the list runs them through the designer.

#include "sheetcraft/Api.h"
#include "sheetcraft/designer/UndoCommands.h"
#include "sheetcraft/model/WsObjSet.h"
#include "sheetcraft/model/pPropChanges.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sheetcraft {

class SuperLink;

struct PropChangesRecord {
    QString LysSelected;
    std::vector<pw::Ref<pPropChanges>> Sets;  // each owned by the object it changes
};

class SHEETCRAFT_API pRDPropChanges final : public pRDCommandOf<pRDPropChanges, PropChangesRecord> {
public:
    static constexpr const char* kClassName = "pRDPropChanges";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelected, int32_t lCount,
              const std::vector<pw::Ref<pPropChanges>>& aSets);
    int32_t SetCount() const { return static_cast<int32_t>(rec_.Sets.size()); }
    // Re-selects, then undo cancels the sets last to first (each set
    // cancels its own records last to first), redo applies them in order.
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURWsObjPropChanges; }

protected:
    QString TipWord() override { return QStringLiteral("属性改变\r\n"); }
};

struct ChangeSuperLinkRecord {
    QString LayerInfo;
    pw::Ref<sheetcraft::SuperLink> OldLink, NewLink;
};

class SHEETCRAFT_API pRDChangeSuperLink final : public pRDCommandOf<pRDChangeSuperLink, ChangeSuperLinkRecord> {
public:
    static constexpr const char* kClassName = "pRDChangeSuperLink";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLyInfo, const pw::Ref<sheetcraft::SuperLink>& oOldLink,
              const pw::Ref<sheetcraft::SuperLink>& oNewLink);
    // Selects the recorded layer and gives its object the old or new link;
    // a layer that is gone changes no link.
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURWsObjChangeSuperLink; }
    // The layer's pointer and the tooltip telling its resource and link.
    static void RefreshLinkTooltip(const pw::Ref<IWSObject>& obj, const pw::Ref<layerdeck::qoLayer>& oLy);

protected:
    QString TipWord() override { return QStringLiteral("设置超级链接\r\n"); }
};

struct PagePropChangeRecord {
    pw::Ref<layerdeck::qoLayer> PageLayer;
    std::vector<PropChange> Changes;  // Caption, Memo, BackColor, each when changed
};

class SHEETCRAFT_API pRDPagePropChange final : public pRDCommandOf<pRDPagePropChange, PagePropChangeRecord> {
public:
    static constexpr const char* kClassName = "pRDPagePropChange";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const pw::Ref<layerdeck::qoLayer>& oPageLayer, int32_t lCount,
              const std::vector<PropChange>& aChanges);
    int32_t ChangeCount() const { return static_cast<int32_t>(rec_.Changes.size()); }
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURSetPageProperty; }
    // Never scrolls.
    int32_t LeftPos() override { return -1; }
    int32_t TopPos() override { return -1; }

protected:
    QString TipWord() override { return QStringLiteral("页面属性设置"); }
};

struct DeleteRecord {
    QString LysSelectedFore, LyParent, LysSelected;
    // Delete and cut: the parent's children in their order before.
    QString LysParentOrder;
    WsObjSet Set;
    int32_t CommandType = qoURWsObjDeleteForEdit;
};

class SHEETCRAFT_API pRDDelete final : public pRDCommandOf<pRDDelete, DeleteRecord> {
public:
    static constexpr const char* kClassName = "pRDDelete";
    static const pw::MemberTable* commandTable();
    void InitDelete(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLyParent, const QString& sLysSelected,
                    const WsObjSet& oSet, const QString& sLysParentOrder);
    void InitPaste(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelectedFore, const QString& sLyParent,
                   const QString& sLysSelected, const WsObjSet& oSet);
    // The designer runs it (DeleteRecordedObjects and the like).
    void DoIt(bool) override {}
    int32_t GetType() override { return rec_.CommandType; }
    // 0 for objects that were cut, else 1.
    int32_t DelFor() const { return rec_.Set.OpType == qoWsObjSetCut ? 0 : 1; }
    QString LysSelectedFore() const { return rec_.LysSelectedFore; }
    QString LyParent() const { return rec_.LyParent; }
    QString LysSelected() const { return rec_.LysSelected; }
    QString LysParentOrder() const { return rec_.LysParentOrder; }
    // A new array holding the same objects.
    WsObjSet GetWsObjSet() const { return rec_.Set; }

protected:
    QString TipWord() override;
};

struct AddRecord {
    QString LysSelectedFore, LysSelectedAfter, LyParent;
    std::vector<pw::Ref<IWSObject>> WsObjs;
};

class SHEETCRAFT_API pRDAdd final : public pRDCommandOf<pRDAdd, AddRecord> {
public:
    static constexpr const char* kClassName = "pRDAdd";
    static const pw::MemberTable* commandTable();
    void InitOne(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelectedFore, const QString& sLysSelectedAfter,
                 const QString& sLyParent, const pw::Ref<IWSObject>& oWsObj);
    void DoIt(bool) override {}
    int32_t GetType() override { return qoURWsObjAdd; }
    QString LysSelectedFore() const { return rec_.LysSelectedFore; }
    QString LysSelectedAfter() const { return rec_.LysSelectedAfter; }
    QString LyParent() const { return rec_.LyParent; }
    int32_t Count() const { return static_cast<int32_t>(rec_.WsObjs.size()); }
    std::vector<pw::Ref<IWSObject>> WsObjs() const { return rec_.WsObjs; }

protected:
    QString TipWord() override { return QStringLiteral("添加 "); }
};

}  // namespace sheetcraft
