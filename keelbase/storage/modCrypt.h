#pragma once
// The pass-phrase cipher of packages and memory streams: RC4 keyed with the
// MD5 digest of the pass phrase, restarted at every call. The file formats
// need it exactly so; it hides bytes, it does not protect them
// (docs/SECURITY.md).

#include "keelbase/core/Api.h"
#include "platform/Variant.h"

namespace keelbase {

enum qoHashAlgorithmEnum : int32_t { CALG_MD5 = 0x8003 };
enum qoCipherAlgorithmEnum : int32_t { CALG_RC4 = 0x6801 };

namespace modCrypt {

// The key stream under passPhrase applied to bytes, from the stream's start.
// Enciphering and deciphering are the same operation. The key is the MD5 of
// the first n bytes of the pass phrase's code-page-936 form, n being its
// length in UTF-16 units.
KEELBASE_API QByteArray rc4(const QByteArray& bytes, const QString& passPhrase);

// A new byte array; `bytes` is not changed and a never-sized array gives a
// never-sized one. Only MD5 and RC4 exist here: other identifiers raise 5
// rather than hand back clear bytes as enciphered ones. A value that is not
// a byte array raises 13. Every failure raises, so no caller can take clear
// bytes for enciphered ones.
KEELBASE_API pw::Variant EncryptBytes(const pw::Variant& bytes, const QString& passPhrase, int32_t hashAlgorithm = CALG_MD5,
                         int32_t cipherAlgorithm = CALG_RC4);
KEELBASE_API pw::Variant DecryptBytes(const pw::Variant& bytes, const QString& passPhrase, int32_t hashAlgorithm = CALG_MD5,
                         int32_t cipherAlgorithm = CALG_RC4);

}  // namespace modCrypt
}  // namespace keelbase
