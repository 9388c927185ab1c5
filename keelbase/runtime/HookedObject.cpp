#include "keelbase/runtime/HookedObject.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/runtime/Reported.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

namespace keelbase {

namespace {
const pw::ClassRegistration hookedObjectClass{"Keelbase", "HookedObject",
                                              [] { return pw::Ref<pw::Object>(pw::makeRef<HookedObject>()); }};
const pw::ClassRegistration listenerClass{"Keelbase", "IHookedObjectEventListener", [] {
                                              return pw::Ref<pw::Object>(pw::makeRef<IHookedObjectEventListener>());
                                          }};
const pw::ClassRegistration staticClass{"Keelbase", "HookedObjectStatic",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<HookedObjectStatic>()); }};

// The thread's wrappers by object identity; it owns them.
struct HookedTable {
    std::unordered_map<const pw::Object*, pw::Ref<HookedObject>> entries;
};

const pw::MemberTable& eventTable()
{
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("BeforeTerminate", {})
                                                                 .method("BeforeInvoke", {})
                                                                 .method("AfterInvoke", {})
                                                                 .method("DynamicInvoke", {}));
    return table;
}

// A one-dimensional list of exactly n elements, read first to last.
std::optional<pw::Args> elementsOf(const pw::Variant& list, size_t n)
{
    if (!list.isArray() || !list.array().isSized() || list.array().dims() != 1) return std::nullopt;
    const pw::Array& a = list.array();
    if (a.bounds().front().count != int32_t(n)) return std::nullopt;
    pw::Args items;
    for (int32_t i = a.lbound(); i <= a.ubound(); ++i) items.push_back(a.get(i));
    return items;
}
}  // namespace

// The wrapper's step in the dispatch entry. It holds the wrapper weakly: the
// platform's hook table must not keep the thread's wrappers. Off hook it
// hands every call straight on.
class HookedObject::Hook : public pw::DispatchHook {
public:
    Hook(HookedObject* wrapper, std::weak_ptr<HookedTable> table) : wrapper_(wrapper), table_(std::move(table)) {}
    int32_t idOfName(pw::Object& target, const QString& name, int32_t& dispId) override
    {
        pw::Ref<HookedObject> w = onHook();
        return w ? w->idOfName(target, name, dispId) : pw::dispatch::idOfOwnName(target, name, dispId);
    }
    int32_t call(pw::Object& target, int32_t dispId, int kind, pw::Args& args, pw::Variant* result) override
    {
        pw::Ref<HookedObject> w = onHook();
        return w ? w->call(w, target, dispId, kind, args, result)
                 : pw::dispatch::callOwn(target, dispId, kind, args, result);
    }
    void lastRelease(pw::Object&) override
    {
        if (pw::Ref<HookedObject> w = onHook()) w->announceTerminate();
    }
    void ended(const pw::Object* identity) override
    {
        pw::Ref<HookedObject> w = wrapper_.lock();
        if (!w) return;
        // Inert from now on; the wrapper lives on while someone holds it.
        w->onHook_ = false;
        w->removed_ = true;
        std::shared_ptr<HookedTable> table = table_.lock();
        if (!table) return;
        auto it = table->entries.find(identity);
        if (it != table->entries.end() && it->second == w) table->entries.erase(it);
    }

private:
    pw::Ref<HookedObject> onHook() const
    {
        pw::Ref<HookedObject> w = wrapper_.lock();
        return w && w->onHook_ ? w : nullptr;
    }
    pw::WeakRef<HookedObject> wrapper_;
    std::weak_ptr<HookedTable> table_;
};

// One announcement's variables, which the event's handlers and then the
// listeners share: params and the two after it (ParamsDefined and
// InvokeResult, Result and ResultDefined, or Result and InvokeResult).
struct HookedObject::Announcement {
    Event event;
    int32_t kind;
    const QString& name;
    int32_t count;
    pw::Variant* params;
    pw::Variant x, y;
};

