// shopdemo [--lang 0..4]: registers the sample data library Shop and prints
// each class with its property list (ProgID, field, data type, caption in
// the language given, the thread's by default), the caption, SELECT and
// GROUP BY lists of the whole class and of the view "V", and each table.
// Every ProgID printed is looked up again; a miss ends with status 1.

#include "Shop.h"

#include "keelbase/core/Lib.h"
#include "keelbase/data/metadata/qoPropStatic.h"
#include "platform/Error.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {
int usage()
{
    std::fputs("usage: shopdemo [--lang 0|1|2|3|4]\n", stderr);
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
}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    pw::Variant lang = pw::Variant::missing();
    if (args.size() == 2 && args[0] == QStringLiteral("--lang")) {
        bool ok = false;
        int value = args[1].toInt(&ok);
        if (!ok || value < 0 || value > 4) return usage();
        lang = pw::Variant(int32_t(value));
    } else if (!args.isEmpty()) {
        return usage();
    }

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
        out.flush();
        return allFound ? 0 : 1;
    } catch (const pw::Error& e) {
        out.flush();
        std::fprintf(stderr, "shopdemo: error %d: %s\n", e.number(), e.description().toUtf8().constData());
        return 1;
    }
}
