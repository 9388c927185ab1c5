// The data-shape command: reading it (in every letter case and layout the
// writer or a hand may give), refusing malformed texts before anything runs,
// and relating rows through chapters, over a runner that answers fixed rows.

#include "DataTestSupport.h"

#include "keelbase/data/query/ADOShape.h"
#include "platform/data/ShapeCommand.h"

#include <gtest/gtest.h>

#include <map>

using namespace keelbase;
using pw::Variant;
using pw::data::FieldInfo;
using pw::data::Recordset;
using pw::data::ShapeNode;
namespace ft = pw::data::ft;

namespace {

// The tree as one line: query, relation and alias of each node, children in
// parentheses.
QString outlineOf(const ShapeNode& node)
{
    // The braces go back around the query so that blanks or line breaks at its ends show up in a
    // comparison.
    QString out = "{" + node.query + "}";
    // Each pair reads parent column first: RELATE a TO b, c TO d comes out as " a>b c>d".
    for (const auto& [parentColumn, childColumn] : node.relate) out += " " + parentColumn + ">" + childColumn;
    if (!node.alias.isEmpty()) out += " as " + node.alias;
    if (!node.children.empty()) {
        QStringList children;
        for (const ShapeNode& child : node.children) children << outlineOf(child);
        out += " (" + children.join(", ") + ")";
    }
    return out;
}

// A text that fails to parse yields the parser's message instead of a tree, so a mismatch shows at
// once why the reading stopped.
QString outlineOfText(const QString& text)
{
    pw::data::ShapeParse parsed = pw::data::parseShapeCommand(text);
    return parsed.ok ? outlineOf(parsed.root) : "error: " + parsed.error;
}

// Answers each query from a table of record sets and counts the runs.
struct FixedRows {
    // The answers are functions, not record sets, so a query that runs several times gets new rows
    // each time and no two runs share a cursor.
    std::map<QString, std::function<pw::Ref<Recordset>()>> answers;
    // The queries in the order they ran, including those that failed.
    std::vector<QString> ran;
    pw::data::StatementResult operator()(const QString& sql)
    {
        // Logged before the lookup, so that a query without an answer still counts as run.
        ran.push_back(sql);
        pw::data::StatementResult r;
        auto found = answers.find(sql);
        if (found == answers.end()) {
            // A query that is not in the table plays the part of a failing database, with an error
            // number that differs from the syntax errors of the parser.
            r.errorNumber = pw::data::kErrNoSuchTable;
            r.errorText = "no such table";
            return r;
        }
        r.succeeded = true;
        r.rows = found->second();
        return r;
    }
};

pw::Ref<Recordset> chapterOf(Recordset& rs, const char* alias)
{
    // Reads the chapter of the row the cursor stands on, so the caller has to place rs first.
    return pw::refCast<Recordset>(rs.value(rs.fieldIndex(alias)).toObject());
}

// A chapter's values of one field, in order.
QStringList columnOf(const pw::Ref<Recordset>& rs, int field)
{
    // Goes through rowsInView and makes no cursor call, so it can be used between checks that
    // depend on the cursor.
    QStringList out;
    for (const auto& row : rs->rowsInView()) out << row[size_t(field)].toString();
    return out;
}

}  // namespace

