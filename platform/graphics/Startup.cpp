#include "platform/graphics/Startup.h"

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
    openTokens.erase(token);
    started = !openTokens.empty();
}

bool isStarted() { return started; }

}  // namespace pw::gdip
