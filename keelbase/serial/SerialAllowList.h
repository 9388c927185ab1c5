#pragma once
// What a read may create from data: stored class names ("Library.Class",
// letter case ignored) and standard-object class identifiers. Each use of a
// reader passes its own list; with none, nothing is created from data.

#include "keelbase/core/Api.h"
#include <QSet>
#include <QString>
#include <QUuid>

#include <initializer_list>

namespace keelbase {

class KEELBASE_API SerialAllowList {
public:
    SerialAllowList() = default;
    // Class names, or class identifiers written in braces.
    SerialAllowList(std::initializer_list<QString> entries);

    SerialAllowList& allowClass(const QString& qualifiedName);
    SerialAllowList& allowClassId(const QUuid& id);
    bool allowsClass(const QString& qualifiedName) const { return names_.contains(qualifiedName.toLower()); }
    bool allowsClassId(const QUuid& id) const { return ids_.contains(id); }

private:
    QSet<QString> names_;  // lower case
    QSet<QUuid> ids_;
};

}  // namespace keelbase
