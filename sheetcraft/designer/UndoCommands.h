#pragma once
// The designer's geometry and layer-order commands: what a move, a resize,
// an alignment, a same-size change or a change of layer order recorded,
// and how to take it back or do it again. A command names its layers by
// text (names, or GetInfo(3) texts that also carry the select marks) and
// finds them again in its designer's work space; it holds its designer
// counted, so a designer lives while one of its commands does. The designer
// never changes a command once it is in the list.
//
// By name, each command answers the IUnDoReDo members, Page, Rebirth and
// Clone, and each field of its record as a read-write property.
//
// None of them can be persisted: a deep Clone raises 5.

#include "sheetcraft/Api.h"
#include "sheetcraft/designer/UI.h"
#include "sheetcraft/model/UnDoReDoList.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace layerdeck {
class qoLayer;
}

namespace sheetcraft {

class Page;

// What every command shares: its designer, the scroll position at
// recording, the tips "撤销 " / "重做 " followed by its word.
class SHEETCRAFT_API pRDCommand : public IUnDoReDo {
public:
    pw::Ref<IUnDoReDoDesigner> UI() override;
    int32_t LeftPos() override { return leftPos_; }
    int32_t TopPos() override { return topPos_; }
    QString UnDoTip() override { return QStringLiteral("撤销 ") + TipWord(); }
    QString ReDoTip() override { return QStringLiteral("重做 ") + TipWord(); }
    // The page the designer shows now.
    pw::Ref<sheetcraft::Page> Page();
    pw::Ref<sheetcraft::UI> Designer() const { return ui_; }

protected:
    virtual QString TipWord() = 0;
    // Takes the designer and its work area's scroll position now.
    void InitSkeleton(const pw::Ref<sheetcraft::UI>& oUI);
    void CopySkeleton(const pRDCommand& r);
    [[noreturn]] static void refuseDeepClone(const char* className);
    // SelectLys4 of the recorded list, unless exactly that selection (the
    // same layers, marks and order) stands already.
    void reselect(const QString& sLys);

    pw::Ref<sheetcraft::UI> ui_;
    int32_t leftPos_ = -1, topPos_ = -1;
};

// Rebirth and shallow Clone over a command's record.
template <class Self, class Record>
class pRDCommandOf : public pRDCommand {
public:
    const Record& GetRecord() const { return rec_; }
    void SetRecord(const Record& r) { rec_ = r; }
    void Rebirth(const pw::Ref<Self>& r)
    {
        if (!r) return;
        CopySkeleton(*r);
        rec_ = r->rec_;
    }
    pw::Ref<Self> Clone(bool bShallow)
    {
        if (!bShallow) refuseDeepClone(Self::kClassName);
        auto copy = pw::makeRef<Self>();
        copy->Rebirth(pw::Ref<Self>(static_cast<Self*>(this)));
        return copy;
    }
    const pw::MemberTable* memberTable() const override { return Self::commandTable(); }

protected:
    Record rec_;
};

struct UserSizeRecord {
    QString Ly;
    int32_t OldWidth = 0, OldHeight = 0, NewWidth = 0, NewHeight = 0, offsetX = 0, offsetY = 0;
};

class SHEETCRAFT_API pRDUserSize final : public pRDCommandOf<pRDUserSize, UserSizeRecord> {
public:
    static constexpr const char* kClassName = "pRDUserSize";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLy, int32_t lOldWidth, int32_t lOldHeight,
              int32_t lNewWidth, int32_t lNewHeight, int32_t lOffsetX, int32_t lOffsetY);
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURUserSize; }

protected:
    QString TipWord() override { return QStringLiteral("调整尺寸"); }
};

struct UserDragRecord {
    QString Lys;
    int32_t offsetX = 0, offsetY = 0;
};

class SHEETCRAFT_API pRDUserDrag final : public pRDCommandOf<pRDUserDrag, UserDragRecord> {
public:
    static constexpr const char* kClassName = "pRDUserDrag";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLys, int32_t lOffsetX, int32_t lOffsetY);
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURUserDragDrop; }

protected:
    QString TipWord() override { return QStringLiteral("位置移动"); }
};

struct UserAlignRecord {
    int32_t Count = 0;
    QString Lys, LysSelected, OffsetXs, OffsetYs;
};

class SHEETCRAFT_API pRDUserAlign final : public pRDCommandOf<pRDUserAlign, UserAlignRecord> {
public:
    static constexpr const char* kClassName = "pRDUserAlign";
    static const pw::MemberTable* commandTable();
    // The first lCount entries of the event's arrays.
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelected, int32_t lCount,
              const QStringList& sLys, const std::vector<int32_t>& lOffsetXs, const std::vector<int32_t>& lOffsetYs);
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURUserAlign; }

protected:
    QString TipWord() override { return QStringLiteral("对齐"); }
};

struct UserSameSizeRecord {
    int32_t Count = 0;
    QString Lys, LysSelected, OldWidths, OldHeights, NewWidths, NewHeights;
};

class SHEETCRAFT_API pRDUserAdjustSameSize final : public pRDCommandOf<pRDUserAdjustSameSize, UserSameSizeRecord> {
public:
    static constexpr const char* kClassName = "pRDUserAdjustSameSize";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelected, int32_t lCount,
              const QStringList& sLys, const std::vector<int32_t>& lOldWidths, const std::vector<int32_t>& lOldHeights,
              const std::vector<int32_t>& lNewWidths, const std::vector<int32_t>& lNewHeights);
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURUserAdjustSameSize; }

protected:
    QString TipWord() override { return QStringLiteral("统一尺寸"); }
};

struct BringToRecord {
    QString LysSelected;
    bool IsBringSeledToBack = false;
    QString OldIndexLys, NewIndexLys;
};

class SHEETCRAFT_API pRDBringTo final : public pRDCommandOf<pRDBringTo, BringToRecord> {
public:
    static constexpr const char* kClassName = "pRDBringTo";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLysSelected, bool bToBack,
              const QString& sOldIndexLys, const QString& sNewIndexLys);
    // Reorders the recorded level only when the recorded layers are found
    // there again; otherwise nothing changes.
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURUserBringTo; }

protected:
    QString TipWord() override { return rec_.IsBringSeledToBack ? QStringLiteral("置后") : QStringLiteral("置前"); }
};

struct BringTo2Record {
    QString LyInfo;
    int32_t OldIndex = 0, NewIndex = 0;
};

class SHEETCRAFT_API pRDBringTo2 final : public pRDCommandOf<pRDBringTo2, BringTo2Record> {
public:
    static constexpr const char* kClassName = "pRDBringTo2";
    static const pw::MemberTable* commandTable();
    void Init(const pw::Ref<sheetcraft::UI>& oUI, const QString& sLyInfo, int32_t lOldIndex, int32_t lNewIndex);
    // Moves the recorded layer only when it is found again.
    void DoIt(bool bUnDo) override;
    int32_t GetType() override { return qoURUserBringTo2; }

protected:
    QString TipWord() override
    {
        return rec_.NewIndex < rec_.OldIndex ? QStringLiteral("置后") : QStringLiteral("置前");
    }
};

}  // namespace sheetcraft
