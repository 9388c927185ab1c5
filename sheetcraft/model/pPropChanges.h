#pragma once
// Change sets: the difference between a page object and an edited copy, as
// records that can be applied (do, redo) and cancelled (undo). A record
// whose name is a number holds the nested set of another object, its owner.
//
// Applying runs from the first record to the last; cancelling runs from the
// last to the first, so a set that changes one property twice restores the
// value it had before the set.

#include "layerdeck/layers/qoLayer.h"
#include "platform/Variant.h"
#include "sheetcraft/Api.h"
#include "sheetcraft/model/IWSObject.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sheetcraft {

// Comparison kinds: 0 text (exact), 1 to 3 plain values, 4 object reference.
struct SHEETCRAFT_API PropChange {
    QString PropName;
    pw::Variant NewValue;
    pw::Variant OldValue;
    int32_t Kind = 0;
};

class SHEETCRAFT_API pPropChanges : public virtual pw::Object {
public:
    pPropChanges();
    ~pPropChanges() override;

    pw::Ref<IWSObject> WsObj() { return wsObj_; }
    void Add(const PropChange& tPc) { records_.push_back(tPc); }
    // A nested record: name "1", the set as new value, kind 4.
    void Add2(const pw::Ref<pPropChanges>& oPropChanges);
    // Raises 9 out of range.
    PropChange Item(int32_t lIndex);
    int32_t Count() { return static_cast<int32_t>(records_.size()); }

    // Library-internal.
    void SetWsObj(const pw::Ref<IWSObject>& owner) { wsObj_ = owner; }

private:
    pw::Ref<IWSObject> wsObj_;
    std::vector<PropChange> records_;
};

namespace modUnDoReDoFuncs {

// Appends a record only when the two values differ under lKind.
SHEETCRAFT_API void AddPropChange(pw::Ref<pPropChanges>& oSet, const QString& sPropName, int32_t lKind,
                                  const pw::Variant& vCurrent, const pw::Variant& vNew);
// Sets each record's new value on oTarget by name; false, changing nothing,
// for a missing or empty set. By-name errors reach the caller.
SHEETCRAFT_API bool ApplyPropChanges(const pw::Ref<pw::Object>& oTarget, const pw::Ref<pPropChanges>& oSet);
// The same with the old values, last record first.
SHEETCRAFT_API bool CancelPropChanges(const pw::Ref<pw::Object>& oTarget, const pw::Ref<pPropChanges>& oSet);
// Commands name layers by text: oLy itself when its name is sName (case
// ignored), else the first match depth first below it; Nothing for none.
SHEETCRAFT_API pw::Ref<layerdeck::qoLayer> FindLayerByName(const pw::Ref<layerdeck::qoLayer>& oLy,
                                                          const QString& sName);

}  // namespace modUnDoReDoFuncs

// Copies common parts between objects of any kinds, and brings objects up
// to date from their layers; one instance is kept per thread
// (iwsObjectStatic).
class SHEETCRAFT_API IWSObjectStatic : public virtual pw::Object {
public:
    // The object oLy holds, with the layer's rectangle (relative to its
    // parent) and its size and position locks (bits 1 and 2; the other bits
    // kept); an empty GUID takes the layer's name. bSaveIt lets a picture
    // write an image held only in memory. bReadChildren rebuilds the
    // children from the child layers, in order, all the way down, under the
    // tree rule: every layer is checked first (a tag that is no page object
    // raises 13, one object on two layers 5), and a failure while filling
    // (nesting past kMaxNesting: 5) puts every list it touched back.
    pw::Ref<IWSObject> ReadFromLy(const pw::Ref<pw::Object>& oUI, const pw::Ref<layerdeck::qoLayer>& oLy, bool bSaveIt,
                                  bool bReadChildren);
    // Style (4) copies the border and back colours, width and style, but not
    // the transparencies.
    void Rebirth(const pw::Ref<IWSObject>& oToRirth, const pw::Ref<IWSObject>& oVIA, int32_t lParts);
};

SHEETCRAFT_API pw::Ref<IWSObjectStatic> iwsObjectStatic();

}  // namespace sheetcraft
