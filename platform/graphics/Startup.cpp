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
std::atomic<gfx::Handle> installed{0};
}  // namespace

gfx::Handle installedFontCollection() { return installed; }

Status startup(uint32_t& token)
{
    std::lock_guard lock(startMutex);
    token = nextToken++;
    openTokens.insert(token);
    // The installed font collection lives as long as the start-up; it holds
    // nothing of its own (its families are the installed ones).
    if (!started)
        installed = gfx::HandleTable::instance().add(gfx::Kind::FontCollection, std::make_shared<gfx::Entry>());
    started = true;
    return Status::Ok;
}

void shutdown(uint32_t token)
{
    std::lock_guard lock(startMutex);
    if (!openTokens.erase(token) || !openTokens.empty()) return;
    started = false;
    installed = 0;
    // Nothing may use a GDI+ object now, so none is left without an owner:
    // a wrapper disposed later finds its handle freed and forgets it. The
    // lock is held so that a new start-up cannot see objects of the old one.
    gfx::HandleTable::instance().removeAll(gfx::isGdiplusKind);
}

bool isStarted() { return started; }

}  // namespace pw::gdip
