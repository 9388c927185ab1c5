#pragma once
// A window's procedure chain, in place of subclassing: the window's own
// procedure and any number of subclass entries in front of it, the newest
// outermost. Each entry watches chosen messages before the procedure behind
// it runs, after, or both.
//
// For one entry and one message:
//   before  the handler may mark the message handled (its result then
//           stands and nothing behind runs), or change wParam or lParam:
//           then the chain calls what lies behind once with the new
//           values, takes that result and skips the after phase. A value
//           changed and changed back counts as unchanged.
//   after   the handler sees (and may change) the result.
// WM_DESTROY always reaches the own procedure, has no after phase and ends
// every entry. Sends nest; an entry removed during a dispatch stops
// watching at once and leaves the chain when the outermost dispatch ends.
// The own procedure may be replaced while it runs: the call under way ends
// in the one it began with.
// Used on the window's thread only.

#include "platform/window/Api.h"
#include "platform/window/Messages.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace pw::window {

using WindowProc = std::function<int32_t(const Message&)>;
// before tells the phase; msg may be changed in the before phase.
using SubclassHandler = std::function<void(bool before, Message& msg, bool& handled, int32_t& result)>;

constexpr uint32_t kAllMessages = 0xFFFFFFFF;
// Phases an entry watches a message in.
constexpr int kBefore = 1;
constexpr int kAfter = 2;

class PW_WINDOW_API ProcChain {
public:
    using EntryId = uint64_t;

    explicit ProcChain(WindowProc own) { setOwnProcedure(std::move(own)); }

    void setOwnProcedure(WindowProc own) { own_ = std::make_shared<const WindowProc>(std::move(own)); }
    // The own procedure now; a layer above wraps it (the controls' own
    // handling runs, then the widget's).
    WindowProc ownProcedure() const { return *own_; }
    int32_t dispatch(const Message& msg);

    EntryId add(SubclassHandler handler);
    // when: kBefore, kAfter or both; msg kAllMessages watches every message.
    // Only adds: an entry that watches every message keeps doing so.
    // False for an entry that is not in service.
    bool watch(EntryId id, uint32_t msg, int when);
    // Replaces what the entry watches in the phases of when: exactly msgs,
    // or every message with all. False for an entry not in service.
    bool setWatch(EntryId id, int when, const std::set<uint32_t>& msgs, bool all);
    // Runs what lies behind the entry for msg, from inside that entry's
    // handler (the innermost such call when sends nest), and answers true
    // with its result. False, with nothing run, when the entry's handler is
    // not running.
    bool callBehind(EntryId id, const Message& msg, int32_t& result);
    // The own procedure alone, passing no entry.
    int32_t callOwn(const Message& msg);
    void remove(EntryId id);
    bool inService(EntryId id) const;
    // Whether an entry in service names msg in either phase; watching
    // every message does not count (for messages sent only on request).
    bool names(uint32_t msg) const;
    // Ends every entry (the window is being destroyed).
    void endAll();
    int depth() const { return depth_; }

private:
    struct Entry {
        EntryId id;
        SubclassHandler handler;
        std::set<uint32_t> before, after;
        bool allBefore = false, allAfter = false;
        bool ended = false;
        bool passes(uint32_t msg, bool beforePhase) const;
    };
    using Chain = std::vector<std::shared_ptr<Entry>>;  // newest first
    // A handler running: the chain its dispatch began with and its place.
    struct Running {
        const Chain* chain;
        size_t index;
    };
    int32_t callFrom(const Chain& chain, size_t i, const Message& msg);
    void callHandler(const Chain& chain, size_t i, bool before, Message& msg, bool& handled, int32_t& result);
    void prune();
    std::shared_ptr<Entry> findEntry(EntryId id) const;

    // Shared with the calls under way: a handler may set another.
    std::shared_ptr<const WindowProc> own_;
    Chain entries_;
    std::vector<Running> running_;  // innermost last
    EntryId nextId_ = 1;
    int depth_ = 0;
};

}  // namespace pw::window
