/*
 * Describes the tables of a class library: single descriptors with a name, a name in the database
 * and a database, and the list that numbers them. Add ties a table to its list and gives it an
 * index, and ProgID climbs from the table through the list to the library for its text. Links to
 * other objects are stored as texts: the database by key and the library by name, both looked up
 * again on reading. A table does not store its link to the list, so the list restores it after
 * each read.
 */
#include "keelbase/data/metadata/qoTable.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/data/database/DataBaseStatic.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
// The factories make empty objects: a table made this way has no list yet, and its ProgID raises
// until it is given one that belongs to a library.
const pw::ClassRegistration qoTableClass{"Keelbase", "qoTable",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<qoTable>()); }};
const pw::ClassRegistration qoTablesClass{"Keelbase", "qoTables",
                                          [] { return pw::Ref<pw::Object>(pw::makeRef<qoTables>()); }};
}  // namespace

// ---------------------------------------------------------------- qoTable

const std::vector<Field<qoTableRecord>>& qoTable::fields()
{
    using R = qoTableRecord;
    // Made once: every read and write walks this list.
    static const std::vector<Field<R>> list = [] {
        // The database is stored by its key and found again in the reading
        // thread's registry.
        Field<R> database{u"DataBase"_qs,
                          [](const R& r) { return pw::Variant(r.DataBase->Key()); },
                          [](R& r, const pw::Variant& v) {
                              pw::Variant key(v.toString());
                              r.DataBase = staticInstance<DataBaseStatic>()->DataBases()->Item(key);
                          },
                          [](const R& r) { return static_cast<bool>(r.DataBase); },
                          {}};
        // The list a table belongs to is not among the stored fields; qoTables::afterRead sets it.
        // The database is written only when there is one, so its getter can use the reference
        // without asking.
        return std::vector<Field<R>>{field(u"Index"_qs, &R::Index), field(u"Name"_qs, &R::Name),
                                     field(u"NameInDB"_qs, &R::NameInDB), database};
    }();
    return list;
}

// Joins the library's name and the table's own Name, not NameInDB: table "Orders" in library
// "Sales" gives "Sales.Orders". Both links are needed, so a table without a list and a list
// without a library each raise kObjectNotSet.
QString qoTable::ProgID() const
{
    pw::Ref<qoTables> list = Parent();
    if (!list) pw::raise(pw::err::kObjectNotSet);
    pw::Ref<pw::ILib> lib = list->Parent();
    if (!lib) pw::raise(pw::err::kObjectNotSet);
    return lib->Name() + u'.' + record_.Name;
}

// Sets the names and the link upwards only. The table is not put into oParent and gets no index
// here; that is the work of qoTables::Add.
void qoTable::fInit(const QString& sName, const QString& sNameInDB, const pw::Ref<qoTables>& oParent)
{
    record_.Name = sName;
    record_.NameInDB = sNameInDB;
    record_.parent = oParent;
}

const pw::MemberTable* qoTable::memberTable() const
{
    using pw::bind::member;
    using T = qoTable;
    // Built at the first call and shared by all tables after that. ProgID has only a getter, since
    // it is worked out from the links at each call.
    static const pw::MemberTable& table =
        pw::permanentTable(withProtocol(pw::MemberTable()
                                            .get("Index", member(&T::Index))
                                            .let("Index", member(&T::LetIndex))
                                            .get("Name", member(&T::Name))
                                            .let("Name", member(&T::LetName))
                                            .get("NameInDB", member(&T::NameInDB))
                                            .let("NameInDB", member(&T::LetNameInDB))
                                            .get("DataBase", member(&T::DataBase))
                                            .let("DataBase", member(&T::LetDataBase))
                                            .set("DataBase", member(&T::SetDataBase))
                                            .get("Parent", member(&T::Parent))
                                            .let("Parent", member(&T::LetParent))
                                            .set("Parent", member(&T::SetParent))
                                            .get("ProgID", member(&T::ProgID))
                                            .method("Usable", member<T>(&T::Usable))
                                            .get("IsNull", member<T>(&T::IsNull))
                                            .method("IsError", member<T>(&T::IsError))));
    return &table;
}

// ---------------------------------------------------------------- qoTables

