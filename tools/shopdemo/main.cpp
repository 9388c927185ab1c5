// shopdemo [--lang 0..4] [--category 0|1] [database [--create]]: registers
// the sample data library Shop and prints each class with its property list
// (ProgID, field, data type, caption in the language given, the thread's by
// default), the caption, SELECT and GROUP BY lists of the whole class and of
// the view "V", and each table; then the texts of a sample query under the
// database category given (0 Access file, the default; 1 SQL Server), for
// the database and for a record-set filter. Every ProgID printed is looked
// up again; a miss ends with status 1.
//
// Given a database (--file FILE, a SQLite file, or --server S --catalog C
// --user U, a PostgreSQL server whose password is read from the environment
// variable PW_SHOP_PASSWORD, never from the command line), it then prints
// every customer with their orders, orders filtered and sorted, and an
// update's count; then the same through Shop's data objects: customers with
// their orders read by one select query tree, a result set of orders
// filtered and sorted, and the distinct notes. --create first makes the Shop
// tables and rows there (a file is made anew). --form OUT.png then writes
// the first order into an order form (on Qt's offscreen platform unless
// another is asked for), saves its picture, changes the note and the
// customer as a user would, reads the form back and updates the row.

#include "Shop.h"
#include "ShopDatabase.h"
#include "ShopForm.h"

#include "keelbase/core/Lib.h"
#include "keelbase/core/modFuncs.h"
#include "keelbase/data/metadata/qoPropStatic.h"
#include "keelbase/data/query/ADOShape.h"
#include "keelbase/data/query/ConditionClause.h"
#include "keelbase/data/query/SelectList.h"
#include "keelbase/data/query/Sort.h"
#include "keelbase/data/query/UpdateSeed.h"
#include "platform/Error.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <string_view>

