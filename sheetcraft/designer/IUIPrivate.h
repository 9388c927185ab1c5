#pragma once
// IUIPrivate: the command interface through which a host drives its
// designer (loading, saving, editing commands, state queries), in its
// published slot order. The interface's own members do nothing and answer
// zero, empty or Nothing; the designer (UI) overrides each as its work
// lands, so a member still on this body is one whose work is to come.

#include "layerdeck/layers/qoLayer.h"
#include "keelbase/core/ArrayList.h"
#include "platform/Variant.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/IDesigner.h"
#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/SuperLink.h"
#include "sheetcraft/model/UnDoReDoList.h"

#include <QString>

#include <cstdint>

namespace sheetcraft {

class IWSObject;
class Page;
class SuperLink;

class SHEETCRAFT_API IUIPrivate : public virtual IDesigner {
public:
    using LayerRef = pw::Ref<layerdeck::qoLayer>;

    virtual void DrawLayer(const LayerRef& oLayer) {}
    virtual void Preplay(const QString& sPageGUID) {}
    virtual void ReadData() {}
    int32_t EditMode() override { return qoNew; }
    virtual void ReLogHistroy() {}
    virtual bool StopLogHistroy() { return false; }
    virtual void LetStopLogHistroy(bool value) {}
    virtual pw::Ref<keelbase::ArrayList> History() { return {}; }
    virtual void SetHistory(const pw::Ref<keelbase::ArrayList>& value) {}
    virtual pw::Ref<keelbase::ArrayList> LastPageUrls() { return {}; }
    virtual void SetLastPageUrls(const pw::Ref<keelbase::ArrayList>& value) {}
    virtual void RegisterUserDefinedOleFormat(int16_t iFormat) {}
    virtual int32_t ToolFlags() { return 0; }
    virtual int32_t PopToolFlags() { return 0; }
    virtual void SetSuperLink(const LayerRef& oLy, const pw::Ref<SuperLink>& oSuperLink) {}
    virtual void SetSuperLink2(const LayerRef& oLy, int32_t lAction, const QString& sUrl) {}
    virtual void SetContent(const LayerRef& oParent, const LayerRef& oLyToSet, const pw::Ref<IWSObject>& oWsObj,
                            const pw::Variant& Newval, bool bChangeBrothers)
    {
    }
    virtual void SetPageProperty(const QString& sCaption, const QString& sMemo, int32_t lWidth, int32_t lHeight,
                                 int32_t lBackColor)
    {
    }
    virtual void ResolveSaveAsComponent(const QString& sFile, bool bMarkCopyAsTemplete) {}
    virtual bool Save(const QString& sFilePath, bool bOverWrite) { return false; }
    virtual bool SaveAs(const QString& sFilePath, bool bOverWrite) { return false; }
    virtual int32_t AdjustCenter(bool bV, bool bLayout) { return 0; }
    virtual int32_t AdjustCenterSpace(bool bV, bool bLayout) { return 0; }
    virtual int32_t AdjustSameSizeH(bool bLayout) { return 0; }
    virtual int32_t AdjustSameSizeV(bool bLayout) { return 0; }
    virtual int32_t AdjustSameSizeHV(bool bLayout) { return 0; }
    virtual bool BringToBack2(const LayerRef& oLy, int32_t lCount, bool bLayout) { return false; }
    virtual bool BringToFront2(const LayerRef& oLy, int32_t lCount, bool bLayout) { return false; }
    virtual bool BringToBack(bool bLayout) { return false; }
    virtual bool BringToFront(bool bLayout) { return false; }
    virtual int32_t AlignToLeft(bool bLayout) { return 0; }
    virtual int32_t AlignToHCenter(bool bLayout) { return 0; }
    virtual int32_t AlignToRight(bool bLayout) { return 0; }
    virtual int32_t AlignToTop(bool bLayout) { return 0; }
    virtual int32_t AlignToVCenter(bool bLayout) { return 0; }
    virtual int32_t AlignToBottom(bool bLayout) { return 0; }
    virtual int32_t AlignToGrid(bool bLayout) { return 0; }
    virtual void Copy() {}
    virtual void Cut() {}
    virtual void Paste() {}
    virtual void Delete() {}
    virtual void SelectAll() {}
    virtual void UnDo() {}
    virtual void ReDo() {}
    virtual void Destroy() {}
    virtual LayerRef NewWsObject(int32_t lWsType) { return {}; }
    virtual LayerRef NewWsObject2(const pw::Ref<IWSObject>& oWsObj) { return {}; }
    virtual bool UseOwnUndoRedoList() { return false; }
    virtual pw::Ref<sheetcraft::UnDoReDoList> UnDoReDoList() { return {}; }
    pw::Ref<sheetcraft::Page> Page() override { return {}; }
    pw::Ref<layerdeck::IWorkSpace> WorkSpace() override { return {}; }
    virtual bool IsEditOrNew() { return false; }
    virtual bool IsView() { return false; }
    virtual bool IsPreplay() { return false; }
    virtual bool DrawGrid() { return false; }
    virtual void LetDrawGrid(bool value) {}
    virtual bool ResolveSetPos(const QString& sOldValue, const QString& sNewvalue, bool bIsSetX) { return false; }
    virtual bool ResolveSetWH(const QString& sOldValue, const QString& sNewvalue, bool bIsSetWidth) { return false; }
    virtual void ResolveAggregate() {}
    virtual void ResolveCancelAggregate() {}
    virtual void ResolveCombinate() {}
    virtual void ResolveCancelCombinate() {}
    virtual void LoadPage(const pw::Ref<sheetcraft::Page>& oPage, int32_t lEditMode, bool bIsPreplay,
                          const QString& sWsObjGUID, int32_t lLeftPos, int32_t lTopPos)
    {
    }

    // The designer's members the hooks see that this interface has no slot for.
    pw::Ref<layerdeck::qoLayer> Layer() override { return {}; }
    void RedrawLayer(const LayerRef& oLy) override {}
    void ApplyWsObjectChanges(const LayerRef& oLyParent, const LayerRef& oLy, const pw::Ref<IWSObject>& oWsObj,
                              const pw::Ref<IWSObject>& oWsObjEdited, bool bCopyFormat) override
    {
    }

protected:
    IUIPrivate() = default;
};

}  // namespace sheetcraft
