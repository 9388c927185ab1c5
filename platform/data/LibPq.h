#pragma once
// The PostgreSQL client library, loaded when the first server connection
// opens: libpq and what it brings with it (TLS, Kerberos, LDAP) stay out of
// every process that never talks to a database server.

#include <libpq-fe.h>

#include <QString>

namespace pw::data::libpq {

struct Functions {
    decltype(&::PQconnectdbParams) PQconnectdbParams;
    decltype(&::PQstatus) PQstatus;
    decltype(&::PQerrorMessage) PQerrorMessage;
    decltype(&::PQparameterStatus) PQparameterStatus;
    decltype(&::PQfinish) PQfinish;
    decltype(&::PQexec) PQexec;
    decltype(&::PQexecParams) PQexecParams;
    decltype(&::PQprepare) PQprepare;
    decltype(&::PQdescribePrepared) PQdescribePrepared;
    decltype(&::PQtransactionStatus) PQtransactionStatus;
    decltype(&::PQresultStatus) PQresultStatus;
    decltype(&::PQcmdTuples) PQcmdTuples;
    decltype(&::PQresultErrorField) PQresultErrorField;
    decltype(&::PQresultErrorMessage) PQresultErrorMessage;
    decltype(&::PQclear) PQclear;
    decltype(&::PQnfields) PQnfields;
    decltype(&::PQntuples) PQntuples;
    decltype(&::PQfname) PQfname;
    decltype(&::PQftype) PQftype;
    decltype(&::PQgetisnull) PQgetisnull;
    decltype(&::PQgetvalue) PQgetvalue;
    decltype(&::PQgetlength) PQgetlength;
    decltype(&::PQsetNoticeReceiver) PQsetNoticeReceiver;
};

// Loads the library once; null when it or one of its functions is missing,
// with the reason in *why.
const Functions* load(QString* why = nullptr);

// The loaded functions; only after load() has answered them.
const Functions& loaded();

}  // namespace pw::data::libpq
