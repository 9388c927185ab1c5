/*
 * Takes the first order through a whole edit on a form: load, show, change, read back, store and
 * load again. The text boxes are bound by name through a qoForm, while the customer list is a
 * separate wrapper whose key is copied to and from the order by hand. The order object sits in the
 * middle: the form fills it, and the UPDATE is built from it, not from the controls. Along the way
 * the form is saved as a PNG, and the order is printed before and after.
 */
#include "ShopForm.h"

#include "keelbase/core/Lib.h"
#include "keelbase/data/binding/ListWrappers.h"
#include "keelbase/data/binding/qoForm.h"
#include "keelbase/data/database/Statements.h"
#include "keelbase/data/query/UpdateSeed.h"
#include "keelbase/data/results/Datas.h"
#include "platform/controls/Form.h"
#include "platform/controls/Kinds.h"
#include "platform/data/Recordset.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>

namespace shopdemo {

namespace {

// Named because the customer is handled apart from the other properties: it goes through the combo
// box, not through the bound form.
constexpr int32_t kCustIdProp = 2;
// The prefix of the bound controls' names. With "_" and a property name it gives, for example,
// "vwOrder_Price".
const QString kView = QStringLiteral("vwOrder");

QString cellText(const pw::Variant& value) { return value.isNull() ? QStringLiteral("-") : value.toString(); }

// Runs a statement; its operation, or null with the reason in error.
pw::Ref<keelbase::DBOperation> run(const pw::Ref<pw::IDataBase>& db, const QString& sql, QString* error)
{
    // A null answer means that error is filled; when the database gives no text, the statement
    // stands in for it.
    keelbase::Lib lib;
    pw::Ref<keelbase::DBOperation> op = lib.NewDBOperation(pw::Variant(sql));
    if (db->Execute(op)) return op;
    *error = op->Result()->ErrorInfo()->Description();
    if (error->isEmpty()) *error = QStringLiteral("the statement was not run: ") + sql;
    return nullptr;
}

// The rows of a SELECT, or null with the reason in error.
pw::Ref<pw::data::Recordset> rowsOf(const pw::Ref<pw::IDataBase>& db, const QString& sql, QString* error)
{
    pw::Ref<keelbase::DBOperation> op = run(db, sql, error);
    if (!op) return nullptr;
    const pw::Variant rows = op->Result()->Value();
    // A statement can succeed without returning rows. Its value is then no record set, and that is
    // reported as an error too.
    auto rs = rows.isObject() ? pw::refCast<pw::data::Recordset>(rows.toObject()) : nullptr;
    if (!rs) *error = QStringLiteral("no rows from: ") + sql;
    return rs;
}

// The order's id, customer, date, price and note as the object holds them.
QString orderLine(const pw::Ref<pw::IData>& order)
{
    QStringList cells;
    // The identifiers follow the print order: 1 id, 2 customer, 8 date, 4 price, 16 note.
    for (int32_t prop : {1, kCustIdProp, 8, 4, 16}) cells << cellText(order->GetValue(prop));
    return cells.join(u'\t');
}

// A user types text into a box: select all, then one key press per character.
void typeInto(QWidget* box, const QString& text)
{
    // The first character replaces the selected text and the rest are added after it. An empty
    // text sends no character, so the old contents would stay, merely selected.
    box->setFocus();
    QKeyEvent selectAll(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier);
    QApplication::sendEvent(box, &selectAll);
    for (QChar c : text) {
        // The key code is 0 because the box inserts the event's text. sendEvent delivers at once
        // and does not take the event over, so a local one will do.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(box, &press);
    }
}

}  // namespace

bool runOrderForm(QTextStream& out, const pw::Ref<ShopLib>& shop, const pw::Ref<pw::IDataBase>& db,
                  const QString& pngPath, QString* error)
{
    keelbase::Lib lib;
    useDatabase(shop, db);
    pw::Ref<ShopClass> customer = shop->shopClasses()->classes_[0];
    pw::Ref<ShopClass> orders = shop->shopClasses()->classes_[1];
    const pw::Variant all(0);
    const QString orderSelect = QStringLiteral("SELECT ") + orders->host()->Props()->GetSelList(all) +
                                QStringLiteral(" FROM ") + orders->host()->tableInDB_;

    pw::Ref<pw::data::Recordset> orderRows = rowsOf(db, orderSelect + QStringLiteral(" ORDER BY OrderID"), error);
    // The customers are read only if the orders were, so the first failure's reason is kept and
    // the one check below covers both queries.
    pw::Ref<pw::data::Recordset> customerRows =
        orderRows ? rowsOf(db,
                           QStringLiteral("SELECT ") + customer->host()->Props()->GetSelList(all) +
                               QStringLiteral(" FROM ") + customer->host()->tableInDB_ + QStringLiteral(" ORDER BY ID"),
                           error)
                  : nullptr;
    if (!customerRows) return false;
    pw::Ref<keelbase::Datas> set = lib.NewDatas(pw::Variant(pw::Ref<pw::IClass>(orders)), pw::Variant(orderRows),
                                                pw::Variant("OrderID"));
    if (set->Count() == 0) {
        *error = QStringLiteral("there is no order");
        return false;
    }
    // The rows are sorted by OrderID, so item 0 is the order with the lowest number.
    pw::Ref<pw::IData> order = set->Item(pw::Variant(int32_t(0)));
    std::vector<pw::Variant> names, ids;
    for (customerRows->MoveFirst(); !customerRows->IsEOF(); customerRows->MoveNext()) {
        // Both lists grow together, so a customer's ID and name share one index. The combo box
        // below depends on that.
        ids.push_back(customerRows->value(customerRows->fieldIndex(QStringLiteral("ID"))));
        names.push_back(customerRows->value(customerRows->fieldIndex(QStringLiteral("Name"))));
    }

    // The form: labels, four text boxes named by the view and a drop-down
    // list of customers.
    auto form = pw::makeRef<pw::controls::Form>(QStringLiteral("frmOrder"));
    form->LetCaption(QStringLiteral("Order"));
    form->widget()->resize(360, 200);
    const char* const fields[] = {"OrderID", "Price", "OrderDate", "Note"};
    // The bound must match the number of names in fields. Rows are 32 apart: the boxes start at
    // 10, 42, 74 and 106, and the customer row below follows at 138.
    for (int i = 0; i < 4; ++i) {
        auto label = pw::refCast<pw::controls::Label>(
            form->Add(QStringLiteral("VB.Label"), QStringLiteral("lbl") + QString::fromUtf8(fields[i])));
        label->LetCaption(QString::fromUtf8(fields[i]));
        label->Move(12, 14 + 32 * i, pw::Variant(int32_t(90)), pw::Variant(int32_t(22)));
        // The name is what binds the box: the order finds its wrapper by view prefix and property
        // name, so a box named otherwise would be passed over.
        auto box = pw::refCast<pw::controls::TextBox>(
            form->Add(QStringLiteral("VB.TextBox"), kView + u'_' + QString::fromUtf8(fields[i])));
        box->Move(110, 10 + 32 * i, pw::Variant(int32_t(230)), pw::Variant(int32_t(24)));
    }
    auto label = pw::refCast<pw::controls::Label>(form->Add(QStringLiteral("VB.Label"), QStringLiteral("lblCustomer")));
    label->LetCaption(QStringLiteral("Customer"));
    label->Move(12, 142, pw::Variant(int32_t(90)), pw::Variant(int32_t(22)));
    // This name does not follow the view pattern, so writing to and reading from the form leave
    // CustID alone. It is set by hand in both directions below.
    auto combo = pw::refCast<pw::controls::ComboBox>(form->Add(QStringLiteral("VB.ComboBox"), QStringLiteral("cboCustomer")));
    combo->LetStyle(2);
    combo->Move(110, 138, pw::Variant(int32_t(230)), pw::Variant(int32_t(24)));
    // The names are what the list shows, the IDs are the keys behind them.
    pw::Ref<keelbase::qoComboBox> customers = lib.NewqoComboBoxEx(
        combo->hWnd(), pw::Variant(pw::Array::fromList(names)), pw::Variant(pw::Array::fromList(ids)));

    // The order into the form; the key is not to be changed.
    pw::Ref<keelbase::qoForm> bound = lib.NewqoForm(pw::Variant(pw::Ref<pw::Object>(form)));
    bound->Controls()->LockCtls(pw::Variant(kView + QStringLiteral("_OrderID")), true);
    if (!order->WriteToQoForm(bound, 0, kView)) {
        *error = QStringLiteral("the order was not written into the form");
        return false;
    }
    // Selects the order's present customer by key, since a position in the list says nothing about
    // the ID.
    customers->LetListIndex(customers->IndexOfKey(order->GetValue(kCustIdProp).toString()));
    out << "Form\n  order before: " << orderLine(order) << "\n";
    out << "  customer chosen by key " << customers->Key() << ": " << customers->Value() << "\n";
    out << "  fields:";
    for (const char* field : fields)
        out << " " << field << "="
            << bound->Controls()->Item(pw::Variant(kView + u'_' + QString::fromUtf8(field)))->Value().toString();
    out << "\n";
    form->Show();
    // Lets the pending show and layout events run, so that the picture has the form as displayed.
    QApplication::processEvents();
    if (!form->widget()->grab().save(pngPath, "PNG")) {
        *error = QStringLiteral("cannot write ") + pngPath;
        return false;
    }

    // A user types a new note and chooses the next customer.
    auto note = pw::refCast<pw::controls::TextBox>(form->Controls()->Item(pw::Variant(kView + QStringLiteral("_Note"))));
    typeInto(note->widget(), QStringLiteral("changed on the form"));
    // The remainder wraps round at the end: with three customers, index 2 gives (2 + 1) % 3 = 0.
    // With a single customer the choice stays as it was.
    customers->LetListIndex((customers->ListIndex() + 1) % customers->ListCount());
    QApplication::processEvents();

    if (!order->ReadFromQoForm(bound, 0, kView)) {
        *error = QStringLiteral("the form does not hold a valid order");
        return false;
    }
    // Completes the order before the update list is made from it; without this line the newly
    // chosen customer would not be stored.
    order->LetValue(kCustIdProp, pw::Variant(customers->Key().toInt()));
    out << "  chose customer by key " << customers->Key() << ": " << customers->Value() << "\n";

    // The changed row into the database, then read back as it holds it.
    pw::Ref<pw::Object> seed = order->GetUpdateSeed(0, QString());
    const QString id = order->GetValue(1).toString();
    // The id passes through an int, so the condition always ends in a plain number.
    const QString update = QStringLiteral("UPDATE ") + orders->host()->tableInDB_ +
                           pw::refCast<keelbase::UpdateSeed>(seed)->ToUpdataClause() +
                           QStringLiteral(" WHERE OrderID = ") + QString::number(id.toInt());
    if (!run(db, update, error)) return false;
    // Queries the row anew, so that the last line printed shows what the database holds and not
    // what the order object was given.
    pw::Ref<pw::data::Recordset> after =
        rowsOf(db, orderSelect + QStringLiteral(" WHERE OrderID = ") + QString::number(id.toInt()), error);
    if (!after) return false;
    pw::Ref<keelbase::Datas> stored =
        lib.NewDatas(pw::Variant(pw::Ref<pw::IClass>(orders)), pw::Variant(after), pw::Variant("OrderID"));
    if (stored->Count() != 1) {
        *error = QStringLiteral("the order is gone");
        return false;
    }
    out << "  order after: " << orderLine(stored->Item(pw::Variant(int32_t(0)))) << "\n";
    return true;
}

}  // namespace shopdemo
