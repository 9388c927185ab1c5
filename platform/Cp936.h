#pragma once
// Code page 936 ("ANSI" on Simplified Chinese systems), widened to GB18030 so
// that any text survives a trip through bytes.

#include <QByteArray>
#include <QString>
#include <QStringView>
#include "platform/Api.h"

namespace pw::cp936 {

// Text -> bytes. Characters of code page 936 keep their CP936 bytes (ASCII,
// 0x80 for U+20AC, GBK double bytes); any other character is written with its
// GB18030 code (two bytes in the user-defined GBK areas, otherwise four).
// Lone surrogates are written as '?'.
PW_PLATFORM_API QByteArray encode(const QString& text);
// Appends the bytes of text to out as encode makes them, except that lone
// surrogates are written as the code of loneSurrogate.
PW_PLATFORM_API void encodeAppend(QByteArray& out, QStringView text, char16_t loneSurrogate = u'?');
// The same bytes written to out, which has room for four bytes per unit of
// text; answers the end of them.
PW_PLATFORM_API char* encodeTo(char* out, QStringView text, char16_t loneSurrogate = u'?');
// How many bytes encodeTo writes for text.
PW_PLATFORM_API qsizetype encodedSize(QStringView text, char16_t loneSurrogate = u'?');

// Bytes -> text: single bytes, double bytes and GB18030 four-byte sequences.
// An invalid sequence yields U+FFFD for its first byte and decoding resumes
// at the next byte.
PW_PLATFORM_API QString decode(const QByteArray& bytes);
PW_PLATFORM_API QString decode(const char* data, qsizetype size);
// The bytes of the longest character.
inline constexpr qsizetype kLongestSequence = 4;
// Decodes as decode does into out (room for size units); answers the units
// written and sets used to the bytes taken. Unless last, the final bytes a
// character might still continue into (fewer than kLongestSequence) are
// left, to be handed in again before the bytes that follow them.
PW_PLATFORM_API qsizetype decodeTo(char16_t* out, const char* data, qsizetype size, bool last, qsizetype& used);

// Whether this process has built conversion tables (a quarter of a megabyte
// for each direction): each is made on the first character outside ASCII
// converted its way.
PW_PLATFORM_API bool tablesBuilt();

}  // namespace pw::cp936
