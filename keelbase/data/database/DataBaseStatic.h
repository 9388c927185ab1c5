#pragma once
// The thread's database settings (Lib.DataBase): the current category,
// which decides how dates and Booleans are written into database text, and
// the registry of named connections. Both exist once per thread.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"
#include "keelbase/data/database/DataBases.h"
#include "keelbase/data/database/Statements.h"

#include <cstdint>

namespace keelbase {

class KEELBASE_API DataBaseStatic : public StaticClass {
public:
    DataBaseStatic() : StaticClass(QStringLiteral("IDataBase")) {}

    // o as an IDataBase when it holds a live one, else Nothing.
    pw::Ref<pw::IDataBase> Convert(const pw::Variant& o);
    // 0 Access (Jet), 1 SQL Server; the one value the core's literals read
    // (modFuncs::DatabaseCategory).
    int32_t Category() const;
    void LetCategory(int32_t value);
    // The thread's registry, made empty on its first read and then kept.
    pw::Ref<keelbase::DataBases> DataBases();
    // Runs one statement (a text or a SQL object) on oDb and answers the
    // operation, whose result tells the outcome; with Nothing as database
    // the operation never ran.
    pw::Ref<DBOperation> Execute(const pw::Ref<pw::IDataBase>& oDb, const pw::Variant& vSQL);

    bool IsTypeOf(pw::Variant& o) override { return static_cast<bool>(Convert(o)); }
    pw::Ref<pw::Object> Convert(pw::Variant& o) override { return Convert(static_cast<const pw::Variant&>(o)); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
