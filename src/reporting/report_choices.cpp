// The report dialogs' pick lists and texts, read from the store.
#include "reporting/report_choices.h"

#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace reporting {
namespace {

// Rows of the table with the fields, in the order given (the order's field is one of ours).
std::unique_ptr<TSQLTolvaTableDB> OrderedRows(TAllData& registry, LoadData table,
                                              const std::vector<std::string>& fields, const std::string& order) {
  // The order goes into the SQL text as it stands, so pass only fixed column names here. An
  // unknown table gives null, which the callers' loops test before they count rows; their lists
  // are then empty.
  TBasicData* data = registry.GetObject(table);
  return data ? data->Select({}, {}, fields, SelectOption::OrderBy, "order by " + order) : nullptr;
}

// A text that is not a whole number gives 0, the same value as a stored 0.
std::int64_t IdOf(std::string_view text) {
  std::int64_t id = 0;
  return TryTextToInt64(text, id) ? id : 0;
}

}  // namespace

std::vector<std::pair<std::int64_t, std::string>> UseStateChoices(TAllData& registry) {
  std::vector<std::pair<std::int64_t, std::string>> out;
  const auto rows = OrderedRows(registry, ldStatus, {"id", "t"}, "id");
  // Rows count from 1 and columns from 0, in the order of the fields asked for above.
  for (int r = 1; rows && r <= rows->RowCount(); ++r) out.emplace_back(IdOf(rows->GetU(r, 0)), rows->GetU(r, 1));
  return out;
}

// The name and the number are joined for display only: "Ethanol" with "64-17-5" becomes "Ethanol
// (64-17-5)". The identifier stays apart as the first of the pair.
std::vector<std::pair<std::int64_t, std::string>> SubstanceChoices(TAllData& registry) {
  std::vector<std::pair<std::int64_t, std::string>> out;
  const auto rows = OrderedRows(registry, ldEccs, {"id", "t", "c"}, "t");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    const std::string cas(rows->GetU(r, 2));
    out.emplace_back(IdOf(rows->GetU(r, 0)), std::string(rows->GetU(r, 1)) + (cas.empty() ? "" : " (" + cas + ")"));
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> ProducerChoices(TAllData& registry) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto rows = OrderedRows(registry, ldProducer, {"id", "vyrobce"}, "vyrobce");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) out.emplace_back(rows->GetU(r, 0), rows->GetU(r, 1));
  return out;
}

// The first of the pair is the mark, not the row's id. It is the kind of text that
// BuildRegulatedComponentRows compares with a component's lists.
std::vector<std::pair<std::string, std::string>> RegulatedListChoices(TAllData& registry) {
  std::vector<std::pair<std::string, std::string>> out;
  const auto rows = OrderedRows(registry, ldSVHC, {"mark", "t"}, "id");
  for (int r = 1; rows && r <= rows->RowCount(); ++r) out.emplace_back(rows->GetU(r, 0), rows->GetU(r, 1));
  return out;
}

// Goes through the files in id order and stops at the first whose filename equals fileId exactly.
// A company field that is not a number gives 0, as an unknown file does.
std::int64_t DataFileCompany(TAllData& registry, const std::string& fileId) {
  const auto rows = OrderedRows(registry, ldFiles, {"filename", "company"}, "id");
  for (int r = 1; rows && r <= rows->RowCount(); ++r)
    if (rows->GetU(r, 0) == fileId) return IdOf(rows->GetU(r, 1));
  return 0;
}

std::string ReportText(TAllData& registry, const std::string& key, const std::string& language) {
  const auto rows = registry.SelectTranslation({key}, 0, language);
  const std::string text = rows ? rows->LookupUTF8(key, "n", "t") : std::string();
  // A row with an empty text counts as missing too, so a dialog shows the key rather than a blank.
  return text.empty() ? key : text;
}

// Unlike ReportText this does not fall back to the key, so a caller can tell that there is no
// text.
std::string ReportTextField(TAllData& registry, const std::string& key, const std::string& field) {
  const auto rows = registry.SelectTranslation({key}, 0, std::string());
  return rows ? rows->LookupUTF8(key, "n", field) : std::string();
}

std::vector<std::string> ReportTextList(TAllData& registry, const std::string& key, const std::string& language) {
  TBasicData* texts = registry.GetObject(ldTranslator);
  if (!texts) return {};
  const auto rows = texts->SelectByName({key}, "v", language);
  // Row 1 is read below, so an empty result has to leave here. Should several rows come back, only
  // the first one counts.
  if (!rows || rows->RowCount() == 0) return {};
  return JSONArrayToTexts(rows->GetU(1, 0));
}

}  // namespace reporting
