/*
 * Builds objects by name from one process-wide list of factories guarded by a mutex. Adding,
 * removing and finding a class go through the same lower-case key, which is also the form the
 * allow list stores. Creation turns down empty or disallowed names first, then finds the factory
 * under the lock and runs it after the lock is released.
 */
#include "platform/ClassRegistry.h"

#include <mutex>
#include <vector>

namespace pw {

namespace {
struct Entry {
    QString library, className;
    QString key;  // "library.class" in lower case
    ClassFactory factory;
};

// "Lib" and "Cls" give "lib.cls".
QString keyOf(const QString& library, const QString& className) { return (library + u'.' + className).toLower(); }

// Registration happens while libraries load, creation from any thread.
struct Registry {
    std::mutex mutex;
    std::vector<Entry> entries;
};

Registry& registry()
{
    // Built on first use, so a registration made while a library loads finds it ready whatever the
    // load order.
    static Registry* instance = new Registry;  // lives until the process ends
    return *instance;
}
}  // namespace

ClassAllowList::ClassAllowList(std::initializer_list<QString> qualifiedNames)
{
    for (const QString& name : qualifiedNames) names_.insert(name.toLower());
}

bool ClassAllowList::allows(const QString& library, const QString& className) const
{
    return names_.contains(keyOf(library, className));
}

void ClassRegistry::add(const QString& library, const QString& className, ClassFactory factory)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    QString key = keyOf(library, className);
    // A linear scan under the lock keeps keys unique; for a duplicate the new factory is dropped
    // without a report.
    for (Entry& e : r.entries)
        if (e.key == key) return;
    r.entries.push_back({library, className, key, std::move(factory)});
}

void ClassRegistry::remove(const QString& library, const QString& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    QString key = keyOf(library, className);
    // An unknown name changes nothing; a removed name can be registered again with another
    // factory.
    std::erase_if(r.entries, [&](const Entry& e) { return e.key == key; });
}

bool ClassRegistry::contains(const QString& library, const QString& className)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    QString key = keyOf(library, className);
    for (const Entry& e : r.entries)
        if (e.key == key) return true;
    return false;
}

Ref<Object> ClassRegistry::create(const QString& library, const QString& className, const ClassAllowList* allow)
{
    if (library.isEmpty() || className.isEmpty()) return {};
    // A null list means no restriction, while an empty list refuses every class.
    if (allow && !allow->allows(library, className)) return {};
    ClassFactory factory;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        QString key = keyOf(library, className);
        for (const Entry& e : r.entries)
            if (e.key == key) {
                // Copied, so that a removal once the lock is released cannot destroy the factory
                // while it runs.
                factory = e.factory;
                break;
            }
    }
    return factory ? factory() : Ref<Object>();  // outside the lock: factories may register
}

Ref<Object> ClassRegistry::create(const QString& qualifiedName, const ClassAllowList* allow)
{
    qsizetype dot = qualifiedName.lastIndexOf(u'.');
    // Covers both no dot (-1) and a leading dot (0). "A.B.C" becomes "A.B" and "C"; "Lib." leaves
    // an empty class name, which the other overload refuses.
    if (dot <= 0) return {};
    return create(qualifiedName.left(dot), qualifiedName.mid(dot + 1), allow);
}

QStringList ClassRegistry::classesOf(const QString& library)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    QStringList names;
    for (const Entry& e : r.entries)
        if (e.library.compare(library, Qt::CaseInsensitive) == 0) names << e.className;
    return names;
}

}  // namespace pw
