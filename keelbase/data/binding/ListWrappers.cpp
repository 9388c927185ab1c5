/*
 * Wraps a native list or combo window and keeps a key for its rows. The window holds the texts and
 * keys_ holds the keys, matched by position, so code that adds or removes a row must change both.
 * fInit and fInitFrArrays attach the window and pass the rows to load; later calls turn an index
 * or key into a position through resolve. qoComboBox and QoList add their own selection and value
 * handling and publish their members in a table built on first use.
 */
#include "keelbase/data/binding/ListWrappers.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/storage/Storage.h"
#include "keelbase/storage/StorageItems.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/GuidText.h"
#include "platform/window/ListOps.h"

namespace keelbase {

namespace list = pw::window::list;

namespace {

// The factory makes a bare wrapper; fInit or fInitFrArrays must attach it to a window before its
// rows can be used.
const pw::ClassRegistration qoComboBoxClass{"Keelbase", "qoComboBox",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<qoComboBox>()); }};
const pw::ClassRegistration QoListClass{"Keelbase", "QoList",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<QoList>()); }};

// The parts of a text; an empty text has none.
QStringList partsOf(const QString& text, QChar separator)
{
    // split() on an empty text would give one empty part, which would count as an item.
    return text.isEmpty() ? QStringList() : text.split(separator);
}

pw::Variant textArray(const QStringList& parts)
{
    return pw::Variant(pw::Array::fromList(std::vector<pw::Variant>(parts.begin(), parts.end()), pw::vt::String));
}

// A one-dimensional array from 0 with elements, or null.
const pw::Array* loadableArray(const pw::Variant& v)
{
    if (!v.isArray()) return nullptr;
    const pw::Array& a = v.array();
    // The pointer refers to the array inside v, so v must outlive it.
    return a.dims() == 1 && a.lbound() == 0 && a.size() > 0 ? &a : nullptr;
}

// A key as text; a key that has no text form matches nothing.
std::optional<QString> keyText(const pw::Variant& key)
{
    try {
        return key.toString();
    } catch (const pw::Error&) {
        return std::nullopt;
    }
}

pw::Variant arrayOf(const std::vector<pw::Variant>& items, uint16_t elementType)
{
    return pw::Variant(pw::Array::fromList(items, elementType));
}

}  // namespace

// ---------------------------------------------------------------- shared

void KeyedListWindow::fInit(int32_t hwnd, const QString& sItems, const QString& sKeys)
{
    attach(hwnd);
    // The items alone choose the separator, and the keys are split by the same one. Items "a|b"
    // with keys "1,2" give two items but the single key "1,2", so only "a" is loaded.
    const QChar separator = sItems.contains(u'|') ? u'|' : u',';
    QStringList items = partsOf(sItems, separator), keys = partsOf(sKeys, separator);
    if (!items.isEmpty() && !keys.isEmpty()) {
        // The shorter list sets the number of rows: three items with two keys load two rows.
        const qsizetype n = std::min(items.size(), keys.size());
        load(textArray(items.mid(0, n)), textArray(keys.mid(0, n)));
    } else if (items.size() >= 2) {
        // Without keys at least two items are needed; load then makes a key for each.
        load(textArray(items), pw::Variant::missing());
    }
}

void KeyedListWindow::fInitFrArrays(int32_t hwnd, const pw::Variant& arItems, const pw::Variant& arKeys)
{
    attach(hwnd);
    load(arItems, arKeys);
}

// Fills the window and keys_ from arrays. Items that are not a filled, 0-based, one-dimensional
// array, or a key array with other bounds, end the call with nothing changed. A key value that is
// no array counts as no keys, and each row gets a new GUID text.
void KeyedListWindow::load(const pw::Variant& itemsValue, const pw::Variant& keysValue)
{
    const pw::Array* items = loadableArray(itemsValue);
    if (!items) return;
    const auto n = size_t(items->size());
    if (keysValue.isArray()) {
        const pw::Array& keys = keysValue.array();
        // Keys must stand beside the items, place for place.
        if (keys.dims() != 1 || keys.lbound() != items->lbound() || keys.ubound() != items->ubound()) return;
    }
    // Converting every text first: a failure loads nothing.
    QStringList texts;
    texts.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i) texts << items->at(int64_t(i)).toString();
    if (keysValue.isArray()) {
        const pw::Array& keys = keysValue.array();
        // Keys are stored as given, not as text. One without a text form is therefore accepted
        // here and passed over later by resolve.
        keys_.assign(keys.items().begin(), keys.items().end());
    } else {
        keys_.clear();
        for (size_t i = 0; i < n; ++i) keys_.emplace_back(pw::newGuidText());
    }
    list::appendAll(hwnd_, texts);
}

