#pragma once
// pMemory: the live-object registry. It holds a counted reference to each
// registered object, with an optional key and tag, under the index that
// registration returns, so an object working asynchronously stays alive
// without clients. Each thread has one registry that the library uses
// (libraryMemory); clients may make their own.

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"
#include "platform/OwnerThread.h"

#include <vector>

namespace keelbase {

class KEELBASE_API pMemory : public virtual pw::Object {
public:
    // The slot taken, lowest free index first; -1 for Nothing. The index is
    // not written into o: the caller keeps it.
    int32_t Register(pw::Ref<pw::IObjectInMemory>& o, const pw::Variant& vVariantTag = pw::Variant::missing(),
                     const pw::Variant& sKey = pw::Variant::missing());
    // Frees the slot and sets its object's Index to -1; -1 and free slots do
    // nothing, an index beyond the lists raises 9. The lists grow by 5 slots
    // and lose free blocks of 5 at their end again, down to one block.
    void Giveback(int32_t lIndex);

    // The Host of the slot's object; Nothing for a negative index or a free slot.
    pw::Ref<pw::Object> Item(int32_t Index);
    // Assign to the default member of the slot's Host, late-bound.
    void LetItem(int32_t Index, const pw::Ref<pw::Object>& Newval);
    void SetItem(int32_t Index, const pw::Ref<pw::Object>& Newval);
    pw::Variant VariantTag(int32_t Index);
    void LetVariantTag(int32_t Index, const pw::Variant& Newval);
    void SetVariantTag(int32_t Index, const pw::Variant& Newval) { LetVariantTag(Index, Newval); }

    pw::Ref<pw::Object> GetItemFromKey(const QString& sKey);
    void SetItemFromKey(const QString& sKey, const pw::Ref<pw::Object>& Newval);
    pw::Variant GetVariantTagFromKey(const QString& sKey);
    void SetVariantTagFromKey(const QString& sKey, const pw::Variant& Newval);
    // Case-insensitive; free slots have the empty key. -1 when absent.
    int32_t IndexOf(const QString& sKey);

    // Library-internal.
    int32_t capacity() const { return int32_t(slots_.size()); }
    // Whether slot index is taken by this very object.
    bool holds(int32_t index, const pw::Object* o) const;

    const pw::MemberTable* memberTable() const override;

private:
    struct Slot {
        QString key;
        pw::Ref<pw::IObjectInMemory> object;
        pw::Variant tag;
        bool used = false;
    };
    static constexpr int32_t kGrowth = 5;

    bool inRange(int32_t index) const { return index >= 0 && index < capacity(); }
    void assignToHost(int32_t index, const pw::Ref<pw::Object>& value, int kind);

    std::vector<Slot> slots_;
    int32_t lastIndex_ = 0;
    pw::OwnerThread owner_;  // a registry serves its own thread only
};

// The thread's registry used by the library, made on first use.
KEELBASE_API pw::Ref<pMemory> libraryMemory();

}  // namespace keelbase
