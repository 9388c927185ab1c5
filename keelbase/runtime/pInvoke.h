#pragma once
// Delegates: pInvoke calls one member of a target, by ordinal or by name,
// with stored or given arguments; pInvokeNesting asks a condition delegate
// and then runs one of two delegates. Clients see both only as pw::Invoke.
//
// A delegate never keeps its target alive: it holds the target weakly, and
// its hooked-object wrapper, so once the target has ended, Invoke calls
// nothing and answers Empty. Its own calls go past the wrapper's hook, and
// at its end it takes down a hook it set up itself. A target that carries
// a proxy hook gets no wrapper: it is called through that hook, as any
// late-bound caller calls it.

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/runtime/HookedObject.h"

namespace keelbase {

// An empty argument list (upper bound -1): Invoke with it runs a pInvoke
// with the arguments stored when it was made.
KEELBASE_API pw::Variant noArguments();

struct KEELBASE_API pInvokeRecord {
    bool WasOnHook = false;
    // Nothing for a Nothing target or one that carries another hook.
    pw::Ref<HookedObject> Wrapper;
    pw::WeakRef<pw::Object> Target;
    int32_t Ordinal = 0;
    QString MemberName;  // empty for by-ordinal delegates
    int32_t CallKind = 0;
    pw::Variant Args;  // by-name delegates keep them last first
};

class KEELBASE_API pInvoke : public virtual pw::Invoke, public virtual pw::IObject, public virtual pw::ICloneable {
public:
    static constexpr const char16_t* kClassName = u"pInvoke";
    ~pInvoke() override;

    // Given arguments (upper bound 0 or more) replace the stored ones for
    // this call; both come in their natural order. By ordinal, errors
    // while copying the arguments reach the caller; by name every error is
    // swallowed and the answer is Empty.
    pw::Variant operator()(pw::Variant& args) override;

    QString ToString() override { return libraryText(kClassName); }
    int32_t GetHashCode() const { return identityHash(this); }
    int32_t GetHashcode() override { return GetHashCode(); }
    bool Equals(pw::Variant& Value) override { return identityEquals(this, Value); }
    void Rebirth(const pw::Ref<pInvoke>& r);
    pw::Ref<pw::Object> Clone() override;

    // Library-internal initialisers, called once right after creation.
    void InitByOrdinal(const pw::Ref<pw::Object>& oFuncContainer, int32_t nFuncOrdinal, pw::Variant& Args);
    // Args already last first.
    void InitByName(const pw::Ref<pw::Object>& oFuncContainer, const QString& sMember, int32_t lInvokeKind,
                    pw::Variant& Args);
    const pInvokeRecord& record() const { return record_; }

    const pw::MemberTable* memberTable() const override;

private:
    void initTarget(const pw::Ref<pw::Object>& target);
    pw::Ref<pw::Object> target() const { return record_.Target.lock(); }

    pInvokeRecord record_;
};

struct KEELBASE_API pInvokeNestingRecord {
    pw::Ref<pw::Invoke> TruePart;
    pw::Ref<pw::Invoke> FalsePart;
    pw::Ref<pw::Invoke> Expression;
};

class KEELBASE_API pInvokeNesting : public virtual pw::Invoke,
                                    public virtual pw::IObject,
                                    public virtual pw::ICloneable {
public:
    static constexpr const char16_t* kClassName = u"pInvokeNesting";

    // Its own arguments are not used. Without an Expression the true part
    // runs; otherwise the Expression's answer, as a Boolean, chooses. A
    // chosen part that is Nothing gives Empty.
    pw::Variant operator()(pw::Variant& args) override;

    QString ToString() override { return libraryText(kClassName); }
    int32_t GetHashCode() const { return identityHash(this); }
    int32_t GetHashcode() override { return GetHashCode(); }
    bool Equals(pw::Variant& Value) override { return identityEquals(this, Value); }
    void Rebirth(const pw::Ref<pInvokeNesting>& r);
    pw::Ref<pw::Object> Clone() override;

    void Init(const pw::Ref<pw::Invoke>& oTruePart, const pw::Ref<pw::Invoke>& oFalsePart,
              const pw::Ref<pw::Invoke>& oExpression);
    const pInvokeNestingRecord& record() const { return record_; }

    const pw::MemberTable* memberTable() const override;

private:
    pInvokeNestingRecord record_;
};

// Lib's constructors of delegates. Both pInvoke makers give Nothing for a
// Nothing target and copy Args from index 0 to its upper bound (an upper
// bound below 0, a never-sized array, Empty or the missing marker: no
// arguments). NewInvoke keeps the order, NewInvokeEx stores them last first.
KEELBASE_API pw::Ref<pw::Invoke> newInvoke(const pw::Ref<pw::Object>& oFuncContainer, int32_t nFuncOrdinal,
                                           pw::Variant& Args);
KEELBASE_API pw::Ref<pw::Invoke> newInvokeEx(const pw::Ref<pw::Object>& oFuncContainer, const QString& sMember,
                                             int32_t lInvokeKind, pw::Variant& Args);
KEELBASE_API pw::Ref<pw::Invoke> newNestingInvoke(const pw::Ref<pw::Invoke>& oTruePart,
                                                  const pw::Ref<pw::Invoke>& oFalsePart = {},
                                                  const pw::Ref<pw::Invoke>& oExpression = {});

}  // namespace keelbase
