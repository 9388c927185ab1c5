#pragma once
// Fixtures of the data-layer tests: a database connection that only knows
// its key, and the Shop library registered on a fresh thread.

#include "Shop.h"
#include "TestSupport.h"

#include "interfaces/Data.h"
#include "keelbase/core/ErrInfo.h"
#include "keelbase/core/LanguageStatic.h"
#include "keelbase/core/Lib.h"
#include "keelbase/data/database/DataBaseStatic.h"
#include "keelbase/data/metadata/qoPropStatic.h"
#include "keelbase/data/metadata/qoProps.h"
#include "keelbase/data/metadata/qoTable.h"

namespace datatest {

class KeyOnlyDataBase : public virtual pw::IDataBase {
public:
    explicit KeyOnlyDataBase(QString key) : key_(std::move(key)) {}
    QString Key() override { return key_; }
    QString Server() override { return {}; }
    void LetServer(const QString&) override {}
    QString File() override { return {}; }
    void LetFile(const QString&) override {}
    QString DataBase() override { return {}; }
    void LetDataBase(const QString&) override {}
    QString User() override { return {}; }
    void LetUser(const QString&) override {}
    QString PassWord() override { return {}; }
    void LetPassWord(const QString&) override {}
    int32_t Category() override { return 0; }
    int32_t Mode() override { return 0; }
    pw::Ref<pw::Object> Connection() override { return {}; }
    bool TestIt() override { return false; }
    bool Open() override { return false; }
    void Close() override {}
    bool IsActivate() override { return false; }
    bool BeginTrans() override { return false; }
    void CommitTrans() override {}
    void RollbackTrans() override {}
    bool Execute(const pw::Ref<pw::Object>&) override { return false; }

private:
    QString key_;
};

inline pw::Ref<pw::IDataBase> dataBase(const char* key) { return pw::makeRef<KeyOnlyDataBase>(QString::fromUtf8(key)); }

// The Shop class of that name.
inline pw::Ref<shopdemo::ShopClass> shopClass(const pw::Ref<shopdemo::ShopLib>& shop, const char* name)
{
    for (const auto& cls : shop->shopClasses()->classes_)
        if (cls->Name() == QString::fromUtf8(name)) return cls;
    return {};
}

// Runs f on a thread of its own with Shop registered there.
inline void withShop(const std::function<void(const pw::Ref<shopdemo::ShopLib>&)>& f)
{
    testsupport::onFreshThread([&] { f(shopdemo::registerShop()); });
}

}  // namespace datatest
