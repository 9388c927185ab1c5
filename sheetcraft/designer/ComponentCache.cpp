/*
 * Keeps the page bytes of loaded components in three parallel lists (bytes, GUIDs, urls), where
 * one index means the same component. LoadComponentPage gets the bytes by the provider's mode,
 * parses them and appends an entry; the two searches give the index from which ReadCachedComponent
 * parses a page again. Loading does not look for an existing entry, so a caller searches first to
 * avoid a second one. The remaining functions work on object trees and tie an instance's objects
 * to those of its template through GUID and Templete.
 */
#include "sheetcraft/designer/ComponentCache.h"

#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageItem.h"
#include "keelbase/storage/StorageItems.h"
#include "platform/GuidText.h"
#include "sheetcraft/kinds/Combination.h"
#include "sheetcraft/model/DataProvider.h"
#include "sheetcraft/model/IDataStorage.h"
#include "sheetcraft/model/Page.h"
#include "sheetcraft/model/RemoteFileGet.h"
#include "sheetcraft/model/RemoteNames.h"
#include "sheetcraft/model/Url.h"
#include "sheetcraft/model/WsObjects.h"
#include "sheetcraft/model/modCreator.h"

#include <QFileInfo>

namespace sheetcraft {

namespace {

// The first match wins, so of two entries with the same text the older is found; -1 means none.
int32_t firstCaseless(const std::vector<QString>& texts, const QString& sought)
{
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i].compare(sought, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i);
    return -1;
}

// The bytes of the package's item "Page"; nothing for a file that is no
// package or has no such item.
std::optional<QByteArray> componentPageItemBytes(const QString& sFile)
{
    // Opening a missing path would make a package there.
    if (!QFileInfo(sFile).isFile()) return std::nullopt;
    auto storage = pw::makeRef<keelbase::Storage>();
    if (storage->OpenIt2(sFile, pw::Variant(QString()), pw::Variant(int32_t(3))) != keelbase::kOpenOk)
        return std::nullopt;
    std::optional<QByteArray> bytes;
    pw::Variant key{QStringLiteral("Page")};
    if (const pw::Ref<keelbase::StorageItem> item = storage->Items()->Item(key)) {
        // An item that holds something other than a byte array counts as no page.
        const pw::Variant data = item->Bytes();
        if (data.isByteArray()) bytes = data.toBytes();
    }
    storage->CloseIt();
    return bytes;
}

}  // namespace

int32_t ComponentCache::FindComponentByGuid(const QString& sGuid) const { return firstCaseless(guids_, sGuid); }

int32_t ComponentCache::FindComponentByUrl(const QString& sUrl) const { return firstCaseless(urls_, sUrl); }

pw::Ref<Page> ComponentCache::ReadCachedComponent(int32_t i, const pw::Ref<DataProvider>& provider) const
{
    // Also refuses the -1 of a failed search, so a search result can be passed in unchecked.
    if (i < 0 || i >= TemplateCacheCount()) return {};
    const pw::Variant given = provider ? pw::Variant(pw::Ref<pw::Object>(provider)) : pw::Variant::missing();
    const pw::Ref<Page> page = modCreator::readPageBytes(bytes_[size_t(i)], given).page;
    if (page && provider) page->SetDataProvider(provider);
    return page;
}

