#pragma once
// The login exchange: SCRAM-SHA-256 (RFC 5802 with the hash of RFC 7677),
// without channel binding ("n,,"). The password never travels: the client
// proves it knows it, and the server keeps only a salt, an iteration count
// and two verifiers (StoredKey, ServerKey), from which nobody logs in.
//
//   client-first   n,,n=<user>,r=<client nonce>
//   server-first   r=<client nonce><server nonce>,s=<salt, base64>,i=<iterations>
//   client-final   c=biws,r=<nonce>,p=<proof, base64>
//   server-final   v=<server signature, base64>
//
// User names and passwords are prepared as SASLprep (RFC 4013) says; "="
// and "," in a user name travel as "=3D" and "=2C". Every parser takes
// hostile text: a message that is not exactly of its form is refused.

#include "keelbase/core/Api.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace keelbase::scram {

// The client refuses counts outside these before any work.
inline constexpr int32_t kMinIterations = 4096;
inline constexpr int32_t kMaxIterations = 10000000;
inline constexpr int kSaltBytes = 16;

// SASLprep of a stored string (unassigned code points refused); nullopt
// when the text holds a prohibited character or breaks the bidi rule.
KEELBASE_API std::optional<QString> saslPrep(const QString& text);
KEELBASE_API QString escapeUserName(const QString& name);
// nullopt for an "=" not followed by "2C" or "3D".
KEELBASE_API std::optional<QString> unescapeUserName(const QString& name);
// Random bytes of the system's random source.
KEELBASE_API QByteArray randomBytes(int count);
// HMAC-SHA-256 of text under key.
KEELBASE_API QByteArray hmacSha256(const QByteArray& key, const QByteArray& text);
// A new nonce: printable, without ",".
KEELBASE_API QString newNonce();

struct Verifiers {
    QByteArray salt;
    int32_t iterations = 0;
    QByteArray storedKey;
    QByteArray serverKey;
};
// The verifiers of a password; nullopt when SASLprep refuses it.
KEELBASE_API std::optional<Verifiers> makeVerifiers(const QString& password, const QByteArray& salt,
                                                    int32_t iterations);

class KEELBASE_API ClientExchange {
public:
    // nonce: empty for a new random one.
    ClientExchange(const QString& user, const QString& password, const QString& nonce = {});
    // "" when SASLprep refuses the user name.
    QString clientFirst() const;
    // The client-final message for the server-first message; nullopt (and a
    // reason) for a message not of its form, a nonce that does not extend
    // ours, or an iteration count outside the bounds (refused before any work).
    std::optional<QString> clientFinal(const QString& serverFirst, QString* reason = nullptr);
    // Whether the server-final message carries the server signature that
    // the password gives; only then has the server shown it knows the verifiers.
    bool verifyServerFinal(const QString& serverFinal) const;

private:
    QString user_;
    QString password_;
    QString nonce_;
    QString bare_;
    QByteArray expectedServerSignature_;
};

struct ClientFirst {
    QString user;   // unescaped and prepared
    QString nonce;  // the client's
    QString bare;   // the message without its "n,," header
};
KEELBASE_API std::optional<ClientFirst> parseClientFirst(const QString& message);

class KEELBASE_API ServerExchange {
public:
    // serverNonce: empty for a new random one.
    ServerExchange(const ClientFirst& first, const QByteArray& salt, int32_t iterations,
                   const QString& serverNonce = {});
    QString serverFirst() const { return serverFirst_; }
    // The server-final message when the client-final message proves the
    // password that gave storedKey; nullopt for every refusal.
    std::optional<QString> finish(const QString& clientFinal, const QByteArray& storedKey,
                                  const QByteArray& serverKey) const;

private:
    QString bare_;
    QString nonce_;  // the whole nonce
    QString serverFirst_;
};

}  // namespace keelbase::scram
