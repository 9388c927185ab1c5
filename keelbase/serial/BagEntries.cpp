/*
 * Stores named values in insertion order and finds them by position or by name, and builds on that
 * list the operations that two kinds of bag share. Small lists are searched directly; larger ones
 * get a hash index of positions, built at the first look-up by name, extended by append and
 * dropped whenever positions change. BagFace reaches the concrete bag's state by a static cast and
 * leaves the byte format to its encode and decode. Look-ups by either route answer with the first
 * entry of a name, so duplicates may stay in the list.
 */
#include "keelbase/serial/BagEntries.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/serial/PropBag.h"
#include "keelbase/serial/PropBag2.h"
#include "keelbase/serial/modSerializeFuncs.h"
#include "keelbase/storage/modFuncsForStorage.h"
#include "platform/Binding.h"

#include <algorithm>
#include <utility>

namespace keelbase {

using pw::Variant;

namespace {

// Equal for names that compare equal without regard to case: the hash runs
// over case-folded code points, as the comparison folds them.
uint32_t foldedHash(QStringView name)
{
    // The folding here must agree with sameName: names that it calls equal but that hash
    // differently would be missed by the index while the ordered search still found them.
    uint64_t h = 0xcbf29ce484222325u;
    const qsizetype size = name.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = name[i].unicode();
        if (c < 0x80) {
            // The subtraction is unsigned, so characters below 'A' wrap to huge values and one
            // comparison covers both ends: 'A' gives 0 and becomes 'a', '0' wraps and stays.
            if (c - u'A' < 26u) c += 0x20;
        } else {
            // A surrogate pair is joined into one code point before folding, and ++i consumes its
            // second half. An unpaired surrogate is hashed as it stands.
            if (QChar::isHighSurrogate(c) && i + 1 < size && name[i + 1].isLowSurrogate())
                c = QChar::surrogateToUcs4(char16_t(c), name[++i].unicode());
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ c) * 0x100000001b3u;
    }
    // Mixes the upper half into the lower, since the table picks its slot from the lowest bits.
    return uint32_t(h ^ (h >> 32));
}

char16_t asciiLower(char16_t c) { return unsigned(c - u'A') < 26u ? char16_t(c + 0x20) : c; }

bool sameName(QStringView a, QStringView b)
{
    // Qt's case folding maps each unit to one unit, so names of different
    // lengths never match. Names are mostly short ASCII: compared here,
    // letter by letter, up to the first other character; from there Qt's
    // case folding decides.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode(), y = b[i].unicode();
        // Qt compares the whole names again, not just the rest. The ASCII shortcut can't settle
        // this case: the Kelvin sign U+212A folds to 'k', so one side may be ASCII and still
        // match.
        if (x >= 0x80 || y >= 0x80) return a.compare(b, Qt::CaseInsensitive) == 0;
        if (asciiLower(x) != asciiLower(y)) return false;
    }
    return true;
}

// So many entries or fewer are searched in order: a small bag is mostly
// looked up once a name, which costs less than building its index.
constexpr size_t kSearchedInOrder = 16;

}  // namespace

QString positionName(int32_t position)
{
    // The names point into units of the same object, so the table must not be copied or moved; as
    // a function's static it stays in place, and it is filled once, at the first call.
    static const struct Names {
        char16_t units[100][2];
        QString names[100];
        Names()
        {
            for (int i = 0; i < 100; ++i) {
                const bool two = i >= 10;
                // For 42 the units are '4' and '2' with length 2; for 7 the first unit is '7' and
                // the length 1 leaves the second out.
                units[i][0] = char16_t(u'0' + (two ? i / 10 : i));
                units[i][1] = char16_t(u'0' + i % 10);
                names[i] = QString::fromRawData(reinterpret_cast<const QChar*>(units[i]), two ? 2 : 1);
            }
        }
    } table;
    return position >= 0 && position < 100 ? table.names[position] : QString::number(position);
}

void BagNameIndex::build(const std::vector<BagEntry>& items)
{
    // Sized so that adding the items never has to grow the table: 17 entries need at least 34
    // slots and get 64. The power of two lets a mask replace the remainder.
    size_t size = 16;
    while (size < items.size() * 2) size *= 2;
    slots_.assign(size, Slot{});
    // drop() empties the slots but leaves this count, so it has to restart here.
    used_ = 0;
    // Positions go in ascending, which is what makes the first entry of a name the one kept.
    for (size_t i = 0; i < items.size(); ++i) add(items, static_cast<int32_t>(i));
}

