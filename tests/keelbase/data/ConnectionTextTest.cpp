/*
 * Pins down how connection texts are read and written, how a parsed text picks an engine, and
 * which SQL texts the statement check refuses. The parser returns ordered key and value pairs, the
 * writer quotes a value where needed, and the engine mapping takes the parsed result as its input.
 * Failures come back as an empty result plus a message, or, for the statement check, as a
 * non-empty refusal text. The tests share no state and need no database.
 */
#include "platform/data/ConnectionText.h"
#include "platform/data/StatementCheck.h"

#include <gtest/gtest.h>

using pw::data::ConnectionText;

TEST(ConnectionText, ParsesQuotingBlanksAndRepeatedKeys)
{
    using Pairs = std::vector<std::pair<QString, QString>>;
    // The pairs are compared in order and with the keys spelled as written, so blanks around "="
    // must go while blanks inside quotes must stay.
    const struct {
        const char* text;
        bool ok;
        Pairs pairs;
    } cases[] = {
        {"Provider=SQLOLEDB.1;Data Source=.", true, {{"Provider", "SQLOLEDB.1"}, {"Data Source", "."}}},
        {"User ID = sa;Initial Catalog = Shop;Data Source = .", true,
         {{"User ID", "sa"}, {"Initial Catalog", "Shop"}, {"Data Source", "."}}},
        {"Password=\"a;b=c\"\"d\";X=1", true, {{"Password", "a;b=c\"d"}, {"X", "1"}}},
        {"Password='it''s';", true, {{"Password", "it's"}}},
        {"Password=\"  padded  \"  ; ;", true, {{"Password", "  padded  "}}},
        {"Password=;Data Source=x", true, {{"Password", ""}, {"Data Source", "x"}}},
        {"", true, {}},
        {"Data Source=a;data source=b", true, {{"Data Source", "a"}, {"data source", "b"}}},
        {"Password=\"open", false, {}},
        {"Password=\"a\"b;", false, {}},
        {"NoEquals;X=1", false, {}},
        {"=value", false, {}},
    };
    for (const auto& c : cases) {
        QString error;
        auto parsed = ConnectionText::parse(QString::fromUtf8(c.text), &error);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.text;
        // The message mirrors the result: empty after a successful parse, filled after a failed
        // one.
        EXPECT_EQ(error.isEmpty(), c.ok) << c.text;
        if (parsed) EXPECT_EQ(parsed->pairs(), c.pairs) << c.text;
    }
    // Both pairs are kept, as the table shows, but a lookup ignores case and the last one wins:
    // "b", not "a".
    auto repeated = ConnectionText::parse("Data Source=a;DATA SOURCE=b");
    EXPECT_EQ(repeated->value("data source"), "b");
}

TEST(ConnectionText, AValueCanNeverAddOrOverrideAKey)
{
    const char* values[] = {"x;Data Source=evil", "plain", "a\"b", "it's", " lead", "trail ", "k=v", "", "文字"};
    for (const char* v : values) {
        const QString value = QString::fromUtf8(v);
        QString text = ConnectionText::pair("Password", value) + u';' + ConnectionText::pair("Data Source", "safe");
        auto parsed = ConnectionText::parse(text);
        ASSERT_TRUE(parsed) << v;
        // The count is what catches an added key. Written without quotes, the first value would
        // give three pairs, yet the lookup below would still answer "safe", since the last pair
        // wins.
        ASSERT_EQ(parsed->pairs().size(), 2u) << v;
        EXPECT_EQ(parsed->value("Password"), value) << v;
        EXPECT_EQ(parsed->value("Data Source"), "safe") << v;
    }
    // Plain values are written as they stand.
    EXPECT_EQ(ConnectionText::pair("User ID", "sa"), "User ID=sa");
}

TEST(ConnectionText, TheProviderChoosesTheEngine)
{
    QString error;
    auto file = pw::data::engineConfigOf(
        *ConnectionText::parse("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tmp/shop.db;Jet OLEDB:Database Password=x"),
        &error);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->engine, pw::data::EngineKind::SQLite);
    EXPECT_EQ(file->dataSource, "/tmp/shop.db");
    EXPECT_EQ(file->filePassword, "x");
    auto server = pw::data::engineConfigOf(
        *ConnectionText::parse("Provider=sqloledb.1;Password=\"p;w\";User ID=u;Initial Catalog=Shop;Data Source=/run/pg"));
    ASSERT_TRUE(server);
    EXPECT_EQ(server->engine, pw::data::EngineKind::PostgreSQL);
    EXPECT_EQ(server->password, "p;w");
    EXPECT_EQ(server->user, "u");
    EXPECT_EQ(server->catalog, "Shop");
    EXPECT_EQ(server->dataSource, "/run/pg");
    // An unknown provider and a missing one are both refused with a reason; no engine is assumed.
    for (const char* text : {"Provider=MSDASQL;Data Source=x", "Data Source=x"}) {
        QString why;
        EXPECT_FALSE(pw::data::engineConfigOf(*ConnectionText::parse(text), &why)) << text;
        EXPECT_FALSE(why.isEmpty()) << text;
    }
}

TEST(StatementCheck, OnlyOneStatementRuns)
{
    const struct {
        const char* sql;
        bool runs;
    } cases[] = {
        {"SELECT 1", true},
        {"SELECT 1;", true},
        {"SELECT 1; -- done\n  /* and */ ", true},
        {"SELECT 'a;b', [c;d], \"e;f\" FROM t -- ; DROP TABLE t", true},
        {"SELECT 1; DROP TABLE canary", false},
        {"SELECT 1 /* c */ ; /* c */ DELETE FROM t", false},
        {"SELECT 1; -- c\nDELETE FROM t", false},
        {"SELECT 1;;", false},
        {"SELECT 'open", false},
        {"SELECT /* open", false},
    };
    // The NUL is joined in as a QChar because the table's C strings would end at it.
    EXPECT_FALSE(pw::data::refusalOfStatement(QStringLiteral("UPDATE t SET a = 'x") + QChar(0) + "' WHERE id = 1").isEmpty());
    for (const auto& c : cases)
        EXPECT_EQ(pw::data::refusalOfStatement(QString::fromUtf8(c.sql)).isEmpty(), c.runs) << c.sql;
}
