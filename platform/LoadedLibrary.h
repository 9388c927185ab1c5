#pragma once
// System libraries the program loads on first use, each through a table of
// the functions it calls: what most runs never use stays out of their start
// (its loading, its relocations and its memory). A library, once loaded,
// stays for the life of the process.

#include "platform/Api.h"
#include "platform/Assert.h"

#include <QLibrary>
#include <QString>

#include <mutex>

namespace pw {

// Loads one library and binds its names into a table's slots; the first
// failure is kept as the reason.
class PW_PLATFORM_API LibraryBinder {
public:
    // `what` names the library in the reasons, e.g. "the SQLite library".
    LibraryBinder(const QString& name, int version, const QString& what);

    template <class Slot>
    void bind(Slot& slot, const char* symbol)
    {
        slot = reinterpret_cast<Slot>(resolve(symbol));
    }
    bool ok() const { return why_.isEmpty(); }
    const QString& why() const { return why_; }

private:
    QFunctionPointer resolve(const char* symbol);

    QLibrary library_;
    QString what_, why_;
};

// A library's table, loaded by the first caller of load(). `bind` binds
// every slot, and may then make the library's one-time set-up when the
// binder is still ok.
template <class Functions>
class LoadedLibrary {
public:
    using Bind = void (*)(LibraryBinder&, Functions&);

    LoadedLibrary(QString name, int version, QString what, Bind bind)
        : name_(std::move(name)), version_(version), what_(std::move(what)), bind_(bind)
    {
    }

    // Null when the library or one of its names is missing, with the
    // reason in *why.
    const Functions* load(QString* why = nullptr)
    {
        std::call_once(once_, [this] {
            LibraryBinder binder(name_, version_, what_);
            if (binder.ok()) bind_(binder, functions_);
            ok_ = binder.ok();
            why_ = binder.why();
        });
        if (!ok_ && why) *why = why_;
        return ok_ ? &functions_ : nullptr;
    }

    // The bound functions; only after load() has answered them.
    const Functions& loaded() const
    {
        PW_ASSERT(ok_, "a library's functions used before it loaded");
        return functions_;
    }

private:
    const QString name_;
    const int version_;
    const QString what_;
    const Bind bind_;
    std::once_flag once_;
    Functions functions_{};
    bool ok_ = false;
    QString why_;
};

}  // namespace pw
