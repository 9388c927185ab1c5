#include "keelbase/client/NetTransfer.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/server/NetHost.h"
#include "platform/Picture.h"

#include <QCoreApplication>
#include <QIODevice>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace keelbase {

namespace {
struct ThreadNetworkAccess {
    std::unique_ptr<QNetworkAccessManager> manager = std::make_unique<QNetworkAccessManager>();
    ~ThreadNetworkAccess()
    {
        manager.reset();
        // The manager hands its connections over to deleteLater; at the
        // thread's end no event loop would run them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};
}  // namespace

QNetworkAccessManager& threadNetworkAccess()
{
    std::unique_ptr<QNetworkAccessManager>& manager = threadTable<ThreadNetworkAccess>()->manager;
    if (!manager) manager = std::make_unique<QNetworkAccessManager>();
    return *manager;
}

void endThreadNetworkAccess()
{
    ThreadState& state = ThreadState::current();
    auto at = state.tables.find(std::type_index(typeid(ThreadNetworkAccess)));
    if (at == state.tables.end()) return;
    auto access = std::static_pointer_cast<ThreadNetworkAccess>(at->second);
    access->manager.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

NetBounds::NetBounds()
    : memoryBodyBytes(pw::Picture::kMaxFileBytes),
      fileBodyBytes(NetHost::current().defaultLimits().maxFileBytes),
      headerTimeoutMs(NetHost::current().defaultLimits().headerTimeoutMs)
{
}

NetBounds& NetBounds::current() { return *threadTable<NetBounds>(); }

bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http"_qs || scheme == u"https"_qs) && !url.host().isEmpty();
}

NetTransfer::NetTransfer() = default;

NetTransfer::~NetTransfer()
{
    alive_->alive = false;
    hooks = {};
    dropReply();
}

QString NetTransfer::mimeType() const
{
    for (const Header& header : responseHeaders_)
        if (header.first.compare("Content-Type", Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(header.second.split(';').first().trimmed()).toLower();
    return {};
}

bool NetTransfer::start(const QByteArray& verb, const QUrl& url, const QList<Header>& headers, const QByteArray& body,
                        qint64 capBytes, QIODevice* sink, bool noCache)
{
    if (!isWebUrl(url)) return false;
    dropReply();
    const NetBounds& bounds = NetBounds::current();
    done_ = failed_ = headersSeen_ = false;
    errorText_.clear();
    status_ = 0;
    statusText_.clear();
    body_.clear();
    received_ = reported_ = total_ = 0;
    responseHeaders_.clear();
    url_ = url;
    sink_ = sink;
    cap_ = capBytes;

    QNetworkRequest request(url);
    // Qt refuses https to http and schemes it cannot fetch; onRedirected
    // refuses every scheme but http and https.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(bounds.maxRedirects);
    request.setTransferTimeout(bounds.transferTimeoutMs);
    if (noCache)
        request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    for (const Header& header : headers) {
        // Qt writes the length from the body it sends.
        if (header.first.compare("Content-Length", Qt::CaseInsensitive) == 0) continue;
        request.setRawHeader(header.first, header.second);
    }
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());

    QNetworkAccessManager& manager = threadNetworkAccess();
    QNetworkReply* reply = nullptr;
    if (verb == "GET" && body.isEmpty())
        reply = manager.get(request);
    else if (verb == "HEAD")
        reply = manager.head(request);
    else if (verb == "POST")
        reply = manager.post(request, body);
    else
        reply = manager.sendCustomRequest(request, verb, body);
    reply->setReadBufferSize(NetBounds::kReadBufferBytes);
    reply_ = reply;
    context_ = std::make_unique<QObject>();
    headerTimer_ = new QTimer(context_.get());
    headerTimer_->setSingleShot(true);
    const int headerTimeoutMs = bounds.headerTimeoutMs;
    QObject* context = context_.get();
    QObject::connect(headerTimer_, &QTimer::timeout, context,
                     [this] { fail(u"the reply's headers did not arrive within the header time-out"_qs); });
    QObject::connect(reply, &QNetworkReply::socketStartedConnecting, context, [this] {
        if (hooks.connecting) hooks.connecting();
    });
    QObject::connect(reply, &QNetworkReply::requestSent, context, [this, headerTimeoutMs] {
        if (!headersSeen_) headerTimer_->start(headerTimeoutMs);
        if (hooks.requestSent) hooks.requestSent();
    });
    QObject::connect(reply, &QNetworkReply::redirected, context, [this](const QUrl& to) { onRedirected(to); });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, context, [this] { onHeaders(); });
    QObject::connect(reply, &QNetworkReply::readyRead, context, [this] { onReadyRead(); });
    // Qt reports progress at most every 100 ms however many chunks arrive.
    QObject::connect(reply, &QNetworkReply::downloadProgress, context, [this] { onProgress(); });
    QObject::connect(reply, &QNetworkReply::finished, context, [this] { onFinished(); });
    return true;
}

void NetTransfer::onRedirected(const QUrl& to)
{
    const bool downgrade = url_.scheme().compare(u"https"_qs, Qt::CaseInsensitive) == 0 &&
                           to.scheme().compare(u"https"_qs, Qt::CaseInsensitive) != 0;
    if (!isWebUrl(to) || downgrade) {
        fail(u"a redirect to "_qs + to.toDisplayString() + u" was refused"_qs);
        return;
    }
    url_ = to;
    headersSeen_ = false;
    if (hooks.redirected) hooks.redirected(to);
}

void NetTransfer::onHeaders()
{
    if (!reply_ || done_) return;
    const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!code.isValid()) return;
    const int status = code.toInt();
    // A redirect's own headers: Qt follows it (after onRedirected) and the
    // next hop's headers come again.
    if (status >= 300 && status < 400 && reply_->hasRawHeader("Location")) return;
    headersSeen_ = true;
    headerTimer_->stop();
    status_ = status;
    statusText_ = QString::fromLatin1(reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    responseHeaders_ = reply_->rawHeaderPairs();
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    total_ = length.isValid() ? length.toLongLong() : 0;
    if (total_ > cap_) {
        fail(u"the reply announces %1 bytes, more than the %2 allowed"_qs.arg(total_).arg(cap_));
        return;
    }
    if (hooks.headers) hooks.headers();
}

void NetTransfer::onReadyRead()
{
    if (!reply_ || done_) return;
    const QByteArray data = reply_->readAll();
    if (data.isEmpty()) return;
    received_ += data.size();
    if (received_ > cap_) {
        fail(u"the reply's body passed the %1 bytes allowed"_qs.arg(cap_));
        return;
    }
    if (sink_) {
        if (sink_->write(data) != data.size()) {
            fail(u"the body could not be written: "_qs + sink_->errorString());
            return;
        }
    } else {
        body_ += data;
    }
}

void NetTransfer::onProgress()
{
    if (!reply_ || done_ || received_ == reported_) return;
    reported_ = received_;
    if (hooks.progress) hooks.progress(received_, total_);
}

void NetTransfer::onFinished()
{
    if (!reply_ || done_) return;
    const std::shared_ptr<Liveness> alive = alive_;
    onReadyRead();
    if (!alive->alive || done_) return;
    onProgress();  // bytes read after Qt's last report
    if (!alive->alive || done_) return;
    const QNetworkReply::NetworkError error = reply_->error();
    const QVariant code = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP error status carries its body; anything else is a failure.
    const bool httpAnswer = code.isValid() && code.toInt() >= 400 && headersSeen_ &&
                            error >= QNetworkReply::ContentAccessDenied &&
                            error != QNetworkReply::TooManyRedirectsError &&
                            error != QNetworkReply::InsecureRedirectError;
    if (error != QNetworkReply::NoError && !httpAnswer) {
        fail(reply_->errorString());
        return;
    }
    if (!headersSeen_) onHeaders();
    if (!alive->alive || done_) return;
    finish();
}

void NetTransfer::abort(const QString& why)
{
    if (reply_ && !done_) fail(why);
}

void NetTransfer::fail(const QString& why)
{
    if (done_) return;
    failed_ = true;
    errorText_ = why;
    status_ = 0;
    statusText_.clear();
    body_.clear();  // a partly received body is never handed out
    finish();
}

void NetTransfer::finish()
{
    done_ = true;
    dropReply();
    if (auto finished = hooks.finished) finished();
}

void NetTransfer::dropReply()
{
    context_.reset();  // disconnects every hook of the reply
    headerTimer_ = nullptr;
    if (QNetworkReply* reply = reply_.data()) {
        reply_ = nullptr;
        if (!reply->isFinished()) reply->abort();
        reply->deleteLater();
    }
}

}  // namespace keelbase
