#include "keelbase/storage/Scram.h"

#include <QList>
#include <QRandomGenerator>
#include <QStringList>

#include <nettle/hmac.h>
#include <nettle/memops.h>
#include <nettle/pbkdf2.h>
#include <nettle/sha2.h>

namespace keelbase::scram {

namespace {
const QString kGs2Header = QStringLiteral("n,,");
const QString kChannelBinding = QStringLiteral("biws");  // base64 of "n,,"

bool inRange(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

// RFC 3454 table C.1.2.
bool isNonAsciiSpace(char32_t c)
{
    return c == 0xA0 || c == 0x1680 || inRange(c, 0x2000, 0x200B) || c == 0x202F || c == 0x205F || c == 0x3000;
}
// Table B.1.
bool isMappedToNothing(char32_t c)
{
    return c == 0xAD || c == 0x34F || c == 0x1806 || inRange(c, 0x180B, 0x180D) || inRange(c, 0x200B, 0x200D) ||
           c == 0x2060 || inRange(c, 0xFE00, 0xFE0F) || c == 0xFEFF;
}
// Tables C.1.2 and C.2.1 to C.9.
bool isProhibited(char32_t c)
{
    if (isNonAsciiSpace(c) || c < 0x20 || c == 0x7F || inRange(c, 0x80, 0x9F)) return true;
    if (c == 0x6DD || c == 0x70F || c == 0x180E || c == 0x200C || c == 0x200D || c == 0x2028 || c == 0x2029 ||
        inRange(c, 0x2060, 0x2063) || inRange(c, 0x206A, 0x206F) || c == 0xFEFF || inRange(c, 0xFFF9, 0xFFFC) ||
        inRange(c, 0x1D173, 0x1D17A))
        return true;
    if (inRange(c, 0xE000, 0xF8FF) || inRange(c, 0xF0000, 0xFFFFD) || inRange(c, 0x100000, 0x10FFFD)) return true;
    if (inRange(c, 0xFDD0, 0xFDEF) || (c & 0xFFFE) == 0xFFFE || inRange(c, 0xD800, 0xDFFF)) return true;
    if (inRange(c, 0xFFF9, 0xFFFD) || inRange(c, 0x2FF0, 0x2FFB)) return true;
    if (c == 0x340 || c == 0x341 || c == 0x200E || c == 0x200F || inRange(c, 0x202A, 0x202E)) return true;
    return c == 0xE0001 || inRange(c, 0xE0020, 0xE007F);
}

}  // namespace

QByteArray hmacSha256(const QByteArray& key, const QByteArray& text)
{
    hmac_sha256_ctx ctx;
    hmac_sha256_set_key(&ctx, size_t(key.size()), reinterpret_cast<const uint8_t*>(key.constData()));
    hmac_sha256_update(&ctx, size_t(text.size()), reinterpret_cast<const uint8_t*>(text.constData()));
    QByteArray out(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    hmac_sha256_digest(&ctx, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

namespace {
QByteArray hmac(const QByteArray& key, const QByteArray& text) { return hmacSha256(key, text); }

QByteArray sha256(const QByteArray& bytes)
{
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, size_t(bytes.size()), reinterpret_cast<const uint8_t*>(bytes.constData()));
    QByteArray out(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    sha256_digest(&ctx, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

QByteArray saltedPassword(const QString& prepared, const QByteArray& salt, int32_t iterations)
{
    const QByteArray password = prepared.toUtf8();
    QByteArray out(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    pbkdf2_hmac_sha256(size_t(password.size()), reinterpret_cast<const uint8_t*>(password.constData()),
                       unsigned(iterations), size_t(salt.size()), reinterpret_cast<const uint8_t*>(salt.constData()),
                       SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(out.data()));
    return out;
}

QByteArray xorOf(const QByteArray& a, const QByteArray& b)
{
    QByteArray out(a.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < a.size(); ++i) out[i] = char(a[i] ^ b[i]);
    return out;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() &&
           nettle_memeql_sec(a.constData(), b.constData(), size_t(a.size())) != 0;
}

// Strict base64: nullopt for anything that is not its canonical form.
std::optional<QByteArray> fromBase64(const QString& text)
{
    const QByteArray ascii = text.toLatin1();
    if (ascii.isEmpty() || ascii.size() % 4 != 0 || QString::fromLatin1(ascii) != text) return std::nullopt;
    auto result = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!result || result.decoded.toBase64() != ascii) return std::nullopt;
    return result.decoded;
}

// A nonce is printable ASCII without ",".
bool isNonce(const QString& text)
{
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (c.unicode() < 0x21 || c.unicode() > 0x7E || c == u',') return false;
    return true;
}

// "name=value" with the expected one-letter name, else nullopt.
std::optional<QString> attribute(const QString& part, QChar name)
{
    if (part.size() < 2 || part[0] != name || part[1] != u'=') return std::nullopt;
    return part.mid(2);
}
}  // namespace

std::optional<QString> saslPrep(const QString& text)
{
    QString mapped;
    for (uint u : text.toUcs4()) {
        char32_t c = char32_t(u);
        if (isMappedToNothing(c)) continue;
        if (isNonAsciiSpace(c)) c = U' ';
        mapped += QString::fromUcs4(&c, 1);
    }
    const QString normal = mapped.normalized(QString::NormalizationForm_KC);
    bool anyRandAL = false, anyL = false;
    const QList<uint> points = normal.toUcs4();
    for (uint u : points) {
        const char32_t c = char32_t(u);
        if (isProhibited(c) || QChar::category(c) == QChar::Other_NotAssigned) return std::nullopt;
        const QChar::Direction d = QChar::direction(c);
        if (d == QChar::DirR || d == QChar::DirAL) anyRandAL = true;
        if (d == QChar::DirL) anyL = true;
    }
    if (anyRandAL) {
        auto isRandAL = [](uint c) {
            const QChar::Direction d = QChar::direction(c);
            return d == QChar::DirR || d == QChar::DirAL;
        };
        if (anyL || !isRandAL(points.front()) || !isRandAL(points.back())) return std::nullopt;
    }
    return normal;
}

QString escapeUserName(const QString& name)
{
    QString out = name;
    out.replace(u'=', QStringLiteral("=3D"));
    out.replace(u',', QStringLiteral("=2C"));
    return out;
}

std::optional<QString> unescapeUserName(const QString& name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == u',') return std::nullopt;
        if (name[i] != u'=') {
            out += name[i];
            continue;
        }
        const QStringView code = QStringView(name).mid(i + 1, 2);
        if (code == u"2C")
            out += u',';
        else if (code == u"3D")
            out += u'=';
        else
            return std::nullopt;
        i += 2;
    }
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray out(count, Qt::Uninitialized);
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < count; ++i) out[i] = char(random->generate() & 0xFF);
    return out;
}

QString newNonce() { return QString::fromLatin1(randomBytes(18).toBase64()); }

std::optional<Verifiers> makeVerifiers(const QString& password, const QByteArray& salt, int32_t iterations)
{
    const std::optional<QString> prepared = saslPrep(password);
    if (!prepared || iterations < 1) return std::nullopt;
    const QByteArray salted = saltedPassword(*prepared, salt, iterations);
    return Verifiers{salt, iterations, sha256(hmac(salted, "Client Key")), hmac(salted, "Server Key")};
}

// ---------------------------------------------------------------- the client

ClientExchange::ClientExchange(const QString& user, const QString& password, const QString& nonce)
    : user_(user), password_(password), nonce_(nonce.isEmpty() ? newNonce() : nonce)
{
    if (const std::optional<QString> prepared = saslPrep(user); prepared && !prepared->isEmpty())
        bare_ = QStringLiteral("n=") + escapeUserName(*prepared) + QStringLiteral(",r=") + nonce_;
}

QString ClientExchange::clientFirst() const { return bare_.isEmpty() ? QString() : kGs2Header + bare_; }

std::optional<QString> ClientExchange::clientFinal(const QString& serverFirst, QString* reason)
{
    auto refuse = [&](const char* why) -> std::optional<QString> {
        if (reason) *reason = QString::fromLatin1(why);
        return std::nullopt;
    };
    if (bare_.isEmpty()) return refuse("user name");
    const QStringList parts = serverFirst.split(u',');
    if (parts.size() != 3) return refuse("form");
    const auto nonce = attribute(parts[0], u'r');
    const auto saltText = attribute(parts[1], u's');
    const auto countText = attribute(parts[2], u'i');
    if (!nonce || !saltText || !countText) return refuse("form");
    if (!isNonce(*nonce) || !nonce->startsWith(nonce_) || nonce->size() == nonce_.size()) return refuse("nonce");
    bool ok = false;
    const int32_t iterations = countText->toInt(&ok);
    if (!ok || countText->isEmpty() || QString::number(iterations) != *countText || iterations < kMinIterations ||
        iterations > kMaxIterations)
        return refuse("iterations");
    const std::optional<QByteArray> salt = fromBase64(*saltText);
    if (!salt) return refuse("salt");
    const std::optional<QString> password = saslPrep(password_);
    if (!password) return refuse("password");

    const QString withoutProof = QStringLiteral("c=") + kChannelBinding + QStringLiteral(",r=") + *nonce;
    const QByteArray authMessage = (bare_ + u',' + serverFirst + u',' + withoutProof).toUtf8();
    const QByteArray salted = saltedPassword(*password, *salt, iterations);
    const QByteArray clientKey = hmac(salted, "Client Key");
    const QByteArray proof = xorOf(clientKey, hmac(sha256(clientKey), authMessage));
    expectedServerSignature_ = hmac(hmac(salted, "Server Key"), authMessage);
    return withoutProof + QStringLiteral(",p=") + QString::fromLatin1(proof.toBase64());
}

bool ClientExchange::verifyServerFinal(const QString& serverFinal) const
{
    if (expectedServerSignature_.isEmpty()) return false;
    const auto value = attribute(serverFinal, u'v');
    if (!value) return false;
    const std::optional<QByteArray> signature = fromBase64(*value);
    return signature && sameBytes(*signature, expectedServerSignature_);
}

// ---------------------------------------------------------------- the server

std::optional<ClientFirst> parseClientFirst(const QString& message)
{
    if (!message.startsWith(kGs2Header)) return std::nullopt;
    const QString bare = message.mid(kGs2Header.size());
    const QStringList parts = bare.split(u',');
    if (parts.size() != 2) return std::nullopt;
    const auto name = attribute(parts[0], u'n');
    const auto nonce = attribute(parts[1], u'r');
    if (!name || !nonce || !isNonce(*nonce)) return std::nullopt;
    const std::optional<QString> user = unescapeUserName(*name);
    if (!user || user->isEmpty()) return std::nullopt;
    const std::optional<QString> prepared = saslPrep(*user);
    if (!prepared || prepared->isEmpty()) return std::nullopt;
    return ClientFirst{*prepared, *nonce, bare};
}

ServerExchange::ServerExchange(const ClientFirst& first, const QByteArray& salt, int32_t iterations,
                               const QString& serverNonce)
    : bare_(first.bare), nonce_(first.nonce + (serverNonce.isEmpty() ? newNonce() : serverNonce))
{
    serverFirst_ = QStringLiteral("r=") + nonce_ + QStringLiteral(",s=") + QString::fromLatin1(salt.toBase64()) +
                   QStringLiteral(",i=") + QString::number(iterations);
}

std::optional<QString> ServerExchange::finish(const QString& clientFinal, const QByteArray& storedKey,
                                              const QByteArray& serverKey) const
{
    const QStringList parts = clientFinal.split(u',');
    if (parts.size() != 3) return std::nullopt;
    const auto binding = attribute(parts[0], u'c');
    const auto nonce = attribute(parts[1], u'r');
    const auto proofText = attribute(parts[2], u'p');
    if (!binding || *binding != kChannelBinding || !nonce || *nonce != nonce_ || !proofText) return std::nullopt;
    const std::optional<QByteArray> proof = fromBase64(*proofText);
    if (!proof || proof->size() != SHA256_DIGEST_SIZE || storedKey.size() != SHA256_DIGEST_SIZE) return std::nullopt;
    const QString withoutProof = parts[0] + u',' + parts[1];
    const QByteArray authMessage = (bare_ + u',' + serverFirst_ + u',' + withoutProof).toUtf8();
    const QByteArray clientKey = xorOf(*proof, hmac(storedKey, authMessage));
    if (!sameBytes(sha256(clientKey), storedKey)) return std::nullopt;
    return QStringLiteral("v=") + QString::fromLatin1(hmac(serverKey, authMessage).toBase64());
}

}  // namespace keelbase::scram
