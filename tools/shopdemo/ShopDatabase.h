#pragma once
// The Shop sample on a database: making one with the schema and rows, and
// printing customers with their orders (one data-shape command), orders
// filtered and sorted on the record set, and an update's count.

#include "Shop.h"

#include "platform/data/ConnectionText.h"

#include <QString>
#include <QTextStream>

namespace shopdemo {

// Runs each statement of the files (split at ";" outside literals) on the
// database; a SQLite file is made anew first. False, with the reason in
// error, at the first failure.
bool createShopDatabase(const pw::data::EngineConfig& config, const QStringList& sqlFiles, QString* error);

// Prints the database part; false, with the reason in error, when a
// statement fails.
bool printShopDatabase(QTextStream& out, const pw::Ref<ShopLib>& shop, const pw::Ref<pw::IDataBase>& db,
                       QString* error);

}  // namespace shopdemo
