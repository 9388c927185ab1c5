#pragma once
// The small shared services of the HTTP stack: the thread's registries of
// remote-call providers, running downloaders and batch-download contents,
// the split of a raw message into header block and body, and the MIME type
// of an extension. Names and keys compare without regard to case.

#include "keelbase/core/Api.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QStringList>

namespace keelbase::modFuncsForHttp {

// Invoke kinds a provider member may be called with (method, property get).
inline constexpr int32_t kCallableKinds = 1 | 2;

// A provider's callable members: member name → allowed invoke kinds.
struct MemberAllowance {
    QString member;
    int32_t kinds = kCallableKinds;
    // The name must be sent in exactly this case (otherwise case is ignored).
    bool exactCase = false;
};
using ProviderAllowList = std::vector<MemberAllowance>;

// False for Nothing, an empty name (a missing one takes the provider's
// registered class name; an object without one is refused) or a name
// already registered. The allow-list is kept with the entry: the transport
// refuses every member off it.
KEELBASE_API bool AddWebService(const pw::Ref<pw::Object>& provider, const pw::Variant& name = pw::Variant::missing(),
                                ProviderAllowList allowList = {});
KEELBASE_API void RemoveWebService(const QString& name);
KEELBASE_API pw::Ref<pw::Object> FindWebService(const QString& name);
// The allow-list registered with the provider of that name (empty when none).
KEELBASE_API ProviderAllowList WebServiceAllowList(const QString& name);

// Downloaders, keyed by their "Key" property when they are added; a
// look-up tries the last hit first.
KEELBASE_API void AddDownloader(const pw::Ref<pw::Object>& downloader);
KEELBASE_API int32_t IndexOfDownloader(const QString& key);
KEELBASE_API pw::Ref<pw::Object> GetDownloader(const QString& key);
KEELBASE_API void RemoveDownloader(const QString& key);
KEELBASE_API int32_t DownloaderCount();

KEELBASE_API void AddBatchDownload(const QString& name, const QByteArray& content);
KEELBASE_API int32_t IndexOfBatchDownload(const QString& name);
// The content at index, taken out of the registry (empty for a bad index).
KEELBASE_API QByteArray TakeBatchDownload(int32_t index);

// The bytes before the first CR LF CR LF and those after it; false, both
// empty, when there is none or the message begins with it.
KEELBASE_API bool SplitHeaderBody(const QByteArray& message, QByteArray& header, QByteArray& body);
KEELBASE_API bool SplitHeaderBody(const pw::Variant& message, pw::Variant& header, pw::Variant& body);

// The type of an extension given without its dot, lower-cased in ASCII;
// "application/octet-stream" for any other.
KEELBASE_API QString GetMIMEType(const QString& extension);

}  // namespace keelbase::modFuncsForHttp
