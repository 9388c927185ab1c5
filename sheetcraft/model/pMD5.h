#pragma once
// The MD5 digest of RFC 1321, private to the library: its one use is naming
// the cached copies of remote files, which the file-store client names by
// the same digest text (keelbase/storage), so both sides of the cache agree.
//
// The incremental form runs MD5Init, any number of MD5Update, MD5Final and
// GetValues. GetValues and the registers read the current chaining words:
// the initial words after MD5Init, the digest after MD5Final.

#include "sheetcraft/Api.h"

#include <QByteArray>
#include <QString>

#include <nettle/md5.h>

#include <array>
#include <cstdint>

namespace sheetcraft {

class SHEETCRAFT_API pMD5 {
public:
    pMD5();

    // The digest text (32 upper-case hexadecimal digits) of the text's
    // code-page-936 bytes; starts from a fresh state every time and leaves
    // this object's own state as it was.
    QString Md5_String_Calc(const QString& s);

    void MD5Init();
    // Hashes the first count bytes of bytes. A count above the array's
    // length raises 9 and hashes nothing; a count of 0 or less hashes nothing.
    void MD5Update(int32_t count, const QByteArray& bytes);
    // Pads and completes the digest; the chaining words then hold it.
    void MD5Final();
    // The current chaining words as digest text: A's bytes least
    // significant first, then B, C and D.
    QString GetValues() const;
    // Each chaining word as signed decimal text.
    QString RegisterA() const { return registerText(0); }
    QString RegisterB() const { return registerText(1); }
    QString RegisterC() const { return registerText(2); }
    QString RegisterD() const { return registerText(3); }
    // Rotates value left by bits modulo 32 (a negative count too), stores
    // the result back in value and returns it.
    static int32_t LongLeftRotate(int32_t& value, int32_t bits);

private:
    QString registerText(int index) const;

    md5_ctx ctx_;
    // nettle's digest puts its context back to the initial words, so the
    // completed words are kept here; valid while finished_.
    std::array<uint32_t, 4> final_{};
    bool finished_ = false;
};

}  // namespace sheetcraft
