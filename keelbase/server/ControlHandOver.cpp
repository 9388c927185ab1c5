/*
 * Answers a request to hand a connection's control to a new client, asking the provider only once
 * the client layer's three functions are present.
 */
#include "keelbase/server/ControlHandOver.h"

#include "keelbase/server/IWebServiceProvider.h"
#include "keelbase/server/Packets.h"
#include "keelbase/server/pSckData.h"

namespace keelbase {

ControlHandOver& controlHandOver()
{
    // Built on first use, so it exists whenever another layer fills it while loading.
    static ControlHandOver entry;
    return entry;
}

int32_t requestControl(pSckData& connection, const pw::Ref<pw::Object>& provider, const QString& serviceRef)
{
    const auto peerFacing = pw::refCast<IWebServiceProvider>(provider);
    if (!peerFacing) return packets::kNoControl;
    const ControlHandOver& entry = controlHandOver();
    if (!entry.newClient || !entry.initClient || !entry.handOver) return packets::kControlRefused;
    pw::Ref<pw::Object> client = entry.newClient();
    bool forbidden = false;
    peerFacing->RequestControl(client, serviceRef, forbidden);
    // Returns before initClient and fGrantControl, leaving the connection unmarked.
    if (forbidden) return packets::kControlRefused;
    entry.initClient(client, serviceRef);
    connection.fGrantControl(client);
    return 0;
}

}  // namespace keelbase
