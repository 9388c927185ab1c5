#include "keelbase/client/WebServiceClient.h"

#include "keelbase/http/HTTPContentDetails.h"
#include "keelbase/http/HttpText.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/runtime/DispInvoke.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/server/ControlHandOver.h"
#include "keelbase/server/Handlers.h"
#include "keelbase/server/Packets.h"
#include "keelbase/storage/Compression.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

namespace keelbase {

namespace {

const pw::ClassRegistration webServiceClientClass{"Keelbase", "WebServiceClient",
                                                  [] { return pw::Ref<pw::Object>(pw::makeRef<WebServiceClient>()); }};

const QString kBusyText = u"无效过程调用，也许当前SOAP对象正在执行另一个任务"_qs;
const QString kNotReturnedText = u"WebService调用失败，远程WebService调用未返回"_qs;
const QString kNetworkText = u"网络错误，数据传输异常或中断。"_qs;
const QString kNotSerializableText = u"参数无法串行化，无法发送至远程WebService!"_qs;
const QString kUnknownFailureText = u"远程WebService执行失败，原因未知"_qs;
const QString kBadSettingText = u"无效的参数设置"_qs;
const QString kNoLocalProviderText =
    u"远端WebService错误: 对象变量或 With 块变量未设置，远端 Service服务的提供者未初始化"_qs;

// The socket protocol's reply codes as the client reports them.
QString clientReplyCodeText(int32_t code)
{
    switch (code) {
        case -1001: return u"远端WebService2错误: 数据传输错误，未接到有效数据"_qs;
        case -1002:
        case -1007: return u"远端WebService2错误: 数据传输错误，数据不完整"_qs;
        case -1003:
        case -1004:
        case -1005:
        case -1006:
        case -1009: return u"远端WebService2错误: 数据传输错误，数据有效性检查失败"_qs;
        case -1008:
        case -1013: return u"远端WebService2错误: 对象变量或 With 块变量未设置，远端 Service服务的提供者未初始化"_qs;
        case -1014: return u"远端WebService2错误: 远端WebService 拒绝控制"_qs;
        case -1015: return u"远端WebService2错误: 必选参数"_qs;
        case -1016: return u"远端WebService2错误: 对象不支持Let(Set)属性"_qs;
        case -1017: return u"远端WebService2错误: 返回值不支持串行化，无法透过网络传递"_qs;
        default: return {};
    }
}

// Hands each call made on the hooked dispatch to the client as a remote call.
class RemoteCallHook : public IHookedObjectEventListener {
public:
    explicit RemoteCallHook(WebServiceClient& client) : client_(pw::Ref<WebServiceClient>(&client)) {}
    void DynamicInvoke(const pw::Ref<HookedObject>&, int32_t lInvokeKind, const QString& Name, int32_t ParamsCount,
                       pw::Variant& params, pw::Variant& Result, pw::Variant& InvokeResult) override
    {
        pw::Ref<WebServiceClient> client = client_.lock();
        if (!client) return;
        WebServiceClient::Call call;
        call.raiseErrors = false;
        call.invokeKind = lInvokeKind;
        call.name = Name;
        call.argCount = ParamsCount;
        if (ParamsCount > 0) call.args = params;
        client->InvokeRemote(call);
        Result = call.result;
        InvokeResult = pw::Variant(call.invokeResult);
    }

private:
    pw::WeakRef<WebServiceClient> client_;  // the client holds the hook, not the other way round
};

// The server side reaches the client layer through this entry.
const bool controlHandOverFilled = [] {
    ControlHandOver& entry = controlHandOver();
    entry.newClient = [] {
        auto client = pw::makeRef<WebServiceClient>();
        client->fLetIsApplicable(false);
        return pw::Ref<pw::Object>(client);
    };
    entry.initClient = [](const pw::Ref<pw::Object>& o, const QString& serviceRef) {
        if (auto client = pw::refCast<WebServiceClient>(o))
            client->fInit(QString(), serviceRef, false, -1, false, qoHTTPConnectionKeepAlive, false);
    };
    entry.handOver = [](const pw::Ref<pw::Object>& o, const pw::Ref<pSckData>& connection) {
        auto client = pw::refCast<WebServiceClient>(o);
        if (!client) return;
        auto transport = pw::makeRef<pXMLHTTP>(pXMLHTTP::kOverConnection);
        transport->fLetIsBackspin(true);
        transport->fSetSckData(connection);
        connection->BackspinForServer(transport);
        client->fSetXMLHttp(transport);
        client->fLetIsApplicable(true);
    };
    return true;
}();

// Optional trailing arguments of the file members.
void fileArgsAtLeast(const pw::Args& a, size_t required)
{
    if (a.size() < required) pw::raise(pw::err::kWrongArgumentCount);
}
bool fileBoolArg(const pw::Args& a, size_t i) { return a.size() > i && !a[i].isMissing() && a[i].toBool(); }
int32_t fileLongArg(const pw::Args& a, size_t i, int32_t fallback)
{
    return a.size() > i && !a[i].isMissing() ? a[i].toLong() : fallback;
}

QString multipartType(const QString& id)
{
    return u"multipart/form-data; boundary="_qs + QString::fromUtf16(http::kBoundaryDashes) + id;
}

}  // namespace

WebServiceClient::WebServiceClient() : err_(pw::makeRef<ErrInfo>()) {}

WebServiceClient::~WebServiceClient() = default;

void WebServiceClient::fInit(const QString& sWebserviceServer, const QString& sWebService, bool bAsync,
                             int32_t lTimeout, bool bSendHeadBeforeExecute, int32_t lConnectionMode, bool bUseDispHook)
{
    serverAddress_ = sWebserviceServer;
    serviceName_ = sWebService;
    isAsync_ = bAsync;
    timeOut_ = lTimeout;
    sendHeadBeforeExecute_ = bSendHeadBeforeExecute;
    connectionMode_ = lConnectionMode;
    if (bUseDispHook && !hooked_) {
        hooked_ = HookedObject::GetOrCreateHookedObject(pw::Ref<pw::Object>(this));
        if (hooked_) {
            hooked_->LetInvokeHookMode(qoDIMInvokeHookDynamic);
            hooked_->LetNeedReverseInvokeArgs(false);
            hooked_->AddEventListener(pw::makeRef<RemoteCallHook>(*this));
        }
    }
}

void WebServiceClient::LetIsVIAHttp(bool value)
{
    if (!isBusy_) isViaHttp_ = value;
}

void WebServiceClient::setReplyTimeoutMs(int32_t ms)
{
    replyTimeoutMs_ = ms;
    if (transport_) transport_->setReplyTimeoutMs(ms);
}

QString WebServiceClient::replyHeader(const QString& name) const
{
    return replyHeaders_ ? replyHeaders_->Item(pw::Variant(name)) : QString();
}

void WebServiceClient::Abort()
{
    if (pw::Ref<pXMLHTTP> transport = transport_) transport->Abort();
}

pw::Variant WebServiceClient::CallByName(const QString& Name, int32_t lInvokeKind, const std::vector<pw::Variant>& Args)
{
    Call call;
    call.invokeKind = lInvokeKind == 2 ? 3 : lInvokeKind;
    call.name = Name;
    call.argCount = int32_t(Args.size());
    if (!Args.empty()) {
        pw::Array list = pw::Array::sized(pw::vt::Variant, 0, int32_t(Args.size()));
        // Last first, as a dispatch call carries them.
        for (size_t i = 0; i < Args.size(); ++i) list.set(int32_t(Args.size() - 1 - i), Args[i]);
        call.args = pw::Variant(std::move(list));
    }
    InvokeRemote(call);
    return call.result;
}

bool WebServiceClient::ApplyControl(const QString& sServiceRef)
{
    if (connectionMode_ != qoHTTPConnectionKeepAlive) {
        // The connection would close on both sides right after the grant.
        auto record = pw::makeRef<ErrInfo>();
        record->fInit(QString(), qoWSInvokeErrConnectionIsOverTime, serviceName_, kBadSettingText);
        err_->Rebirth(record);
        pw::raise(qoWSInvokeErrConnectionIsOverTime, serviceName_, kBadSettingText);
    }
    Call call;
    call.invokeKind = 3;
    call.isControlRequest = true;
    call.argCount = 1;
    pw::Array list = pw::Array::sized(pw::vt::Variant, 0, 1);
    list.set(0, pw::Variant(sServiceRef));
    call.args = pw::Variant(std::move(list));
    InvokeRemote(call);
    const bool granted = call.result.toBool();
    // From now on the connection serves the calls the other side makes over it.
    if (granted && transport_ && transport_->fSckData()) transport_->fSckData()->BackspinForClient();
    return granted;
}

// ---------------------------------------------------------------- the call road

void WebServiceClient::InvokeRemote(Call& call)
{
    pw::Ref<WebServiceClient> self(this);
    if ((transport_ && transport_->fSckData() && transport_->fSckData()->IsOnWork()) || isBusy_) {
        // Refused: the running call keeps its busy flag and its record.
        if (call.raiseErrors) pw::raise(qoWSInvokeErrIsBusy, serviceName_, kBusyText);
        call.invokeResult = handlers::kWebServiceError;
        return;
    }
    if (!isViaHttp_ && serverAddress_.compare(u"."_qs, Qt::CaseInsensitive) != 0 && call.argCount > 255) {
        // One byte carries the count in a packet.
        if (call.raiseErrors) pw::raise(qoWSInvokeErrParamsCannotBeSerialized, serviceName_, kNotSerializableText);
        call.invokeResult = handlers::kWebServiceError;
        return;
    }
    isBusy_ = true;
    replyHeaders_.reset();
    Failure failure;
    try {
        if (serverAddress_.compare(u"."_qs, Qt::CaseInsensitive) == 0) {
            failure = invokeLocal(call);
        } else {
            QString url = serverAddress_;
            if (sendHeadBeforeExecute_ && !call.isControlRequest) {
                failure = isViaHttp_ ? headStep(url) : Failure{qoWSInvokeErrConnectionIsOverTime, kBadSettingText};
            }
            QByteArray body;
            int32_t original = -1;
            if (failure.number == 0)
                failure = isViaHttp_ ? buildHttpRequest(call, body, original) : buildSocketRequest(call, body);
            if (failure.number == 0) failure = openTransport(pXMLHTTP::kPost, url, true);
            if (failure.number == 0) {
                if (isViaHttp_) {
                    transport_->SetDefaultContentContentTypeHeader();
                    if (!requestBoundary_.isEmpty())
                        transport_->SetRequestHeader(u"Content-Type"_qs, multipartType(requestBoundary_));
                    transport_->SetRequestHeader(u"WebService"_qs, serviceName_);
                    transport_->SetRequestHeader(u"User-Agent"_qs, u"QoClient"_qs);
                    if (connectionMode_ == qoHTTPConnectionKeepAlive)
                        transport_->SetRequestHeader(u"Connection"_qs, u"Keep-Alive"_qs);
                    transport_->SetRequestHeader(u"IsContentCompressed"_qs, u"1"_qs);
                    transport_->SetRequestHeader(u"ContentLengthOrig"_qs, QString::number(original));
                    transport_->SetRequestHeader(u"RequireContentCompress"_qs, u"1"_qs);
                    if (call.isControlRequest) transport_->SetRequestHeader(u"IsApplyControl"_qs, u"1"_qs);
                    for (const auto& [name, value] : extraHeaders_) transport_->SetRequestHeader(name, value);
                }
                transport_->Send(pw::Variant::fromBytes(body), !isViaHttp_);
                if (transport_->IsAborted()) {
                    failure = {qoWSInvokeErrNetWorkErr, kNetworkText};
                } else {
                    if (connectionMode_ != qoHTTPConnectionKeepAlive && transport_->fSckData())
                        transport_->fSckData()->CloseIt();
                    failure = judgeStatus(false);
                    if (isViaHttp_ && transport_->ReadyState() == 4) replyHeaders_ = transport_->responseHeaders();
                    if (failure.number == 0) failure = isViaHttp_ ? readHttpReply(call) : readSocketReply(call);
                }
            }
        }
    } catch (const pw::Error& e) {
        failure = {e.number(), e.description()};
    }
    finish(call, failure);
}

void WebServiceClient::finish(Call& call, const Failure& failure)
{
    if (failure.number == 0) {
        err_->Clear();
        isBusy_ = false;
        return;
    }
    auto record = pw::makeRef<ErrInfo>();
    record->fInit(QString(), failure.number, serviceName_, failure.text);
    err_->Rebirth(record);
    isBusy_ = false;
    // An asynchronous call is judged and recorded, never raised.
    if (call.raiseErrors && !isAsync_) pw::raise(failure.number, serviceName_, failure.text);
    call.invokeResult = handlers::kWebServiceError;
}

WebServiceClient::Failure WebServiceClient::invokeLocal(Call& call)
{
    pw::Ref<pw::Object> provider = modFuncsForHttp::FindWebService(serviceName_);
    if (!provider) return {pw::err::kObjectNotSet, kNoLocalProviderText};
    try {
        if (!call.name.isEmpty()) {
            pw::Variant args = call.args.isEmpty() ? pw::Variant(pw::Array::sized(pw::vt::Variant, 0, 0)) : call.args;
            call.result = modDispInvoke::InvokeMember(provider, pw::Variant(call.name), call.invokeKind, args);
        } else if (call.invokeKind == 1) {
            pw::Args none;
            pw::invoke(*provider, pw::DISPID_VALUE, pw::kMethod, none);
        } else {
            call.result = pw::Variant(provider);
        }
    } catch (const pw::Error& e) {
        return {e.number(), e.description()};
    }
    return {};
}

WebServiceClient::Failure WebServiceClient::openTransport(int32_t method, const QString& url, bool requestContentOnly)
{
    if (!transport_) {
        transport_ = pw::makeRef<pXMLHTTP>();
        transport_->setReplyTimeoutMs(replyTimeoutMs_);
    } else {
        transport_->fReset();
    }
    if (!transport_->OpenIt(method, url, false, timeOut_, requestContentOnly))
        return {qoWSInvokeErrCannotOpen, url + u" 可能不是一个有效的WebService服务器地址。"_qs};
    return {};
}

WebServiceClient::Failure WebServiceClient::headStep(QString& url)
{
    for (int redirections = 0;; ++redirections) {
        Failure failure = openTransport(pXMLHTTP::kHead, url, false);
        if (failure.number != 0) return failure;
        transport_->SetDefaultContentContentTypeHeader();
        transport_->SetRequestHeader(u"WebService"_qs, serviceName_);
        transport_->SetRequestHeader(u"User-Agent"_qs, u"QoClient"_qs);
        if (connectionMode_ == qoHTTPConnectionKeepAlive)
            transport_->SetRequestHeader(u"Connection"_qs, u"Keep-Alive"_qs);
        transport_->Send();
        if (transport_->IsAborted()) return {qoWSInvokeErrNetWorkErr, kNetworkText};
        failure = judgeStatus(true);
        if (failure.number != 0) return failure;
        const QString next = transport_->GetResponseHeader(u"NewUrl"_qs);
        if (next.isEmpty()) return {};
        if (redirections >= kMaxRedirections)
            return {qoWSInvokeErrWrongHTTPState,
                    u"远程WebService返回状态:"_qs + transport_->StatusText() + u",无效过程调用。"_qs};
        url = next;
    }
}

WebServiceClient::Failure WebServiceClient::judgeStatus(bool headStep)
{
    if (transport_->ReadyState() != 4)
        return {qoWSInvokeErrNoneReturn,
                headStep ? u"远程WebService没有有效结果返回，无效过程调用。"_qs : kNotReturnedText};
    switch (transport_->Status()) {
        case 200: return {};
        case kStatusClosedWhileConnecting:
            return {qoWSInvokeErrCannotConnectionForbidden, u"连接申请被远程主机拒绝。"_qs};
        case kStatusCannotConnect: return {qoWSInvokeErrCannotConnectToRemoteHost, u"无法连接到远程主机。"_qs};
        case kStatusErrorOccurred: return {qoWSInvokeErrNetWorkErr, kNetworkText};
        case kStatusOverTime: return {qoWSInvokeErrConnectionIsOverTime, u"连接超时。"_qs};
        case 403: return {qoWSInvokeErrHTTPForbidden, u"远程WebService拒绝调用，无效过程调用。"_qs};
        default:
            return {qoWSInvokeErrWrongHTTPState,
                    headStep ? u"远程WebService返回状态:"_qs + transport_->StatusText() + u",无效过程调用。"_qs
                             : kNotReturnedText};
    }
}

WebServiceClient::Failure WebServiceClient::buildHttpRequest(const Call& call, QByteArray& body, int32_t& original)
{
    auto content = pw::makeRef<HTTPContent>();
    try {
        content->WriteValue(pw::Variant(call.name));
        content->WriteValue(pw::Variant(call.invokeKind));
        if (call.argCount == 0) {
            content->WriteValue(pw::Variant(int16_t(0)));
        } else {
            content->WriteValue(pw::Variant(call.argCount));
            content->WriteValue(call.args);
        }
    } catch (const pw::Error&) {
        return {qoWSInvokeErrParamsCannotBeSerialized, kNotSerializableText};
    }
    // The fixed id unless a part's data hold its delimiter; the Content-Type names it.
    const QString id = content->Details()->fSafeBoundary(QString::fromUtf16(kFixedBoundaryId));
    const QByteArray raw = content->Details()->toBytes(id);
    requestBoundary_ = id == QString::fromUtf16(kFixedBoundaryId) ? QString() : id;
    if (!Compression::fDeflate(raw.constData(), raw.size(), body))
        return {qoWSInvokeErrCompressedErr, u"调用WebService过程中，数据压缩失败!"_qs};
    original = int32_t(raw.size());
    return {};
}

WebServiceClient::Failure WebServiceClient::buildSocketRequest(const Call& call, QByteArray& packet)
{
    QByteArray payload;
    try {
        auto bag = pw::makeRef<PropBag2>();
        bag->WriteProperty(u"0"_qs, pw::Variant(serviceName_));
        bag->WriteProperty(u"1"_qs, pw::Variant(call.name));
        bag->WriteProperty(u"2"_qs, pw::Variant(uint8_t(call.invokeKind)));
        bag->WriteProperty(u"3"_qs, pw::Variant(uint8_t(call.argCount)));
        pw::Variant args = call.args;
        if (call.argCount > 0) bag->WriteProperty(u"4"_qs, args);
        payload = bag->fArgsToBinary().toBytes();
    } catch (const pw::Error&) {
        return {qoWSInvokeErrParamsCannotBeSerialized, kNotSerializableText};
    }
    // The block's own length is a 16-bit field.
    if (payload.size() > 32767) return {qoWSInvokeErrParamsCannotBeSerialized, kNotSerializableText};
    uint8_t flags = connectionMode_ == qoHTTPConnectionKeepAlive ? packets::kKeepAlive : 0;
    if (call.compressReply) flags |= packets::kCompressReply;
    int32_t original = -1;
    if (call.compressRequest) {
        QByteArray packed;
        if (!Compression::fDeflate(payload.constData(), payload.size(), packed))
            return {qoWSInvokeErrCompressedErr, u"调用WebService过程中，启用数据压缩失败!"_qs};
        original = int32_t(payload.size());
        payload = packed;
    }
    const uint8_t kind = call.isControlRequest ? packets::kControl : packets::kCall;
    packet = packets::header(kind, flags, payload.size(), original) + payload;
    return {};
}

WebServiceClient::ReplyOutcome WebServiceClient::decodeHttpReply(const QByteArray& body, QString contentType,
                                                                 const std::shared_ptr<const SerialAllowList>& allow)
{
    try {
        return readHttpParts(body, std::move(contentType), allow);
    } catch (const pw::Error&) {
        // A code or text of the wrong type: the reply is not one of ours.
        return {qoWSInvokeErrReturnInvalidData, u"6 WebService调用失败，远程WebService调用返回不正确"_qs, {}};
    }
}

WebServiceClient::ReplyOutcome WebServiceClient::readHttpParts(const QByteArray& body, QString contentType,
                                                               const std::shared_ptr<const SerialAllowList>& allow)
{
    if (body.isEmpty())
        return {qoWSInvokeErrReturnNullData, u"4 WebService调用失败，远程WebService返回数据无效"_qs, {}};
    // The server names a fresh id when a part collided with the fixed one.
    const QString id = http::takeBoundary(contentType).value_or(QString::fromUtf16(kFixedBoundaryId));
    if (!body.contains(HTTPContentDetails::delimiterOf(id)))
        return {qoWSInvokeErrReturnInvalidData, u"5 WebService调用失败，远程WebService返回数据无效"_qs, {}};
    auto content = pw::makeRef<HTTPContent>();
    content->Details()->fSetAllowList(allow);
    content->Details()->fParse(body, id);
    HTTPContentDetails& parts = *content->Details();
    if (parts.Count() == 0)
        return {qoWSInvokeErrReturnInvalidData, u"6 WebService调用失败，远程WebService调用返回不正确"_qs, {}};
    auto value = [&parts](int32_t at) {
        pw::Variant index(at);
        pw::Ref<HTTPContentDetail> part = parts.Item(index);
        return part ? part->Value() : pw::Variant();
    };
    const int32_t code = value(0).toLong();
    if (code == 0) return {0, {}, parts.Count() > 1 ? value(1) : pw::Variant()};
    if (code == -1) return {qoWSInvokeErrReturnInvalidData, kUnknownFailureText, {}};
    // The server's failure reply carries the error's own number in part "1".
    if (code == handlers::kWebServiceError && parts.Count() >= 3) return {value(1).toLong(), value(2).toString(), {}};
    return {code, value(2).toString(), {}};
}

WebServiceClient::ReplyOutcome WebServiceClient::decodeSocketReply(const QByteArray& body, const SerialAllowList* allow)
{
    if (body.isEmpty())
        return {qoWSInvokeErrReturnNullData, u"4 WebService调用失败，远程WebService返回数据无效"_qs, {}};
    auto bag = pw::makeRef<PropBag2>();
    try {
        bag->fArgsReadFromBinary(pw::Variant::fromBytes(body), allow);
    } catch (const pw::Error&) {
        return {qoWSInvokeErrReturnInvalidData, u"WebService调用失败，远程WebService调用返回不正确"_qs, {}};
    }
    if (bag->Count() == 0)
        return {qoWSInvokeErrReturnInvalidData, u"WebService调用失败，远程WebService调用返回不正确"_qs, {}};
    try {
        const int32_t code = bag->ReadProperty(pw::Variant(int32_t(0))).toLong();
        if (code == 0) return {0, {}, bag->Count() > 1 ? bag->ReadProperty(pw::Variant(int32_t(1))) : pw::Variant()};
        if (code == -1) return {qoWSInvokeErrReturnInvalidData, kUnknownFailureText, {}};
        if (code <= -1001 && code >= -1017) return {code, clientReplyCodeText(code), {}};
        return {code, bag->Count() > 1 ? bag->ReadProperty(pw::Variant(int32_t(1))).toString() : QString(), {}};
    } catch (const pw::Error&) {
        // A code or text of the wrong type: the reply is not one of ours.
        return {qoWSInvokeErrReturnInvalidData, u"WebService调用失败，远程WebService调用返回不正确"_qs, {}};
    }
}

WebServiceClient::Failure WebServiceClient::readHttpReply(Call& call)
{
    ReplyOutcome outcome = decodeHttpReply(transport_->ResponseBody().toBytes(),
                                           transport_->GetResponseHeader(u"Content-Type"_qs), allow_);
    if (outcome.number == 0) call.result = outcome.result;
    return {outcome.number, outcome.text};
}

WebServiceClient::Failure WebServiceClient::readSocketReply(Call& call)
{
    ReplyOutcome outcome = decodeSocketReply(transport_->ResponseBody().toBytes(), allow_.get());
    if (outcome.number == 0) call.result = outcome.result;
    return {outcome.number, outcome.text};
}

const pw::MemberTable* WebServiceClient::memberTable() const
{
    using pw::bind::member;
    using W = WebServiceClient;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("IsApplicable", member(&W::IsApplicable))
                               .get("IsVIAHttp", member(&W::IsVIAHttp))
                               .let("IsVIAHttp", member(&W::LetIsVIAHttp))
                               .get("Err", member(&W::Err))
                               .get("LastErr", member(&W::LastErr))
                               .get("LastErrNumber", member(&W::LastErrNumber))
                               .get("IsBusy", member(&W::IsBusy))
                               .get("TotalToSend", member(&W::TotalToSend))
                               .get("TotalToReceive", member(&W::TotalToReceive))
                               .get("Sent", member(&W::Sent))
                               .get("Received", member(&W::Received))
                               .get("IsSending", member(&W::IsSending))
                               .get("IsReceiving", member(&W::IsReceiving))
                               .get("HookedObject", member(&W::GetHookedObject))
                               .get("ConnectionMode", member(&W::ConnectionMode))
                               .let("ConnectionMode", member(&W::LetConnectionMode))
                               .get("Invoker", member(&W::Invoker))
                               .method("ApplyControl", member(&W::ApplyControl))
                               .method("Abort", member(&W::Abort))
                               .method("FilePost",
                                       [](pw::Object& self, pw::Args& a) {
                                           fileArgsAtLeast(a, 2);
                                           return pw::Variant(dynamic_cast<W&>(self).FilePost(
                                               a[0].toString(), a[1].toString(), fileBoolArg(a, 2), fileBoolArg(a, 3)));
                                       })
                               .method("FilePostInResumeBrokenTransferMode",
                                       [](pw::Object& self, pw::Args& a) {
                                           fileArgsAtLeast(a, 2);
                                           return pw::Variant(dynamic_cast<W&>(self).FilePostInResumeBrokenTransferMode(
                                               a[0].toString(), a[1].toString(),
                                               fileLongArg(a, 2, W::kDefaultChunkSize)));
                                       })
                               .method("FileGetInResumeBrokenTransferMode2",
                                       [](pw::Object& self, pw::Args& a) {
                                           fileArgsAtLeast(a, 2);
                                           return pw::Variant(dynamic_cast<W&>(self).FileGetInResumeBrokenTransferMode2(
                                               a[0].toString(), a[1].toString(), fileLongArg(a, 2, W::kDefaultChunkSize),
                                               fileLongArg(a, 3, 0)));
                                       })
                               .method("FileGetInResumeBrokenTransferMode",
                                       [](pw::Object& self, pw::Args& a) {
                                           fileArgsAtLeast(a, 2);
                                           return pw::Variant(dynamic_cast<W&>(self).FileGetInResumeBrokenTransferMode(
                                               a[0].toString(), a[1].toString(), fileLongArg(a, 2, W::kDefaultChunkSize)));
                                       })
                               .method("FileGet",
                                       [](pw::Object& self, pw::Args& a) {
                                           fileArgsAtLeast(a, 2);
                                           return pw::Variant(dynamic_cast<W&>(self).FileGet(
                                               a[0].toString(), a[1].toString(), fileBoolArg(a, 2), fileBoolArg(a, 3)));
                                       })
                               .method("FileGet2",
                                       [](pw::Object& self, pw::Args& a) {
                                           fileArgsAtLeast(a, 1);
                                           return pw::Variant(
                                               dynamic_cast<W&>(self).FileGet2(a[0].toString(), fileBoolArg(a, 1)));
                                       })
                               .method("FileHead",
                                       [](pw::Object& self, pw::Args& a) {
                                           fileArgsAtLeast(a, 1);
                                           auto record = std::make_shared<qoFileInfoRecord>();
                                           record->typeName = u"qoFileInfoType"_qs;
                                           record->value = dynamic_cast<W&>(self).FileHead(a[0].toString());
                                           return pw::Variant(std::shared_ptr<const pw::Record>(std::move(record)));
                                       })
                               .method("CallByName", [](pw::Object& self, pw::Args& args) -> pw::Variant {
                                   if (args.size() < 2) pw::raise(pw::err::kWrongArgumentCount);
                                   std::vector<pw::Variant> rest(args.begin() + 2, args.end());
                                   return dynamic_cast<W&>(self).CallByName(args[0].toString(), args[1].toLong(), rest);
                               }));
    return &table;
}

}  // namespace keelbase
