#include "Shop.h"

#include "keelbase/core/Lib.h"
#include "keelbase/data/metadata/qoCaption.h"

namespace shopdemo {

namespace {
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
    cls->host()->props_ = props;
    return cls;
}
}  // namespace

QString ShopHost::GetSelectSQL(bool DISTINCT, pw::Variant&, bool, int32_t lProps, const pw::Variant&, pw::Variant&,
                               const pw::Variant&, pw::Variant&, const QString& sViewName, pw::Variant&)
{
    QString columns = props_->GetSelList(pw::Variant(lProps), pw::Variant(sViewName));
    if (columns.isEmpty()) return {};
    return QStringLiteral("SELECT ") + (DISTINCT ? QStringLiteral("DISTINCT ") : QString()) + columns +
           QStringLiteral(" FROM ") + tableInDB_;
}

ShopClass::ShopClass(const pw::Ref<pw::ILib>& lib, QString name, QString tableInDB)
    : lib_(lib), name_(std::move(name)), host_(pw::makeRef<ShopHost>())
{
    host_->tableInDB_ = std::move(tableInDB);
}

pw::Ref<pw::IClass> ShopClasses::Item(const QString& className)
{
    for (const auto& cls : classes_)
        if (cls->Name().compare(className, Qt::CaseInsensitive) == 0) return cls;
    return {};
}

pw::Ref<ShopLib> makeShop()
{
    keelbase::Lib core;
    auto lib = pw::makeRef<ShopLib>();
    lib->classes_ = pw::makeRef<ShopClasses>();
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

pw::Ref<ShopLib> registerShop()
{
    pw::Ref<ShopLib> lib = makeShop();
    keelbase::Lib().Libs()->Add(lib);
    return lib;
}

}  // namespace shopdemo
