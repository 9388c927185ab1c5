/*
 * Runs HTTP GET downloads driven by the event loop and reports their progress to a listener and a
 * handler. HTTPDownloader holds the state in s_ and raises the events; a per-thread
 * DownloadControl pairs it, by key, with a NetTransfer and, for file downloads, a temporary file.
 * BeginDownload registers the downloader, resets it through fBegin and installs hooks that move
 * the status along as the transfer advances. The finished hook leads to complete, which sets
 * status 17 or 0 and hands the outcome to fOnComplete. Cancelling takes another way out, through
 * drop and fEnd, so it raises OnEnd instead of OnComplete.
 */
#include "keelbase/client/HTTPDownloader.h"

#include "keelbase/client/NetTransfer.h"
#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/core/Paths.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/runtime/AsyncInvoke.h"
#include "keelbase/runtime/pInvoke.h"
#include "keelbase/runtime/pMemory.h"
#include "keelbase/storage/modByteOptFuncs.h"
#include "platform/Binding.h"
#include "platform/Cp936.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace keelbase {

// ---------------------------------------------------------------- downloader

HTTPDownloader::~HTTPDownloader()
{
    // A running downloader is held by the registry: this one is idle.
    s_.EventListener = nullptr;
    giveBackTimeOutTask();
}

// Status names for callers of the downloader. The texts sent along with the events come from
// DownloadControl::StatusCodeText, which words the same codes differently.
QString HTTPDownloader::statusToString(int32_t status)
{
    switch (status) {
        case -1: return u"UnInitialized"_qs;
        case 0: return u"An Error Occured"_qs;
        case 1: return u"Finding the Resource"_qs;
        case 2: return u"Connecting"_qs;
        case 4: return u"Begin Download Data"_qs;
        case 5: return u"Downloading Data"_qs;
        case 6: return u"Download Data Complete"_qs;
        case 11: return u"Sending Request"_qs;
        case 13: return u"MIME Type Available"_qs;
        case 14: return u"Cache FileName Available"_qs;
        case 17: return u"Download Complete"_qs;
        default: return u"UnKnown Status"_qs;
    }
}

QString HTTPDownloader::StatusToString() const { return statusToString(s_.Status); }

// Calls the listener, if there is one. The local reference keeps it alive through the call even
// when the callback replaces or clears EventListener, and the listener receives an owning
// reference to this downloader.
template <class F>
void HTTPDownloader::tell(F&& call)
{
    pw::Ref<IHTTPDownloaderEventListener> listener = s_.EventListener;
    if (listener) call(*listener, pw::Ref<HTTPDownloader>(this));
}

// Raises OnStatusChange only when the value differs, so repeated progress reports at status 5
// notify of the change once. The status is stored before the call, so the listener already reads
// the new one.
void HTTPDownloader::LetfStatus(int32_t value)
{
    if (value == s_.Status) return;
    s_.Status = value;
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnStatusChange(me, value); });
}

void HTTPDownloader::LetEventListener(const pw::Ref<pw::Object>& listener)
{
    s_.EventListener = pw::refCast<IHTTPDownloaderEventListener>(listener);
}

void HTTPDownloader::Leturl(const QString& value)
{
    if (!s_.IsOnWork) s_.url = value;
}

// Ignored while on work: the control finds the running transfer by this key, and a changed key
// would no longer match its entry.
void HTTPDownloader::LetKey(const QString& value)
{
    if (!s_.IsOnWork) s_.Key = value;
}

void HTTPDownloader::LetDownloadType(int32_t value)
{
    if (!s_.IsOnWork) s_.DownloadType = value;
}

QString HTTPDownloader::FileName() const
{
    if (s_.Status != 17 || s_.CurrentUrl.contains(u'?')) return {};
    qsizetype at = s_.CurrentUrl.lastIndexOf(u'/');
    if (at < 0) at = s_.CurrentUrl.lastIndexOf(u'\\');
    return at < 0 ? QString() : s_.CurrentUrl.mid(at + 1);
}

namespace {
// A plain file name: not empty, not a dot segment, no separator, no NUL or
// other control character.
bool isPlainDownloadName(const QString& name)
{
    if (name.isEmpty() || name == u"."_qs || name == u".."_qs) return false;
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) return false;
    return true;
}
}  // namespace

