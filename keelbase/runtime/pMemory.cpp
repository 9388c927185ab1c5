/*
 * Keeps objects alive in numbered slots. Register puts an object with its tag and key into the
 * lowest free slot and returns the index; Giveback empties that slot, trims the list and then
 * tells the object. Access by key goes through IndexOf, whose -1 for an unknown key is out of
 * range for the index methods, so a miss yields an empty result or does nothing. A taken slot does
 * not change its number, so an index stays good until it is given back.
 */
#include "keelbase/runtime/pMemory.h"

#include "keelbase/core/ThreadState.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"

#include <algorithm>

namespace keelbase {

namespace {
// An object made through the class registry is a new, empty pMemory, separate from the one
// libraryMemory returns.
const pw::ClassRegistration pMemoryClass{"Keelbase", "pMemory",
                                         [] { return pw::Ref<pw::Object>(pw::makeRef<pMemory>()); }};

bool isGiven(const pw::Variant& v) { return !v.isMissing(); }
}  // namespace

pw::Ref<pMemory> libraryMemory() { return staticInstance<pMemory>(); }

int32_t pMemory::Register(pw::Ref<pw::IObjectInMemory>& o, const pw::Variant& vVariantTag, const pw::Variant& sKey)
{
    PW_ASSERT_OWNER(owner_);
    if (!o) return -1;
    int32_t index = 0;
    while (index < capacity() && (slots_[size_t(index)].object || slots_[size_t(index)].used)) ++index;
    // The search ran off the end, so the new block starts exactly at index: with 5 taken slots,
    // index is 5 and the list grows to 10. The reference to the slot is taken after this, since
    // resizing may move the slots.
    if (index == capacity()) slots_.resize(slots_.size() + kGrowth);
    Slot& slot = slots_[size_t(index)];
    slot.key = isGiven(sKey) ? sKey.toString() : QString();
    slot.object = o;
    // A tag that was not given is kept as an empty Variant, not as the missing marker.
    slot.tag = isGiven(vVariantTag) ? vVariantTag : pw::Variant();
    slot.used = true;
    return index;
}

void pMemory::Giveback(int32_t lIndex)
{
    PW_ASSERT_OWNER(owner_);
    if (lIndex == -1) return;
    if (!inRange(lIndex)) pw::raise(pw::err::kSubscriptOutOfRange);
    Slot& slot = slots_[size_t(lIndex)];
    if (!slot.used) return;
    // The slot is free before the object hears of it or ends: either may
    // reach this registry again.
    pw::Ref<pw::IObjectInMemory> object = std::move(slot.object);
    slot = Slot{};
    // Free blocks at the end go, all but the first: taken slots keep their numbers.
    auto isFree = [](const Slot& s) { return !s.used; };
    // The size is a multiple of 5, so the last block can be tested whole. With 10 slots, freeing
    // the last taken one among 5 to 9 cuts the list to 5, while a taken slot 7 keeps all 10. The
    // slot reference may dangle from here on.
    while (capacity() > kGrowth && std::all_of(slots_.end() - kGrowth, slots_.end(), isFree))
        slots_.resize(slots_.size() - kGrowth);
    // This comes last because the call may lead back into Register or Giveback; the local
    // reference keeps the object alive until it returns.
    if (object) object->LetIndex(-1);
}

bool pMemory::holds(int32_t index, const pw::Object* o) const
{
    return inRange(index) && slots_[size_t(index)].used &&
           static_cast<const pw::Object*>(slots_[size_t(index)].object.get()) == o;
}

pw::Ref<pw::Object> pMemory::Item(int32_t Index)
{
    if (!inRange(Index) || !slots_[size_t(Index)].object) return {};
    return slots_[size_t(Index)].object->Host();
}

void pMemory::assignToHost(int32_t index, const pw::Ref<pw::Object>& value, int kind)
{
    // A free or out-of-range slot is passed over silently, but a taken slot whose Host is null
    // raises. The slot keeps its object either way: the value goes to the Host.
    if (!inRange(index) || !slots_[size_t(index)].object) return;
    pw::Ref<pw::Object> host = slots_[size_t(index)].object->Host();
    if (!host) pw::raise(pw::err::kObjectNotSet);
    pw::Args args{pw::Variant(value)};
    pw::invoke(*host, pw::DISPID_VALUE, kind, args);
}

void pMemory::LetItem(int32_t Index, const pw::Ref<pw::Object>& Newval)
{
    assignToHost(Index, Newval, pw::kPropertyLet);
}
void pMemory::SetItem(int32_t Index, const pw::Ref<pw::Object>& Newval)
{
    assignToHost(Index, Newval, pw::kPropertySet);
}

pw::Variant pMemory::VariantTag(int32_t Index) { return inRange(Index) ? slots_[size_t(Index)].tag : pw::Variant(); }

void pMemory::LetVariantTag(int32_t Index, const pw::Variant& Newval)
{
    if (inRange(Index)) slots_[size_t(Index)].tag = Newval;
}

int32_t pMemory::IndexOf(const QString& sKey)
{
    auto matches = [&](int32_t i) { return slots_[size_t(i)].key.compare(sKey, Qt::CaseInsensitive) == 0; };
    // The slot found last is tried first, which spares repeated look-ups of one key the scan.
    // Trimming may have put it out of range and reuse may have changed its key, hence both tests.
    // Among equal keys the remembered slot wins while it matches, otherwise the lowest index.
    if (inRange(lastIndex_) && matches(lastIndex_)) return lastIndex_;
    for (int32_t i = 0; i < capacity(); ++i) {
        if (matches(i)) {
            lastIndex_ = i;
            return i;
        }
    }
    return -1;
}

pw::Ref<pw::Object> pMemory::GetItemFromKey(const QString& sKey) { return Item(IndexOf(sKey)); }

void pMemory::SetItemFromKey(const QString& sKey, const pw::Ref<pw::Object>& Newval) { LetItem(IndexOf(sKey), Newval); }

pw::Variant pMemory::GetVariantTagFromKey(const QString& sKey) { return VariantTag(IndexOf(sKey)); }

void pMemory::SetVariantTagFromKey(const QString& sKey, const pw::Variant& Newval)
{
    LetVariantTag(IndexOf(sKey), Newval);
}

const pw::MemberTable* pMemory::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("Register",
                                       [](pw::Object& self, pw::Args& args) -> pw::Variant {
                                           // Bound by hand because tag and key are optional: one
                                           // to three arguments are accepted, and those left out
                                           // become the missing marker that Register looks for.
                                           if (args.empty() || args.size() > 3) pw::raise(pw::err::kWrongArgumentCount);
                                           args.resize(3, pw::Variant::missing());
                                           auto o = pw::bind::Arg<pw::Ref<pw::IObjectInMemory>>::from(args[0]);
                                           return dynamic_cast<pMemory&>(self).Register(o, args[1], args[2]);
                                       })
                               .method("Giveback", member(&pMemory::Giveback))
                               .get("Item", member(&pMemory::Item))
                               .let("Item", member(&pMemory::LetItem))
                               .set("Item", member(&pMemory::SetItem))
                               .get("VariantTag", member(&pMemory::VariantTag))
                               .let("VariantTag", member(&pMemory::LetVariantTag))
                               .set("VariantTag", member(&pMemory::SetVariantTag))
                               .method("GetItemFromKey", member(&pMemory::GetItemFromKey))
                               .method("SetItemFromKey", member(&pMemory::SetItemFromKey))
                               .method("GetVariantTagFromKey", member(&pMemory::GetVariantTagFromKey))
                               .method("SetVariantTagFromKey", member(&pMemory::SetVariantTagFromKey))
                               .method("IndexOf", member(&pMemory::IndexOf)));
    return &table;
}

}  // namespace keelbase
