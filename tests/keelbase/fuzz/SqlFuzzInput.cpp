#include "SqlFuzzInput.h"

#include "keelbase/data/query/SelectList.h"
#include "platform/data/SqlTokens.h"

#include <QString>

#include <cstdlib>

namespace sqlfuzz {

void run(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const pw::sql::Tokens tokens = pw::sql::tokenize(text);
    if (pw::sql::joinTokens(tokens.items) != text) std::abort();
    if (tokens.closed != tokens.error.isEmpty()) std::abort();
    const pw::sql::Tokens server = pw::sql::tokenize(text, pw::sql::Lexicon::PostgreSQL);
    if (pw::sql::joinTokens(server.items) != text) std::abort();
    if (server.closed != server.error.isEmpty()) std::abort();

    int32_t start = 0, length = 0;
    QString list, error;
    const bool parsed = keelbase::ParseSelectList(text, start, length, list, error);
    if (parsed && (start < 1 || length < 0 || start - 1 + length > text.size())) std::abort();
    if (!parsed && error.isEmpty()) std::abort();
    for (const char* column : {"ID", "Name", "t.Key", "a;b"}) {
        QString widened = text;
        keelbase::EnsureSelectColumn(widened, QString::fromUtf8(column));
        if (!parsed && widened != text) std::abort();
        if (widened == text) continue;
        int32_t widenedStart = 0, widenedLength = 0;
        QString widenedList;
        if (!keelbase::ParseSelectList(widened, widenedStart, widenedLength, widenedList, error)) std::abort();
    }
}

std::vector<QByteArray> seeds()
{
    return {
        "select a, b from t",
        "SELECT DISTINCT TOP 10 PERCENT a, [from] AS f FROM t WHERE n = 'O''Brien'",
        "select a, (select max(x) from u) as m from t where c = 'top secret'",
        "select f(a, b), \"q\"\"x\" from t -- note\r\norder by a",
        "select /* from */ a,ball from t where d > #2008-1-2#",
        "select 'open from t",
        "select top 5",
        "exec sp_list",
        "select E'it\\'s', $q$a;'$q$, 5 # 3 from t /* /* */ */ where d = #2008-1-2#",
        "select e'a'\n'\\''; drop table t; --'",
    };
}

}  // namespace sqlfuzz
