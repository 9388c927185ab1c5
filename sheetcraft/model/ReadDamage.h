#pragma once
// What a page reader had to drop or default: a record that is present but
// cannot be read. Missing records read as their defaults and are no damage.

#include <QString>

namespace sheetcraft {

struct ReadDamage {
    QString objectClass;  // the reading object's class, "Sheetcraft." left off
    QString guid;         // its GUID as far as it was read (may be empty)
    QString record;       // the record's name
    QString reason;
};

}  // namespace sheetcraft
