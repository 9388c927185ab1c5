// A test plug-in for the page library's remote fetch: an "FTPClient" of the
// worker host's allowed name that serves files from memory. Start keeps the
// cache folder (nothing when it is missing), PtrCn answers the identity of
// an abort handle, and GetFile writes "served " + the name to the file the
// cache rule names and answers its path; a name starting "missing" raises
// the store's 1511.

#include "keelbase/client/RemoteCallClient.h"
#include "keelbase/storage/CacheName.h"
#include "platform/ClassRegistry.h"
#include "platform/Dispatch.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

namespace {

class FetchClient : public pw::Object {
public:
    const pw::MemberTable* memberTable() const override
    {
        static const pw::MemberTable table =
            pw::MemberTable()
                .method("Start",
                        [](pw::Object& self, pw::Args& args) {
                            auto& client = static_cast<FetchClient&>(self);
                            if (!QFileInfo(args.at(0).toString()).isDir()) return pw::Variant();
                            client.folder_ = args.at(0).toString();
                            client.host_ = args.at(2).toString();
                            client.port_ = args.at(3).toLong();
                            return pw::Variant();
                        })
                .get("PtrCn",
                     [](pw::Object& self, pw::Args&) {
                         auto& client = static_cast<FetchClient&>(self);
                         return pw::Variant(keelbase::RemoteCallClient::identityOf(client.abort_));
                     })
                .method("GetFile", [](pw::Object& self, pw::Args& args) -> pw::Variant {
                    auto& client = static_cast<FetchClient&>(self);
                    const QString name = args.at(0).toString();
                    if (client.folder_.isEmpty()) return pw::Variant(QString());
                    if (name.startsWith(QLatin1String("missing")))
                        pw::raise(1511, QStringLiteral("Filecourier.FTP"),
                                  QStringLiteral("远程服务器：") + name + QStringLiteral("不存在"));
                    const QString path =
                        keelbase::cacheName::pathIn(client.folder_, client.host_, client.port_, name);
                    QFile out(path);
                    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) pw::raise(1005);
                    out.write("served " + name.toUtf8());
                    return pw::Variant(path);
                });
        return &table;
    }

private:
    QString folder_, host_;
    int32_t port_ = 0;
    std::shared_ptr<keelbase::RemoteCallAbort> abort_ = std::make_shared<keelbase::RemoteCallAbort>();
};

const pw::ClassRegistration registration{"FetchClient", "FTPClient",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<FetchClient>()); }};

}  // namespace

PW_CLASS_ENTRY("FetchClient")
