#include "keelbase/server/Handlers.h"

#include "keelbase/core/StaticClass.h"
#include "keelbase/http/modFuncsForHttp.h"
#include "keelbase/server/HTTPServer.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>

namespace keelbase::handlers {

namespace {
std::optional<int64_t> number(QStringView text)
{
    text = text.trimmed();
    if (text.isEmpty()) return std::nullopt;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok);
    if (!ok || n < 0) return std::nullopt;
    return n;
}

void answerStatus(HTTPResponse& response, int32_t status)
{
    response.LetStatusCode(status);
    response.EndIt();
}

bool batchDownload(const pw::Ref<HTTPRequest>& request, const pw::Ref<HTTPResponse>& response)
{
    const int32_t at = modFuncsForHttp::IndexOfBatchDownload(request->QueryString()->Item(pw::Variant(int32_t(0))));
    if (at < 0) {
        answerStatus(*response, 404);
        return true;
    }
    const QByteArray bytes = modFuncsForHttp::TakeBatchDownload(at);
    response->LetStatusCode(200);
    response->LetContentType(u"application/octet-stream"_qs);
    response->LetContentLength(int32_t(bytes.size()));
    // The bytes go out as they are, without the trailing line a buffered end adds.
    response->LetBuffer(false);
    response->Flush();
    response->BinaryWrite(pw::Variant::fromBytes(bytes));
    response->EndIt();
    return true;
}

bool fileDownload(const pw::Ref<HTTPRequest>& request, const pw::Ref<HTTPResponse>& response)
{
    const int32_t method = request->HTTPMethodType();
    if (method != qoHTTPMethodGet && method != qoHTTPMethodHead) return false;
    if (request->QueryString()->Count() > 0) return false;
    const QString path = request->GetFileToGet();
    if (path.isEmpty()) return false;
    const QFileInfo file(path);
    if (!file.isFile() || !file.isReadable()) {
        answerStatus(*response, 404);
        return true;
    }
    const int64_t length = file.size();
    const QString rangeValue = request->Headers()->Item(pw::Variant(u"Range"_qs));
    const bool hasRange = request->Headers()->Contains(u"Range"_qs);
    ByteRange range{0, length - 1};
    if (hasRange) {
        const RangeAnswer answer = parseRange(rangeValue, length);
        if (!answer.range) {
            if (answer.status == 416)
                response->AppendHeader(u"Content-Range"_qs, u"bytes */"_qs + QString::number(length));
            answerStatus(*response, answer.status);
            return true;
        }
        range = *answer.range;
    }
    const int64_t count = range.last - range.first + 1;
    // The socket's file send takes 32-bit offsets and lengths.
    if (range.last > INT32_MAX) {
        answerStatus(*response, 416);
        return true;
    }
    response->LetStatusCode(hasRange ? 206 : 200);
    response->LetContentType(request->Context()->GetMIME(path));
    response->LetContentLength(int32_t(count));
    if (hasRange) {
        response->AppendHeader(u"Content-Range"_qs, u"bytes "_qs + QString::number(range.first) + u'-' +
                                                        QString::number(range.last) + u'/' + QString::number(length));
    }
    response->AppendHeader(u"Date"_qs, httpDate(QDateTime::currentDateTimeUtc()));
    response->AppendHeader(u"Last-Modified"_qs, httpDate(file.lastModified()));
    response->Flush();
    if (method != qoHTTPMethodHead && count > 0)
        response->TransmitFile(path, pw::Variant(int32_t(range.first)), pw::Variant(int32_t(count)));
    response->EndIt();
    return true;
}
}  // namespace

RangeAnswer parseRange(const QString& value, int64_t fileLength)
{
    const qsizetype equals = value.indexOf(u'=');
    if (equals < 0 || value.left(equals).trimmed().compare(u"bytes", Qt::CaseInsensitive) != 0) return {{}, 400};
    const QStringView rangeText = QStringView(value).mid(equals + 1);
    const qsizetype dash = rangeText.indexOf(u'-');
    if (dash < 0) return {{}, 400};
    const std::optional<int64_t> first = number(rangeText.left(dash));
    const std::optional<int64_t> last = number(rangeText.mid(dash + 1));
    if (!first) {
        // "bytes=-N": the last N bytes.
        if (!last || rangeText.left(dash).trimmed().size() != 0) return {{}, 400};
        if (*last == 0 || fileLength == 0) return {{}, 416};
        return {ByteRange{std::max<int64_t>(0, fileLength - *last), fileLength - 1}, 0};
    }
    if (!rangeText.mid(dash + 1).trimmed().isEmpty() && !last) return {{}, 400};
    if (last && *last < *first) return {{}, 400};
    if (*first >= fileLength) return {{}, 416};
    const int64_t end = last ? *last : *first + kOpenRangeSpan;
    return {ByteRange{*first, std::min(end, fileLength - 1)}, 0};
}

QString httpDate(const QDateTime& when)
{
    return QLocale::c().toString(when.toUTC(), u"ddd, dd MMM yyyy HH:mm:ss"_qs) + u" GMT"_qs;
}

bool handleBuiltIn(const pw::Ref<HTTPServer>& server, const pw::Ref<HTTPRequest>& request,
                   const pw::Ref<HTTPResponse>& response)
{
    if (request->IsWebService()) return false;  // remote calls over HTTP are not served by these handlers
    if (request->IsBatchDownload())
        return (!server || server->UseDefaultMethodForBatchDown()) && batchDownload(request, response);
    return server && server->UseDefaultMethodForFileGet() && fileDownload(request, response);
}

}  // namespace keelbase::handlers
