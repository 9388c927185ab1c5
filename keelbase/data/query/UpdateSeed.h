#pragma once
// Column-and-value pairs of one row, written as the assignment list of an
// UPDATE or the column and value lists of an INSERT. Values become escaped
// literals of the thread's database category when appended; columns are
// written only when they pass the name check.

#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "keelbase/data/metadata/AlwaysUsable.h"

#include <vector>

namespace keelbase {

struct KEELBASE_API UpdateSeedRecord {
    std::vector<QString> DataSources;  // column texts
    std::vector<QString> Values;       // finished SQL literals
    int32_t Count = 0;
};

class KEELBASE_API UpdateSeed : public ValueClass<UpdateSeed, UpdateSeedRecord>, public AlwaysUsable {
public:
    static constexpr const char16_t* kClassName = u"UpdateSeed";
    static const std::vector<Field<UpdateSeedRecord>>& fields();

    // False, with nothing appended, for a blank or unchecked column, a data
    // type without literal or a value its type's check refuses.
    bool Append(const QString& sDataSource, int32_t lDataType, const pw::Variant& vValue,
                const pw::Variant& bNeedEncrypt = pw::Variant::missing(),
                const pw::Variant& sViewName = pw::Variant::missing());
    // The same for a value given as text; an empty number stays empty. Under
    // SQL Server a Boolean text that is no number raises 13.
    bool AppendEx(const QString& sDataSource, int32_t lDataType, const QString& sValue,
                  const pw::Variant& bNeedEncrypt = pw::Variant::missing(),
                  const pw::Variant& sViewName = pw::Variant::missing());
    // A new list: this list's pairs, then oSeed's.
    pw::Ref<UpdateSeed> Join(const pw::Ref<UpdateSeed>& oSeed);
    QString ToUpdataClause(const pw::Variant& bIgnoreNull = pw::Variant::missing()) const;
    QString ToInsertClause(const pw::Variant& bIgnoreNull = pw::Variant::missing()) const;
    int32_t Count() const { return record_.Count; }

    // Library-internal: one finished pair.
    bool fAppend(const QString& sColumn, const QString& sValue);

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
