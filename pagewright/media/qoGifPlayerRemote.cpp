// qoGifPlayer: the asynchronous read of a GIF by address, its completion
// and failure, and the last good copy of each address.

#include "pagewright/media/qoGifPlayer.h"

#include "keelbase/client/NetTransfer.h"
#include "paintwell/gif/GifFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>

namespace pagewright {

namespace gif = paintwell::gif;

namespace {
// Keeps the newest copies of the cache folder.
void pruneCachedCopies(const QString& folder)
{
    const QFileInfoList copies = QDir(folder).entryInfoList({"*.gif"}, QDir::Files, QDir::Time);
    for (qsizetype i = qoGifPlayer::kRemoteCacheEntries; i < copies.size(); ++i) QFile::remove(copies[i].filePath());
}
}  // namespace

void qoGifPlayer::LoadAnimatedGIF_Remote(const QString& RemotePath)
{
    if (RemotePath.isEmpty()) return;
    CancelAsyncRead("remoteGIF");
    const QUrl url(RemotePath);
    QString local;
    if (url.scheme().isEmpty() || QFileInfo(RemotePath).isAbsolute())
        local = RemotePath;
    else if (url.isLocalFile())
        local = url.toLocalFile();
    if (!local.isEmpty()) {
        if (const std::optional<QByteArray> bytes = gif::readGifFile(local, limits_))
            asyncReadComplete(*bytes);
        else
            asyncReadFailed();
        return;
    }
    if (!keelbase::isWebUrl(url)) {
        asyncReadFailed();
        return;
    }
    transfer_ = std::make_unique<keelbase::NetTransfer>();
    keelbase::NetTransfer* transfer = transfer_.get();
    transfer->hooks.finished = [this, transfer, url] {
        // Still running this hook: it is deleted by the next read or the
        // control's end.
        if (transfer_.get() == transfer) endedTransfer_ = std::move(transfer_);
        const bool ok = !transfer->failed() && transfer->status() >= 200 && transfer->status() < 300;
        if (ok) {
            const QByteArray body = transfer->body();
            QSaveFile copy(cachedCopyPath(url));
            if (QDir().mkpath(QFileInfo(copy.fileName()).path()) && copy.open(QIODevice::WriteOnly)) {
                copy.write(body);
                copy.commit();
                pruneCachedCopies(QFileInfo(copy.fileName()).path());
            }
            asyncReadComplete(body);
            return;
        }
        // The network failed: the last good copy, when there is one.
        if (const std::optional<QByteArray> cached = gif::readGifFile(cachedCopyPath(url), limits_))
            asyncReadComplete(*cached);
        else
            asyncReadFailed();
    };
    if (!transfer->start("GET", url, {}, {}, limits_.maxFileBytes)) {
        transfer_.reset();
        asyncReadFailed();
    }
}

void qoGifPlayer::CancelAsyncRead(const QString& property)
{
    if (property.compare("remoteGIF", Qt::CaseInsensitive) != 0 || !transfer_) return;
    std::unique_ptr<keelbase::NetTransfer> cancelled = std::move(transfer_);
    cancelled->hooks = {};
    cancelled->abort("cancelled");
}

QString qoGifPlayer::cachedCopyPath(const QUrl& url) const
{
    const QString folder = remoteCache_.isEmpty()
                               ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/gifplayer"
                               : remoteCache_;
    const QByteArray key = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    return folder + "/" + QString::fromLatin1(key) + ".gif";
}

void qoGifPlayer::asyncReadFailed() { events_.raise("RemoteLoadFailure"); }

void qoGifPlayer::asyncReadComplete(const QByteArray& bytes)
{
    const pw::Ref<qoGifPlayer> keep(this);  // a handler may release the control
    // The bytes are checked apart: the GIF shown stays until new data loads.
    const QByteArray head = bytes.left(6).toLower();
    if (bytes.size() < 15 || (head != "gif89a" && head != "gif87a")) {
        asyncReadFailed();
        return;
    }
    auto word = [&](int at) { return int32_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    pw::Args args{pw::Variant(float(std::floor(word(6) * unitsPerPixel_))),
                  pw::Variant(float(std::floor(word(8) * unitsPerPixel_))), pw::Variant(false)};
    events_.raise("RemoteLoadComplete", args);
    if (args[2].toBool()) return;
    const gif::GifFile parsed = gif::parseGif(bytes, limits_, {.firstRestoreReadsAsNone = true, .keepFrameCutInData = true});
    if (parsed.frames.empty()) {
        asyncReadFailed();
        return;
    }
    GifData = bytes;
    if (LoadGifData() == 0) {
        asyncReadFailed();
        return;
    }
    if (Stretch == 1 || Stretch == 3 || Stretch == 4) resizeHandler();
}

}  // namespace pagewright
