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
    static const pw::MemberTable& table = *new pw::MemberTable(pw::MemberTable()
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
        return w ? w->call(target, dispId, kind, args, result)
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

// The event list of one call, in storage the wrapper keeps between calls:
// empty then, so it keeps nothing alive. A nested call makes its own.
class HookedObject::EventList {
public:
    explicit EventList(HookedObject& w) : w_(w), items(std::move(w.spareEvent_)) {}
    ~EventList()
    {
        items.clear();
        w_.spareEvent_ = std::move(items);
    }
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

private:
    HookedObject& w_;

public:
    pw::Args items;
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
    static const pw::MemberTable& table =
        *new pw::MemberTable(pw::MemberTable()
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
    listeners_ = std::move(list);
}

void HookedObject::RemoveEventListener(const pw::Ref<IHookedObjectEventListener>& oListener)
{
    if (!oListener) return;
    auto list = std::make_shared<Listeners>(*listeners_);
    auto it = std::find(list->begin(), list->end(), oListener);
    if (it == list->end()) return;
    list->erase(it);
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
        pw::Args args{pw::Variant(self)};
        announce(QStringLiteral("BeforeTerminate"), args);
    });
}

int32_t HookedObject::idOfName(pw::Object& target, const QString& name, int32_t& dispId)
{
    memberName_ = name;
    if ((mode_ & qoDIMInvokeHookOriginal) && pw::dispatch::idOfOwnName(target, name, dispId) == 0) return 0;
    dispId = (mode_ & qoDIMInvokeHookDynamic) ? 1 : pw::DISPID_UNKNOWN;
    return dispId == 1 ? 0 : pw::DISP_E_MEMBERNOTFOUND;
}

void HookedObject::announce(const QString& event, pw::Args& args)
{
    PW_ASSERT_OWNER(owner_);
    events_.raise(event, args);
    // Listeners may come and go meanwhile: those of the moment are told.
    const std::shared_ptr<const Listeners> listeners = listeners_;
    if (listeners->empty()) return;
    enum class Kind { BeforeInvoke, AfterInvoke, DynamicInvoke, BeforeTerminate };
    const Kind kind = event == QLatin1String("BeforeInvoke")    ? Kind::BeforeInvoke
                      : event == QLatin1String("AfterInvoke")   ? Kind::AfterInvoke
                      : event == QLatin1String("DynamicInvoke") ? Kind::DynamicInvoke
                                                                : Kind::BeforeTerminate;
    const pw::Ref<HookedObject> self(this);
    for (const auto& l : *listeners) {
        switch (kind) {
            case Kind::BeforeInvoke:
                l->BeforeInvoke(self, args[1].toLong(), args[2].toString(), args[3].toLong(), args[4], args[5],
                                args[6]);
                break;
            case Kind::AfterInvoke:
                l->AfterInvoke(self, args[1].toLong(), args[2].toString(), args[3].toLong(), args[4], args[5], args[6]);
                break;
            case Kind::DynamicInvoke:
                l->DynamicInvoke(self, args[1].toLong(), args[2].toString(), args[3].toLong(), args[4], args[5],
                                 args[6]);
                break;
            case Kind::BeforeTerminate: l->BeforeTerminate(self); break;
        }
    }
}

// The arguments as handlers see them: first to last when NeedReverseInvokeArgs.
pw::Array HookedObject::handlerList(const pw::Args& args) const
{
    const size_t n = args.size();
    pw::Array list = pw::Array::sized(pw::vt::Variant, 0, static_cast<int32_t>(n));
    for (size_t i = 0; i < n; ++i) list.setAt(static_cast<int64_t>(i), needReverse_ ? args[n - 1 - i] : args[i]);
    return list;
}

// list becomes the arguments in dispatch order. Its array is written over
// when it is a Variant list of as many elements from 0 (a copy a handler
// kept stays as it was); otherwise a new one is made.
void HookedObject::fillList(pw::Variant& list, const pw::Args& args) const
{
    const auto n = static_cast<int32_t>(args.size());
    const bool fits = list.isArray() && list.array().elementType() == pw::vt::Variant && list.array().dims() == 1 &&
                      list.array().bounds().front() == pw::ArrayBound{0, n};
    if (!fits) list = pw::Variant(pw::Array::sized(pw::vt::Variant, 0, n));
    list.editArray([&](pw::Array& a) {
        for (int32_t i = 0; i < n; ++i) a.setAt(i, args[size_t(i)]);
    });
}

int32_t HookedObject::call(pw::Object& target, int32_t dispId, int kind, pw::Args& args, pw::Variant* result)
{
    // args is the caller's list, last argument first; handlers see it first
    // to last when NeedReverseInvokeArgs, and it is in its own order again
    // when the call returns.
    const pw::Ref<HookedObject> self(this);
    const QString name = memberName_;
    InCallScope scope(*this);
    const int32_t count = static_cast<int32_t>(args.size());
    auto handlerOrder = [&](const pw::Args& list) {
        return needReverse_ ? pw::Args(list.rbegin(), list.rend()) : list;
    };

    if (dispId == 1) {
        pw::Args event{pw::Variant(self),      pw::Variant(int32_t(kind)),     pw::Variant(name),
                       pw::Variant(count),     pw::Variant(handlerList(args)), pw::Variant(),
                       pw::Variant(int32_t(0))};
        announce(QStringLiteral("DynamicInvoke"), event);
        // What the handlers wrote reaches the caller's arguments.
        if (std::optional<pw::Args> written = elementsOf(event[4], args.size())) args = handlerOrder(*written);
        if (result) *result = event[5];
        return event[6].toLong();
    }

    if (!heard()) return pw::dispatch::callOwn(target, dispId, kind, args, result);
    EventList event(*this);
    pw::Args& e = event.items;
    // Built in place: an initializer list would copy each element.
    const auto fill = [&](pw::Variant list, pw::Variant answer, pw::Variant flag) {
        e.clear();
        e.emplace_back(self);
        e.emplace_back(int32_t(kind));
        e.emplace_back(name);
        e.emplace_back(count);
        e.emplace_back(std::move(list));
        e.emplace_back(std::move(answer));
        e.emplace_back(std::move(flag));
    };
    fill(count ? pw::Variant(handlerList(args)) : pw::Variant(), pw::Variant(false), pw::Variant(int32_t(0)));
    announce(QStringLiteral("BeforeInvoke"), e);
    if (const int32_t cancelled = e[6].toLong()) return cancelled;
    if (result && e[5].toBool())
        if (std::optional<pw::Args> replaced = elementsOf(e[4], args.size()); replaced && count > 0)
            args = handlerOrder(*replaced);
    const int32_t status = pw::dispatch::callOwn(target, dispId, kind, args, result);
    // AfterInvoke's list takes the storage of BeforeInvoke's where it fits.
    pw::Variant list = std::move(e[4]);
    fillList(list, args);
    fill(std::move(list), result ? *result : pw::Variant(), pw::Variant(false));
    announce(QStringLiteral("AfterInvoke"), e);
    if (result && e[6].toBool()) *result = e[5];
    return status;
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
        *new pw::MemberTable(pw::MemberTable()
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
        *new pw::MemberTable(pw::MemberTable()
                                 .method("IsHooked", member(&S::IsHooked))
                                 .method("NewHookedObject", member(&S::NewHookedObject))
                                 .method("GetHookedObject", member(&S::GetHookedObject)));
    return &table;
}

}  // namespace keelbase
