#pragma once
// Member tables: the names and dispatch ids by which late-bound callers,
// remote calls and by-name property changes reach an object's members.
// Nothing else in the system calls by name. The classes that build tables
// bind their typed members with platform/Binding.h.

#include "platform/Api.h"
#include "platform/Variant.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pw {

// Invoke kinds; a member may answer several.
enum InvokeKind : int { kMethod = 1, kPropertyGet = 2, kPropertyLet = 4, kPropertySet = 8 };

inline constexpr int32_t DISPID_VALUE = 0;
inline constexpr int32_t DISPID_NEWENUM = -4;
inline constexpr int32_t DISPID_UNKNOWN = -1;
// The id a hook hands out for a name the object lacks, which it answers
// itself (HookedObject's dynamic calls); no member table gives it out, so it
// never stands for one of the object's members.
inline constexpr int32_t kDynamicDispId = 0x7FFFFFFF;

// Call arguments in order. A callee may write back into an argument: that is
// how by-reference arguments reach the caller. For a property let or set the
// new value is the last argument.
using Args = std::vector<Variant>;
using MemberCall = std::function<Variant(Object& self, Args& args)>;

// What a property holds, for those who show and edit it (the property
// grid), where the value alone does not tell: the choices of an
// enumeration, a Boolean, an OLE colour, a picture or a font, and whether
// it can be written at all.
struct PW_PLATFORM_API PropertyDescription {
    enum class Kind : uint8_t { Unknown, Enumeration, Boolean, OleColor, Picture, Font };
    struct Entry {
        QString name;
        int32_t value = 0;
        friend bool operator==(const Entry&, const Entry&) = default;
    };
    Kind kind = Kind::Unknown;
    std::vector<Entry> entries;  // an enumeration's, in declaration order
    bool readOnly = false;       // a let exists but refuses (a component's)
    QString text;                // what a property browser shows; may be empty
};

struct PW_PLATFORM_API Member {
    QString name;
    int32_t dispId = DISPID_UNKNOWN;
    MemberCall method, get, let, set;
    std::optional<PropertyDescription> description;
    const MemberCall* callFor(int kind) const;
    // A property with a get and neither let nor set, or described so.
    bool readOnly() const { return (description && description->readOnly) || (get && !let && !set); }
};

// A method reached by ordinal (see MemberTable::byOrdinal).
struct PW_PLATFORM_API OrdinalMethod {
    QString name;
    MemberCall call;
};

class PW_PLATFORM_API MemberTable {
public:
    // Adds a member accessor. A name seen before shares its dispatch id; a new
    // name takes the given id, or the next free one when none is given.
    MemberTable& method(const QString& name, MemberCall call, int32_t dispId = DISPID_UNKNOWN);
    MemberTable& get(const QString& name, MemberCall call, int32_t dispId = DISPID_UNKNOWN);
    MemberTable& let(const QString& name, MemberCall call, int32_t dispId = DISPID_UNKNOWN);
    MemberTable& set(const QString& name, MemberCall call, int32_t dispId = DISPID_UNKNOWN);
    // Describes a property (adding the name as for its accessors).
    MemberTable& describe(const QString& name, PropertyDescription description);
    // Sets the text a property browser shows for the member (adding the name
    // as for its accessors), keeping any description it has.
    MemberTable& describe(const QString& name, const QString& text);

    // Case-insensitive; nullptr on a miss. Both look-ups only read, so a
    // table built once serves every thread.
    const Member* find(const QString& name) const;
    const Member* find(int32_t dispId) const;
    int32_t idOfName(const QString& name) const;
    const std::vector<Member>& members() const { return members_; }

    // The methods that delegates and worker threads reach by ordinal, in the
    // order the class declares them: each method above, and the routines the
    // class keeps to itself, which only an ordinal reaches (never a name).
    MemberTable& ordinalOnly(const QString& name, MemberCall call);
    int32_t ordinalCount() const { return static_cast<int32_t>(row_.size()); }
    // Ordinal n is the n-th method from the end, so 1 is the last one;
    // nullptr for 0, a negative ordinal or one past the row.
    const OrdinalMethod* byOrdinal(int32_t ordinal) const;

private:
    // Open addressing over members_, kept up to date while the table is
    // built; at most half full. Names are keyed by the hash of their
    // case-folded form, dispatch ids by themselves.
    struct Slot {
        uint32_t key = 0;
        int32_t index = -1;  // into members_; -1 is a free slot
    };
    Member& entry(const QString& name, int32_t dispId);
    int32_t indexOf(const QString& name) const;  // -1 on a miss
    void place(int32_t index);
    std::vector<Member> members_;
    std::vector<Slot> byName_, byId_;
    std::vector<OrdinalMethod> row_;
    int32_t nextId_ = 1;
};

