#include "platform/richtext/RichTextBox.h"

#include "platform/Cp936.h"
#include "platform/Error.h"
#include "platform/Variant.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace pw {

namespace {

const QString kSource = QStringLiteral("RichTextBox");

// Layout is done for a 96 dpi device whatever the screen, so that twips,
// points and pixels keep fixed ratios.
QPaintDevice* layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        const int dotsPerMeter = qRound(96 / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

QRectF pixelsOf(const QRect& twips)
{
    const double k = rtf::kTwipsPerPixel;
    return {twips.x() / k, twips.y() / k, twips.width() / k, twips.height() / k};
}

// Pixel coordinates far past any surface are held where twips cannot overflow.
constexpr int32_t kMaxPixels = 1000000;

int32_t rounded(float v)
{
    return std::isnan(v) ? 0 : int32_t(qBound<double>(-kMaxPixels, roundHalfEven(v), kMaxPixels));
}

}  // namespace

RichTextBox::RichTextBox() : doc_(std::make_unique<QTextDocument>())
{
    rtf::installFontSubstitutions();
    doc_->setDocumentMargin(0);
    doc_->setDefaultFont(QFont(QStringLiteral("宋体"), 12));
    doc_->documentLayout()->setPaintDevice(layoutDevice());
}

RichTextBox::~RichTextBox() = default;

QTextDocument& RichTextBox::document()
{
    readWhole();
    return *doc_;
}

rtf::ReadResult RichTextBox::startReading(const QByteArray& rtf)
{
    rest_.reset();
    auto reading = std::make_unique<rtf::ReadInSteps>();
    const rtf::ReadResult result = reading->start(rtf, *doc_, kParagraphsFirstRead);
    if (!reading->done()) rest_ = std::move(reading);
    return result;
}

rtf::ReadResult RichTextBox::readOn(int paragraphs) const
{
    const rtf::ReadResult result = rest_->readOn(paragraphs);
    if (rest_->done()) rest_.reset();
    return result;
}

void RichTextBox::readWhole() const
{
    if (!rest_) return;
    switch (readOn(rtf::kAllParagraphs)) {
        case rtf::ReadResult::Ok: return;
        case rtf::ReadResult::OutOfMemory: raise(err::kOutOfMemory, kSource);
        case rtf::ReadResult::NotRtf:
        case rtf::ReadResult::Malformed: raise(err::kInvalidFileFormat, kSource);  // the input was checked before
    }
}

void RichTextBox::LetTextRTF(const QString& rtf)
{
    switch (startReading(pw::cp936::encode(rtf))) {
        case rtf::ReadResult::Ok: return;
        case rtf::ReadResult::NotRtf: doc_->setPlainText(rtf); return;
        case rtf::ReadResult::Malformed: raise(err::kInvalidFileFormat, kSource);
        case rtf::ReadResult::OutOfMemory: raise(err::kOutOfMemory, kSource);
    }
}

void RichTextBox::LoadFile(const QString& localPath)
{
    rest_.reset();
    doc_->clear();
    const QFileInfo info(localPath);
    if (localPath.isEmpty() || !info.exists()) raise(err::kFileNotFound, kSource);
    if (!info.isFile()) raise(err::kPathFileAccess, kSource);
    if (info.size() > kMaxFileBytes) raise(err::kOutOfMemory, kSource);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) raise(err::kPathFileAccess, kSource);
    // Read to the size found, not the limit: the buffer keeps the capacity
    // asked for while the text is read in steps.
    const QByteArray bytes = file.read(std::min(file.size(), kMaxFileBytes) + 1);
    if (bytes.size() > kMaxFileBytes) raise(err::kOutOfMemory, kSource);
    switch (startReading(bytes)) {
        case rtf::ReadResult::Ok: return;
        case rtf::ReadResult::OutOfMemory: raise(err::kOutOfMemory, kSource);
        case rtf::ReadResult::NotRtf:
        case rtf::ReadResult::Malformed: raise(err::kInvalidFileFormat, kSource);
    }
}

QString RichTextBox::TextRTF() const
{
    readWhole();
    return QString::fromLatin1(rtf::write(*doc_));
}