namespace {
// A one-dimensional list of Variants indexed from 0, n elements long.
bool isList(const pw::Variant& list, int32_t n)
{
    if (!list.isArray()) return false;
    const pw::Array& a = list.array();
    return a.elementType() == pw::vt::Variant && a.dims() == 1 && a.bounds().front() == pw::ArrayBound{0, n};
}

// list becomes the arguments, last first, or first first when reversed. Its
// array is written over when it is a list of as many elements (a copy a
// handler kept stays as it was); otherwise a new one is made.
void fillList(pw::Variant& list, const pw::Args& args, bool reversed)
{
    const auto n = static_cast<int32_t>(args.size());
    if (!isList(list, n)) list = pw::Variant(pw::Array::sized(pw::vt::Variant, 0, n));
    list.editArray([&](pw::Array& a) {
        for (int32_t i = 0; i < n; ++i) a.setAt(i, args[size_t(reversed ? n - 1 - i : i)]);
    });
}

// Whether list holds args already, in the caller's order and value for
// value: then AfterInvoke takes BeforeInvoke's list as it stands. Only
// integer kinds count as the same (a double's -0 equals its 0, a decimal's
// 1.0 its 1.00), and whatever else is written over.
bool holdsExactly(const pw::Variant& list, const pw::Args& args)
{
    const auto n = static_cast<int32_t>(args.size());
    if (!isList(list, n)) return false;
    const auto items = list.array().items();
    for (int32_t i = 0; i < n; ++i) {
        const pw::Variant& held = items[size_t(i)];
        const pw::Variant& arg = args[size_t(i)];
        const uint16_t t = arg.type();
        const bool integer = t == pw::vt::Long || t == pw::vt::Integer || t == pw::vt::Boolean || t == pw::vt::Byte ||
                             t == pw::vt::Empty;
        if (!integer || held.type() != t || !held.sameAs(arg)) return false;
    }
    return true;
}

QString eventName(int event)
{
    switch (event) {
        case 0: return QStringLiteral("BeforeTerminate");
        case 1: return QStringLiteral("BeforeInvoke");
        case 2: return QStringLiteral("AfterInvoke");
        default: return QStringLiteral("DynamicInvoke");
    }
}
}  // namespace

// The argument list of one call, in storage the wrapper keeps between calls
// (a nested call makes its own). After the call it keeps nothing alive: its
// elements are emptied if one of them refers to something.
class HookedObject::ListScope {
public:
    explicit ListScope(HookedObject& w) : w_(w), spare_(!std::exchange(w.listInUse_, true)) {}
    ~ListScope()
    {
        pw::Variant& l = list();
        if (spare_) w_.listInUse_ = false;
        if (!l.isArray() || l.array().elementType() != pw::vt::Variant || l.array().dims() != 1) {
            l = pw::Variant();
            return;
        }
        const auto items = l.array().items();
        if (std::all_of(items.begin(), items.end(), [](const pw::Variant& v) { return v.isPlain(); })) return;
        l.editArray([](pw::Array& a) {
            for (int64_t i = 0; i < a.size(); ++i) a.setAt(i, pw::Variant());
        });
    }
    ListScope(const ListScope&) = delete;
    ListScope& operator=(const ListScope&) = delete;

    pw::Variant& list() { return spare_ ? w_.spareList_ : own_; }

private:
    HookedObject& w_;
    const bool spare_;
    pw::Variant own_;
};

// While announcements run, a replaced listener list waits in retired_.
class HookedObject::Announcing {
public:
    explicit Announcing(HookedObject& w) : w_(w) { ++w_.announcing_; }
    ~Announcing()
    {
        if (--w_.announcing_ == 0) w_.retired_.clear();
    }
    Announcing(const Announcing&) = delete;
    Announcing& operator=(const Announcing&) = delete;

private:
    HookedObject& w_;
};

// InCall for the length of a handler; cleared however the handler ends.
class HookedObject::InCallScope {
public:
    explicit InCallScope(HookedObject& w) : w_(w) { w_.inCall_ = true; }
    ~InCallScope()
    {
        w_.inCall_ = false;
        w_.memberName_.clear();
    }
    InCallScope(const InCallScope&) = delete;
    InCallScope& operator=(const InCallScope&) = delete;

private:
    HookedObject& w_;
};

void IHookedObjectEventListener::BeforeTerminate(const pw::Ref<HookedObject>&) {}
void IHookedObjectEventListener::BeforeInvoke(const pw::Ref<HookedObject>&, int32_t, const QString&, int32_t,
                                              pw::Variant&, pw::Variant&, pw::Variant&)
{
}
void IHookedObjectEventListener::AfterInvoke(const pw::Ref<HookedObject>&, int32_t, const QString&, int32_t,
                                             pw::Variant&, pw::Variant&, pw::Variant&)
{
}
void IHookedObjectEventListener::DynamicInvoke(const pw::Ref<HookedObject>&, int32_t, const QString&, int32_t,
                                               pw::Variant&, pw::Variant&, pw::Variant&)
{
}

