/*
 * Gives uniform access to a form's controls by late-bound member names, so any object with the
 * expected members will do. qoForm passes the form to its qoControls, which walks the form's
 * Controls, skips unrecognised kinds and gathers names that differ only in trailing digits into
 * one qoControl. A qoControl keeps its first control and a weak reference to the form, and finds
 * the members of an array by name whenever it needs them. Collection must therefore come first,
 * and the form must outlive any use of an array. Reading or writing Value swallows run-time
 * errors, while the other properties let them through.
 */
#include "keelbase/data/binding/qoForm.h"

#include "keelbase/core/ObjectDefaults.h"
#include "keelbase/core/ThreadState.h"
#include "keelbase/core/UsableStatic.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/data/Recordset.h"
#include "platform/window/ListOps.h"

#include <cmath>

namespace keelbase {

namespace {

// Objects made through these registrations start unattached. A qoControl without a first control
// reads as an empty Value and ignores a written one, but its Enabled, Visible and colours raise
// kObjectNotSet.
const pw::ClassRegistration qoControlClass{"Keelbase", "qoControl",
                                           [] { return pw::Ref<pw::Object>(pw::makeRef<qoControl>()); }};
const pw::ClassRegistration qoControlsClass{"Keelbase", "qoControls",
                                            [] { return pw::Ref<pw::Object>(pw::makeRef<qoControls>()); }};
const pw::ClassRegistration qoFormClass{"Keelbase", "qoForm",
                                        [] { return pw::Ref<pw::Object>(pw::makeRef<qoForm>()); }};

// Kind codes that controlKindOf hands out and that the switches on ctlType branch on; -1 stands
// for no known kind.
constexpr int32_t kTextBox = 0, kOptionButton = 1, kComboBox = 2, kCheckBox = 3, kMaskEdBox = 4, kUCSelect = 5;
// The three bytes of each colour are equal, so red-green-blue and blue-green-red order give the
// same result.
constexpr int32_t kWhite = 0xFFFFFF, kLightGrey = 0xE0E0E0;

pw::Variant get(const pw::Ref<pw::Object>& target, const QString& name, pw::Args args = {})
{
    // Raised here so that a missing object becomes a run-time error that Value and LetValue can
    // catch.
    if (!target) pw::raise(pw::err::kObjectNotSet);
    return pw::invoke(target, name, pw::kPropertyGet, std::move(args));
}

void let(const pw::Ref<pw::Object>& target, const QString& name, const pw::Variant& value)
{
    if (!target) pw::raise(pw::err::kObjectNotSet);
    pw::Args args;
    args.push_back(value);
    pw::invoke(*target, name, pw::kPropertyLet, args);
}

// Only resolves the name and never calls the member, so the test has no side effect of reading a
// property. A null target answers nothing.
bool answers(const pw::Ref<pw::Object>& target, const QString& name)
{
    int32_t id = 0;
    return target && pw::dispatch::idOfName(*target, name, id) == 0;
}

// A 32-bit integer of a number, as the run time converts (halves to even);
// NaN and numbers outside raise 6.
int32_t toInt32(const pw::Variant& value)
{
    // The finite check comes before toLong so that NaN and infinity raise overflow. With halves
    // going to even, 2.5 becomes 2 and 3.5 becomes 4.
    const double d = value.toDouble();
    if (!std::isfinite(d)) pw::raise(pw::err::kOverflow);
    return pw::Variant(d).toLong();
}

// Absolute value as a check box's or option button's Value (True is 1).
int32_t absoluteOf(const pw::Variant& value) { return std::abs(toInt32(value)); }

// A text split at "|" when it holds one, else at ","; an array as it is.
// Anything else, and arrays that are not one-dimensional from 0, give none.
std::optional<std::vector<pw::Variant>> listOf(const pw::Variant& v)
{
    if (v.isString()) {
        const QString text = v.toString();
        // Only one separator is ever used: "a,b|c" gives "a,b" and "c". Parts are not trimmed, so
        // "a, b" gives "a" and " b", and an empty text gives one empty part rather than an empty
        // list.
        const QStringList parts = text.split(text.contains(u'|') ? u'|' : u',');
        return std::vector<pw::Variant>(parts.begin(), parts.end());
    }
    if (!v.isArray()) return std::nullopt;
    const pw::Array& a = v.array();
    if (a.dims() != 1 || a.lbound() != 0) return std::nullopt;
    return std::vector<pw::Variant>(a.items().begin(), a.items().end());
}

}  // namespace

// The type name must match exactly, case included.
int32_t controlKindOf(const QString& typeName)
{
    static const std::pair<const char*, int32_t> kinds[] = {{"TextBox", kTextBox},     {"OptionButton", kOptionButton},
                                                            {"ComboBox", kComboBox},   {"MaskEdBox", kMaskEdBox},
                                                            {"UCSelect", kUCSelect},   {"CheckBox", kCheckBox}};
    for (const auto& [name, code] : kinds)
        if (typeName == QLatin1String(name)) return code;
    return -1;
}

int32_t controlKindOf(const pw::Ref<pw::Object>& control)
{
    if (!answers(control, QStringLiteral("TypeName"))) return -1;
    // An object whose TypeName cannot be read counts as an unknown kind, so fCollect passes over
    // it instead of stopping.
    try {
        return controlKindOf(get(control, QStringLiteral("TypeName")).toString());
    } catch (const pw::Error&) {
        return -1;
    }
}

// Cuts the trailing digits off a name: "chkDay12" gives "chkDay" and "12". A name with digits only
// in the middle, or made of digits alone, stays whole with an empty index. The index remains text,
// so "chk01" keeps "01" and joining both parts restores the exact name, which qoControl::member
// relies on.
void splitControlName(const QString& name, QString& baseName, QString& indexText)
{
    // QChar::isDigit would also accept digits of other scripts.
    auto asciiDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype end = name.size();
    while (end > 0 && asciiDigit(name[end - 1])) --end;
    if (end == 0 || end == name.size()) {
        baseName = name;
        indexText.clear();
        return;
    }
    baseName = name.left(end);
    indexText = name.mid(end);
}

bool isFormObject(const pw::Ref<pw::Object>& form) { return answers(form, QStringLiteral("Controls")); }

// ---------------------------------------------------------------- qoControl

void qoControl::fInit(const pw::Ref<pw::Object>& control, int32_t kind, const QString& indexText,
                      const pw::Variant& baseName)
{
    // A non-empty indexTexts marks the wrapper as attached. Later calls only add an index and turn
    // it into an array; their control and kind are ignored, so the first call settles both. A lone
    // "chk1" thus stays a single control.
    if (!record_.indexTexts.isEmpty()) {
        record_.indexTexts << indexText;
        record_.isCtlArray = true;
        return;
    }
    if (!control) pw::raise(pw::err::kObjectNotSet);
    // Both reads come before any change to record_, so an error here leaves the wrapper
    // unattached.
    pw::Ref<pw::Object> parent = get(control, QStringLiteral("Parent")).toObject();
    const QString base = baseName.isMissing() ? get(control, QStringLiteral("Name")).toString() : baseName.toString();
    record_.first = control;
    // Held weakly so that the wrapper itself does not keep the form alive; member() has to lock it
    // and raises once the form is gone.
    record_.container = pw::WeakRef<pw::Object>(parent);
    record_.ctlType = kind;
    // Added even when empty, because the test at the top takes an empty list to mean not yet
    // attached.
    record_.indexTexts << indexText;
    record_.baseName = base;
}

// Asks the form afresh on each call: base "chk" and index "3" fetch the item "chk3".
pw::Ref<pw::Object> qoControl::member(const QString& indexText) const
{
    pw::Ref<pw::Object> form = record_.container.lock();
    if (!form) pw::raise(pw::err::kObjectNotSet);
    pw::Ref<pw::Object> controls = get(form, QStringLiteral("Controls")).toObject();
    return get(controls, QStringLiteral("Item"), {pw::Variant(record_.baseName + indexText)}).toObject();
}

// Finds every member before returning, so a setter looping over the result changes nothing when
// one member cannot be found. A single control needs no form.
std::vector<pw::Ref<pw::Object>> qoControl::targets() const
{
    if (!record_.first) pw::raise(pw::err::kObjectNotSet);
    if (!record_.isCtlArray) return {record_.first};
    std::vector<pw::Ref<pw::Object>> out;
    for (const QString& t : record_.indexTexts) out.push_back(member(t));
    return out;
}

// An array answers reads with its first member alone, whereas the setters built on targets() write
// to all of them.
pw::Ref<pw::Object> qoControl::readTarget() const
{
    if (!record_.first) pw::raise(pw::err::kObjectNotSet);
    return record_.isCtlArray ? member(record_.indexTexts.first()) : record_.first;
}

pw::Variant qoControl::Value()
{
    // A failed read and a kind without a value look the same to the caller: both give an empty
    // Variant.
    try {
        return readValue();
    } catch (const pw::Error&) {
        return {};
    }
}

// Looks up the id of Text once and keeps it in the record for later reads and writes. The callers
// must have checked that there is a first control.
int32_t qoControl::firstTextId()
{
    int32_t& id = record_.textId;
    if (id == pw::DISPID_UNKNOWN && pw::dispatch::idOfName(*record_.first, QStringLiteral("Text"), id) != 0) {
        // The failed look-up may have altered the id; resetting it makes the next call try again
        // rather than use a wrong one.
        id = pw::DISPID_UNKNOWN;
        pw::raise(pw::err::kMemberNotFound);
    }
    return id;
}

pw::Variant qoControl::firstText()
{
    pw::Args none;
    return pw::invoke(*record_.first, firstTextId(), pw::kPropertyGet, none);
}

void qoControl::letFirstText(const pw::Variant& value)
{
    pw::Args args;
    args.push_back(value);
    pw::invoke(*record_.first, firstTextId(), pw::kPropertyLet, args);
}

pw::Variant qoControl::readValue()
{
    const pw::Ref<pw::Object>& c = record_.first;
    if (!c) return {};
    // Only exactly 1 counts as ticked; 2 or -1 reads as False.
    const auto isOne = [](const pw::Variant& v) { return v.toDouble() == 1; };
    if (!record_.isCtlArray) {
        switch (record_.ctlType) {
            case kTextBox:
            case kComboBox:
            case kMaskEdBox: return firstText();
            case kCheckBox:
                // A combined value is built from several boxes, so a single one has none.
                if (record_.isCombineValue) return {};
                return pw::Variant(isOne(get(c, QStringLiteral("Value"))));
            case kUCSelect: return get(c, QStringLiteral("Value"));
            // A lone option button ends up here as well: it has a value only as part of an array.
            default: return {};
        }
    }
    switch (record_.ctlType) {
        case kOptionButton: return get(member(record_.indexTexts.first()), QStringLiteral("Value"));
        case kCheckBox: {
            if (!record_.isCombineValue)
                return pw::Variant(isOne(get(member(record_.indexTexts.first()), QStringLiteral("Value"))));
            // Each ticked box sets the bit numbered by its index text: with chk0, chk1 and chk3,
            // ticking chk0 and chk3 gives 1 + 8 = 9.
            int32_t mask = 0;
            for (const QString& t : record_.indexTexts) {
                // Boxes that are not ticked are skipped before their index is examined, so an
                // unusable index raises only when its box is ticked.
                if (!isOne(get(member(t), QStringLiteral("Value")))) continue;
                bool ok = false;
                const int bit = t.toInt(&ok);
                // An empty index also fails here, as when the array's first control has a name
                // without digits.
                if (!ok) pw::raise(pw::err::kTypeMismatch);
                if (bit >= 31) pw::raise(pw::err::kOverflow);  // 2^31 is no 32-bit integer
                mask |= int32_t(1) << bit;
            }
            return pw::Variant(mask);
        }
        default: return {};
    }
}

void qoControl::LetValue(const pw::Variant& value)
{
    try {
        writeValue(value);
    } catch (const pw::Error&) {
        // The write ends where it failed; what was written stays.
    }
}

void qoControl::writeValue(const pw::Variant& value)
{
    const pw::Ref<pw::Object>& c = record_.first;
    if (!c) return;
    if (!record_.isCtlArray) {
        switch (record_.ctlType) {
            case kTextBox:
            case kMaskEdBox: letFirstText(value); return;
            case kComboBox: {
                const int32_t style = get(c, QStringLiteral("Style")).toLong();
                // Styles 0 and 1 have an edit part that accepts free text. Style 2 only shows
                // entries of its list, so the text has to be turned into a position first.
                if (style == 0 || style == 1) {
                    letFirstText(value);
                } else if (style == 2) {
                    const auto hwnd = pw::window::Handle(get(c, QStringLiteral("hWnd")).toLong());
                    let(c, QStringLiteral("ListIndex"), pw::Variant(pw::window::list::findExact(hwnd, value.toString())));
                }
                return;
            }
            case kCheckBox:
                // The absolute value turns True, which is -1 as a number, into the 1 a check box
                // expects.
                if (!record_.isCombineValue) let(c, QStringLiteral("Value"), pw::Variant(absoluteOf(value)));
                return;
            case kUCSelect: let(c, QStringLiteral("Value"), value); return;
            default: return;
        }
    }
    switch (record_.ctlType) {
        case kOptionButton: let(member(record_.indexTexts.first()), QStringLiteral("Value"), pw::Variant(absoluteOf(value))); return;
        case kCheckBox: {
            if (!record_.isCombineValue) {
                let(member(record_.indexTexts.first()), QStringLiteral("Value"), pw::Variant(absoluteOf(value)));
                return;
            }
            // The digits are handed out from the right, in the order the members were collected.
            // For 5, "101", the first and third boxes are ticked and the second cleared. Boxes
            // beyond the digits are cleared too, and digits beyond the boxes are dropped.
            const QString digits = dec2bin(value);
            // dec2bin reports numbers from 2^31 up with this text instead of an error; no box is
            // touched then.
            if (digits == u"Too big") return;
            const qsizetype n = record_.indexTexts.size();
            for (qsizetype i = 0; i < n; ++i) {
                const bool set = i < digits.size() && digits[digits.size() - 1 - i] == u'1';
                let(member(record_.indexTexts[i]), QStringLiteral("Value"), pw::Variant(int32_t(set ? 1 : 0)));
            }
            return;
        }
        default: return;
    }
}

// Builds the binary digits from the lowest up, putting each in front: 6 grows as "0", "10", "110"
// and stops when power reaches 8. There are no leading zeros.
QString qoControl::dec2bin(const pw::Variant& mynum)
{
    const double d = mynum.toDouble();
    if (d >= 2147483648.0) return QStringLiteral("Too big");
    const int32_t n = toInt32(mynum);
    QString digits;
    // 64 bits wide because for 2147483647 the last doubling gives 2^31, which ends the loop but
    // does not fit 32 bits.
    int64_t power = 1;
    // The test comes last so that 0 still yields "0". A negative number stops after one digit, so
    // -1 gives "1".
    do {
        digits.prepend((n & int32_t(power)) == int32_t(power) ? u'1' : u'0');
        power *= 2;
    } while (power <= n);
    return digits;
}

bool qoControl::Enabled() { return get(readTarget(), QStringLiteral("Enabled")).toBool(); }

void qoControl::LetEnabled(bool value)
{
    // Only these three kinds show their state by background; for them, switching Enabled replaces
    // any colour set through LetBackColor.
    const bool coloured = record_.ctlType == kTextBox || record_.ctlType == kComboBox || record_.ctlType == kMaskEdBox;
    for (const pw::Ref<pw::Object>& c : targets()) {
        let(c, QStringLiteral("Enabled"), pw::Variant(value));
        if (coloured) let(c, QStringLiteral("BackColor"), pw::Variant(int32_t(value ? kWhite : kLightGrey)));
    }
}

bool qoControl::Visible() { return get(readTarget(), QStringLiteral("Visible")).toBool(); }

void qoControl::LetVisible(bool value)
{
    for (const pw::Ref<pw::Object>& c : targets()) let(c, QStringLiteral("Visible"), pw::Variant(value));
}

int32_t qoControl::BackColor() { return get(readTarget(), QStringLiteral("BackColor")).toLong(); }

void qoControl::LetBackColor(int32_t value)
{
    for (const pw::Ref<pw::Object>& c : targets()) let(c, QStringLiteral("BackColor"), pw::Variant(value));
}

int32_t qoControl::ForeColor() { return get(readTarget(), QStringLiteral("ForeColor")).toLong(); }

void qoControl::LetForeColor(int32_t value)
{
    for (const pw::Ref<pw::Object>& c : targets()) let(c, QStringLiteral("ForeColor"), pw::Variant(value));
}

// Lists and recordsets take separate routes: a text or array fills a single combo box, a usable
// recordset becomes the data source of a UCSelect. Any other pairing does nothing.
void qoControl::LoadCandidateValList(const pw::Variant& v)
{
    if (auto items = listOf(v)) {
        if (record_.ctlType != kComboBox || record_.isCtlArray || items->empty() || !record_.first) return;
        const auto hwnd = pw::window::Handle(get(record_.first, QStringLiteral("hWnd")).toLong());
        QStringList texts;
        texts.reserve(qsizetype(items->size()));
        // All texts are converted before the first is added, so a conversion error leaves the list
        // as it was.
        for (const pw::Variant& item : *items) texts << item.toString();
        pw::window::list::appendAll(hwnd, texts);
        return;
    }
    if (!v.isObject() || !staticInstance<UsableStatic>()->Usable(v)) return;
    // An object of another type casts to null and is ignored.
    auto rs = pw::refCast<pw::data::Recordset>(v.toObject());
    if (rs && record_.ctlType == kUCSelect && record_.first)
        pw::invoke(record_.first, QStringLiteral("DataSource"), pw::kPropertySet, {pw::Variant(rs)});
}

QString qoControl::ToString() { return libraryText(kClassName); }
int32_t qoControl::GetHashcode() { return identityHash(this); }
bool qoControl::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

pw::Ref<pw::Object> qoControl::Clone()
{
    auto copy = pw::makeRef<qoControl>();
    // The copy refers to the same controls and form, so writing through either one changes the
    // same window.
    copy->record_ = record_;
    return copy;
}

const pw::MemberTable* qoControl::memberTable() const
{
    using pw::bind::member;
    using T = qoControl;
    // Built on the first call and shared by all instances. DISPID_VALUE makes Value the default
    // member, the one used when a caller names none.
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .method("LoadCandidateValList", member(&T::LoadCandidateValList))
                               .get("IsCtlArray", member(&T::IsCtlArray))
                               .get("CtlType", member(&T::CtlType))
                               .get("Value", member(&T::Value), pw::DISPID_VALUE)
                               .let("Value", member(&T::LetValue), pw::DISPID_VALUE)
                               .get("IsCombineValue", member(&T::IsCombineValue))
                               .let("IsCombineValue", member(&T::LetIsCombineValue))
                               .get("Enabled", member(&T::Enabled))
                               .let("Enabled", member(&T::LetEnabled))
                               .get("Visible", member(&T::Visible))
                               .let("Visible", member(&T::LetVisible))
                               .get("BackColor", member(&T::BackColor))
                               .let("BackColor", member(&T::LetBackColor))
                               .get("ForeColor", member(&T::ForeColor))
                               .let("ForeColor", member(&T::LetForeColor))
                               .method("dec2bin", member(&T::dec2bin))
                               .method("ToString", member(&T::ToString))
                               .method("GetHashCode", member(&T::GetHashcode))
                               .method("Equals", member(&T::Equals))
                               .method("Clone", member(&T::Clone)));
    return &table;
}

