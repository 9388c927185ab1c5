#include "platform/richtext/RichTextBox.h"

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

void RichTextBox::LetTextRTF(const QString& rtf)
{
    switch (rtf::read(rtf, *doc_)) {
        case rtf::ReadResult::Ok: return;
        case rtf::ReadResult::NotRtf: doc_->setPlainText(rtf); return;
        case rtf::ReadResult::Malformed: raise(err::kInvalidFileFormat, kSource);
        case rtf::ReadResult::OutOfMemory: raise(err::kOutOfMemory, kSource);
    }
}

void RichTextBox::LoadFile(const QString& localPath)
{
    doc_->clear();
    const QFileInfo info(localPath);
    if (localPath.isEmpty() || !info.exists()) raise(err::kFileNotFound, kSource);
    if (!info.isFile()) raise(err::kPathFileAccess, kSource);
    if (info.size() > kMaxFileBytes) raise(err::kOutOfMemory, kSource);
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly)) raise(err::kPathFileAccess, kSource);
    const QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) raise(err::kOutOfMemory, kSource);
    switch (rtf::read(bytes, *doc_)) {
        case rtf::ReadResult::Ok: return;
        case rtf::ReadResult::OutOfMemory: raise(err::kOutOfMemory, kSource);
        case rtf::ReadResult::NotRtf:
        case rtf::ReadResult::Malformed: raise(err::kInvalidFileFormat, kSource);
    }
}

QString RichTextBox::TextRTF() const { return QString::fromLatin1(rtf::write(*doc_)); }

QString RichTextBox::Text() const { return doc_->toPlainText().replace(u'\n', QStringLiteral("\r\n")); }

int RichTextBox::formatRange(QPainter& painter, const QRect& rcTwips, const QRect& pageTwips)
{
    if (doc_->characterCount() <= 1 || rcTwips.width() <= 0 || rcTwips.height() <= 0) return 0;
    const QRectF rc = pixelsOf(rcTwips);
    doc_->setTextWidth(rc.width());
    QAbstractTextDocumentLayout* layout = doc_->documentLayout();

    // The lines that fit in the rectangle's height, the first always. The
    // layout is lazy: asking for a block's place lays the document out as
    // far as that block, so no more is laid out than the rectangle shows.
    // Qt's own drawing of the document waits for the whole layout, so the
    // blocks are drawn one by one; a table is laid out whole when reached.
    qreal fitBottom = 0;
    int end = 0;
    bool full = false;
    std::vector<std::pair<QTextBlock, QPointF>> shown;
    for (QTextBlock block = doc_->begin(); block.isValid() && !full; block = block.next()) {
        const QRectF box = layout->blockBoundingRect(block);
        const QTextLayout* lines = block.layout();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            const qreal bottom = box.top() + line.y() + line.height();
            if (fitBottom > 0 && bottom > rc.height()) {
                full = true;
                break;
            }
            fitBottom = qMax(fitBottom, bottom);
            end = block.position() + line.textStart() + line.textLength();
        }
        shown.emplace_back(block, box.topLeft() - lines->position());
    }
    if (end == 0) return 0;
    const QRectF clip = QRectF(rc.topLeft(), QSizeF(rc.width(), qMin(rc.height(), fitBottom))) & pixelsOf(pageTwips);
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.translate(rc.topLeft());
    painter.setPen(Qt::black);
    for (const auto& [block, at] : shown) block.layout()->draw(&painter, at);
    painter.restore();
    return end;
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
