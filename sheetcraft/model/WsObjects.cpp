/*
 * Keeps an ordered list of page objects and guards the tree they form. Add and SetItem pass a new
 * object through admit, which climbs from this list to the page and walks down into the object
 * before anything is changed. Rebirth and ReadProperties replace the whole content through
 * takeItems, which makes no such check and claims just the objects that stand in no list yet. The
 * links from object to list and from list to owner are uncounted, so whatever drops an item also
 * clears its link.
 */
#include "sheetcraft/model/WsObjects.h"

#include "sheetcraft/model/IWSObject.h"
#include "sheetcraft/model/PersistFields.h"

#include "platform/Binding.h"
#include "platform/CastCache.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace sheetcraft {

namespace {
const pw::ClassRegistration wsObjectsClass{"Sheetcraft", "WsObjects",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<WsObjects>()); }};

[[noreturn]] void refuse(const QString& why)
{
    pw::raise(pw::err::kInvalidCall, QStringLiteral("Sheetcraft.WsObjects"), why);
}

// The levels of objects from one object down, itself included, and whether
// the list sought lies among them. Shared objects are measured once; past
// the nesting limit the walk stops, as the answer is then known.
struct Walk {
    const WsObjects* sought;
    QHash<const IWSObject*, int> heights;
    bool reachesSought = false;

    // Counts o as 1 and adds the tallest child: a group holding a group that holds a picture gives
    // 3.
    int height(IWSObject& o, int level)
    {
        // The value returned here still settles the matter. With nothing above, a chain of 81
        // objects measures 81, which admit refuses against the limit of 80.
        if (level > kMaxNesting) return 1;
        if (const auto known = heights.constFind(&o); known != heights.constEnd()) return *known;
        int levels = 1;
        if (const pw::Ref<WsObjects> list = o.existingChildren()) {
            if (list.get() == sought) {
                reachesSought = true;
                return levels;
            }
            for (int32_t i = 0; i < list->Count() && !reachesSought; ++i)
                if (const pw::Ref<IWSObject> item = list->Item(i))
                    levels = std::max(levels, 1 + height(*item, level + 1));
        }
        heights.insert(&o, levels);
        return levels;
    }
};
}  // namespace

WsObjects::WsObjects() { modMain::RegisterLibrary(); }

WsObjects::WsObjects(LibraryRegistered) {}

WsObjects::~WsObjects()
{
    // Each item let go and released in one pass, while it is at hand.
    for (pw::Ref<IWSObject>& o : items_) {
        // An item may outlive the list through other references, so its link is cleared before the
        // reference is dropped.
        letGo(o);
        o = nullptr;
    }
}

void WsObjects::claim(IWSObject* owner, const IWSObject* over)
{
    // The second test is the takeover: a kind passes its inner object as over and replaces it as
    // owner, while a list owned by an unrelated object keeps its owner.
    if (!owner_ || owner_ == over) owner_ = owner;
}

void WsObjects::disown(const IWSObject* owner)
{
    if (owner_ == owner) owner_ = nullptr;
}

void WsObjects::letGo(const pw::Ref<IWSObject>& o)
{
    // An object shared by a shallow copy may belong to another list, and that link must stay.
    if (o && o->parentList_ == this) o->parentList_ = nullptr;
}

// Climbs from list to owner to the list holding that owner. For the children of a group that
// stands directly on the page this gives 1. The bound stops the climb at 81, so it ends even if
// the links form a ring.
int WsObjects::levelsAbove() const
{
    int levels = 0;
    for (const WsObjects* list = this; list && list->owner_ && levels <= kMaxNesting; list = list->owner_->parentList_)
        ++levels;
    return levels;
}

// Only checks and raises; the callers change the list after it returns, so a refusal leaves
// everything as it was.
void WsObjects::admit(IWSObject& o)
{
    if (o.parentList_) refuse(QStringLiteral("The object already stands in a list; take it out there first"));
    const int above = levelsAbove();
    Walk walk{this, {}, false};
    // The object would stand one level below the owners counted, hence above + 1. With 78 levels
    // above, an object of height 2 just fits and one of height 3 is refused.
    const int height = walk.height(o, above + 1);
    if (walk.reachesSought) refuse(QStringLiteral("The object holds this list, so it would stand inside itself"));
    if (above + height > kMaxNesting)
        refuse(QStringLiteral("Objects nest at most %1 levels deep on a page").arg(kMaxNesting));
}

void WsObjects::Add(const pw::Ref<IWSObject>& oObj)
{
    if (oObj) admit(*oObj);
    items_.push_back(oObj);
    if (oObj) oObj->parentList_ = this;
}

void WsObjects::Clear()
{
    // The list is already empty while the old items are let go and released.
    for (const pw::Ref<IWSObject>& o : std::exchange(items_, {})) letGo(o);
}

