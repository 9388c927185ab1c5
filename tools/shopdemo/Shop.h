#pragma once
// "Shop": a small sample data library on the core library's data layer. Its
// classes Customer and Orders describe their properties by property lists,
// its host answers its tables. The data-layer tests, the shopdemo command
// and later the query and database samples use it.
//
// Ownership runs one way: the library holds its class list and table list,
// each class its host, each host its property list; every link back (a
// class to its library, a list to its class or library) is weak.

#include "interfaces/Data.h"
#include "interfaces/Library.h"
#include "keelbase/data/metadata/qoProps.h"
#include "keelbase/data/metadata/qoTable.h"

#include <vector>

namespace shopdemo {

class ShopClass;

// The class-level object of one Shop class.
class ShopHost : public virtual pw::IClassHost {
public:
    pw::Ref<keelbase::qoProps> Props() override { return props_; }
    // The list-value items come with the query objects; none yet.
    pw::Ref<pw::Object> NewListValueSeed(int32_t, int32_t, const QString&) override { return {}; }
    // "SELECT [DISTINCT ]<columns> FROM <table in the database>"; the
    // condition, sort and TOP settings come with the query-building work.
    QString GetSelectSQL(bool DISTINCT, pw::Variant& TopN, bool PERCENT, int32_t lProps, const pw::Variant& omitted1,
                         pw::Variant& vCondition, const pw::Variant& omitted2, pw::Variant& vSort,
                         const QString& sViewName, pw::Variant& tableIndex) override;
    // Shop has no data objects yet (they come with the database-access work).
    pw::Variant ReadDataFromRs(const pw::Ref<pw::IData>&, const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t,
                               int32_t) override
    {
        return {};
    }

    pw::Ref<keelbase::qoProps> props_;
    QString tableInDB_;
};

class ShopClass : public virtual pw::IClass {
public:
    ShopClass(const pw::Ref<pw::ILib>& lib, QString name, QString tableInDB);

    QString Name() override { return name_; }
    pw::Ref<pw::ILib> Parent() override { return lib_.lock(); }
    pw::Ref<pw::Object> Host() override { return host_; }
    pw::Ref<pw::Object> NewInstance() override { return {}; }
    pw::Ref<pw::Object> NewInstances() override { return {}; }
    pw::Ref<pw::Object> NullInstance() override { return {}; }
    pw::Ref<pw::Object> NullInstances() override { return {}; }
    bool WithInstanceMember() override { return false; }
    bool IsTypeOf(pw::Variant&) override { return false; }
    pw::Ref<pw::Object> Convert(pw::Variant&) override { return {}; }
    // "Shop." and the class name: the class's ProgID.
    QString ToString() override { return QStringLiteral("Shop.") + name_; }

    pw::Ref<ShopHost> host() const { return host_; }

private:
    pw::WeakRef<pw::ILib> lib_;
    QString name_;
    pw::Ref<ShopHost> host_;
};

class ShopClasses : public virtual pw::IClasses {
public:
    // The class of that name, letter case ignored, or Nothing.
    pw::Ref<pw::IClass> Item(const QString& className) override;

    std::vector<pw::Ref<ShopClass>> classes_;
};

// The library descriptor, which is also its own host (ILib.Host) and so
// answers the table list.
class ShopLib : public virtual pw::ILib, public virtual pw::ITablesHost {
public:
    void Abount() override {}
    QString Name() override { return QStringLiteral("Shop"); }
    pw::Ref<pw::Object> NewInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> Convert(pw::Variant&, const QString&) override { return {}; }
    pw::Ref<pw::Object> NullInstance(const QString&) override { return {}; }
    pw::Ref<pw::Object> Host() override { return pw::Ref<pw::Object>(static_cast<pw::ILib*>(this)); }
    pw::Ref<pw::Object> Classes() override { return classes_; }
    pw::Ref<keelbase::qoTables> AllTables() override { return tables_; }

    pw::Ref<ShopClasses> shopClasses() const { return classes_; }

private:
    friend pw::Ref<ShopLib> makeShop();
    pw::Ref<ShopClasses> classes_;
    pw::Ref<keelbase::qoTables> tables_;
};

// A new Shop library: the classes Customer (ID, Name with the field
// UserName, Orders of data type 6) and Orders (OrderID, CustID, Price,
// OrderDate, Note), and the tables Customer and Orders.
pw::Ref<ShopLib> makeShop();

// Makes Shop and registers it in the calling thread's Lib.Libs.
pw::Ref<ShopLib> registerShop();

}  // namespace shopdemo
