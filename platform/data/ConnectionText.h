#pragma once
// Connection texts: "key=value;key=value", keys without regard to case,
// blanks around "=" and ";" allowed, values plain or in "…" or '…' with the
// quote doubled inside. A value that holds ";", "=", a quote or outer
// blanks is written quoted, so no value can add or override a key.
//
// The provider decides the engine: the file provider goes to SQLite, the
// server provider to PostgreSQL, and any other fails with a clear text.

#include "platform/data/Api.h"

#include <QString>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace pw::data {

inline const QString kFileProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");
inline const QString kServerProvider = QStringLiteral("SQLOLEDB.1");
// The shaping provider stands in front of one of those, named by "Data Provider".
inline const QString kShapeProvider = QStringLiteral("MSDataShape");

class PW_DATA_API ConnectionText {
public:
    // nullopt, with the reason in error, for a text that is not one.
    static std::optional<ConnectionText> parse(const QString& text, QString* error = nullptr);

    // A repeated key keeps its last value.
    QString value(const QString& key) const;
    bool contains(const QString& key) const;
    const std::vector<std::pair<QString, QString>>& pairs() const { return pairs_; }

    // The text with the values of the given keys emptied, everything else
    // as it stood (a password left out of a stored text).
    QString withEmptied(const QString& text, std::initializer_list<QStringView> keys) const;

    // "key=value" for one pair, the value quoted when it must be.
    static QString pair(const QString& key, const QString& value);
    // The value as written after "=": plain when it can be, else quoted.
    static QString quoteValue(const QString& value);

private:
    std::vector<std::pair<QString, QString>> pairs_;
    std::vector<std::pair<qsizetype, qsizetype>> valueSpans_;  // where each value stands, quotes included
};

enum class EngineKind { SQLite, PostgreSQL };

struct PW_DATA_API EngineConfig {
    EngineKind engine = EngineKind::SQLite;
    QString dataSource;  // the file, or the server: host, "host,port", a socket folder or "."
    QString catalog;     // the server's database
    QString user;
    QString password;
    QString filePassword;  // a file database's own password, which SQLite cannot honour
};

// nullopt, with the reason in error, for an unknown provider.
PW_DATA_API std::optional<EngineConfig> engineConfigOf(const ConnectionText& text, QString* error = nullptr);

}  // namespace pw::data
