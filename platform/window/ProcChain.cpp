#include "platform/window/ProcChain.h"

#include <algorithm>

namespace pw::window {

bool ProcChain::Entry::passes(uint32_t msg, bool beforePhase) const
{
    if (ended) return false;
    return beforePhase ? (allBefore || before.count(msg)) : (allAfter || after.count(msg));
}

int32_t ProcChain::dispatch(const Message& msg)
{
    // The chain as it stands when the message arrives; entries added
    // meanwhile see the next message.
    Chain chain = entries_;
    ++depth_;
    int32_t result = callFrom(chain, 0, msg);
    if (--depth_ == 0) prune();
    return result;
}

int32_t ProcChain::callFrom(const Chain& chain, size_t i, const Message& msg)
{
    if (i == chain.size()) {
        const auto own = own_;
        return *own ? (*own)(msg) : 0;
    }
    const auto& entry = chain[i];
    bool handled = false;
    int32_t result = 0;
    if (entry->passes(msg.msg, true)) {
        Message seen = msg;
        entry->handler(true, seen, handled, result);
        if (seen.wParam != msg.wParam || seen.lParam != msg.lParam) {
            Message rewritten = msg;
            rewritten.wParam = seen.wParam;
            rewritten.lParam = seen.lParam;
            if (msg.msg == WM_DESTROY) entry->ended = true;
            return callFrom(chain, i + 1, rewritten);
        }
    }
    if (msg.msg == WM_DESTROY) {
        entry->ended = true;
        return callFrom(chain, i + 1, msg);
    }
    if (handled) return result;
    result = callFrom(chain, i + 1, msg);
    if (entry->passes(msg.msg, false)) {
        Message seen = msg;
        bool ignored = false;
        entry->handler(false, seen, ignored, result);
    }
    return result;
}

ProcChain::EntryId ProcChain::add(SubclassHandler handler)
{
    auto entry = std::make_shared<Entry>();
    entry->id = nextId_++;
    entry->handler = std::move(handler);
    entries_.insert(entries_.begin(), entry);
    return entry->id;
}

std::shared_ptr<ProcChain::Entry> ProcChain::findEntry(EntryId id) const
{
    for (const auto& e : entries_)
        if (e->id == id && !e->ended) return e;
    return nullptr;
}

bool ProcChain::watch(EntryId id, uint32_t msg, int when)
{
    auto e = findEntry(id);
    if (!e) return false;
    if (when & kBefore) {
        if (msg == kAllMessages)
            e->allBefore = true;
        else
            e->before.insert(msg);
    }
    if (when & kAfter) {
        if (msg == kAllMessages)
            e->allAfter = true;
        else
            e->after.insert(msg);
    }
    return true;
}

bool ProcChain::inService(EntryId id) const { return findEntry(id) != nullptr; }

void ProcChain::remove(EntryId id)
{
    for (const auto& e : entries_)
        if (e->id == id) e->ended = true;
    if (depth_ == 0) prune();
}

void ProcChain::endAll()
{
    for (const auto& e : entries_) e->ended = true;
    if (depth_ == 0) prune();
}

void ProcChain::prune()
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->ended; }),
                   entries_.end());
}

}  // namespace pw::window
