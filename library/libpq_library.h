#pragma once

// libpq, loaded by the first connection to a server rather than when the
// program starts. A program that links it cannot start where it is missing,
// and one that never opens a library on a server needs none of it: libpq.so.5
// on Linux (Debian's libpq5), libpq.dll from the program's own folder on
// Windows. libpq-fe.h gives the types and constants only; nothing links
// libpq.
//
//   const LibpqLibrary* pq = libpqLibrary();
//   if (pq == nullptr) throw ServerError(operation, place, libpqFailure(), {}, false);
//   PGconn* connection = pq->connectdbParams(keywords, values, 1);

#include <libpq-fe.h>

#include <string>

namespace quorvane::library {

// The entry points of libpq that library/postgres.cpp uses.
struct LibpqLibrary {
  decltype(&PQclear) clear;
  decltype(&PQcmdStatus) cmdStatus;
  decltype(&PQcmdTuples) cmdTuples;
  decltype(&PQconnectdbParams) connectdbParams;
  decltype(&PQconninfo) conninfo;
  decltype(&PQconninfoFree) conninfoFree;
  decltype(&PQconninfoParse) conninfoParse;
  decltype(&PQdb) db;
  decltype(&PQerrorMessage) errorMessage;
  decltype(&PQexec) exec;
  decltype(&PQexecParams) execParams;
  decltype(&PQfformat) fformat;
  decltype(&PQfinish) finish;
  decltype(&PQfreemem) freemem;
  decltype(&PQftype) ftype;
  decltype(&PQgetisnull) getisnull;
  decltype(&PQgetlength) getlength;
  decltype(&PQgetvalue) getvalue;
  decltype(&PQhost) host;
  decltype(&PQnfields) nfields;
  decltype(&PQntuples) ntuples;
  decltype(&PQpass) pass;
  decltype(&PQport) port;
  decltype(&PQresultErrorField) resultErrorField;
  decltype(&PQresultErrorMessage) resultErrorMessage;
  decltype(&PQresultStatus) resultStatus;
  decltype(&PQsetNoticeProcessor) setNoticeProcessor;
  decltype(&PQsslAttribute) sslAttribute;
  decltype(&PQstatus) status;
  decltype(&PQuser) user;
};

// Loads libpq at the first call, once whichever threads ask, and keeps it
// for the life of the process. Nothing when it cannot be loaded, and then
// for good: libpqFailure() says why.
[[nodiscard]] const LibpqLibrary* libpqLibrary();

// Why libpqLibrary() gives nothing, for people: the file that could not be
// loaded and what provides it. Empty when libpq is loaded (or not yet tried).
[[nodiscard]] const std::string& libpqFailure();

// For tests of a missing libpq: the file to load instead of libpq's own name
// (on Windows, from the program's folder). Has an effect only before the
// first libpqLibrary().
void setLibpqFileForTesting(std::string fileName);

}  // namespace quorvane::library
