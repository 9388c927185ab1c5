/*
 * Passes a message through the entries by recursion: dispatch copies the list, callFrom deals with
 * one entry and calls itself for the next, and the own procedure ends the recursion. The copies
 * share their entries with entries_, so an ended mark or a changed watch counts at once in
 * dispatches under way. Ended entries are erased only at depth_ 0. running_ notes which handler
 * runs at which place of which copy, and callBehind goes on from there.
 */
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
    if (i == chain.size()) return callOwn(msg);
    const auto& entry = chain[i];
    bool handled = false;
    int32_t result = 0;
    if (entry->passes(msg.msg, true)) {
        Message seen = msg;
        callHandler(chain, i, true, seen, handled, result);
        // Only wParam and lParam are taken over from the handler's copy; a change to any other
        // field is dropped. A rewrite also outranks handled: the result the handler set is lost.
        if (seen.wParam != msg.wParam || seen.lParam != msg.lParam) {
            Message rewritten = msg;
            rewritten.wParam = seen.wParam;
            rewritten.lParam = seen.lParam;
            if (msg.msg == WM_DESTROY) entry->ended = true;
            return callFrom(chain, i + 1, rewritten);
        }
    }
    // Tested before handled, so a handler cannot keep WM_DESTROY from what lies behind. The mark
    // comes before the call, so messages sent during the destruction pass this entry by.
    if (msg.msg == WM_DESTROY) {
        entry->ended = true;
        return callFrom(chain, i + 1, msg);
    }
    if (handled) return result;
    result = callFrom(chain, i + 1, msg);
    // Asked afresh after the inner call, during which the entry may have been removed or given
    // other watches.
    if (entry->passes(msg.msg, false)) {
        Message seen = msg;
        bool ignored = false;
        callHandler(chain, i, false, seen, ignored, result);
    }
    return result;
}

void ProcChain::callHandler(const Chain& chain, size_t i, bool before, Message& msg, bool& handled, int32_t& result)
{
    // The chain outlives the handler: the dispatch that owns it is below us.
    running_.push_back({&chain, i});
    // Pops on an exception too, so callBehind does not find a handler that has already left.
    struct Pop {
        std::vector<Running>& r;
        ~Pop() { r.pop_back(); }
    } pop{running_};
    // The handler is copied out of the entry's keeping by the shared entry.
    const auto entry = chain[i];
    entry->handler(before, msg, handled, result);
}

bool ProcChain::callBehind(EntryId id, const Message& msg, int32_t& result)
{
    for (auto it = running_.rbegin(); it != running_.rend(); ++it) {
        if ((*it->chain)[it->index]->id != id) continue;
        // Copied because the calls below push onto running_, which may move its storage and leave
        // the iterator dangling.
        const Running at = *it;
        ++depth_;
        result = callFrom(*at.chain, at.index + 1, msg);
        --depth_;  // the outermost dispatch is still below and prunes
        return true;
    }
    return false;
}

int32_t ProcChain::callOwn(const Message& msg)
{
    const auto own = own_;
    return *own ? (*own)(msg) : 0;
}

ProcChain::EntryId ProcChain::add(SubclassHandler handler)
{
    auto entry = std::make_shared<Entry>();
    entry->id = nextId_++;
    entry->handler = std::move(handler);
    // After adding 1, 2 and 3 the list is 3, 2, 1: entry 3 runs first in the before phase and last
    // in the after phase.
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

bool ProcChain::setWatch(EntryId id, int when, const std::set<uint32_t>& msgs, bool all)
{
    auto e = findEntry(id);
    if (!e) return false;
    if (when & kBefore) {
        // The set is stored even when all is true, so names still finds its messages.
        e->before = msgs;
        e->allBefore = all;
    }
    if (when & kAfter) {
        e->after = msgs;
        e->allAfter = all;
    }
    return true;
}

bool ProcChain::inService(EntryId id) const { return findEntry(id) != nullptr; }

bool ProcChain::names(uint32_t msg) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const std::shared_ptr<Entry>& e) {
        return !e->ended && (e->before.count(msg) || e->after.count(msg));
    });
}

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
