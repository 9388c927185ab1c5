#pragma once
// A small in-memory property bag for persistence tests: values are kept as
// they are written (objects by reference), in writing order.

#include "interfaces/Persistence.h"

#include <QList>
#include <QPair>

class MemoryBag : public virtual pw::IProperties {
public:
    pw::Variant ReadProperty(const QString& name, const pw::Variant& vDefault) override
    {
        for (const auto& [n, v] : entries)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
        return vDefault;
    }
    bool WriteProperty(const QString& name, pw::Variant& value) override
    {
        names << name;
        for (auto& [n, v] : entries)
            if (n.compare(name, Qt::CaseInsensitive) == 0) return v = value, true;
        entries.append({name, value});
        return true;
    }
    int32_t Count() override { return int32_t(entries.size()); }
    bool Contains(const pw::Variant& key) override
    {
        if (key.isString()) return ReadProperty(key.toString(), pw::Variant::missing()).isMissing() == false;
        int32_t at = key.toLong();
        return at >= 0 && at < Count();
    }

    QList<QPair<QString, pw::Variant>> entries;
    QStringList names;  // every write, in order
};
