#pragma once
// The remote-call client: calls a member of a provider registered under a
// service name with an embedded server (or in this process, for the
// address "."), in one of two wire modes over the own HTTP client:
//
// - HTTP mode: a POST of a compressed multipart body, parts "0" the member
//   name, "1" the invoke kind, "2" the argument count (a 16-bit 0 and
//   nothing more without arguments), "3" the arguments last first; the
//   reply's part "0" is the code (0 success, then part "1" the result).
// - Socket mode (the default): one packet of kind 2 whose argument block
//   holds "0" the service, "1" the name, "2" the kind and "3" the count as
//   bytes, "4" the arguments; the reply block's entry "0" is the code.
//
// Failures are numbered errors (qoWebServiceInvokeErrEnum, the reply
// codes, the provider's own numbers) whose source is the service name;
// each is kept in Err. Values from the wire make objects only for the
// classes of the client's allow-list, empty by default.

#include "keelbase/client/pXMLHTTP.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/runtime/HookedObject.h"
#include "keelbase/serial/SerialAllowList.h"
#include "keelbase/server/SideRecord.h"

#include <QFile>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace keelbase {

enum qoHttpConnectionModeEnum : int32_t { qoHTTPConnectionClose = 0, qoHTTPConnectionKeepAlive = 1 };

enum qoWebServiceInvokeErrEnum : int32_t {
    qoWSInvokeErrIsBusy = 2001,
    qoWSInvokeErrCannotOpen = 2002,
    qoWSInvokeErrCannotConnectionForbidden = 2003,
    qoWSInvokeErrCannotConnectToRemoteHost = 2004,
    qoWSInvokeErrNoneReturn = 2005,
    qoWSInvokeErrNetWorkErr = 2006,
    qoWSInvokeErrHTTPForbidden = 2007,
    qoWSInvokeErrWrongHTTPState = 2008,
    qoWSInvokeErrParamsCannotBeSerialized = 2009,
    qoWSInvokeErrCompressedErr = 2010,
    qoWSInvokeErrReturnNullData = 2011,
    qoWSInvokeErrReturnInvalidData = 2012,
    qoWSInvokeErrConnectionIsOverTime = 2013,
};

// What FileHead answers of a remote file.
struct KEELBASE_API qoFileInfoType {
    QString Name;
    int32_t Length = -1;  // -1: no such file, or nothing was asked
    int16_t Version = 0;
    pw::Date LastWriteTime;
};

// FileHead's answer as late-bound callers get it: a record of that type name.
struct KEELBASE_API qoFileInfoRecord : pw::Record {
    qoFileInfoType value;
};

class PropBag2;

class KEELBASE_API WebServiceClient : public virtual pw::Object {
public:
    static constexpr const char16_t* kClassName = u"WebServiceClient";
    // How often the HEAD step follows "NewUrl" before the call fails.
    static constexpr int kMaxRedirections = 5;

    WebServiceClient();
    ~WebServiceClient() override;

    void fInit(const QString& sWebserviceServer, const QString& sWebService, bool bAsync = false, int32_t lTimeout = -1,
               bool bSendHeadBeforeExecute = false, int32_t lConnectionMode = qoHTTPConnectionKeepAlive,
               bool bUseDispHook = false);

    bool IsApplicable() const { return isApplicable_; }
    bool IsVIAHttp() const { return isViaHttp_; }
    void LetIsVIAHttp(bool value);
    pw::Ref<ErrInfo> Err() const { return err_; }
    pw::Ref<ErrInfo> LastErr() const { return err_; }
    int32_t LastErrNumber() const { return err_->Number(); }
    bool IsBusy() const { return isBusy_; }
    int32_t TotalToSend() const { return transport_ ? transport_->TotalToSend() : -1; }
    int32_t TotalToReceive() const { return transport_ ? transport_->TotalToReceive() : -1; }
    int32_t Sent() const { return transport_ ? transport_->Sent() : -1; }
    int32_t Received() const { return transport_ ? transport_->Received() : -1; }
    bool IsSending() const { return transport_ && transport_->IsSending(); }
    bool IsReceiving() const { return transport_ && transport_->IsReceiving(); }
    pw::Ref<HookedObject> GetHookedObject() const { return hooked_; }
    // The hooked dispatch: every member call made on it becomes a remote
    // call of that name, which answers 0x80020009 on failure (details in
    // Err); Nothing without the hook.
    pw::Ref<pw::Object> Invoker() const { return hooked_ ? hooked_->GetDispatch() : nullptr; }
    int32_t ConnectionMode() const { return connectionMode_; }
    void LetConnectionMode(int32_t value) { connectionMode_ = value; }
    // Asks the server to take over this connection and call the service
    // sServiceRef of this side over it; true when granted, and the
    // connection then serves those calls. Mode 0 fails with 2013 at once.
    bool ApplyControl(const QString& sServiceRef);
    // Ends the running call (it fails with 2006); from any thread.
    void Abort();
    // Calls the member with the arguments in their natural order; lInvokeKind
    // 1 method, 2 property get (sent as 3), 4 let, 8 set.
    pw::Variant CallByName(const QString& Name, int32_t lInvokeKind, const std::vector<pw::Variant>& Args = {});

