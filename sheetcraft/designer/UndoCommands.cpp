/*
 * Records edits made to layers in a designer and plays them back in either direction. Each
 * command's Init takes the shared skeleton (designer and work-area position) and fills a plain
 * record of names and numbers; DoIt later selects the layers again from those names and applies
 * the old values when bUnDo is true, the new ones otherwise. Layers are found by name at replay,
 * not held by reference, so one that can't be found is passed over. Moves are stored as offsets,
 * sizes and orders as final values. The member tables at the end expose the commands to callers by
 * name.
 */
#include "sheetcraft/designer/UndoCommands.h"
#include "sheetcraft/designer/UndoCommandMembers.h"

#include "layerdeck/layers/qoLayers.h"
#include "layerdeck/workspace/qoWorkArea.h"
#include "platform/Error.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/pPropChanges.h"

namespace sheetcraft {

namespace {

using LayerRef = pw::Ref<layerdeck::qoLayer>;

// Writes the numbers as comma-separated text, the form in which the records keep lists. It stops
// at count or at the end of values, whichever comes first: {3, -4, 7} with count 2 gives "3,-4",
// and a count of 0 gives an empty text.
QString joinedNumbers(const std::vector<int32_t>& values, int32_t count)
{
    QStringList parts;
    for (int32_t i = 0; i < count && i < int32_t(values.size()); ++i) parts << QString::number(values[size_t(i)]);
    return parts.join(u',');
}

// A recorded number, whole with halves to the even neighbour; 0 when none.
int32_t recordedNumber(const QStringList& list, int i)
{
    if (i >= list.size()) return 0;
    return static_cast<int32_t>(pw::roundHalfEven(list[i].trimmed().toDouble()));
}

// The name part of a layer-list entry ("name" or "name:flags|mark|child").
QString entryName(const QString& entry) { return entry.section(u':', 0, 0); }

// The selected layer of the level with that name (case ignored).
LayerRef selectedNamed(const std::vector<LayerRef>& level, const QString& name)
{
    // The first match wins; a null reference tells the caller to skip that name.
    for (const LayerRef& layer : level)
        if (layer->Name().compare(name, Qt::CaseInsensitive) == 0) return layer;
    return {};
}

}  // namespace

pw::Ref<IUnDoReDoDesigner> pRDCommand::UI() { return ui_; }

// Null when the command has no designer.
pw::Ref<sheetcraft::Page> pRDCommand::Page() { return ui_ ? ui_->Page() : pw::Ref<sheetcraft::Page>(); }

// Notes the designer and where its work area stands at the moment of recording. Without a
// designer, work space or work area both positions are 0.
void pRDCommand::InitSkeleton(const pw::Ref<sheetcraft::UI>& oUI)
{
    ui_ = oUI;
    const pw::Ref<layerdeck::qoWorkSpace> ws = oUI ? oUI->WorkSpaceObject() : pw::Ref<layerdeck::qoWorkSpace>();
    const pw::Ref<layerdeck::qoWorkArea> area = ws ? ws->WorkArea() : pw::Ref<layerdeck::qoWorkArea>();
    leftPos_ = area ? area->LeftPos() : 0;
    topPos_ = area ? area->TopPos() : 0;
}

// Carries over the positions already recorded instead of reading the work area again, so the copy
// keeps those of the original edit. Both commands then refer to the same designer.
void pRDCommand::CopySkeleton(const pRDCommand& r)
{
    ui_ = r.ui_;
    leftPos_ = r.leftPos_;
    topPos_ = r.topPos_;
}

// Raises an invalid-call error whose source is the given class name followed by ".Clone".
void pRDCommand::refuseDeepClone(const char* className)
{
    pw::raise(pw::err::kInvalidCall, QString::fromLatin1(className) + QStringLiteral(".Clone"),
              QStringLiteral("an undo command cannot be persisted"));
}

// Brings back the recorded selection, leaving it alone when its text already matches exactly. The
// work space is used unchecked here, so callers test it for null first.
void pRDCommand::reselect(const QString& sLys)
{
    if (ui_->SelectionLevelInfo() == sLys) return;
    ui_->WorkSpaceObject()->SelectLys4(sLys, false);
}

void pRDUserSize::Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLy, int32_t lOldWidth, int32_t lOldHeight,
                       int32_t lNewWidth, int32_t lNewHeight, int32_t lOffsetX, int32_t lOffsetY)
{
    InitSkeleton(oUI);
    rec_ = {sLy, lOldWidth, lOldHeight, lNewWidth, lNewHeight, lOffsetX, lOffsetY};
}

