/*
 * Watches windows of one thread by adding an entry to each window's procedure chain and raising
 * three events for a message the chain delivers. Attaching adds the entry with empty tables;
 * AddMsg then fills a window's before and after tables, and mirror hands both to the chain, so the
 * filtering happens there and not in onMessage. A window must be attached before AddMsg or
 * Detach_Subclasser can act on it; otherwise lookUp logs the failure and nothing changes.
 */
#include "platform/window/cSelfSubClasser.h"

#include "platform/Binding.h"
#include "platform/window/HostWindow.h"

#include <QLoggingCategory>

#include <algorithm>

namespace pw::window {

namespace {

Q_LOGGING_CATEGORY(lcSelfSubClasser, "pw.window.subclass")

void logSelfSubclassFailure(const char* routine, const QString& text)
{
    // Both texts go into one arg call, which replaces the two markers in a single pass; a "%1"
    // inside the text itself is left as it stands.
    qCWarning(lcSelfSubClasser).noquote() << QStringLiteral("cSelfSubClasser.%1: %2").arg(QLatin1String(routine), text);
}

const MemberTable& selfSubClasserEvents()
{
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .method("SubclassMessage", {}, 1)
                                                         .method("SubclassMessageEx", {}, 2)
                                                         .method("SubclassMessage3", {}, 3));
    return table;
}

}  // namespace

bool cSelfSubClasser::Table::holds(int32_t msg) const
{
    if (count == ALL_MESSAGES) return true;
    // Only the first count slots belong to the table. Those behind it hold zeros, or numbers left
    // from before a switch to ALL_MESSAGES, and would give false matches.
    return std::find(msgs.begin(), msgs.begin() + std::max(count, 0), msg) != msgs.begin() + std::max(count, 0);
}

cSelfSubClasser::cSelfSubClasser() : events_(&selfSubClasserEvents()) {}

cSelfSubClasser::~cSelfSubClasser()
{
    // Newest first; each entry leaves its chain before the record that names it is dropped.
    while (!windows_.empty()) {
        giveBack(windows_.back());
        windows_.pop_back();
    }
}

void cSelfSubClasser::Attach_Subclasser(int32_t hWnd)
{
    PW_ASSERT_OWNER(owner_);
    // find answers only live windows of this thread.
    auto w = HostWindow::find(static_cast<Handle>(hWnd));
    if (!w) {
        logSelfSubclassFailure("ssc_Subclass", QStringLiteral("Invalid window handle"));
        return;
    }
    // Set before the duplicate test and not reset by a detach, so lookUp's "hasn't been
    // initialized" text means that no live window was ever attached.
    everAttached_ = true;
    // One entry per window: a second one would raise the events twice for the same message.
    if (std::any_of(windows_.begin(), windows_.end(), [&](const Window& x) { return x.hWnd == w->handle(); })) {
        logSelfSubclassFailure("ssc_Subclass", QStringLiteral("Window handle is already subclassed"));
        return;
    }
    // The entry holds the object weakly; a message holds it while it raises.
    WeakRef<cSelfSubClasser> weak(this);
    auto entry = w->chain().add([weak](bool before, Message& msg, bool& handled, int32_t&) {
        if (Ref<cSelfSubClasser> self = weak.lock()) self->onMessage(before, msg, handled);
    });
    windows_.push_back({w->handle(), entry, {}, {}});
    // Both tables are still empty here, so the chain is told to watch nothing until AddMsg names a
    // message.
    mirror(windows_.back());
}

// The pointer leads into windows_ and is good only until the vector next grows or loses an
// element; callers use it at once and don't keep it.
cSelfSubClasser::Window* cSelfSubClasser::lookUp(int32_t hWnd)
{
    if (!everAttached_) {
        logSelfSubclassFailure("zMap_VFunction", QStringLiteral("Thunk hasn't been initialized"));
        return nullptr;
    }
    for (auto& w : windows_)
        if (w.hWnd == static_cast<Handle>(hWnd)) return &w;
    logSelfSubclassFailure("zMap_VFunction", QStringLiteral("Thunk type for %1 does not exist").arg(hWnd));
    return nullptr;
}

// Unlike lookUp, asking for an unknown window logs nothing.
const cSelfSubClasser::Table* cSelfSubClasser::table(int32_t hWnd, bool before) const
{
    for (const auto& w : windows_)
        if (w.hWnd == static_cast<Handle>(hWnd)) return before ? &w.before : &w.after;
    return nullptr;
}

void cSelfSubClasser::AddMsg(int32_t hWnd, int32_t uMsg, int32_t when)
{
    PW_ASSERT_OWNER(owner_);
    Window* w = lookUp(hWnd);
    if (!w) return;
    auto host = HostWindow::find(w->hWnd);
    // A destroyed window's entry has ended: its tables no longer matter.
    if (!host || !host->chain().inService(w->entry)) return;
    // The two bits are tested separately: 3 fills both tables, 1 or 2 just one.
    if (when & kWhenBefore) addTo(w->before, uMsg);
    if (when & kWhenAfter) addTo(w->after, uMsg);
    mirror(*w);
}

