#pragma once
// The thread's HTTP context (reached through staticInstance): the public
// face of the thread's socket pool and server registry. The core cannot see
// the server layer, so its members reach the thread's host through the
// IHTTPHost entry that the server layer fills as the library loads; without
// it they answer as for an empty host.

#include "keelbase/core/Api.h"
#include "keelbase/core/ValueClass.h"
#include "platform/Object.h"
#include "platform/Variant.h"

#include <QStringList>

#include <vector>

namespace keelbase {

// What the thread's host of the HTTP stack offers the context.
class KEELBASE_API IHTTPHost {
public:
    virtual ~IHTTPHost() = default;
    virtual void InitialSocketsPool(int32_t count) = 0;
    virtual int32_t GetFreeCount() = 0;
    virtual pw::Ref<pw::Object> AddHTTPServer(const QString& name, int32_t port, const QString& homePath,
                                              const QString& homePage) = 0;
    virtual void RemoveServer(const pw::Variant& index) = 0;
    virtual std::vector<pw::Ref<pw::Object>> servers() = 0;
    virtual QStringList serverNames() = 0;
    virtual int32_t IndexOfServer(const pw::Variant& index) = 0;
    // The four totals over the running servers.
    enum class Total { ConnectedSockets, InUse, ConnectedClients };
    virtual int32_t total(Total which) = 0;
    virtual double GetSizeOfMemoryInUse() = 0;
    virtual QString GetMIME(const QString& s) = 0;
    virtual void RegisterBatchDownload(const QString& name, const QByteArray& data) = 0;
    virtual int32_t DownloaderCount() = 0;
};

// What the value-class protocol copies (Clone, Rebirth) and resets when it
// reads; only Count and, when Count is not 0, Items are persisted. Nothing
// fills Count and Items. The Outputer is not part of it.
struct KEELBASE_API HTTPContextRecord {
    pw::Variant Items;
    int32_t Count = 0;
    int32_t MinContentSizeForCache = 0;
    bool IsInSocketMode = false;
};

class KEELBASE_API HTTPContext : public ValueClass<HTTPContext, HTTPContextRecord> {
public:
    static constexpr int32_t kDefaultMinContentSizeForCache = 20480;
    static constexpr const char16_t* kClassName = u"HTTPContext";
    static const std::vector<Field<HTTPContextRecord>>& fields();

    HTTPContext() { record_.MinContentSizeForCache = kDefaultMinContentSizeForCache; }

    // Whether the HTTP transport uses the socket pool; the library set-up
    // makes the socket control available only then.
    bool IsInSocketMode() const { return record_.IsInSocketMode; }
    void LetIsInSocketMode(bool value) { record_.IsInSocketMode = value; }
    void InitialSocketsPool(int32_t count);
    int32_t GetFreeCount();
    pw::Ref<pw::Object> Outputer() const { return outputer_; }
    void SetOutputer(const pw::Ref<pw::Object>& value) { outputer_ = value; }
    // Nothing when the ten server slots are taken.
    pw::Ref<pw::Object> AddHTTPServer(const QString& sName, const pw::Variant& lPort = pw::Variant::missing(),
                                      const QString& sHomePath = {}, const QString& sHomePage = {});
    int32_t DownloaderCount();
    void RemoveServer(const pw::Variant& Index);
    pw::Variant GetServers();
    pw::Variant GetServerNames();
    pw::Ref<pw::Object> GetServer(const pw::Variant& Index);
    // A list position from a 16- or 32-bit integer or a name (any case); -1 for none.
    int32_t IndexOfServer(const pw::Variant& Index);
    int32_t GetServerCount();
    int32_t GetActiveConnectionsCount();
    int32_t GetActiveConnectionsCountEx();
    int32_t GetAcitveClientsCount();
    double GetSizeOfMemoryInUse();
    QString GetMIME(const QString& s);
    // Body size above which a client connection spools a received body to a file; 0 or less: never.
    int32_t MinContentSizeForCache() const { return record_.MinContentSizeForCache; }
    void LetMinContentSizeForCache(int32_t value) { record_.MinContentSizeForCache = value; }
    void RegisterBatchDownload(const QString& sName, const pw::Variant& bData);

    const pw::MemberTable* memberTable() const override;

    // The calling thread's host; null while the server layer is not loaded.
    static IHTTPHost* host();
    // Filled by the server layer as the library loads.
    static void setHostEntry(IHTTPHost* (*entry)());

private:
    pw::Ref<pw::Object> outputer_;
};

}  // namespace keelbase