// Writes a completed download into an existing folder. A missing folder or a failed write raises
// an error, while an incomplete download, an unusable name or an existing target without
// bOverWrite returns silently.
void HTTPDownloader::SaveAs(const QString& sPath, const QString& sFilename, bool bOverWrite)
{
    if (s_.Status != 17) return;
    if (sPath.isEmpty() || !QFileInfo(sPath).isDir()) pw::raise(76, QString::fromUtf16(kClassName), u"路径未找到"_qs);
    // Without a given name the one from the URL is used. That is empty for an address with a
    // query, and the check below then ends the call without writing.
    const QString name = sFilename.isEmpty() ? FileName() : sFilename;
    if (!isPlainDownloadName(name)) return;
    const QString target = sPath.endsWith(u'/') ? sPath + name : sPath + u'/' + name;
    if (QFileInfo::exists(target) && !bOverWrite) return;
    // Written beside the target and renamed over it: a reader never sees half a file.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) pw::raise(75, QString::fromUtf16(kClassName), out.errorString());
    bool written = true;
    // A file download stores the path of its temporary file, so the content is copied in blocks of
    // 1 MiB rather than loaded whole.
    if (s_.DownloadType == kFile) {
        QFile in(s_.StoredValue.toString());
        written = in.open(QIODevice::ReadOnly);
        while (written && !in.atEnd()) {
            const QByteArray block = in.read(1 << 20);
            // An empty block before the end of the file means a read error, and a short write
            // counts as a failure too.
            written = !block.isEmpty() && out.write(block) == block.size();
        }
    } else {
        // For a picture, StoredValue holds the picture object, so the bytes as received are kept
        // separately for saving.
        const QByteArray bytes = s_.DownloadType == kPicture ? s_.PictureBytes : http::bytesOf(s_.StoredValue);
        written = out.write(bytes) == bytes.size();
    }
    // The target is replaced only by commit; on failure the partial data is thrown away and an
    // existing target stays as it was.
    if (!written || !out.commit()) {
        out.cancelWriting();
        pw::raise(75, QString::fromUtf16(kClassName), u"the file could not be written: "_qs + target);
    }
}

// Starts the download and, unless lTimeout is -1, a task that cancels it later. Returns false when
// already on work or when the control refuses the start.
bool HTTPDownloader::BeginDownload(int32_t lTimeout)
{
    if (s_.IsOnWork) return false;
    // Listener callbacks run inside the call below and may release the caller's reference; this
    // one keeps the object alive until the control returns.
    pw::Ref<HTTPDownloader> self(this);
    const bool result = DownloadControl::current().BeginDownload(self);
    if (lTimeout == -1 || !result) return result;
    pw::Variant noArgs = noArguments();
    pw::Ref<pw::Invoke> delegate = newInvoke(pw::Ref<pw::Object>(this), 1, noArgs);
    // The timeout is multiplied by 1000 for the task, so 30 becomes 30000.
    pw::Ref<AsyncInvoke> task =
        newAsyncTask(delegate, pw::Variant(pw::Ref<pw::Object>()), pw::Variant(lTimeout * 1000), pw::Variant(10));
    // Kept so that giveBackTimeOutTask can find the task and abort it when the download ends
    // first.
    s_.TimeOutTaskIndex = task->GetMemoryIndex();
    task->Start();
    return result;
}

void HTTPDownloader::OnTimeOut()
{
    // Cleared before Cancel, because Cancel reaches giveBackTimeOutTask through fEnd, which would
    // otherwise abort the very task that is running this method.
    s_.TimeOutTaskIndex = -1;
    if (s_.IsOnWork) Cancel();
}

void HTTPDownloader::Cancel()
{
    if (s_.IsOnWork) DownloadControl::current().CancelDownload(pw::Ref<HTTPDownloader>(this));
}

// There is one handler slot: a new handler replaces the earlier one, and a null one is ignored.
void HTTPDownloader::AddHandler(const pw::Ref<pw::Invoke>& oCallBack)
{
    if (oCallBack) s_.Handler = oCallBack;
}

