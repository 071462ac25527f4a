/*
 * Reads one page's row texts in one language from the wizard table and skips rows whose Data is
 * null.
 */
#include "records/class_wizard_rows.h"

#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/load_data.h"
#include "store/sqlite_store.h"

std::vector<std::string> WizardPageRows(TAllData& registry, int page, const std::string& language) {
  std::vector<std::string> rows;
  TBasicData* table = registry.GetObject(ldClassWizard);
  if (!table) return rows;
  // The casts make page and o compare as numbers, so an o of 10 sorts after 2 and not before it.
  SqliteStatement st = table->Store().Prepare("select Data from " + table->SqlName() +
                                              " where Lang=? and cast(JsonGet(Data,'page') as integer)=?"
                                              " order by cast(JsonGet(Data,'o') as integer)");
  st.Bind(1, std::string_view(language));
  st.Bind(2, static_cast<std::int64_t>(page));
  while (st.Step())
    if (!st.IsNull(0)) rows.emplace_back(st.ColumnText(0));
  return rows;
}