namespace {
int usage()
{
    std::fputs("usage: shopdemo [--lang 0|1|2|3|4] [--category 0|1] [--file FILE | --server S --catalog C --user U] "
               "[--create] [--form OUT.png]\n",
               stderr);
    return 2;
}

// Prints the class's metadata; false when a ProgID is not found again.
bool printClass(QTextStream& out, const pw::Ref<shopdemo::ShopClass>& cls, const pw::Variant& lang)
{
    keelbase::Lib lib;
    pw::Ref<keelbase::qoProps> props = cls->host()->Props();
    bool allFound = true;
    out << cls->ToString() << "\n";
    for (int32_t i = 0; i < props->Count(); ++i) {
        pw::Ref<keelbase::qoProp> prop = props->Item(pw::Variant(i), keelbase::qoPropsViaPosition);
        const QString progId = prop->ProgID();
        const bool found = lib.qoProp()->GetProp(progId).get() == prop.get();
        allFound = allFound && found;
        out << "  " << progId << "\t" << prop->Name() << "\t" << prop->DataSource() << "\t" << prop->DataType() << "\t"
            << prop->Caption()->Value(lang) << (found ? "" : "\tNOT FOUND") << "\n";
    }
    const pw::Variant all(0), view(QStringLiteral("V"));
    out << "  captions: " << props->GetCaptionList(all, pw::Variant(false), pw::Variant(QStringLiteral("|")), lang)
        << "\n";
    out << "  select: " << props->GetSelList(all) << "\n";
    out << "  group by: " << props->GetGroupbyList(all) << "\n";
    out << "  select in view V: " << props->GetSelList(all, view) << "\n";
    out << "  group by in view V: " << props->GetGroupbyList(all, view) << "\n";
    return allFound;
}
pw::Ref<keelbase::qoProp> shopProp(const pw::Ref<shopdemo::ShopClass>& cls, const char* name)
{
    return cls->host()->Props()->Item(pw::Variant(QString::fromUtf8(name)), keelbase::qoPropsViaKey);
}

pw::Variant asValue(const pw::Ref<pw::Object>& o) { return pw::Variant(o); }

// The sample query: customers by name, identifiers and order dates, sorted;
// an order updated and inserted; customers with their orders as one
// data-shape command.
void printQuery(QTextStream& out, const pw::Ref<shopdemo::ShopLib>& shop)
{
    keelbase::Lib lib;
    pw::Ref<shopdemo::ShopClass> customer = shop->shopClasses()->classes_[0];
    pw::Ref<shopdemo::ShopClass> orders = shop->shopClasses()->classes_[1];
    out << "Query (category " << keelbase::modFuncs::DatabaseCategory() << ")\n";

    pw::Ref<keelbase::ConditionClause> where = lib.NewConditionClause();
    pw::Variant name = asValue(lib.NewConditionEx(asValue(shopProp(customer, "Name")), 0, QStringLiteral("O'Brien")));
    where->Append(name);
    pw::Variant ids =
        asValue(lib.NewConditionEx(asValue(shopProp(customer, "ID")), 6, pw::Variant(pw::Array::fromList({1, 2, 3}))));
    where->Append(ids, 1, 3);  // the filter's OR list needs its parentheses
    pw::Variant since =
        asValue(lib.NewConditionEx(asValue(shopProp(orders, "OrderDate")), 2, QStringLiteral("2008-1-1")));
    pw::Variant until =
        asValue(lib.NewConditionEx(asValue(shopProp(orders, "OrderDate")), 4, QStringLiteral("2009-1-1")));
    where->Append(since, 1, 1);
    where->Append(until, 1, 2);
    out << "  where: " << where->ToClause(2)->UseForDB() << "\n";
    out << "  filter: " << where->ToClause(1)->UseForRs() << "\n";

    pw::Ref<keelbase::SortClause> sort = lib.NewSortClause();
    pw::Variant byName = asValue(lib.NewSortEx(asValue(shopProp(customer, "Name")), 1));
    pw::Variant byId = asValue(lib.NewSortEx(asValue(shopProp(customer, "ID")), 2));
    sort->Append(byName);
    sort->Append(byId);
    out << "  order by: " << sort->ToClause(2)->UseForDB() << "\n";
    out << "  sort: " << sort->ToClause(1)->UseForRs() << "\n";

    pw::Ref<keelbase::UpdateSeed> update = lib.NewUpdateSeed();
    update->Append(QStringLiteral("Price"), 1, pw::Variant(QStringLiteral("42.50")));
    update->Append(QStringLiteral("Note"), 0, pw::Variant(QStringLiteral("O'Brien's order")));
    update->Append(QStringLiteral("OrderDate"), 2, pw::Variant(QStringLiteral("2008-1-2")));
    out << "  update T_Orders" << update->ToUpdataClause() << "\n";
    out << "  insert into T_Orders" << update->ToInsertClause() << "\n";

    // Names only, and prices with dates: the key columns are added.
    const pw::Variant names(2), pricesAndDates(12);
    QString customers =
        QStringLiteral("SELECT ") + customer->host()->Props()->GetSelList(names) + QStringLiteral(" FROM T_Customer");
    QString customerOrders = QStringLiteral("SELECT ") + orders->host()->Props()->GetSelList(pricesAndDates) +
                             QStringLiteral(" FROM T_Orders");
    keelbase::EnsureSelectColumn(customers, QStringLiteral("ID"));
    keelbase::EnsureSelectColumn(customerOrders, QStringLiteral("CustID"));
    pw::Ref<keelbase::ADOShape> shape = lib.NewADOShape(customers);
    shape->AppendChild(customerOrders, QStringLiteral("ID"), QStringLiteral("CustID"), QStringLiteral("Orders"));
    out << "  shape:\n" << shape->ToClause().replace(QStringLiteral("\r\n"), QStringLiteral("\n")) << "\n";
}
}  // namespace