QString RichTextBox::Text() const
{
    readWhole();
    return doc_->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
}

namespace {

// The blocks whose lines fit in a height, the first line always, and where
// the document stands after the last line that fits.
struct FittingLines {
    std::vector<std::pair<QTextBlock, QPointF>> blocks;  // and where each is drawn
    qreal bottom = 0;
    int end = 0;
    bool full = false;  // a line did not fit
};

// The layout is lazy: asking for a block's place lays the document out as far
// as that block, so no more is laid out than the height shows. Qt's own
// drawing of the document waits for the whole layout, so the blocks are drawn
// one by one; a table is laid out whole when reached.
FittingLines linesThatFit(QTextDocument& doc, qreal height)
{
    FittingLines fit;
    QAbstractTextDocumentLayout* layout = doc.documentLayout();
    for (QTextBlock block = doc.begin(); block.isValid() && !fit.full; block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal bottom = box.top() + line.y() + line.height();
            if (fit.bottom > 0 && bottom > height) {
                fit.full = true;
                break;
            }
            fit.bottom = qMax(fit.bottom, bottom);
            fit.end = block.position() + line.textStart() + line.textLength();
        }
        fit.blocks.emplace_back(block, box.topLeft() - lines->position());
    }
    return fit;
}

}  // namespace

int RichTextBox::formatRange(QPainter& painter, const QRect& rcTwips, const QRect& pageTwips)
{
    if ((doc_->characterCount() <= 1 && !rest_) || rcTwips.width() <= 0 || rcTwips.height() <= 0) return 0;
    const QRectF rc = pixelsOf(rcTwips);
    doc_->setTextWidth(rc.width());
    // Content still to read is read in doubling steps until its lines fill
    // the height; each step lays the lines out again from the top.
    FittingLines fit = linesThatFit(*doc_, rc.height());
    for (int step = kParagraphsFirstRead; !fit.full && rest_; step = qMin(step, rtf::kAllParagraphs / 2) * 2) {
        readOn(step);
        fit = linesThatFit(*doc_, rc.height());
    }
    if (fit.end == 0) return 0;
    const QRectF clip = QRectF(rc.topLeft(), QSizeF(rc.width(), qMin(rc.height(), fit.bottom))) & pixelsOf(pageTwips);
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.translate(rc.topLeft());
    painter.setPen(Qt::black);
    for (const auto& [block, at] : fit.blocks) block.layout()->draw(&painter, at);
    painter.restore();
    return fit.end;
}

int32_t renderRichText(RichTextBox& box, QPainter& painter, QSize surface, int32_t left, int32_t top, int32_t width,
                       int32_t height)
{
    const auto twips = [](int32_t v) { return qBound(-kMaxPixels, v, kMaxPixels) * rtf::kTwipsPerPixel; };
    const QRect rc(QPoint(twips(left), twips(top)), QSize(twips(width), twips(height)));
    const QRect page(0, 0, twips(surface.width()), twips(surface.height()));
    return box.formatRange(painter, rc, page) > 0 ? 0 : 1;
}

namespace {

// Sets the box's content, then renders it: an error numbered 1 or more means
// the content was refused.
int32_t setAndRender(const std::function<void(RichTextBox&)>& set, QPainter& painter, QSize surface, float left,
                     float top, float width, float height)
{
    RichTextBox box;
    try {
        set(box);
    } catch (const Error& e) {
        if (e.number() >= 1) return 1;
    }
    return renderRichText(box, painter, surface, rounded(left), rounded(top), rounded(width), rounded(height));
}

}  // namespace

int32_t drawRichText(QPainter& painter, QSize surface, const QString& rtf, float left, float top, float width,
                     float height)
{
    return setAndRender([&](RichTextBox& box) { box.LetTextRTF(rtf); }, painter, surface, left, top, width, height);
}

int32_t drawRichTextFromFile(QPainter& painter, QSize surface, const QString& localPath, float left, float top,
                             float width, float height)
{
    return setAndRender([&](RichTextBox& box) { box.LoadFile(localPath); }, painter, surface, left, top, width, height);
}

}  // namespace pw
