// Seed data of the stand-in service, readable JSON under dataservice/seed/:
//   <schema>/<table>.json   a JSON array of rows {"id", "lang", "data", "indexchar", "indexint"}
//   <schema>/<table>.<part>.json  more rows of the same table, kept apart by feature
//                           ("tolva" holds the global data, every other folder a customer)
//   credentials.json        [{"lic", "user", "password"}]: demo logins, stored as PBKDF2 hashes
//   files/<lic>/<typ>/...   service files (templates, logos, ...) copied into the data folder
//   operations/<name>.json  reference data of the service operations (operation_data.h)
#pragma once

#include <filesystem>

#include "service_database.h"

struct TSeedReport {
  int schemas = 0;
  int tables = 0;
  int rows = 0;
  int files = 0;
};

// Loads every seed file into the database and copies the service files into
// `filesRoot`. Throws ETolvaException naming the file (and the row) on a
// malformed seed file: a broken seed stops the service.
TSeedReport LoadSeed(TServiceDatabase& db, const std::filesystem::path& seedDir,
                     const std::filesystem::path& filesRoot);

// One row of a seed file (also used by tests to build rows); throws
// ETolvaException on a malformed number.
TServiceRow SeedRow(const boost::json::value& value);
