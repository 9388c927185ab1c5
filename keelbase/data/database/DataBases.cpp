/*
 * Makes the connection registry creatable by class name and supplies its field list and member
 * rows, both built by the shared keyed-list helpers.
 */
#include "keelbase/data/database/DataBases.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

namespace keelbase {

namespace {
const pw::ClassRegistration dataBasesClass{"Keelbase", "DataBases",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<DataBases>()); }};
}  // namespace

const std::vector<Field<KeyedListRecord>>& DataBases::fields()
{
    static const std::vector<Field<KeyedListRecord>> list = keyedListFields<KeyedListRecord>();
    return list;
}

const pw::MemberTable* DataBases::memberTable() const
{
    // Built once, on the first call; later calls return the same table.
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable rows;
        return withProtocol(withKeyedListRows<DataBases, pw::IDataBase>(rows));
    }());
    return &table;
}

}  // namespace keelbase
