#pragma once
// The library's module state. It exists once per thread: each thread that
// uses the library gets its own main path, registry and static objects, made
// on first use and ended with the thread (teardown). The layers above keep
// their per-thread tables (open files, timers) here too, so that one object
// ends them all in a fixed order. Nothing here takes a lock.

#include "interfaces/Library.h"
#include "keelbase/core/Api.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>

namespace keelbase {

inline constexpr const char16_t* kLibraryTitle = u"Keelbase";

struct KEELBASE_API ThreadState {
    QString mainPath;
    bool mainPathSet = false;
    pw::Ref<pw::ILibs> libs;
    pw::Ref<pw::ILib> internalLib;
    // The static objects, the live-object registry among them.
    std::unordered_map<std::type_index, pw::Ref<pw::Object>> statics;
    // Counts the times the statics were let go, so that a caller may keep
    // what it found there (with the count it saw) instead of looking again.
    uint64_t staticsReleased = 0;
    // Tables that objects use (threadTable<T>), shared so that an object can
    // keep the table of the thread it was made on.
    std::unordered_map<std::type_index, std::shared_ptr<void>> tables;

    ThreadState() = default;
    ThreadState(const ThreadState&) = delete;
    ThreadState& operator=(const ThreadState&) = delete;
    ~ThreadState();

    // Ends this state: first what holds objects (statics, the registry of
    // libraries, the internal Lib), each released while the tables its
    // objects use still exist, until nothing more is held; then the tables.
    // A worker calls it as its run ends; the thread's end calls it otherwise.
    // Doing it again does nothing; a later use starts fresh state.
    void teardown();

    static ThreadState& current();
    // True once the thread's own state ended with the thread (not by a
    // teardown, after which a use starts fresh state).
    static bool ended();
};

// The thread's internal Lib: the Parent of the static classes.
KEELBASE_API pw::Ref<pw::ILib> internalLib();

// The thread's one instance of a static class.
template <class T>
pw::Ref<T> staticInstance()
{
    pw::Ref<pw::Object>& slot = ThreadState::current().statics[std::type_index(typeid(T))];
    if (!slot) slot = pw::makeRef<T>();
    return pw::refCast<T>(slot);
}

// The thread's table of kind T, made on first use.
template <class T>
std::shared_ptr<T> threadTable()
{
    std::shared_ptr<void>& slot = ThreadState::current().tables[std::type_index(typeid(T))];
    if (!slot) slot = std::make_shared<T>();
    return std::static_pointer_cast<T>(slot);
}

}  // namespace keelbase
