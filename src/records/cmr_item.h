// A product of the open data file as a consignment-note line takes it: code,
// name, packaging, content and unit, density and its transport data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/adr_info.h"
#include "store/load_data.h"

class TAllData;

struct TCMRItem {
  std::string ProductID;  // "prod_id", the product code
  std::string Name;       // "nazev_prod"
  std::string Packaging;  // "zpusob_skladovani", a pick-list value
  std::string ADRID;      // "adr"
  double Content = 0;     // "baleni", the content of one package
  std::string Unit;       // "jn"
  double Density = 0;     // "hustota"
  std::string Spare;
  TADRInfo ADR;
};
using TCMRItems = std::vector<TCMRItem>;

// The first item of that product code; -1 when none.
int FindCMRItem(const TCMRItems& items, std::string_view productID);
// Loads a product of the data-file table (by code when productID is given,
// else by row ID) into its item of items, appended when the list has none;
// the item's index, -1 when the row is not found.
int LoadCMRItem(TAllData& registry, TCMRItems& items, LoadData table, const std::string* productID,
                const std::string& lang, std::int64_t id);