// The result in the form its download type calls for: text decoded from code page 936, a picture
// object, the path of the temporary file, or bytes. Before status 17 it is the empty value of that
// same form, so the caller's type handling holds either way.
pw::Variant HTTPDownloader::Value() const
{
    const bool complete = s_.Status == 17;
    switch (s_.DownloadType) {
        case kText: return pw::Variant(complete ? pw::cp936::decode(http::bytesOf(s_.StoredValue)) : QString());
        case kPicture: return complete ? s_.StoredValue : pw::Variant(pw::Ref<pw::Object>());
        case kFile: return complete ? s_.StoredValue : pw::Variant(QString());
        case kBytes: return pw::Variant::fromBytes(complete ? http::bytesOf(s_.StoredValue) : QByteArray());
        default: return pw::Variant();
    }
}

QString HTTPDownloader::ToString() { return libraryText(kClassName); }
int32_t HTTPDownloader::GetHashCode() const { return identityHash(this); }
bool HTTPDownloader::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

void HTTPDownloader::Rebirth(const pw::Ref<HTTPDownloader>& r)
{
    if (r && r.get() != this) s_ = r->s_;
}

pw::Ref<pw::Object> HTTPDownloader::Clone()
{
    auto copy = pw::makeRef<HTTPDownloader>();
    copy->s_ = s_;
    return copy;
}

// Aborts a pending timeout task, if any. The index is cleared first, so a second call does
// nothing, and once the thread's state has ended the task table is no longer touched.
void HTTPDownloader::giveBackTimeOutTask()
{
    if (s_.TimeOutTaskIndex < 0) return;
    const int32_t index = s_.TimeOutTaskIndex;
    s_.TimeOutTaskIndex = -1;
    if (ThreadState::ended()) return;
    if (auto task = pw::refCast<AsyncInvoke>(libraryMemory()->Item(index))) task->Abort();
}

// Sets the three fields without the on-work check that the public setters make, so it belongs
// before BeginDownload.
void HTTPDownloader::fInit(const QString& key, const QString& url, int32_t type)
{
    s_.Key = key;
    s_.url = url;
    s_.DownloadType = type;
}

// Clears what an earlier run left behind, so a downloader can be used again. The status is written
// directly rather than through LetfStatus: the listener hears OnBegin, not a status change.
void HTTPDownloader::fBegin()
{
    s_.IsOnWork = true;
    s_.Status = -1;
    s_.MIMEType.clear();
    s_.ErrDescription.clear();
    s_.BytesRead = s_.BytesMax = 0;
    s_.StoredValue = pw::Variant();
    s_.PictureBytes.clear();
    s_.CurrentUrl = s_.url;
    tell([](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnBegin(me); });
}

// Ends a run that has no result, after a cancel or when the temporary file cannot be opened. The
// status keeps its last value, and the handler is not called.
void HTTPDownloader::fEnd()
{
    giveBackTimeOutTask();
    s_.IsOnWork = false;
    tell([](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnEnd(me); });
}

void HTTPDownloader::fOnError(const QString& description)
{
    s_.ErrDescription = description;
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnError(me, description); });
}

void HTTPDownloader::fOnFindingResource(const QString& text)
{
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnFindingResource(me, text); });
}

void HTTPDownloader::fOnConnecting(const QString& text)
{
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnConnecting(me, text); });
}

void HTTPDownloader::fOnRedirecting(const QString& location)
{
    // Recorded before the event, so that FileName later takes the name from the final address.
    s_.CurrentUrl = location;
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnRedirecting(me, location); });
}

void HTTPDownloader::fOnBeginDownloadData(const QString& text, int32_t bytesMax)
{
    s_.BytesMax = bytesMax;
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) {
        l.OnBeginDownloadData(me, text, bytesMax);
    });
}

void HTTPDownloader::fOnDownloadingData(int32_t bytesRead)
{
    s_.BytesRead = bytesRead;
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnDownloadingData(me, bytesRead); });
}

void HTTPDownloader::fOnDownloadDataComplete(int32_t bytesRead)
{
    s_.BytesRead = bytesRead;
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) {
        l.OnDownloadDataComplete(me, bytesRead);
    });
}

void HTTPDownloader::fOnSendingRequest(const QString& text)
{
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnSendingRequest(me, text); });
}

void HTTPDownloader::fOnMIMETypeAvailable(const QString& mimeType)
{
    s_.MIMEType = mimeType;
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnMIMETypeAvailable(me, mimeType); });
}