// ---------------------------------------------------------------- qoControls

int32_t qoControls::lookup(const pw::Variant& index) const
{
    if (items_.empty()) return -1;
    // Text is compared with the base names in any case, and the first match wins. An array is
    // therefore found as "chk", not as "chk1".
    if (index.isString()) {
        const QString text = index.toString();
        for (qsizetype i = 0; i < keys_.size(); ++i)
            if (keys_[i].compare(text, Qt::CaseInsensitive) == 0) return int32_t(i);
        return -1;
    }
    // Only these two integer types count as positions; a Double, even a whole one, finds nothing.
    if (index.type() == pw::vt::Integer || index.type() == pw::vt::Long) {
        const int32_t at = index.toLong();
        return at >= 0 && at < Count() ? at : -1;
    }
    return -1;
}

void qoControls::fCollect(const pw::Ref<pw::Object>& form)
{
    keys_.clear();
    items_.clear();
    // The cached view holds positions in the lists just cleared, so it must go with them.
    lastView_.reset();
    pw::Ref<pw::Object> controls = get(form, QStringLiteral("Controls")).toObject();
    const int32_t n = get(controls, QStringLiteral("Count")).toLong();
    for (int32_t i = 0; i < n; ++i) {
        pw::Ref<pw::Object> control = get(controls, QStringLiteral("Item"), {pw::Variant(i)}).toObject();
        const int32_t kind = controlKindOf(control);
        // Skipped controls take no place, so positions here can differ from those in the form's
        // Controls.
        if (kind < 0) continue;
        QString base, index;
        splitControlName(get(control, QStringLiteral("Name")).toString(), base, index);
        const int32_t at = lookup(pw::Variant(base));
        // Only a name with an index joins an existing wrapper. For txtA1, txtA2 and cboB the keys
        // become txtA and cboB, with both text boxes behind the first.
        if (!index.isEmpty() && at >= 0) {
            items_[size_t(at)]->fInit(control, kind, index);
            continue;
        }
        auto wrapper = pw::makeRef<qoControl>();
        wrapper->fInit(control, kind, index, pw::Variant(base));
        // keys_ and items_ run in parallel, one key per wrapper. Both grow only after fInit has
        // succeeded, so an error there leaves them paired.
        keys_ << base;
        items_.push_back(wrapper);
    }
}

