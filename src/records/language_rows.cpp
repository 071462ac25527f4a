/*
 * Reads the language table in id order and keeps the rows whose flag column holds an accepted
 * spelling of "set". The list of program languages is the same read with one fixed flag, reduced
 * to the codes.
 */
#include "records/language_rows.h"

#include "foundation/sql_text.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace {
// A flag is set as a number, a quoted number or a JSON true.
bool FlagSet(std::string_view value) { return value == "1" || value == "\"1\"" || value == "true"; }
}  // namespace

std::vector<TLanguageOffer> OfferedLanguageRows(const TAllData& tables, const std::string& flagField) {
  std::vector<TLanguageOffer> languages;
  TBasicData* lang = tables.GetObject(ldLang);
  // The flag is used as a column name in the query, so text that is no field name must stop here.
  if (!lang || !IsSQLFieldName(flagField)) return languages;
  const auto rows = lang->Select({}, {}, {"n", "t", flagField}, SelectOption::OrderBy, "order by id");
  if (!rows) return languages;
  for (int r = 1; r <= rows->RowCount(); ++r)
    if (FlagSet(rows->GetU(r, 2)))
      languages.push_back({rows->IDColumnHiddenValue(r), std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1))});
  return languages;
}

std::vector<std::string> ProgramLanguageCodes(const TAllData& tables) {
  std::vector<std::string> codes;
  for (TLanguageOffer& language : OfferedLanguageRows(tables, "tolva")) codes.push_back(std::move(language.code));
  return codes;
}
