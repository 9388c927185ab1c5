#include "platform/Dispatch.h"
#include "platform/MethodTokens.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <algorithm>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pw {

const MemberCall* Member::callFor(int kind) const
{
    const MemberCall* call = nullptr;
    switch (kind) {
        case kMethod: call = &method; break;
        case kPropertyGet: call = &get; break;
        case kPropertyLet: call = &let; break;
        case kPropertySet: call = &set; break;
        default: return nullptr;
    }
    if (*call) return call;
    // Automation lets a caller reach a method as a property get and back.
    if (kind == kMethod && get) return &get;
    if (kind == kPropertyGet && method) return &method;
    return nullptr;
}

namespace {

// The hash of a name's case-folded form: names that QString::compare finds
// equal without regard to case fold alike, so they hash alike. Surrogates
// hash as one mark; the comparison that confirms a hit tells them apart.
uint32_t foldedHash(QStringView name)
{
    uint32_t h = 2166136261u;
    for (QChar c : name) {
        char32_t u = c.unicode();
        if (u < 0x80) {
            if (u >= 'A' && u <= 'Z') u += 'a' - 'A';
        } else if (QChar::isSurrogate(u)) {
            u = 0xD800;
        } else {
            u = QChar::toCaseFolded(u);
        }
        h = (h ^ u) * 16777619u;
    }
    return h;
}

uint32_t idHash(uint32_t id) { return id ^ (id >> 16); }

}  // namespace

Member& MemberTable::entry(const QString& name, int32_t dispId)
{
    if (int32_t found = indexOf(name); found >= 0) return members_[found];
    PW_ASSERT(dispId != kDynamicDispId, "a member given the id of dynamic calls");
    Member m;
    m.name = name;
    if (dispId == DISPID_UNKNOWN) {
        while (find(nextId_)) ++nextId_;
        dispId = nextId_++;
    }
    m.dispId = dispId;
    members_.push_back(std::move(m));
    const int32_t added = static_cast<int32_t>(members_.size()) - 1;
    if (members_.size() * 2 <= byName_.size()) {
        place(added);
        return members_.back();
    }
    // Twice the slots, filled again in declaration order.
    const size_t capacity = std::max<size_t>(8, byName_.size() * 2);
    byName_.assign(capacity, {});
    byId_.assign(capacity, {});
    for (int32_t i = 0; i <= added; ++i) place(i);
    return members_.back();
}

void MemberTable::place(int32_t index)
{
    // The first free slot from the key's own. A later member with a key seen
    // before lies further along, so the first one is found first.
    auto put = [](std::vector<Slot>& into, uint32_t hash, Slot slot) {
        const size_t mask = into.size() - 1;
        size_t i = hash & mask;
        while (into[i].index >= 0) i = (i + 1) & mask;
        into[i] = slot;
    };
    const uint32_t nameKey = foldedHash(members_[index].name);
    put(byName_, nameKey, {nameKey, index});
    const uint32_t idKey = static_cast<uint32_t>(members_[index].dispId);
    put(byId_, idHash(idKey), {idKey, index});
}

MemberTable& MemberTable::method(const QString& name, MemberCall call, int32_t dispId)
{
    Member& m = entry(name, dispId);
    bool replaces = static_cast<bool>(m.method);
    m.method = std::move(call);
    if (!replaces) {
        row_.push_back({m.name, m.method});
        return *this;
    }
    for (OrdinalMethod& r : row_)
        if (r.name.compare(name, Qt::CaseInsensitive) == 0) r.call = m.method;
    return *this;
}

MemberTable& MemberTable::ordinalOnly(const QString& name, MemberCall call)
{
    row_.push_back({name, std::move(call)});
    return *this;
}

const OrdinalMethod* MemberTable::byOrdinal(int32_t ordinal) const
{
    if (ordinal < 1 || ordinal > ordinalCount()) return nullptr;
    return &row_[row_.size() - size_t(ordinal)];
}
namespace {
// Tokens start well above small numbers, so an ordinal passed as a token names nothing.
constexpr int32_t kFirstToken = 0x10000;

struct TokenTable {
    std::mutex mutex;
    std::vector<std::pair<const MemberTable*, int32_t>> methods;  // row and position from its start
};

TokenTable& tokens()
{
    static TokenTable* table = new TokenTable;  // tokens stay valid until the process ends
    return *table;
}
}  // namespace

