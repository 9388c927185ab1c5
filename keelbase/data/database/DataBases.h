#pragma once
// The thread's registry of database connections: a keyed list of IDataBase,
// each entry keyed by the connection's Key when it was added. Persisted
// tables and query nodes store a database's key and find the connection
// again here, in the registry of the reading thread.

#include "interfaces/Data.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/KeyedList.h"

namespace keelbase {

class KEELBASE_API DataBases : public KeyedList<DataBases, pw::IDataBase> {
public:
    static constexpr const char16_t* kClassName = u"DataBases";
    static const std::vector<Field<KeyedListRecord>>& fields();
    static pw::Variant keyOf(pw::IDataBase& db) { return pw::Variant(db.Key()); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