const pw::MemberTable* IHookedObjectEventListener::memberTable() const
{
    using pw::bind::member;
    using L = IHookedObjectEventListener;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("BeforeTerminate", member(&L::BeforeTerminate))
                                                                 .method("BeforeInvoke", member(&L::BeforeInvoke))
                                                                 .method("AfterInvoke", member(&L::AfterInvoke))
                                                                 .method("DynamicInvoke", member(&L::DynamicInvoke)));
    return &table;
}

HookedObject::HookedObject() : events_(&eventTable()) {}

HookedObject::~HookedObject()
{
    if (pw::Ref<pw::Object> o = object_.lock(); o && !removed_) pw::dispatch::removeHook(*o);
}

void HookedObject::AddEventListener(const pw::Ref<IHookedObjectEventListener>& oListener)
{
    if (!oListener) return;
    auto list = std::make_shared<Listeners>(*listeners_);
    list->push_back(oListener);
    setListeners(std::move(list));
}

void HookedObject::RemoveEventListener(const pw::Ref<IHookedObjectEventListener>& oListener)
{
    if (!oListener) return;
    auto list = std::make_shared<Listeners>(*listeners_);
    auto it = std::find(list->begin(), list->end(), oListener);
    if (it == list->end()) return;
    list->erase(it);
    setListeners(std::move(list));
}

void HookedObject::setListeners(std::shared_ptr<const Listeners> list)
{
    if (announcing_ > 0) retired_.push_back(std::move(listeners_));
    listeners_ = std::move(list);
}

pw::Variant HookedObject::TagVariant()
{
    pw::Variant v;
    modFuncs::AssignVariant(v, tagVariant_);
    return v;
}

void HookedObject::LetTagVariant(pw::Variant& v) { modFuncs::AssignVariant(tagVariant_, v); }

int32_t HookedObject::RefCount() const
{
    pw::Ref<pw::Object> o = object_.lock();
    // Less the count this look just took.
    return o && onHook_ ? o->refCount() - 1 : -1;
}

pw::Ref<pw::Object> HookedObject::GetObject() const { return object_.lock(); }

pw::Ref<pw::Object> HookedObject::GetUnknown() const { return onHook_ ? object_.lock() : nullptr; }

bool HookedObject::IsOnHook() const { return onHook_ && !object_.expired(); }

bool HookedObject::UnHook()
{
    PW_ASSERT_OWNER(owner_);
    if (!onHook_ || inCall_ || object_.expired()) return false;
    onHook_ = false;
    return true;
}

void HookedObject::ReHook()
{
    PW_ASSERT_OWNER(owner_);
    if (onHook_ || inCall_ || removed_ || object_.expired()) return;
    onHook_ = true;
}

void HookedObject::announceTerminate()
{
    // Inside a release, which cannot raise: an error is reported and the end
    // goes on unless a handler took a reference.
    const pw::Ref<HookedObject> self(this);
    InCallScope scope(*this);
    runReported(QStringLiteral("Keelbase.HookedObject: a handler of BeforeTerminate"), [&] {
        const QString none;
        Announcement a{Event::BeforeTerminate, 0, none, 0, nullptr, {}, {}};
        announce(self, a);
    });
}

int32_t HookedObject::idOfName(pw::Object& target, const QString& name, int32_t& dispId)
{
    memberName_ = name;
    if ((mode_ & qoDIMInvokeHookOriginal) && pw::dispatch::idOfOwnName(target, name, dispId) == 0) return 0;
    dispId = (mode_ & qoDIMInvokeHookDynamic) ? pw::kDynamicDispId : pw::DISPID_UNKNOWN;
    return dispId == pw::kDynamicDispId ? 0 : pw::DISP_E_MEMBERNOTFOUND;
}