int32_t methodToken(const MemberTable& row, int32_t ordinal)
{
    if (!row.byOrdinal(ordinal)) return 0;
    const std::pair<const MemberTable*, int32_t> key{&row, row.ordinalCount() - ordinal};
    TokenTable& t = tokens();
    std::lock_guard lock(t.mutex);
    for (size_t i = 0; i < t.methods.size(); ++i)
        if (t.methods[i] == key) return kFirstToken + int32_t(i);
    t.methods.push_back(key);
    return kFirstToken + int32_t(t.methods.size() - 1);
}

const OrdinalMethod* methodOfToken(const Object& object, int32_t token)
{
    std::pair<const MemberTable*, int32_t> method{};
    {
        TokenTable& t = tokens();
        std::lock_guard lock(t.mutex);
        const int64_t index = int64_t(token) - kFirstToken;
        if (index < 0 || index >= int64_t(t.methods.size())) return nullptr;
        method = t.methods[size_t(index)];
    }
    if (object.memberTable() != method.first) return nullptr;
    return method.first->byOrdinal(method.first->ordinalCount() - method.second);
}

MemberTable& MemberTable::get(const QString& name, MemberCall call, int32_t dispId)
{
    entry(name, dispId).get = std::move(call);
    return *this;
}
MemberTable& MemberTable::describe(const QString& name, const QString& text)
{
    std::optional<PropertyDescription>& description = entry(name, DISPID_UNKNOWN).description;
    if (!description) description.emplace();
    description->text = text;
    return *this;
}
MemberTable& MemberTable::let(const QString& name, MemberCall call, int32_t dispId)
{
    entry(name, dispId).let = std::move(call);
    return *this;
}
MemberTable& MemberTable::set(const QString& name, MemberCall call, int32_t dispId)
{
    entry(name, dispId).set = std::move(call);
    return *this;
}
MemberTable& MemberTable::describe(const QString& name, PropertyDescription description)
{
    std::optional<PropertyDescription>& kept = entry(name, DISPID_UNKNOWN).description;
    if (kept && description.text.isEmpty()) description.text = kept->text;
    kept = std::move(description);
    return *this;
}

int32_t MemberTable::indexOf(const QString& name) const
{
    if (byName_.empty()) return -1;
    const size_t mask = byName_.size() - 1;
    const uint32_t key = foldedHash(name);
    for (size_t i = key & mask; byName_[i].index >= 0; i = (i + 1) & mask) {
        if (byName_[i].key != key) continue;
        const int32_t index = byName_[i].index;
        const QString& candidate = members_[index].name;
        // Callers mostly spell a name as the table does; the exact match is cheaper.
        if (candidate == name || candidate.compare(name, Qt::CaseInsensitive) == 0) return index;
    }
    return -1;
}

const Member* MemberTable::find(const QString& name) const
{
    const int32_t index = indexOf(name);
    return index >= 0 ? &members_[index] : nullptr;
}

const Member* MemberTable::find(int32_t dispId) const
{
    if (byId_.empty()) return nullptr;
    const size_t mask = byId_.size() - 1;
    const uint32_t key = static_cast<uint32_t>(dispId);
    for (size_t i = idHash(key) & mask; byId_[i].index >= 0; i = (i + 1) & mask)
        if (byId_[i].key == key) return &members_[byId_[i].index];
    return nullptr;
}

int32_t MemberTable::idOfName(const QString& name) const
{
    const Member* m = find(name);
    return m ? m->dispId : DISPID_UNKNOWN;
}

DispatchHook::~DispatchHook() = default;
void DispatchHook::lastRelease(Object&) {}
void DispatchHook::ended(const Object*) {}