    // File operations over the binary protocol (never HTTP), on paths under
    // the remote server's home folder. Each raises its failure and keeps it
    // in Err; an asynchronous client raises nothing and answers the empty
    // result (False, "", Length -1), its outcome kept in Err.
    qoFileInfoType FileHead(const QString& sFile);
    // The whole remote file into sToSave: the data go into a new private
    // file beside it, which replaces sToSave only once the reply was whole
    // (and as long as the head said); a failure leaves sToSave as it was.
    // Without bForceUpdate a local file with the remote last-write time is
    // current: True without a transfer.
    bool FileGet(const QString& sFile, const QString& sToSave, bool bRequireCompress = false,
                 bool bForceUpdate = false);
    // The whole remote file into a new file of the private temporary
    // folder; its path, or "" (and no file left) on failure.
    QString FileGet2(const QString& sFile, bool bRequireCompress = false);
    // Posts the whole local file sToPost to the remote path sFile
    // (bForceUpdate has no effect). An empty local file fails with 1.
    bool FilePost(const QString& sFile, const QString& sToPost, bool bCompressIt = false, bool bForceUpdate = false);
    // Uploads in chunks, going on from the counts the server keeps of an
    // interrupted upload of the same file; True without sending when the
    // server already holds the file (same length and time).
    bool FilePostInResumeBrokenTransferMode(const QString& sFile, const QString& sToPost,
                                            int32_t lChunkSize = kDefaultChunkSize);
    // Downloads in chunks into sToSave + ".dl", counting each chunk's bytes in
    // sToSave + ".dlcfg"; an interrupted download goes on where it stopped
    // while an earlier copy of sToSave exists (else it starts afresh). Only a
    // complete ".dl" of the head's length replaces sToSave. A remote file that
    // changes between chunks fails with 2012 and drops the side files; side
    // files that are links or not regular files fail with 75.
    bool FileGetInResumeBrokenTransferMode2(const QString& sFile, const QString& sToSave,
                                            int32_t lChunkSize = kDefaultChunkSize, int32_t lInterval = 0);
    bool FileGetInResumeBrokenTransferMode(const QString& sFile, const QString& sToSave,
                                           int32_t lChunkSize = kDefaultChunkSize)
    {
        return FileGetInResumeBrokenTransferMode2(sFile, sToSave, lChunkSize, 0);
    }

    // The file bytes the last download fetched (a resumed one: only those it lacked).
    int64_t lastFetchedBytes() const { return lastFetched_; }

    static constexpr int32_t kDefaultChunkSize = 2 * 1024 * 1024;
    // The side files of a resumable download, after the target's path.
    static constexpr const char16_t* kDownloadDataSuffix = u".dl";
    static constexpr const char16_t* kDownloadStateSuffix = u".dlcfg";

    // The state record of a resumable download, in the layout the server
    // keeps for an upload.
    using TransferState = SideRecord;
    TransferState NewTransferState(const qoFileInfoType& fi, int32_t chunkSize) const;
    // nullopt when the file is missing, not a regular file, a link, or does not read.
    static std::optional<TransferState> ReadTransferState(const QString& path);
    // Creates path (it must not exist) with the record; raises 75 when it
    // cannot, 6 for a text longer than 255 bytes.
    static void WriteTransferState(const QString& path, const TransferState& record);

    // The server's record of an interrupted upload: count -1 when it keeps
    // none, 0 when nothing is left to send.
    struct UploadState {
        int32_t chunkSize = 0;
        int32_t count = 0;
        std::vector<int32_t> done;
    };

    // Settings of our own: the reply time-out of the transport, and what
    // values from the wire may create.
    int32_t replyTimeoutMs() const { return replyTimeoutMs_; }
    void setReplyTimeoutMs(int32_t ms);
    void setAllowList(std::shared_ptr<const SerialAllowList> allow) { allow_ = std::move(allow); }
    // HTTP mode only: header fields every later request carries, and a field
    // of the last call's reply ("" when it had none or no reply came).
    using HeaderFields = std::vector<std::pair<QString, QString>>;
    void setExtraRequestHeaders(HeaderFields fields) { extraHeaders_ = std::move(fields); }
    QString replyHeader(const QString& name) const;

