#pragma once
// A page from a server's file store: the page file is fetched whole over the
// remote-call client's binary protocol from host:port, read from that copy
// with a data provider of its own in remote mode, and carries the remote
// name as its Url.

#include "sheetcraft/model/Page.h"

#include <QString>

#include <cstdint>

namespace pagewright::shell {

struct RemotePageRead {
    pw::Ref<sheetcraft::Page> page;
    // Why there is no page, for the user: one line.
    QString problem;
};

RemotePageRead NewPageFromQoUrl(const QString& sHost, int32_t lPort, const QString& sFile);

}  // namespace pagewright::shell