namespace {
// Wakes a thread that was handed work. Qt's queue orders the post and the
// delivery, but inside Qt, where a thread sanitizer cannot see; the wake
// lock shows it the order.
std::mutex wakeLock;

class Wake : public QEvent {
public:
    Wake() : QEvent(kind()) {}
    static QEvent::Type kind()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
};

class Waker : public QObject {
public:
    explicit Waker(HookThread* thread) : thread_(thread) {}
    bool event(QEvent* e) override
    {
        wakeLock.lock();
        wakeLock.unlock();
        if (e->type() != Wake::kind()) return QObject::event(e);
        thread_->drain();
        return true;
    }

private:
    HookThread* thread_;
};
}  // namespace

struct HookThread::State {
    std::mutex mutex;
    std::vector<std::function<void()>> work;  // guarded by mutex
    bool open = true;                         // the same
    bool woken = false;                       // the same: a wake is on its way
    Waker* waker = nullptr;                   // lives on the thread; ends with close
    const std::thread::id thread = std::this_thread::get_id();
};

HookThread::HookThread() : state_(std::make_unique<State>()) { state_->waker = new Waker(this); }

HookThread::~HookThread() { delete state_->waker; }

bool HookThread::isCurrent() const { return state_->thread == std::this_thread::get_id(); }

bool HookThread::post(std::function<void()> work)
{
    {
        const std::lock_guard lock(state_->mutex);
        if (state_->open) {
            state_->work.push_back(std::move(work));
            if (!std::exchange(state_->woken, true)) {
                const std::lock_guard wake(wakeLock);
                QCoreApplication::postEvent(state_->waker, new Wake);
            }
            return true;
        }
    }
    work = nullptr;  // dropped here, outside the lock
    return false;
}

void HookThread::drain()
{
    PW_ASSERT(isCurrent(), "work handed to a thread run on another");
    for (;;) {
        std::vector<std::function<void()>> batch;
        {
            const std::lock_guard lock(state_->mutex);
            batch.swap(state_->work);
            state_->woken = false;
        }
        if (batch.empty()) return;
        for (auto& w : batch) w();
    }
}

void HookThread::close()
{
    drain();
    std::vector<std::function<void()>> late;
    Waker* waker = nullptr;
    {
        const std::lock_guard lock(state_->mutex);
        state_->open = false;
        late.swap(state_->work);
        waker = std::exchange(state_->waker, nullptr);
    }
    delete waker;
    for (auto& w : late) w();
}

