#include "platform/data/LibPq.h"

#include "platform/LoadedLibrary.h"

namespace pw::data::libpq {

namespace {

void bindAll(pw::LibraryBinder& b, Functions& f)
{
    b.bind(f.PQconnectdbParams, "PQconnectdbParams");
    b.bind(f.PQstatus, "PQstatus");
    b.bind(f.PQerrorMessage, "PQerrorMessage");
    b.bind(f.PQparameterStatus, "PQparameterStatus");
    b.bind(f.PQfinish, "PQfinish");
    b.bind(f.PQexec, "PQexec");
    b.bind(f.PQexecParams, "PQexecParams");
    b.bind(f.PQprepare, "PQprepare");
    b.bind(f.PQdescribePrepared, "PQdescribePrepared");
    b.bind(f.PQtransactionStatus, "PQtransactionStatus");
    b.bind(f.PQresultStatus, "PQresultStatus");
    b.bind(f.PQcmdTuples, "PQcmdTuples");
    b.bind(f.PQresultErrorField, "PQresultErrorField");
    b.bind(f.PQresultErrorMessage, "PQresultErrorMessage");
    b.bind(f.PQclear, "PQclear");
    b.bind(f.PQnfields, "PQnfields");
    b.bind(f.PQntuples, "PQntuples");
    b.bind(f.PQfname, "PQfname");
    b.bind(f.PQftype, "PQftype");
    b.bind(f.PQgetisnull, "PQgetisnull");
    b.bind(f.PQgetvalue, "PQgetvalue");
    b.bind(f.PQgetlength, "PQgetlength");
    b.bind(f.PQsetNoticeReceiver, "PQsetNoticeReceiver");
}

pw::LoadedLibrary<Functions>& library()
{
    static pw::LoadedLibrary<Functions> loaded(QStringLiteral("pq"), 5, QStringLiteral("the PostgreSQL client library"), bindAll);
    return loaded;
}

}  // namespace

const Functions* load(QString* why) { return library().load(why); }

const Functions& loaded() { return library().loaded(); }

}  // namespace pw::data::libpq
