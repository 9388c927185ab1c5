#pragma once
// The thread's database settings (reached through staticInstance). The
// category decides how dates and Booleans are written into database text.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"

#include <cstdint>

namespace keelbase {

class KEELBASE_API DataBaseStatic : public StaticClass {
public:
    DataBaseStatic() : StaticClass(QStringLiteral("IDataBase")) {}

    // 0 Access (Jet), 1 SQL Server.
    int32_t Category() const { return category_; }
    void LetCategory(int32_t value) { category_ = value; }

private:
    int32_t category_ = 0;
};

}  // namespace keelbase
