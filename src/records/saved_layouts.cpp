/*
 * Removes saved layouts from the local settings table, which also holds other rows such as the
 * recent files. Names are matched by prefix, and the registry is marked as modified only when
 * something matched.
 */
#include "records/saved_layouts.h"

#include <cstdint>
#include <string>
#include <vector>

#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

int ResetSavedLayouts(TAllData& tables) {
  TBasicData* local = tables.GetObject(ldLocalIni);
  if (!local) return 0;
  std::vector<std::int64_t> ids;
  auto rows = local->Select({}, {}, {"n"}, 0, "");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    const std::string name(rows->GetU(r, 0));
    if (name.rfind("scre", 0) == 0 || name.rfind("view", 0) == 0) ids.push_back(rows->IDColumnHiddenValue(r));
  }
  // Identifiers are gathered first, so no row is deleted while the result is still being walked.
  for (std::int64_t id : ids) local->DeleteRow(id);
  if (!ids.empty()) tables.Modified = true;
  return static_cast<int>(ids.size());
}