pw::Ref<Page> ComponentCache::LoadComponentPage(const QString& sUrl, const pw::Ref<DataProvider>& provider,
                                                const RemoteWaiter& wait)
{
    if (sUrl.isEmpty() || !provider) return {};
    std::optional<QByteArray> bytes;
    // The mode decides what sUrl means: a package's path, an item's key in the storage, or a
    // remote name whose fetched file is then read as a package.
    switch (provider->Mode()) {
        case qoDataPvFile: bytes = componentPageItemBytes(sUrl); break;
        case qoDataPvStorage:
            if (const pw::Ref<IDataStorage> store = provider->Storage()) {
                const pw::Variant data = store->GetItemBytes(pw::Variant(sUrl));
                if (data.isByteArray()) bytes = data.toBytes();
            }
            break;
        default: {
            // Url mode: a name from page content, checked before anything is sent.
            const pw::Ref<RemoteFileGetPool> pool = provider->RemoteFileGetPool();
            if (!pool || !isRemoteNameAccepted(sUrl)) break;
            modCreator::FetchWait fetched;
            // Writes into fetched, a local of this call, so wait must have finished with it by the
            // time it returns.
            auto fetch = [&] {
                const RemoteFileGetPool::Request request = pool->request(sUrl);
                fetched = modCreator::awaitFetch(request.worker, request.ticket);
            };
            if (wait) {
                // A waiter that answers false gives up the load; nothing is cached.
                if (!wait(fetch)) return {};
            } else {
                fetch();
            }
            if (fetched.delivered) bytes = componentPageItemBytes(fetched.path);
            break;
        }
    }
    if (!bytes || bytes->isEmpty()) return {};
    const pw::Ref<Page> page = modCreator::readPageBytes(*bytes, pw::Variant(pw::Ref<pw::Object>(provider))).page;
    if (!page) return {};
    page->SetDataProvider(provider);
    // Only bytes that parsed into a page get here, and the three lists grow together; an early
    // return above leaves them in step.
    bytes_.push_back(*bytes);
    guids_.push_back(page->GUID());
    urls_.push_back(sUrl);
    return page;
}

// Finds a component that would contain itself, as when A holds B and B holds A. Either the GUID or
// the url is enough, and empty texts are skipped because they would match any entry that lacks
// one.
bool ComponentCache::Expansion::onChain(const QString& sGuid, const QString& sUrl) const
{
    for (const auto& [guid, url] : chain) {
        if (!sGuid.isEmpty() && guid.compare(sGuid, Qt::CaseInsensitive) == 0) return true;
        if (!sUrl.isEmpty() && url.compare(sUrl, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

void ComponentCache::Clear()
{
    expansion_ = {};
    bytes_.clear();
    guids_.clear();
    urls_.clear();
}

bool ComponentCache::IsNestedInstance(const pw::Ref<IWSObject>& o)
{
    if (!o || !pw::refCast<Combination>(o) || o->Templete().isEmpty()) return false;
    const pw::Ref<Url> url = o->Url();
    return url && !url->value().isEmpty();
}

// Searches depth first and does not test oTree itself. A child is compared before the nested test,
// so a nested instance can be the counterpart though its contents are not searched.
pw::Ref<IWSObject> ComponentCache::FindTemplateCounterpart(const pw::Ref<IWSObject>& oTree, const QString& sGuid)
{
    const pw::Ref<WsObjects> children = oTree ? oTree->existingChildren() : nullptr;
    if (!children) return {};
    for (int32_t i = 0; i < children->Count(); ++i) {
        const pw::Ref<IWSObject> child = children->Item(i);
        if (!child) continue;
        if (child->Templete() == sGuid) return child;
        // A nested instance stands for its own component page. A plain
        // group inside an instance names its counterpart in Templete too,
        // so only a Url tells the two apart.
        if (IsNestedInstance(child)) continue;
        if (pw::Ref<IWSObject> found = FindTemplateCounterpart(child, sGuid)) return found;
    }
    return {};
}

void ComponentCache::RenewComponentGuids(const pw::Ref<IWSObject>& oWsObj)
{
    if (!oWsObj) return;
    // The old GUID has to be saved before it is replaced: an object with GUID "A" gets Templete
    // "A" and a new GUID, and FindTemplateCounterpart finds it by "A".
    oWsObj->LetTemplete(oWsObj->GUID());
    oWsObj->LetGUID(pw::newGuidText());
    // Templete was just filled, so for a combination with a GUID the Url now decides. The contents
    // of a nested instance keep their GUIDs.
    if (IsNestedInstance(oWsObj)) return;
    if (const pw::Ref<WsObjects> children = oWsObj->existingChildren())
        for (int32_t i = 0; i < children->Count(); ++i) RenewComponentGuids(children->Item(i));
}

}  // namespace sheetcraft
