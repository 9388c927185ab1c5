#pragma once
// The class registry: library name + class name -> factory. It serves the few
// places that create objects by name (serialisers, remote calls, class
// loading). Names match without regard to case. Each library registers its
// classes when it is loaded.

#include "platform/Api.h"
#include "platform/Object.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace pw {

using ClassFactory = std::function<Ref<Object>()>;

// A per-use restriction: only the listed "Library.Class" names may be created.
class PW_PLATFORM_API ClassAllowList {
public:
    ClassAllowList(std::initializer_list<QString> qualifiedNames);
    bool allows(const QString& library, const QString& className) const;

private:
    QSet<QString> names_;  // lower case
};

namespace ClassRegistry {
// Registers a factory. A name registered again keeps its first factory, so a
// library loaded later cannot take over a class another one registered.
PW_PLATFORM_API void add(const QString& library, const QString& className, ClassFactory factory);
PW_PLATFORM_API void remove(const QString& library, const QString& className);
PW_PLATFORM_API bool contains(const QString& library, const QString& className);
// A new instance, or Nothing when the class is unknown (or not allowed).
PW_PLATFORM_API Ref<Object> create(const QString& library, const QString& className,
                                   const ClassAllowList* allow = nullptr);
// "Library.Class": the text is split at its last dot.
PW_PLATFORM_API Ref<Object> create(const QString& qualifiedName, const ClassAllowList* allow = nullptr);
// The registered class names of a library, in registration order.
PW_PLATFORM_API QStringList classesOf(const QString& library);
}  // namespace ClassRegistry

// Registers a class at load time: static const ClassRegistration r{"Lib", "Cls", [] { ... }};
struct PW_PLATFORM_API ClassRegistration {
    ClassRegistration(const QString& library, const QString& className, ClassFactory factory)
    {
        ClassRegistry::add(library, className, std::move(factory));
    }
};

// Every library of ours exports one C-linkage entry of this name: it makes
// sure the library's classes are in the registry and answers the library name
// they are registered under. The class loader calls nothing else of a file.
inline constexpr const char kClassEntrySymbol[] = "pagewright_register_classes";

}  // namespace pw

// Defines a library's class entry. The library's ClassRegistration objects
// run while it loads (before dlopen returns), in order; the entry is the one
// fixed point a loader asks after that, and may be called any number of times.
#define PW_CLASS_ENTRY(libraryName) \
    extern "C" __attribute__((visibility("default"))) const char* pagewright_register_classes() { return libraryName; }
