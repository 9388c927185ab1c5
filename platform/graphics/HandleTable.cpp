#include "platform/graphics/HandleTable.h"

#include "platform/Assert.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace pw::gfx {

Entry::~Entry() = default;

struct HandleTable::Data {
    struct Slot {
        Kind kind;
        std::shared_ptr<Entry> entry;
    };
    mutable std::mutex mutex;
    std::unordered_map<Handle, Slot> live;
    // The next id; every id below it was given out once. Freed ids are
    // simply absent from live, so the table does not grow with them.
    Handle next = 1;
    std::atomic<uint64_t> removals = 0;  // written under the mutex
};

HandleTable::HandleTable() : d_(std::make_unique<Data>()) {}
HandleTable::~HandleTable() = default;

HandleTable& HandleTable::instance()
{
    // Never destroyed: objects ended by other static destructors may still
    // free their handles at process exit.
    static HandleTable* table = new HandleTable;
    return *table;
}

Handle HandleTable::add(Kind kind, std::shared_ptr<Entry> entry)
{
    PW_ASSERT(entry, "a handle names an object");
    std::lock_guard lock(d_->mutex);
    PW_ASSERT(d_->next != 0, "graphics handle ids ran out");
    Handle h = d_->next++;
    d_->live.emplace(h, Data::Slot{kind, std::move(entry)});
    return h;
}

std::shared_ptr<Entry> HandleTable::find(Handle h, Kind kind) const
{
    std::lock_guard lock(d_->mutex);
    auto it = d_->live.find(h);
    if (it == d_->live.end() || it->second.kind != kind) return nullptr;
    return it->second.entry;
}

bool HandleTable::remove(Handle h, Kind kind)
{
    std::shared_ptr<Entry> ending;  // ends outside the lock: its end may free handles
    {
        std::lock_guard lock(d_->mutex);
        auto it = d_->live.find(h);
        if (it == d_->live.end() || it->second.kind != kind) return false;
        ending = std::move(it->second.entry);
        d_->live.erase(it);
        d_->removals.fetch_add(1, std::memory_order_release);
    }
    return true;
}

size_t HandleTable::removeAll(bool (*test)(Kind))
{
    std::vector<std::shared_ptr<Entry>> ending;  // end outside the lock, as in remove
    {
        std::lock_guard lock(d_->mutex);
        for (auto it = d_->live.begin(); it != d_->live.end();) {
            if (test(it->second.kind)) {
                ending.push_back(std::move(it->second.entry));
                it = d_->live.erase(it);
                d_->removals.fetch_add(1, std::memory_order_release);
            } else {
                ++it;
            }
        }
    }
    return ending.size();
}

uint64_t HandleTable::removals() const { return d_->removals.load(std::memory_order_acquire); }

Liveness HandleTable::liveness(Handle h) const
{
    std::lock_guard lock(d_->mutex);
    if (d_->live.count(h)) return Liveness::Live;
    return h != 0 && h < d_->next ? Liveness::Freed : Liveness::Unknown;
}

bool HandleTable::kindOf(Handle h, Kind& kind) const
{
    std::lock_guard lock(d_->mutex);
    auto it = d_->live.find(h);
    if (it == d_->live.end()) return false;
    kind = it->second.kind;
    return true;
}

size_t HandleTable::liveCount() const
{
    std::lock_guard lock(d_->mutex);
    return d_->live.size();
}

}  // namespace pw::gfx
