#pragma once
// The class registry: library name + class name -> factory. It serves the few
// places that create objects by name (serialisers, remote calls, class
// loading). Names match without regard to case. Each library registers its
// classes when it is loaded.

#include "platform/Object.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

namespace pw {

using ClassFactory = std::function<Ref<Object>()>;

// A per-use restriction: only the listed "Library.Class" names may be created.
class ClassAllowList {
public:
    ClassAllowList(std::initializer_list<QString> qualifiedNames);
    bool allows(const QString& library, const QString& className) const;

private:
    QSet<QString> names_;  // lower case
};

namespace ClassRegistry {
// Registers (or replaces) a factory.
void add(const QString& library, const QString& className, ClassFactory factory);
void remove(const QString& library, const QString& className);
bool contains(const QString& library, const QString& className);
// A new instance, or Nothing when the class is unknown (or not allowed).
Ref<Object> create(const QString& library, const QString& className, const ClassAllowList* allow = nullptr);
// "Library.Class": the text is split at its last dot.
Ref<Object> create(const QString& qualifiedName, const ClassAllowList* allow = nullptr);
// The registered class names of a library, in registration order.
QStringList classesOf(const QString& library);
}  // namespace ClassRegistry

// Registers a class at load time: static const ClassRegistration r{"Lib", "Cls", [] { ... }};
struct ClassRegistration {
    ClassRegistration(const QString& library, const QString& className, ClassFactory factory)
    {
        ClassRegistry::add(library, className, std::move(factory));
    }
};

}  // namespace pw
