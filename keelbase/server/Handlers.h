#pragma once
// The built-in handlers a complete request is offered before the server's
// servlets: the remote call (a "WebService" header names the provider; the
// body's parts name the member, the invoke kind and the arguments; the
// reply is a multipart body), the batch download ("/BatchDownload?Name=…",
// each entry served once) and the file download with byte ranges from the
// server's home folder (never outside it). Each takes the request (and
// answers it) or declines; a switch of the server turns each off.

#include "keelbase/core/Api.h"
#include "keelbase/http/HTTPRequest.h"
#include "keelbase/http/HTTPResponse.h"

#include <QDateTime>

#include <functional>
#include <optional>

namespace keelbase {
class pSckData;
class HTTPServer;
}  // namespace keelbase

namespace keelbase::handlers {

// An open range ("bytes=N-") carries at most this many bytes past its start.
inline constexpr int64_t kOpenRangeSpan = 2048000;

// A byte range of a file: first and last byte, both included.
struct ByteRange {
    int64_t first = 0;
    int64_t last = 0;
};
// What a "Range" value asks of a file of that length: a range, or the status
// that refuses it (400 for a value that does not parse or ends before it
// starts, 416 for a start at or past the end).
struct RangeAnswer {
    std::optional<ByteRange> range;
    int32_t status = 0;
};
KEELBASE_API RangeAnswer parseRange(const QString& value, int64_t fileLength);

// The date in the RFC 1123 form, in UTC.
KEELBASE_API QString httpDate(const QDateTime& when);
// The current second in that form.
KEELBASE_API QString httpDateNow();

// Error codes of the remote call over HTTP besides the member's own.
inline constexpr int32_t kWebServiceError = int32_t(0x80020009u);
inline constexpr int32_t kNoProvider = 91;
inline constexpr int32_t kBadParts = 1000;
inline constexpr int32_t kControlRefused = 404;

// True when a built-in handler took the request. onWork: whether the
// connection's exchange still runs (a remote call may wait in the event loop).
// connection: the engine the request came on (a granted control request
// hands it over); without one control requests are refused.
KEELBASE_API bool handleBuiltIn(const pw::Ref<HTTPServer>& server, const pw::Ref<HTTPRequest>& request,
                                const pw::Ref<HTTPResponse>& response, const std::function<bool()>& onWork,
                                pSckData* connection = nullptr);

}  // namespace keelbase::handlers