void HTTPDownloader::fOnCacheFileNameAvailable(const QString& fileName)
{
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) {
        l.OnCacheFileNameAvailable(me, fileName);
    });
}

// Ends a run that the transfer finished, well or badly. The caller must have set the status to 17
// or 0 already, since that alone decides whether the value is stored.
void HTTPDownloader::fOnComplete(int32_t count, const pw::Variant& value, const QByteArray& pictureBytes)
{
    // The handler or listener may release the last outside reference, so the object holds itself
    // until the method is done.
    pw::Ref<HTTPDownloader> self(this);
    giveBackTimeOutTask();
    s_.IsOnWork = false;
    // A completed read of 0 bytes is a success with an empty value; a failed
    // one keeps the text of its error.
    if (s_.Status == 17) {
        s_.StoredValue = value;
        s_.PictureBytes = pictureBytes;
        if (pw::Ref<pw::Invoke> handler = s_.Handler) {
            // The handler gets the converted form, for instance decoded text, while the listener
            // below gets the stored value, which for text is still the raw bytes.
            pw::Variant args(pw::Array::fromList({Value()}));
            (*handler)(args);
        }
    } else if (s_.ErrDescription.isEmpty()) {
        // Fills in a general text only when fOnError has not recorded a specific one.
        s_.ErrDescription = u"未知原因，下载不成功"_qs;
    }
    // Copied so that a listener resetting this downloader's state does not change the value it is
    // being handed.
    const pw::Variant stored = s_.StoredValue;
    tell([&](IHTTPDownloaderEventListener& l, const pw::Ref<HTTPDownloader>& me) { l.OnComplete(me, count, stored); });
}

const pw::MemberTable* HTTPDownloader::memberTable() const
{
    using pw::bind::member;
    using X = HTTPDownloader;
    // Built on the first call and reused afterwards. EventListener is entered under both let and
    // set with the same function, so either kind of assignment works.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .get("Status", member(&X::Status))
            .get("StatusToString", member(&X::StatusToString))
            .get("fStatus", member(static_cast<int32_t (X::*)() const>(&X::fStatus)))
            .let("fStatus", member(&X::LetfStatus))
            .let("EventListener", member(&X::LetEventListener))
            .set("EventListener", member(&X::LetEventListener))
            .method("SaveAs", member(&X::SaveAs))
            .get("FileName", member(&X::FileName))
            .get("url", member(&X::url))
            .let("url", member(&X::Leturl))
            .get("Key", member(&X::Key))
            .let("Key", member(&X::LetKey))
            .get("DownloadType", member(&X::DownloadType))
            .let("DownloadType", member(&X::LetDownloadType))
            .get("ErrOccured", member(&X::ErrOccured))
            .get("ErrDescription", member(&X::ErrDescription))
            .get("MIMEType", member(&X::MIMEType))
            .get("BytesRead", member(&X::BytesRead))
            .get("BytesMax", member(&X::BytesMax))
            .method("BeginDownload", member(&X::BeginDownload))
            .method("Cancel", member(&X::Cancel))
            .method("AddHandler", member(&X::AddHandler))
            .method("RemoveHandler", member(&X::RemoveHandler))
            .get("Value", member(&X::Value))
            .get("IsOnWork", member(&X::IsOnWork))
            .method("ToString", member(&X::ToString))
            .method("GetHashCode", member(&X::GetHashCode))
            .method("Equals", member(&X::Equals))
            .method("Rebirth", member(&X::Rebirth))
            .method("Clone", member(&X::Clone))
            .ordinalOnly("OnTimeOut", member(&X::OnTimeOut)));
    return &table;
}

// ---------------------------------------------------------------- control

struct DownloadControl::Running {
    QString key;
    pw::Ref<HTTPDownloader> downloader;
    NetTransfer transfer;
    std::unique_ptr<QTemporaryFile> file;
};

namespace {
struct ThreadDownloadControl {
    DownloadControl control;
};
}  // namespace

// Each thread has its own control, so a key has to be unique only among the downloads running on
// the same thread.
DownloadControl& DownloadControl::current() { return threadTable<ThreadDownloadControl>()->control; }

DownloadControl::~DownloadControl() = default;