namespace {

// This thread's hooks. An object that any thread hooks carries a hook mark,
// so an object without one costs one test; the table is read only for
// marked objects. An entry keeps a weak reference, so an entry left by an
// object that ended on another thread (its address maybe reused) is never
// taken for a hook.
struct HookSlot {
    WeakRef<Object> alive;
    std::shared_ptr<DispatchHook> hook;
    bool answering = false;
    // Set when the slot leaves its table while it answers: the slot keeps
    // itself until its call returns.
    std::shared_ptr<HookSlot> keptWhileAnswering;
    // Set when the object's last reference goes while the slot answers: the
    // call holds the object from then until it returns (see HookObserver).
    Ref<Object> releasedWhileAnswering;
};

struct HookTable {
    using Entries = std::unordered_map<const Object*, std::shared_ptr<HookSlot>>;
    Entries entries;
    const std::shared_ptr<HookThread> thread = std::make_shared<HookThread>();
    HookTable();
    ~HookTable();
    // Slots that left the table while they answer, until their calls return.
    std::vector<HookSlot*> droppedWhileAnswering;
    void drop(Entries::iterator it)
    {
        HookSlot& slot = *it->second;
        if (slot.answering) {
            slot.keptWhileAnswering = std::move(it->second);
            droppedWhileAnswering.push_back(&slot);
        }
        if (it->first == lastKey) lastKey = nullptr;
        entries.erase(it);
    }
    // The entry found last, looked at first: calls come in runs on one object.
    // Cleared whenever an entry leaves or is replaced.
    const Object* lastKey = nullptr;
    HookSlot* lastSlot = nullptr;
};

// Null before the thread's first hook and once its table ended, so that an
// object ending during the thread's exit finds no table.
thread_local HookTable* liveTable = nullptr;
thread_local bool tableEnded = false;

HookTable::HookTable() { liveTable = this; }

HookTable::~HookTable()
{
    // Objects handed to this thread end here, their hooks told first.
    thread->close();
    liveTable = nullptr;
    tableEnded = true;
    lastKey = nullptr;
    for (auto& [identity, slot] : std::exchange(entries, {}))
        if (Ref<Object> o = slot->alive.lock()) o->dropHookMark();
}

HookTable* hookTable(bool make)
{
    if (!liveTable && make && !tableEnded) {
        thread_local HookTable table;
    }
    return liveTable;
}

// target is alive: an entry that is not its own was left by an object that
// ended at its address.
HookSlot* slotOf(const Object& target)
{
    HookTable* table = hookTable(false);
    if (!table) return nullptr;
    if (table->lastKey != &target) {
        auto it = table->entries.find(&target);
        if (it == table->entries.end()) return nullptr;
        table->lastKey = &target;
        table->lastSlot = it->second.get();
    }
    if (!table->lastSlot->alive.refersTo(target)) {
        table->drop(table->entries.find(&target));
        return nullptr;
    }
    return table->lastSlot;
}

// The hook that answers calls on the object now, if any.
HookSlot* activeHook(const Object& target)
{
    if (!target.hasHookMark()) return nullptr;
    HookSlot* slot = slotOf(target);
    return slot && !slot->answering ? slot : nullptr;
}

// Calls on the object go straight to it while its hook answers. The slot
// is this thread's: its table holds it, or it holds itself once dropped.
class Answering {
public:
    explicit Answering(HookSlot& slot) : slot_(slot) { slot_.answering = true; }
    ~Answering()
    {
        slot_.answering = false;
        // A slot dropped during its call, and an object released during it,
        // end now, as the last things done here.
        const std::shared_ptr<HookSlot> dropped = std::move(slot_.keptWhileAnswering);
        if (HookTable* table = dropped ? hookTable(false) : nullptr) std::erase(table->droppedWhileAnswering, &slot_);
        Ref<Object> released = std::move(slot_.releasedWhileAnswering);
        released.reset();
    }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

private:
    HookSlot& slot_;
};

// The threads that hook one object. A last release tells the releasing
// thread's hook, then hands the object to a hooking thread not yet told,
// until every one was; the object ends on the last. Its end removes that
// thread's entry at once and every other hooking thread's as it next runs.
class HookObserver : public ReleaseObserver {
public:
    void add(const std::shared_ptr<HookThread>& thread)
    {
        const std::lock_guard lock(mutex_);
        hookers_.push_back({thread, false});
    }
    void remove(const HookThread* thread)
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(hookers_, [&](const Hooker& h) { return h.thread.lock().get() == thread; });
    }

    void lastRelease(const Object& target) noexcept override
    {
        HookSlot* slot = slotOf(target);
        if (HookSlot* answering = slot && slot->answering ? slot : droppedWhileAnswering(target)) {
            // A handler of a call on the object let it go: the call holds it
            // until it returns, when its release tells again. A call on
            // another thread goes through that thread's hook, so a release
            // here hands the object to that thread below and it ends there.
            answering->releasedWhileAnswering = Ref<Object>(const_cast<Object*>(&target));
            return;
        }
        if (slot) {
            markTold(dispatch::thisHookThread().get());
            Answering bracket(*slot);
            // The object is whole; only the release path made it const.
            slot->hook->lastRelease(const_cast<Object&>(target));
        }
        if (target.refCount() > 0) {  // kept: its next last release tells every thread again
            const std::lock_guard lock(mutex_);
            for (Hooker& h : hookers_) h.told = false;
            return;
        }
        while (std::shared_ptr<HookThread> next = nextUntold()) {
            // The reference keeps the object whole until that thread lets it go.
            if (next->post([hold = Ref<Object>(const_cast<Object*>(&target))]() mutable { hold.reset(); })) return;
        }
    }

