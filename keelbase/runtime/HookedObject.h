#pragma once
// Hooked objects: a wrapper that sees every late-bound call made on one live
// object on its thread, announces calls of the object's members before and
// after, answers names the object lacks, and passes each announcement to
// its event handlers and then to its listeners. The wrapper is the object's
// hook in the dispatch entry; it holds the object weakly, and the thread's
// table holds the wrapper, one per object and thread.

#include "keelbase/core/Api.h"
#include "keelbase/core/StaticClass.h"
#include "platform/Connectable.h"
#include "platform/OwnerThread.h"

#include <span>
#include <vector>

namespace keelbase {

class HookedObject;

enum qoDispInvokeHookModeEnum : int32_t { qoDIMInvokeHookOriginal = 1, qoDIMInvokeHookDynamic = 2 };

class HookedCall;

// A listener; each member does nothing unless a listener overrides it. The
// by-reference arguments are shared with the event's handlers and the
// listeners before.
//
// The wrapper tells a listener of a call through its entries (heard...),
// which hand the call on to the members below with its argument list. A
// listener that can do without the list overrides the entries instead: the
// list is then made only when someone asks for it (HookedCall::params). A
// listener of this class itself, whose members do nothing, is not told of
// calls at all.
class KEELBASE_API IHookedObjectEventListener : public virtual pw::Object {
public:
    virtual void BeforeTerminate(const pw::Ref<HookedObject>& oSender);
    virtual void BeforeInvoke(const pw::Ref<HookedObject>& oSender, int32_t lInvokeKind, const QString& Name,
                              int32_t ParamsCount, pw::Variant& params, pw::Variant& ParamsDefined,
                              pw::Variant& InvokeResult);
    virtual void AfterInvoke(const pw::Ref<HookedObject>& oSender, int32_t lInvokeKind, const QString& Name,
                             int32_t ParamsCount, pw::Variant& params, pw::Variant& Result, pw::Variant& ResultDefined);
    virtual void DynamicInvoke(const pw::Ref<HookedObject>& oSender, int32_t lInvokeKind, const QString& Name,
                               int32_t ParamsCount, pw::Variant& params, pw::Variant& Result,
                               pw::Variant& InvokeResult);

    virtual void heardBeforeInvoke(const pw::Ref<HookedObject>& oSender, HookedCall& call);
    virtual void heardAfterInvoke(const pw::Ref<HookedObject>& oSender, HookedCall& call);
    virtual void heardDynamicInvoke(const pw::Ref<HookedObject>& oSender, HookedCall& call);

    const pw::MemberTable* memberTable() const override;
};

class KEELBASE_API HookedObject : public virtual pw::IConnectable {
public:
    HookedObject();
    ~HookedObject() override;

    void AddEventListener(const pw::Ref<IHookedObjectEventListener>& oListener);
    void RemoveEventListener(const pw::Ref<IHookedObjectEventListener>& oListener);
    QString Tag() const { return tag_; }
    void LetTag(const QString& v) { tag_ = v; }
    int32_t TagLong() const { return tagLong_; }
    void LetTagLong(int32_t v) { tagLong_ = v; }
    pw::Variant TagVariant();
    void LetTagVariant(pw::Variant& v);
    // The object's own count while on hook, -1 off hook.
    int32_t RefCount() const;
    bool NeedReverseInvokeArgs() const { return needReverse_; }
    void LetNeedReverseInvokeArgs(bool v) { needReverse_ = v; }
    pw::Ref<pw::Object> GetObject() const;
    pw::Ref<pw::Object> GetDispatch() const { return GetObject(); }
    pw::Ref<pw::Object> GetUnknown() const;
    int32_t InvokeHookMode() const { return mode_; }
    void LetInvokeHookMode(int32_t v) { mode_ = v; }
    bool IsOnHook() const;
    // Switch the interposition off and on; neither works while a handler
    // runs, after the object ended or after the entry was removed.
    bool UnHook();
    void ReHook();

    bool InCall() const { return inCall_; }
    // The wrapper, its hook and its state belong to the thread that made it.
    bool onOwnerThread() const { return owner_.isCurrent(); }
    pw::EventSource& eventSource() override { return events_; }
    const pw::MemberTable* memberTable() const override;

    // The thread's wrapper of o, made and hooked on first use; Nothing for
    // Nothing or an object that carries another hook.
    static pw::Ref<HookedObject> GetOrCreateHookedObject(const pw::Ref<pw::Object>& o);
    // The wrapper of o on this thread, or Nothing.
    static pw::Ref<HookedObject> find(const pw::Object* o);
    // Switches the hook off and drops the thread's entry; the wrapper still
    // answers the object while it lives but can no longer be re-hooked.
    static void RemoveEntry(const pw::Object* o);
    // RemoveEntry of this wrapper's object on the wrapper's own thread: at
    // once there, handed to that thread from any other.
    void removeOwnEntry();
    // The number of entries in this thread's table.
    static size_t entryCount();

private:
    class Hook;
    friend class Hook;
    struct Table;
    friend class HookedCall;
    class InCallScope;
    class ListScope;
    class Announcing;