void HookedObject::announce(const pw::Ref<HookedObject>& self, Announcement& a)
{
    PW_ASSERT_OWNER(owner_);
    if (events_.sinkCount() > 0) raiseEvent(self, a);
    // Listeners may come and go meanwhile: those of the moment are told.
    Announcing announcing(*this);
    for (const auto& l : *listeners_) {
        switch (a.event) {
            case Event::BeforeInvoke: l->BeforeInvoke(self, a.kind, a.name, a.count, *a.params, a.x, a.y); break;
            case Event::AfterInvoke: l->AfterInvoke(self, a.kind, a.name, a.count, *a.params, a.x, a.y); break;
            case Event::DynamicInvoke: l->DynamicInvoke(self, a.kind, a.name, a.count, *a.params, a.x, a.y); break;
            case Event::BeforeTerminate: l->BeforeTerminate(self); break;
        }
    }
}

// The event's handlers take the announcement's variables as one argument
// list and leave them there for the listeners.
void HookedObject::raiseEvent(const pw::Ref<HookedObject>& self, Announcement& a)
{
    pw::Args e;
    e.reserve(7);
    e.emplace_back(self);
    if (a.event != Event::BeforeTerminate) {
        e.emplace_back(a.kind);
        e.emplace_back(a.name);
        e.emplace_back(a.count);
        e.emplace_back(std::move(*a.params));
        e.emplace_back(std::move(a.x));
        e.emplace_back(std::move(a.y));
    }
    events_.raise(eventName(int(a.event)), e);
    if (a.event == Event::BeforeTerminate || e.size() != 7) return;
    *a.params = std::move(e[4]);
    a.x = std::move(e[5]);
    a.y = std::move(e[6]);
}

namespace {
// A list of handlers' arguments in the caller's order.
pw::Args callerOrder(pw::Args handlers, bool reversed)
{
    if (reversed) std::reverse(handlers.begin(), handlers.end());
    return handlers;
}
}  // namespace

int32_t HookedObject::call(const pw::Ref<HookedObject>& self, pw::Object& target, int32_t dispId, int kind,
                           pw::Args& args, pw::Variant* result)
{
    // args is the caller's list, last argument first; handlers see it first
    // to last when NeedReverseInvokeArgs, and it is in its own order again
    // when the call returns.
    const QString name = std::move(memberName_);
    InCallScope scope(*this);
    if (dispId == pw::kDynamicDispId) return callDynamic(self, kind, name, args, result);
    if (!heard()) return pw::dispatch::callOwn(target, dispId, kind, args, result);

    const auto count = static_cast<int32_t>(args.size());
    ListScope list(*this);
    pw::Variant none;  // BeforeInvoke's params when there are no arguments
    Announcement a{Event::BeforeInvoke,    kind, name, count, count ? &list.list() : &none, pw::Variant(false),
                   pw::Variant(int32_t(0))};
    if (count) fillList(list.list(), args, needReverse_);
    announce(self, a);
    if (const int32_t cancelled = a.y.toLong()) return cancelled;
    if (result && a.x.toBool() && count > 0)
        if (std::optional<pw::Args> replaced = elementsOf(*a.params, args.size()))
            args = callerOrder(std::move(*replaced), needReverse_);
    const int32_t status = pw::dispatch::callOwn(target, dispId, kind, args, result);

    // AfterInvoke's list stands in the caller's order, in BeforeInvoke's storage where it fits.
    a.event = Event::AfterInvoke;
    a.params = &list.list();
    if (!holdsExactly(list.list(), args)) fillList(list.list(), args, false);
    a.x = result ? *result : pw::Variant();
    a.y = pw::Variant(false);
    announce(self, a);
    if (result && a.y.toBool()) *result = a.x;
    return status;
}

// A name the object lacks: the handlers answer the call, and what they
// write into params reaches the caller's arguments.
int32_t HookedObject::callDynamic(const pw::Ref<HookedObject>& self, int kind, const QString& name, pw::Args& args,
                                  pw::Variant* result)
{
    ListScope list(*this);
    fillList(list.list(), args, needReverse_);
    Announcement a{Event::DynamicInvoke,   kind, name, static_cast<int32_t>(args.size()), &list.list(), pw::Variant(),
                   pw::Variant(int32_t(0))};
    announce(self, a);
    if (std::optional<pw::Args> written = elementsOf(list.list(), args.size()))
        args = callerOrder(std::move(*written), needReverse_);
    if (result) *result = a.x;
    return a.y.toLong();
}

size_t HookedObject::entryCount() { return threadTable<HookedTable>()->entries.size(); }

