#include "platform/data/SqlTokens.h"

#include <gtest/gtest.h>

using pw::sql::TokenKind;

TEST(SqlTokens, JoiningGivesTheTextBackAndOpenTextsAreReported)
{
    const struct {
        const char* text;
        bool closed;
        int depthAtEnd;
    } cases[] = {
        {"select a, b from t where n = 'O''Brien'", true, 0},
        {"select [a 'b\" c], \"x\"\"y\" from [t]]u]", true, 0},
        {"select * from t where d > #2008-1-2# -- note 'x\r\nand (a = 1)", true, 0},
        {"select /* from ( */ a from t", true, 0},
        {"select f(g(1, (2)), 3) from t", true, 0},
        {"select 1.5e3, .5, 用户名 from t", true, 0},
        {"a <= b and c <> d or e >= f != g", true, 0},
        {"select 'open", false, 0},
        {"select [open", false, 0},
        {"select \"open", false, 0},
        {"select #2008-1-2", false, 0},
        {"select /* open", false, 0},
        {"select 'x''", false, 0},
        {"select (a", true, 1},
        {"select a)", true, -1},
        {"", true, 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        pw::sql::Tokens tokens = pw::sql::tokenize(text);
        EXPECT_EQ(pw::sql::joinTokens(tokens.items), text) << c.text;
        EXPECT_EQ(tokens.closed, c.closed) << c.text;
        EXPECT_EQ(tokens.error.isEmpty(), c.closed) << c.text;
        EXPECT_EQ(tokens.depthAtEnd, c.depthAtEnd) << c.text;
    }
}

TEST(SqlTokens, KindsAndDepths)
{
    pw::sql::Tokens tokens = pw::sql::tokenize("f('a,b', (x)) -- c\n[from] #1-2-3# /*y*/ 2");
    struct Expected {
        TokenKind kind;
        const char* text;
        int depth;
    };
    const Expected expected[] = {
        {TokenKind::Word, "f", 0},
        {TokenKind::Punct, "(", 0},
        {TokenKind::Text, "'a,b'", 1},
        {TokenKind::Punct, ",", 1},
        {TokenKind::Blank, " ", 1},
        {TokenKind::Punct, "(", 1},
        {TokenKind::Word, "x", 2},
        {TokenKind::Punct, ")", 1},
        {TokenKind::Punct, ")", 0},
        {TokenKind::Blank, " ", 0},
        {TokenKind::LineComment, "-- c", 0},
        {TokenKind::Blank, "\n", 0},
        {TokenKind::BracketName, "[from]", 0},
        {TokenKind::Blank, " ", 0},
        {TokenKind::DateLiteral, "#1-2-3#", 0},
        {TokenKind::Blank, " ", 0},
        {TokenKind::BlockComment, "/*y*/", 0},
        {TokenKind::Blank, " ", 0},
        {TokenKind::Number, "2", 0},
    };
    ASSERT_EQ(tokens.items.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(tokens.items[i].kind, expected[i].kind) << i;
        EXPECT_EQ(tokens.items[i].text, QString::fromUtf8(expected[i].text)) << i;
        EXPECT_EQ(tokens.items[i].depth, expected[i].depth) << i;
    }
    EXPECT_TRUE(pw::sql::isKeyword(pw::sql::tokenize("FROM").items[0], u"from"));
    EXPECT_FALSE(pw::sql::isKeyword(pw::sql::tokenize("[from]").items[0], u"from"));
}