QString DownloadControl::StatusCodeText(int32_t code)
{
    switch (code) {
        case 0: return u"An Error Has Occurred."_qs;
        case 1: return u"Finding Resource."_qs;
        case 2: return u"Connecting To Resource."_qs;
        case 3: return u"Redirecting."_qs;
        case 4: return u"Download initialized."_qs;
        case 5: return u"Download In Progress."_qs;
        case 6: return u"Download Complete."_qs;
        case 10: return u"Using Cached Copy."_qs;
        case 11: return u"Sending Request."_qs;
        case 13: return u"MIME Type Is Available."_qs;
        case 14: return u"Local Cache File Is Available."_qs;
        case 15: return u"Synchronous Download Has Started."_qs;
        case 16: return u"Synchronous Download Complete."_qs;
        default: return u"Unknown."_qs;
    }
}

// Returns a borrowed pointer, or nullptr when no transfer runs under the key. The entries are held
// by unique_ptr, so the pointer stays valid when running_ grows.
DownloadControl::Running* DownloadControl::find(const QString& key)
{
    for (const std::unique_ptr<Running>& r : running_)
        if (r->key == key) return r.get();
    return nullptr;
}

// Takes a transfer out of running_ and stops it; a key that is not there is ignored. It serves
// cancelling as well as both outcomes of complete.
void DownloadControl::drop(const QString& key)
{
    for (auto it = running_.begin(); it != running_.end(); ++it) {
        if ((*it)->key != key) continue;
        // A hook of this transfer may be on the stack: it ends once the
        // event loop has come back.
        std::shared_ptr<Running> ended(it->release());
        running_.erase(it);
        // The hooks are cleared before the abort, so that stopping the transfer does not report
        // back into complete or to the listener.
        ended->transfer.hooks = {};
        ended->transfer.abort(u"cancelled"_qs);
        // Deletes an unfinished file. A completed one has been released from the entry by then and
        // is left alone.
        if (ended->file) ended->file->remove();
        // The lambda does nothing but hold a reference; the entry is destroyed when the queued
        // call has been delivered and discarded.
        QMetaObject::invokeMethod(
            &threadNetworkAccess(), [ended] {}, Qt::QueuedConnection);
        return;
    }
}

// Returns false without touching the downloader when it is null, its URL is not a web address, or
// its key is already running. From fBegin on, the downloader counts as being on work.
bool DownloadControl::BeginDownload(const pw::Ref<HTTPDownloader>& d)
{
    if (!d || !isWebUrl(QUrl(d->url())) || find(d->Key())) return false;
    const QString key = d->Key();
    modFuncsForHttp::AddDownloader(d);
    d->fBegin();
    const int32_t type = d->DownloadType();
    if (type < HTTPDownloader::kText || type > HTTPDownloader::kBytes) return false;  // stays on work until Cancel
    auto running = std::make_unique<Running>();
    running->key = key;
    running->downloader = d;
    if (type == HTTPDownloader::kFile) {
        const QString folder = paths::privateTempFolder();
        // The process id tells whose a leftover is.
        running->file = std::make_unique<QTemporaryFile>(
            folder + u"/download-%1-XXXXXX"_qs.arg(QCoreApplication::applicationPid()));
        // The finished file has to outlast this object, so deletion is left to drop.
        running->file->setAutoRemove(false);
        // The constructor creates nothing on disk, so testing the folder here, before open, is
        // early enough. On failure the registration and the on-work state are undone.
        if (folder.isEmpty() || !running->file->open()) {
            modFuncsForHttp::RemoveDownloader(key);
            d->fEnd();
            return false;
        }
    }
    Running* r = running.get();
    running_.push_back(std::move(running));
    // The hooks capture the downloader by reference count and the entry as a plain pointer. That
    // pointer holds because the entry owns the transfer, and drop clears the hooks before letting
    // the entry go.
    NetTransfer::Hooks& hooks = r->transfer.hooks;
    hooks.connecting = [d] {
        d->LetfStatus(2);
        d->fOnConnecting(StatusCodeText(2));
    };
    hooks.requestSent = [d] {
        d->LetfStatus(11);
        d->fOnSendingRequest(StatusCodeText(11));
    };
    hooks.redirected = [d](const QUrl& to) {
        d->LetfStatus(3);
        d->fOnRedirecting(to.toString());
    };
    hooks.headers = [d, r] {
        d->LetfStatus(13);
        d->fOnMIMETypeAvailable(r->transfer.mimeType());
        d->LetfStatus(4);
        // Sizes are 64-bit in the transfer but 32-bit in the events, so a body of 3000000000 bytes
        // is announced as 2147483647.
        d->fOnBeginDownloadData(StatusCodeText(4), int32_t(std::min<qint64>(r->transfer.total(), INT32_MAX)));
    };
    hooks.progress = [d](qint64 received, qint64) {
        d->LetfStatus(5);
        d->fOnDownloadingData(int32_t(std::min<qint64>(received, INT32_MAX)));
    };
    // Passes the key rather than the entry, so complete looks it up again and does nothing if it
    // has been dropped.
    hooks.finished = [this, key] { complete(key); };
    const NetBounds& bounds = NetBounds::current();
    // A body written to disk and one held in memory have separate size limits.
    const qint64 cap = type == HTTPDownloader::kFile ? bounds.fileBodyBytes : bounds.memoryBodyBytes;
    d->LetfStatus(1);
    d->fOnFindingResource(StatusCodeText(1));
    // Compared with r and not with null, because a listener may have cancelled and started another
    // transfer under the same key.
    if (find(key) != r) return true;  // a listener cancelled it
    r->transfer.start("GET", QUrl(d->url()), {}, {}, cap, r->file.get(), true);
    return true;
}

