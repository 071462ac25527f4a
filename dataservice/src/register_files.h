// The customer's register files as the operations see them: the rows of its
// "files" table (display name and service-side table name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TServiceDatabase;

struct TRegisterFile {
  std::string name;      // display name
  std::string fileName;  // table of its items
  std::int64_t company = 0;  // the company the file belongs to; 0 when none is named
};

// The files of a schema whose tables exist; empty for a schema without files.
std::vector<TRegisterFile> RegisterFilesOf(TServiceDatabase& db, const std::string& schema);

// The name ("n") of a company of a schema's "company" table; empty when unknown.
std::string CompanyNameOf(TServiceDatabase& db, const std::string& schema, std::int64_t company);