    // Friend members.
    pw::Ref<pXMLHTTP> fXMLHttp() const { return transport_; }
    void fSetXMLHttp(const pw::Ref<pXMLHTTP>& transport) { transport_ = transport; }
    bool fIsApplicable() const { return isApplicable_; }
    void fLetIsApplicable(bool value) { isApplicable_ = value; }
    QString serverAddress() const { return serverAddress_; }
    QString serviceName() const { return serviceName_; }

    // One call, as the entry points hand it over. args are last first.
    struct Call {
        bool raiseErrors = true;
        int32_t invokeKind = 1;
        QString name;
        pw::Variant args;  // a variant array, or Empty without arguments
        int32_t argCount = 0;
        pw::Variant result;
        int32_t invokeResult = 0;
        bool isControlRequest = false;
        bool compressRequest = true;
        bool compressReply = true;
    };
    void InvokeRemote(Call& call);

    // The two reply decoders: the failure's number (0 for success) and text,
    // and the result. Values make objects only for allow's classes.
    struct ReplyOutcome {
        int32_t number = 0;
        QString text;
        pw::Variant result;
    };
    static ReplyOutcome decodeHttpReply(const QByteArray& body, QString contentType,
                                        const std::shared_ptr<const SerialAllowList>& allow);
    static ReplyOutcome decodeSocketReply(const QByteArray& body, const SerialAllowList* allow);

    const pw::MemberTable* memberTable() const override;

private:
    static ReplyOutcome readHttpParts(const QByteArray& body, QString contentType,
                                      const std::shared_ptr<const SerialAllowList>& allow);
    struct Failure {
        int32_t number = 0;
        QString text;
    };
    // Each answers the failure, or number 0 when the step succeeded.
    Failure invokeLocal(Call& call);
    Failure headStep(QString& url);
    Failure buildHttpRequest(const Call& call, QByteArray& body, int32_t& original);
    Failure buildSocketRequest(const Call& call, QByteArray& packet);
    Failure judgeStatus(bool headStep);
    Failure readHttpReply(Call& call);
    Failure readSocketReply(Call& call);
    // The transport, made on first use, reset and opened; 2002 when the URL will not open.
    Failure openTransport(int32_t method, const QString& url, bool requestContentOnly);
    void finish(Call& call, const Failure& failure);
    // The request road of the file kinds: busy check, packet, send, judged
    // reply; reply receives the reply's block. attach runs just before the
    // send (a ranged get attaches its file there).
    Failure fileRequest(uint8_t kind, uint8_t flags, QByteArray payload, bool compress, PropBag2& reply,
                        const std::function<void()>& attach = {});
    // Runs one file operation between the busy flag and the exit: clears Err
    // on success, records and raises a failure.
    void runFileOperation(const std::function<Failure()>& operation);
    // Kind 5 for the whole file into the existing local file; the remote
    // time through date.
    Failure getWhole(const QString& sFile, const std::shared_ptr<QFile>& data, bool compressed, pw::Date& date);
    // Kind 5 for bytes first … last into data at first; with side, the
    // record file positioned on the chunk's count, which the connection keeps
    // current. date receives the remote time when wantDate.
    Failure getRange(const QString& sFile, const std::shared_ptr<QFile>& data, int32_t first, int32_t last,
                     const std::shared_ptr<QFile>& side, bool wantDate, pw::Date& date);
    // Kind 6 for bytes first … last of the local file (last -1: to its end).
    Failure postRange(const QString& sFile, const QString& local, int32_t first, int32_t last, bool compress,
                      bool isLast, bool isFirst, bool resumable, bool overwrite);
    Failure queryUploadState(const QString& sFile, const QString& local, UploadState& state);
    Failure downloadResumable(const QString& sFile, const QString& sToSave, int32_t chunkSize, int32_t interval,
                              const qoFileInfoType& fi);
    Failure uploadResumable(const QString& sFile, const QString& sToPost, int32_t chunkSize);

    QString serverAddress_;
    QString serviceName_;
    bool isAsync_ = false;
    int32_t timeOut_ = -1;
    bool sendHeadBeforeExecute_ = false;
    int32_t connectionMode_ = qoHTTPConnectionKeepAlive;
    pw::Ref<ErrInfo> err_;
    bool isBusy_ = false;
    bool isApplicable_ = true;
    bool isViaHttp_ = false;
    pw::Ref<pXMLHTTP> transport_;
    pw::Ref<HookedObject> hooked_;
    // A fresh boundary id the request body took (empty: the fixed one).
    QString requestBoundary_;
    int32_t replyTimeoutMs_ = pXMLHTTP::kDefaultReplyTimeoutMs;
    int64_t lastFetched_ = 0;
    std::shared_ptr<const SerialAllowList> allow_ = std::make_shared<SerialAllowList>();
    HeaderFields extraHeaders_;
    pw::Ref<NameValueCollection> replyHeaders_;  // the last HTTP-mode reply's
};

}  // namespace keelbase