pw::Ref<HookedObject> HookedObject::find(const pw::Object* o)
{
    if (!o) return {};
    HookedTable& table = *threadTable<HookedTable>();
    auto it = table.entries.find(o);
    if (it == table.entries.end()) return {};
    // An entry of an object that ended is no entry: its address may be reused.
    if (it->second->object_.expired()) {
        table.entries.erase(it);
        return {};
    }
    return it->second;
}

pw::Ref<HookedObject> HookedObject::GetOrCreateHookedObject(const pw::Ref<pw::Object>& o)
{
    if (!o) return {};
    if (pw::Ref<HookedObject> existing = find(o.get())) return existing;
    if (pw::dispatch::hookOf(*o)) return {};  // one hook per object
    std::shared_ptr<HookedTable> table = threadTable<HookedTable>();
    auto wrapper = pw::makeRef<HookedObject>();
    wrapper->object_ = pw::WeakRef<pw::Object>(o);
    wrapper->onHook_ = pw::dispatch::installHook(*o, std::make_shared<Hook>(wrapper.get(), table));
    wrapper->removed_ = !wrapper->onHook_;
    wrapper->thread_ = pw::dispatch::thisHookThread();
    table->entries[o.get()] = wrapper;
    return wrapper;
}

void HookedObject::removeOwnEntry()
{
    auto remove = [](const HookedObject& w) {
        if (pw::Ref<pw::Object> o = w.object_.lock()) RemoveEntry(o.get());
    };
    if (owner_.isCurrent())
        remove(*this);
    else if (thread_)
        thread_->post([self = pw::Ref<HookedObject>(this), remove] { remove(*self); });
}

void HookedObject::RemoveEntry(const pw::Object* o)
{
    pw::Ref<HookedObject> wrapper = find(o);
    if (!wrapper) return;
    wrapper->onHook_ = false;
    wrapper->removed_ = true;
    pw::dispatch::removeHook(*o);
    threadTable<HookedTable>()->entries.erase(o);
}

const pw::MemberTable* HookedObject::memberTable() const
{
    using pw::bind::member;
    using H = HookedObject;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("AddEventListener", member(&H::AddEventListener))
                               .method("RemoveEventListener", member(&H::RemoveEventListener))
                               .get("Tag", member(&H::Tag))
                               .let("Tag", member(&H::LetTag))
                               .get("TagLong", member(&H::TagLong))
                               .let("TagLong", member(&H::LetTagLong))
                               .get("TagVariant", member(&H::TagVariant))
                               .let("TagVariant", member(&H::LetTagVariant))
                               .set("TagVariant", member(&H::LetTagVariant))
                               .get("RefCount", member(&H::RefCount))
                               .get("NeedReverseInvokeArgs", member(&H::NeedReverseInvokeArgs))
                               .let("NeedReverseInvokeArgs", member(&H::LetNeedReverseInvokeArgs))
                               .method("GetObject", member(&H::GetObject))
                               .method("GetDispatch", member(&H::GetDispatch))
                               .method("GetUnknown", member(&H::GetUnknown))
                               .get("InvokeHookMode", member(&H::InvokeHookMode))
                               .let("InvokeHookMode", member(&H::LetInvokeHookMode))
                               .get("IsOnHook", member(&H::IsOnHook))
                               .method("UnHook", member(&H::UnHook))
                               .method("ReHook", member(&H::ReHook)));
    return &table;
}

bool HookedObjectStatic::IsHooked(const pw::Ref<pw::Object>& o) { return HookedObject::find(o.get()) != nullptr; }

pw::Ref<HookedObject> HookedObjectStatic::NewHookedObject(const pw::Ref<pw::Object>& o)
{
    return HookedObject::GetOrCreateHookedObject(o);
}

pw::Ref<HookedObject> HookedObjectStatic::GetHookedObject(const pw::Ref<pw::Object>& o)
{
    return HookedObject::find(o.get());
}

const pw::MemberTable* HookedObjectStatic::memberTable() const
{
    using pw::bind::member;
    using S = HookedObjectStatic;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("IsHooked", member(&S::IsHooked))
                               .method("NewHookedObject", member(&S::NewHookedObject))
                               .method("GetHookedObject", member(&S::GetHookedObject)));
    return &table;
}

}  // namespace keelbase
