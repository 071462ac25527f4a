// The label composer's rows; values go in bound.
#include "records/label_template_rows.h"

#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

std::vector<TSavedLabelTemplate> SavedLabelTemplates(TAllData& tables, const std::string& prodId,
                                                     const std::string& productTable) {
  std::vector<TSavedLabelTemplate> out;
  TBasicData* saved = tables.GetObject(ldLabelSave);
  // The query has no condition, so every saved template is read and the product is matched below
  // by exact text. Columns count from 0 in the order requested (id, n, prod_id, t), while rows
  // count from 1.
  const auto rows = saved ? saved->Select({}, {}, {"id", "n", "prod_id", "t"}, {}, std::string()) : nullptr;
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    if (rows->GetU(r, 2) != prodId || rows->GetU(r, 3) != productTable) continue;
    std::int64_t id = 0;
    // A row whose id does not read as a number is dropped.
    if (TryTextToInt64(rows->GetU(r, 0), id)) out.push_back({id, std::string(rows->GetU(r, 1))});
  }
  return out;
}

std::optional<std::int64_t> SavedLabelTemplateId(TAllData& tables, const std::string& name) {
  TBasicData* saved = tables.GetObject(ldLabelSave);
  const auto rows = saved ? saved->Select({"n"}, {name}, {"id"}, {}, std::string()) : nullptr;
  std::int64_t id = 0;
  // Only the last returned row is tried. If its id does not read, the result is none even when an
  // earlier row of that name has a good one.
  if (!rows || rows->RowCount() == 0 || !TryTextToInt64(rows->GetU(rows->RowCount(), 0), id)) return std::nullopt;
  return id;
}

std::optional<TLabelCompany> LabelCompanyOf(TAllData& tables, std::int64_t id) {
  TBasicData* companies = tables.GetObject(ldDistributor);
  const auto row = id > 0 && companies ? companies->SelectByID({"dtyp", "n"}, {}, id) : nullptr;
  if (!row || row->RowCount() == 0) return std::nullopt;
  std::int64_t type = 0;
  // An unreadable type becomes 0 and the company is still returned with its name.
  const int shownType = TryTextToInt64(row->GetU(1, 0), type) ? static_cast<int>(type) : 0;
  return TLabelCompany{shownType, std::string(row->GetU(1, 1))};
}
