#pragma once
// Inner grouping of a button's parts and combining sibling layers into a
// group, each an undoable command. They drive the work space's own
// CombineSelected and CancelCombineForSelected and write the changed
// layers' rectangles and locks back into their objects; the objects'
// children lists follow the layers when the page next reads itself back.
// Each is run once when made and only then recorded.

#include "sheetcraft/Api.h"
#include "sheetcraft/designer/UndoCommands.h"

#include <QString>

namespace sheetcraft {

struct AggregateRecord {
    // "内部组合" aggregates, "分拆内部组合" splits.
    QString TipText;
    QString LysSelected;
    // The name of the button's layer when it was the selection inside a
    // combination; empty when the first-selected layer is the button.
    QString LyInCombination;
};

class SHEETCRAFT_API pRDAggregate final : public pRDCommandOf<pRDAggregate, AggregateRecord> {
public:
    static constexpr const char* kClassName = "pRDAggregate";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sTipText);
    // Reselects, then sets the button's flag and its layer's hit testing
    // of children; a layer that shows no button changes nothing.
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURAggregate; }
    // The layer an inner grouping acts on now: the selection inside a
    // combination when there is one, else the first-selected layer.
    static pw::Ref<layerdeck::qoLayer> TargetLayer(const pw::Ref<sheetcraft::UI>& oUI);

protected:
    QString TipWord() override { return rec_.TipText; }

private:
    void apply(bool bAggregate);
};

struct CombineRecord {
    QString LysOrder;  // empty until the first run
    QString LysSelected;
    pw::Ref<layerdeck::qoLayer> Ly;
    pw::Ref<IWSObject> WsObj;
};

class SHEETCRAFT_API pRDCombine final : public pRDCommandOf<pRDCombine, CombineRecord> {
public:
    static constexpr const char* kClassName = "pRDCombine";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI);
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURCombine; }
    // Whether the last do or redo made the container.
    bool Combined() const { return bool(rec_.Ly); }

protected:
    QString TipWord() override { return QStringLiteral("组合"); }
};

struct CancelCombineRecord {
    QString LysOrder;  // empty until the first run
    QString LysSelected;
    QString LyName;
    pw::Ref<IWSObject> WsObj;
};

class SHEETCRAFT_API pRDCancelCombine final : public pRDCommandOf<pRDCancelCombine, CancelCombineRecord> {
public:
    static constexpr const char* kClassName = "pRDCancelCombine";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI);
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURCancelCombine; }
    // Whether the first run dissolved the container.
    bool Dissolved() const { return !rec_.LysSelected.isEmpty(); }

protected:
    QString TipWord() override { return QStringLiteral("取消组合"); }
};

}  // namespace sheetcraft
