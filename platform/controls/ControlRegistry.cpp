#include "platform/controls/ControlRegistry.h"

#include <QMutex>

#include <deque>

namespace pw::controls {

// The layer's own kinds (Kinds.cpp).
void registerLayerKinds();

namespace {

struct Registry {
    QMutex lock;
    std::deque<ControlEntry> entries;  // stable places: find hands out pointers
};

Registry& registry()
{
    static Registry* r = new Registry;  // never destroyed: a library may look up as the process ends
    return *r;
}

// The layer's kinds come first, whoever asks first.
Registry& filledRegistry()
{
    static const bool filled = (registerLayerKinds(), true);
    (void)filled;
    return registry();
}

const ControlEntry* findLocked(Registry& r, const QString& progId)
{
    for (const auto& e : r.entries)
        if (e.progId.compare(progId, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

}  // namespace

bool ControlRegistry::add(ControlEntry entry)
{
    if (entry.progId.isEmpty() || !entry.make) return false;
    Registry& r = registry();
    QMutexLocker hold(&r.lock);
    if (findLocked(r, entry.progId)) return false;
    r.entries.push_back(std::move(entry));
    return true;
}

const ControlEntry* ControlRegistry::find(const QString& progId)
{
    Registry& r = filledRegistry();
    QMutexLocker hold(&r.lock);
    // Entries are never removed and keep their places.
    return findLocked(r, progId);
}

Ref<IControl> ControlRegistry::create(const QString& progId, QWidget* parent, const QString& name)
{
    std::function<Ref<IControl>(QWidget*, const QString&)> make;
    {
        Registry& r = filledRegistry();
        QMutexLocker hold(&r.lock);
        if (const ControlEntry* e = findLocked(r, progId)) make = e->make;
    }
    if (!make) return {};
    return make(parent, name);
}

std::vector<ControlEntry> ControlRegistry::entries()
{
    Registry& r = filledRegistry();
    QMutexLocker hold(&r.lock);
    return {r.entries.begin(), r.entries.end()};
}

ControlRegistration::ControlRegistration(ControlEntry entry) { ControlRegistry::add(std::move(entry)); }

}  // namespace pw::controls
