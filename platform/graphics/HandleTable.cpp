#include "platform/graphics/HandleTable.h"

#include "platform/Assert.h"

#include <array>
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
    // Each thread remembers its last finds. While no handle has been freed
    // since one was made it still holds, and the table's lock is spared. A
    // weak pointer keeps no object alive: a free still ends its object at
    // once (only the memory of one made by make_shared waits for the slot's
    // next use).
    struct Recent {
        Handle h = 0;
        Kind kind = Kind::Graphics;
        uint64_t removals = 0;
        std::weak_ptr<Entry> entry;
    };
    thread_local std::array<Recent, 4> recent;
    Recent& r = recent[h % recent.size()];
    const uint64_t removals = this->removals();  // before the lookup, so a removal during it is seen next time
    if (r.h == h && r.kind == kind && r.removals == removals)
        if (auto entry = r.entry.lock()) return entry;
    std::shared_ptr<Entry> entry;
    {
        std::lock_guard lock(d_->mutex);
        auto it = d_->live.find(h);
        if (it != d_->live.end() && it->second.kind == kind) entry = it->second.entry;
    }
    r = entry ? Recent{h, kind, removals, entry} : Recent{};
    return entry;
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
        removals_.fetch_add(1, std::memory_order_release);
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
                removals_.fetch_add(1, std::memory_order_release);
            } else {
                ++it;
            }
        }
    }
    return ending.size();
}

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
