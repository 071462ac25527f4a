// TTolvaDataRow: one table row as the data service sends it, optionally in an
// envelope that names its table and schema ({"table":..., "schema":...,
// "Rows": [...]}). Every value is held as text except the data document.
// Parsing never raises: a malformed text leaves Valid off and keeps what was read.
#pragma once

#include <string>
#include <string_view>

#include <boost/json/value.hpp>

class TTolvaDataRow {
 public:
  TTolvaDataRow() = default;
  explicit TTolvaDataRow(std::string_view text);

  std::string ID = "-1";  // the row's "id", or its first column when that is empty
  boost::json::value Data = boost::json::object();
  std::string Files;      // JSON text of Data's "files", when present
  std::string LastModifiedDate = "0";
  std::string Lang = "A";
  std::string State = "0";
  std::string Table;
  std::string Schema;
  bool Valid = false;  // at least one row was read
};
