#include "keelbase/runtime/HookedObject.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/runtime/Reported.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <algorithm>
#include <optional>
#include <typeinfo>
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

// The thread's wrappers by object identity; it owns them. Its end takes
// their hooks off, which hold them too.
struct HookedObject::Table {
    std::unordered_map<const pw::Object*, pw::Ref<HookedObject>> entries;
    ~Table()
    {
        for (const auto& [identity, wrapper] : std::exchange(entries, {})) wrapper->dropHook();
    }
};

// The wrapper's step in the dispatch entry. It holds the wrapper: the
// dispatch entry keeps the hook, and so the wrapper, for the length of a
// call, and drops it with the object's entry. Off hook it hands every call
// straight on.
class HookedObject::Hook : public pw::DispatchHook {
public:
    Hook(HookedObject* wrapper, std::weak_ptr<Table> table) : wrapper_(wrapper), table_(std::move(table)) {}
    int32_t idOfName(pw::Object& target, const QString& name, int32_t& dispId) override
    {
        return wrapper_->onHook_ ? wrapper_->idOfName(target, name, dispId)
                                 : pw::dispatch::idOfOwnName(target, name, dispId);
    }
    int32_t call(pw::Object& target, int32_t dispId, int kind, pw::Args& args, pw::Variant* result) override
    {
        return wrapper_->onHook_ ? wrapper_->call(wrapper_, target, dispId, kind, args, result)
                                 : pw::dispatch::callOwn(target, dispId, kind, args, result);
    }
    void lastRelease(pw::Object&) override
    {
        if (wrapper_->onHook_) wrapper_->announceTerminate();
    }
    void ended(const pw::Object* identity) override
    {
        // Inert from now on; the wrapper lives on while someone holds it.
        wrapper_->onHook_ = false;
        wrapper_->removed_ = true;
        std::shared_ptr<Table> table = table_.lock();
        if (!table) return;
        auto it = table->entries.find(identity);
        if (it != table->entries.end() && it->second == wrapper_) table->entries.erase(it);
    }

private:
    const pw::Ref<HookedObject> wrapper_;
    std::weak_ptr<Table> table_;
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
void fillList(pw::Variant& list, std::span<const pw::Variant> args, bool reversed)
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
bool holdsExactly(const pw::Variant& list, std::span<const pw::Variant> args)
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

// The argument list of one call, taken when first asked for from storage
// the wrapper keeps between calls (a nested call makes its own). After the
// call it keeps nothing alive: its elements are emptied if one of them
// refers to something.
class HookedObject::ListScope {
public:
    explicit ListScope(HookedObject& w) : w_(w) {}
    ~ListScope()
    {
        if (!list_) return;
        emptyReferences(*list_);
        if (list_ == &w_.spareList_) w_.listInUse_ = false;
    }
    ListScope(const ListScope&) = delete;
    ListScope& operator=(const ListScope&) = delete;