// Replays one resize. A resize from the left or top edge also shifts the layer, hence the offset
// beside the two sizes. With offsetX -10 and a width going from 100 to 110, undo moves the layer
// by +10 and sets the width back to 100.
void pRDUserSize::DoIt(bool bUnDo)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    ws->SelectLayer2(rec_.Ly, false);
    const LayerRef layer = ws->FirstSelect();
    // The selection may hold some other layer if the recorded one was not found; comparing names
    // keeps that one from being resized.
    if (!layer || layer->Name().compare(entryName(rec_.Ly), Qt::CaseInsensitive) != 0) return;
    const int32_t sign = bUnDo ? -1 : 1;
    if (rec_.offsetX != 0 || rec_.offsetY != 0) layer->OffsetRgn(sign * rec_.offsetX, sign * rec_.offsetY);
    if (bUnDo)
        layer->SetSize(rec_.OldWidth, rec_.OldHeight);
    else
        layer->SetSize(rec_.NewWidth, rec_.NewHeight);
    ui_->WriteBackLayer(layer);
    layer->AssembleHandles(false);
}

void pRDUserDrag::Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLys, int32_t lOffsetX, int32_t lOffsetY)
{
    InitSkeleton(oUI);
    rec_ = {sLys, lOffsetX, lOffsetY};
}

// Moves every layer of the selection level by the one recorded offset, negated for undo. The
// offset is relative, so undo and redo must alternate: two redos in a row would move the layers
// twice.
void pRDUserDrag::DoIt(bool bUnDo)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    reselect(rec_.Lys);
    const int32_t sign = bUnDo ? -1 : 1;
    for (const LayerRef& layer : ui_->SelectionLevel()) {
        layer->OffsetRgn(sign * rec_.offsetX, sign * rec_.offsetY);
        ui_->WriteBackLayer(layer);
    }
}

// Names and offsets are stored as parallel comma lists, cut to lCount entries, so that position i
// in each list belongs to the same layer.
void pRDUserAlign::Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelected, int32_t lCount,
                        const QStringList& sLys, const std::vector<int32_t>& lOffsetXs,
                        const std::vector<int32_t>& lOffsetYs)
{
    InitSkeleton(oUI);
    rec_.Count = lCount;
    rec_.Lys = sLys.mid(0, lCount).join(u',');
    rec_.LysSelected = sLysSelected;
    rec_.OffsetXs = joinedNumbers(lOffsetXs, lCount);
    rec_.OffsetYs = joinedNumbers(lOffsetYs, lCount);
}

// Gives each named layer its own offset. With Lys "A,B" and OffsetXs "5,-3", redo moves A by 5 and
// B by -3 horizontally; undo moves them by -5 and 3.
void pRDUserAlign::DoIt(bool bUnDo)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    reselect(rec_.LysSelected);
    const std::vector<LayerRef> level = ui_->SelectionLevel();
    const QStringList names = rec_.Lys.split(u',', Qt::SkipEmptyParts);
    const QStringList xs = rec_.OffsetXs.split(u','), ys = rec_.OffsetYs.split(u',');
    const int32_t sign = bUnDo ? -1 : 1;
    for (int i = 0; i < names.size(); ++i) {
        const LayerRef layer = selectedNamed(level, names[i]);
        // The index still advances past a layer that isn't found, so the names after it keep their
        // own offsets.
        if (!layer) continue;
        layer->OffsetRgn(sign * recordedNumber(xs, i), sign * recordedNumber(ys, i));
        ui_->WriteBackLayer(layer);
    }
}