void cSelfSubClasser::addTo(Table& t, int32_t uMsg)
{
    if (uMsg == ALL_MESSAGES) {
        // The stored numbers stay in msgs but no longer count; the -1 alone says that every
        // message is watched.
        t.count = ALL_MESSAGES;
        return;
    }
    // Keeps the append at the end within the array: the last count that passes is 31, which writes
    // msgs[31] and makes the count 32.
    if (t.count >= MSG_ENTRIES) {
        logSelfSubclassFailure("zAddMsg",
                               QStringLiteral("Message table overflow. Either increase the value of Const MSG_ENTRIES "
                                              "or use ALL_MESSAGES instead of specific message values"));
        return;
    }
    // Every message, then one: only that one.
    if (t.count == ALL_MESSAGES) t.count = 0;
    for (int i = 0; i < t.count; ++i) {
        if (t.msgs[i] == 0) {  // a freed slot is reused
            t.msgs[i] = uMsg;
            return;
        }
        if (t.msgs[i] == uMsg) return;
    }
    t.msgs[t.count++] = uMsg;
}

// Sends both tables whole, so it has to run after a change to either. For ALL_MESSAGES the set is
// empty and the last argument carries the meaning.
void cSelfSubClasser::mirror(const Window& w)
{
    auto host = HostWindow::find(w.hWnd);
    if (!host) return;
    auto messagesOf = [](const Table& t) {
        std::set<uint32_t> out;
        for (int i = 0; i < std::max(t.count, 0); ++i) out.insert(static_cast<uint32_t>(t.msgs[i]));
        return out;
    };
    host->chain().setWatch(w.entry, kBefore, messagesOf(w.before), w.before.count == ALL_MESSAGES);
    host->chain().setWatch(w.entry, kAfter, messagesOf(w.after), w.after.count == ALL_MESSAGES);
}

void cSelfSubClasser::Detach_Subclasser(int32_t hWnd)
{
    PW_ASSERT_OWNER(owner_);
    Window* w = lookUp(hWnd);
    if (!w) return;
    // The chain entry goes first, because giveBack reads the handle and entry id from the element
    // erased next.
    giveBack(*w);
    windows_.erase(windows_.begin() + (w - windows_.data()));
}

void cSelfSubClasser::giveBack(const Window& w)
{
    // A destroyed window's entry has already ended: it is only forgotten.
    if (auto host = HostWindow::find(w.hWnd)) host->chain().remove(w.entry);
}

// Raises the three events in order and carries by-reference changes along. If a SubclassMessageEx
// handler turns wParam 5 into 7, ex[2] is 7, SubclassMessage3 starts from 7, and in the before
// phase msg.wParam ends as 7 unless a handler changes it again.
void cSelfSubClasser::onMessage(bool before, Message& msg, bool& handled)
{
    PW_ASSERT_OWNER(owner_);
    const auto uMsg = static_cast<int32_t>(msg.msg);
    const auto hWnd = static_cast<int32_t>(msg.hWnd);
    events_.raise(QStringLiteral("SubclassMessage"), {Variant(uMsg), Variant(msg.wParam), Variant(msg.lParam)});
    Args ex{Variant(hWnd), Variant(uMsg), Variant(msg.wParam), Variant(msg.lParam)};
    events_.raise(QStringLiteral("SubclassMessageEx"), ex);
    Args three{Variant(hWnd), Variant(uMsg), ex[2], ex[3], Variant(before), Variant(false)};
    events_.raise(QStringLiteral("SubclassMessage3"), three);
    // After the window's handling, changed arguments and bHandled are dropped.
    if (!before) return;
    // A handled message returns without its changed wParam and lParam being written back.
    if (three[5].toBool()) {
        handled = true;
        return;
    }
    // The chain sees the change and runs what lies behind once with it.
    msg.wParam = three[2].toLong();
    msg.lParam = three[3].toLong();
}

const MemberTable* cSelfSubClasser::memberTable() const
{
    using bind::member;
    using S = cSelfSubClasser;
    static const MemberTable& table = permanentTable(MemberTable()
                                                         .get("TagVariant", member(&S::TagVariant))
                                                         .let("TagVariant", member(&S::LetTagVariant))
                                                         .set("TagVariant", member(&S::SetTagVariant))
                                                         .method("Attach_Subclasser", member(&S::Attach_Subclasser))
                                                         .method("AddMsg", member(&S::AddMsg))
                                                         .method("Detach_Subclasser", member(&S::Detach_Subclasser)));
    return &table;
}

}  // namespace pw::window
