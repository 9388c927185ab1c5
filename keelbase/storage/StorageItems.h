#pragma once
// The item list of a package: its items in the order they were added, found
// by key (case-insensitive) or 0-based index, and filtered lists made by
// wildcard patterns over the items' metadata.
//
// Only the package's own list disposes removed items and tells its package.
// A filtered list, a clone and a list reborn from another hold the same item
// objects but only ever drop their own entries.

#include "keelbase/core/Api.h"
#include "interfaces/ObjectProtocol.h"
#include "keelbase/storage/StorageItem.h"

#include <unordered_map>
#include <vector>

namespace keelbase {

class Storage;

// Bits of Filter's VIA argument.
enum qoStorageViaEnum : int32_t {
    qoStorageViaKey = 1,
    qoStorageViaItemType = 2,
    qoStorageViaItemData = 4,
    qoStorageViaCreatedDate = 8,
    qoStorageViaLastModifiedDate = 16,
    qoStorageViaMemo = 32,
    qoStorageViaCategory = 64,
    qoStorageViaFlags = 128,
};

// The state that Clone, Rebirth and Filter copy or set as a whole.
struct KEELBASE_API StorageItemsState {
    bool IsFiltered = false;
    std::vector<pw::Ref<StorageItem>> items;
    pw::WeakRef<Storage> parent;
    int32_t Count() const { return static_cast<int32_t>(items.size()); }
};

class KEELBASE_API StorageItems : public virtual pw::IObject, public virtual pw::ICloneable {
public:
    using V = pw::Variant;

    // The keys in list order; never sized when there are none.
    V AllKeys();
    // Nothing for a filtered list or a package that has ended.
    pw::Ref<Storage> Parent();
    pw::Ref<StorageItems> Filter(const QString& sFilter, int32_t VIA);
    // Index: a key text, or a 16- or 32-bit integer position. Anything else,
    // and a miss, gives Nothing (-1 from IndexOf).
    pw::Ref<StorageItem> Item(V& Index);
    int32_t IndexOf(V& Index);
    void Remove(const QString& sKey);
    void RemoveAt(int32_t Index);
    // Empties the list, keeping its package link and its IsFiltered state.
    void Clear();
    int32_t Count() { return state_.Count(); }
    bool Contains(const QString& sKey);
    // Copies every item into DstArray from ArrayIndex on; nothing when
    // DstArray holds no elements.
    void CopyTo(V& DstArray, V& ArrayIndex);
    // The list is walked by index: these do nothing and give Nothing.
    void Insert(int32_t Index, const pw::Ref<StorageItem>& o) {}
    pw::Ref<pw::IEnumerator> GetEnumerator(const V& lstartIndex = V::missing(), const V& lCount = V::missing())
    {
        return {};
    }
    pw::Ref<pw::Object> NewEnum() { return {}; }
    QString ToString() override;
    int32_t GetHashCode() const;
    int32_t GetHashcode() override { return GetHashCode(); }
    bool Equals(V& Value) override;
    void Rebirth(pw::Ref<StorageItems>& r);
    pw::Ref<pw::Object> Clone() override { return cloned(); }
    pw::Ref<StorageItems> cloned() const;

    // ---- library-internal
    // A null link for nullptr.
    void fSetParent(Storage* storage);
    // The new index, or -1 for Nothing. No duplicate test: the package
    // tests Contains first.
    int32_t fAdd(const pw::Ref<StorageItem>& item);
    const StorageItemsState& fGetState() const { return state_; }
    void fSetState(const StorageItemsState& state);
    pw::Ref<Storage> fGetParent() { return Parent(); }
    pw::Ref<StorageItem> fItemAt(int32_t index) const { return state_.items[size_t(index)]; }
    // Marks this list as its package's own; set once, by the package.
    void fSetOwnedByPackage() { ownedByPackage_ = true; }

    const pw::MemberTable* memberTable() const override;

private:
    void forgetKeys();

    StorageItemsState state_;
    bool ownedByPackage_ = false;
    // Case-folded key -> first position, for the items before keysIndexed_.
    // Items appended since the last look-up by key join it then; any other
    // change starts it anew. An item's key never changes while it is listed.
    std::unordered_map<QString, int32_t> firstOfKey_;
    size_t keysIndexed_ = 0;
};

// The whole-text wildcard match of Filter (the platform's matcher).
using pw::text::wildcardMatch;

}  // namespace keelbase