    pw::Variant& list()
    {
        if (!list_) list_ = std::exchange(w_.listInUse_, true) ? &own_ : &w_.spareList_;
        return *list_;
    }

private:
    static void emptyReferences(pw::Variant& l)
    {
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

    HookedObject& w_;
    pw::Variant* list_ = nullptr;
    pw::Variant own_;
};

pw::Variant& HookedCall::params()
{
    pw::Variant& list = list_.list();
    if (std::exchange(made_, true)) return list;
    if (listing_ == Listing::Empty)
        list = pw::Variant();
    else if (listing_ == Listing::Fill || !holdsExactly(list, arguments_))
        fillList(list, arguments_, listing_ == Listing::Fill && reversed_);
    return list;
}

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

void IHookedObjectEventListener::heardBeforeInvoke(const pw::Ref<HookedObject>& oSender, HookedCall& call)
{
    BeforeInvoke(oSender, call.kind(), call.name(), call.count(), call.params(), call.first(), call.second());
}
void IHookedObjectEventListener::heardAfterInvoke(const pw::Ref<HookedObject>& oSender, HookedCall& call)
{
    AfterInvoke(oSender, call.kind(), call.name(), call.count(), call.params(), call.first(), call.second());
}
void IHookedObjectEventListener::heardDynamicInvoke(const pw::Ref<HookedObject>& oSender, HookedCall& call)
{
    DynamicInvoke(oSender, call.kind(), call.name(), call.count(), call.params(), call.first(), call.second());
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

HookedObject::~HookedObject() { dropHook(); }

void HookedObject::AddEventListener(const pw::Ref<IHookedObjectEventListener>& oListener)
{
    if (!oListener) return;
    auto list = std::make_shared<Listeners>(*listeners_);
    const IHookedObjectEventListener& listener = *oListener;
    list->push_back({oListener, typeid(listener) != typeid(IHookedObjectEventListener)});
    setListeners(std::move(list));
}

void HookedObject::RemoveEventListener(const pw::Ref<IHookedObjectEventListener>& oListener)
{
    if (!oListener) return;
    auto list = std::make_shared<Listeners>(*listeners_);
    auto it = std::find_if(list->begin(), list->end(), [&](const Listener& l) { return l.listener == oListener; });
    if (it == list->end()) return;
    list->erase(it);
    setListeners(std::move(list));
}

void HookedObject::setListeners(std::shared_ptr<const Listeners> list)
{
    callHearers_ = int(std::count_if(list->begin(), list->end(), [](const Listener& l) { return l.hearsCalls; }));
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
    runReported(QStringLiteral("Keelbase.HookedObject: a handler of BeforeTerminate"),
                [&] { announce(self, Event::BeforeTerminate, nullptr); });
}

int32_t HookedObject::idOfName(pw::Object& target, const QString& name, int32_t& dispId)
{
    memberName_ = name;
    if ((mode_ & qoDIMInvokeHookOriginal) && pw::dispatch::idOfOwnName(target, name, dispId) == 0) return 0;
    dispId = (mode_ & qoDIMInvokeHookDynamic) ? pw::kDynamicDispId : pw::DISPID_UNKNOWN;
    return dispId == pw::kDynamicDispId ? 0 : pw::DISP_E_MEMBERNOTFOUND;
}

void HookedObject::announce(const pw::Ref<HookedObject>& self, Event event, HookedCall* call)
{
    PW_ASSERT_OWNER(owner_);
    if (events_.sinkCount() > 0) raiseEvent(self, event, call);
    // Listeners may come and go meanwhile: those of the moment are told.
    Announcing announcing(*this);
    if (!call) {
        for (const Listener& l : *listeners_) l.listener->BeforeTerminate(self);
        return;
    }
    using Entry = void (IHookedObjectEventListener::*)(const pw::Ref<HookedObject>&, HookedCall&);
    const Entry entry = event == Event::BeforeInvoke  ? &IHookedObjectEventListener::heardBeforeInvoke
                        : event == Event::AfterInvoke ? &IHookedObjectEventListener::heardAfterInvoke
                                                      : &IHookedObjectEventListener::heardDynamicInvoke;
    for (const Listener& l : *listeners_)
        if (l.hearsCalls) (l.listener.get()->*entry)(self, *call);
}

// The event's handlers take the call's variables as one argument list and
// leave them there for the listeners.
void HookedObject::raiseEvent(const pw::Ref<HookedObject>& self, Event event, HookedCall* call)
{
    pw::Args e;
    e.reserve(7);
    e.emplace_back(self);
    if (call) {
        e.emplace_back(call->kind());
        e.emplace_back(call->name());
        e.emplace_back(call->count());
        e.emplace_back(std::move(call->params()));
        e.emplace_back(std::move(call->first_));
        e.emplace_back(std::move(call->second_));
    }
    events_.raise(eventName(int(event)), e);
    if (!call || e.size() != 7) return;
    call->params() = std::move(e[4]);
    call->first_ = std::move(e[5]);
    call->second_ = std::move(e[6]);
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

    ListScope list(*this);
    HookedCall before(kind, name, args, list, args.empty() ? HookedCall::Listing::Empty : HookedCall::Listing::Fill,
                      needReverse_, false, int32_t(0));
    announce(self, Event::BeforeInvoke, &before);
    if (const int32_t cancelled = before.second().toLong()) return cancelled;
    // A list no one asked for holds the arguments as they are.
    if (result && before.first().toBool() && !args.empty() && before.listMade())
        if (std::optional<pw::Args> replaced = elementsOf(before.params(), args.size()))
            args = callerOrder(std::move(*replaced), needReverse_);
    const int32_t status = pw::dispatch::callOwn(target, dispId, kind, args, result);

    // AfterInvoke's list stands in the caller's order, in BeforeInvoke's storage where it fits.
    HookedCall after(kind, name, args, list, HookedCall::Listing::Reuse, false, result ? *result : pw::Variant(),
                     false);
    announce(self, Event::AfterInvoke, &after);
    if (result && after.second().toBool()) *result = after.first();
    return status;
}

// A name the object lacks: the handlers answer the call, and what they
// write into params reaches the caller's arguments.
int32_t HookedObject::callDynamic(const pw::Ref<HookedObject>& self, int kind, const QString& name, pw::Args& args,
                                  pw::Variant* result)
{
    ListScope list(*this);
    HookedCall call(kind, name, args, list, HookedCall::Listing::Fill, needReverse_, pw::Variant(), int32_t(0));
    announce(self, Event::DynamicInvoke, &call);
    if (call.listMade())
        if (std::optional<pw::Args> written = elementsOf(call.params(), args.size()))
            args = callerOrder(std::move(*written), needReverse_);
    if (result) *result = call.first();
    return call.second().toLong();
}

size_t HookedObject::entryCount() { return threadTable<Table>()->entries.size(); }

pw::Ref<HookedObject> HookedObject::find(const pw::Object* o)
{
    if (!o) return {};
    Table& table = *threadTable<Table>();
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
    std::shared_ptr<Table> table = threadTable<Table>();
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
    wrapper->dropHook();
    threadTable<Table>()->entries.erase(o);
}

void HookedObject::dropHook()
{
    onHook_ = false;
    if (std::exchange(removed_, true)) return;
    if (pw::Ref<pw::Object> o = object_.lock()) pw::dispatch::removeHook(*o);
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