void KeyedListWindow::Remove(int32_t Index)
{
    if (Index < 0 || Index >= ListCount()) return;
    // keys_ may be shorter than the list, so a row without a key loses only its text. Erasing the
    // key moves the later keys down together with their rows.
    if (size_t(Index) < keys_.size()) keys_.erase(keys_.begin() + Index);
    list::remove(hwnd_, Index);
}

void KeyedListWindow::Add(const QString& sItem, const pw::Variant& sKey)
{
    // Pads or cuts keys_ to the current row count, so that the new key gets the new row's
    // position. With three rows and one key, two Empty keys are added and the new one lands at 3.
    // The count must be read before the row is appended.
    keys_.resize(size_t(ListCount()));
    keys_.push_back(sKey.isMissing() ? pw::Variant(pw::newGuidText()) : sKey);
    // Blanks are trimmed here, whereas Insert writes its text as given unless the list is empty
    // and it passes the call to Add.
    list::append(hwnd_, sItem.trimmed());
}

void KeyedListWindow::Insert(int32_t Index, const QString& sItem, const pw::Variant& sKey)
{
    const int32_t n = ListCount();
    // An empty list takes the row whatever Index says.
    if (n == 0) {
        Add(sItem, sKey);
        return;
    }
    // A row can only go before an existing one: with five rows, Index 5 is refused, and Add is the
    // way to the end.
    if (Index < 0 || Index >= n) return;
    // Without the padding, begin() + Index could lie beyond the end of keys_, as with five rows,
    // two keys and Index 4. Taking the larger size means no key is cut off.
    keys_.resize(std::max(keys_.size(), size_t(n)));
    keys_.insert(keys_.begin() + Index, sKey.isMissing() ? pw::Variant(pw::newGuidText()) : sKey);
    list::insert(hwnd_, Index, sItem);
}

int32_t KeyedListWindow::IndexOf(const QString& sItem) const { return list::findExact(hwnd_, sItem); }
int32_t KeyedListWindow::IndexOfLikely(const QString& sItem) const { return list::findPrefix(hwnd_, sItem); }
int32_t KeyedListWindow::IndexOfKey(const QString& sKey) const { return resolve(pw::Variant(sKey), false); }
int32_t KeyedListWindow::IndexOfKeyLikely(const QString& sKey) const { return resolve(pw::Variant(sKey), true); }
int32_t KeyedListWindow::ListCount() const { return list::count(hwnd_); }
int32_t KeyedListWindow::ListIndex() const { return list::currentIndex(hwnd_); }
void KeyedListWindow::LetListIndex(int32_t value) { list::select(hwnd_, value); }

// Turns an index value into a row position, or -1. A missing index means the current row, a 16- or
// 32-bit integer is a position, and a text is looked up among the keys. With pattern set the text
// needs to match only the start of a key: for keys "K10" and "K1", "K1" finds position 0, while an
// exact search finds 1.
int32_t KeyedListWindow::resolve(const pw::Variant& index, bool pattern) const
{
    const int32_t n = ListCount();
    if (n == 0) return -1;
    if (index.isMissing()) return ListIndex();
    if (index.type() == pw::vt::Integer || index.type() == pw::vt::Long) {
        const int32_t at = index.toLong();
        return at >= 0 && at < n ? at : -1;
    }
    // Other types are not converted, so a Double of 2 gives -1, not position 2.
    if (!index.isString()) return -1;
    const QString text = index.toString();
    const QString wildcard = text + u'*';
    // keys_ and the window's rows can differ in number; only positions present in both are
    // searched.
    const size_t last = std::min(keys_.size(), size_t(n));
    for (size_t i = 0; i < last; ++i) {
        const auto key = keyText(keys_[i]);
        if (!key) continue;
        if (pattern ? wildcardMatch(*key, wildcard) : key->compare(text, Qt::CaseInsensitive) == 0) return int32_t(i);
    }
    return -1;
}

QString KeyedListWindow::Key(const pw::Variant& Index) const
{
    const int32_t at = resolve(Index, true);
    // A row beyond the end of keys_ answers the empty text, as does a key that has no text form.
    if (at < 0 || size_t(at) >= keys_.size()) return {};
    return keyText(keys_[size_t(at)]).value_or(QString());
}