// One tree has to come out of the text ToClause writes and out of two hand-written variants;
// further texts try quoting, comments and nested braces.
TEST(ShapeCommand, ReadsTheWrittenLayoutAndItsHandWrittenEquivalents)
{
    Lib lib;
    pw::Ref<ADOShape> root = lib.NewADOShape("SELECT * FROM R");
    // The arguments are the query, the parent's column, the child's column and the alias, which
    // the outline shows as "RID>AID as ChA".
    ASSERT_TRUE(root->AppendChild("SELECT * FROM A", "RID", "AID", "ChA"));
    pw::Ref<ADOShape> b = root->AppendChild("SELECT * FROM B", "RID", "BID", "ChB");
    ASSERT_TRUE(b);
    // G hangs under B and not under the root, so the written text contains a SHAPE inside a SHAPE.
    ASSERT_TRUE(b->AppendChild("SELECT * FROM G", "BID", "GID", "ChG"));
    const QString written = root->ToClause();
    // Guards the premise of the first case: if the writer put all on one line, that case would no
    // longer try the line breaks.
    ASSERT_EQ(written.count("\r\n"), 8);  // the nine-line layout

    const QString tree =
        "{SELECT * FROM R} ({SELECT * FROM A} RID>AID as ChA, "
        "{SELECT * FROM B} RID>BID as ChB ({SELECT * FROM G} BID>GID as ChG))";
    // In the fourth text the braces in '}{', "x}", [t}] and the comments must not close the query,
    // and doubled closers stand for one: [a]]b] is the name a]b and "c""d" is c"d. In the fifth,
    // the query's own {fn NOW()} has to be counted as a nested pair, so the outer brace closes
    // only after "AS n". A comment inside a query stays in it, while one between the words of the
    // command is dropped.
    const struct {
        QString text, outline;
    } cases[] = {
        {written, tree},
        {"shape {SELECT * FROM R} append ({SELECT * FROM A} relate RID to AID) as ChA,"
         "((Shape{SELECT * FROM B}Append({SELECT * FROM G}Relate BID To GID)As ChG)rElAtE RID tO BID)aS ChB",
         tree},
        {"\n\tSHAPE\t{SELECT * FROM R}\n\nAPPEND\n (\n{SELECT * FROM A}\nRELATE\tRID\nTO AID ) As ChA , "
         "( ( SHAPE {SELECT * FROM B} APPEND ({SELECT * FROM G} RELATE BID TO GID) AS ChG ) RELATE RID TO BID ) AS ChB",
         tree},
        // Braces, quotes and "]" inside literals, names and comments are data.
        {"SHAPE {SELECT '}{' AS a, \"x}\" FROM [t}] /* } */} APPEND ({SELECT 1 AS [k]]] -- }\n} "
         "RELATE [a]]b] TO \"c\"\"d\") AS [Ch }]",
         "{SELECT '}{' AS a, \"x}\" FROM [t}] /* } */} ({SELECT 1 AS [k]]] -- }\n} a]b>c\"d as Ch }) "},
        // Nested braces of the query's own, several relation pairs, comments
        // between the words.
        {"SHAPE {SELECT {fn NOW()} AS n} /* c */ APPEND ({SELECT 2} RELATE a TO b, c TO d) -- c\n AS x",
         "{SELECT {fn NOW()} AS n} ({SELECT 2} a>b c>d as x)"},
        {"SHAPE {SELECT 1}", "{SELECT 1}"},
    };
    // trimmed() is there for the fourth outline, which is written with a blank at its end.
    for (const auto& c : cases) EXPECT_EQ(outlineOfText(c.text), c.outline.trimmed()) << c.text.toStdString();
}

// The parser has to reject the whole text before the first query is handed to the runner.
TEST(ShapeCommand, MalformedTextsFailSayingWhereAndRunNothing)
{
    // The texts are fragments of the expected message. Positions in it count from 0, unlike those
    // of ParseSelectList: the opening brace in "SHAPE {" is at 6. In the second text b stands at
    // 45, where TO was due, and in the third the text ends at 50, where AS was due.
    const struct {
        const char* text;
        const char* saying;
    } cases[] = {
        {"SHAPE {SELECT 1 APPEND ({SELECT 2} RELATE a TO b) AS x", "\"}\" closing the query at 6"},
        {"SHAPE {SELECT 1} APPEND ({SELECT 2} RELATE a b) AS x", "at character 45: TO expected"},
        {"SHAPE {SELECT 1} APPEND ({SELECT 2} RELATE a TO b)", "at character 50: AS expected"},
        {"SHAPE {SELECT 1} APPEND ({SELECT 2} RELATE a TO b) AS", "an alias after AS"},
        {"SHAPE {SELECT 1} APPEND ({SELECT 2} RELATE a TO b) AS TO", "an alias after AS"},
        {"SHAPE {SELECT 1} APPEND ({SELECT 2} RELATE a TO b) x", "AS expected"},
        {"SHAPE {SELECT 1} APPEND ({SELECT 2; DELETE FROM canary} RELATE a TO b) AS x", "Only one statement"},
        {"SHAPE {SELECT 1; DELETE FROM canary}", "Only one statement"},
        {"SHAPE {SELECT 1} APPEND ({SELECT 2} RELATE a TO b) AS x; DELETE FROM canary", "the end of the command"},
        {"SHAPE {SELECT 1} APPEND ({SELECT 2} RELATE a TO b) AS x,", "\"(\" expected"},
        {"SHAPE {SELECT 'open} APPEND", "cannot be read: unclosed"},
        {"SHAPE SELECT 1", "\"{\" expected"},
        {"SHAPE", "\"{\" expected"},
        {"SHAPE {SELECT 1} APPEND {SELECT 2} RELATE a TO b AS x", "\"(\" expected"},
    };
    for (const auto& c : cases) {
        // A new runner for each text, so that the empty log at the end speaks of this text alone.
        FixedRows runner;
        // The lambda holds the runner by reference; a copy would log its runs in a list the test
        // never sees.
        pw::data::StatementResult r =
            pw::data::runShapeCommand(QString::fromUtf8(c.text), [&](const QString& sql) { return runner(sql); });
        EXPECT_FALSE(r.succeeded) << c.text;
        EXPECT_EQ(r.errorNumber, pw::data::kErrSyntax) << c.text;
        EXPECT_TRUE(r.errorText.contains(QString::fromUtf8(c.saying))) << c.text << " -> " << r.errorText.toStdString();
        // This matters most where the first query reads well, as in the text with "; DELETE FROM
        // canary" after its alias: "SELECT 1" must not have run either.
        EXPECT_TRUE(runner.ran.empty()) << c.text;
    }
}

