#pragma once
// Downloads one URL without blocking, as text (0), picture (1), file (2) or
// bytes (3), reporting each step as a status code, as notifications to its
// listener and, on success, to its handler delegate with the value.
//
// The transfer is run by the thread's download control (DownloadControl):
// a running downloader is kept in the thread's downloader registry by its
// Key, so the caller may drop it. Only http and https URLs start. A file
// download goes into a file of its own in the private temporary folder
// (created exclusively, mode 0600, under a name made here); a failed,
// cancelled or timed-out download removes it.

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"

#include <QByteArray>

namespace keelbase {

class HTTPDownloader;

// Hears every step of a download; each member gets the downloader first.
class KEELBASE_API IHTTPDownloaderEventListener : public virtual pw::Object {
public:
    virtual void OnBegin(const pw::Ref<HTTPDownloader>& d) = 0;
    virtual void OnEnd(const pw::Ref<HTTPDownloader>& d) = 0;
    virtual void OnError(const pw::Ref<HTTPDownloader>& d, const QString& description) = 0;
    virtual void OnFindingResource(const pw::Ref<HTTPDownloader>& d, const QString& statusText) = 0;
    virtual void OnConnecting(const pw::Ref<HTTPDownloader>& d, const QString& statusText) = 0;
    virtual void OnRedirecting(const pw::Ref<HTTPDownloader>& d, const QString& newLocation) = 0;
    virtual void OnBeginDownloadData(const pw::Ref<HTTPDownloader>& d, const QString& statusText, int32_t bytesMax) = 0;
    virtual void OnDownloadingData(const pw::Ref<HTTPDownloader>& d, int32_t bytesRead) = 0;
    virtual void OnDownloadDataComplete(const pw::Ref<HTTPDownloader>& d, int32_t bytesRead) = 0;
    virtual void OnUsingCachedCopy(const pw::Ref<HTTPDownloader>& d) = 0;
    virtual void OnSendingRequest(const pw::Ref<HTTPDownloader>& d, const QString& statusText) = 0;
    virtual void OnMIMETypeAvailable(const pw::Ref<HTTPDownloader>& d, const QString& mimeType) = 0;
    virtual void OnCacheFileNameAvailable(const pw::Ref<HTTPDownloader>& d, const QString& fileName) = 0;
    virtual void OnComplete(const pw::Ref<HTTPDownloader>& d, int32_t bytesRead, const pw::Variant& value) = 0;
    virtual void OnStatusChange(const pw::Ref<HTTPDownloader>& d, int32_t status) = 0;
};

struct HTTPDownloaderState {
    int32_t TimeOutTaskIndex = -1;
    int32_t Status = -1;
    pw::Ref<pw::Invoke> Handler;
    bool IsOnWork = false;
    QString Key;
    QString url;
    int32_t DownloadType = 0;
    QString CurrentUrl;
    QString MIMEType;
    int32_t BytesRead = 0;
    int32_t BytesMax = 0;
    QString ErrDescription;
    pw::Variant StoredValue;
    pw::Ref<IHTTPDownloaderEventListener> EventListener;
    // The received bytes of a picture download, which SaveAs writes.
    QByteArray PictureBytes;
};

class KEELBASE_API HTTPDownloader : public virtual pw::IObject, public virtual pw::ICloneable {
public:
    static constexpr const char16_t* kClassName = u"HTTPDownloader";
    enum Type : int32_t { kText = 0, kPicture = 1, kFile = 2, kBytes = 3 };

    ~HTTPDownloader() override;

    int32_t Status() const { return s_.Status; }
    QString StatusToString() const;
    static QString statusToString(int32_t status);
    int32_t fStatus() const { return s_.Status; }
    void LetfStatus(int32_t value);
    void LetEventListener(const pw::Ref<pw::Object>& listener);
    // Writes the value into sPath only; see the source for the refusals.
    void SaveAs(const QString& sPath, const QString& sFilename = {}, bool bOverWrite = false);
    QString FileName() const;
    QString url() const { return s_.url; }
    void Leturl(const QString& value);
    QString Key() const { return s_.Key; }
    void LetKey(const QString& value);
    int32_t DownloadType() const { return s_.DownloadType; }
    void LetDownloadType(int32_t value);
    bool ErrOccured() const { return s_.Status == 0; }
    QString ErrDescription() const { return s_.ErrDescription; }
    QString MIMEType() const { return s_.MIMEType; }
    int32_t BytesRead() const { return s_.BytesRead; }
    int32_t BytesMax() const { return s_.BytesMax; }
    QString CurrentUrl() const { return s_.CurrentUrl; }
    // False while working and for a URL other than http or https.
    bool BeginDownload(int32_t lTimeout = -1);
    void Cancel();
    void AddHandler(const pw::Ref<pw::Invoke>& oCallBack);
    void RemoveHandler() { s_.Handler = nullptr; }
    pw::Variant Value() const;
    bool IsOnWork() const { return s_.IsOnWork; }

    QString ToString() override;
    int32_t GetHashCode() const;
    int32_t GetHashcode() override { return GetHashCode(); }
    bool Equals(pw::Variant& Value) override;
    void Rebirth(const pw::Ref<HTTPDownloader>& r);
    pw::Ref<pw::Object> Clone() override;

    // Friend members, called by the download control.
    void fInit(const QString& key, const QString& url, int32_t type);
    void fBegin();
    void fEnd();
    void fOnError(const QString& description);
    void fOnFindingResource(const QString& text);
    void fOnConnecting(const QString& text);
    void fOnRedirecting(const QString& location);
    void fOnBeginDownloadData(const QString& text, int32_t bytesMax);
    void fOnDownloadingData(int32_t bytesRead);
    void fOnDownloadDataComplete(int32_t bytesRead);
    void fOnSendingRequest(const QString& text);
    void fOnMIMETypeAvailable(const QString& mimeType);
    void fOnCacheFileNameAvailable(const QString& fileName);
    void fOnComplete(int32_t count, const pw::Variant& value, const QByteArray& pictureBytes = {});

    // The time-out task's routine, reached by ordinal 1.
    void OnTimeOut();

    const pw::MemberTable* memberTable() const override;

private:
    void giveBackTimeOutTask();
    template <class F>
    void tell(F&& call);

    HTTPDownloaderState s_;
};

// The thread's download control: runs the transfers of the downloaders.
class KEELBASE_API DownloadControl {
public:
    static DownloadControl& current();
    ~DownloadControl();
    bool BeginDownload(const pw::Ref<HTTPDownloader>& d);
    void CancelDownload(const pw::Ref<HTTPDownloader>& d);
    static QString StatusCodeText(int32_t code);

    struct Running;

private:
    void complete(const QString& key);
    std::vector<std::unique_ptr<Running>> running_;
    Running* find(const QString& key);
    void drop(const QString& key);
};

}  // namespace keelbase