const std::vector<Field<qoTablesRecord>>& qoTables::fields()
{
    using R = qoTablesRecord;
    // Made once: every read and write walks this list.
    static const std::vector<Field<R>> list = [] {
        // Only the library's name is stored, and reading looks it up in the registry of the
        // reading thread. An empty name is not looked up and leaves the parent as it was. A list
        // whose library is gone is written without this field.
        Field<R> parent{u"ParentProgID"_qs,
                        [](const R& r) {
                            pw::Ref<pw::ILib> lib = r.parent.lock();
                            if (!lib) pw::raise(pw::err::kObjectNotSet);
                            return pw::Variant(lib->Name());
                        },
                        [](R& r, const pw::Variant& v) {
                            QString name = v.toString();
                            if (!name.isEmpty()) r.parent = threadLibs()->Item(pw::Variant(name));
                        },
                        [](const R& r) { return !r.parent.expired(); },
                        {}};
        std::vector<Field<R>> listFields = keyedListFields<R>();
        // The library's name goes in front, followed by the first two of the common list fields in
        // their given order.
        return std::vector<Field<R>>{parent, listFields[0], listFields[1]};
    }();
    return list;
}

int32_t qoTables::Add(const pw::Ref<qoTable>& o)
{
    // Nothing is not stored and answers -1, which cannot be mistaken for a position, as these
    // start at 0.
    if (!o) return -1;
    o->LetParent(pw::Ref<qoTables>(this));
    // The count before push_back is the position of the new entry: the first table gets Index 0,
    // the second 1. Taken afterwards, it would be one too high.
    const int32_t at = Count();
    items().push_back(KeyValuePair::make(keyOf(*o), pw::Variant(o)));
    o->LetIndex(at);
    return at;
}

void qoTables::RemoveAt(int32_t Index)
{
    // An index out of range raises here, whereas qoProps::RemoveAt ignores it, so callers cannot
    // treat the two lists alike.
    if (Index < 0 || Index >= Count()) pw::raise(pw::err::kInvalidCall);
    items().erase(items().begin() + Index);
}

void qoTables::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    ValueClass::ReadProperties(op);
    // Has to follow the base class, which brings in the entries that afterRead goes through; the
    // other overload keeps the same order.
    afterRead();
}

void qoTables::ReadProperties(pw::IProperties& op)
{
    ValueClass::ReadProperties(op);
    afterRead();
}

void qoTables::afterRead()
{
    record_.readCount = 0;
    // Without this link ProgID would raise for a table that has just been read. Entries that hold
    // no table are passed over.
    for (int32_t i = 0; i < Count(); ++i)
        if (pw::Ref<qoTable> table = itemAt(i)) table->LetParent(pw::Ref<qoTables>(this));
}

const pw::MemberTable* qoTables::memberTable() const
{
    using pw::bind::member;
    using L = qoTables;
    using T = pw::Ref<qoTable>;
    // The casts pick one overload of each name. Item is the default member, and Parent has only a
    // getter, so scripts can read the library of a list but not change it through this table.
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .get("AllKeys", member(&L::AllKeys))
            .get("Keys", member(&L::Keys))
            .method("Add", member(static_cast<int32_t (L::*)(const T&)>(&L::Add)))
            .get("Item", member(static_cast<T (L::*)(pw::Variant&)>(&L::Item)), pw::DISPID_VALUE)
            .let("Item", member(static_cast<void (L::*)(pw::Variant&, const T&)>(&L::LetItem)), pw::DISPID_VALUE)
            .set("Item", member(static_cast<void (L::*)(pw::Variant&, const T&)>(&L::SetItem)), pw::DISPID_VALUE)
            .method("Remove", member(static_cast<void (L::*)(pw::Variant&)>(&L::Remove)))
            .method("Clear", member(static_cast<void (L::*)()>(&L::Clear)))
            .method("RemoveAt", member(static_cast<void (L::*)(int32_t)>(&L::RemoveAt)))
            .method("IndexOf", member(static_cast<int32_t (L::*)(pw::Variant&)>(&L::IndexOf)))
            .get("Count", member(static_cast<int32_t (L::*)()>(&L::Count)))
            .get("Parent", member(&L::Parent))
            .method("Contains", member(static_cast<bool (L::*)(pw::Variant&)>(&L::Contains)))
            .method("CopyTo", member(static_cast<void (L::*)(pw::Variant&, pw::Variant&)>(&L::CopyTo)))
            .method("Insert", member(static_cast<void (L::*)(int32_t, const T&)>(&L::Insert)))
            .method("GetEnumerator",
                    member(static_cast<pw::Ref<pw::IEnumerator> (L::*)(pw::Variant&, pw::Variant&)>(&L::GetEnumerator)))
            .method("NewEnum", member(static_cast<pw::Ref<pw::Object> (L::*)()>(&L::NewEnum)))
            .method("Usable", member<L>(&L::Usable))
            .get("IsNull", member<L>(&L::IsNull))
            .method("IsError", member<L>(&L::IsError))));
    return &table;
}

}  // namespace keelbase
