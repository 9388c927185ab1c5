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
//
// Documents far longer than a drawing shows can be read in steps
// (ReadInSteps): the whole input is checked first, then its paragraphs go
// into the document as far as asked for, the rest when asked for. Qt spends
// a few microseconds on each paragraph it takes in, over a second for
// 400,000 paragraphs; a drawing of the first page needs only the first few
// thousand.

#include "platform/Api.h"

#include <QByteArray>
#include <QString>

#include <limits>
#include <memory>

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

inline constexpr int kAllParagraphs = std::numeric_limits<int>::max();

class Reader;

// A read whose paragraphs go into the document in steps. A step ends after
// its number of paragraphs outside tables: a table that has begun is read to
// its end. Nothing but the reading may change the document while a step is
// still to come; the document must outlive this object.
class PW_PLATFORM_API ReadInSteps {
public:
    ReadInSteps();
    ~ReadInSteps();
    ReadInSteps(const ReadInSteps&) = delete;
    ReadInSteps& operator=(const ReadInSteps&) = delete;

    // Replaces the document's content with the input's first `paragraphs`
    // paragraphs, having checked the whole input. On any result but Ok the
    // document is left empty and nothing is left to read.
    ReadResult start(const QByteArray& rtf, QTextDocument& document, int paragraphs);
    // Reads `paragraphs` more. On any result but Ok (an allocation failed)
    // the document is left empty and nothing is left to read.
    ReadResult readOn(int paragraphs);
    // True when the whole input is in the document (or reading failed).
    bool done() const { return !reader_; }

private:
    ReadResult step(int paragraphs);

    std::unique_ptr<Reader> reader_;
    QTextDocument* document_ = nullptr;
};

// Makes the Windows face names documents use ("宋体", "SimHei" …) resolve to
// the installed CJK faces. Idempotent; the reader calls it.
PW_PLATFORM_API void installFontSubstitutions();

}  // namespace pw::rtf