// Turns a finished transfer into the downloader's result. The entry is dropped before the final
// status is announced, and the registry lets go of the downloader last.
void DownloadControl::complete(const QString& key)
{
    Running* r = find(key);
    if (!r) return;
    pw::Ref<HTTPDownloader> d = r->downloader;
    const NetTransfer& t = r->transfer;
    // An HTTP status of 400 or more is a failure even though the transfer itself went through: a
    // 404 without other error text is reported as "404" followed by the server's status text.
    const bool ok = !t.failed() && t.status() < 400;
    const int32_t count = int32_t(std::min<qint64>(t.received(), INT32_MAX));
    if (!ok) {
        QString why = t.errorText();
        if (why.isEmpty()) why = u"%1 %2"_qs.arg(t.status()).arg(t.statusText());
        drop(key);
        // fOnComplete relies on this order: status 0 keeps it from storing a value, and fOnError
        // has already supplied the description.
        d->LetfStatus(0);
        d->fOnError(why.isEmpty() ? StatusCodeText(0) : why);
        d->fOnComplete(0, pw::Variant());
        modFuncsForHttp::RemoveDownloader(key);
        return;
    }
    d->LetfStatus(6);
    d->fOnDownloadDataComplete(count);
    pw::Variant value;
    QByteArray pictureBytes;
    switch (d->DownloadType()) {
        case HTTPDownloader::kFile:
            // Closed before its name is announced, so the listener finds the content flushed to
            // disk.
            r->file->close();
            value = pw::Variant(r->file->fileName());
            d->LetfStatus(14);
            d->fOnCacheFileNameAvailable(r->file->fileName());
            r->file.reset();  // the completed file is the caller's
            break;
        case HTTPDownloader::kPicture:
            pictureBytes = t.body();
            // The value carries the picture object for callers, and pictureBytes the original data
            // that SaveAs writes.
            value = pw::Variant(pw::Ref<pw::Object>(modByteOptFuncs::BytesToPicture(pw::Variant::fromBytes(t.body()))));
            break;
        default: value = pw::Variant::fromBytes(t.body()); break;
    }
    // The body has been copied into value by now; t belongs to the entry and is not used after
    // this.
    drop(key);
    d->LetfStatus(17);
    d->fOnComplete(count, value, pictureBytes);
    modFuncsForHttp::RemoveDownloader(key);
}

// Also works when no transfer exists, as for a downloader with an unknown type: drop then finds
// nothing, and fEnd still takes it off work.
void DownloadControl::CancelDownload(const pw::Ref<HTTPDownloader>& d)
{
    if (!d) return;
    const QString key = d->Key();
    drop(key);
    d->fEnd();
    modFuncsForHttp::RemoveDownloader(key);
}

}  // namespace keelbase
