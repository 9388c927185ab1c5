#pragma once
// The entry list both property bags keep: named values in insertion order,
// found by position (Integer or Long) or by name (letter case ignored); and
// the members the two bags have alike over it. Their contents differ and
// stay with each bag.

#include "interfaces/Persistence.h"
#include "keelbase/core/Api.h"
#include "keelbase/serial/SerialAllowList.h"
#include "keelbase/serial/StandardObjects.h"
#include "keelbase/serial/ValueCodec.h"
#include "platform/Events.h"
#include "platform/Variant.h"

#include <QString>

#include <memory>
#include <vector>

namespace keelbase {

struct KEELBASE_API BagEntry {
    BagEntry() = default;
    BagEntry(const QString& n, const pw::Variant& v, uint16_t code) : name(n), value(v), typeCode(code) {}

    QString name;
    pw::Variant value;
    uint16_t typeCode = 0;  // as stored; the first-format bag works it out when writing
};

// The name of the entry at a position ("0", "1", …), as records name their
// entries: those up to 99 are views of one table that lives as long as the
// program, so that naming them allocates nothing.
KEELBASE_API QString positionName(int32_t position);

// The position of the first entry of each name, letter case ignored: an
// open table of entry positions keyed by a hash of the case-folded name.
class KEELBASE_API BagNameIndex {
public:
    bool built() const { return !slots_.empty(); }
    void build(const std::vector<BagEntry>& items);
    // Takes in items[at], the newest entry; a name met before keeps its first.
    void add(const std::vector<BagEntry>& items, int32_t at);
    void drop() { slots_.clear(); }
    // -1 when no entry has the name.
    int32_t find(const std::vector<BagEntry>& items, QStringView name) const;

private:
    struct Slot {
        int32_t at = -1;  // -1: free
        uint32_t hash = 0;
    };
    void grow();

    std::vector<Slot> slots_;  // a power of two in size, at most half used
    size_t used_ = 0;
};

class KEELBASE_API BagEntries {
public:
    const std::vector<BagEntry>& items() const { return items_; }
    int32_t count() const { return static_cast<int32_t>(items_.size()); }
    void append(const QString& name, const pw::Variant& value, uint16_t typeCode);
    void assign(std::vector<BagEntry> entries);
    void clear();

    // -1 when nothing is found, and for an index of any other kind.
    int32_t indexOf(const pw::Variant& Index) const;
    // The first entry of the name, letter case ignored; -1 when none.
    int32_t indexOfName(QStringView name) const;
    const BagEntry* find(const pw::Variant& Index) const;
    // Raises the argument-out-of-range error ("Index 参数越界") on a miss.
    void remove(const pw::Variant& Index, const QString& source);

private:
    std::vector<BagEntry> items_;
    // Made at the first look-up by name, so that writing and reading by
    // position never pay for it, and kept up to date from then on.
    mutable BagNameIndex names_;
};

// What both bags keep besides their own settings.
template <class Bag>
struct BagState {
    BagEntries entries;
    pw::Ref<Bag> childBag;  // what Read and Write reach while an object saves or loads
    QUuid recordsetClassId = kRecordsetClassId;
    std::shared_ptr<const SerialAllowList> allow;
    int depth = 0;  // nesting of this bag's values, for the depth cap
};

// The members both bags have alike. Bag keeps a State s_ (a BagState) and
// its kSource, encode() and decode(bytes, begin, end, allow), and befriends
// this class.
template <class Bag>
class KEELBASE_API BagFace : public virtual pw::IProperties,
                             public virtual pw::IObject,
                             public virtual pw::ICloneable,
                             public virtual IPropertyBag,
                             public virtual IErrorLog {
public:
    void Clear() { state().entries.clear(); }
    void Remove(const pw::Variant& Index);
    void RemoveAt(int32_t Index) { Remove(pw::Variant(Index)); }
    int32_t Count() override { return state().entries.count(); }
    int32_t IndexOf(const pw::Variant& Index) { return state().entries.indexOf(Index); }
    bool Contains(const pw::Variant& sName) override { return IndexOf(sName) >= 0; }

    pw::Variant Contents();
    // Copies the contents into bDataTo at index lPosWriteIn; an array
    // without storage is sized to fit. A position outside the array or an
    // array too short copies nothing.
    void ReadContents(pw::Variant& bDataTo, int32_t lPosWriteIn);
    // Replaces the entries by those read from a Byte array. allow: what the
    // read may create (the bag's own setting when not given).
    void LetContents(const pw::Variant& Newval, const SerialAllowList* allow = nullptr);
    pw::Ref<pw::SystemStream> ContentsStream();
    // Reads from the stream's position on and leaves it after the contents.
    void LetContentsStream(const pw::Ref<pw::SystemStream>& Newval, const SerialAllowList* allow = nullptr);
    void SetContentsStream(const pw::Ref<pw::SystemStream>& Newval, const SerialAllowList* allow = nullptr)
    {
        LetContentsStream(Newval, allow);
    }

    int32_t GetHashCode() const;
    int32_t GetHashcode() override { return GetHashCode(); }
    bool Equals(pw::Variant& Value) override;
    void Rebirth(const pw::Ref<Bag>& r);
    pw::Ref<pw::Object> Clone() override;

    // Raises "AddError" (PropName, ErrNum, ErrDesc).
    pw::EventSource& events() { return events_; }

    // IPropertyBag and IErrorLog: what standard objects use while they save
    // into or load from the current child bag.
    void Read(const QString& pszPropName, pw::Variant& pVar, IErrorLog* pErrorLog) override;
    void Write(const QString& pszPropName, pw::Variant& pVar) override;
    void AddError(const QString& pszPropName, const ExcepInfo& pExcepInfo) override;

    // What reads create when no list is passed to them.
    void fSetAllowList(std::shared_ptr<const SerialAllowList> allow) { state().allow = std::move(allow); }

protected:
    const SerialAllowList* allowFor(const SerialAllowList* given) const { return given ? given : state().allow.get(); }

    // Makes child the bag Read and Write reach until the answer goes out of scope.
    [[nodiscard]] auto lendChild(pw::Ref<Bag> child)
    {
        state().childBag = std::move(child);
        return codec::OnExit([this] { state().childBag = nullptr; });
    }

    // The member table rows both bags have, each run where the bags list it:
    // Clear to ContentsStream, and ReadProperty to Clone.
    static void addEntryRows(pw::MemberTable& table);
    static void addPropertyRows(pw::MemberTable& table);

private:
    auto& state() { return static_cast<Bag&>(*this).s_; }
    const auto& state() const { return static_cast<const Bag&>(*this).s_; }

    pw::EventSource events_;
};

}  // namespace keelbase
