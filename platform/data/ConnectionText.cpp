#include "platform/data/ConnectionText.h"

namespace pw::data {

namespace {

bool needsQuotes(const QString& value)
{
    if (value.isEmpty()) return false;
    if (value.front().isSpace() || value.back().isSpace()) return true;
    for (QChar c : value)
        if (c == u';' || c == u'=' || c == u'"' || c == u'\'') return true;
    return false;
}

}  // namespace

std::optional<ConnectionText> ConnectionText::parse(const QString& text, QString* error)
{
    auto fail = [&](const QString& why) -> std::optional<ConnectionText> {
        if (error) *error = why;
        return std::nullopt;
    };
    ConnectionText out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && text[i].isSpace()) ++i;
    };
    while (true) {
        skipBlanks();
        while (i < n && text[i] == u';') {  // empty pieces, as after a trailing ";"
            ++i;
            skipBlanks();
        }
        if (i >= n) break;
        qsizetype keyStart = i;
        while (i < n && text[i] != u'=' && text[i] != u';') ++i;
        if (i >= n || text[i] != u'=')
            return fail(QStringLiteral("\"%1\" has no \"=\"").arg(text.mid(keyStart, i - keyStart).trimmed()));
        QString key = text.mid(keyStart, i - keyStart).trimmed();
        if (key.isEmpty()) return fail(QStringLiteral("a key is missing before \"=\" at %1").arg(i));
        ++i;
        skipBlanks();
        QString value;
        const qsizetype valueStart = i;
        if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
            const QChar quote = text[i++];
            while (true) {
                if (i >= n) return fail(QStringLiteral("the value of \"%1\" is not closed").arg(key));
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            out.valueSpans_.emplace_back(valueStart, i);
            skipBlanks();
            if (i < n && text[i] != u';')
                return fail(QStringLiteral("text follows the quoted value of \"%1\"").arg(key));
        } else {
            while (i < n && text[i] != u';') ++i;
            value = text.mid(valueStart, i - valueStart).trimmed();
            qsizetype valueEnd = i;
            while (valueEnd > valueStart && text[valueEnd - 1].isSpace()) --valueEnd;
            out.valueSpans_.emplace_back(valueStart, valueEnd);
        }
        out.pairs_.emplace_back(key, value);
    }
    return out;
}

QString ConnectionText::value(const QString& key) const
{
    for (auto it = pairs_.rbegin(); it != pairs_.rend(); ++it)
        if (it->first.compare(key, Qt::CaseInsensitive) == 0) return it->second;
    return {};
}

bool ConnectionText::contains(const QString& key) const
{
    for (const auto& [k, v] : pairs_)
        if (k.compare(key, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString ConnectionText::withEmptied(const QString& text, std::initializer_list<QStringView> keys) const
{
    QString out = text;
    // From the last pair back, so earlier spans stay where they were.
    for (size_t i = pairs_.size(); i-- > 0;)
        for (QStringView key : keys)
            if (pairs_[i].first.compare(key, Qt::CaseInsensitive) == 0) {
                auto [start, end] = valueSpans_[i];
                out.remove(start, end - start);
                break;
            }
    return out;
}

QString ConnectionText::quoteValue(const QString& value)
{
    if (!needsQuotes(value)) return value;
    QString doubled = value;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString ConnectionText::pair(const QString& key, const QString& value) { return key + u'=' + quoteValue(value); }

std::optional<EngineConfig> engineConfigOf(const ConnectionText& text, QString* error)
{
    QString provider = text.value(QStringLiteral("Provider"));
    if (provider.compare(kShapeProvider, Qt::CaseInsensitive) == 0) provider = text.value(QStringLiteral("Data Provider"));
    EngineConfig config;
    if (provider.compare(kFileProvider, Qt::CaseInsensitive) == 0) {
        config.engine = EngineKind::SQLite;
        config.filePassword = text.value(QStringLiteral("Jet OLEDB:Database Password"));
    } else if (provider.compare(kServerProvider, Qt::CaseInsensitive) == 0) {
        config.engine = EngineKind::PostgreSQL;
        config.catalog = text.value(QStringLiteral("Initial Catalog"));
        config.user = text.value(QStringLiteral("User ID"));
        config.password = text.value(QStringLiteral("Password"));
    } else {
        if (error)
            *error = provider.isEmpty() ? QStringLiteral("The connection text names no provider.")
                                        : QStringLiteral("The provider \"%1\" is not supported; use \"%2\" for a "
                                                         "database file or \"%3\" for a database server.")
                                              .arg(provider, kFileProvider, kServerProvider);
        return std::nullopt;
    }
    config.dataSource = text.value(QStringLiteral("Data Source"));
    return config;
}

}  // namespace pw::data
