/*
 * Builds the sample database from SQL scripts, and prints its contents twice: from plain record
 * sets, then through data objects. createShopDatabase works on an engine directly and needs no
 * Shop library, while printShopDatabase expects the tables to be there already. The printing keeps
 * a fixed order: the Shop tables get the database, the shaped customers and filtered orders are
 * printed, some notes are changed, and only then does printShopObjects query again, so its lines
 * show the changed notes. The first step that fails ends the run and leaves its reason in error.
 */
#include "ShopDatabase.h"

#include "keelbase/core/Lib.h"
#include "keelbase/data/database/Statements.h"
#include "keelbase/data/query/ADOShape.h"
#include "keelbase/data/query/Condition.h"
#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/Sort.h"
#include "keelbase/data/query/UpdateSeed.h"
#include "keelbase/data/results/Datas.h"
#include "keelbase/data/results/GetterSeed.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/modFuncs.h"
#include "platform/data/Engine.h"
#include "platform/data/Recordset.h"
#include "platform/data/SqlTokens.h"

#include <QFile>

namespace shopdemo {

namespace {

// Orders' property identifiers.
constexpr int32_t kOrderIdProp = 1, kOrderPriceProp = 4, kOrderDateProp = 8, kOrderNoteProp = 16;

// The statements of a script of our own, split at ";" outside literals and
// comments; pieces of blanks and comments only are dropped.
QStringList statementsOf(const QString& script)
{
    // current gathers the text of one piece, and hasWords tells whether the piece held more than
    // blanks and comments. For "CREATE TABLE a (x); ; -- end" the first piece is kept, the second
    // is one blank and the third a blank and a comment, so a single statement comes out.
    QStringList out;
    QString current;
    bool hasWords = false;
    for (const pw::sql::Token& t : pw::sql::tokenize(script).items) {
        // Only a semicolon that is a token of its own ends a piece. One inside a literal is part
        // of the literal's token, so 'a;b' stays whole.
        if (t.kind == pw::sql::TokenKind::Punct && t.text == u";") {
            if (hasWords) out << current.trimmed();
            current.clear();
            hasWords = false;
            continue;
        }
        // Skipped before hasWords is touched, so a comment neither reaches the database nor makes
        // an otherwise blank piece count as a statement.
        if (t.kind == pw::sql::TokenKind::LineComment || t.kind == pw::sql::TokenKind::BlockComment) continue;
        hasWords = hasWords || t.kind != pw::sql::TokenKind::Blank;
        current += t.text;
    }
    // The last statement of a script needs no closing semicolon; it is picked up here.
    if (hasWords) out << current.trimmed();
    return out;
}

pw::Ref<keelbase::qoProp> propOf(const pw::Ref<ShopClass>& cls, const char* name)
{
    // The lookup goes by name as the key, so callers do not depend on a property's position in the
    // list.
    return cls->host()->Props()->Item(pw::Variant(QString::fromUtf8(name)), keelbase::qoPropsViaKey);
}

pw::Ref<pw::data::Recordset> rowsOf(const pw::Ref<keelbase::DBOperation>& op)
{
    // For an operation that has already succeeded and whose statement returns rows: the value is
    // taken as an object straight away.
    return pw::refCast<pw::data::Recordset>(op->Result()->Value().toObject());
}

// Runs one statement; false with the database's text when it fails.
bool runShopStatement(const pw::Ref<pw::IDataBase>& db, const pw::Ref<keelbase::DBOperation>& op, QString* error)
{
    if (db->Execute(op)) return true;
    *error = op->Result()->ErrorInfo()->Description();
    // A failure may carry no database text. The statement is reported instead, so that a false
    // answer comes with a reason.
    if (error->isEmpty()) *error = QStringLiteral("the statement was not run: ") + op->GetSQL()->Text();
    return false;
}

// Null prints as "-" while an empty text prints as nothing, which keeps the two apart in the
// output.
QString cellText(const pw::Variant& value) { return value.isNull() ? QStringLiteral("-") : value.toString(); }

// One order: id, date, price and note, from a record set of the orders'
// select list.
QString orderLine(pw::data::Recordset& orders)
{
    // The cells stand in the same order as in orderObjectLine, so lines from the record sets and
    // from the objects can be compared directly.
    QStringList cells;
    for (const char* field : {"OrderID", "OrderDate", "Price", "Note"})
        cells << cellText(orders.value(orders.fieldIndex(QString::fromUtf8(field))));
    return cells.join(u'\t');
}

// One order object: id, date, price and note.
QString orderObjectLine(const pw::Ref<pw::IData>& order)
{
    QStringList cells;
    // Listed in print order, not by number: 1, 8, 4, 16 gives id, date, price, note.
    for (int32_t prop : {kOrderIdProp, kOrderDateProp, kOrderPriceProp, kOrderNoteProp})
        cells << cellText(order->GetValue(prop));
    return cells.join(u'\t');
}

pw::Ref<keelbase::qoTable> tableOf(const pw::Ref<ShopLib>& shop, const char* name)
{
    pw::Variant key(QString::fromUtf8(name));
    return shop->AllTables()->Item(key);
}

pw::Variant classValue(const pw::Ref<ShopClass>& cls) { return pw::Variant(pw::Ref<pw::IClass>(cls)); }

// The same through the data objects: customers with their orders as one
// query tree, orders as a result set filtered and sorted, and the distinct
// notes of the orders.
bool printShopObjects(QTextStream& out, const pw::Ref<ShopLib>& shop, QString* error)
{
    keelbase::Lib lib;
    // Classes are taken by position, so this relies on Customer standing first and Orders second
    // in classes_.
    pw::Ref<ShopClass> customer = shop->shopClasses()->classes_[0];
    pw::Ref<ShopClass> orders = shop->shopClasses()->classes_[1];
    const pw::Variant none = pw::Variant::missing();

    // Made without a source. The seed below gets this set, and GetIt fills it, which is why the
    // rows are later read from customers and not from the tree.
    pw::Ref<keelbase::Datas> customers = lib.NewDatas(classValue(customer), pw::Variant(), pw::Variant("ID"));
    pw::Variant byId(lib.NewSortEx(pw::Variant(propOf(customer, "ID"))));
    pw::Ref<keelbase::GetterSeed> tree = lib.NewGetterSeed(classValue(customer), pw::Variant(pw::Ref<pw::Object>(customers)),
                                                           pw::Variant(0), none, byId, none,
                                                           pw::Variant(pw::Ref<pw::Object>(tableOf(shop, "Customer"))));
    pw::Variant byOrderId(lib.NewSortEx(pw::Variant(propOf(orders, "OrderID"))));
    // The first name is the parent's field and the second the child's: an order belongs to the
    // customer whose ID equals its CustID.
    tree->AppendChild(pw::Variant("ID"), pw::Variant("CustID"),
                      lib.NewGetterSeed(classValue(orders), none, pw::Variant(0), none, byOrderId, none,
                                        pw::Variant(pw::Ref<pw::Object>(tableOf(shop, "Orders")))));
    // Nothing is read from customers before this has succeeded. LastError can be null even after a
    // failure, hence the fixed text.
    if (!tree->GetIt()) {
        *error = tree->LastError() ? tree->LastError()->Description() : QStringLiteral("the query tree failed");
        return false;
    }
    // Every customer's orders are the chapter "Rs0" of its row.
    out << "Objects\n  customers with their orders, one query tree:\n";
    pw::Ref<pw::data::Recordset> rows = customers->fDataSource();
    for (rows->MoveFirst(); !rows->IsEOF(); rows->MoveNext()) {
        // Record-set positions count from 1 and the items of the set from 0, so the row at
        // position 1 is item 0. The object and the chapter read below therefore belong to the same
        // customer.
        pw::Ref<pw::IData> one = customers->Item(pw::Variant(rows->AbsolutePosition() - 1));
        out << "    " << cellText(one->GetValue(1)) << "\t" << cellText(one->GetValue(2)) << "\n";
        pw::Variant chapter = rows->value(rows->fieldIndex(QStringLiteral("Rs0")));
        // The chapter is itself a record set, so it can be the source of a set of Orders objects,
        // keyed by OrderID.
        pw::Ref<keelbase::Datas> its = lib.NewDatas(classValue(orders), chapter, pw::Variant("OrderID"));
        if (its->Count() == 0) out << "      (no orders)\n";
        for (const pw::Variant& order : pw::each(its->GetEnumerator()))
            out << "      " << orderObjectLine(pw::refCast<pw::IData>(order.toObject())) << "\n";
    }

    // Orders of 5 or more, dearest first, as objects of a result set.
    pw::Ref<keelbase::DBOperation> orderRows = lib.NewDBOperation(pw::Variant(
        QStringLiteral("SELECT ") + orders->host()->Props()->GetSelList(pw::Variant(0)) + QStringLiteral(" FROM ") +
        orders->host()->tableInDB_ + QStringLiteral(" ORDER BY OrderID")));
    // The database comes from the Orders table, so useDatabase must have run before this function.
    if (!runShopStatement(tableOf(shop, "Orders")->DataBase(), orderRows, error)) return false;
    // The property identifiers are single bits, so a sum selects several: 31 = 1 + 2 + 4 + 8 + 16
    // names OrderID, CustID, Price, OrderDate and Note.
    pw::Ref<keelbase::Datas> set =
        lib.NewDatas(classValue(orders), orderRows->Result()->Value(), pw::Variant("OrderID"), pw::Variant(31));
    pw::Ref<keelbase::ConditionClause> where = lib.NewConditionClause();
    pw::Variant atLeast5(lib.NewConditionEx(pw::Variant(propOf(orders, "Price")), 2, pw::Variant(int32_t(5))));
    where->Append(atLeast5);
    // Taken while the set has no filter yet, so the notes of orders under 5 are listed too. Null
    // notes are left out and repeated ones appear once.
    const pw::Variant allNotes = set->ListValue(kOrderNoteProp, keelbase::modFuncs::kListSkipNull |
                                                                    keelbase::modFuncs::kListDistinct);
    set->LetFilter(pw::Variant(pw::Ref<pw::Object>(where)));
    set->LetSort(pw::Variant(lib.NewSortEx(pw::Variant(propOf(orders, "Price")), 2)));
    out << "  orders of 5 or more, dearest first, " << set->Count() << " objects:\n";
    for (const pw::Variant& order : pw::each(set->GetEnumerator()))
        out << "    " << orderObjectLine(pw::refCast<pw::IData>(order.toObject())) << "\n";
    QStringList notes;
    for (const pw::Variant& note : allNotes.array().items()) notes << note.toString();
    out << "  distinct notes: " << notes.join(u'|') << "\n";
    return true;
}

}  // namespace

// Statements run one at a time and no transaction is begun here, so those before a failing one are
// not undone. A SQLite file is replaced before any script is opened, so its old contents are gone
// even when a script cannot be read.
bool createShopDatabase(const pw::data::EngineConfig& config, const QStringList& sqlFiles, QString* error)
{
    if (config.engine == pw::data::EngineKind::SQLite) {
        // An empty file is an empty database; the engine opens only files
        // that exist.
        QFile::remove(config.dataSource);
        // Lives only in this block: its destructor closes the file before the engine opens the
        // same path.
        QFile file(config.dataSource);
        if (!file.open(QIODevice::WriteOnly)) {
            *error = file.errorString();
            return false;
        }
    }
    std::unique_ptr<pw::data::Engine> engine = pw::data::makeEngine(config.engine);
    if (!engine->open(config, error)) return false;
    for (const QString& path : sqlFiles) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = path + QStringLiteral(": ") + file.errorString();
            return false;
        }
        // Each file is read whole as UTF-8 and split before its first statement runs. Files run in
        // the order given, so a schema has to come before the rows that need it.
        for (const QString& statement : statementsOf(QString::fromUtf8(file.readAll()))) {
            pw::data::StatementResult r = engine->run(statement);
            if (!r.succeeded) {
                *error = r.errorText;
                return false;
            }
        }
    }
    engine->close();
    return true;
}

