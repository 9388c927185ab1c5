#include "platform/data/LibPq.h"

#include <QLibrary>

#include <mutex>

namespace pw::data::libpq {

namespace {

struct LoadedPq {
    Functions functions{};
    bool ok = false;
    QString why;
};

LoadedPq& loadedPqState()
{
    static LoadedPq state;
    return state;
}

std::once_flag& loadedPqOnce()
{
    static std::once_flag once;
    return once;
}

void loadPqFunctions(LoadedPq& state)
{
    // The library stays loaded for the life of the process.
    QLibrary library(QStringLiteral("pq"), 5);
    if (!library.load()) {
        state.why = QStringLiteral("the PostgreSQL client library cannot be loaded (%1)").arg(library.errorString());
        return;
    }
    Functions& f = state.functions;
    bool all = true;
    auto bind = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.resolve(name));
        if (!slot) {
            all = false;
            state.why = QStringLiteral("the PostgreSQL client library lacks %1").arg(QLatin1String(name));
        }
    };
    bind(f.PQconnectdbParams, "PQconnectdbParams");
    bind(f.PQstatus, "PQstatus");
    bind(f.PQerrorMessage, "PQerrorMessage");
    bind(f.PQparameterStatus, "PQparameterStatus");
    bind(f.PQfinish, "PQfinish");
    bind(f.PQexecParams, "PQexecParams");
    bind(f.PQresultStatus, "PQresultStatus");
    bind(f.PQcmdTuples, "PQcmdTuples");
    bind(f.PQresultErrorField, "PQresultErrorField");
    bind(f.PQresultErrorMessage, "PQresultErrorMessage");
    bind(f.PQclear, "PQclear");
    bind(f.PQnfields, "PQnfields");
    bind(f.PQntuples, "PQntuples");
    bind(f.PQfname, "PQfname");
    bind(f.PQftype, "PQftype");
    bind(f.PQgetisnull, "PQgetisnull");
    bind(f.PQgetvalue, "PQgetvalue");
    bind(f.PQgetlength, "PQgetlength");
    bind(f.PQsetNoticeReceiver, "PQsetNoticeReceiver");
    state.ok = all;
}

}  // namespace

const Functions* load(QString* why)
{
    LoadedPq& state = loadedPqState();
    std::call_once(loadedPqOnce(), [&] { loadPqFunctions(state); });
    if (!state.ok && why) *why = state.why;
    return state.ok ? &state.functions : nullptr;
}

const Functions& loaded()
{
    Q_ASSERT(loadedPqState().ok);
    return loadedPqState().functions;
}

}  // namespace pw::data::libpq