// Raised when a call's arguments do not fit the member: their number (450)
// or a conversion (13, 6, 94). The number is the same as for any other
// error; callers that tell argument faults from the member's own errors
// catch this type first.
class PW_PLATFORM_API ArgumentError : public Error {
public:
    using Error::Error;
};

// Late-bound calls through the dispatch entry, with the arguments first to
// last. An unknown member, or a kind the member does not answer, raises 438. A property get with no such accessor falls
// back to the method (and back), as Automation callers expect.
PW_PLATFORM_API Variant invoke(Object& target, const QString& name, int kind, Args& args);
PW_PLATFORM_API Variant invoke(Object& target, int32_t dispId, int kind, Args& args);
PW_PLATFORM_API Variant invoke(const Ref<Object>& target, const QString& name, int kind, Args args = {});

// The dispatch entry. Every late-bound call passes it: a name becomes a
// dispatch id, then the id is called with an invoke kind, the arguments in
// dispatch order (the last argument first; what the callee writes into one
// reaches the caller) and an optional result slot. Both steps answer a
// status: 0, or a failure code such as DISP_E_MEMBERNOTFOUND; an error the
// member raises passes through. An object may carry one hook, which sees
// both steps first and answers them or hands them on to the object's own
// members (idOfOwnName, callOwn). Hooks are per thread: one is seen only on
// the thread that installed it, and is told of the object's last release
// and end only there. A last release on another thread hands the object to
// each hooking thread in turn (as a deferred delete does), which tells its
// hook when it processes its events or as it ends; the object ends on the
// last of them, so its hooks end with it.
class PW_PLATFORM_API DispatchHook {
public:
    virtual ~DispatchHook();
    virtual int32_t idOfName(Object& target, const QString& name, int32_t& dispId) = 0;
    virtual int32_t call(Object& target, int32_t dispId, int kind, Args& args, Variant* result) = 0;
    // The last counted reference to the object went on this hook's thread
    // (see ReleaseObserver): a reference taken here keeps the object alive.
    // Calls on the object go straight to it meanwhile.
    virtual void lastRelease(Object& target);
    // The object ended on this hook's thread; its entry is already gone and
    // the hook is dropped after this.
    virtual void ended(const Object* identity);
};

// Work handed to a thread that hooks objects. It runs on that thread when
// the thread processes its events, or as its hook table ends; once the
// thread ended, post refuses it.
class PW_PLATFORM_API HookThread : public std::enable_shared_from_this<HookThread> {
public:
    HookThread();
    ~HookThread();
    // False, and the work is dropped on the calling thread, once the thread ended.
    bool post(std::function<void()> work);
    bool isCurrent() const;
    // On the thread: runs what was handed to it so far, then, for close,
    // refuses more.
    void drain();
    void close();

private:
    struct State;
    std::unique_ptr<State> state_;
};

namespace dispatch {
// The calling thread's queue for work handed to it (made with its hook table).
PW_PLATFORM_API std::shared_ptr<HookThread> thisHookThread();
PW_PLATFORM_API int32_t idOfName(Object& target, const QString& name, int32_t& dispId);
PW_PLATFORM_API int32_t call(Object& target, int32_t dispId, int kind, Args& args, Variant* result);

// The object's own member table, past any hook.
PW_PLATFORM_API int32_t idOfOwnName(Object& target, const QString& name, int32_t& dispId);
PW_PLATFORM_API int32_t callOwn(Object& target, int32_t dispId, int kind, Args& args, Variant* result);

// Installs the object's hook on this thread; false when it has one. While
// the hook answers a call on the object, calls on that object go straight
// to its own members, so a hook's handlers can use the object freely.
PW_PLATFORM_API bool installHook(Object& target, std::shared_ptr<DispatchHook> hook);
PW_PLATFORM_API void removeHook(const Object& target);
// The object's hook on this thread, or nullptr.
PW_PLATFORM_API std::shared_ptr<DispatchHook> hookOf(const Object& target);
// The number of hooks on this thread.
PW_PLATFORM_API size_t hookCount();

// The look-up of a member name followed by parameter names, one id for
// each. Members take no named arguments, so only a single name is looked
// up; any other count answers DISP_E_NONAMEDARGS with every id unknown.
PW_PLATFORM_API int32_t idsOfNames(Object& target, const QStringList& names, std::vector<int32_t>& dispIds);
}  // namespace dispatch

// The value of an object's default member (dispatch id 0); raises 438 when
// it has none and 91 for Nothing.
PW_PLATFORM_API Variant defaultValue(const Ref<Object>& target);

}  // namespace pw
