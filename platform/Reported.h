#pragma once
// Code whose caller cannot take an error (Qt's event loop running a timer
// tick, a queued call or an event raised from one; a worker's own steps)
// runs through runReported: an error that escapes it ends that code only and
// is reported, instead of unwinding through Qt, which does not allow it.
// Anything thrown counts, not only std::exception: one warning, and on.

#include <QString>
#include <QtDebug>

#include <exception>

namespace pw {

// Runs f; answers false when an error escaped it, reported under `what`.
template <class F>
bool runReported(const QString& what, F&& f) noexcept
{
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << what << "raised an error:" << QString::fromUtf8(e.what());
        return false;
    } catch (...) {
        // Whatever else was thrown: the boundary holds all the same.
        qWarning().noquote() << what << "raised something that is not an error";
        return false;
    }
}

}  // namespace pw