// Depth has to end in an ordinary parse error, not in recursion that goes on until the stack is
// used up.
TEST(ShapeCommand, NestingPastTheLimitIsRefusedNotRecursed)
{
    QString text = "SHAPE {SELECT 1}";
    // Each pass makes the text so far the child of a new SHAPE, so 40 passes give 41 nested ones.
    // The syntax is right at each level, which leaves depth as the thing to refuse. The exact
    // limit is not pinned, only that it lies below this.
    for (int i = 0; i < 40; ++i) text = "SHAPE {SELECT 1} APPEND ((" + text + ") RELATE a TO b) AS x";
    pw::data::ShapeParse parsed = pw::data::parseShapeCommand(text);
    EXPECT_FALSE(parsed.ok);
    EXPECT_TRUE(parsed.error.contains("nest too deeply")) << parsed.error.toStdString();
}

// Blanks, line breaks and comments before the word are skipped, letter case does not matter, and a
// "{" ends the word as well as a blank does. "SHAPES" is another word, and "shape" further on in a
// SELECT does not count.
TEST(ShapeCommand, IsShapeCommandLooksAtTheFirstWordOnly)
{
    EXPECT_TRUE(pw::data::isShapeCommand("  /* c */ shape {SELECT 1}"));
    EXPECT_TRUE(pw::data::isShapeCommand("\r\n SHAPE{SELECT 1}"));
    EXPECT_FALSE(pw::data::isShapeCommand("SHAPES {SELECT 1}"));
    EXPECT_FALSE(pw::data::isShapeCommand("SELECT shape FROM t"));
    EXPECT_FALSE(pw::data::isShapeCommand(""));
}

