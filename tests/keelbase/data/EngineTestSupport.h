#pragma once
// What the engine and database tests share: a SQLite file made with the
// Shop schema (an explicit step, never an engine's open), and the check of
// a result's columns against a table of expected fields and values.

#include "platform/data/Recordset.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <initializer_list>

namespace enginetest {

// Makes the file at path and runs sql in it (the Shop schema by default).
inline void makeSqliteFile(const QString& path, QByteArray sql = {})
{
    if (sql.isNull()) {
        QFile schema(QStringLiteral(PW_SHOP_SCHEMA));
        ASSERT_TRUE(schema.open(QIODevice::ReadOnly));
        sql = schema.readAll();
    }
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

struct Column {
    const char* field;
    int32_t type;
    uint16_t kind;     // of the current row's value
    const char* text;  // nullptr: not compared
};

inline void expectColumns(pw::data::Recordset& rs, std::initializer_list<Column> expected)
{
    for (const Column& e : expected) {
        const int index = rs.fieldIndex(QString::fromUtf8(e.field));
        ASSERT_GE(index, 0) << e.field;
        EXPECT_EQ(rs.fieldInfos()[size_t(index)].type, e.type) << e.field;
        const pw::Variant v = rs.value(index);
        EXPECT_EQ(v.type(), e.kind) << e.field;
        if (e.text) EXPECT_EQ(v.toString(), QString::fromUtf8(e.text)) << e.field;
    }
}

}  // namespace enginetest
