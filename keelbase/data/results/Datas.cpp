/*
 * Presents the rows of a record set as a collection of data objects of one class. fInit stores the
 * class, the record set and the reading options; positionOf then turns an index or key into a row,
 * which is read into a new object, written from one or deleted. The current row of the record set
 * is shared by these calls and by each enumerator, so a lookup, a search or an enumeration step
 * moves it for the others too. A set marked IsNull yields empty results or does nothing. Find and
 * ListValue hand their work to RecordsetStatic, and DatasStatic makes new and null sets.
 */
#include "keelbase/data/results/Datas.h"

#include "keelbase/core/ThreadState.h"
#include "keelbase/core/ValueClassTable.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/core/pLibs.h"
#include "keelbase/data/query/QuerySeeds.h"
#include "keelbase/data/query/QueryStatics.h"
#include "keelbase/data/query/modStaticFuncsForCdSt.h"
#include "keelbase/data/results/DataStatics.h"
#include "platform/Binding.h"
#include "platform/ClassRegistry.h"
#include "platform/Error.h"
#include "platform/data/Recordset.h"

namespace keelbase {

namespace {
// A namespace-scope object, so the class is registered during static initialisation. The set its
// factory makes has had no fInit call.
const pw::ClassRegistration datasClassRegistration{"Keelbase", "Datas",
                                                   [] { return pw::Ref<pw::Object>(pw::makeRef<Datas>()); }};

bool isShortOrLong(const pw::Variant& v) { return v.type() == pw::vt::Integer || v.type() == pw::vt::Long; }

// A text literal of the record-set criterion language: the quote doubled,
// so a key is only ever a value.
QString datasKeyLiteral(const QString& key) { return u'\'' + QString(key).replace(u'\'', u"''"_qs) + u'\''; }

// Only the outer braces are tested. What lies between them is not checked, so it still has to go
// through datasKeyLiteral.
bool isGuidKey(const QString& key) { return key.startsWith(u'{') && key.endsWith(u'}'); }

pw::Variant emptyValueArray() { return pw::Variant(pw::Array::sized(pw::vt::Variant, 0, 0)); }

pw::Ref<pw::data::Recordset> recordsetIn(const pw::Ref<pw::Object>& o) { return pw::refCast<pw::data::Recordset>(o); }

// Reads a new object of the class from the record set's current row.
pw::Ref<pw::IData> readDataObject(const pw::Ref<pw::IClass>& cls, const pw::Ref<pw::data::Recordset>& rs,
                                  int32_t props, const QString& view, bool onFly)
{
    // A missing class and a null instance both raise object-not-set; an instance that is no IData
    // raises a type mismatch.
    if (!cls) pw::raise(pw::err::kObjectNotSet);
    pw::Ref<pw::Object> made = cls->NewInstance();
    auto data = pw::refCast<pw::IData>(made);
    if (!data) pw::raise(made ? pw::err::kTypeMismatch : pw::err::kObjectNotSet);
    // The caller has to place the record set first: Item does so through positionOf, an
    // enumeration through MoveNext.
    data->ReadFromRs(pw::Ref<pw::Object>(rs), props, view, 0, onFly);
    return data;
}
}  // namespace

// ---------------------------------------------------------------- Datas

const std::vector<Field<DatasRecord>>& Datas::fields()
{
    using R = DatasRecord;
    static const std::vector<Field<R>> list = [] {
        auto notNull = [](const R& r) { return !r.IsNull; };
        // The class is stored by its ProgID and found again through the
        // reading thread's libraries.
        Field<R> cls{u"ClassProgID"_qs, [](const R& r) { return pw::Variant(r.Class ? r.Class->ToString() : QString()); },
                     [](R& r, const pw::Variant& v) {
                         const QString progId = v.toString();
                         // An empty text, as written for a set without a class, leaves Class
                         // untouched instead of looking up a blank name.
                         if (!progId.isEmpty()) r.Class = staticInstance<ClassStatic>()->GetClass(progId);
                     },
                     notNull, notNull};
        Field<R> rs{u"Rs"_qs, [](const R& r) { return pw::Variant(pw::Ref<pw::Object>(r.DataSource)); },
                    [](R& r, const pw::Variant& v) { r.DataSource = recordsetIn(v.toObject()); }, notNull, notNull};
        // IsNull leads the list because the condition of the other fields reads that flag from the
        // record.
        std::vector<Field<R>> all{field(u"IsNull"_qs, &R::IsNull), cls, rs,
                                  field(u"PrimaryKey"_qs, &R::PrimaryKey), field(u"Props"_qs, &R::Props),
                                  field(u"ViewName"_qs, &R::ViewName), field(u"IsOnFly"_qs, &R::IsOnFly)};
        // Starts at 3 because the class and the record set at 1 and 2 already carry the condition,
        // and IsNull at 0 must not depend on itself.
        for (size_t i = 3; i < all.size(); ++i) all[i].writeIf = all[i].readIf = notNull;
        return all;
    }();
    return list;
}

void Datas::fInit(const pw::Ref<pw::IClass>& oClass, const pw::Ref<pw::Object>& oRs, const QString& sPrimaryKey,
                  int32_t lProps, const QString& sViewName, bool bOnFly)
{
    record_.Class = oClass;
    // An object that is no record set is stored as null without an error. Add and Count raise on
    // it later, while the lookups answer "not found".
    record_.DataSource = recordsetIn(oRs);
    record_.PrimaryKey = sPrimaryKey;
    record_.Props = lProps;
    record_.ViewName = sViewName;
    record_.IsOnFly = bOnFly;
    // Clearing the flag also brings a set back to use after fInitNull.
    record_.IsNull = false;
}

void Datas::fInitNull()
{
    // Starting from a default record drops the class and record set held before, rather than
    // keeping them alive behind the flag.
    record_ = DatasRecord{};
    record_.IsNull = true;
}

// View "Cust" and key "ID" give "Cust_ID". An empty result means that there is no primary key or
// that the joined name failed the check, and callers then give up the search.
QString Datas::fKeyField() const
{
    if (record_.PrimaryKey.isEmpty()) return {};
    QString view = record_.ViewName;
    if (!view.isEmpty() && !view.endsWith(u'_')) view += u'_';
    const QString column = view + record_.PrimaryKey;
    // The column enters the record set's criterion: only a checked name.
    return modFuncs::IsSqlName(column) ? column : QString();
}

QString Datas::keyCriterion(const QString& key) const
{
    // A braced key searches the GUID column whatever PrimaryKey says, so it works without one.
    // Other keys use the key column: a'b with column Cust_ID gives Cust_ID = 'a''b'.
    if (isGuidKey(key)) return u"GUID = "_qs + datasKeyLiteral(key);
    const QString column = fKeyField();
    return column.isEmpty() ? QString() : column + u" = "_qs + datasKeyLiteral(key);
}

// Returns the zero-based row, or -1 for a null set, a missing record set, no rows, an index of
// another type, no match or an error of the record set.
int32_t Datas::positionOf(const pw::Variant& vIndex, bool move)
{
    const pw::Ref<pw::data::Recordset> rs = record_.DataSource;
    if (record_.IsNull || !rs) return -1;
    try {
        const int32_t count = rs->RecordCount();
        if (count == 0) return -1;
        if (isShortOrLong(vIndex)) {
            const int32_t at = vIndex.toLong();
            // With 5 rows, 0 to 4 are valid. Without move this is a pure range check and the
            // current row stays where it is.
            if (at < 0 || at >= count) return -1;
            if (move) {
                rs->MoveFirst();
                rs->Move(at);
            }
            return at;
        }
        if (!vIndex.isString()) return -1;
        const QString criterion = keyCriterion(vIndex.toString());
        if (criterion.isEmpty()) return -1;
        // A text key is looked up by moving the record set, whatever move says, so Contains with a
        // key changes the current row too. Searching from the first row makes the result
        // independent of where the set stood.
        rs->Find(criterion, pw::Variant(int32_t(0)), pw::Variant(pw::data::kSearchForward),
                 pw::Variant(pw::data::kStartFirst));
        // AbsolutePosition counts from 1, so a match on the third row returns 2; a search without
        // a match ends at EOF.
        return rs->IsEOF() ? -1 : rs->AbsolutePosition() - 1;
    } catch (const pw::Error&) {
        return -1;
    }
}

// Makes the same checks as readDataObject but leaves the new object unread.
pw::Ref<pw::IData> Datas::newData()
{
    if (!record_.Class) pw::raise(pw::err::kObjectNotSet);
    pw::Ref<pw::Object> made = record_.Class->NewInstance();
    auto data = pw::refCast<pw::IData>(made);
    if (!data) pw::raise(made ? pw::err::kTypeMismatch : pw::err::kObjectNotSet);
    return data;
}

void Datas::Add(const pw::Ref<pw::IData>& oValue)
{
    if (record_.IsNull || !oValue) return;
    // Calling out holds the caller: the object may drop the last reference
    // to this set or its record set.
    const pw::Ref<Datas> hold(this);
    const pw::Ref<pw::data::Recordset> rs = record_.DataSource;
    if (!rs) pw::raise(pw::err::kObjectNotSet);
    // AddNew comes first so that the new row is the current one when the object writes its values.
    rs->AddNew();
    oValue->WriteToRs(pw::Ref<pw::Object>(rs), record_.Props, record_.ViewName, 0, record_.IsOnFly);
}

bool Datas::Contains(const pw::Variant& vIndex) { return positionOf(vIndex, false) >= 0; }

int32_t Datas::Count()
{
    if (record_.IsNull) return 0;
    // Unlike the lookups, which answer "not found", a live set without a record set raises here.
    if (!record_.DataSource) pw::raise(pw::err::kObjectNotSet);
    return record_.DataSource->RecordCount();
}

// The enumerator copies the options as they are now but shares the record set itself. Two loops
// over one set therefore move the same current row, and a nested loop disturbs the outer one.
pw::Ref<pw::IEnumerator> Datas::GetEnumerator()
{
    auto e = pw::makeRef<pDatasEnumerator>();
    if (record_.IsNull)
        e->fInitNull();
    else
        e->fInit(record_.Class, record_.DataSource, record_.Props, record_.ViewName, record_.IsOnFly);
    return e;
}

pw::Ref<pw::IData> Datas::Item(const pw::Variant& vIndex, const pw::Variant& lProps)
{
    if (record_.IsNull) return {};
    const pw::Ref<Datas> hold(this);
    if (positionOf(vIndex, true) < 0) return {};
    const pw::Ref<pw::data::Recordset> rs = record_.DataSource;
    // A property mask of another type yields a new object with nothing read into it, though the
    // record set has already moved to the row. LetItem writes nothing in that case.
    if (!lProps.isMissing() && !isShortOrLong(lProps)) return newData();
    const int32_t props = lProps.isMissing() ? record_.Props : lProps.toLong();
    return readDataObject(record_.Class, rs, props, record_.ViewName, record_.IsOnFly);
}

void Datas::LetItem(const pw::Variant& vIndex, const pw::Variant& lProps, const pw::Ref<pw::IData>& oValue)
{
    if (record_.IsNull || !oValue) return;
    const pw::Ref<Datas> hold(this);
    // An index or key without a row is ignored; unlike Add, this does not create one.
    if (positionOf(vIndex, true) < 0) return;
    if (!lProps.isMissing() && !isShortOrLong(lProps)) return;
    const pw::Ref<pw::data::Recordset> rs = record_.DataSource;
    const int32_t props = lProps.isMissing() ? record_.Props : lProps.toLong();
    oValue->WriteToRs(pw::Ref<pw::Object>(rs), props, record_.ViewName, 0, record_.IsOnFly);
}

bool Datas::Find(const pw::Variant& vCondition, int32_t SearchDirection, const pw::Variant& Start)
{
    if (record_.IsNull) return false;
    pw::Variant criterion = vCondition;
    if (vCondition.isString()) {
        const QString text = vCondition.toString();
        // A text with one of these signs is taken for a whole criterion and passed on, such as Age
        // > 5. One without them, such as A17, is a key and becomes Cust_ID = 'A17' when that is
        // the key column. The word like counts only with a space on both sides, and a braced text
        // is a key even if it holds one of the signs.
        const bool ownCriterion = text.contains(u" like "_qs, Qt::CaseInsensitive) || text.contains(u'=') ||
                                  text.contains(u'<') || text.contains(u'>');
        if (isGuidKey(text) || !ownCriterion) {
            const QString key = keyCriterion(text);
            if (key.isEmpty()) return false;
            criterion = pw::Variant(key);
        }
    }
    // A missing record set travels on as Nothing, for which RecordsetStatic answers false.
    return staticInstance<RecordsetStatic>()->Find(pw::Variant(pw::Ref<pw::Object>(record_.DataSource)), criterion,
                                                   SearchDirection, Start);
}

pw::Variant Datas::Filter()
{
    if (record_.IsNull || !record_.DataSource) return {};
    return record_.DataSource->Filter();
}

void Datas::LetFilter(const pw::Variant& v)
{
    const pw::Ref<pw::data::Recordset> rs = record_.DataSource;
    if (record_.IsNull || !rs) return;
    // The error raised for a refused condition is caught by this try as well, so it selects the
    // empty fallback and does not reach the caller.
    try {
        // Array elements are bookmarks, handed over as Doubles. A single number other than 0 is
        // treated as an array of one: 7 becomes {7.0}.
        if (v.isArray()) {
            std::vector<pw::Variant> bookmarks;
            for (const pw::Variant& e : v.array().items()) bookmarks.emplace_back(e.toDouble());
            rs->SetFilter(pw::Variant(pw::Array::fromList(bookmarks, pw::vt::Double)));
        } else if (isShortOrLong(v)) {
            // 0 is the record set's own "no filter".
            rs->SetFilter(v.toLong() == 0 ? pw::Variant(int32_t(0))
                                          : pw::Variant(pw::Array::fromList({pw::Variant(v.toDouble())}, pw::vt::Double)));
        } else {
            // A condition that cannot be written filters on nothing at all:
            // its empty text would show every row.
            if (modStaticFuncsForCdSt::IsRefusedCondition(v)) pw::raise(pw::err::kInvalidCall);
            rs->SetFilter(pw::Variant(staticInstance<ConditionStatic>()->ToString(v, pw::qoUseForRs)));
        }
    } catch (const pw::Error&) {
        // A filter that cannot be applied shows nothing rather than
        // everything.
        try {
            // An empty bookmark list matches no row. If even this is refused, the error is dropped
            // and the filter stays as the record set left it.
            rs->SetFilter(pw::Variant(pw::Array::sized(pw::vt::Double, 0, 0)));
        } catch (const pw::Error&) {
        }
    }
}

pw::Variant Datas::Sort()
{
    if (record_.IsNull || !record_.DataSource) return {};
    return pw::Variant(record_.DataSource->Sort());
}

void Datas::LetSort(const pw::Variant& v)
{
    const pw::Ref<pw::data::Recordset> rs = record_.DataSource;
    if (record_.IsNull || !rs) return;
    // A sort that cannot be applied is dropped silently. No fallback is needed as with the filter,
    // since the order does not decide which rows are visible.
    try {
        rs->SetSort(staticInstance<SortStatic>()->ToString(v, pw::qoUseForRs));
    } catch (const pw::Error&) {
    }
}

void Datas::Remove(const pw::Variant& vIndex)
{
    // Delete acts on the current row, so the move must succeed first. The -1 for a null set or a
    // missing record set also guards the dereference below.
    if (positionOf(vIndex, true) < 0) return;
    record_.DataSource->Delete();
}

// This is the live record set, not a copy: moving, filtering or sorting it affects this set and
// its enumerators.
pw::Ref<pw::Object> Datas::DataSource() { return pw::Ref<pw::Object>(record_.DataSource); }

pw::Variant Datas::ListValue(int32_t lProp, int32_t lSetting, int32_t Count, int32_t Start, const pw::Variant& sPadLeft,
                             const pw::Variant& sPadRight)
{
    // All bits of lProp must be in Props. With Props 6, asking for 2 goes on, while 3 leaves only
    // 2 after the mask and returns an empty array.
    if (record_.IsNull || (record_.Props & lProp) != lProp) return emptyValueArray();
    const pw::Ref<Datas> hold(this);
    const pw::Ref<pw::IClass> cls = record_.Class;
    const pw::Ref<pw::data::Recordset> rs = record_.DataSource;
    if (!cls) pw::raise(pw::err::kObjectNotSet);
    const pw::Ref<pw::Object> hostObject = cls->Host();
    // The set knows the property only by number; the class's host turns that number into the
    // list-value item whose column is read.
    auto host = pw::refCast<pw::IClassHost>(hostObject);
    if (!host) pw::raise(hostObject ? pw::err::kMemberNotFound : pw::err::kObjectNotSet);
    const pw::Ref<pw::Object> made = host->NewListValueSeed(lProp, lSetting, record_.ViewName);
    auto seed = pw::refCast<ListValueSeed>(made);
    if (!seed) pw::raise(made ? pw::err::kTypeMismatch : pw::err::kObjectNotSet);
    // made and seed are the same object, filled through one and read through the other. The
    // returned flag can be ignored because an item without rows is given an empty array.
    staticInstance<RecordsetStatic>()->ListValue(pw::Variant(made), pw::Variant(pw::Ref<pw::Object>(rs)), Count, Start,
                                                 sPadLeft, sPadRight);
    return seed->Result();
}

const pw::MemberTable* Datas::memberTable() const
{
    using pw::bind::member;
    using T = Datas;
    // Item is the default member. Both let and set go to the LetItem overload that takes just
    // index and value, which the cast has to select.
    static const pw::MemberTable& table = pw::permanentTable(withProtocol(
        pw::MemberTable()
            .method("Add", member(&T::Add))
            .method("Contains", member(&T::Contains))
            .get("Count", member(&T::Count))
            .method("GetEnumerator", member(&T::GetEnumerator))
            .method("NewEnum", member(&T::NewEnum))
            .get("Item", member(&T::Item), pw::DISPID_VALUE)
            .let("Item",
                 member(static_cast<void (T::*)(const pw::Variant&, const pw::Ref<pw::IData>&)>(&T::LetItem)),
                 pw::DISPID_VALUE)
            .set("Item",
                 member(static_cast<void (T::*)(const pw::Variant&, const pw::Ref<pw::IData>&)>(&T::LetItem)),
                 pw::DISPID_VALUE)
            .method("Find", member(&T::Find))
            .get("Filter", member(&T::Filter))
            .let("Filter", member(&T::LetFilter))
            .set("Filter", member(&T::LetFilter))
            .get("Sort", member(&T::Sort))
            .let("Sort", member(&T::LetSort))
            .set("Sort", member(&T::LetSort))
            .method("Remove", member(&T::Remove))
            .get("DataSource", member(&T::DataSource))
            .method("ListValue", member(&T::ListValue))));
    return &table;
}

// ---------------------------------------------------------------- pDatasEnumerator

void pDatasEnumerator::fInit(const pw::Ref<pw::IClass>& oClass, const pw::Ref<pw::data::Recordset>& rs,
                             int32_t lProps, const QString& sViewName, bool bOnFly)
{
    class_ = oClass;
    rs_ = rs;
    props_ = lProps;
    viewName_ = sViewName;
    onFly_ = bOnFly;
    isNull_ = false;
    // Must come last: Reset does nothing while isNull_ is set or rs_ is null.
    Reset();
}

void pDatasEnumerator::Reset()
{
    // With no rows there is nothing to step back from, so the record set is left alone.
    if (isNull_ || !rs_ || rs_->RecordCount() <= 0) return;
    rs_->MoveFirst();
    // Stepping back from the first row leaves the set before it, so that the first MoveNext lands
    // on row one instead of skipping it.
    rs_->MovePrevious();
}

bool pDatasEnumerator::MoveNext()
{
    // With two rows the calls give true, true, false. Testing EOF before the move keeps further
    // calls at false without stepping past the end.
    if (isNull_ || !rs_ || rs_->IsEOF()) return false;
    rs_->MoveNext();
    return !rs_->IsEOF();
}

pw::Variant pDatasEnumerator::Current()
{
    if (isNull_) return {};
    // The object may drop the last reference to this enumerator.
    const pw::Ref<pw::Object> hold(static_cast<pw::IEnumerator*>(this));
    const pw::Ref<pw::data::Recordset> rs = rs_;
    // Each call reads a new object, so asking twice on one row gives two separate objects. The row
    // is whatever the shared record set stands on, which should be the one the last successful
    // MoveNext reached.
    return pw::Variant(pw::Ref<pw::Object>(readDataObject(class_, rs, props_, viewName_, onFly_)));
}

// Equality and hash both go by identity, which keeps them consistent with each other.
bool pDatasEnumerator::Equals(pw::Variant& Value) { return identityEquals(this, Value); }
int32_t pDatasEnumerator::GetHashcode() { return identityHash(this); }
QString pDatasEnumerator::ToString() { return libraryText(u"pDatasEnumerator"); }

const pw::MemberTable* pDatasEnumerator::memberTable() const
{
    using pw::bind::member;
    using T = pDatasEnumerator;
    static const pw::MemberTable& table = pw::permanentTable(pw::MemberTable()
                                                                 .get("Current", member(&T::Current))
                                                                 .method("MoveNext", member(&T::MoveNext))
                                                                 .method("Reset", member(&T::Reset))
                                                                 .method("NewEnum", member(&T::NewEnum))
                                                                 .method("Equals", member(&T::Equals))
                                                                 .method("GetHashcode", member(&T::GetHashcode))
                                                                 .method("ToString", member(&T::ToString)));
    return &table;
}

// ---------------------------------------------------------------- DatasStatic

pw::Ref<Datas> DatasStatic::Convert(const pw::Variant& o)
{
    return o.isObject() ? pw::refCast<Datas>(o.toObject()) : pw::Ref<Datas>();
}

pw::Ref<pw::Object> DatasStatic::NewInstance() { return pw::makeRef<Datas>(); }

// A new object on each call, not a shared one, so a later fInit on one null set leaves the others
// null.
pw::Ref<pw::Object> DatasStatic::NullInstance()
{
    auto set = pw::makeRef<Datas>();
    set->fInitNull();
    return set;
}

const pw::MemberTable* DatasStatic::memberTable() const
{
    using pw::bind::member;
    using S = DatasStatic;
    // Convert is the default member here; the cast picks the overload that returns a Datas.
    static const pw::MemberTable& table = pw::permanentTable(
        pw::MemberTable()
            .method("Convert", member(static_cast<pw::Ref<Datas> (S::*)(const pw::Variant&)>(&S::Convert)),
                    pw::DISPID_VALUE)
            .method("NewInstance", member(&S::NewInstance))
            .method("NullInstance", member(&S::NullInstance))
            .method("IsTypeOf", member(&S::IsTypeOf)));
    return &table;
}

}  // namespace keelbase
