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
#include "keelbase/data/binding/qoForm.h"
#include "keelbase/data/metadata/qoProps.h"
#include "keelbase/data/metadata/qoTable.h"

#include <functional>
#include <vector>

namespace shopdemo {

class ShopClass;

// The class-level object of one Shop class.
class ShopHost : public virtual pw::IClassHost {
public:
    pw::Ref<keelbase::qoProps> Props() override { return props_; }
    // The list-value item of the property with that identifier.
    pw::Ref<pw::Object> NewListValueSeed(int32_t lProp, int32_t lSetting, const QString& sViewName) override;
    // "SELECT [DISTINCT ][TOP n [PERCENT] ]<columns> FROM <table>[ WHERE
    // 1 = 1 <condition>][ ORDER BY <sort>]" over the table of that index in
    // Shop's table list. The empty text, so no query at all, when the table
    // is not there, its name in the database or the view name fails the name
    // check, or the condition or sort cannot be written.
    QString GetSelectSQL(bool DISTINCT, pw::Variant& TopN, bool PERCENT, int32_t lProps, const pw::Variant& omitted1,
                         pw::Variant& vCondition, const pw::Variant& omitted2, pw::Variant& vSort,
                         const QString& sViewName, pw::Variant& tableIndex) override;
    // Hands the row to the data object's ReadFromRs.
    pw::Variant ReadDataFromRs(const pw::Ref<pw::IData>& oData, const pw::Ref<pw::Object>& rs, int32_t lProps,
                               const QString& sViewName, int32_t, int32_t) override;

    pw::Ref<keelbase::qoProps> props_;
    QString tableInDB_;
    pw::WeakRef<pw::ILib> lib_;
    // Run first in GetSelectSQL and ReadDataFromRs: the tests' call-outs.
    std::function<void()> onSelect_, onReadData_;
};

class ShopClass : public virtual pw::IClass {
public:
    ShopClass(const pw::Ref<pw::ILib>& lib, QString name, QString tableInDB);

    QString Name() override { return name_; }
    pw::Ref<pw::ILib> Parent() override { return lib_.lock(); }
    pw::Ref<pw::Object> Host() override { return host_; }
    // A new, empty data object of the class.
    pw::Ref<pw::Object> NewInstance() override;
    pw::Ref<pw::Object> NewInstances() override { return {}; }
    pw::Ref<pw::Object> NullInstance() override { return {}; }
    pw::Ref<pw::Object> NullInstances() override { return {}; }
    bool WithInstanceMember() override { return false; }
    bool IsTypeOf(pw::Variant&) override { return false; }
    pw::Ref<pw::Object> Convert(pw::Variant&) override { return {}; }
    // "Shop." and the class name: the class's ProgID.
    QString ToString() override { return QStringLiteral("Shop.") + name_; }

    pw::Ref<ShopHost> host() const { return host_; }
    // Run first in every ReadFromRs of the class's objects: the tests'
    // call-outs.
    std::function<void()> onReadFromRs_;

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

// A Shop object: its property values by position in the class's list. It
// reads and writes the record-set columns named by the view name ("_"
// unless it ends in one) and the property's name; object-valued properties
// (data type 6) are not columns.
class ShopData : public virtual pw::IData {
public:
    explicit ShopData(const pw::Ref<ShopClass>& cls);

    pw::Variant GetValue(int32_t lProp) override;
    void LetValue(int32_t lProp, const pw::Variant& Newval) override;
    // The values of the selected properties (0: all), in list order.
    pw::Variant GetValues(int32_t lProps) override;
    // Shop has no grids and no forms.
    bool ReadFromVsGd(const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t) override { return false; }
    bool WriteToVsGd(const pw::Ref<pw::Object>&, int32_t, const QString&, int32_t) override { return false; }
    bool ReadFromRs(const pw::Ref<pw::Object>& Rs, int32_t lProps, const QString& sViewName, int32_t lAbsPos,
                    bool bIsOnFly) override;
    // Writes the columns there are and updates the row.
    bool WriteToRs(const pw::Ref<pw::Object>& Rs, int32_t lProps, const QString& sViewName, int32_t lAbsPos,
                   bool bIsOnFly) override;
    // A form's wrappers named by the view prefix and a property's name
    // (a qoForm): each selected column property from or to its wrapper's
    // Value; properties without a wrapper are left alone. Reading converts
    // each text to the property's type first: one that does not convert
    // answers false and changes nothing.
    bool ReadFromQoForm(const pw::Ref<pw::Object>& frm, int32_t lProps, const QString& sViewName) override;
    bool WriteToQoForm(const pw::Ref<pw::Object>& frm, int32_t lProps, const QString& sViewName) override;
    // An update list of the selected properties' fields and values.
    pw::Ref<pw::Object> GetUpdateSeed(int32_t lProps, const QString& sViewName) override;

    pw::Ref<ShopClass> shopClass() const { return class_.lock(); }

private:
    // The selected properties that are columns, with their positions.
    std::vector<std::pair<int32_t, pw::Ref<keelbase::qoProp>>> selected(int32_t lProps) const;
    // The form's wrapper of each selected property that has one.
    std::vector<std::pair<int32_t, pw::Ref<keelbase::qoControl>>> wrappersOn(const pw::Ref<pw::Object>& frm,
                                                                             int32_t lProps,
                                                                             const QString& sViewName) const;

    pw::WeakRef<ShopClass> class_;
    pw::Ref<keelbase::qoProps> props_;
    std::vector<pw::Variant> values_;
};

// A new Shop library: the classes Customer (ID, Name with the field
// UserName, Orders of data type 6) and Orders (OrderID, CustID, Price,
// OrderDate, Note), and the tables Customer and Orders.
pw::Ref<ShopLib> makeShop();

// Makes Shop and registers it in the calling thread's Lib.Libs.
pw::Ref<ShopLib> registerShop();

// Gives every Shop table the database.
void useDatabase(const pw::Ref<ShopLib>& shop, const pw::Ref<pw::IDataBase>& db);

}  // namespace shopdemo