int main(int argc, char** argv)
{
    // The order form needs widgets; it needs no display.
    bool wantsForm = false;
    for (int i = 1; i < argc; ++i) wantsForm = wantsForm || std::string_view(argv[i]) == "--form";
    if (wantsForm && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    std::unique_ptr<QCoreApplication> app =
        wantsForm ? std::make_unique<QApplication>(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QStringList args = QCoreApplication::arguments().mid(1);
    pw::Variant lang = pw::Variant::missing();
    int category = 0;
    QString file, server, catalog, user, formPicture;
    bool create = false;
    for (qsizetype i = 0; i < args.size();) {
        const QString option = args[i];
        if (option == QStringLiteral("--create")) {
            create = true;
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) return usage();
        const QString value = args[i + 1];
        i += 2;
        bool ok = false;
        const int number = value.toInt(&ok);
        if (option == QStringLiteral("--lang") && ok && number >= 0 && number <= 4)
            lang = pw::Variant(int32_t(number));
        else if (option == QStringLiteral("--category") && ok && (number == 0 || number == 1))
            category = number;
        else if (option == QStringLiteral("--file"))
            file = QFileInfo(value).absoluteFilePath();
        else if (option == QStringLiteral("--server"))
            server = value;
        else if (option == QStringLiteral("--catalog"))
            catalog = value;
        else if (option == QStringLiteral("--user"))
            user = value;
        else if (option == QStringLiteral("--form"))
            formPicture = QFileInfo(value).absoluteFilePath();
        else
            return usage();
    }
    const bool onServer = !server.isEmpty() || !catalog.isEmpty() || !user.isEmpty();
    if ((onServer && !file.isEmpty()) || (create && !onServer && file.isEmpty())) return usage();
    if (!formPicture.isEmpty() && !onServer && file.isEmpty()) return usage();
    const QString password = qEnvironmentVariable("PW_SHOP_PASSWORD");
    keelbase::modFuncs::LetDatabaseCategory(category);

    QTextStream out(stdout);
    try {
        pw::Ref<shopdemo::ShopLib> shop = shopdemo::registerShop();
        keelbase::Lib lib;
        bool allFound = true;
        for (const auto& cls : shop->shopClasses()->classes_) allFound = printClass(out, cls, lang) && allFound;
        out << "Tables\n";
        pw::Ref<keelbase::qoTables> tables = shop->AllTables();
        for (int32_t i = 0; i < tables->Count(); ++i) {
            pw::Variant at(i);
            pw::Ref<keelbase::qoTable> table = tables->Item(at);
            const bool found = lib.qoTable()->GetTable(table->ProgID()).get() == table.get();
            allFound = allFound && found;
            out << "  " << table->ProgID() << "\t" << table->NameInDB() << (found ? "" : "\tNOT FOUND") << "\n";
        }
        printQuery(out, shop);
        if (!file.isEmpty() || onServer) {
            QString error;
            if (create) {
                pw::data::EngineConfig config;
                config.engine = onServer ? pw::data::EngineKind::PostgreSQL : pw::data::EngineKind::SQLite;
                config.dataSource = onServer ? server : file;
                config.catalog = catalog;
                config.user = user;
                config.password = password;
                const QString dir = QString::fromUtf8(PW_SHOP_SQL_DIR);
                if (!shopdemo::createShopDatabase(config, {dir + "/shop-schema.sql", dir + "/shop-rows.sql"}, &error)) {
                    out.flush();
                    std::fprintf(stderr, "shopdemo: cannot make the database: %s\n", error.toUtf8().constData());
                    return 1;
                }
            }
            pw::Ref<pw::IDataBase> db = onServer ? lib.NewSQLServer2000(QStringLiteral("shop"), server, catalog, user, password)
                                                 : lib.NewAccess(QStringLiteral("shop"), file);
            if (!shopdemo::printShopDatabase(out, shop, db, &error) ||
                (!formPicture.isEmpty() && !shopdemo::runOrderForm(out, shop, db, formPicture, &error))) {
                out.flush();
                std::fprintf(stderr, "shopdemo: %s\n", error.toUtf8().constData());
                return 1;
            }
        }
        out.flush();
        return allFound ? 0 : 1;
    } catch (const pw::Error& e) {
        out.flush();
        std::fprintf(stderr, "shopdemo: error %d: %s\n", e.number(), e.description().toUtf8().constData());
        return 1;
    }
}