void pRDUserAdjustSameSize::Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelected, int32_t lCount,
                                 const QStringList& sLys, const std::vector<int32_t>& lOldWidths,
                                 const std::vector<int32_t>& lOldHeights, const std::vector<int32_t>& lNewWidths,
                                 const std::vector<int32_t>& lNewHeights)
{
    InitSkeleton(oUI);
    rec_.Count = lCount;
    rec_.Lys = sLys.mid(0, lCount).join(u',');
    rec_.LysSelected = sLysSelected;
    rec_.OldWidths = joinedNumbers(lOldWidths, lCount);
    rec_.OldHeights = joinedNumbers(lOldHeights, lCount);
    rec_.NewWidths = joinedNumbers(lNewWidths, lCount);
    rec_.NewHeights = joinedNumbers(lNewHeights, lCount);
}

// Works through the names as the align command does, but sets recorded sizes outright. Undo and
// redo therefore differ only in which pair of lists is read, and repeating one gives the same
// size.
void pRDUserAdjustSameSize::DoIt(bool bUnDo)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    reselect(rec_.LysSelected);
    const std::vector<LayerRef> level = ui_->SelectionLevel();
    const QStringList names = rec_.Lys.split(u',', Qt::SkipEmptyParts);
    const QStringList ws_ = (bUnDo ? rec_.OldWidths : rec_.NewWidths).split(u',');
    const QStringList hs = (bUnDo ? rec_.OldHeights : rec_.NewHeights).split(u',');
    for (int i = 0; i < names.size(); ++i) {
        const LayerRef layer = selectedNamed(level, names[i]);
        if (!layer) continue;
        layer->SetSize(recordedNumber(ws_, i), recordedNumber(hs, i));
        layer->AssembleHandles(false);
        ui_->WriteBackLayer(layer);
    }
}

void pRDBringTo::Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelected, bool bToBack,
                      const QString& sOldIndexLys, const QString& sNewIndexLys)
{
    InitSkeleton(oUI);
    rec_ = {sLysSelected, bToBack, sOldIndexLys, sNewIndexLys};
}

// Restores the order of the siblings from one of the two recorded order lists. Only the first
// entry of LysSelected is looked up beforehand: "B:1|0|0,C" is cut at the comma and then at the
// colon, leaving "B".
void pRDBringTo::DoIt(bool bUnDo)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    // Reselecting finds nothing when the recorded layers are gone; the
    // order of whatever else is selected is then left alone.
    const LayerRef recorded =
        modUnDoReDoFuncs::FindLayerByName(ws->Layer(), entryName(rec_.LysSelected.section(u',', 0, 0)));
    if (!recorded) return;
    ws->SelectLys4(rec_.LysSelected, false);
    const LayerRef parent = ws->FirstSelectParent();
    // The order list belongs to the children of one parent, so it is applied only if the
    // selection's parent is also the parent of the recorded layer.
    if (!parent || parent != recorded->Parent()) return;
    parent->Children()->ReOrder(bUnDo ? rec_.OldIndexLys : rec_.NewIndexLys);
}

void pRDBringTo2::Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLyInfo, int32_t lOldIndex,
                       int32_t lNewIndex)
{
    InitSkeleton(oUI);
    rec_ = {sLyInfo, lOldIndex, lNewIndex};
}

// Puts a single layer at its old or new index, after the same name check as for a resize.
void pRDBringTo2::DoIt(bool bUnDo)
{
    const pw::Ref<layerdeck::qoWorkSpace> ws = ui_->WorkSpaceObject();
    if (!ws) return;
    ws->SelectLayer2(rec_.LyInfo, false);
    const LayerRef layer = ws->FirstSelect();
    if (!layer || layer->Name().compare(entryName(rec_.LyInfo), Qt::CaseInsensitive) != 0) return;
    layer->LetIndex(bUnDo ? rec_.OldIndex : rec_.NewIndex);
}

