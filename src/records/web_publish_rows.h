// What a web server entry can publish: the rows of the web columns, the
// companies and the register files offered for picking, and the stored
// value of a pick (a JSON array: identifiers of columns and companies, the
// "filename" texts of register files, as the web API reads them).
// Main thread (it reads the store).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/load_data.h"

class TAllData;

struct TPickRow {
  std::string key;   // identifier, or the register file's "filename"
  std::string name;  // what the user reads
};

// The rows of ldWebColumns, ldCompany or ldFiles; empty for another table or
// a table that is not there.
std::vector<TPickRow> WebPublishRows(TAllData& registry, LoadData table);
// The keys of a stored value (a JSON array; anything else holds none).
std::vector<std::string> WebPublishKeys(std::string_view value);
// The stored value of keys: numbers for columns and companies, texts for files.
std::string WebPublishValue(LoadData table, const std::vector<std::string>& keys);
// The names of a stored value, separated by ", "; keys without a row show as themselves.
std::string WebPublishNames(TAllData& registry, LoadData table, std::string_view value);
