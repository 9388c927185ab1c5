/*
 * Keeps three per-thread lists for the HTTP stack (providers, downloaders and batch contents) and
 * offers two stateless helpers for messages and MIME types. Entries are found by a linear,
 * case-blind scan that yields a position, or -1 for a miss, and the other functions build on that
 * position. A removal moves later entries down, so a position holds only until the next removal
 * from its list. Provider names are unique, while downloader keys and batch names may repeat.
 */
#include "keelbase/http/modFuncsForHttp.h"

#include "interfaces/Persistence.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/storage/MimeTable.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"

namespace keelbase::modFuncsForHttp {

namespace {
struct Provider {
    QString name;
    pw::Ref<pw::Object> object;
    ProviderAllowList allowList;
};
struct Downloader {
    QString key;
    pw::Ref<pw::Object> object;
};
struct Batch {
    QString name;
    QByteArray content;
};
// The thread's registries, in registration order.
struct Registries {
    std::vector<Provider> providers;
    std::vector<Downloader> downloaders;
    // Position of the last downloader found, only a hint: removals do not adjust it, so
    // IndexOfDownloader checks it before use.
    int32_t lastHit = 0;
    std::vector<Batch> batches;
};
Registries& registries() { return *threadTable<Registries>(); }

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Answers the first match in registration order. nameOf picks the text to compare, which lets the
// three entry types share one scan.
template <class List, class Name>
int32_t indexIn(const List& list, const QString& name, Name nameOf)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (sameName(nameOf(list[i]), name)) return int32_t(i);
    return -1;
}
int32_t providerIndex(const QString& name)
{
    if (name.isEmpty()) return -1;
    return indexIn(registries().providers, name, [](const Provider& p) { return p.name; });
}
}  // namespace

// The class part of the provider's persisted class name, when the class
// registry knows that class; empty otherwise.
static QString registeredClassName(const pw::Ref<pw::Object>& provider)
{
    auto persistence = pw::refCast<pw::IStreamPersistence>(provider);
    if (!persistence) return {};
    const QString qualified = persistence->ClassName();
    const qsizetype dot = qualified.lastIndexOf(u'.');
    // The last dot divides the two parts, so "A.B.C" is looked up as class "C" of "A.B". A name
    // with no dot, or with its only dot in front, is refused.
    if (dot <= 0) return {};
    const QString className = qualified.mid(dot + 1);
    return pw::ClassRegistry::contains(qualified.left(dot), className) ? className : QString();
}

bool AddWebService(const pw::Ref<pw::Object>& provider, const pw::Variant& name, ProviderAllowList allowList)
{
    if (!provider) return false;
    const QString given = name.isMissing() ? registeredClassName(provider) : name.toString();
    // A taken name is refused, not replaced; to change a provider or its allow-list, call
    // RemoveWebService first.
    if (given.isEmpty() || providerIndex(given) >= 0) return false;
    registries().providers.push_back({given, provider, std::move(allowList)});
    return true;
}

void RemoveWebService(const QString& name)
{
    const int32_t at = providerIndex(name);
    if (at >= 0) registries().providers.erase(registries().providers.begin() + at);
}

pw::Ref<pw::Object> FindWebService(const QString& name)
{
    const int32_t at = providerIndex(name);
    return at < 0 ? nullptr : registries().providers[size_t(at)].object;
}

ProviderAllowList WebServiceAllowList(const QString& name)
{
    const int32_t at = providerIndex(name);
    // An empty list can mean an unknown name or a provider registered without a list;
    // FindWebService tells the two apart.
    return at < 0 ? ProviderAllowList{} : registries().providers[size_t(at)].allowList;
}

int32_t DownloaderCount() { return int32_t(registries().downloaders.size()); }

void AddDownloader(const pw::Ref<pw::Object>& downloader)
{
    if (!downloader) return;
    // The key is read once, here, so a later change of the object's Key does not affect look-ups.
    // Reading it before the push also means that nothing is added if the call raises.
    const QString key = pw::invoke(downloader, u"Key"_qs, pw::kPropertyGet).toString();
    registries().downloaders.push_back({key, downloader});
}

int32_t IndexOfDownloader(const QString& key)
{
    Registries& r = registries();
    if (r.downloaders.empty()) return -1;
    // The hint may be stale after a removal, so both range and key are tested. With two
    // downloaders, removing the second leaves lastHit at 1 and the size at 1; the range test fails
    // and the scan takes over.
    if (r.lastHit >= 0 && size_t(r.lastHit) < r.downloaders.size() &&
        sameName(r.downloaders[size_t(r.lastHit)].key, key))
        return r.lastHit;
    const int32_t at = indexIn(r.downloaders, key, [](const Downloader& d) { return d.key; });
    if (at >= 0) r.lastHit = at;
    return at;
}

pw::Ref<pw::Object> GetDownloader(const QString& key)
{
    const int32_t at = IndexOfDownloader(key);
    return at < 0 ? nullptr : registries().downloaders[size_t(at)].object;
}

void RemoveDownloader(const QString& key)
{
    const int32_t at = IndexOfDownloader(key);
    if (at >= 0) registries().downloaders.erase(registries().downloaders.begin() + at);
}

void AddBatchDownload(const QString& name, const QByteArray& content)
{
    registries().batches.push_back({name, content});
}

int32_t IndexOfBatchDownload(const QString& name)
{
    // With repeated names the oldest entry is found first; once it is taken, the next one of that
    // name turns up.
    return indexIn(registries().batches, name, [](const Batch& b) { return b.name; });
}

QByteArray TakeBatchDownload(int32_t index)
{
    std::vector<Batch>& batches = registries().batches;
    if (index < 0 || size_t(index) >= batches.size()) return {};
    // The content is moved out before erase destroys its entry. An empty result can also be an
    // entry whose content was empty.
    QByteArray content = std::move(batches[size_t(index)].content);
    batches.erase(batches.begin() + index);
    return content;
}

bool SplitHeaderBody(const QByteArray& message, QByteArray& header, QByteArray& body)
{
    // Both outputs are cleared before the search, so message must not be the same array as header
    // or body.
    header.clear();
    body.clear();
    const qsizetype p = message.indexOf("\r\n\r\n");
    // For "A: 1", CR LF CR LF, "xy", p is 4: the header is "A: 1", without its closing CR LF, and
    // the body starts at 8.
    if (p <= 0) return false;
    header = message.left(p);
    body = message.mid(p + 4);
    return true;
}

bool SplitHeaderBody(const pw::Variant& message, pw::Variant& header, pw::Variant& body)
{
    // Splitting into locals means that header or body may be the same variant as message. A
    // message that is not a byte array gives false and two empty byte arrays.
    QByteArray h, b;
    const bool split = message.isByteArray() && SplitHeaderBody(message.toBytes(), h, b);
    header = pw::Variant::fromBytes(h);
    body = pw::Variant::fromBytes(b);
    return split;
}

QString GetMIMEType(const QString& extension) { return mimeTypeOfExtension(extension); }

}  // namespace keelbase::modFuncsForHttp