void KeyedListWindow::LetKey(const pw::Variant& Index, const QString& value)
{
    const int32_t at = resolve(Index, true);
    if (at < 0) return;
    // Rows between the old end of keys_ and this one get Empty keys: setting row 4 with two keys
    // stored grows keys_ to five.
    if (size_t(at) >= keys_.size()) keys_.resize(size_t(at) + 1);
    keys_[size_t(at)] = pw::Variant(value);
}

QString KeyedListWindow::Item(const pw::Variant& Index) const
{
    const int32_t at = resolve(Index, true);
    return at < 0 ? QString() : list::text(hwnd_, at);
}

void KeyedListWindow::LetItem(const pw::Variant& Index, const QString& value)
{
    const int32_t at = resolve(Index, true);
    // A text is replaced by removing the row and inserting it again at the same place. keys_ is
    // left alone, so the row keeps its key. If the removal fails nothing is inserted, which would
    // otherwise shift the rows against their keys.
    if (at < 0 || list::remove(hwnd_, at) < 0) return;
    list::insert(hwnd_, at, value);
}

void KeyedListWindow::RemoveAll()
{
    list::clear(hwnd_);
    keys_.clear();
}

QString KeyedListWindow::selectedText() const
{
    const int32_t at = ListIndex();
    return at < 0 ? QString() : list::text(hwnd_, at);
}

void KeyedListWindow::selectText(const QString& text) { list::select(hwnd_, IndexOf(text)); }

pw::Variant KeyedListWindow::textsArray(uint16_t elementType) const
{
    std::vector<pw::Variant> texts;
    const int32_t n = ListCount();
    for (int32_t i = 0; i < n; ++i) texts.emplace_back(list::text(hwnd_, i));
    return arrayOf(texts, elementType);
}

QString KeyedListWindow::ToString() { return libraryText(className()); }
int32_t KeyedListWindow::GetHashcode() { return identityHash(this); }
bool KeyedListWindow::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

// The rows both wrappers publish, for a class T deriving KeyedListWindow.
template <class T>
pw::MemberTable& addSharedRows(pw::MemberTable& t)
{
    using pw::bind::member;
    using K = KeyedListWindow;
    // member<T> binds the base class's methods for use on a T. Clone is taken from T itself,
    // because each wrapper must create its own type. Returning the table lets the caller chain its
    // own rows.
    return t.method("Remove", member<T>(&K::Remove))
        .method("Add", member<T>(&K::Add))
        .method("Insert", member<T>(&K::Insert))
        .method("IndexOf", member<T>(&K::IndexOf))
        .method("IndexOfLikely", member<T>(&K::IndexOfLikely))
        .method("IndexOfKey", member<T>(&K::IndexOfKey))
        .method("IndexOfKeyLikely", member<T>(&K::IndexOfKeyLikely))
        .get("ListCount", member<T>(&K::ListCount))
        .get("ListIndex", member<T>(&K::ListIndex))
        .let("ListIndex", member<T>(&K::LetListIndex))
        .get("Key", member<T>(&K::Key))
        .let("Key", member<T>(&K::LetKey))
        .get("Item", member<T>(&K::Item))
        .let("Item", member<T>(&K::LetItem))
        .method("RemoveAll", member<T>(&K::RemoveAll))
        .method("ToString", member<T>(&K::ToString))
        .method("GetHashCode", member<T>(&K::GetHashcode))
        .method("Equals", member<T>(&K::Equals))
        .method("Clone", member<T>(&T::Clone));
}

// ---------------------------------------------------------------- qoComboBox

void qoComboBox::attach(int32_t hwnd)
{
    KeyedListWindow::attach(hwnd);
    // Needs hwnd_, so the base attach must run first. Whether an edit window is found decides the
    // style, and through it where Value reads and writes.
    edit_ = list::editWindow(hwnd_);
    style_ = edit_ ? 0 : 2;
}

bool qoComboBox::IsListDropDown() const { return list::isDroppedDown(hwnd_); }

void qoComboBox::LetCanDropDown(bool value)
{
    canDropDown_ = value;
    list::setExtendedUi(hwnd_, value);
}

// Hands out the stored keys with their own types, and as many as are stored; QoList::Keys instead
// gives one text for each row.
pw::Variant qoComboBox::Keys() const { return arrayOf(keys_, pw::vt::Variant); }
pw::Variant qoComboBox::Items() const { return textsArray(pw::vt::Variant); }

// With an edit window this is the text in it, which need not be one of the rows; otherwise it is
// the selected row's text, empty when none is selected.
QString qoComboBox::Value() const { return style_ == 0 ? list::editText(edit_) : selectedText(); }

void qoComboBox::LetValue(const QString& value)
{
    if (style_ == 0)
        list::setEditText(edit_, value);
    else
        selectText(value);
}

