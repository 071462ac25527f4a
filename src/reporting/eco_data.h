// The data record of the environmental report: tonnes of a data file's
// products in five groups of H statements and stored amounts in three
// groups of LZV categories, with the company's record. Main thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

#include "store/load_data.h"

class TAllData;

namespace reporting {

struct TEcoRecord {
  std::array<double, 5> HTonnes{};     // "eco14_5A" .. "eco14_5E"
  std::array<double, 3> LzvAmounts{};  // "eco9_6A" .. "eco9_6C"
  std::string NamesA, NamesB;          // "eco14_5AT", "eco14_5BT"
  bool HasData() const;
  boost::json::object ToJson() const;
};

// Adds one product: its H codes and LZV ids (JSON arrays), its workplace
// amounts, unit and density. A product without stored amount adds nothing.
void AddEcoProduct(TEcoRecord& record, std::string_view name, std::string_view hCodes, std::string_view lzv,
                   std::string_view aou, std::string_view unit, std::string_view density);

// The record with "company" and "company_id" of the file's company, or none
// when the file cannot be read or no product adds anything. A file that is not
// open is read from the service for the customer.
std::optional<boost::json::object> BuildEcoData(TAllData& registry, const std::string& fileId,
                                                const std::string& customer, const std::string& language);

}  // namespace reporting