pw::Ref<qoControl> qoControls::Item(const pw::Variant& Index) const
{
    const int32_t at = lookup(Index);
    // An unknown index gives a new, unattached wrapper instead of null, so callers can read or
    // write its Value without a check.
    return at >= 0 ? items_[size_t(at)] : pw::makeRef<qoControl>();
}

void qoControls::LockCtls(const pw::Variant& vCtlNames, bool bLock)
{
    auto names = listOf(vCtlNames);
    if (!names) return;
    for (const pw::Variant& name : *names) {
        // Converting to text first makes each element a name: the number 3 in an array looks for a
        // control called "3", not for position 3. Unknown names are skipped.
        const int32_t at = lookup(pw::Variant(name.toString()));
        if (at >= 0) items_[size_t(at)]->LetEnabled(!bLock);
    }
}

void qoControls::GetCtlsInfo(const QString& sViewName, pw::Variant& OutArrNames, pw::Variant& OutArrIndeces) const
{
    // Without a view name, all base names and positions are returned and the cache is left alone.
    // An empty collection raises here, while a view that matches nothing yields arrays without
    // entries.
    if (sViewName.isEmpty()) {
        if (items_.empty()) pw::raise(pw::err::kSubscriptOutOfRange);
        std::vector<pw::Variant> names(keys_.begin(), keys_.end()), positions;
        for (int32_t i = 0; i < Count(); ++i) positions.emplace_back(i);
        OutArrIndeces = pw::Variant(pw::Array::fromList(positions, pw::vt::Long));
        OutArrNames = pw::Variant(pw::Array::fromList(names, pw::vt::Variant));
        return;
    }
    // "Cust" and "Cust_" become the same prefix and share one cached result. The underscore keeps
    // "Customer_Name" out of the view "Cust".
    const QString prefix = sViewName.endsWith(u'_') ? sViewName : sViewName + u'_';
    // Only the latest view is kept, so alternating between two views rebuilds the arrays each
    // time. The result stays valid because only fCollect changes the keys, and it drops the cache.
    if (!lastView_ || lastView_->prefix != prefix) {
        std::vector<pw::Variant> names, positions;
        // Case counts here, unlike in lookup. For the prefix "Cust_", the key "Cust_Name" is
        // listed as "Name" with its position among all keys, which Item accepts.
        for (qsizetype i = 0; i < keys_.size(); ++i)
            if (keys_[i].startsWith(prefix, Qt::CaseSensitive)) {
                names.emplace_back(keys_[i].mid(prefix.size()));
                positions.emplace_back(int32_t(i));
            }
        lastView_ = ViewInfo{prefix, pw::Variant(pw::Array::fromList(names, pw::vt::String)),
                             pw::Variant(pw::Array::fromList(positions, pw::vt::Long))};
    }
    OutArrNames = lastView_->names;
    OutArrIndeces = lastView_->positions;
}

