#pragma once
// SQLite, loaded when the first database file opens (a file connection or
// the page library's item store): most runs open none, and the library's
// loading and binding stay out of their start.

#include "platform/data/Api.h"

#include <sqlite3.h>

#include <QString>

namespace pw::data::libsqlite {

struct Functions {
    decltype(&::sqlite3_open_v2) sqlite3_open_v2;
    decltype(&::sqlite3_close_v2) sqlite3_close_v2;
    decltype(&::sqlite3_db_config) sqlite3_db_config;
    decltype(&::sqlite3_busy_timeout) sqlite3_busy_timeout;
    decltype(&::sqlite3_progress_handler) sqlite3_progress_handler;
    decltype(&::sqlite3_set_authorizer) sqlite3_set_authorizer;
    decltype(&::sqlite3_limit) sqlite3_limit;
    decltype(&::sqlite3_exec) sqlite3_exec;
    decltype(&::sqlite3_get_autocommit) sqlite3_get_autocommit;
    decltype(&::sqlite3_changes64) sqlite3_changes64;
    decltype(&::sqlite3_errmsg) sqlite3_errmsg;
    decltype(&::sqlite3_errstr) sqlite3_errstr;
    decltype(&::sqlite3_extended_errcode) sqlite3_extended_errcode;
    decltype(&::sqlite3_prepare_v2) sqlite3_prepare_v2;
    decltype(&::sqlite3_prepare_v3) sqlite3_prepare_v3;
    decltype(&::sqlite3_stmt_readonly) sqlite3_stmt_readonly;
    decltype(&::sqlite3_step) sqlite3_step;
    decltype(&::sqlite3_reset) sqlite3_reset;
    decltype(&::sqlite3_finalize) sqlite3_finalize;
    decltype(&::sqlite3_clear_bindings) sqlite3_clear_bindings;
    decltype(&::sqlite3_bind_null) sqlite3_bind_null;
    decltype(&::sqlite3_bind_int) sqlite3_bind_int;
    decltype(&::sqlite3_bind_int64) sqlite3_bind_int64;
    decltype(&::sqlite3_bind_double) sqlite3_bind_double;
    decltype(&::sqlite3_bind_text) sqlite3_bind_text;
    decltype(&::sqlite3_bind_text16) sqlite3_bind_text16;
    decltype(&::sqlite3_bind_blob) sqlite3_bind_blob;
    decltype(&::sqlite3_bind_zeroblob) sqlite3_bind_zeroblob;
    decltype(&::sqlite3_column_count) sqlite3_column_count;
    decltype(&::sqlite3_column_name) sqlite3_column_name;
    decltype(&::sqlite3_column_decltype) sqlite3_column_decltype;
    decltype(&::sqlite3_column_type) sqlite3_column_type;
    decltype(&::sqlite3_column_int) sqlite3_column_int;
    decltype(&::sqlite3_column_int64) sqlite3_column_int64;
    decltype(&::sqlite3_column_double) sqlite3_column_double;
    decltype(&::sqlite3_column_text) sqlite3_column_text;
    decltype(&::sqlite3_column_blob) sqlite3_column_blob;
    decltype(&::sqlite3_column_bytes) sqlite3_column_bytes;
};

// Loads the library once; null when it or one of its functions is missing,
// with the reason in *why.
PW_DATA_API const Functions* load(QString* why = nullptr);

// The loaded functions; only after load() has answered them.
PW_DATA_API const Functions& loaded();

}  // namespace pw::data::libsqlite
