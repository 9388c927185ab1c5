#pragma once
// The text rules that every HTTP header reader and writer shares: the
// header block on the wire (plain or compressed), field lines, the lenient
// number reading of header values, and the code-page-936 texts.

#include "keelbase/core/Api.h"
#include "platform/Variant.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace keelbase::http {

// The header block as it crosses the wire; a received message is cut at its
// first CR LF CR LF, and the block is what comes before.
//
//   plain:       the code-page-936 text, lines ended by CR LF (any first
//                byte but 0x00)
//   compressed:  offset 0, 1 byte   0x00, the mark of this form
//                offset 1, 4 bytes  n, the length of the header text,
//                                   signed little-endian; 0 < n <= 64 KiB
//                offset 5, rest     one zlib stream that inflates to exactly
//                                   n bytes, nothing after it
//
// The writer compresses the text without the CR LF of its last line and
// the caller appends CR LF CR LF; the reader takes the text with or
// without it.
inline constexpr int32_t kMaxCompressedHeader = 64 * 1024;

// The header text of a block: nullopt for an empty block or a compressed one
// that breaks the rules above (checked before anything is allocated).
// compressed tells which form it was.
KEELBASE_API std::optional<QByteArray> readHeaderBlock(const QByteArray& block, bool& compressed);
// The compressed block of a header text (without the trailing CR LF CR LF);
// an empty QByteArray when zlib fails.
KEELBASE_API QByteArray compressHeaderBlock(const QByteArray& text);

// The lines of a header block (its text split at every CR LF; a lone CR or
// LF stays in its line), views into the text they come with; the whole text
// is also given out through allText. nullopt when the block is not readable.
struct HeaderLines {
    QString text;
    QList<QStringView> lines;
};
KEELBASE_API std::optional<HeaderLines> headerLines(const pw::Variant& block, pw::Variant& allText, bool& compressed);

// Blanks (not tabs) off both ends.
KEELBASE_API QString trimBlanks(QStringView text);

// A field line split at its first ":" into name and value, both without
// blanks at their ends; nullopt for a line without ":".
struct FieldLine {
    QString name;
    QString value;
};
KEELBASE_API std::optional<FieldLine> splitFieldLine(QStringView line);
// Takes "; boundary=" (any case) out of a Content-Type value: the value
// becomes the part before it, blanks trimmed, and the answer is the boundary
// with every "-" removed; nullopt when the value has no such parameter.
KEELBASE_API std::optional<QString> takeBoundary(QString& value);
// The field lines after the first, in order, each split as above (lines
// without ":" skipped) with the boundary parameter of "Content-Type" taken
// out; stops and answers false when visit does.
KEELBASE_API bool forEachField(const QList<QStringView>& lines,
                               const std::function<bool(const QString& name, const QString& value,
                                                        const std::optional<QString>& boundary)>& visit);

// The number at the start of a header value, read leniently: blanks, tabs
// and line feeds are skipped anywhere, then the longest prefix that forms
// a number (sign, digits, one point, an exponent; or "&H" hexadecimal,
// "&O" octal) is taken, rounded to the nearest integer with halves to
// even. Text without a number reads 0; nullopt when the number lies outside
// 32 bits, which makes the value unreadable.
KEELBASE_API std::optional<int32_t> lenientLong(QStringView text);

// The text with every CR and LF turned into a blank: what the header and
// part writers write of any name or value, so that no value can end its
// line and start another (header injection).
KEELBASE_API QString oneLine(QString text);

// 27 dashes: "; boundary=" and the Content-Type boundary parameter.
inline constexpr char16_t kBoundaryDashes[] = u"---------------------------";

// A byte array variant's bytes; empty for anything else.
KEELBASE_API QByteArray bytesOf(const pw::Variant& v);

}  // namespace keelbase::http
