// The export templates of a list window: which template a table's list
// prepares, whether the customer has his own, and fetching them into the
// template cache when the window is created (in the background: a failed
// fetch is logged and the export later reports the missing template).
// Main thread.
#pragma once

#include <string>

#include "store/columns_info.h"
#include "store/load_data.h"

class TAllData;

// The pictogram and statement list: its fixed filter's first value without
// trailing digits + "_report.xlsx" (none without a fixed filter); lists of
// open data files: none; every other list "report.xlsx".
std::string ListTemplateName(LoadData table, const TColumnsInfo& columns);

struct TListTemplates {
  bool OwnTemplate = false;
  std::string TemplateOwner;  // the customer code when he has his own template
};
// False for an empty name or when the customer has no template of that name;
// otherwise the owner becomes the customer code.
bool UseCustomerTemplate(TAllData& registry, const std::string& name, TListTemplates& templates);
// Fetches the shared template (and the customer's own) of the list.
TListTemplates PrepareTemplates(TAllData& registry, LoadData table, const TColumnsInfo& columns);
