/*
 * Builds an in-memory shop library with two classes, Customer and Orders, and carries their
 * records between recordsets, forms and SQL. makeShop assembles the classes, their property lists
 * and the matching tables; useDatabase then gives those tables their database. ShopHost composes
 * SELECT text and passes a returned recordset on to a data object. ShopData keeps one value per
 * property, in the order of its class's shared property list, and that position ties together
 * reading, writing, form exchange and updates.
 */
#include "Shop.h"

#include "keelbase/core/Lib.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/data/binding/qoForm.h"
#include "keelbase/data/metadata/qoCaption.h"
#include "keelbase/data/query/Clause.h"
#include "keelbase/data/query/QueryStatics.h"
#include "keelbase/data/query/QuerySeeds.h"
#include "keelbase/data/query/UpdateSeed.h"
#include "platform/Error.h"
#include "platform/data/Recordset.h"

namespace shopdemo {

namespace {
// One property to be built. name is what recordset columns and form controls are matched by; field
// is handed over separately and may differ, as with Customer's Name and UserName. In dataType, 1,
// 2 and 3 make a form entry a Double, Date or Boolean, and 6 keeps the property out of every
// selection made by ShopData.
struct PropSpec {
    const char16_t* name;
    const char16_t* field;
    int32_t dataType;
    const char16_t* chinese;
    const char16_t* english;
};

pw::Ref<ShopClass> makeClass(const pw::Ref<ShopLib>& lib, const QString& name, const QString& tableInDB,
                             std::initializer_list<PropSpec> specs)
{
    keelbase::Lib core;
    auto cls = pw::makeRef<ShopClass>(pw::Ref<pw::ILib>(lib), name, tableInDB);
    pw::Ref<keelbase::qoProps> props = core.NewqoProps(pw::Variant(pw::Ref<pw::IClass>(cls)));
    for (const PropSpec& s : specs) {
        auto caption = core.NewqoCaption(pw::Variant(QString::fromUtf16(s.chinese)), pw::Variant(QString()),
                                         pw::Variant(QString::fromUtf16(s.english)));
        props->Add(core.NewqoProp(QString::fromUtf16(s.name), pw::Variant(QString::fromUtf16(s.field)),
                                  pw::Variant(caption), pw::Variant::missing(), pw::Variant(s.dataType)));
    }
    // Has to be set before the first NewInstance: ShopData takes the list from the host and sizes
    // its values by it.
    cls->host()->props_ = props;
    return cls;
}
}  // namespace

namespace {
// The table of that index in the library's table list.
pw::Ref<keelbase::qoTable> shopTableAt(const pw::Ref<pw::ILib>& lib, const pw::Variant& tableIndex)
{
    auto tablesHost = pw::refCast<pw::ITablesHost>(lib ? lib->Host() : nullptr);
    pw::Ref<keelbase::qoTables> tables = tablesHost ? tablesHost->AllTables() : nullptr;
    if (!tables || !tableIndex.isNumber()) return {};
    for (int32_t i = 0; i < tables->Count(); ++i) {
        pw::Variant at(i);
        pw::Ref<keelbase::qoTable> table = tables->Item(at);
        // Matches the table's own Index, which need not equal its position i in the list.
        if (table && table->Index() == tableIndex.toLong()) return table;
    }
    return {};
}

bool givenQueryValue(const pw::Variant& v) { return !v.isMissing() && !v.isEmpty() && !v.isNull(); }

// "AND" or "OR" as the text's first word: a condition list's own relation.
bool startsWithRelation(const QString& text)
{
    // The word must be followed by a space character, so a condition on a column such as ORDERID
    // is not taken for one that begins with OR.
    const QString t = text.trimmed();
    for (const QString& word : {QStringLiteral("AND"), QStringLiteral("OR")})
        if (t.startsWith(word, Qt::CaseInsensitive) && t.size() > word.size() && t[word.size()].isSpace()) return true;
    return false;
}

// Column name under a view prefix: view "o" or "o_" with Price both give "o_Price", and an empty
// view gives plain "Price".
QString shopColumnOf(const QString& view, const QString& name)
{
    if (view.isEmpty()) return name;
    return view + (view.endsWith(u'_') ? QString() : QStringLiteral("_")) + name;
}
}  // namespace

pw::Ref<pw::Object> ShopHost::NewListValueSeed(int32_t lProp, int32_t lSetting, const QString& sViewName)
{
    keelbase::Lib core;
    pw::Ref<keelbase::qoProp> prop = props_->Item(pw::Variant(lProp));
    return core.NewListValueSeed(pw::Variant(prop), lSetting, pw::Variant(sViewName));
}

// Returns an empty text when the request is refused: unknown table, a name that fails the check,
// no columns, or a condition or sort that cannot be written. With TopN 5, PERCENT and the clause
// text Price > 10 on Orders, the result is SELECT TOP 5 PERCENT, the columns, then FROM T_Orders
// WHERE 1 = 1 AND (Price > 10).
QString ShopHost::GetSelectSQL(bool DISTINCT, pw::Variant& TopN, bool PERCENT, int32_t lProps, const pw::Variant&,
                               pw::Variant& vCondition, const pw::Variant&, pw::Variant& vSort,
                               const QString& sViewName, pw::Variant& tableIndex)
{
    if (onSelect_) onSelect_();
    keelbase::Lib core;
    // The library is held weakly; once it is gone the lock gives null, no table is found and the
    // text stays empty.
    pw::Ref<keelbase::qoTable> table = shopTableAt(lib_.lock(), tableIndex);
    // Every name that enters the text passes the one name check.
    if (!table || !keelbase::modFuncs::IsSqlName(table->NameInDB())) return {};
    if (!sViewName.isEmpty() && !keelbase::modFuncs::IsSqlName(sViewName)) return {};
    QString columns;
    try {
        columns = props_->GetSelList(pw::Variant(lProps), pw::Variant(sViewName));
    } catch (const pw::Error&) {
        return {};
    }
    if (columns.isEmpty()) return {};
    QString text = QStringLiteral("SELECT ");
    if (DISTINCT) text += QStringLiteral("DISTINCT ");
    // A TopN that is zero, negative or not a number adds no TOP, so the row count is not limited.
    if (TopN.isNumber() && TopN.toDouble() > 0)
        text += QStringLiteral("TOP %1 ").arg(TopN.toLong()) + (PERCENT ? QStringLiteral("PERCENT ") : QString());
    text += columns + QStringLiteral(" FROM ") + table->NameInDB();
    pw::Variant none = pw::Variant::missing();
    if (givenQueryValue(vCondition)) {
        pw::Ref<keelbase::Clause> where = core.Condition()->ToClause(vCondition, pw::qoUseForDB);
        // A condition that cannot be written asks for no rows, never all.
        if (!where || where->IsError(none)) return {};
        const QString condition = where->UseForDB();
        // The constant 1 = 1 gives a condition that brings its own AND or OR something to attach
        // to; other conditions are bracketed and joined with AND. A blank clause adds no WHERE at
        // all.
        if (!condition.trimmed().isEmpty())
            text += QStringLiteral(" WHERE 1 = 1") +
                    (startsWithRelation(condition) ? condition : QStringLiteral(" AND (") + condition + u')');
    }
    if (givenQueryValue(vSort)) {
        pw::Ref<keelbase::Clause> order = core.Sort()->ToClause(vSort, pw::qoUseForDB);
        if (!order || order->IsError(none)) return {};
        if (!order->UseForDB().trimmed().isEmpty()) text += QStringLiteral(" ORDER BY ") + order->UseForDB();
    }
    return text;
}

pw::Variant ShopHost::ReadDataFromRs(const pw::Ref<pw::IData>& oData, const pw::Ref<pw::Object>& rs, int32_t lProps,
                                     const QString& sViewName, int32_t, int32_t)
{
    // The hook runs before the null check, so it is called even when the call then raises.
    if (onReadData_) onReadData_();
    if (!oData) pw::raise(pw::err::kObjectNotSet);
    // Position 0 leaves the recordset on its current row; moving between rows is up to the caller.
    return pw::Variant(oData->ReadFromRs(rs, lProps, sViewName, 0, false));
}

// ---------------------------------------------------------------- ShopData

ShopData::ShopData(const pw::Ref<ShopClass>& cls) : class_(cls), props_(cls->host()->Props())
{
    // One slot per property, those of type 6 included, so slot and list position agree. Loops over
    // selected() index the slots without a range check, so the property list must not grow while a
    // record lives.
    values_.resize(size_t(props_->Count()));
}

// Pairs each chosen property with its slot in values_. lProps is a bit mask over property IDs, and
// 0 chooses all: with 5, a property whose ID is 4 is taken (5 & 4 = 4) and one whose ID is 2 is
// not.
std::vector<std::pair<int32_t, pw::Ref<keelbase::qoProp>>> ShopData::selected(int32_t lProps) const
{
    std::vector<std::pair<int32_t, pw::Ref<keelbase::qoProp>>> out;
    for (int32_t i = 0; i < props_->Count(); ++i) {
        pw::Ref<keelbase::qoProp> prop = props_->Item(pw::Variant(i), keelbase::qoPropsViaPosition);
        if (!prop || prop->DataType() == 6) continue;
        if (lProps != 0 && (lProps & prop->ID()) == 0) continue;
        out.emplace_back(i, prop);
    }
    return out;
}

// An unknown property gives an empty variant; LetValue ignores one in the same quiet way.
pw::Variant ShopData::GetValue(int32_t lProp)
{
    const int32_t at = props_->IndexOf(pw::Variant(lProp));
    return at >= 0 && size_t(at) < values_.size() ? values_[size_t(at)] : pw::Variant();
}

void ShopData::LetValue(int32_t lProp, const pw::Variant& Newval)
{
    const int32_t at = props_->IndexOf(pw::Variant(lProp));
    if (at >= 0 && size_t(at) < values_.size()) values_[size_t(at)] = Newval;
}

// The array follows the order of the property list, whatever the order of the mask's bits, and
// leaves out properties of type 6.
pw::Variant ShopData::GetValues(int32_t lProps)
{
    std::vector<pw::Variant> out;
    for (const auto& [at, prop] : selected(lProps)) out.push_back(values_[size_t(at)]);
    return pw::Variant(pw::Array::fromList(out));
}

bool ShopData::ReadFromRs(const pw::Ref<pw::Object>& Rs, int32_t lProps, const QString& sViewName, int32_t lAbsPos,
                          bool)
{
    // The call-out may drop the caller's last references: keep what is used.
    const pw::Ref<pw::Object> hold(static_cast<pw::IData*>(this));
    const pw::Ref<pw::data::Recordset> rs = pw::refCast<pw::data::Recordset>(Rs);
    if (pw::Ref<ShopClass> cls = class_.lock(); cls && cls->onReadFromRs_) cls->onReadFromRs_();
    if (!rs) return false;
    if (lAbsPos > 0) rs->SetAbsolutePosition(lAbsPos);
    for (const auto& [at, prop] : selected(lProps)) {
        // The lookup uses Name, not the field: Customer's UserName has to arrive as Name, or as
        // c_Name under view c. A column that is absent leaves the old value in place.
        const int column = rs->fieldIndex(shopColumnOf(sViewName, prop->Name()));
        if (column >= 0) values_[size_t(at)] = rs->value(column);
    }
    return true;
}

bool ShopData::WriteToRs(const pw::Ref<pw::Object>& Rs, int32_t lProps, const QString& sViewName, int32_t lAbsPos,
                         bool)
{
    const pw::Ref<pw::data::Recordset> rs = pw::refCast<pw::data::Recordset>(Rs);
    if (!rs) return false;
    if (lAbsPos > 0) rs->SetAbsolutePosition(lAbsPos);
    for (const auto& [at, prop] : selected(lProps)) {
        const int column = rs->fieldIndex(shopColumnOf(sViewName, prop->Name()));
        if (column >= 0) rs->setValue(column, values_[size_t(at)]);
    }
    // Runs once, after all the fields are set, so the row is handed over as a whole.
    rs->Update();
    return true;
}

// Pairs value slots with the form's controls for this view. names and positions are read as
// parallel arrays; names compare without regard to case, the first match wins, and a property with
// no control is left out.
std::vector<std::pair<int32_t, pw::Ref<keelbase::qoControl>>>
ShopData::wrappersOn(const pw::Ref<pw::Object>& frm, int32_t lProps, const QString& sViewName) const
{
    std::vector<std::pair<int32_t, pw::Ref<keelbase::qoControl>>> out;
    const auto form = pw::refCast<keelbase::qoForm>(frm);
    if (!form || form->Controls()->Count() == 0) return out;
    const pw::Ref<keelbase::qoControls> controls = form->Controls();
    pw::Variant names, positions;
    controls->GetCtlsInfo(sViewName, names, positions);
    if (!names.isArray() || !names.array().isSized()) return out;
    for (const auto& [at, prop] : selected(lProps))
        for (int64_t i = 0; i < names.array().size(); ++i)
            if (names.array().at(i).toString().compare(prop->Name(), Qt::CaseInsensitive) == 0) {
                out.emplace_back(at, controls->Item(positions.array().at(i)));
                break;
            }
    return out;
}

bool ShopData::WriteToQoForm(const pw::Ref<pw::Object>& frm, int32_t lProps, const QString& sViewName)
{
    // wrappersOn gives an empty list both for a non-form and for a form with no matching control;
    // this test tells them apart, and only the non-form returns false.
    if (!pw::refCast<keelbase::qoForm>(frm)) return false;
    for (const auto& [at, wrapper] : wrappersOn(frm, lProps, sViewName)) {
        const pw::Variant& v = values_[size_t(at)];
        // Null is shown as blank text; ReadFromQoForm turns blank back into Null for kinds other
        // than String.
        wrapper->LetValue(v.isNull() ? pw::Variant(QString()) : v);
    }
    return true;
}

// Works in two passes: every entry is converted into read first, and values_ changes only when all
// have succeeded. One entry that cannot be converted returns false and leaves the whole record as
// it was.
bool ShopData::ReadFromQoForm(const pw::Ref<pw::Object>& frm, int32_t lProps, const QString& sViewName)
{
    if (!pw::refCast<keelbase::qoForm>(frm)) return false;
    std::vector<std::pair<int32_t, pw::Variant>> read;
    for (const auto& [at, wrapper] : wrappersOn(frm, lProps, sViewName)) {
        const pw::Variant text = wrapper->Value();
        const pw::Variant& now = values_[size_t(at)];
        const int32_t dataType = props_->Item(pw::Variant(at), keelbase::qoPropsViaPosition)->DataType();
        // The kind the value has now, else the property's own.
        uint16_t kind = now.isEmpty() || now.isNull() ? uint16_t(pw::vt::String) : now.type();
        if (now.isEmpty() || now.isNull()) {
            if (dataType == 1) kind = pw::vt::Double;
            if (dataType == 2) kind = pw::vt::Date;
            if (dataType == 3) kind = pw::vt::Boolean;
        }
        if (kind != pw::vt::String && text.isString() && text.toString().trimmed().isEmpty()) {
            read.emplace_back(at, pw::Variant::null());
            continue;
        }
        try {
            read.emplace_back(at, text.changeType(kind));
        } catch (const pw::Error&) {
            return false;
        }
    }
    for (auto& [at, value] : read) values_[size_t(at)] = std::move(value);
    return true;
}

pw::Ref<pw::Object> ShopData::GetUpdateSeed(int32_t lProps, const QString&)
{
    keelbase::Lib core;
    pw::Ref<keelbase::UpdateSeed> update = core.NewUpdateSeed();
    for (const auto& [at, prop] : selected(lProps)) {
        // The key is not changed by an update.
        if (at == 0) continue;
        // The update names the column by DataSource, whereas recordsets and forms go by Name.
        update->Append(prop->DataSource(), prop->DataType(), values_[size_t(at)]);
    }
    return update;
}

// Instances share the class's property list, but each has its own values.
pw::Ref<pw::Object> ShopClass::NewInstance()
{
    return pw::makeRef<ShopData>(pw::Ref<ShopClass>(this));
}

ShopClass::ShopClass(const pw::Ref<pw::ILib>& lib, QString name, QString tableInDB)
    : lib_(lib), name_(std::move(name)), host_(pw::makeRef<ShopHost>())
{
    host_->tableInDB_ = std::move(tableInDB);
    // The library owns the classes and each class owns its host, so a counted reference back from
    // here would close a cycle and keep them all alive.
    host_->lib_ = lib;
}

// Ignores case; gives null when no class has the name.
pw::Ref<pw::IClass> ShopClasses::Item(const QString& className)
{
    for (const auto& cls : classes_)
        if (cls->Name().compare(className, Qt::CaseInsensitive) == 0) return cls;
    return {};
}

// The library comes first because classes and the table list are built with a reference to it. The
// result is neither registered nor connected to a database yet.
pw::Ref<ShopLib> makeShop()
{
    keelbase::Lib core;
    auto lib = pw::makeRef<ShopLib>();
    lib->classes_ = pw::makeRef<ShopClasses>();
    // The key property has to stand first in each list, since GetUpdateSeed skips position 0.
    // Orders here has type 6 and no field, so it is never read, written or put on a form.
    lib->classes_->classes_.push_back(makeClass(lib, QStringLiteral("Customer"), QStringLiteral("T_Customer"),
                                                {{u"ID", u"ID", 1, u"编号", u"ID"},
                                                 {u"Name", u"UserName", 0, u"姓名", u"Name"},
                                                 {u"Orders", u"", 6, u"订单", u"Orders"}}));
    lib->classes_->classes_.push_back(makeClass(lib, QStringLiteral("Orders"), QStringLiteral("T_Orders"),
                                                {{u"OrderID", u"OrderID", 1, u"订单号", u"Order"},
                                                 {u"CustID", u"CustID", 1, u"客户", u"Customer"},
                                                 {u"Price", u"Price", 1, u"金额", u"Price"},
                                                 {u"OrderDate", u"OrderDate", 2, u"日期", u"Date"},
                                                 {u"Note", u"Note", 0, u"备注", u"Note"}}));
    lib->tables_ = core.NewqoTables(pw::Variant(pw::Ref<pw::ILib>(lib)));
    lib->tables_->Add(
        core.NewqoTable(pw::Variant(QStringLiteral("Customer")), pw::Variant(QStringLiteral("T_Customer"))));
    lib->tables_->Add(core.NewqoTable(pw::Variant(QStringLiteral("Orders")), pw::Variant(QStringLiteral("T_Orders"))));
    return lib;
}

// Gives the same database to the tables present now; one added later needs another call. shop must
// not be null.
void useDatabase(const pw::Ref<ShopLib>& shop, const pw::Ref<pw::IDataBase>& db)
{
    pw::Ref<keelbase::qoTables> tables = shop->AllTables();
    for (int32_t i = 0; i < tables->Count(); ++i) {
        pw::Variant at(i);
        tables->Item(at)->SetDataBase(db);
    }
}

// Each call builds and adds a new library, and returns that same one so the caller can pass it to
// useDatabase.
pw::Ref<ShopLib> registerShop()
{
    pw::Ref<ShopLib> lib = makeShop();
    keelbase::Lib().Libs()->Add(lib);
    return lib;
}

}  // namespace shopdemo