void WsObjects::takeItems(std::vector<pw::Ref<IWSObject>> items)
{
    // After the swap items holds the old content. The old links are cleared before the new ones
    // are set, so an object present in both ends up linked to this list again.
    std::swap(items_, items);
    for (const pw::Ref<IWSObject>& o : items) letGo(o);
    // Objects shared with another list stay where they were admitted.
    for (const pw::Ref<IWSObject>& o : items_)
        if (o && !o->parentList_) o->parentList_ = this;
}

pw::Ref<IWSObject> WsObjects::Item(int32_t lIndex)
{
    return lIndex >= 0 && lIndex < Count() ? items_[size_t(lIndex)] : nullptr;
}

void WsObjects::SetItem(int32_t lIndex, const pw::Ref<IWSObject>& value)
{
    // Setting the object already at this position must return here, since admit would refuse it as
    // standing in a list.
    if (lIndex < 0 || lIndex >= Count() || items_[size_t(lIndex)] == value) return;
    if (value) admit(*value);
    letGo(std::exchange(items_[size_t(lIndex)], value));
    if (value) value->parentList_ = this;
}

int32_t WsObjects::IndexOf(const pw::Variant& Index)
{
    if (Index.type() == pw::vt::Integer || Index.type() == pw::vt::Long) {
        const int32_t at = Index.toLong();
        return at >= 0 && at < Count() ? at : -1;
    }
    if (!Index.isString()) return -1;
    const QString guid = Index.toString();
    // Empty places are skipped, and among equal GUIDs the first position wins.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i] && items_[i]->GUID().compare(guid, Qt::CaseInsensitive) == 0) return static_cast<int32_t>(i);
    return -1;
}

void WsObjects::Remove(const pw::Variant& Index)
{
    const int32_t at = IndexOf(Index);
    if (at < 0) return;
    // This reference keeps the object alive past the erase, so its link can still be cleared.
    const pw::Ref<IWSObject> removed = items_[size_t(at)];
    items_.erase(items_.begin() + at);
    letGo(removed);
}

void WsObjects::Rebirth(const pw::Ref<WsObjects>& r)
{
    // The vector is copied, so r keeps its items, and those linked to r stay linked to it.
    if (r && r.get() != this) takeItems(r->items_);
}

pw::Ref<WsObjects> WsObjects::Clone(bool bShallow)
{
    if (!bShallow) return deepClone<WsObjects>(*this);
    auto copy = pw::makeRef<WsObjects>();
    // The links are left alone, so when the copy ends letGo finds another list there and changes
    // nothing.
    copy->items_ = items_;
    return copy;
}

QString WsObjects::ClassName() { return QStringLiteral("Sheetcraft.WsObjects"); }

void WsObjects::WriteProperties(pw::Ref<pw::IProperties>& op)
{
    // The count goes under "0" and the items are numbered from 1, so a list of three uses the
    // numbers 0 to 3.
    op->WriteProperty(QStringLiteral("0"), pw::Variant(Count()));
    for (int32_t i = 0; i < Count(); ++i)
        op->WriteProperty(keelbase::positionName(i + 1),
                          items_[size_t(i)] ? pw::Variant(items_[size_t(i)]) : pw::Variant(nullptr));
}

void WsObjects::ReadProperties(pw::Ref<pw::IProperties>& op)
{
    // The stored count sizes nothing: items are read one by one, and the
    // first that is missing fails the read long before a false count does.
    pw::Variant holder;
    // Without a stored count the list reads as empty.
    const pw::Variant* stored = op->FindProperty(QStringLiteral("0"), holder);
    const int32_t count = stored ? stored->toLong() : 0;
    std::vector<pw::Ref<IWSObject>> read;
    // Each item is an entry of its own, so the entries bound what is kept.
    read.reserve(size_t(std::clamp(count, 0, op->Count())));
    for (int32_t number = 1; number <= count; ++number) {
        const pw::Variant* v = op->FindProperty(keelbase::positionName(number), holder);
        IWSObject* item = v ? pw::cachedCast<IWSObject>(v->heldObject()) : nullptr;
        // A class the reader may not make reads as Nothing: it fails too, so
        // no object is ever dropped without a word.
        if (!item) pw::raise(pw::err::kTypeMismatch, QStringLiteral("WsObjects"));
        read.push_back(convertOldLayout(pw::Ref<IWSObject>(item)));
    }
    // Reached only when all the items were read, so a failed read leaves the former content in
    // place.
    takeItems(std::move(read));
}

const pw::MemberTable* WsObjects::memberTable() const
{
    using pw::bind::member;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .method("Add", member(&WsObjects::Add))
                                                                 .get("Count", member(&WsObjects::Count))
                                                                 .get("Item", member(&WsObjects::Item))
                                                                 .let("Item", member(&WsObjects::SetItem))
                                                                 .set("Item", member(&WsObjects::SetItem))
                                                                 .method("Clear", member(&WsObjects::Clear))
                                                                 .method("IndexOf", member(&WsObjects::IndexOf))
                                                                 .method("Remove", member(&WsObjects::Remove))
                                                                 .method("Rebirth", member(&WsObjects::Rebirth))
                                                                 .method("Clone", member(&WsObjects::Clone)));
    return &table;
}

}  // namespace sheetcraft
