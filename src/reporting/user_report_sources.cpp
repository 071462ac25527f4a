// The user report's reference rows, read from the store.
#include "reporting/user_report_sources.h"

#include "foundation/list_column_texts.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/register_files.h"
#include "store/result_table.h"

namespace reporting {

// Reads the reference rows a user report needs through the registry's tables and hands them back
// as plain values. The functions share no state and need no order of calls: a missing main table
// gives an empty result, and a null selection skips its loop or branch. Result rows count from 1
// and columns from 0, in the order of the selected names.
TRegulatedMarks LoadRegulatedMarks(TAllData& registry) {
  TRegulatedMarks marks;
  TBasicData* substances = registry.GetObject(ldEccs);
  if (!substances) return marks;
  const auto rows = substances->Select({}, {}, {"id", "d"}, {}, std::string());
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    std::vector<std::string> list;
    ParseListColumn(rows->GetU(r, 1), 0, list);
    // A substance whose list parses to nothing gets no entry, so a key in the result has at least
    // one mark.
    if (!list.empty()) marks[std::string(rows->GetU(r, 0))] = std::move(list);
  }
  return marks;
}

std::vector<THazardPictogramRow> LoadHazardPictogramRows(TAllData& registry) {
  std::vector<THazardPictogramRow> out;
  TBasicData* hazards = registry.GetObject(ldHGHS);
  if (!hazards) return out;
  const auto rows = hazards->Select({}, {}, {"h", "ghstyp", "ghs"}, {}, std::string());
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    out.push_back({std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1)), std::string(rows->GetU(r, 2))});
  return out;
}

std::string UserReportFileText(TAllData& registry, LoadData table) {
  TBasicData* items = registry.GetObject(table);
  if (!items) return {};
  const std::string fileName = items->ServiceName();
  std::string shown = fileName;
  if (TBasicData* files = registry.GetObject(ldFiles)) {
    const auto rows = files->Select({"filename"}, {fileName}, {"name"}, {}, std::string());
    if (rows && rows->RowCount() > 0 && !rows->GetU(1, 0).empty()) shown = std::string(rows->GetU(1, 0));
  }
  std::string company;
  if (TBasicData* companies = registry.GetObject(ldCompany)) {
    const std::int64_t id = FileCompanyByName(registry, fileName);
    // An id of 0 or less skips the query and leaves the company empty, so the text is the shown
    // name without a leading "<br>".
    const auto rows = id > 0 ? companies->SelectByID({"n"}, {}, id) : nullptr;
    if (rows && rows->RowCount() > 0) company = std::string(rows->GetU(1, 0));
  }
  return company.empty() ? shown : company + "<br>" + shown;
}

}  // namespace reporting