// One parent set is related to its children by number, by text, by double and by two columns at
// once, to pin which values count as equal.
TEST(ShapeCommand, RelatesByValueAndNeverOnNull)
{
    FixedRows runner;
    // Parents keyed by integers, texts and a Null; children keyed by
    // decimals, doubles, texts of another case and Nulls.
    runner.answers["SELECT p"] = [] {
        // The third parent is Null in both columns, to meet the child row that is Null in both as
        // well.
        return Recordset::fromRows({{"id", ft::Integer}, {"code", ft::VarWChar}},
                                   {{Variant(int32_t(1)), Variant("a")},
                                    {Variant(int32_t(2)), Variant("B")},
                                    {Variant::null(), Variant::null()},
                                    {Variant(int32_t(4)), Variant("d")}});
    };
    runner.answers["SELECT c"] = [] {
        // The column n marks each child row, so that the expected chapters can be named by it.
        return Recordset::fromRows({{"pid", ft::Decimal}, {"code", ft::VarWChar}, {"n", ft::Integer}},
                                   {{Variant(*pw::Decimal::fromText("1.00")), Variant("a"), Variant(int32_t(10))},
                                    {Variant(*pw::Decimal::fromText("2")), Variant("b"), Variant(int32_t(20))},
                                    {Variant(*pw::Decimal::fromText("1")), Variant("A"), Variant(int32_t(11))},
                                    {Variant::null(), Variant::null(), Variant(int32_t(30))},
                                    {Variant(*pw::Decimal::fromText("1.5")), Variant("x"), Variant(int32_t(15))},
                                    {Variant(int32_t(7)), Variant("d"), Variant(int32_t(70))}});
    };
    runner.answers["SELECT d"] = [] {
        // 4.5 is there to show that a double is not rounded to meet the integer 4.
        return Recordset::fromRows({{"pid", ft::Double}}, {{Variant(2.0)}, {Variant(4.0)}, {Variant(4.5)}});
    };
    pw::data::StatementResult r = pw::data::runShapeCommand(
        "SHAPE {SELECT p} APPEND ({SELECT c} RELATE id TO pid) AS byNumber, ({SELECT c} RELATE code TO code) AS byText,"
        " ({SELECT d} RELATE id TO pid) AS byDouble, ({SELECT c} RELATE id TO pid, code TO code) AS byBoth",
        [&](const QString& sql) { return runner(sql); });
    ASSERT_TRUE(r.succeeded) << r.errorText.toStdString();
    // The parent runs first, then one query for each APPEND in written order. "SELECT c" appears
    // three times because its rows are not reused between chapters.
    EXPECT_EQ(runner.ran, (std::vector<QString>{"SELECT p", "SELECT c", "SELECT c", "SELECT d", "SELECT c"}));
    Recordset& rs = *r.rows;
    // The parent's two columns come first, then the four chapters in written order, so byNumber is
    // field 2 and byBoth field 5.
    ASSERT_EQ(rs.fieldInfos().size(), 6u);
    EXPECT_EQ(rs.fieldInfos()[2].type, ft::Chapter);
    EXPECT_EQ(rs.fieldInfos()[5].name, "byBoth");

    // Id 1 meets the decimals 1.00 and 1 but not 1.5, giving 10 and 11; the text "a" does not meet
    // "A", so byText has only 10, and byBoth needs both columns and keeps 10. "B" does not meet
    // "b", which leaves two empty chapters in the second row. The Null parent gets nothing, not
    // even child 30 with its own Nulls. Id 4 finds the double 4.0, and "d" finds 70.
    const std::vector<std::vector<QStringList>> expected = {
        // byNumber (n), byText (n), byDouble (pid), byBoth (n)
        {{"10", "11"}, {"10"}, {}, {"10"}},
        {{"20"}, {}, {"2"}, {}},
        {{}, {}, {}, {}},
        {{}, {"70"}, {"4"}, {}},
    };
    rs.MoveFirst();
    for (const auto& row : expected) {
        // Stops the test if a parent is missing, since the reads below need a current row.
        ASSERT_FALSE(rs.IsEOF());
        // Field 2 of "SELECT c" is n; the rows of "SELECT d" have just the one field, so byDouble
        // reads field 0.
        EXPECT_EQ(columnOf(chapterOf(rs, "byNumber"), 2), row[0]) << rs.value(0).toString().toStdString();
        EXPECT_EQ(columnOf(chapterOf(rs, "byText"), 2), row[1]) << rs.value(0).toString().toStdString();
        EXPECT_EQ(columnOf(chapterOf(rs, "byDouble"), 0), row[2]) << rs.value(0).toString().toStdString();
        EXPECT_EQ(columnOf(chapterOf(rs, "byBoth"), 2), row[3]) << rs.value(0).toString().toStdString();
        // An empty chapter still has the child's fields.
        EXPECT_EQ(chapterOf(rs, "byText")->fieldInfos().size(), 3u);
        rs.MoveNext();
    }
    // Four parents and no more: one without children, such as the Null row, stays in the result
    // and is not dropped.
    EXPECT_TRUE(rs.IsEOF());
}

