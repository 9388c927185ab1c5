#include "platform/graphics/Startup.h"

#include "platform/graphics/HandleTable.h"

#include <atomic>
#include <mutex>
#include <set>

namespace pw::gdip {

namespace {
std::mutex startMutex;
std::set<uint32_t> openTokens;
uint32_t nextToken = 1;
std::atomic<bool> started{false};
}  // namespace

Status startup(uint32_t& token)
{
    std::lock_guard lock(startMutex);
    token = nextToken++;
    openTokens.insert(token);
    started = true;
    return Status::Ok;
}

void shutdown(uint32_t token)
{
    std::lock_guard lock(startMutex);
    if (!openTokens.erase(token) || !openTokens.empty()) return;
    started = false;
    // Nothing may use a GDI+ object now, so none is left without an owner:
    // a wrapper disposed later finds its handle freed and forgets it. The
    // lock is held so that a new start-up cannot see objects of the old one.
    gfx::HandleTable::instance().removeAll(gfx::isGdiplusKind);
}

bool isStarted() { return started; }

}  // namespace pw::gdip
