/*
 * Applies an RC4 key stream to byte arrays, keyed by the MD5 digest of a pass phrase. Both
 * published calls go through cipher, which checks the value and the identifiers before rc4 works
 * on the raw bytes. Nothing is kept between calls, so applying the same phrase twice gives the
 * input back.
 */
#include "keelbase/storage/modCrypt.h"

#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/Cp936.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <algorithm>

namespace keelbase::modCrypt {

namespace {
pw::Variant cipher(const pw::Variant& bytes, const QString& passPhrase, int32_t hashAlgorithm, int32_t cipherAlgorithm)
{
    if (!bytes.isEmpty() && !bytes.isByteArray()) pw::raise(pw::err::kTypeMismatch);
    // Stands before the identifier check, so an empty value or a never-sized array returns an
    // unsized array whatever the identifiers are.
    if (modFuncsForStorage::IsArrayEmpty(bytes)) return pw::Array(pw::vt::Byte);
    if (hashAlgorithm != CALG_MD5 || cipherAlgorithm != CALG_RC4) pw::raise(pw::err::kInvalidCall);
    return pw::Variant::fromBytes(rc4(bytes.toBytes(), passPhrase));
}
}  // namespace

QByteArray rc4(const QByteArray& bytes, const QString& passPhrase)
{
    const QByteArray ansi = pw::cp936::encode(passPhrase);
    // Code page 936 takes one or two bytes for a character. Two Chinese characters encode to four
    // bytes, of which the first two are hashed; an ASCII phrase is hashed whole.
    const qsizetype hashed = std::min(ansi.size(), passPhrase.size());

    md5_ctx md5;
    md5_init(&md5);
    md5_update(&md5, size_t(hashed), reinterpret_cast<const uint8_t*>(ansi.constData()));
    uint8_t key[MD5_DIGEST_SIZE];
    md5_digest(&md5, sizeof key, key);

    // The key is the whole 128-bit digest, unsalted.
    arcfour_ctx rc4;
    arcfour_set_key(&rc4, sizeof key, key);
    // May start uninitialised because arcfour_crypt writes all bytes.size() bytes.
    QByteArray out(bytes.size(), Qt::Uninitialized);
    arcfour_crypt(&rc4, size_t(bytes.size()), reinterpret_cast<uint8_t*>(out.data()),
                  reinterpret_cast<const uint8_t*>(bytes.constData()));
    return out;
}

pw::Variant EncryptBytes(const pw::Variant& bytes, const QString& passPhrase, int32_t hashAlgorithm,
                         int32_t cipherAlgorithm)
{
    return cipher(bytes, passPhrase, hashAlgorithm, cipherAlgorithm);
}

pw::Variant DecryptBytes(const pw::Variant& bytes, const QString& passPhrase, int32_t hashAlgorithm,
                         int32_t cipherAlgorithm)
{
    return cipher(bytes, passPhrase, hashAlgorithm, cipherAlgorithm);
}

}  // namespace keelbase::modCrypt
