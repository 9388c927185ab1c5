#include "platform/data/LibSqlite.h"

#include "platform/LoadedLibrary.h"

namespace pw::data::libsqlite {

namespace {

void bindAll(pw::LibraryBinder& b, Functions& f)
{
    b.bind(f.sqlite3_open_v2, "sqlite3_open_v2");
    b.bind(f.sqlite3_close_v2, "sqlite3_close_v2");
    b.bind(f.sqlite3_db_config, "sqlite3_db_config");
    b.bind(f.sqlite3_busy_timeout, "sqlite3_busy_timeout");
    b.bind(f.sqlite3_progress_handler, "sqlite3_progress_handler");
    b.bind(f.sqlite3_set_authorizer, "sqlite3_set_authorizer");
    b.bind(f.sqlite3_limit, "sqlite3_limit");
    b.bind(f.sqlite3_exec, "sqlite3_exec");
    b.bind(f.sqlite3_get_autocommit, "sqlite3_get_autocommit");
    b.bind(f.sqlite3_changes64, "sqlite3_changes64");
    b.bind(f.sqlite3_errmsg, "sqlite3_errmsg");
    b.bind(f.sqlite3_errstr, "sqlite3_errstr");
    b.bind(f.sqlite3_extended_errcode, "sqlite3_extended_errcode");
    b.bind(f.sqlite3_prepare_v2, "sqlite3_prepare_v2");
    b.bind(f.sqlite3_prepare_v3, "sqlite3_prepare_v3");
    b.bind(f.sqlite3_stmt_readonly, "sqlite3_stmt_readonly");
    b.bind(f.sqlite3_step, "sqlite3_step");
    b.bind(f.sqlite3_reset, "sqlite3_reset");
    b.bind(f.sqlite3_finalize, "sqlite3_finalize");
    b.bind(f.sqlite3_clear_bindings, "sqlite3_clear_bindings");
    b.bind(f.sqlite3_bind_null, "sqlite3_bind_null");
    b.bind(f.sqlite3_bind_int, "sqlite3_bind_int");
    b.bind(f.sqlite3_bind_int64, "sqlite3_bind_int64");
    b.bind(f.sqlite3_bind_double, "sqlite3_bind_double");
    b.bind(f.sqlite3_bind_text, "sqlite3_bind_text");
    b.bind(f.sqlite3_bind_text16, "sqlite3_bind_text16");
    b.bind(f.sqlite3_bind_blob, "sqlite3_bind_blob");
    b.bind(f.sqlite3_bind_zeroblob, "sqlite3_bind_zeroblob");
    b.bind(f.sqlite3_column_count, "sqlite3_column_count");
    b.bind(f.sqlite3_column_name, "sqlite3_column_name");
    b.bind(f.sqlite3_column_decltype, "sqlite3_column_decltype");
    b.bind(f.sqlite3_column_type, "sqlite3_column_type");
    b.bind(f.sqlite3_column_int, "sqlite3_column_int");
    b.bind(f.sqlite3_column_int64, "sqlite3_column_int64");
    b.bind(f.sqlite3_column_double, "sqlite3_column_double");
    b.bind(f.sqlite3_column_text, "sqlite3_column_text");
    b.bind(f.sqlite3_column_blob, "sqlite3_column_blob");
    b.bind(f.sqlite3_column_bytes, "sqlite3_column_bytes");
}

pw::LoadedLibrary<Functions>& library()
{
    static pw::LoadedLibrary<Functions> loaded(QStringLiteral("sqlite3"), 0, QStringLiteral("the SQLite library"), bindAll);
    return loaded;
}

}  // namespace

const Functions* load(QString* why) { return library().load(why); }

const Functions& loaded() { return library().loaded(); }

}  // namespace pw::data::libsqlite
