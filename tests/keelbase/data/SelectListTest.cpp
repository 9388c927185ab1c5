/*
 * Pins how the column list of a SELECT is found in SQL text and how a key column is added to it,
 * with no database involved. ParseSelectList reports where the list stands, or an error text;
 * EnsureSelectColumn changes the statement in place. Both are driven by tables of statements with
 * their exact results, and both must pass over keywords inside literals, brackets, subqueries and
 * longer words.
 */
#include "keelbase/data/query/SelectList.h"

#include <gtest/gtest.h>
#include <QString>

using namespace keelbase;

// The list begins after DISTINCT, ALL and TOP with its number and PERCENT, and ends before the
// FROM of the outer query.
TEST(SelectList, ParseResultsAndErrors)
{
    const struct {
        const char* sql;
        bool ok;
        // Start counts from 1: in "select a, b from t" the word and its blank take characters 1 to
        // 7, so the list starts at 8 and "a, b" has length 4. Zeros in the failing rows are
        // fillers that the loop does not compare.
        int32_t start, length;
        const char* listOrError;
    } cases[] = {
        {"select a, b from t", true, 8, 4, "a, b"},
        {"SELECT * FROM t", true, 8, 1, "*"},
        {"select distinct top 10 percent a from t", true, 32, 1, "a"},
        {"select top 5 a, b from t", true, 14, 4, "a, b"},
        {"select all a from t", true, 12, 1, "a"},
        {"select top 5", false, 0, 0, "Top 子句不合法 "},
        {"select a,b from", false, 0, 0, "Select 语句中缺少From 子句 "},
        {"select a,bfrom t", false, 0, 0, "Select 语句中缺少From 子句 "},
        {"exec sp_list", false, 0, 0, "不是合法的Select语句"},
        {"select from =", false, 0, 0, "Select 语句中缺少From 子句 "},
        {"select  from t", true, 8, 0, ""},
        {"select 'open from t", false, 0, 0, "不是合法的Select语句"},
        // keywords count only where they stand
        {"select a,ball from t", true, 8, 6, "a,ball"},
        {"select a from t where c = 'top secret'", true, 8, 1, "a"},
        {"select a, (select max(x) from u) as m from t", true, 8, 30, "a, (select max(x) from u) as m"},
        {"select 'from' as f, [from] from t", true, 8, 19, "'from' as f, [from]"},
    };
    // A failing statement is judged by its error text alone; what start, length and list hold
    // after a failure is left open.
    for (const auto& c : cases) {
        int32_t start = 0, length = 0;
        QString list, error;
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(ParseSelectList(sql, start, length, list, error), c.ok) << c.sql;
        if (c.ok) {
            EXPECT_EQ(start, c.start) << c.sql;
            EXPECT_EQ(length, c.length) << c.sql;
            EXPECT_EQ(list, QString::fromUtf8(c.listOrError)) << c.sql;
        } else {
            EXPECT_EQ(error, QString::fromUtf8(c.listOrError)) << c.sql;
        }
    }
}

// The column is added at the end of the list unless the list already has it as a column of its
// own.
TEST(SelectList, EnsureSelectColumnInsertsAtTopLevelOnly)
{
    // "id" counts as "ID" and "[Name]" as "name", but an alias "x as ID" or an argument in "f(a,
    // ID)" does not, so ID is still added there. The plain name column in "select name from t"
    // does not count for "Name", which goes in as "[Name]". After a "-- c" comment the column goes
    // on the next line, since on the same line it would become part of the comment. Statements
    // without a readable list stay as they are.
    const struct {
        const char* sql;
        const char* field;
        const char* result;
    } cases[] = {
        {"select a, b from t", "ID", "select a, b,ID from t"},
        {"select * from t", "ID", "select *,ID from t"},
        {"select x as ID from t", "ID", "select x as ID,ID from t"},
        {"select id from t", "ID", "select id from t"},
        {"select name from t", "Name", "select name,[Name] from t"},
        {"select [Name] from t", "name", "select [Name] from t"},
        {"select a,ball from t", "ID", "select a,ball,ID from t"},
        {"select a from t where c = 'top secret'", "ID", "select a,ID from t where c = 'top secret'"},
        {"select a, (select max(x) from u) as m from t", "ID", "select a, (select max(x) from u) as m,ID from t"},
        {"select f(a, ID) from t", "ID", "select f(a, ID),ID from t"},
        {"select 'from' as f, [from] from t", "ID", "select 'from' as f, [from],ID from t"},
        {"select top 5", "ID", "select top 5"},
        {"select a -- c\nfrom t", "ID", "select a -- c\n,ID\nfrom t"},
        {"select a -- c\n from t", "ID", "select a -- c\n,ID from t"},
        {"exec sp_list", "ID", "exec sp_list"},
    };
    for (const auto& c : cases) {
        QString sql = QString::fromUtf8(c.sql);
        EnsureSelectColumn(sql, c.field);
        EXPECT_EQ(sql, QString::fromUtf8(c.result)) << c.sql;
    }
    // The field name becomes part of the SQL text, so anything other than a plain, dotted or
    // properly bracketed name must leave the statement untouched.
    for (const char* hostile : {"a b", "a;b", "x) OR (1=1", "1a", "[a]b]", "[a\"b]", "a\nb", ""}) {
        QString sql = "select a from t";
        EnsureSelectColumn(sql, hostile);
        EXPECT_EQ(sql, "select a from t") << hostile;
    }
    // These go in exactly as given: "t.ID" makes "select a,t.ID from t", and "[name]" gets no
    // second pair of brackets.
    for (const char* good : {"t.ID", "用户名", "[name]"}) {
        QString sql = "select a from t";
        EnsureSelectColumn(sql, QString::fromUtf8(good));
        EXPECT_EQ(sql, "select a," + QString::fromUtf8(good) + " from t") << good;
    }
}
