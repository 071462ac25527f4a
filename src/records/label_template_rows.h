// What the label composer reads from the store: the label templates saved
// for a product, a saved template found by its name, and the type and name
// of a producer or distributor row. Nothing raises on missing tables. Main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class TAllData;

// A saved label template: its row id and name.
struct TSavedLabelTemplate {
  std::int64_t id = 0;
  std::string name;
};
// The templates saved for the product prodId of the product table productTable, in table order.
std::vector<TSavedLabelTemplate> SavedLabelTemplates(TAllData& tables, const std::string& prodId,
                                                     const std::string& productTable);
// The id of the last template saved under name; none when there is none.
std::optional<std::int64_t> SavedLabelTemplateId(TAllData& tables, const std::string& name);

// A company row of the distributors' table: its type ("dtyp", 0 when unreadable) and name.
struct TLabelCompany {
  int type = 0;
  std::string name;
};
std::optional<TLabelCompany> LabelCompanyOf(TAllData& tables, std::int64_t id);