    void ended(const Object* identity) noexcept override
    {
        dropEntry(identity);
        std::vector<std::shared_ptr<HookThread>> others;
        {
            const std::lock_guard lock(mutex_);
            for (const Hooker& h : hookers_)
                if (std::shared_ptr<HookThread> t = h.thread.lock(); t && !t->isCurrent()) others.push_back(t);
        }
        for (const auto& t : others) t->post([identity] { dropEntry(identity); });
    }

private:
    struct Hooker {
        std::weak_ptr<HookThread> thread;
        bool told;
    };

    void markTold(const HookThread* thread)
    {
        const std::lock_guard lock(mutex_);
        for (Hooker& h : hookers_)
            if (h.thread.lock().get() == thread) h.told = true;
    }

    std::shared_ptr<HookThread> nextUntold()
    {
        const std::lock_guard lock(mutex_);
        for (Hooker& h : hookers_)
            if (!h.told) {
                h.told = true;
                if (std::shared_ptr<HookThread> t = h.thread.lock(); t && !t->isCurrent()) return t;
            }
        return nullptr;
    }

    // This thread's slot of the object that left the table during its call.
    static HookSlot* droppedWhileAnswering(const Object& target)
    {
        HookTable* table = hookTable(false);
        if (!table) return nullptr;
        for (HookSlot* s : table->droppedWhileAnswering)
            if (s->alive.refersTo(target)) return s;
        return nullptr;
    }

    // This thread's entry of an ended object, if it still has one.
    static void dropEntry(const Object* identity)
    {
        HookTable* table = hookTable(false);
        if (!table) return;
        auto it = table->entries.find(identity);
        if (it == table->entries.end() || !it->second->alive.expired()) return;  // none, or a new object there
        const std::shared_ptr<HookSlot> slot = it->second;
        table->drop(it);
        slot->hook->ended(identity);
    }

    std::mutex mutex_;
    std::vector<Hooker> hookers_;
};

// The object's hook observer, made with its first hook.
std::shared_ptr<HookObserver> hookObserverOf(const Object& target, bool make)
{
    static std::mutex& making = *new std::mutex;
    const std::lock_guard lock(making);
    for (const auto& o : target.releaseObservers())
        if (auto found = std::dynamic_pointer_cast<HookObserver>(o)) return found;
    if (!make) return nullptr;
    auto made = std::make_shared<HookObserver>();
    target.observeLastRelease(made);
    return made;
}

const MemberCall* ownCall(Object& target, int32_t dispId, int kind)
{
    const MemberTable* table = target.memberTable();
    const Member* member = table ? table->find(dispId) : nullptr;
    return member ? member->callFor(kind) : nullptr;
}

}  // namespace

int32_t dispatch::idOfOwnName(Object& target, const QString& name, int32_t& dispId)
{
    const MemberTable* table = target.memberTable();
    dispId = table ? table->idOfName(name) : DISPID_UNKNOWN;
    return dispId == DISPID_UNKNOWN ? DISP_E_MEMBERNOTFOUND : 0;
}

int32_t dispatch::callOwn(Object& target, int32_t dispId, int kind, Args& args, Variant* result)
{
    const MemberCall* fn = ownCall(target, dispId, kind);
    if (!fn) return DISP_E_MEMBERNOTFOUND;
    // The member takes its arguments first to last: the list is turned
    // round in place for the call and back after it, however it ends.
    struct TurnedRound {
        Args& list;
        explicit TurnedRound(Args& l) : list(l) { std::reverse(list.begin(), list.end()); }
        ~TurnedRound() { std::reverse(list.begin(), list.end()); }
    };
    Variant answer;
    {
        TurnedRound natural(args);
        answer = (*fn)(target, args);
    }
    if (result) *result = std::move(answer);
    return 0;
}

int32_t dispatch::idOfName(Object& target, const QString& name, int32_t& dispId)
{
    HookSlot* slot = activeHook(target);
    if (!slot) return idOfOwnName(target, name, dispId);
    DispatchHook& hook = *slot->hook;
    Answering bracket(*slot);
    return hook.idOfName(target, name, dispId);
}