// --- Members by name ---------------------------------------------------------------

const pw::MemberTable* pRDUserSize::commandTable()
{
    // The lambda runs once, on the first call, and later calls return the same table. It starts
    // from the members all commands share and adds a readable and writable property per record
    // field.
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = UserSizeRecord;
        pw::MemberTable t = undoCommandMembers<pRDUserSize>();
        addRecordField<pRDUserSize>(t, "Ly", &R::Ly);
        addRecordField<pRDUserSize>(t, "OldWidth", &R::OldWidth);
        addRecordField<pRDUserSize>(t, "OldHeight", &R::OldHeight);
        addRecordField<pRDUserSize>(t, "NewWidth", &R::NewWidth);
        addRecordField<pRDUserSize>(t, "NewHeight", &R::NewHeight);
        addRecordField<pRDUserSize>(t, "offsetX", &R::offsetX);
        addRecordField<pRDUserSize>(t, "offsetY", &R::offsetY);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDUserDrag::commandTable()
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = UserDragRecord;
        pw::MemberTable t = undoCommandMembers<pRDUserDrag>();
        addRecordField<pRDUserDrag>(t, "Lys", &R::Lys);
        addRecordField<pRDUserDrag>(t, "offsetX", &R::offsetX);
        addRecordField<pRDUserDrag>(t, "offsetY", &R::offsetY);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDUserAlign::commandTable()
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = UserAlignRecord;
        pw::MemberTable t = undoCommandMembers<pRDUserAlign>();
        // Setting Count by name does not change what replay does, because DoIt goes by the names
        // in Lys.
        addRecordField<pRDUserAlign>(t, "Count", &R::Count);
        addRecordField<pRDUserAlign>(t, "Lys", &R::Lys);
        addRecordField<pRDUserAlign>(t, "LysSelected", &R::LysSelected);
        // The offsets are seen by name as their comma-separated text, not as arrays.
        addRecordField<pRDUserAlign>(t, "OffsetXs", &R::OffsetXs);
        addRecordField<pRDUserAlign>(t, "OffsetYs", &R::OffsetYs);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDUserAdjustSameSize::commandTable()
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = UserSameSizeRecord;
        pw::MemberTable t = undoCommandMembers<pRDUserAdjustSameSize>();
        addRecordField<pRDUserAdjustSameSize>(t, "Count", &R::Count);
        addRecordField<pRDUserAdjustSameSize>(t, "Lys", &R::Lys);
        addRecordField<pRDUserAdjustSameSize>(t, "LysSelected", &R::LysSelected);
        addRecordField<pRDUserAdjustSameSize>(t, "OldWidths", &R::OldWidths);
        addRecordField<pRDUserAdjustSameSize>(t, "OldHeights", &R::OldHeights);
        addRecordField<pRDUserAdjustSameSize>(t, "NewWidths", &R::NewWidths);
        addRecordField<pRDUserAdjustSameSize>(t, "NewHeights", &R::NewHeights);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDBringTo::commandTable()
{
    static const pw::MemberTable& table = pw::permanentTable([] {
        using R = BringToRecord;
        pw::MemberTable t = undoCommandMembers<pRDBringTo>();
        addRecordField<pRDBringTo>(t, "LysSelected", &R::LysSelected);
        addRecordField<pRDBringTo>(t, "IsBringSeledToBack", &R::IsBringSeledToBack);
        addRecordField<pRDBringTo>(t, "OldIndexLys", &R::OldIndexLys);
        addRecordField<pRDBringTo>(t, "NewIndexLys", &R::NewIndexLys);
        return t;
    }());
    return &table;
}

const pw::MemberTable* pRDBringTo2::commandTable()
{
    // Its record is reached only through GetRecord and SetRecord.
    static const pw::MemberTable& table = pw::permanentTable(undoCommandMembers<pRDBringTo2>());
    return &table;
}

}  // namespace sheetcraft
