#pragma once
// Select query trees. A GetterSeed is one query of one data class (which
// properties, which rows, in which order, from which table); its children
// read the objects related to it through a pair of key columns. GetIt asks
// every class host for its SELECT text, joins them into one data-shape
// command, runs it on the root's database and fills each seed's result
// holder (a data object or a Datas) from the hierarchical record set.

#include "interfaces/Data.h"
#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/metadata/AlwaysUsable.h"
#include "platform/data/Recordset.h"

namespace keelbase {

class ADOShape;
class ErrInfo;
class GetterSeeds;
class qoTable;

struct KEELBASE_API GetterSeedRecord {
    QString Name;
    pw::Ref<pw::IClass> Class;
    int32_t Props = 0;
    pw::Variant Condition = pw::Variant::missing();
    pw::Variant Sort = pw::Variant::missing();
    QString ViewName;
    int32_t TableIndex = 0;
    bool DISTINCT = false;
    pw::Variant TopN = pw::Variant::missing();
    bool PERCENT = false;
    pw::Ref<pw::IDataBase> DataBase;
    pw::Ref<GetterSeeds> Children;
    pw::Variant ParentKey;
    pw::Variant Key;
    pw::Ref<pw::Object> Result;
};

class KEELBASE_API GetterSeed : public ValueClass<GetterSeed, GetterSeedRecord>, public AlwaysUsable {
public:
    static constexpr const char16_t* kClassName = u"GetterSeed";
    static const std::vector<Field<GetterSeedRecord>>& fields();

    GetterSeed();

    // Runs the tree as one command on this seed's database and fills the
    // holders; false when a host gives no SELECT text, a key pair does not
    // relate, a seed is its own ancestor, the database fails or no row
    // comes back (then no holder changes).
    bool GetIt();
    // Adds oSeed to the children under its name, with the parent's and its
    // own key (property identifiers or column names).
    void AppendChild(const pw::Variant& vKey, const pw::Variant& vSubKey, const pw::Ref<GetterSeed>& oSeed);

    QString Name() const { return record_.Name; }
    void LetName(const QString& v) { record_.Name = v; }
    pw::Ref<pw::Object> Result() const { return record_.Result; }
    pw::Ref<pw::IClass> fClass() const { return record_.Class; }
    pw::Variant fParentKey() const { return record_.ParentKey; }
    pw::Variant fKey() const { return record_.Key; }
    pw::Ref<GetterSeeds> Children() const { return record_.Children; }
    // The error of the last run that failed (Nothing after a run that did
    // not); not persisted.
    pw::Ref<ErrInfo> LastError() const { return lastError_; }

    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void ReadProperties(pw::IProperties& op) override;

    // Library-internal.
    // 91 without a table descriptor.
    void fInit(const pw::Ref<pw::IClass>& oClass, const pw::Ref<pw::Object>& oReadTo, int32_t lProps,
               const pw::Variant& vCondition, const pw::Variant& vSort, const QString& sViewName,
               const pw::Ref<qoTable>& oTableOn, bool DISTINCT, const pw::Variant& TopN, bool PERCENT);
    void fSetResult(const pw::Ref<pw::Object>& v) { record_.Result = v; }
    void fSetParentKey(const pw::Variant& v) { record_.ParentKey = v; }
    void fSetKey(const pw::Variant& v) { record_.Key = v; }
    int32_t fTableIndex() const { return record_.TableIndex; }
    pw::Ref<pw::IDataBase> fDataBase() const { return record_.DataBase; }
    // Adds this seed's query to the shape tree: as the root into node, or
    // as a child of node under the alias. False when it cannot.
    bool BuildShapeTree(pw::Ref<ADOShape>& node, GetterSeed* parentSeed, const QString& alias);
    // Fills the holder from the record set's current row and the children
    // from its chapters "Rs0", "Rs1", ...; false for no open rows.
    bool ReadResultTree(const pw::Ref<pw::data::Recordset>& rs);

    const pw::MemberTable* memberTable() const override;

private:
    // The columns that relate this seed to its parent's rows; false for a
    // pair of property data types that does not relate.
    bool keyColumns(GetterSeed& parentSeed, QString& parentColumn, QString& childColumn);
    // Whether a seed of the tree under this one is its own ancestor.
    bool leadsBackIntoItself();
    bool failRun(int32_t number, const QString& description);
    void afterRead();

    pw::Ref<ErrInfo> lastError_;
};

class KEELBASE_API GetterSeeds : public KeyedList<GetterSeeds, GetterSeed>, public AlwaysUsable {
public:
    static constexpr const char16_t* kClassName = u"GetterSeeds";
    static const std::vector<Field<KeyedListRecord>>& fields();
    static pw::Variant keyOf(GetterSeed& seed) { return pw::Variant(seed.Name()); }

    // The seed at a position 0 to Count - 1.
    pw::Ref<GetterSeed> fChild(int32_t at) { return itemAt(at); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
