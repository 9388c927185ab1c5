#pragma once
// Table descriptors: a table's name in the data model, its name in the
// database and its database, kept by a data library in its table list. A
// table's ProgID is its library's name, "." and its name.

#include "interfaces/Data.h"
#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"
#include "keelbase/data/metadata/AlwaysUsable.h"

namespace keelbase {

class qoTables;

struct KEELBASE_API qoTableRecord {
    int32_t Index = 0;
    QString Name;
    QString NameInDB;
    pw::Ref<pw::IDataBase> DataBase;
    // The list that holds the table; weak, so it never keeps the list alive.
    pw::WeakRef<qoTables> parent;
};

class KEELBASE_API qoTable : public ValueClass<qoTable, qoTableRecord>, public AlwaysUsable {
public:
    static constexpr const char16_t* kClassName = u"qoTable";
    static const std::vector<Field<qoTableRecord>>& fields();

    int32_t Index() const { return record_.Index; }
    void LetIndex(int32_t v) { record_.Index = v; }
    QString Name() const { return record_.Name; }
    void LetName(const QString& v) { record_.Name = v; }
    QString NameInDB() const { return record_.NameInDB; }
    void LetNameInDB(const QString& v) { record_.NameInDB = v; }
    pw::Ref<pw::IDataBase> DataBase() const { return record_.DataBase; }
    void LetDataBase(const pw::Ref<pw::IDataBase>& v) { record_.DataBase = v; }
    void SetDataBase(const pw::Ref<pw::IDataBase>& v) { record_.DataBase = v; }
    pw::Ref<qoTables> Parent() const { return record_.parent.lock(); }
    void LetParent(const pw::Ref<qoTables>& v) { record_.parent = v; }
    void SetParent(const pw::Ref<qoTables>& v) { record_.parent = v; }
    // The list's library name, "." and Name; 91 without a list or library
    // (or when either has gone).
    QString ProgID() const;

    // Library-internal.
    void fInit(const QString& sName, const QString& sNameInDB, const pw::Ref<qoTables>& oParent);

    const pw::MemberTable* memberTable() const override;
};

struct KEELBASE_API qoTablesRecord : KeyedListRecord {
    // The library that owns the list; weak.
    pw::WeakRef<pw::ILib> parent;
};

class KEELBASE_API qoTables : public KeyedList<qoTables, qoTable, qoTablesRecord>, public AlwaysUsable {
public:
    static constexpr const char16_t* kClassName = u"qoTables";
    static const std::vector<Field<qoTablesRecord>>& fields();
    static pw::Variant keyOf(qoTable& table) { return pw::Variant(table.Name()); }

    // Links the table to this list and gives it the next Index.
    int32_t Add(const pw::Ref<qoTable>& o);
    int32_t Add(pw::Variant& Value) override { return Add(itemIn(Value)); }
    // A position outside the list raises 5.
    void RemoveAt(int32_t Index) override;
    pw::Ref<pw::ILib> Parent() const { return record_.parent.lock(); }

    // Reading links every table to this list again.
    void ReadProperties(pw::Ref<pw::IProperties>& op) override;
    void ReadProperties(pw::IProperties& op) override;

    // Library-internal.
    void fInit(const pw::Ref<pw::ILib>& oParent) { record_.parent = oParent; }

    const pw::MemberTable* memberTable() const override;

private:
    void afterRead();
};

}  // namespace keelbase
