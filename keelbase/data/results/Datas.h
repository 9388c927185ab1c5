#pragma once
// Result sets: the objects of one data class that a query returned, seen
// through a record set with one row per object. The set keeps no objects:
// every Item and every step of an enumeration makes a new instance of the
// class and lets it read the current row (IData.ReadFromRs). The record
// set's cursor is shared by the set, its clones and its enumerators.

#include "interfaces/Data.h"
#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/core/ValueClass.h"
#include "platform/data/Recordset.h"

namespace keelbase {

struct KEELBASE_API DatasRecord {
    pw::Ref<pw::IClass> Class;
    pw::Ref<pw::data::Recordset> DataSource;
    QString PrimaryKey;
    int32_t Props = 0;
    QString ViewName;
    bool IsOnFly = false;
    bool IsNull = false;
};

class KEELBASE_API Datas : public ValueClass<Datas, DatasRecord>,
                           public virtual pw::ICollection,
                           public virtual pw::IEnumerable {
public:
    static constexpr const char16_t* kClassName = u"Datas";
    static const std::vector<Field<DatasRecord>>& fields();

    // Appends a row written by the object; nothing for Nothing.
    void Add(const pw::Ref<pw::IData>& oValue);
    // Whether the index finds a row (a key text moves the cursor).
    bool Contains(const pw::Variant& vIndex);
    // The record set's count (91 for a blank set).
    int32_t Count() override;
    pw::Ref<pw::IEnumerator> GetEnumerator() override;
    pw::Ref<pw::Object> NewEnum() override { return GetEnumerator(); }
    // A new object read from the row of the index: a position 0 to Count - 1,
    // a key text, or a GUID key in braces. Nothing when no row is found; an
    // unread object when lProps is neither missing nor an integer.
    pw::Ref<pw::IData> Item(const pw::Variant& vIndex, const pw::Variant& lProps = pw::Variant::missing());
    // Writes the object into the row of the index (the record set's Update
    // is the object's business).
    void LetItem(const pw::Variant& vIndex, const pw::Variant& lProps, const pw::Ref<pw::IData>& oValue);
    void LetItem(const pw::Variant& vIndex, const pw::Ref<pw::IData>& oValue)
    {
        LetItem(vIndex, pw::Variant::missing(), oValue);
    }
    // A key text (escaped), a GUID key in braces, the client's own criterion
    // (a text holding =, <, > or " like "), or a condition object.
    bool Find(const pw::Variant& vCondition, int32_t SearchDirection = 1,
              const pw::Variant& Start = pw::Variant::missing());
    pw::Variant Filter();
    // Bookmarks (an array or one integer), 0 for none, or a criterion (a
    // text or a condition). A filter the record set refuses leaves no row
    // visible.
    void LetFilter(const pw::Variant& v);
    pw::Variant Sort();
    // A sort the record set refuses leaves the order as it was.
    void LetSort(const pw::Variant& v);
    void Remove(const pw::Variant& vIndex);
    pw::Ref<pw::Object> DataSource();
    // The values of one property flag of the selection, through the class
    // host's list-value item; an empty array outside the selection.
    pw::Variant ListValue(int32_t lProp, int32_t lSetting, int32_t Count = -1, int32_t Start = -1,
                          const pw::Variant& sPadLeft = pw::Variant::missing(),
                          const pw::Variant& sPadRight = pw::Variant::missing());

    void CopyTo(pw::Variant&, int32_t) override {}

    // Library-internal.
    void fInit(const pw::Ref<pw::IClass>& oClass, const pw::Ref<pw::Object>& oRs, const QString& sPrimaryKey,
               int32_t lProps, const QString& sViewName, bool bOnFly);
    void fInitNull();
    // The view name, "_" unless it ends in one, and the primary key; empty
    // without a key or when the result fails the name check.
    QString fKeyField() const;
    pw::Ref<pw::IClass> fClass() const { return record_.Class; }
    QString fPrimaryKey() const { return record_.PrimaryKey; }
    int32_t fProps() const { return record_.Props; }
    QString fViewName() const { return record_.ViewName; }
    bool fIsOnFly() const { return record_.IsOnFly; }
    bool fIsNull() const { return record_.IsNull; }
    pw::Ref<pw::data::Recordset> fDataSource() const { return record_.DataSource; }

    const pw::MemberTable* memberTable() const override;

private:
    // The zero-based row an index finds, -1 for none; errors are swallowed.
    int32_t positionOf(const pw::Variant& vIndex, bool move);
    // The criterion a key text stands for; empty when it cannot have one.
    QString keyCriterion(const QString& key) const;
    // A new object of the class as IData (13 when it is none).
    pw::Ref<pw::IData> newData();
};

// Walks a result set's rows: each Current is a new object read from the
// row the record set stands on.
class KEELBASE_API pDatasEnumerator : public virtual pw::IEnumerator, public virtual pw::IObject {
public:
    pw::Variant Current() override;
    bool MoveNext() override;
    void Reset() override;
    pw::Ref<pw::Object> NewEnum() { return pw::Ref<pw::Object>(static_cast<pw::IEnumerator*>(this)); }

    bool Equals(pw::Variant& Value) override;
    int32_t GetHashcode() override;
    QString ToString() override;

    // Library-internal.
    void fInit(const pw::Ref<pw::IClass>& oClass, const pw::Ref<pw::data::Recordset>& rs, int32_t lProps,
               const QString& sViewName, bool bOnFly);
    void fInitNull() { isNull_ = true; }

    const pw::MemberTable* memberTable() const override;

private:
    pw::Ref<pw::IClass> class_;
    pw::Ref<pw::data::Recordset> rs_;
    int32_t props_ = 0;
    QString viewName_;
    bool onFly_ = false;
    bool isNull_ = false;
};

class KEELBASE_API DatasStatic : public StaticClass {
public:
    DatasStatic() : StaticClass(QStringLiteral("Datas")) {}

    // o itself when it is a Datas, otherwise Nothing.
    pw::Ref<Datas> Convert(const pw::Variant& o);

    using StaticClass::ToString;
    bool WithInstanceMember() override { return true; }
    pw::Ref<pw::Object> NewInstance() override;
    pw::Ref<pw::Object> NullInstance() override;
    bool IsTypeOf(pw::Variant& o) override { return static_cast<bool>(Convert(o)); }
    pw::Ref<pw::Object> Convert(pw::Variant& o) override { return Convert(static_cast<const pw::Variant&>(o)); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
