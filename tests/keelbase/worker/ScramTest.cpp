// The login exchange, both halves: RFC 7677's example, and the refusals.

#include "keelbase/storage/Scram.h"

#include <gtest/gtest.h>

using namespace keelbase;

namespace {
// Plays the SCRAM-SHA-256 login with fixed nonces so that each message can be compared as text.
// The messages go back and forth in a fixed order: client first, server first, client final,
// server final, and each step is computed from those before it. The server side works from a
// stored key and a server key made from the password, not from the password itself. The refusal
// tests change one thing at a time, and a refused step gives an empty or false result.
const QString kClientFirst = QStringLiteral("n,,n=user,r=rOprNGfwEbeRWgbNEkqO");
// The nonce is the client's own with the server's part appended; the client insists on that
// beginning.
const QString kServerFirst =
    QStringLiteral("r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096");
// "biws" is the Base64 form of "n,,", the header that opened the client's first message.
const QString kClientFinal = QStringLiteral(
    "c=biws,r=rOprNGfwEbeRWgbNEkqO%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0,p=dHzbZapWIk4jUhN+Ute9ytag9zjfMHgsqmmiz7AndVQ=");
const QString kServerFinal = QStringLiteral("v=6rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=");
// The same 16 bytes that the server's first message carries after "s=".
const QByteArray kSalt = QByteArray::fromBase64("W22ZaJ0SNY7soEsUEjb6gQ==");

// Builds the server half from the client's first message. The server's part of the nonce is passed
// in, so the reply can be compared with the example.
scram::ServerExchange exampleServer()
{
    const auto first = scram::parseClientFirst(kClientFirst);
    EXPECT_TRUE(first);
    return scram::ServerExchange(*first, kSalt, 4096, QStringLiteral("%hvYDpWUa2RaTCAfuxFIlj)hNlF$k0"));
}
}  // namespace

TEST(Scram, TheExampleExchangeOnBothHalves)
{
    scram::ClientExchange client(QStringLiteral("user"), QStringLiteral("pencil"),
                                 QStringLiteral("rOprNGfwEbeRWgbNEkqO"));
    EXPECT_EQ(client.clientFirst(), kClientFirst);
    EXPECT_EQ(client.clientFinal(kServerFirst), kClientFinal);
    EXPECT_TRUE(client.verifyServerFinal(kServerFinal));

    // The salt and count must equal those in the server's first message, or the client's proof
    // will not fit the keys.
    const auto verifiers = scram::makeVerifiers(QStringLiteral("pencil"), kSalt, 4096);
    ASSERT_TRUE(verifiers);
    const scram::ServerExchange server = exampleServer();
    EXPECT_EQ(server.serverFirst(), kServerFirst);
    // The server's signature is returned only if the nonce and the proof hold, so this one text
    // confirms both halves.
    EXPECT_EQ(server.finish(kClientFinal, verifiers->storedKey, verifiers->serverKey), kServerFinal);
}

TEST(Scram, Refusals)
{
    const auto verifiers = scram::makeVerifiers(QStringLiteral("pencil"), kSalt, 4096);
    const scram::ServerExchange server = exampleServer();
    // A wrong password.
    scram::ClientExchange wrong(QStringLiteral("user"), QStringLiteral("pencil2"), QStringLiteral("rOprNGfwEbeRWgbNEkqO"));
    // The client cannot notice a wrong password here: it still produces a final message, and it is
    // the server that refuses it.
    const auto wrongFinal = wrong.clientFinal(kServerFirst);
    ASSERT_TRUE(wrongFinal);
    EXPECT_FALSE(server.finish(*wrongFinal, verifiers->storedKey, verifiers->serverKey));
    // A changed nonce, and the proof of another exchange.
    QString changed = kClientFinal;
    // Only the last character of the nonce changes, from 0 to 1, while the proof stays as it was.
    changed.replace(QStringLiteral("k0,p="), QStringLiteral("k1,p="));
    EXPECT_FALSE(server.finish(changed, verifiers->storedKey, verifiers->serverKey));
    const auto first = scram::parseClientFirst(kClientFirst);
    // Same user, salt, count and keys, but another server nonce, so a recorded final message
    // cannot be used again.
    const scram::ServerExchange other(*first, kSalt, 4096, QStringLiteral("another"));
    EXPECT_FALSE(other.finish(kClientFinal, verifiers->storedKey, verifiers->serverKey));
    // A tampered server signature: the client refuses it.
    scram::ClientExchange client(QStringLiteral("user"), QStringLiteral("pencil"), QStringLiteral("rOprNGfwEbeRWgbNEkqO"));
    // Has to run first: the signature that the client expects depends on the server's first
    // message.
    ASSERT_TRUE(client.clientFinal(kServerFirst));
    // Differs from the right signature in its first character only, 7 for 6.
    EXPECT_FALSE(client.verifyServerFinal(QStringLiteral("v=7rriTRBi23WpRR/wtup+mMhUZUn/dB5nLTJRsjl95G4=")));
    EXPECT_FALSE(client.verifyServerFinal(QStringLiteral("e=invalid-proof")));
    EXPECT_FALSE(client.verifyServerFinal(QString()));
    // A server nonce that does not extend the client's.
    scram::ClientExchange fresh(QStringLiteral("user"), QStringLiteral("pencil"), QStringLiteral("abc"));
    QString reason;
    // "xyz123" does not begin with the client's "abc".
    EXPECT_FALSE(fresh.clientFinal(QStringLiteral("r=xyz123,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096"), &reason));
    EXPECT_EQ(reason, QStringLiteral("nonce"));
    // The nonce is the client's own with nothing added, which is refused too, as the server must
    // contribute a part.
    EXPECT_FALSE(fresh.clientFinal(QStringLiteral("r=abc,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=4096"), &reason));
}

