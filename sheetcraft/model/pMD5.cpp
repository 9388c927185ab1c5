/*
 * Runs nettle's MD5 over one context and gives out the four words as hexadecimal or signed decimal
 * text. Because nettle resets the context on handing over the digest, MD5Final keeps the words
 * apart, and a flag tells the read-outs which set to show.
 */
#include "sheetcraft/model/pMD5.h"

#include "platform/Error.h"
#include "sheetcraft/model/RemoteNames.h"

namespace sheetcraft {

pMD5::pMD5() { MD5Init(); }

QString pMD5::Md5_String_Calc(const QString& s) { return remoteDigestText(s); }

void pMD5::MD5Init()
{
    md5_init(&ctx_);
    finished_ = false;
}

void pMD5::MD5Update(int32_t count, const QByteArray& bytes)
{
    // A negative count passes here and ends at the next line, before the cast to size_t.
    if (count > bytes.size()) pw::raise(pw::err::kSubscriptOutOfRange);
    if (count <= 0) return;
    if (finished_) {
        // Hashing on after the end continues from the words nettle went
        // back to, as the completed words are no chaining state.
        finished_ = false;
    }
    md5_update(&ctx_, size_t(count), reinterpret_cast<const uint8_t*>(bytes.constData()));
}

void pMD5::MD5Final()
{
    uint8_t digest[MD5_DIGEST_SIZE];
    md5_digest(&ctx_, sizeof digest, digest);
    // Least significant byte first: 01 23 45 67 becomes 0x67452301, which GetValues writes as
    // 01234567 again.
    for (int word = 0; word < 4; ++word)
        final_[word] = uint32_t(digest[word * 4]) | uint32_t(digest[word * 4 + 1]) << 8 |
                       uint32_t(digest[word * 4 + 2]) << 16 | uint32_t(digest[word * 4 + 3]) << 24;
    finished_ = true;
}

QString pMD5::GetValues() const
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    QString text;
    text.reserve(32);
    for (int word = 0; word < 4; ++word) {
        // Before MD5Final these words cover full 64-byte blocks only; nettle buffers the rest.
        const uint32_t value = finished_ ? final_[word] : ctx_.state[word];
        for (int byte = 0; byte < 4; ++byte) {
            const uint8_t b = uint8_t(value >> (8 * byte));
            text += QLatin1Char(kHex[b >> 4]);
            text += QLatin1Char(kHex[b & 15]);
        }
    }
    return text;
}

QString pMD5::registerText(int index) const
{
    const uint32_t value = finished_ ? final_[index] : ctx_.state[index];
    return QString::number(int32_t(value));
}

int32_t pMD5::LongLeftRotate(int32_t& value, int32_t bits)
{
    // Brings the count into 0 to 31: -1 gives 31, 33 gives 1.
    const unsigned count = unsigned(((bits % 32) + 32) % 32);
    const uint32_t v = uint32_t(value);
    // Shifting a 32-bit value by 32 is undefined, hence the case for 0.
    value = int32_t(count == 0 ? v : (v << count) | (v >> (32 - count)));
    return value;
}

}  // namespace sheetcraft
