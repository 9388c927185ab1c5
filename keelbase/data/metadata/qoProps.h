#pragma once
// The property list of a data class: its descriptors numbered by the order
// they were added, so that a set of properties is one 32-bit mask, and the
// column lists of SELECT and GROUP BY texts and the caption lists that it
// builds from such a mask. Each list it builds is remembered and answered
// again for the same request until the list changes.
//
// Every name written into SQL text passes modFuncs::IsSqlName first.

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"
#include "keelbase/data/metadata/qoProp.h"

#include <QStringList>

namespace keelbase {

// Look-up modes of qoProps.
enum qoPropsViaEnum : int32_t { qoPropsViaPosition = 0, qoPropsViaID = 1, qoPropsViaKey = 2, qoPropsViaObject = 3 };

struct KEELBASE_API qoPropsRecord : KeyedListRecord {
    // The remembered lists, four arrays that belong together by position.
    int32_t mCount = 0;
    std::vector<int32_t> mCombinedIDs;
    QStringList mLists;
    QStringList mMarks;
    QStringList mViewNames;
    int32_t PrimaryKey = 0;
    int32_t DirectlineCount = 0;
    int32_t lPropsAll = 0;
    // The data class; weak, so it never keeps the class alive.
    pw::WeakRef<pw::IClass> parent;
};

class KEELBASE_API qoProps : public KeyedList<qoProps, qoProp, qoPropsRecord>, public AlwaysUsable {
public:
    static constexpr const char16_t* kClassName = u"qoProps";
    static const std::vector<Field<qoPropsRecord>>& fields();
    static pw::Variant keyOf(qoProp& prop) { return pw::Variant(prop.Name()); }

    // A new list has PrimaryKey -1.
    qoProps() { record_.PrimaryKey = -1; }

    // The captions of the selected descriptors in language lLang (-1 the
    // thread's), each after "^" when bReturnFormatString, sSplitter between.
    QString GetCaptionList(const pw::Variant& lProps = pw::Variant::missing(),
                           const pw::Variant& bReturnFormatString = pw::Variant::missing(),
                           const pw::Variant& sSplitter = pw::Variant::missing(),
                           const pw::Variant& lLang = pw::Variant::missing());
    // The column list of a SELECT: "Field", "Field  As Name" or, for a view,
    // "V_Field  As Name". A name that fails the name check raises 5.
    QString GetSelList(const pw::Variant& lProps = pw::Variant::missing(),
                       const pw::Variant& sViewName = pw::Variant::missing());
    // The column list of a GROUP BY.
    QString GetGroupbyList(const pw::Variant& lProps = pw::Variant::missing(),
                           const pw::Variant& sViewName = pw::Variant::missing());

    int32_t PrimaryKey() const { return record_.PrimaryKey; }
    void LetPrimaryKey(int32_t v) { record_.PrimaryKey = v; }
    int32_t DirectlineCount() const { return record_.DirectlineCount; }
    void LetDirectlineCount(int32_t v) { record_.DirectlineCount = v; }
    int32_t lPropsAll() const { return record_.lPropsAll; }
    int32_t mCount() const { return record_.mCount; }
    pw::Ref<pw::IClass> Parent() const { return record_.parent.lock(); }
    void LetParent(const pw::Ref<pw::IClass>& v) { record_.parent = v; }
    void SetParent(const pw::Ref<pw::IClass>& v) { record_.parent = v; }

    // Gives o the next Index and this list as its parent. A 32nd descriptor
    // raises 6 before anything is stored.
    int32_t Add(const pw::Ref<qoProp>& o);
    // The key rule by mode lVIA (qoPropsViaEnum); -1 on a miss. The
    // identifier mode raises 5 for 0.
    int32_t IndexOf(const pw::Variant& Value, int32_t lVIA = qoPropsViaID);
    pw::Ref<qoProp> Item(const pw::Variant& Index, int32_t lVIA = qoPropsViaID);
    void LetItem(const pw::Variant& Index, const pw::Ref<qoProp>& o, int32_t lVIA = qoPropsViaID);
    void SetItem(const pw::Variant& Index, const pw::Ref<qoProp>& o, int32_t lVIA = qoPropsViaID)
    {
        LetItem(Index, o, lVIA);
    }
    void Remove(const pw::Variant& Value, int32_t lVIA = qoPropsViaID);
    void RemoveAt(int32_t Index) override;
    // Empties the list: no class, PrimaryKey 0.
    void Clear() override { record_ = qoPropsRecord{}; }
    // Always by identifier.
    bool Contains(const pw::Variant& Value) { return IndexOf(Value, qoPropsViaID) != -1; }
    void Insert(int32_t Index, const pw::Ref<qoProp>& o);

    // IList, by identifier.
    int32_t Add(pw::Variant& Value) override { return Add(itemIn(Value)); }
    void Insert(int32_t Index, pw::Variant& Value) override { Insert(Index, itemIn(Value)); }
    void LetItem(int32_t Index, pw::Variant& RHS) override;
    void SetItem(int32_t Index, pw::Variant& RHS) override { LetItem(Index, RHS); }
    bool Contains(pw::Variant& Value, const pw::Ref<pw::IComparer>&) override { return Contains(Value); }
    int32_t IndexOf(pw::Variant& Value, const pw::Ref<pw::IComparer>&) override { return IndexOf(Value); }
    void Remove(pw::Variant& Value, const pw::Ref<pw::IComparer>&) override { Remove(Value); }
    int32_t find(pw::Variant& Value) { return IndexOf(Value, qoPropsViaID); }

    // Reading links every descriptor to this list again and drops each
    // remembered select or group-by list that the builders could not have
    // written, with its request.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void ReadProperties(pw::IProperties& op) override;

    // Library-internal.
    void fInit(const pw::Ref<pw::IClass>& oParent) { record_.parent = oParent; }

    const pw::MemberTable* memberTable() const override;

private:
    std::vector<int32_t> selectedPositions(int32_t lProps);
    int32_t rememberedAt(int32_t lProps, const QString& mark, const QString* viewPrefix) const;
    QString remember(int32_t lProps, QString text, const QString& viewPrefix, const QString& mark);
    QString columnList(const pw::Variant& lProps, const pw::Variant& sViewName, bool select);
    void forgetLists();
    void afterRead();
};

}  // namespace keelbase
