#pragma once
// The designer as the kinds' hooks see it: the members of the designer
// object (UI) that the hooks call, and nothing more. The hooks receive the
// designer as oUI (IWsObjectEvents) and cast it to this interface; the
// designer implements it, and so does any stand-in that loads a page
// without one (a test, a renderer).

#include "layerdeck/layers/IWorkSpace.h"
#include "layerdeck/layers/qoLayer.h"
#include "platform/Object.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/IUIHost.h"

#include <cstdint>

namespace sheetcraft {

class IUIHost;
class IWSObject;
class Page;

// The designer's modes, handed to DrawOnUI.
enum qoEditModeEnum : int32_t {
    qoNew = 0,
    qoEdit = 1,
    qoView = 2,
};

class SHEETCRAFT_API IDesigner : public virtual pw::Object {
public:
    // The page shown; its DataProvider gives the folders of its files.
    virtual pw::Ref<sheetcraft::Page> Page() = 0;
    virtual int32_t EditMode() = 0;
    // The root layer: the page background's.
    virtual pw::Ref<layerdeck::qoLayer> Layer() = 0;
    // The work space the page is drawn on.
    virtual pw::Ref<layerdeck::IWorkSpace> WorkSpace() = 0;
    // Records the drawing of an object's layer anew (clears it, back colour,
    // DrawOnUI, frame); repaints nothing.
    virtual void RedrawLayer(const pw::Ref<layerdeck::qoLayer>& oLy) = 0;
    // Applies the difference between oWsObj and its edited copy to oWsObj
    // (CompareChanges, ApplyChanges); when there is one, records one undo
    // command and redraws. bCopyFormat also copies the format to the other
    // selected texts or pictures under oLyParent.
    virtual void ApplyWsObjectChanges(const pw::Ref<layerdeck::qoLayer>& oLyParent,
                                      const pw::Ref<layerdeck::qoLayer>& oLy, const pw::Ref<IWSObject>& oWsObj,
                                      const pw::Ref<IWSObject>& oWsObjEdited, bool bCopyFormat) = 0;
    // The host window the designer draws in (a chooser's owner); Nothing
    // for a stand-in without one.
    virtual pw::Ref<IUIHost> Host() const { return {}; }
    // Lays out that rectangle of the work space again (work-space
    // coordinates), as an edit that changed a layer's look asks.
    virtual void LayoutArea(int32_t lLeft, int32_t lTop, int32_t lWidth, int32_t lHeight) {}
};

}  // namespace sheetcraft