void BagNameIndex::add(const std::vector<BagEntry>& items, int32_t at)
{
    // At least half of the slots stay free, so the probing loops here and in find() always meet a
    // free slot and end. With 16 slots, 8 of them used, the next call grows the table to 32 first.
    if ((used_ + 1) * 2 > slots_.size()) grow();
    const QString& name = items[size_t(at)].name;
    const uint32_t hash = foldedHash(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        Slot& slot = slots_[i];
        if (slot.at < 0) {
            slot = Slot{at, hash};
            ++used_;
            return;
        }
        // The stored hashes are compared first, so names are read only where these agree.
        if (slot.hash == hash && sameName(items[size_t(slot.at)].name, name)) return;
    }
}

void BagNameIndex::grow()
{
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(std::max<size_t>(16, slots_.size() * 2)));
    const size_t mask = slots_.size() - 1;
    // The kept names are all different and their hashes are stored, so entries move without
    // looking at the items again. used_ stays the same.
    for (const Slot& s : old) {
        if (s.at < 0) continue;
        size_t i = s.hash & mask;
        while (slots_[i].at >= 0) i = (i + 1) & mask;
        slots_[i] = s;
    }
}

// The table must have been built: with no slots the mask would wrap and the first access would
// fall outside. indexOfName sees to that.
int32_t BagNameIndex::find(const std::vector<BagEntry>& items, QStringView name) const
{
    const uint32_t hash = foldedHash(name);
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.at < 0) return -1;
        if (slot.hash == hash && sameName(items[size_t(slot.at)].name, name)) return slot.at;
    }
}

void BagEntries::append(const QString& name, const Variant& value, uint16_t typeCode)
{
    items_.emplace_back(name, value, typeCode);
    // The entry must already be in items_, because add() reads its name from there.
    if (names_.built()) names_.add(items_, count() - 1);
}

void BagEntries::assign(std::vector<BagEntry> entries)
{
    items_ = std::move(entries);
    names_.drop();
}

void BagEntries::clear()
{
    items_.clear();
    names_.drop();
}

int32_t BagEntries::indexOfName(QStringView name) const
{
    if (items_.size() <= kSearchedInOrder) {
        for (size_t i = 0; i < items_.size(); ++i)
            if (sameName(items_[i].name, name)) return static_cast<int32_t>(i);
        return -1;
    }
    // Look-ups are const but may fill the index here, which is why names_ is mutable.
    if (!names_.built()) names_.build(items_);
    return names_.find(items_, name);
}

int32_t BagEntries::indexOf(const Variant& Index) const
{
    if (items_.empty()) return -1;
    // The type of the index decides, not its content: the Long 3 is a position, the String "3" a
    // name.
    switch (Index.type()) {
        case pw::vt::Integer:
        case pw::vt::Long: {
            const int32_t at = Index.toLong();
            return at >= 0 && at < count() ? at : -1;
        }
        case pw::vt::String: return indexOfName(Index.toString());
        default: return -1;
    }
}

// The pointer leads into the list itself and holds only until entries are added, removed or
// replaced.
const BagEntry* BagEntries::find(const Variant& Index) const
{
    const int32_t at = indexOf(Index);
    return at < 0 ? nullptr : &items_[size_t(at)];
}

void BagEntries::remove(const Variant& Index, const QString& source)
{
    const int32_t at = indexOf(Index);
    // The raise leaves the method; a position of -1 must not reach the erase below.
    if (at < 0)
        modSerializeFuncs::raiseArgumentOutOfRange(source, QStringLiteral("Index 参数越界"), QStringLiteral("Index"),
                                                   Index);
    items_.erase(items_.begin() + at);
    names_.drop();  // the positions after it moved
}

// ---------------------------------------------------------------- the bags' common members

namespace {
template <class Bag>
QString source()
{
    // Reads up to the terminating NUL, so a bag's kSource has to end in one.
    return QString::fromUtf16(Bag::kSource);
}
}  // namespace

template <class Bag>
void BagFace<Bag>::Remove(const Variant& Index)
{
    state().entries.remove(Index, source<Bag>());
}

template <class Bag>
Variant BagFace<Bag>::Contents()
{
    return Variant::fromBytes(static_cast<Bag&>(*this).encode());
}

template <class Bag>
void BagFace<Bag>::ReadContents(Variant& bDataTo, int32_t lPosWriteIn)
{
    modSerializeFuncs::StreamIntoByteArray(ContentsStream(), bDataTo, lPosWriteIn);
}

template <class Bag>
void BagFace<Bag>::LetContents(const Variant& Newval, const SerialAllowList* allow)
{
    if (Newval.type() != (pw::vt::Array | pw::vt::Byte))
        modSerializeFuncs::raiseArgumentError(source<Bag>(), QStringLiteral("Contents(Let)只接受Byte型的数组"),
                                              QStringLiteral("Newval"));
    // An empty array clears the bag and is not passed to decode.
    if (modFuncsForStorage::IsArrayEmpty(Newval)) return Clear();
    const QByteArray bytes = Newval.array().bytes();
    static_cast<Bag&>(*this).decode(bytes, 0, bytes.size(), allowFor(allow));
}