pw::Ref<pw::Object> qoComboBox::Clone()
{
    auto copy = pw::makeRef<qoComboBox>();
    // The copy works on the same window but has its own keys_. A row added or removed through one
    // wrapper does not update the keys of the other.
    copy->hwnd_ = hwnd_;
    copy->keys_ = keys_;
    copy->style_ = style_;
    copy->edit_ = edit_;
    copy->canDropDown_ = canDropDown_;
    return copy;
}

const pw::MemberTable* qoComboBox::memberTable() const
{
    using pw::bind::member;
    using T = qoComboBox;
    // Built on the first call and shared by all instances. DISPID_VALUE marks Value as the default
    // member.
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable t;
        addSharedRows<T>(t)
            .get("IsListDropDown", member(&T::IsListDropDown))
            .get("CanDropDown", member(&T::CanDropDown))
            .let("CanDropDown", member(&T::LetCanDropDown))
            .method("Keys", member(&T::Keys))
            .method("Items", member(&T::Items))
            .get("Style", member(&T::Style))
            .get("Value", member(&T::Value), pw::DISPID_VALUE)
            .let("Value", member(&T::LetValue), pw::DISPID_VALUE);
        return t;
    }());
    return &table;
}

// ---------------------------------------------------------------- QoList

int32_t QoList::SelCount() const { return list::selectedCount(hwnd_); }

// A missing Index asks about the current row, and a text is matched against the start of the keys.
bool QoList::Selected(const pw::Variant& Index) const { return list::isSelected(hwnd_, resolve(Index, true)); }

std::vector<int32_t> QoList::selectedPositions() const
{
    // A negative count raises here, so IndicesSelected, ItemsSelected and KeysSelected all fail
    // the same way.
    if (SelCount() < 0) pw::raise(pw::err::kSubscriptOutOfRange);
    return list::selectedPositions(hwnd_);
}

pw::Variant QoList::IndicesSelected() const
{
    std::vector<pw::Variant> out;
    for (int32_t at : selectedPositions()) out.emplace_back(at);
    return arrayOf(out, pw::vt::Long);
}

pw::Variant QoList::ItemsSelected() const
{
    std::vector<pw::Variant> out;
    for (int32_t at : selectedPositions()) out.emplace_back(list::text(hwnd_, at));
    return arrayOf(out, pw::vt::String);
}

pw::Variant QoList::KeysSelected() const
{
    std::vector<pw::Variant> out;
    // The position goes in as an integer, so Key takes it as a row and not as key text. A row
    // without a key adds an empty text, which keeps the result in step with IndicesSelected.
    for (int32_t at : selectedPositions()) out.emplace_back(Key(pw::Variant(at)));
    return arrayOf(out, pw::vt::String);
}

pw::Variant QoList::Keys() const
{
    std::vector<pw::Variant> out;
    const int32_t n = ListCount();
    // Going by rows and not by keys_ gives an entry for every row, empty where no key is stored.
    for (int32_t i = 0; i < n; ++i) out.emplace_back(Key(pw::Variant(i)));
    return arrayOf(out, pw::vt::String);
}

pw::Variant QoList::Items() const { return textsArray(pw::vt::String); }

void QoList::ShowHorizontaleScrollBar(int32_t lWidth) { list::setHorizontalExtent(hwnd_, lWidth); }

pw::Ref<pw::Object> QoList::Clone()
{
    auto copy = pw::makeRef<QoList>();
    // As with the combo box, the window is shared and the keys are copied.
    copy->hwnd_ = hwnd_;
    copy->keys_ = keys_;
    return copy;
}

const pw::MemberTable* QoList::memberTable() const
{
    using pw::bind::member;
    using T = QoList;
    static const pw::MemberTable& table = pw::permanentTable([] {
        pw::MemberTable t;
        addSharedRows<T>(t)
            .get("SelCount", member(&T::SelCount))
            .get("Selected", member(&T::Selected))
            .method("ItemsSelected", member(&T::ItemsSelected))
            .method("KeysSelected", member(&T::KeysSelected))
            .method("IndicesSelected", member(&T::IndicesSelected))
            .method("Keys", member(&T::Keys))
            .method("Items", member(&T::Items))
            .method("ShowHorizontaleScrollBar", member(&T::ShowHorizontaleScrollBar))
            .get("Value", member(&T::Value), pw::DISPID_VALUE)
            .let("Value", member(&T::LetValue), pw::DISPID_VALUE);
        return t;
    }());
    return &table;
}

}  // namespace keelbase
