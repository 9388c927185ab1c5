/*
 * Gives callers the thread's database settings: the category passes straight through to modFuncs,
 * the registry is kept in a per-thread cell. Execute wraps a statement in an operation, hands it
 * to the given database and returns the operation, so the outcome is read from its result.
 */
#include "keelbase/data/database/DataBaseStatic.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/modFuncs.h"
#include "platform/Binding.h"

namespace keelbase {

namespace {
// The registry lives in the thread's tables, so every DataBaseStatic of a
// thread sees one and another thread its own.
struct DataBasesRegistryCell {
    pw::Ref<DataBases> registry;
};
}  // namespace

pw::Ref<pw::IDataBase> DataBaseStatic::Convert(const pw::Variant& o)
{
    return o.isObject() ? pw::refCast<pw::IDataBase>(o.toObject()) : nullptr;
}

int32_t DataBaseStatic::Category() const { return modFuncs::DatabaseCategory(); }

void DataBaseStatic::LetCategory(int32_t value) { modFuncs::LetDatabaseCategory(value); }

pw::Ref<DataBases> DataBaseStatic::DataBases()
{
    std::shared_ptr<DataBasesRegistryCell> cell = threadTable<DataBasesRegistryCell>();
    // In here the method's name hides the class of the same name, so the class is written with its
    // namespace.
    if (!cell->registry) cell->registry = pw::makeRef<keelbase::DataBases>();
    return cell->registry;
}

pw::Ref<DBOperation> DataBaseStatic::Execute(const pw::Ref<pw::IDataBase>& oDb, const pw::Variant& vSQL)
{
    pw::Ref<DBOperation> operation = newOperationFor(vSQL);
    if (oDb) oDb->Execute(operation);
    return operation;
}

const pw::MemberTable* DataBaseStatic::memberTable() const
{
    using pw::bind::member;
    using S = DataBaseStatic;
    // Convert has two overloads, so the cast picks the one taking a const Variant; DISPID_VALUE
    // makes it the default member.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Convert", member(static_cast<pw::Ref<pw::IDataBase> (S::*)(const pw::Variant&)>(&S::Convert)),
                    pw::DISPID_VALUE)
            .get("Category", member(&S::Category))
            .let("Category", member(&S::LetCategory))
            .get("DataBases", member(&S::DataBases))
            .method("Execute", member(&S::Execute)));

    return &table;
}

}  // namespace keelbase
