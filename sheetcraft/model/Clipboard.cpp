#include "sheetcraft/model/Clipboard.h"

#include "keelbase/core/Paths.h"
#include "platform/SystemClipboard.h"
#include "platform/richtext/RtfReader.h"
#include "sheetcraft/kinds/Picture.h"
#include "sheetcraft/kinds/Text.h"

#include <QRandomGenerator>
#include <QTextDocument>

namespace sheetcraft {

namespace clip = pw::clipboard;

const QString Clipboard::kMarkerType = QStringLiteral("application/x-sheetcraft-copy");

namespace {

// Made once per process: another process's writes never carry it.
const QString& processToken()
{
    static const QString token = [] {
        QString t;
        for (int i = 0; i < 4; ++i) t += QString::number(QRandomGenerator::system()->generate(), 16).rightJustified(8, u'0');
        return t;
    }();
    return token;
}

// A rich-text file's own bytes, when the rich-text reader takes them.
std::optional<QByteArray> richTextFileBytes(const QString& path)
{
    std::optional<QByteArray> bytes = keelbase::paths::readRegularFile(path, clip::kMaxClipboardText);
    if (!bytes || bytes->isEmpty()) return std::nullopt;
    QTextDocument document;
    if (pw::rtf::read(*bytes, document) != pw::rtf::ReadResult::Ok) return std::nullopt;
    return bytes;
}

}  // namespace

Clipboard::Clipboard() = default;

Clipboard::~Clipboard() { UnHookSysClipboard(); }

void Clipboard::HookSysClipboard(int64_t lhWnd)
{
    UnHookSysClipboard();
    hookedWnd_ = lhWnd;
    // The clipboard lives as long as the process; the hook goes with it.
    listenCookie_ = clip::listen([this] { CheckSysClipboard(); });
}

void Clipboard::UnHookSysClipboard()
{
    if (!listenCookie_) return;
    clip::unlisten(listenCookie_);
    listenCookie_ = 0;
}

void Clipboard::Clear()
{
    contentSource_ = qoClipNothing;
    sysContentKind_ = 0;
    sysClipType_ = 0;
    sysText_.clear();
    sysImage_ = {};
    appObjects_ = {};
    ignoreChange_ = false;
}

void Clipboard::CheckSysClipboard()
{
    lastChange_ = QDateTime::currentDateTime();
    if (ignoreChange_) return;
    // Only the exact marker of our last write is ours; anything else under
    // our type is another program's content, and nothing is read from it.
    if (!marker_.isEmpty())
        if (const std::optional<QByteArray> mark = clip::GetBytes(kMarkerType); mark && *mark == marker_.toLatin1())
            return;
    int32_t mask = 0;
    if (clip::IsFormatAvailable(clip::kFormatText)) mask |= 1;
    if (clip::IsFormatAvailable(clip::kFormatBitmap)) mask |= 2;
    if (clip::IsFormatAvailable(clip::kFormatDib) || clip::IsFormatAvailable(clip::kFormatMetafilePict) ||
        clip::IsFormatAvailable(clip::kFormatEnhMetafile))
        mask |= 4;
    if (clip::IsFormatAvailable(clip::kFormatRichText)) mask |= 8;
    switch (mask) {
        case 1:
        case 8:
        case 9: {
            const int32_t format = mask == 1 ? clip::kFormatText : clip::kFormatRichText;
            const std::optional<QString> text = clip::GetText(format);
            if (!text) return;
            Clear();
            sysContentKind_ = 1;
            sysClipType_ = format;
            sysText_ = *text;
            contentSource_ = qoClipSystemContent;
            return;
        }
        case 2:
        case 4:
        case 6:
        case 12:
        case 14: {
            const pw::Ref<pw::Picture> picture = clip::GetPicture();
            if (!picture) return;
            Clear();
            sysContentKind_ = 2;
            sysImage_ = picture;
            contentSource_ = qoClipSystemContent;
            return;
        }
        default: return;
    }
}

void Clipboard::SetObjects(const WsObjSet& set)
{
    lastChange_ = QDateTime::currentDateTime();
    Clear();
    marker_ = processToken() + QLatin1Char(':') + QString::number(++sequence_);
    // The notices our own writes cause are passed over.
    ignoreChange_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{ignoreChange_};
    if (!set.WsObjs.empty()) putFirstObjectOnSystemClipboard(set.WsObjs.front());
    appObjects_ = set;
    contentSource_ = qoClipPageObjects;
}

void Clipboard::putFirstObjectOnSystemClipboard(const pw::Ref<IWSObject>& first)
{
    const std::vector<std::pair<QString, QByteArray>> mark{{kMarkerType, marker_.toLatin1()}};
    if (const pw::Ref<Text> text = pw::refCast<Text>(first)) {
        if (!text->IsRichText()) {
            clip::SetText(text->GetText(), clip::kFormatText, mark);
        } else if (text->GetText().endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) {
            if (const std::optional<QByteArray> rich = richTextFileBytes(text->GetText()))
                clip::SetData({{clip::mimeTypeOf(clip::kFormatRichText), *rich}, mark.front()});
        } else {
            clip::SetText(text->GetText(), clip::kFormatRichText, mark);
        }
        return;
    }
    if (const pw::Ref<Picture> picture = pw::refCast<Picture>(first)) {
        if (picture->IsValid() && picture->ImageType() == qoImageStandard && picture->Image())
            clip::SetPicture(picture->Image(), mark);
    }
}

}  // namespace sheetcraft
