// UserControl: asynchronous reads by property name, and the last good copy
// of each address.

#include "pagewright/winlib/UserControl.h"

#include "keelbase/client/NetTransfer.h"
#include "keelbase/core/Paths.h"
#include "platform/Reported.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

namespace pagewright {

struct UserControl::Read {
    uint64_t serial = 0;
    QString property;  // as the caller named it
    std::unique_ptr<keelbase::NetTransfer> transfer;
};

namespace {

QString cachedCopyPath(const QString& folder, const QUrl& url)
{
    const QString base =
        folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/asyncread" : folder;
    const QByteArray key = QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex();
    return base + "/" + QString::fromLatin1(key);
}

// Keeps the newest copies of the folder.
void keepCopy(const QString& path, const QByteArray& bytes)
{
    const QString folder = QFileInfo(path).path();
    QSaveFile copy(path);
    if (!QDir().mkpath(folder) || !copy.open(QIODevice::WriteOnly)) return;
    copy.write(bytes);
    if (!copy.commit()) return;
    const QFileInfoList copies = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
    for (qsizetype i = UserControl::kCachedCopies; i < copies.size(); ++i) QFile::remove(copies[i].filePath());
}

}  // namespace

void UserControl::endRead(Read& read)
{
    // Its hooks stay (one of them may be running): they find the read gone.
    if (read.transfer && read.transfer->running()) read.transfer->abort(QStringLiteral("cancelled"));
}

void UserControl::AsyncRead(const QString& source, const QString& property, const ReadOptions& options)
{
    const QString key = property.toLower();
    CancelAsyncRead(property);
    if (terminated_) return;
    auto read = std::make_shared<Read>();
    read->serial = nextRead_++;
    read->property = property;
    reads_[key] = read;
    const uint64_t serial = read->serial;
    pw::WeakRef<UserControl> weak(this);
    // Every end comes from the event loop, after the caller's own steps.
    auto later = [this, weak, key, serial](std::optional<QByteArray> bytes, QString why, int32_t status) {
        QTimer::singleShot(0, watcherContext(), [weak, key, serial, bytes = std::move(bytes), why, status] {
            if (pw::Ref<UserControl> self = weak.lock()) self->finishRead(key, serial, bytes, why, status);
        });
    };

    const QUrl url(source);
    QString local;
    if (url.scheme().isEmpty() || QFileInfo(source).isAbsolute())
        local = source;
    else if (url.isLocalFile())
        local = url.toLocalFile();
    if (!local.isEmpty()) {
        std::optional<QByteArray> bytes = keelbase::paths::readRegularFile(local, options.maxBytes);
        const bool ok = bytes.has_value();
        later(std::move(bytes), ok ? QString() : QStringLiteral("The file cannot be read: %1").arg(local), ok ? 0 : -1);
        return;
    }
    if (!keelbase::isWebUrl(url)) {
        later(std::nullopt, QStringLiteral("The address cannot be read: %1").arg(source), -1);
        return;
    }
    read->transfer = std::make_unique<keelbase::NetTransfer>();
    keelbase::NetTransfer* transfer = read->transfer.get();
    transfer->hooks.progress = [weak, property, key, serial](qint64 received, qint64 total) {
        pw::Ref<UserControl> self = weak.lock();
        if (!self) return;
        const auto at = self->reads_.find(key);
        if (at == self->reads_.end() || at->second->serial != serial) return;
        pw::runReported(QStringLiteral("A user control's AsyncReadProgress"),
                        [&] { self->AsyncReadProgress(property, received, total, 0); });
    };
    const ReadOptions kept = options;
    transfer->hooks.finished = [weak, key, serial, transfer, url, kept] {
        pw::Ref<UserControl> self = weak.lock();
        if (!self) return;
        const int status = transfer->status();
        if (!transfer->failed() && status >= 200 && status < 300) {
            const QByteArray body = transfer->body();
            if (kept.cachedCopyOnFailure) keepCopy(cachedCopyPath(kept.cacheFolder, url), body);
            self->finishRead(key, serial, body, QString(), 0);
            return;
        }
        if (kept.cachedCopyOnFailure)
            if (std::optional<QByteArray> copy =
                    keelbase::paths::readRegularFile(cachedCopyPath(kept.cacheFolder, url), kept.maxBytes)) {
                self->finishRead(key, serial, copy, QString(), 0);
                return;
            }
        const QString why =
            transfer->failed() ? transfer->errorText() : QStringLiteral("The server answered %1").arg(status);
        self->finishRead(key, serial, std::nullopt, why, transfer->failed() && status == 0 ? -1 : status);
    };
    if (!transfer->start("GET", url, {}, {}, options.maxBytes)) {
        read->transfer.reset();
        later(std::nullopt, QStringLiteral("The address cannot be read: %1").arg(source), -1);
    }
}

void UserControl::CancelAsyncRead(const QString& property)
{
    const auto at = reads_.find(property.toLower());
    if (at == reads_.end()) return;
    const std::shared_ptr<Read> read = at->second;
    reads_.erase(at);
    endRead(*read);
    // A transfer may be cancelled from inside its own hook: it goes later.
    if (read->transfer) QTimer::singleShot(0, QCoreApplication::instance(), [read] {});
}

bool UserControl::asyncReadPending(const QString& property) const { return reads_.count(property.toLower()) > 0; }

void UserControl::finishRead(const QString& key, uint64_t serial, const std::optional<QByteArray>& bytes,
                             const QString& why, int32_t status)
{
    const auto at = reads_.find(key);
    if (at == reads_.end() || at->second->serial != serial || terminated_) return;
    const std::shared_ptr<Read> read = at->second;
    reads_.erase(at);
    // Still inside the transfer's own hook: it goes from the event loop.
    if (read->transfer) QTimer::singleShot(0, QCoreApplication::instance(), [read] {});
    const pw::Ref<UserControl> hold(this);
    if (bytes) {
        pw::runReported(QStringLiteral("A user control's AsyncReadComplete"),
                        [&] { AsyncReadComplete(read->property, *bytes); });
        return;
    }
    pw::runReported(QStringLiteral("A user control's AsyncReadProgress"),
                    [&] { AsyncReadProgress(read->property, 0, 0, status == 0 ? -1 : status); });
    if (!terminated_)
        pw::runReported(QStringLiteral("A user control's AsyncReadFailed"),
                        [&] { AsyncReadFailed(read->property, why); });
}

}  // namespace pagewright
