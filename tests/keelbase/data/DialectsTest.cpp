#include "platform/data/Dialects.h"

#include <gtest/gtest.h>

using pw::data::Dialect;

TEST(Dialects, GoldenTablePerEngine)
{
    const struct {
        const char* sql;
        const char* sqlite;
        const char* postgres;
    } cases[] = {
        {"SELECT * FROM t WHERE d = #2008-1-2#", "SELECT * FROM t WHERE d = '2008-01-02'",
         "SELECT * FROM t WHERE d = '2008-01-02'"},
        {"SELECT * FROM t WHERE d >= #2008/01/02 9:05# AND d < #2008-01-02 17:30:15#",
         "SELECT * FROM t WHERE d >= '2008-01-02 09:05:00' AND d < '2008-01-02 17:30:15'",
         "SELECT * FROM t WHERE d >= '2008-01-02 09:05:00' AND d < '2008-01-02 17:30:15'"},
        {"SELECT TOP 5 a FROM t ORDER BY a", "SELECT a FROM t ORDER BY a LIMIT 5", "SELECT a FROM t ORDER BY a LIMIT 5"},
        {"select distinct top 2 a from t -- first two", "select distinct a from t LIMIT 2 -- first two",
         "select distinct a from t LIMIT 2 -- first two"},
        {"SELECT a FROM t WHERE a IN (SELECT TOP 1 b FROM u ORDER BY b)",
         "SELECT a FROM t WHERE a IN (SELECT b FROM u ORDER BY b LIMIT 1)",
         "SELECT a FROM t WHERE a IN (SELECT b FROM u ORDER BY b LIMIT 1)"},
        {"SELECT TOP 10 PERCENT a FROM t",
         "SELECT a FROM t LIMIT (SELECT CASE WHEN s = CAST(s AS INTEGER) THEN CAST(s AS INTEGER) ELSE CAST(s AS "
         "INTEGER) + 1 END FROM (SELECT COUNT(*) * 10 / 100.0 AS s FROM (SELECT a FROM t) AS pw_top))",
         "SELECT a FROM t LIMIT (SELECT CAST(CEIL(COUNT(*) * 10 / 100.0) AS BIGINT) FROM (SELECT a FROM t) AS pw_top)"},
        {"SELECT [Order Date], [a\"b], [it's], [x]]y] FROM [Orders]", "SELECT [Order Date], [a\"b], [it's], [x]]y] FROM [Orders]",
         "SELECT \"order date\", \"a\"\"b\", \"it's\", \"x]y\" FROM \"orders\""},
        {"SELECT a FROM t WHERE n LIKE 'Sm%'", "SELECT a FROM t WHERE n LIKE 'Sm%'", "SELECT a FROM t WHERE n ILIKE 'Sm%'"},
        // Literals, quoted names and comments are never rewritten.
        {"SELECT '#2008-1-2#', '[a]', 'TOP 5', 'x;y', \"TOP\" FROM t -- #1-2-3# [b] TOP 1 ;",
         "SELECT '#2008-1-2#', '[a]', 'TOP 5', 'x;y', \"TOP\" FROM t -- #1-2-3# [b] TOP 1 ;",
         "SELECT '#2008-1-2#', '[a]', 'TOP 5', 'x;y', \"TOP\" FROM t -- #1-2-3# [b] TOP 1 ;"},
        {"UPDATE t SET d = #2001-02-03# /* [keep] LIKE */ WHERE [k] = 1;",
         "UPDATE t SET d = '2001-02-03' /* [keep] LIKE */ WHERE [k] = 1;",
         "UPDATE t SET d = '2001-02-03' /* [keep] LIKE */ WHERE \"k\" = 1;"},
        // "TOP" not followed by a number is somebody's column.
        {"SELECT top FROM t", "SELECT top FROM t", "SELECT top FROM t"},
    };
    for (const auto& c : cases) {
        auto lite = pw::data::adaptStatement(QString::fromUtf8(c.sql), Dialect::SQLite);
        auto pg = pw::data::adaptStatement(QString::fromUtf8(c.sql), Dialect::PostgreSQL);
        EXPECT_TRUE(lite.error.isEmpty()) << c.sql;
        EXPECT_EQ(lite.sql, QString::fromUtf8(c.sqlite)) << c.sql;
        EXPECT_EQ(pg.sql, QString::fromUtf8(c.postgres)) << c.sql;
    }
}

TEST(Dialects, MoreThanOneStatementOrAnOpenTextIsRefusedOnBoth)
{
    for (const char* sql : {"SELECT 1; DROP TABLE canary", "SELECT 'open", "SELECT [open", "SELECT #2008-1-2"})
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            auto adapted = pw::data::adaptStatement(QString::fromUtf8(sql), d);
            EXPECT_FALSE(adapted.error.isEmpty()) << sql;
            EXPECT_TRUE(adapted.sql.isEmpty()) << sql;
        }
}
