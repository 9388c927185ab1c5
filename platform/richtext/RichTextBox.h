#pragma once
// The rich-text control that the drawing surface hosts: it takes RTF, lays it
// out in a rectangle given in twips (15 to the pixel, a fixed 96 dpi) and
// draws it onto a painter, answering how far the text got.
//
// Drawing entries for the surface's members: status 0 when something was
// drawn, 1 when the text was refused or nothing was laid out.
//
// Content is read in steps: setting it checks the whole input and reads its
// first kParagraphsFirstRead paragraphs; drawing reads on as far as the
// rectangle shows; anything else that asks for the content reads it whole.

#include "platform/Api.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

class QPainter;
class QTextDocument;

namespace pw {

namespace rtf {
class ReadInSteps;
enum class ReadResult;
}  // namespace rtf

class PW_PLATFORM_API RichTextBox {
public:
    RichTextBox();
    ~RichTextBox();
    RichTextBox(const RichTextBox&) = delete;
    RichTextBox& operator=(const RichTextBox&) = delete;

    // Replaces the content. Text that is not RTF is taken as plain text, as
    // the control does; malformed RTF raises 321, and a failed allocation 7,
    // leaving the box empty.
    void LetTextRTF(const QString& rtf);
    QString TextRTF() const;
    // The plain text, paragraphs joined by CR LF.
    QString Text() const;

    // Loads an RTF file. The path is a local path already resolved by the
    // caller: the stored-path rules and confinement live above this layer.
    // Raises 53 when the file is missing, 75 when it cannot be read (a
    // folder, no permission), 7 when it is larger than kMaxFileBytes or an
    // allocation fails, and 321 when it is not RTF or is malformed; the box
    // is then empty.
    void LoadFile(const QString& localPath);
    static constexpr qint64 kMaxFileBytes = 64 << 20;
    // More than any rectangle of a page shows at a normal size.
    static constexpr int kParagraphsFirstRead = 4096;

    // Lays the content out at the width of rc and draws the lines that fit
    // in its height (the first line always), clipped to rc and to the page.
    // Answers the document position after the last line drawn: 0 when
    // nothing was laid out. Draws no background.
    int formatRange(QPainter& painter, const QRect& rcTwips, const QRect& pageTwips);

    // The whole content, read to its end.
    QTextDocument& document();

private:
    rtf::ReadResult startReading(const QByteArray& rtf);
    // Reads on a content read in steps; reading ends when it is whole or fails (the box is then empty).
    rtf::ReadResult readOn(int paragraphs) const;
    // Raises 7 when an allocation fails, and the box is then empty.
    void readWhole() const;

    std::unique_ptr<QTextDocument> doc_;
    // What is left to read of the content; the reading refers to doc_.
    mutable std::unique_ptr<rtf::ReadInSteps> rest_;
};

// Renders the box into the pixel rectangle (left, top, width, height) on a
// surface of the given size (the page): 0 when characters were laid out, else 1.
PW_PLATFORM_API int32_t renderRichText(RichTextBox& box, QPainter& painter, QSize surface, int32_t left, int32_t top,
                                       int32_t width, int32_t height);

// Sets rtf into a fresh box and renders it; the rectangle is rounded to whole
// pixels, halves to even. 1 when the text is refused.
PW_PLATFORM_API int32_t drawRichText(QPainter& painter, QSize surface, const QString& rtf, float left, float top,
                                     float width, float height);

// The same with the content loaded from an RTF file by a resolved local path;
// 1 when the file is missing, unreadable or refused.
PW_PLATFORM_API int32_t drawRichTextFromFile(QPainter& painter, QSize surface, const QString& localPath, float left,
                                             float top, float width, float height);

}  // namespace pw
