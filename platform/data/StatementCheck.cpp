#include "platform/data/StatementCheck.h"

#include "platform/data/SqlTokens.h"

namespace pw::data {

QString refusalOfScanned(QStringView sql, const sql::Spans& spans)
{
    // A NUL would end the text early in a C string API, cutting the
    // statement somewhere its writer never meant.
    if (sql.contains(QChar(0))) return QStringLiteral("The statement holds a NUL character.");
    if (!spans.closed) return QStringLiteral("The statement cannot be read: %1.").arg(spans.error);
    bool ended = false;
    for (const sql::Span& t : spans.items) {
        switch (t.kind) {
            case sql::TokenKind::Blank:
            case sql::TokenKind::LineComment:
            case sql::TokenKind::BlockComment: continue;
            default: break;
        }
        if (ended) return QStringLiteral("Only one statement runs at a time; text follows the \";\" at %1.").arg(t.start);
        if (t.kind == sql::TokenKind::Punct && sql[t.start] == u';') ended = true;
    }
    return {};
}

QString refusalOfStatement(const QString& sql) { return refusalOfScanned(sql, sql::scan(sql)); }

}  // namespace pw::data
