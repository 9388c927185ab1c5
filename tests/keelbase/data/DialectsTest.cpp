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
    for (const char* sql : {"SELECT 1; DROP TABLE canary", "SELECT 'open", "SELECT [open"})
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            auto adapted = pw::data::adaptStatement(QString::fromUtf8(sql), d);
            EXPECT_FALSE(adapted.error.isEmpty()) << sql;
            EXPECT_TRUE(adapted.sql.isEmpty()) << sql;
        }
    // An open date literal; on PostgreSQL a "#" without a date is the
    // server's operator.
    EXPECT_FALSE(pw::data::adaptStatement("SELECT #2008-1-2", Dialect::SQLite).error.isEmpty());
    EXPECT_EQ(pw::data::adaptStatement("SELECT #2008-1-2", Dialect::PostgreSQL).sql, "SELECT #2008-1-2");
}

// The check reads a text as the server will: a text the server would run as
// two statements is refused by the check itself, and the server's own
// quoting of a ";" lets one statement through.
TEST(Dialects, ThePostgreSqlCheckKnowsTheServersTextsAndOperators)
{
    const struct {
        const char* sql;
        bool runs;
    } cases[] = {
        // E'…': a backslash escapes the quote, so the ";" stands outside.
        {"SELECT E'\\''; DROP TABLE canary; --'", false},
        {"SELECT e'\\'' ; DROP TABLE canary", false},
        // A line break between its parts continues an E'…' text.
        {"SELECT E'a'\n'\\''; DROP TABLE canary; --'", false},
        {"SELECT E'a' -- part\n  '\\'' ; DROP TABLE canary", false},
        {"SELECT E'it\\'s; fine'", true},
        {"SELECT E'a\\\\'", true},
        {"SELECT E'open\\'", false},
        // Not an E'…' text: the word is longer than E; a backslash is a character.
        {"SELECT name'\\'", true},
        // Dollar quoting, with and without a tag.
        {"SELECT $$'$$; DROP TABLE canary; --'", false},
        {"SELECT $q$'$q$; DROP TABLE canary; --'", false},
        {"SELECT $q$ $$; $x$ ' $q$", true},
        {"SELECT $$open", false},
        {"SELECT $1; DROP TABLE canary", false},
        // "$" inside a word opens nothing.
        {"SELECT a$$b FROM t$x$", true},
        // "#" is an operator where no date stands.
        {"SELECT 1 # 2; DROP TABLE canary; SELECT 3 # 4", false},
        {"SELECT 5 # 3", true},
        {"SELECT 1 # 2 WHERE d = #2008-1-2#", true},
        // Comments nest.
        {"SELECT 1 /* /* */ 'x */; DROP TABLE canary; --'", false},
        {"SELECT 1 /* /* ; */ ; */", true},
    };
    for (const auto& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        auto pg = pw::data::adaptStatement(sql, Dialect::PostgreSQL);
        EXPECT_EQ(pg.error.isEmpty(), c.runs) << c.sql << ": " << pg.error.toStdString();
        if (!c.runs) EXPECT_TRUE(pg.sql.isEmpty()) << c.sql;
    }
    // Dates still become texts beside the server's own forms.
    EXPECT_EQ(pw::data::adaptStatement("SELECT E'\\'', $$#$$ WHERE d = #2008-1-2#", Dialect::PostgreSQL).sql,
              "SELECT E'\\'', $$#$$ WHERE d = '2008-01-02'");
    // A date outside the years 100 to 9999 is no date: left for the engine
    // to refuse, never written as a day number.
    for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL})
        EXPECT_EQ(pw::data::adaptStatement("SELECT #0001-01-01#", d).sql.contains(u'\''), false);
}
