#pragma once
// The library's module state. It exists once per thread: each thread that
// uses the library gets its own main path, registry and static objects, made
// on first use and ended with the thread. Nothing here takes a lock.

#include "keelbase/core/Api.h"
#include "interfaces/Library.h"

#include <QString>

#include <typeindex>
#include <unordered_map>

namespace keelbase {

inline constexpr const char16_t* kLibraryTitle = u"Keelbase";

struct KEELBASE_API ThreadState {
    QString mainPath;
    bool mainPathSet = false;
    pw::Ref<pw::ILibs> libs;
    pw::Ref<pw::ILib> internalLib;
    std::unordered_map<std::type_index, pw::Ref<pw::Object>> statics;

    static ThreadState& current();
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

}  // namespace keelbase
