#include "platform/data/LibSqlite.h"

#include <QLibrary>

#include <mutex>

namespace pw::data::libsqlite {

namespace {

struct LoadedSqlite {
    Functions functions{};
    bool ok = false;
    QString why;
};

LoadedSqlite& loadedState()
{
    static LoadedSqlite state;
    return state;
}

void loadFunctions(LoadedSqlite& state)
{
    // The library stays loaded for the life of the process.
    QLibrary library(QStringLiteral("sqlite3"), 0);
    if (!library.load()) {
        state.why = QStringLiteral("the SQLite library cannot be loaded (%1)").arg(library.errorString());
        return;
    }
    Functions& f = state.functions;
    bool all = true;
    auto bind = [&](auto& slot, const char* name) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(library.resolve(name));
        if (!slot) {
            all = false;
            state.why = QStringLiteral("the SQLite library lacks %1").arg(QLatin1String(name));
        }
    };
    bind(f.sqlite3_open_v2, "sqlite3_open_v2");
    bind(f.sqlite3_close_v2, "sqlite3_close_v2");
    bind(f.sqlite3_db_config, "sqlite3_db_config");
    bind(f.sqlite3_busy_timeout, "sqlite3_busy_timeout");
    bind(f.sqlite3_limit, "sqlite3_limit");
    bind(f.sqlite3_exec, "sqlite3_exec");
    bind(f.sqlite3_get_autocommit, "sqlite3_get_autocommit");
    bind(f.sqlite3_changes64, "sqlite3_changes64");
    bind(f.sqlite3_errmsg, "sqlite3_errmsg");
    bind(f.sqlite3_errstr, "sqlite3_errstr");
    bind(f.sqlite3_extended_errcode, "sqlite3_extended_errcode");
    bind(f.sqlite3_prepare_v2, "sqlite3_prepare_v2");
    bind(f.sqlite3_prepare_v3, "sqlite3_prepare_v3");
    bind(f.sqlite3_step, "sqlite3_step");
    bind(f.sqlite3_reset, "sqlite3_reset");
    bind(f.sqlite3_finalize, "sqlite3_finalize");
    bind(f.sqlite3_clear_bindings, "sqlite3_clear_bindings");
    bind(f.sqlite3_bind_null, "sqlite3_bind_null");
    bind(f.sqlite3_bind_int, "sqlite3_bind_int");
    bind(f.sqlite3_bind_int64, "sqlite3_bind_int64");
    bind(f.sqlite3_bind_double, "sqlite3_bind_double");
    bind(f.sqlite3_bind_text, "sqlite3_bind_text");
    bind(f.sqlite3_bind_text16, "sqlite3_bind_text16");
    bind(f.sqlite3_bind_blob, "sqlite3_bind_blob");
    bind(f.sqlite3_bind_zeroblob, "sqlite3_bind_zeroblob");
    bind(f.sqlite3_column_count, "sqlite3_column_count");
    bind(f.sqlite3_column_name, "sqlite3_column_name");
    bind(f.sqlite3_column_decltype, "sqlite3_column_decltype");
    bind(f.sqlite3_column_type, "sqlite3_column_type");
    bind(f.sqlite3_column_int, "sqlite3_column_int");
    bind(f.sqlite3_column_int64, "sqlite3_column_int64");
    bind(f.sqlite3_column_double, "sqlite3_column_double");
    bind(f.sqlite3_column_text, "sqlite3_column_text");
    bind(f.sqlite3_column_blob, "sqlite3_column_blob");
    bind(f.sqlite3_column_bytes, "sqlite3_column_bytes");
    state.ok = all;
}

}  // namespace

const Functions* load(QString* why)
{
    static std::once_flag once;
    LoadedSqlite& state = loadedState();
    std::call_once(once, [&] { loadFunctions(state); });
    if (!state.ok && why) *why = state.why;
    return state.ok ? &state.functions : nullptr;
}

const Functions& loaded()
{
    Q_ASSERT(loadedState().ok);
    return loadedState().functions;
}

}  // namespace pw::data::libsqlite