// Customers, their orders and the lines of the orders make the two levels; the second half takes a
// parent key that occurs twice and then failing parts.
TEST(ShapeCommand, ChaptersTwoLevelsDeepAndFailuresOfTheParts)
{
    FixedRows runner;
    runner.answers["SELECT c"] = [] {
        return Recordset::fromRows({{"id", ft::Integer}, {"name", ft::VarWChar}},
                                   {{Variant(int32_t(1)), Variant("Ann")}, {Variant(int32_t(2)), Variant("Bob")}});
    };
    runner.answers["SELECT o"] = [] {
        return Recordset::fromRows({{"oid", ft::Integer}, {"cid", ft::Integer}},
                                   {{Variant(int32_t(101)), Variant(int32_t(1))},
                                    {Variant(int32_t(102)), Variant(int32_t(1))},
                                    {Variant(int32_t(201)), Variant(int32_t(2))}});
    };
    runner.answers["SELECT l"] = [] {
        return Recordset::fromRows({{"oid", ft::Integer}, {"item", ft::VarWChar}},
                                   {{Variant(int32_t(101)), Variant("pen")},
                                    {Variant(int32_t(102)), Variant("pad")},
                                    {Variant(int32_t(101)), Variant("ink")}});
    };
    auto run = [&](const QString& text) {
        // Clearing the log first makes the order and the count of queries those of this one
        // command.
        runner.ran.clear();
        return pw::data::runShapeCommand(text, [&](const QString& sql) { return runner(sql); });
    };
    pw::data::StatementResult r =
        run("SHAPE {SELECT c} APPEND ((SHAPE {SELECT o} APPEND ({SELECT l} RELATE oid TO oid) AS lines) "
            "RELATE id TO cid) As orders");
    ASSERT_TRUE(r.succeeded) << r.errorText.toStdString();
    // Each query runs once although there are two customers and three orders: the rows are shared
    // out to the parents afterwards, not fetched parent by parent.
    EXPECT_EQ(runner.ran, (std::vector<QString>{"SELECT c", "SELECT o", "SELECT l"}));
    r.rows->MoveFirst();
    pw::Ref<Recordset> annsOrders = chapterOf(*r.rows, "orders");
    EXPECT_EQ(columnOf(annsOrders, 0), (QStringList{"101", "102"}));
    // A new chapter stands on its first row, here order 101. Its lines are pen and ink in the
    // order the query gave them, with the pad of order 102 left out between them.
    EXPECT_EQ(columnOf(chapterOf(*annsOrders, "lines"), 1), (QStringList{"pen", "ink"}));
    r.rows->MoveNext();
    pw::Ref<Recordset> bobsOrders = chapterOf(*r.rows, "orders");
    EXPECT_EQ(columnOf(bobsOrders, 0), (QStringList{"201"}));
    // Order 201 has no lines, and the chapter is then an empty record set that can still be asked
    // for its count, not a null reference.
    EXPECT_EQ(chapterOf(*bobsOrders, "lines")->RecordCount(), 0);

    // Two parent rows with the same key each get chapters of their own, down
    // to the grandchildren: moving one's cursor leaves the other's.
    runner.answers["SELECT twice"] = [] {
        return Recordset::fromRows({{"id", ft::Integer}}, {{Variant(int32_t(1))}, {Variant(int32_t(1))}});
    };
    r = run("SHAPE {SELECT twice} APPEND ((SHAPE {SELECT o} APPEND ({SELECT l} RELATE oid TO oid) AS lines) "
            "RELATE id TO cid) AS orders");
    ASSERT_TRUE(r.succeeded) << r.errorText.toStdString();
    r.rows->MoveFirst();
    // The reference keeps the first parent's lines at hand while the parent cursor moves on to the
    // second.
    pw::Ref<Recordset> firstLines = chapterOf(*chapterOf(*r.rows, "orders"), "lines");
    r.rows->MoveNext();
    pw::Ref<Recordset> secondLines = chapterOf(*chapterOf(*r.rows, "orders"), "lines");
    ASSERT_NE(firstLines.get(), secondLines.get());
    // With a shared cursor, the second chapter would now stand on "ink" and the next check would
    // fail.
    firstLines->MoveLast();
    EXPECT_EQ(secondLines->value(1).toString(), "pen");
    EXPECT_EQ(columnOf(secondLines, 1), (QStringList{"pen", "ink"}));

    // A failing query stops the run with its own error; an unknown relation
    // column and an alias that is already a column fail as syntax errors.
    const struct {
        const char* text;
        int32_t number;
        const char* saying;
        size_t ran;
    } failures[] = {
        {"SHAPE {SELECT c} APPEND ({SELECT missing} RELATE id TO cid) AS x", pw::data::kErrNoSuchTable, "no such", 2},
        {"SHAPE {SELECT c} APPEND ({SELECT o} RELATE nope TO cid) AS x", pw::data::kErrSyntax, "\"nope\"", 2},
        {"SHAPE {SELECT c} APPEND ({SELECT o} RELATE id TO nope) AS x", pw::data::kErrSyntax, "\"nope\"", 2},
        {"SHAPE {SELECT c} APPEND ({SELECT o} RELATE id TO cid) AS NAME", pw::data::kErrSyntax, "already", 2},
    };
    for (const auto& f : failures) {
        pw::data::StatementResult bad = run(QString::fromUtf8(f.text));
        EXPECT_FALSE(bad.succeeded) << f.text;
        // The number tells the two sources apart: the runner's own error has to pass through
        // unchanged, while faults in relations and aliases are reported as syntax errors.
        EXPECT_EQ(bad.errorNumber, f.number) << f.text;
        EXPECT_TRUE(bad.errorText.contains(QString::fromUtf8(f.saying))) << bad.errorText.toStdString();
        EXPECT_EQ(runner.ran.size(), f.ran) << f.text;
    }
}