TEST(Scram, TheClientRefusesIterationCountsOutsideItsBoundsBeforeAnyWork)
{
    // One below the 4096 that the example accepts, one count that is too large, zero, a negative,
    // a leading zero, a trailing letter, and a number too big for 32 bits.
    for (const char* count : {"4095", "10000001", "0", "-1", "04096", "4096x", "99999999999"}) {
        scram::ClientExchange client(QStringLiteral("user"), QStringLiteral("pencil"), QStringLiteral("abc"));
        QString reason;
        // The nonce properly extends "abc" and the salt is valid, so the count is the only ground
        // for refusal, as the reason confirms.
        EXPECT_FALSE(client.clientFinal(QStringLiteral("r=abcdef,s=W22ZaJ0SNY7soEsUEjb6gQ==,i=") + QLatin1String(count),
                                        &reason))
            << count;
        EXPECT_EQ(reason, QStringLiteral("iterations")) << count;
    }
}

TEST(Scram, NamesAndPasswordsArePrepared)
{
    // Commas separate the fields of a message and "=" starts an escape, so both are replaced.
    EXPECT_EQ(scram::escapeUserName(QStringLiteral("a=b,c")), QStringLiteral("a=3Db=2Cc"));
    EXPECT_EQ(scram::unescapeUserName(QStringLiteral("a=3Db=2Cc")), QStringLiteral("a=b,c"));
    // An escape that is cut short.
    EXPECT_FALSE(scram::unescapeUserName(QStringLiteral("a=3")));
    // Hexadecimal 41 would be a letter, but only 2C and 3D are accepted as escapes.
    EXPECT_FALSE(scram::unescapeUserName(QStringLiteral("a=41")));
    // RFC 4013's examples.
    EXPECT_EQ(scram::saslPrep(QStringLiteral("I\u00ADX")), QStringLiteral("IX"));
    EXPECT_EQ(scram::saslPrep(QStringLiteral("user")), QStringLiteral("user"));
    // Compatibility forms are folded: the raised ordinal becomes "a", and below the single
    // character for Roman nine becomes two letters.
    EXPECT_EQ(scram::saslPrep(QStringLiteral("\u00AA")), QStringLiteral("a"));
    EXPECT_EQ(scram::saslPrep(QStringLiteral("\u2168")), QStringLiteral("IX"));
    EXPECT_FALSE(scram::saslPrep(QStringLiteral("\u0007")));
    // Right-to-left text must also end in a right-to-left character, and here it ends in a digit.
    EXPECT_FALSE(scram::saslPrep(QStringLiteral("\u0627\u0031")));
    // A no-break space becomes a plain one, so the two spellings give the same password.
    EXPECT_EQ(scram::saslPrep(QStringLiteral("a\u00A0b")), QStringLiteral("a b"));
    // A prepared name survives the escape on the wire.
    const auto first = scram::parseClientFirst(QStringLiteral("n,,n=a=3Db=2Cc,r=xyz"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->user, QStringLiteral("a=b,c"));
    // In order: another binding flag, a separate authorisation name, an empty user, no nonce, an
    // extra field, a bare "=" in the name, a blank in the nonce, and no message.
    for (const char* bad : {"y,,n=user,r=x", "n,a=admin,n=user,r=x", "n,,n=,r=x", "n,,n=user", "n,,n=user,r=x,m=1",
                            "n,,n=us=er,r=x", "n,,n=user,r=a b", ""})
        EXPECT_FALSE(scram::parseClientFirst(QString::fromLatin1(bad))) << bad;
}