bool printShopDatabase(QTextStream& out, const pw::Ref<ShopLib>& shop, const pw::Ref<pw::IDataBase>& db, QString* error)
{
    keelbase::Lib lib;
    // Has to come before printShopObjects, which takes the database from the Shop tables and is
    // not handed db.
    useDatabase(shop, db);
    pw::Ref<ShopClass> customer = shop->shopClasses()->classes_[0];
    pw::Ref<ShopClass> orders = shop->shopClasses()->classes_[1];
    const pw::Variant all(0);
    // The columns come from the class's property list, with 0 for all of them, and the prints
    // below look them up by name.
    const QString customerSelect = QStringLiteral("SELECT ") + customer->host()->Props()->GetSelList(all) +
                                   QStringLiteral(" FROM ") + customer->host()->tableInDB_;
    const QString orderSelect = QStringLiteral("SELECT ") + orders->host()->Props()->GetSelList(all) +
                                QStringLiteral(" FROM ") + orders->host()->tableInDB_;

    // Customers with their orders: one data-shape command.
    pw::Ref<keelbase::ADOShape> shape = lib.NewADOShape(customerSelect + QStringLiteral(" ORDER BY ID"));
    // Joins orders to customers on ID = CustID. The last argument names the chapter field, by
    // which the loop below finds each customer's orders.
    shape->AppendChild(orderSelect + QStringLiteral(" ORDER BY OrderID"), QStringLiteral("ID"), QStringLiteral("CustID"),
                       QStringLiteral("Orders"));
    pw::Ref<keelbase::DBOperation> tree = lib.NewDBOperation(pw::Variant(shape->ToClause()));
    if (!runShopStatement(db, tree, error)) return false;
    pw::Ref<pw::data::Recordset> customers = rowsOf(tree);
    out << "Database\n  customers with their orders:\n";
    for (customers->MoveFirst(); !customers->IsEOF(); customers->MoveNext()) {
        out << "    " << cellText(customers->value(customers->fieldIndex(QStringLiteral("ID")))) << "\t"
            << cellText(customers->value(customers->fieldIndex(QStringLiteral("Name")))) << "\n";
        // The field's value is a record set of its own, holding just this customer's orders and
        // moved through independently of the outer rows.
        auto chapter =
            pw::refCast<pw::data::Recordset>(customers->value(customers->fieldIndex(QStringLiteral("Orders"))).toObject());
        if (chapter->RecordCount() == 0) out << "      (no orders)\n";
        for (chapter->MoveFirst(); !chapter->IsEOF(); chapter->MoveNext()) out << "      " << orderLine(*chapter) << "\n";
    }

    // Orders of 5 or more, dearest first: the query objects' record-set
    // texts applied to the rows read once.
    pw::Ref<keelbase::DBOperation> orderRows = lib.NewDBOperation(pw::Variant(orderSelect));
    if (!runShopStatement(db, orderRows, error)) return false;
    pw::Ref<pw::data::Recordset> rows = rowsOf(orderRows);
    pw::Ref<keelbase::ConditionClause> where = lib.NewConditionClause();
    pw::Variant priceAtLeast5(lib.NewConditionEx(pw::Variant(propOf(orders, "Price")), 2, pw::Variant(int32_t(5))));
    where->Append(priceAtLeast5);
    pw::Ref<keelbase::SortClause> sort = lib.NewSortClause();
    pw::Variant dearestFirst(lib.NewSortEx(pw::Variant(propOf(orders, "Price")), 2));
    sort->Append(dearestFirst);
    // UseForRs gives the texts for a record set, whereas the update below asks UseForDB for the
    // text that goes into SQL. Both are kept in variables because they are applied and also
    // printed.
    const QString filter = where->ToClause(1)->UseForRs(), order = sort->ToClause(1)->UseForRs();
    rows->SetFilter(filter);
    rows->SetSort(order);
    out << "  orders, filter \"" << filter << "\", sort \"" << order << "\":\n";
    for (rows->MoveFirst(); !rows->IsEOF(); rows->MoveNext()) out << "    " << orderLine(*rows) << "\n";

    // An update through an update list and a condition.
    pw::Ref<keelbase::UpdateSeed> update = lib.NewUpdateSeed();
    // Note is the only field in the list, so the update leaves the other columns of the matching
    // rows alone.
    update->Append(QStringLiteral("Note"), 0, pw::Variant(QStringLiteral("checked")));
    pw::Ref<keelbase::ConditionClause> ofAnn = lib.NewConditionClause();
    pw::Variant ofCustomer1(lib.NewConditionEx(pw::Variant(propOf(orders, "CustID")), 0, pw::Variant(int32_t(1))));
    ofAnn->Append(ofCustomer1);
    // The condition text is made to follow another condition, so 1 = 1, which is true for every
    // row, gives it one to follow. Only the orders with CustID 1 are changed.
    pw::Ref<keelbase::DBOperation> change =
        lib.NewDBOperation(pw::Variant(QStringLiteral("UPDATE ") + orders->host()->tableInDB_ + update->ToUpdataClause() +
                                       QStringLiteral(" WHERE 1 = 1") + ofAnn->ToClause(2)->UseForDB()));
    if (!runShopStatement(db, change, error)) return false;
    out << "  update: " << change->Result()->RecordsAffected() << " rows\n";
    // Runs after the update on purpose of order: its queries read the database afresh, so customer
    // 1's orders now print with the note "checked".
    return printShopObjects(out, shop, error);
}

}  // namespace shopdemo