template <class Bag>
pw::Ref<pw::SystemStream> BagFace<Bag>::ContentsStream()
{
    return pw::makeRef<pw::SystemStream>(static_cast<Bag&>(*this).encode());
}

template <class Bag>
void BagFace<Bag>::LetContentsStream(const pw::Ref<pw::SystemStream>& Newval, const SerialAllowList* allow)
{
    if (!Newval) return Clear();
    const qint64 start = Newval->pos();
    const QByteArray bytes = Newval->bytes();
    // decode gets the stream's full bytes with a start offset and returns an absolute position,
    // which becomes the stream's new one.
    Newval->seek(static_cast<Bag&>(*this).decode(bytes, start, bytes.size(), allowFor(allow)));
}

template <class Bag>
int32_t BagFace<Bag>::GetHashCode() const
{
    return identityHash(this);
}

template <class Bag>
bool BagFace<Bag>::Equals(Variant& Value)
{
    return identityEquals(this, Value);
}

template <class Bag>
void BagFace<Bag>::Rebirth(const pw::Ref<Bag>& r)
{
    // Takes over the whole state, settings as well as entries; null changes nothing. Event
    // listeners are not part of the state and stay with their own bag, as in Clone.
    if (r) state() = r->s_;
}

template <class Bag>
pw::Ref<pw::Object> BagFace<Bag>::Clone()
{
    auto copy = pw::makeRef<Bag>();
    copy->s_ = state();
    return copy;
}

template <class Bag>
void BagFace<Bag>::Read(const QString& pszPropName, Variant& pVar, IErrorLog*)
{
    // Works only while lendChild has a child in place, that is, during an object's save or load.
    // The name is looked up in that child, not in this bag's own entries, and the error log is not
    // used.
    if (!state().childBag) pw::raise(pw::err::kObjectNotSet, source<Bag>());
    pVar = state().childBag->ReadProperty(pszPropName, Variant::missing());
}

template <class Bag>
void BagFace<Bag>::Write(const QString& pszPropName, Variant& pVar)
{
    if (!state().childBag) pw::raise(pw::err::kObjectNotSet, source<Bag>());
    state().childBag->WriteProperty(pszPropName, pVar);
}

template <class Bag>
void BagFace<Bag>::AddError(const QString& pszPropName, const ExcepInfo& pExcepInfo)
{
    events_.raise(QStringLiteral("AddError"),
                  pw::Args{Variant(pszPropName), Variant(pExcepInfo.scode), Variant(pExcepInfo.description)});
}

// Late-bound reads pass no allow-list: they create no objects from data.
template <class Bag>
void BagFace<Bag>::addEntryRows(pw::MemberTable& table)
{
    using pw::bind::member;
    using B = BagFace;
    table.method("Clear", member(&B::Clear))
        .method("Remove", member(&B::Remove))
        .method("RemoveAt", member(&B::RemoveAt))
        .get("Count", member(&B::Count))
        .method("IndexOf", member(&B::IndexOf))
        .method("Contains", member(&B::Contains))
        .get("Contents", member(&B::Contents))
        .let("Contents",
             [](pw::Object& self, pw::Args& args) {
                 // The assigned value is the last argument. Without arguments an empty Variant
                 // goes in, which the type check in LetContents refuses. With no list given,
                 // allowFor falls back on the bag's own.
                 dynamic_cast<B&>(self).LetContents(args.empty() ? Variant() : args.back());
                 return Variant();
             })
        .method("ReadContents", member(&B::ReadContents))
        .get("ContentsStream", member(&B::ContentsStream));
}

template <class Bag>
void BagFace<Bag>::addPropertyRows(pw::MemberTable& table)
{
    using pw::bind::member;
    using B = BagFace;
    // The casts pick one overload of each name for late-bound callers: reading by a Variant index,
    // writing by a text name.
    table
        .method("ReadProperty",
                member(static_cast<Variant (Bag::*)(const Variant&, const Variant&)>(&Bag::ReadProperty)))
        .method("WriteProperty", member(static_cast<bool (Bag::*)(const QString&, Variant&)>(&Bag::WriteProperty)))
        .method("ToString", member(&Bag::ToString))
        .method("GetHashCode", member(&B::GetHashCode))
        .method("Equals", member(&B::Equals))
        .method("Clone", member(&B::Clone));
}

// The template's bodies live in this source, so a further bag type needs its own instantiation
// here to link.
template class BagFace<PropBag>;
template class BagFace<PropBag2>;

}  // namespace keelbase
