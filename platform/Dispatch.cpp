#include "platform/Dispatch.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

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
MemberTable& MemberTable::get(const QString& name, MemberCall call, int32_t dispId)
{
    entry(name, dispId).get = std::move(call);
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

// This thread's hooks. An object that any thread hooks carries a hook mark,
// so an object without one costs one test; the table is read only for
// marked objects. An entry keeps a weak reference, so an entry left by an
// object that ended on another thread (its address maybe reused) is never
// taken for a hook.
struct HookSlot {
    WeakRef<Object> alive;
    std::shared_ptr<DispatchHook> hook;
    bool answering = false;
};

struct HookTable {
    std::unordered_map<const Object*, std::shared_ptr<HookSlot>> entries;
    HookTable();
    ~HookTable();
};

// Null before the thread's first hook and once its table ended, so that an
// object ending during the thread's exit finds no table.
thread_local HookTable* liveTable = nullptr;
thread_local bool tableEnded = false;

HookTable::HookTable() { liveTable = this; }

HookTable::~HookTable()
{
    liveTable = nullptr;
    tableEnded = true;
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

std::shared_ptr<HookSlot> slotOf(const Object& target)
{
    HookTable* table = hookTable(false);
    if (!table) return nullptr;
    auto it = table->entries.find(&target);
    if (it == table->entries.end()) return nullptr;
    if (it->second->alive.expired()) {
        table->entries.erase(it);
        return nullptr;
    }
    return it->second;
}

// The hook that answers calls on the object now, if any.
std::shared_ptr<HookSlot> activeHook(const Object& target)
{
    if (!target.hasHookMark()) return nullptr;
    std::shared_ptr<HookSlot> slot = slotOf(target);
    return slot && !slot->answering ? slot : nullptr;
}

// Calls on the object go straight to it while its hook answers.
class Answering {
public:
    explicit Answering(std::shared_ptr<HookSlot> slot) : slot_(std::move(slot)) { slot_->answering = true; }
    ~Answering() { slot_->answering = false; }
    Answering(const Answering&) = delete;
    Answering& operator=(const Answering&) = delete;

private:
    std::shared_ptr<HookSlot> slot_;
};

// Tells the hook of the releasing thread about the object's last release
// and its end; the end also removes that thread's entry.
class HookObserver : public ReleaseObserver {
public:
    void lastRelease(const Object& target) noexcept override
    {
        std::shared_ptr<HookSlot> slot = slotOf(target);
        if (!slot || slot->answering) return;
        Answering bracket(slot);
        // The object is whole; only the release path made it const.
        slot->hook->lastRelease(const_cast<Object&>(target));
    }
    void ended(const Object* identity) noexcept override
    {
        HookTable* table = hookTable(false);
        if (!table) return;
        auto it = table->entries.find(identity);
        if (it == table->entries.end()) return;
        std::shared_ptr<HookSlot> slot = std::move(it->second);
        table->entries.erase(it);
        slot->hook->ended(identity);
    }
};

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
    // The member takes its arguments first to last.
    Args natural(args.rbegin(), args.rend());
    Variant answer = (*fn)(target, natural);
    std::move(natural.rbegin(), natural.rend(), args.begin());
    if (result) *result = std::move(answer);
    return 0;
}

int32_t dispatch::idOfName(Object& target, const QString& name, int32_t& dispId)
{
    std::shared_ptr<HookSlot> slot = activeHook(target);
    if (!slot) return idOfOwnName(target, name, dispId);
    Answering bracket(slot);
    return slot->hook->idOfName(target, name, dispId);
}

int32_t dispatch::call(Object& target, int32_t dispId, int kind, Args& args, Variant* result)
{
    std::shared_ptr<HookSlot> slot = activeHook(target);
    if (!slot) return callOwn(target, dispId, kind, args, result);
    Answering bracket(slot);
    return slot->hook->call(target, dispId, kind, args, result);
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
    table->entries[&target] = std::move(slot);
    target.addHookMark();
    // Set once; it stays for the object's life and serves every thread.
    if (!target.lastReleaseObserver()) target.observeLastRelease(std::make_unique<HookObserver>());
    return true;
}

void dispatch::removeHook(const Object& target)
{
    // slotOf drops an entry left by an ended object, which holds no mark here.
    if (!slotOf(target)) return;
    hookTable(false)->entries.erase(&target);
    target.dropHookMark();
}

std::shared_ptr<DispatchHook> dispatch::hookOf(const Object& target)
{
    std::shared_ptr<HookSlot> slot = slotOf(target);
    return slot ? slot->hook : nullptr;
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