    enum class Event { BeforeTerminate, BeforeInvoke, AfterInvoke, DynamicInvoke };
    struct Listener {
        pw::Ref<IHookedObjectEventListener> listener;
        bool hearsCalls;  // false for a listener of the class itself, whose members do nothing
    };
    using Listeners = std::vector<Listener>;

    int32_t idOfName(pw::Object& target, const QString& name, int32_t& dispId);
    int32_t call(const pw::Ref<HookedObject>& self, pw::Object& target, int32_t dispId, int kind, pw::Args& args,
                 pw::Variant* result);
    int32_t callDynamic(const pw::Ref<HookedObject>& self, int kind, const QString& name, pw::Args& args,
                        pw::Variant* result);
    // call is null for BeforeTerminate.
    void announce(const pw::Ref<HookedObject>& self, Event event, HookedCall* call);
    void announceTerminate();
    void raiseEvent(const pw::Ref<HookedObject>& self, Event event, HookedCall* call);
    void setListeners(std::shared_ptr<const Listeners> list);
    // Off hook for good, and out of the dispatch entry (which drops the
    // hook's hold on the wrapper).
    void dropHook();
    bool heard() const { return events_.sinkCount() > 0 || callHearers_ > 0; }

    pw::WeakRef<pw::Object> object_;
    bool onHook_ = false;   // the interposition is on
    bool removed_ = false;  // the entry is gone: the object ended or RemoveEntry ran
    bool inCall_ = false;
    bool needReverse_ = true;
    int32_t mode_ = qoDIMInvokeHookOriginal | qoDIMInvokeHookDynamic;
    QString memberName_;
    QString tag_;
    int32_t tagLong_ = 0;
    pw::Variant tagVariant_;
    // Replaced, never changed in place: a list replaced while announcements
    // read it waits in retired_ until the last of them ends.
    std::shared_ptr<const Listeners> listeners_ = std::make_shared<const Listeners>();
    std::vector<std::shared_ptr<const Listeners>> retired_;
    int callHearers_ = 0;  // listeners of listeners_ told of calls
    int announcing_ = 0;
    pw::EventSource events_;
    // The argument list of the calls, kept between them; in use during one.
    pw::Variant spareList_;
    bool listInUse_ = false;
    pw::OwnerThread owner_;
    std::shared_ptr<pw::HookThread> thread_;  // the owner's, once hooked
};

// One call of a member as the event's handlers and the listeners hear it.
// The caller's arguments are read where they are; the argument list
// (params) is made from them the first time someone asks for it, and from
// then on the handlers and listeners share it and the two variables after
// it, each seeing what earlier ones wrote.
class KEELBASE_API HookedCall {
public:
    HookedCall(const HookedCall&) = delete;
    HookedCall& operator=(const HookedCall&) = delete;

    int32_t kind() const { return kind_; }
    const QString& name() const { return name_; }
    int32_t count() const { return static_cast<int32_t>(arguments_.size()); }
    // The caller's arguments as the member gets them, last first; a view for
    // the length of the announcement. Handlers write into params, not here.
    std::span<const pw::Variant> arguments() const { return arguments_; }
    // The list the published members take: BeforeInvoke's and
    // DynamicInvoke's in the handlers' order (NeedReverseInvokeArgs),
    // AfterInvoke's in the caller's; Empty for a BeforeInvoke of no arguments.
    pw::Variant& params();
    // BeforeInvoke: ParamsDefined and InvokeResult; AfterInvoke: Result and
    // ResultDefined; DynamicInvoke: Result and InvokeResult.
    pw::Variant& first() { return first_; }
    pw::Variant& second() { return second_; }

private:
    friend class HookedObject;
    // How params is made: Empty, from the arguments, or from them unless
    // BeforeInvoke's list still holds them exactly.
    enum class Listing { Empty, Fill, Reuse };
    template <class First, class Second>
    HookedCall(int32_t kind, const QString& name, std::span<const pw::Variant> arguments, HookedObject::ListScope& list,
               Listing listing, bool reversed, First&& first, Second&& second)
        : kind_(kind),
          name_(name),
          arguments_(arguments),
          list_(list),
          listing_(listing),
          reversed_(reversed),
          first_(std::forward<First>(first)),
          second_(std::forward<Second>(second))
    {
    }
    bool listMade() const { return made_; }

    const int32_t kind_;
    const QString& name_;
    const std::span<const pw::Variant> arguments_;
    HookedObject::ListScope& list_;
    const Listing listing_;
    const bool reversed_;
    bool made_ = false;
    pw::Variant first_, second_;
};

// Lib.HookedObject: the static access point.
class KEELBASE_API HookedObjectStatic : public StaticClass {
public:
    HookedObjectStatic() : StaticClass("HookedObject") {}

    bool IsHooked(const pw::Ref<pw::Object>& o);
    pw::Ref<HookedObject> NewHookedObject(const pw::Ref<pw::Object>& o);
    pw::Ref<HookedObject> GetHookedObject(const pw::Ref<pw::Object>& o);
    pw::Ref<HookedObject> fNewHookedObject(const pw::Ref<pw::Object>& o) { return NewHookedObject(o); }

    const pw::MemberTable* memberTable() const override;
};

}  // namespace keelbase
