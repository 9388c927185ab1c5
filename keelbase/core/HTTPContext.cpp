/*
 * Forwards most members to the host that a registered entry function returns, and supplies an
 * answer of its own when there is none. The forwarding members ask host() on every call and store
 * no pointer, so the entry function decides each time which host replies. Server look-ups combine
 * two host calls, one for the position and one for the list. The record's fields and the outputer
 * stay in this object and are not passed to the host here. memberTable() binds both kinds of
 * member to their names.
 */
#include "keelbase/core/HTTPContext.h"

#include "keelbase/core/ValueClassTable.h"
#include "platform/Binding.h"

namespace keelbase {

namespace {
// One pointer for the whole process; any choice by thread happens inside the function it points
// to. The null is a constant initialiser, set before dynamic initialisation runs, so an entry
// stored while the library loads is not overwritten afterwards.
IHTTPHost* (*hostEntry)() = nullptr;

pw::Variant objectArray(const std::vector<pw::Ref<pw::Object>>& objects)
{
    std::vector<pw::Variant> items;
    for (const pw::Ref<pw::Object>& o : objects) items.emplace_back(o);
    // The element type is given explicitly, so it does not have to come from the elements, of
    // which there may be none.
    return pw::Variant(pw::Array::fromList(items, pw::vt::Object));
}
}  // namespace

const std::vector<Field<HTTPContextRecord>>& HTTPContext::fields()
{
    using R = HTTPContextRecord;
    static const std::vector<Field<R>> list = [] {
        Field<R> items = field(u"Items"_qs, &R::Items);
        // One test serves both directions. On reading it looks at the Count just read, so Count
        // must stay ahead of Items in the list: a Count of 0 skips Items, a Count of 3 expects it.
        items.writeIf = items.readIf = [](const R& r) { return r.Count != 0; };
        return std::vector<Field<R>>{field(u"Count"_qs, &R::Count), items};
    }();
    return list;
}

// Null has two sources, no entry set or an entry that returns null, so callers test the result and
// not the entry.
IHTTPHost* HTTPContext::host() { return hostEntry ? hostEntry() : nullptr; }

// The last call wins; passing null brings the fallback answers back.
void HTTPContext::setHostEntry(IHTTPHost* (*entry)()) { hostEntry = entry; }

void HTTPContext::InitialSocketsPool(int32_t count)
{
    if (IHTTPHost* h = host()) h->InitialSocketsPool(count);
}

int32_t HTTPContext::GetFreeCount() { return host() ? host()->GetFreeCount() : 0; }

pw::Ref<pw::Object> HTTPContext::AddHTTPServer(const QString& sName, const pw::Variant& lPort, const QString& sHomePath,
                                               const QString& sHomePage)
{
    IHTTPHost* h = host();
    if (!h) return nullptr;
    // Only a left-out port becomes 80; an explicit 0 goes to the host as 0.
    return h->AddHTTPServer(sName, lPort.isMissing() ? 80 : lPort.toLong(), sHomePath, sHomePage);
}

int32_t HTTPContext::DownloaderCount() { return host() ? host()->DownloaderCount() : 0; }

void HTTPContext::RemoveServer(const pw::Variant& Index)
{
    if (IHTTPHost* h = host()) h->RemoveServer(Index);
}

pw::Variant HTTPContext::GetServers()
{
    return objectArray(host() ? host()->servers() : std::vector<pw::Ref<pw::Object>>{});
}

pw::Variant HTTPContext::GetServerNames()
{
    std::vector<pw::Variant> names;
    if (IHTTPHost* h = host()) {
        for (const QString& name : h->serverNames()) names.emplace_back(name);
    }
    // Without a host the list stays empty, and the caller still receives an array Variant, not an
    // Empty one.
    return pw::Variant(pw::Array::fromList(names, pw::vt::String));
}

pw::Ref<pw::Object> HTTPContext::GetServer(const pw::Variant& Index)
{
    IHTTPHost* h = host();
    if (!h) return nullptr;
    const int32_t at = h->IndexOfServer(Index);
    // The position indexes a list fetched by a second call, so the host must use the same order
    // and length in IndexOfServer() and servers(). The reference is copied out before the
    // temporary vector is destroyed.
    return at < 0 ? nullptr : h->servers()[size_t(at)];
}

int32_t HTTPContext::IndexOfServer(const pw::Variant& Index) { return host() ? host()->IndexOfServer(Index) : -1; }

int32_t HTTPContext::GetServerCount() { return host() ? int32_t(host()->servers().size()) : 0; }

int32_t HTTPContext::GetActiveConnectionsCount()
{
    return host() ? host()->total(IHTTPHost::Total::ConnectedSockets) : 0;
}

// Differs from GetActiveConnectionsCount() only in the total it asks for: InUse, not
// ConnectedSockets.
int32_t HTTPContext::GetActiveConnectionsCountEx() { return host() ? host()->total(IHTTPHost::Total::InUse) : 0; }

int32_t HTTPContext::GetAcitveClientsCount() { return host() ? host()->total(IHTTPHost::Total::ConnectedClients) : 0; }

double HTTPContext::GetSizeOfMemoryInUse() { return host() ? host()->GetSizeOfMemoryInUse() : 0.0; }

// Without a host every input gets the generic binary type, even a name ending in .html.
QString HTTPContext::GetMIME(const QString& s) { return host() ? host()->GetMIME(s) : u"application/octet-stream"_qs; }

void HTTPContext::RegisterBatchDownload(const QString& sName, const pw::Variant& bData)
{
    // toBytes() runs only when a host exists; without one, bData is never converted.
    if (IHTTPHost* h = host()) h->RegisterBatchDownload(sName, bData.toBytes());
}

const pw::MemberTable* HTTPContext::memberTable() const
{
    using pw::bind::member;
    using Q = HTTPContext;
    // Built once, on the first call, and shared by all instances, so it must hold nothing that
    // belongs to one object. Outputer binds let and set to the same method, which makes both forms
    // of assignment act alike.
    static const pw::MemberTable& table = pw::permanentTable(
        withProtocol(pw::MemberTable()
                         .get("IsInSocketMode", member(&Q::IsInSocketMode))
                         .let("IsInSocketMode", member(&Q::LetIsInSocketMode))
                         .method("InitialSocketsPool", member(&Q::InitialSocketsPool))
                         .method("GetFreeCount", member(&Q::GetFreeCount))
                         .get("Outputer", member(&Q::Outputer))
                         .let("Outputer", member(&Q::SetOutputer))
                         .set("Outputer", member(&Q::SetOutputer))
                         .method("AddHTTPServer", member(&Q::AddHTTPServer))
                         .get("DownloaderCount", member(&Q::DownloaderCount))
                         .method("RemoveServer", member(&Q::RemoveServer))
                         .method("GetServers", member(&Q::GetServers))
                         .method("GetServerNames", member(&Q::GetServerNames))
                         .method("GetServer", member(&Q::GetServer))
                         .method("IndexOfServer", member(&Q::IndexOfServer))
                         .method("GetServerCount", member(&Q::GetServerCount))
                         .method("GetActiveConnectionsCount", member(&Q::GetActiveConnectionsCount))
                         .method("GetActiveConnectionsCountEx", member(&Q::GetActiveConnectionsCountEx))
                         .method("GetAcitveClientsCount", member(&Q::GetAcitveClientsCount))
                         .method("GetSizeOfMemoryInUse", member(&Q::GetSizeOfMemoryInUse))
                         .method("GetMIME", member(&Q::GetMIME))
                         .get("MinContentSizeForCache", member(&Q::MinContentSizeForCache))
                         .let("MinContentSizeForCache", member(&Q::LetMinContentSizeForCache))
                         .method("RegisterBatchDownload", member(&Q::RegisterBatchDownload))));
    return &table;
}

}  // namespace keelbase
