/*
 * Loads a library and looks up its symbols, recording why that failed.
 */
#include "platform/LoadedLibrary.h"

namespace pw {

LibraryBinder::LibraryBinder(const QString& name, int version, const QString& what)
    : library_(name, version), what_(what)
{
    if (!library_.load()) why_ = QStringLiteral("%1 cannot be loaded (%2)").arg(what_, library_.errorString());
}

QFunctionPointer LibraryBinder::resolve(const char* symbol)
{
    // After one failure later lookups stop here, so why_ keeps the first reason.
    if (!ok()) return nullptr;
    const QFunctionPointer found = library_.resolve(symbol);
    if (!found) why_ = QStringLiteral("%1 lacks %2").arg(what_, QLatin1String(symbol));
    return found;
}

}  // namespace pw