QString qoControls::ToString() { return libraryText(kClassName); }
int32_t qoControls::GetHashcode() { return identityHash(this); }
bool qoControls::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

pw::Ref<pw::Object> qoControls::Clone()
{
    auto copy = pw::makeRef<qoControls>();
    copy->keys_ = keys_;
    // Copies the list but shares the wrappers, so a change to one shows in both collections. The
    // cached view is not taken over and is rebuilt on demand.
    copy->items_ = items_;
    return copy;
}

const pw::MemberTable* qoControls::memberTable() const
{
    using pw::bind::member;
    using T = qoControls;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Count", member(&T::Count))
                               .get("Item", member(&T::Item), pw::DISPID_VALUE)
                               .method("LockCtls", member(&T::LockCtls))
                               .method("Contains", member(&T::Contains))
                               .method("IndexOf", member(&T::IndexOf))
                               .method("GetCtlsInfo", member(&T::GetCtlsInfo))
                               .method("ToString", member(&T::ToString))
                               .method("GetHashCode", member(&T::GetHashcode))
                               .method("Equals", member(&T::Equals))
                               .method("Clone", member(&T::Clone)));
    return &table;
}

// ---------------------------------------------------------------- qoForm

qoForm::qoForm() : controls_(pw::makeRef<qoControls>()) {}

// Refills the existing qoControls object, so references to it handed out earlier show the new
// form's controls.
void qoForm::fInit(const pw::Ref<pw::Object>& form) { controls_->fCollect(form); }

QString qoForm::ToString() { return libraryText(kClassName); }
int32_t qoForm::GetHashcode() { return identityHash(this); }
bool qoForm::Equals(pw::Variant& Value) { return identityEquals(this, Value); }

pw::Ref<pw::Object> qoForm::Clone()
{
    auto copy = pw::makeRef<qoForm>();
    // The collection itself is shared, not copied: calling fInit on the original or on the clone
    // refills it for both.
    copy->controls_ = controls_;
    return copy;
}

const pw::MemberTable* qoForm::memberTable() const
{
    using pw::bind::member;
    using T = qoForm;
    static const pw::MemberTable& table =
        pw::permanentTable(pw::MemberTable()
                               .get("Controls", member(&T::Controls))
                               .method("ToString", member(&T::ToString))
                               .method("GetHashCode", member(&T::GetHashcode))
                               .method("Equals", member(&T::Equals))
                               .method("Clone", member(&T::Clone)));
    return &table;
}

}  // namespace keelbase
