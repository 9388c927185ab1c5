#include "keelbase/data/query/SelectList.h"

#include "keelbase/core/modFuncs.h"
#include "platform/data/SqlTokens.h"

#include <algorithm>

namespace keelbase {

namespace {
using pw::sql::Token;
using pw::sql::TokenKind;

const QString kNotASelect = QStringLiteral("不是合法的Select语句");
const QString kBadTop = QStringLiteral("Top 子句不合法 ");
const QString kNoFrom = QStringLiteral("Select 语句中缺少From 子句 ");

bool isSelectFiller(const Token& t)
{
    return t.kind == TokenKind::Blank || t.kind == TokenKind::LineComment || t.kind == TokenKind::BlockComment;
}

// The first token at or after i that is no blank or comment.
size_t nextSignificant(const std::vector<Token>& items, size_t i)
{
    while (i < items.size() && isSelectFiller(items[i])) ++i;
    return i;
}

// The keyword at i followed by white space: the index of that blank.
bool keywordThenBlank(const std::vector<Token>& items, size_t i, QStringView keyword)
{
    return i + 1 < items.size() && pw::sql::isKeyword(items[i], keyword) && items[i + 1].kind == TokenKind::Blank;
}
}  // namespace

bool ParseSelectList(const QString& sSQL, int32_t& lStart, int32_t& lLength, QString& sList, QString& sError)
{
    const pw::sql::Tokens tokens = pw::sql::tokenize(sSQL);
    const std::vector<Token>& items = tokens.items;
    size_t i = nextSignificant(items, 0);
    if (!tokens.closed || !keywordThenBlank(items, i, u"select")) {
        sError = kNotASelect;
        return false;
    }
    // Positions count from 0 here: the character after the keyword's blank.
    qsizetype position = items[i + 1].start + 1;
    i = nextSignificant(items, i + 1);
    if (keywordThenBlank(items, i, u"distinct") || keywordThenBlank(items, i, u"all")) {
        position = items[i + 1].start + 1;
        i = nextSignificant(items, i + 1);
    }
    if (keywordThenBlank(items, i, u"top")) {
        position = items[i + 1].start + 1;
        size_t number = nextSignificant(items, i + 1);
        size_t percent = nextSignificant(items, number + 1);
        if (number < items.size() && keywordThenBlank(items, percent, u"percent")) {
            position = items[percent + 1].start + 1;
            i = percent + 1;
        } else {
            // The number runs up to the next blank outside parentheses.
            size_t blank = number;
            while (blank < items.size() && !(items[blank].kind == TokenKind::Blank && items[blank].depth == 0)) ++blank;
            if (number >= items.size() || blank >= items.size()) {
                sError = kBadTop;
                return false;
            }
            position = items[blank].start + 1;
            i = blank;
        }
    }
    for (; i < items.size(); ++i) {
        const Token& t = items[i];
        // The blank before FROM must lie inside the list: "select from t" has none.
        if (t.depth != 0 || t.start - 1 < position || !pw::sql::isKeyword(t, u"from")) continue;
        if (i == 0 || items[i - 1].kind != TokenKind::Blank) continue;
        if (i + 1 >= items.size() || items[i + 1].kind != TokenKind::Blank) continue;
        // The list ends at the blank before FROM.
        const qsizetype end = t.start - 1;
        lStart = static_cast<int32_t>(position + 1);
        lLength = static_cast<int32_t>(std::max<qsizetype>(end - position, 0));
        sList = sSQL.mid(position, lLength).trimmed();
        return true;
    }
    sError = kNoFrom;
    return false;
}

void EnsureSelectColumn(QString& sSQL, const QString& sField)
{
    int32_t start = 0, length = 0;
    QString list, error;
    if (!ParseSelectList(sSQL, start, length, list, error)) return;
    const QString column = modFuncs::QuoteReservedFieldName(sField);
    if (!modFuncs::IsSqlName(column)) return;
    QString separator;
    if (length != 0 && !list.isEmpty()) {
        // Entries split at commas outside parentheses; an entry's name is
        // what stands before its own AS.
        const pw::sql::Tokens entries = pw::sql::tokenize(list);
        QString name;
        bool afterAs = false;
        auto names = [&]() { return name.trimmed().compare(column.trimmed(), Qt::CaseInsensitive) == 0; };
        for (const Token& t : entries.items) {
            if (t.depth == 0 && t.kind == TokenKind::Punct && t.text == u",") {
                if (names()) return;
                name.clear();
                afterAs = false;
            } else if (t.depth == 0 && pw::sql::isKeyword(t, u"as")) {
                afterAs = true;
            } else if (!afterAs) {
                name += t.text;
            }
        }
        if (names()) return;
        separator = QStringLiteral(",");
    }
    // A list ending in a line comment would swallow the column: it goes on
    // a line of its own.
    const pw::sql::Tokens listTokens = pw::sql::tokenize(sSQL.mid(start - 1, length));
    const auto last = std::find_if(listTokens.items.rbegin(), listTokens.items.rend(),
                                   [](const Token& t) { return t.kind != TokenKind::Blank; });
    const bool afterComment = last != listTokens.items.rend() && last->kind == TokenKind::LineComment &&
                              std::none_of(listTokens.items.rbegin(), last, [](const Token& t) {
                                  return t.text.contains(u'\n') || t.text.contains(u'\r');
                              });
    sSQL.insert(start - 1 + length, (afterComment ? u"\n"_qs : QString()) + separator + column);
}

}  // namespace keelbase