int32_t dispatch::call(Object& target, int32_t dispId, int kind, Args& args, Variant* result)
{
    HookSlot* slot = activeHook(target);
    if (!slot) return callOwn(target, dispId, kind, args, result);
    // A hook calls out to handlers that may drop the last reference to the
    // object: while the slot answers, that release waits for the call (see
    // HookObserver::lastRelease), so the call costs no count of its own.
    DispatchHook& hook = *slot->hook;
    Answering bracket(*slot);
    return hook.call(target, dispId, kind, args, result);
}

bool dispatch::installHook(Object& target, std::shared_ptr<DispatchHook> hook)
{
    PW_ASSERT(hook, "installing no hook");
    if (slotOf(target)) return false;
    HookTable* table = hookTable(true);
    if (!table) return false;  // the thread is ending
    auto slot = std::make_shared<HookSlot>();
    slot->alive = WeakRef<Object>(&target);
    slot->hook = std::move(hook);
    table->lastKey = nullptr;
    table->entries[&target] = std::move(slot);
    target.addHookMark();
    hookObserverOf(target, true)->add(table->thread);
    return true;
}

void dispatch::removeHook(const Object& target)
{
    // slotOf drops an entry left by an ended object, which holds no mark here.
    if (!slotOf(target)) return;
    HookTable* table = hookTable(false);
    table->drop(table->entries.find(&target));
    target.dropHookMark();
    if (std::shared_ptr<HookObserver> observer = hookObserverOf(target, false)) observer->remove(table->thread.get());
}

std::shared_ptr<DispatchHook> dispatch::hookOf(const Object& target)
{
    HookSlot* slot = slotOf(target);
    return slot ? slot->hook : nullptr;
}

std::shared_ptr<HookThread> dispatch::thisHookThread()
{
    HookTable* table = hookTable(true);
    return table ? table->thread : nullptr;
}

size_t dispatch::hookCount()
{
    HookTable* table = hookTable(false);
    return table ? table->entries.size() : 0;
}

int32_t dispatch::idsOfNames(Object& target, const QStringList& names, std::vector<int32_t>& dispIds)
{
    dispIds.assign(size_t(names.size()), DISPID_UNKNOWN);
    // Parameter names would name arguments, which no member takes.
    if (names.size() != 1) return DISP_E_NONAMEDARGS;
    return idOfName(target, names.front(), dispIds.front());
}

namespace {
// A call by natural order through a hook: the hook sees dispatch order.
Variant hookedCall(Object& target, int32_t dispId, int kind, Args& args)
{
    Args reversed(args.rbegin(), args.rend());
    Variant result;
    const int32_t status = dispatch::call(target, dispId, kind, reversed, &result);
    std::move(reversed.rbegin(), reversed.rend(), args.begin());
    if (status == DISP_E_MEMBERNOTFOUND) raise(err::kMemberNotFound);
    if (status != 0) raise(status);
    return result;
}
}  // namespace

Variant invoke(Object& target, const QString& name, int kind, Args& args)
{
    int32_t dispId = DISPID_UNKNOWN;
    if (dispatch::idOfName(target, name, dispId) != 0) raise(err::kMemberNotFound);
    return invoke(target, dispId, kind, args);
}

Variant invoke(Object& target, int32_t dispId, int kind, Args& args)
{
    if (activeHook(target)) return hookedCall(target, dispId, kind, args);
    const MemberCall* fn = ownCall(target, dispId, kind);
    if (!fn) raise(err::kMemberNotFound);
    return (*fn)(target, args);
}

Variant invoke(const Ref<Object>& target, const QString& name, int kind, Args args)
{
    if (!target) raise(err::kObjectNotSet);
    return invoke(*target, name, kind, args);
}

Variant defaultValue(const Ref<Object>& target)
{
    if (!target) raise(err::kObjectNotSet);
    Args none;
    return invoke(*target, DISPID_VALUE, kPropertyGet, none);
}

}  // namespace pw
