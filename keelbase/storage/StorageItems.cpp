/*
 * Keeps a package's items in list order and offers look-up by key or position, removal, filtering
 * and copying to a script-visible object. Look-ups by key go through an index built lazily beside
 * the list: appending leaves it valid, while removing, clearing or replacing the state must
 * discard it. Where the collection belongs to a package, removals also dispose the item, release
 * its staged bytes and mark the package changed. Filtered and cloned collections share the item
 * objects with their source but have their own list.
 */
#include "keelbase/storage/StorageItems.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/storage/Storage.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <cmath>
#include <optional>

namespace keelbase {

namespace {
const pw::ClassRegistration storageItemsClass{"Keelbase", "StorageItems",
                                              [] { return pw::Ref<pw::Object>(pw::makeRef<StorageItems>()); }};

// Filter's pattern: a text without "*" is looked for anywhere, and one with
// a "*" is matched as a prefix pattern.
QString makePattern(const QString& filter)
{
    // "ab" becomes "*ab*", "ab*" stays as it is, and "a*b" becomes "a*b*", so a pattern with a
    // star inside still allows any ending.
    if (!filter.contains(u'*')) return u'*' + filter + u'*';
    return filter.endsWith(u'*') ? filter : filter + u'*';
}

// The number a filter text begins with, read by the core's lenient reader
// (blanks skipped, "&H" and "&O" prefixes, no number is 0). That reader is
// reached through the number literal it writes; NaN when it refuses.
double filterNumber(const QString& text)
{
    // "&H10" gives 16. The NaN for a refused text equals no number, itself included, so a numeric
    // test against it matches no item.
    QString literal, unused;
    if (!modFuncs::FormatSqlLiteral(pw::Variant(text), modFuncs::kCategoryNumber, false, false, literal, unused))
        return std::nan("");
    return pw::text::parseNumber(literal).value_or(std::nan(""));
}

}  // namespace

// ---------------------------------------------------------------- look-ups

StorageItems::V StorageItems::AllKeys()
{
    // Keys come in list order, so a key's place in the array is its item's position; duplicates
    // are kept.
    std::vector<V> keys;
    for (const auto& item : state_.items) keys.emplace_back(item->Key());
    return toVariantArray(keys, pw::vt::String);
}

// The parent is held weakly, so this gives Nothing once the package is gone, as it does for a
// filtered collection.
pw::Ref<Storage> StorageItems::Parent() { return state_.IsFiltered ? nullptr : state_.parent.lock(); }

int32_t StorageItems::IndexOf(V& Index)
{
    // The type of Index decides: a String is a key, even "3", and an Integer or Long is a
    // zero-based position. Any other type, Double included, finds nothing and gives -1.
    switch (Index.type()) {
        case pw::vt::String: {
            // Case folding matches as the case-insensitive comparison does.
            for (; keysIndexed_ < state_.items.size(); ++keysIndexed_)
                firstOfKey_.try_emplace(state_.items[keysIndexed_]->Key().toCaseFolded(), int32_t(keysIndexed_));
            // Catching up from keysIndexed_ means items added since the last look-up are indexed
            // now, without rereading the earlier ones. try_emplace keeps the first position of a
            // repeated key: for "A", "b", "a" the index holds a at 0 and b at 1, so "a" finds 0
            // and the third item is reachable by position alone.
            const auto it = firstOfKey_.find(Index.toString().toCaseFolded());
            return it == firstOfKey_.end() ? -1 : it->second;
        }
        case pw::vt::Integer:
        case pw::vt::Long: {
            const int32_t at = Index.toLong();
            return at >= 0 && at < Count() ? at : -1;
        }
        default: return -1;
    }
}

pw::Ref<StorageItem> StorageItems::Item(V& Index)
{
    const int32_t at = IndexOf(Index);
    return at < 0 ? nullptr : state_.items[size_t(at)];
}

bool StorageItems::Contains(const QString& sKey)
{
    V key(sKey);
    return IndexOf(key) >= 0;
}

void StorageItems::forgetKeys()
{
    // Both must be reset together: a cleared map with the old count would leave the earlier items
    // unfindable by key.
    firstOfKey_.clear();
    keysIndexed_ = 0;
}

void StorageItems::fSetState(const StorageItemsState& state)
{
    // The index holds positions in the old list, so it goes with it.
    state_ = state;
    forgetKeys();
}

void StorageItems::fSetParent(Storage* storage) { state_.parent = pw::WeakRef<Storage>(storage); }

int32_t StorageItems::fAdd(const pw::Ref<StorageItem>& item)
{
    // Returns the new item's position, or -1 for a null item. Duplicate keys are not refused, and
    // the package is not marked changed here.
    if (!item) return -1;
    state_.items.push_back(item);
    return Count() - 1;
}

// ---------------------------------------------------------------- removal

void StorageItems::Remove(const QString& sKey)
{
    V key(sKey);
    const int32_t at = IndexOf(key);
    if (at >= 0) RemoveAt(at);
}

void StorageItems::RemoveAt(int32_t Index)
{
    // A position out of range is ignored without an error.
    if (Index < 0 || Index >= Count()) return;
    const pw::Ref<StorageItem> item = state_.items[size_t(Index)];
    const pw::Ref<Storage> parent = ownedByPackage_ ? state_.parent.lock() : nullptr;
    if (ownedByPackage_) {
        item->fDispose();
        const auto& chunks = item->fGetSections().Items;
        // Bytes are staged for a new item that is not a file; a new file item reads from its
        // source file. This runs before the erase, while Index still names this item.
        if (parent && item->ItemType() != qoStorageItemFile && item->fGetEditState() == qoStorageEditNew &&
            !chunks.empty())
            parent->RemoveStagedBytes(Index, item->fGetStart(), chunks.front().OriginalSize);
    }
    state_.items.erase(state_.items.begin() + Index);
    forgetKeys();  // later positions moved
    if (parent) parent->MarkChanged();
}

void StorageItems::Clear()
{
    state_.items.clear();
    forgetKeys();
    if (ownedByPackage_)
        if (const pw::Ref<Storage> parent = state_.parent.lock()) parent->MarkChanged();
}

void StorageItems::CopyTo(V& DstArray, V& ArrayIndex)
{
    // A target that is no array, or has no elements, is left alone without an error.
    if (!DstArray.isArray() || DstArray.array().size() == 0) return;
    const int32_t first = ArrayIndex.toLong();
    // Checked in 64 bits before anything is written: with two items, a first index of 2147483647
    // would need 2147483648 and raises overflow, while one item still passes.
    if (int64_t(first) + Count() - 1 > INT32_MAX) pw::raise(pw::err::kOverflow);
    DstArray.editArray([&](pw::Array& dst) {
        for (int32_t i = 0; i < Count(); ++i) dst.set(first + i, V(state_.items[size_t(i)]));
    });
}

// ---------------------------------------------------------------- filter

pw::Ref<StorageItems> StorageItems::Filter(const QString& sFilter, int32_t VIA)
{
    auto result = pw::makeRef<StorageItems>();
    StorageItemsState filtered;
    filtered.IsFiltered = true;
    // An empty filter selects nothing; as a pattern it would become "**" and match everything.
    if (!sFilter.isEmpty()) {
        const QString pattern = makePattern(sFilter);
        auto matches = [&](const QString& text) { return wildcardMatch(text, pattern); };
        std::optional<double> number;
        // The filter is parsed at most once a call, and not until a numeric test is reached. A
        // 32-bit value is exact as a double, so "3.5" matches no item, while a text without a
        // number reads as 0 and matches items holding 0.
        auto numberIs = [&](int32_t value) {
            if (!number) number = filterNumber(sFilter);
            return *number == double(value);
        };
        for (const pw::Ref<StorageItem>& item : state_.items) {
            // In this order; a later test runs only when no earlier one matched.
            const bool taken =
                ((VIA & qoStorageViaKey) && matches(item->Key())) ||
                ((VIA & qoStorageViaCreatedDate) && matches(pw::text::formatDate(item->CreatedDate()))) ||
                ((VIA & qoStorageViaLastModifiedDate) && matches(pw::text::formatDate(item->LastModifiedDate()))) ||
                ((VIA & qoStorageViaItemData) && numberIs(item->ItemData())) ||
                ((VIA & qoStorageViaItemType) && matches(item->ItemTypeToString())) ||
                ((VIA & qoStorageViaFlags) && numberIs(item->Flags())) ||
                ((VIA & qoStorageViaMemo) && matches(item->Memo())) ||
                ((VIA & qoStorageViaCategory) && matches(item->Category()));
            if (taken) filtered.items.push_back(item);
        }
    }
    result->fSetState(filtered);
    return result;
}

// ---------------------------------------------------------------- object protocol

QString StorageItems::ToString() { return libraryText(u"StorageItems"); }

int32_t StorageItems::GetHashCode() const { return identityHash(this); }

bool StorageItems::Equals(V& Value) { return identityEquals(this, Value); }

void StorageItems::Rebirth(pw::Ref<StorageItems>& r)
{
    // Takes over the other collection's items, parent and filtered mark; Nothing leaves this one
    // unchanged.
    if (r) fSetState(r->state_);
}

pw::Ref<StorageItems> StorageItems::cloned() const
{
    auto copy = pw::makeRef<StorageItems>();
    // A shallow copy: items are shared, so a change to one shows in both collections, but removing
    // from one list leaves the other's intact. The copy's key index starts empty and fills on its
    // first look-up.
    copy->state_ = state_;
    return copy;
}

const pw::MemberTable* StorageItems::memberTable() const
{
    using pw::bind::member;
    using S = StorageItems;
    // Built on the first call and shared by all instances.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("AllKeys", member(&S::AllKeys))
                               .get("Parent", member(&S::Parent))
                               .method("Filter", member(&S::Filter))
                               .get("Item", member(&S::Item), pw::DISPID_VALUE)
                               .method("IndexOf", member(&S::IndexOf))
                               .method("Remove", member(&S::Remove))
                               .method("RemoveAt", member(&S::RemoveAt))
                               .method("Clear", member(&S::Clear))
                               .get("Count", member(&S::Count))
                               .method("Contains", member(&S::Contains))
                               .method("CopyTo", member(&S::CopyTo))
                               .method("Insert", member(&S::Insert))
                               .method("GetEnumerator", member(&S::GetEnumerator))
                               .method("NewEnum", member(&S::NewEnum))
                               .method("ToString", member(&S::ToString))
                               .method("GetHashCode", member(&S::GetHashCode))
                               .method("Equals", member(&S::Equals))
                               .method("Rebirth", pw::MemberCall([](pw::Object& self, pw::Args& args) -> pw::Variant {
                                           if (args.size() != 1) pw::raise(pw::err::kWrongArgumentCount);
                                           pw::Ref<S> r = pw::refCast<S>(args[0].toObject());
                                           // Separates an object of another class, which raises a
                                           // type mismatch, from Nothing, which passes through and
                                           // changes nothing.
                                           if (args[0].toObject() && !r) pw::raise(pw::err::kTypeMismatch);
                                           dynamic_cast<S&>(self).Rebirth(r);
                                           return {};
                                       }))
                               .method("Clone", member(&S::cloned)));
    return &table;
}

}  // namespace keelbase
