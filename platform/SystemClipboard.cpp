#include "platform/SystemClipboard.h"

#include "platform/Cp936.h"
#include "platform/graphics/GdipImage.h"
#include "platform/richtext/RtfReader.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QMimeData>
#include <QTextDocument>
#include <QUrl>

#include <map>
#include <mutex>

namespace pw::clipboard {

namespace {

const QStringList& richTextTypes()
{
    static const QStringList types{QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                                   QStringLiteral("text/richtext")};
    return types;
}

const QStringList& rawImageTypes()
{
    static const QStringList types{QStringLiteral("image/png"), QStringLiteral("image/jpeg"),
                                   QStringLiteral("image/bmp"), QStringLiteral("image/gif")};
    return types;
}

const QString kQtImageType = QStringLiteral("application/x-qt-image");

// The MIME types that carry metafiles: enhanced (14) or Windows (3).
const QStringList& metafileTypes(int32_t format)
{
    static const QStringList enhanced{QStringLiteral("image/emf"), QStringLiteral("image/x-emf")};
    static const QStringList windows{QStringLiteral("image/wmf"), QStringLiteral("image/x-wmf")};
    return format == kFormatEnhMetafile ? enhanced : windows;
}

// The first metafile of that format the data carries that reads as one.
pw::Ref<pw::Picture> metafileOf(const QMimeData* data, int32_t format)
{
    for (const QString& type : metafileTypes(format)) {
        if (!data->hasFormat(type)) continue;
        const QByteArray bytes = data->data(type);
        if (bytes.size() > pw::Picture::kMaxFileBytes) continue;
        if (pw::Ref<pw::Picture> picture = pw::Picture::load(bytes); picture && picture->kind() == pw::Picture::Metafile)
            return picture;
    }
    return {};
}

struct RegisteredFormats {
    std::mutex lock;
    QHash<QString, int32_t> numbers;  // lower-case name → number
    QHash<int32_t, QString> names;
};

RegisteredFormats& registered()
{
    static RegisteredFormats formats;
    return formats;
}

std::optional<QString> registeredName(int32_t format)
{
    RegisteredFormats& r = registered();
    const std::lock_guard guard(r.lock);
    const auto found = r.names.constFind(format);
    if (found == r.names.constEnd()) return std::nullopt;
    return found.value();
}

bool withinPixelLimit(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0) return false;
    const qint64 stride = ((qint64(size.width()) * 4 + 3) / 4) * 4;
    return stride * size.height() <= gdip::kMaxPixelBytes;
}

// Through the graphics layer's decoder, which refuses a frame past its
// pixel limit before anything is allocated.
QImage decodedImage(const QByteArray& bytes)
{
    gdip::Handle handle = 0;
    if (gdip::loadImageFromBytes(bytes, handle) != gdip::Status::Ok || !handle) return {};
    QImage image;
    if (const std::shared_ptr<gdip::Image> entry = gdip::findImage(handle); entry && entry->surface)
        image = entry->surface->image();
    gdip::disposeImage(handle);
    return image;
}

bool acceptedRichText(const QString& text)
{
    QTextDocument document;
    return rtf::read(text, document) == rtf::ReadResult::Ok;
}

QClipboard* systemClipboard()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

const QMimeData* currentData()
{
    QClipboard* clipboard = systemClipboard();
    return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

}  // namespace

int32_t registerFormat(const QString& name)
{
    if (name.isEmpty()) return -1;
    RegisteredFormats& r = registered();
    const std::lock_guard guard(r.lock);
    const QString key = name.toLower();
    if (const auto found = r.numbers.constFind(key); found != r.numbers.constEnd()) return found.value();
    const int32_t number = kFirstRegisteredFormat + int32_t(r.numbers.size());
    if (number > 0xFFFF) return -1;
    r.numbers.insert(key, number);
    r.names.insert(number, key);
    return number;
}

QString mimeTypeOf(int32_t format)
{
    switch (format) {
        case kFormatText: return QStringLiteral("text/plain");
        case kFormatBitmap:
        case kFormatDib: return QStringLiteral("image/png");
        case kFormatRichText: return QStringLiteral("text/rtf");
        case kFormatFileList: return QStringLiteral("text/uri-list");
        default: break;
    }
    if (const std::optional<QString> name = registeredName(format))
        return QStringLiteral("application/x-") + *name;
    return {};
}

bool offers(const QMimeData* data, int32_t format)
{
    if (!data) return false;
    switch (format) {
        case kFormatText: return data->hasFormat(QStringLiteral("text/plain"));
        case kFormatBitmap:
        case kFormatDib:
            for (const QString& type : rawImageTypes())
                if (data->hasFormat(type)) return true;
            return data->hasFormat(kQtImageType);
        case kFormatMetafilePict:
        case kFormatEnhMetafile:
            for (const QString& type : metafileTypes(format))
                if (data->hasFormat(type)) return true;
            return false;
        case kFormatRichText:
            for (const QString& type : richTextTypes())
                if (data->hasFormat(type)) return true;
            return false;
        case kFormatFileList: return !localFilesOf(data).isEmpty();
        default: break;
    }
    const QString type = mimeTypeOf(format);
    return !type.isEmpty() && data->hasFormat(type);
}

std::optional<QString> textOf(const QMimeData* data, int32_t format)
{
    if (!data) return std::nullopt;
    QByteArray bytes;
    bool found = false;
    if (format == kFormatRichText) {
        for (const QString& type : richTextTypes())
            if (data->hasFormat(type)) {
                bytes = data->data(type);
                found = true;
                break;
            }
    } else if (format == kFormatText) {
        if (!data->hasFormat(QStringLiteral("text/plain"))) return std::nullopt;
        const QString text = data->text();
        if (text.isEmpty() || text.size() > kMaxClipboardText) return std::nullopt;
        return text;
    } else if (const QString type = mimeTypeOf(format); !type.isEmpty() && format >= kFirstRegisteredFormat) {
        found = data->hasFormat(type);
        if (found) bytes = data->data(type);
    }
    if (!found || bytes.isEmpty() || bytes.size() > kMaxClipboardText * 2) return std::nullopt;
    if (format != kFormatRichText) {
        const QString text = QString::fromUtf8(bytes);
        if (text.size() > kMaxClipboardText) return std::nullopt;
        return text;
    }
    // Rich text travels as bytes; the text kind holds them as code page 936
    // characters, which is what the reader takes.
    const QString text = cp936::decode(bytes);
    if (text.size() > kMaxClipboardText || !acceptedRichText(text)) return std::nullopt;
    return text;
}

pw::Ref<pw::Picture> metafilePictureOf(const QMimeData* data, int32_t format)
{
    if (!data || (format != kFormatMetafilePict && format != kFormatEnhMetafile)) return {};
    return metafileOf(data, format);
}

pw::Ref<pw::Picture> pictureOf(const QMimeData* data)
{
    if (!data) return {};
    bool raw = false;
    for (const QString& type : rawImageTypes()) {
        if (!data->hasFormat(type)) continue;
        raw = true;
        const QImage image = decodedImage(data->data(type));
        if (!image.isNull()) return pw::Picture::fromImage(image);
    }
    // Without a bitmap, a metafile.
    if (!raw)
        for (const int32_t format : {kFormatMetafilePict, kFormatEnhMetafile})
            if (pw::Ref<pw::Picture> picture = metafilePictureOf(data, format)) return picture;
    // Qt decodes image bytes itself when asked for its in-memory image, with
    // no limit of ours: only an image it already holds is taken.
    if (raw || !data->hasFormat(kQtImageType)) return {};
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull() || !withinPixelLimit(image.size())) return {};
    return pw::Picture::fromImage(image);
}

