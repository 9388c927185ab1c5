#include "platform/data/StatementCheck.h"

#include "platform/data/SqlTokens.h"

namespace pw::data {

QString refusalOfStatement(const QString& sql)
{
    // A NUL would end the text early in a C string API, cutting the
    // statement somewhere its writer never meant.
    if (sql.contains(QChar(0))) return QStringLiteral("The statement holds a NUL character.");
    sql::Tokens tokens = sql::tokenize(sql);
    if (!tokens.closed) return QStringLiteral("The statement cannot be read: %1.").arg(tokens.error);
    bool ended = false;
    for (const sql::Token& t : tokens.items) {
        switch (t.kind) {
            case sql::TokenKind::Blank:
            case sql::TokenKind::LineComment:
            case sql::TokenKind::BlockComment: continue;
            default: break;
        }
        if (ended) return QStringLiteral("Only one statement runs at a time; text follows the \";\" at %1.").arg(t.start);
        if (t.kind == sql::TokenKind::Punct && t.text == u";") ended = true;
    }
    return {};
}

}  // namespace pw::data
