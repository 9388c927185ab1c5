#pragma once
// Reads RTF as rich-edit controls and word processors write it into a
// QTextDocument: font table (with charsets), colour table, stylesheet,
// character and paragraph formatting, \uN with \ucN fallbacks, simple tables
// and PNG/JPEG pictures. Unknown control words and destinations, embedded
// objects and other picture kinds are skipped.
//
// Lengths: RTF gives twips; the document is laid out in pixels at a fixed
// 96 dpi, so 15 twips make one pixel and font sizes stay in points.
//
// Hostile input: group nesting, numeric parameters, control-word length,
// table cells, picture sizes and the pictures' total are bounded; \bin and
// picture data are bounded by the bytes present. Input past a bound reads as
// Malformed. Reading lays nothing out: the layout waits for the drawing.

#include "platform/Api.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace pw::rtf {

inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kMaxGroupDepth = 512;
inline constexpr int kMaxTableColumns = 63;
inline constexpr int kMaxTableCells = 65536;
// A table of more rows goes on in a new table of up to as many rows.
inline constexpr int kRowsPerTable = 1024;
// Pictures are shown at most this many pixels wide or high.
inline constexpr int kMaxPictureExtent = 16384;
// A paragraph with a run of more characters than this without a break
// opportunity is laid out without wrapping.
inline constexpr int kMaxUnbreakableRun = 4096;
// The pictures of one document decode to at most this much, counted at four
// bytes a pixel: 64 photographs of a million pixels each.
inline constexpr qint64 kMaxPictureBytes = qint64(256) << 20;

enum class ReadResult {
    Ok,
    NotRtf,       // does not start with "{\rtf"
    Malformed,    // unbalanced groups, a parameter out of range, cut \bin or picture data, a limit passed
    OutOfMemory,  // an allocation failed while reading
};

// Replaces the document's content. On any result but Ok the document is left empty.
PW_PLATFORM_API ReadResult read(const QByteArray& rtf, QTextDocument& document);
// RTF held in a string: its characters are taken as code page 936 bytes.
PW_PLATFORM_API ReadResult read(const QString& rtf, QTextDocument& document);

// Makes the Windows face names documents use ("宋体", "SimHei" …) resolve to
// the installed CJK faces. Idempotent; the reader calls it.
PW_PLATFORM_API void installFontSubstitutions();

}  // namespace pw::rtf