QStringList localFilesOf(const QMimeData* data)
{
    QStringList files;
    if (!data || !data->hasFormat(QStringLiteral("text/uri-list"))) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files << url.toLocalFile();
    return files;
}

bool IsFormatAvailable(int32_t format) { return offers(currentData(), format); }

std::optional<QString> GetText(int32_t format) { return textOf(currentData(), format); }

pw::Ref<pw::Picture> GetPicture() { return pictureOf(currentData()); }

std::optional<QByteArray> GetBytes(const QString& mimeType)
{
    const QMimeData* data = currentData();
    if (!data || !data->hasFormat(mimeType)) return std::nullopt;
    return data->data(mimeType);
}

void Empty()
{
    if (QClipboard* clipboard = systemClipboard()) clipboard->clear(QClipboard::Clipboard);
}

void SetText(const QString& text, int32_t format, const std::vector<std::pair<QString, QByteArray>>& extra)
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard) return;
    auto* data = new QMimeData;
    if (format == kFormatText)
        data->setText(text);
    else if (format == kFormatRichText)
        data->setData(mimeTypeOf(format), cp936::encode(text));
    else if (const QString type = mimeTypeOf(format); !type.isEmpty())
        data->setData(type, text.toUtf8());
    for (const auto& [type, bytes] : extra) data->setData(type, bytes);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

void SetData(const std::vector<std::pair<QString, QByteArray>>& items)
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard) return;
    auto* data = new QMimeData;
    for (const auto& [type, bytes] : items) data->setData(type, bytes);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

void SetPicture(const pw::Ref<pw::Picture>& picture, const std::vector<std::pair<QString, QByteArray>>& extra)
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard || !picture || picture->image().isNull()) return;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!picture->image().save(&buffer, "PNG")) return;
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    for (const auto& [type, bytes] : extra) data->setData(type, bytes);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

namespace {

struct Listeners {
    std::map<int, QMetaObject::Connection> connections;
    int next = 1;
};

// Never destroyed: a listener may let go while the process ends.
Listeners& listeners()
{
    static auto* l = new Listeners;
    return *l;
}

}  // namespace

int listen(std::function<void()> handler)
{
    QClipboard* clipboard = systemClipboard();
    if (!clipboard || !handler) return 0;
    Listeners& l = listeners();
    const int cookie = l.next++;
    l.connections[cookie] =
        QObject::connect(clipboard, &QClipboard::changed, clipboard, [handler = std::move(handler)](QClipboard::Mode mode) {
            if (mode == QClipboard::Clipboard) handler();
        });
    return cookie;
}

void unlisten(int cookie)
{
    Listeners& l = listeners();
    const auto found = l.connections.find(cookie);
    if (found == l.connections.end()) return;
    QObject::disconnect(found->second);
    l.connections.erase(found);
}

}  // namespace pw::clipboard
