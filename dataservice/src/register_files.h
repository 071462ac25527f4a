// The customer's register files as the operations see them: the rows of its
// "files" table (display name and service-side table name).
#pragma once

#include <string>
#include <vector>

class TServiceDatabase;

struct TRegisterFile {
  std::string name;      // display name
  std::string fileName;  // table of its items
};

// The files of a schema whose tables exist; empty for a schema without files.
std::vector<TRegisterFile> RegisterFilesOf(TServiceDatabase& db, const std::string& schema);
