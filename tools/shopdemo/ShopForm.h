#pragma once
// The Shop sample's order form: an order of the database written into a
// form of the control layer through Shop's data objects and the form
// binding, pictured, changed as a user would, read back and stored.

#include "Shop.h"

#include <QString>
#include <QTextStream>

namespace shopdemo {

// Writes the first order into the form, saves its picture to pngPath,
// types a new note, chooses the next customer, reads the form back and
// updates the row; prints the order before and after and the form's
// fields. False, with the reason in error, when a step fails. Needs a
// QApplication.
bool runOrderForm(QTextStream& out, const pw::Ref<ShopLib>& shop, const pw::Ref<pw::IDataBase>& db,
                  const QString& pngPath, QString* error);

}  // namespace shopdemo
