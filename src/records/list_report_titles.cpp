// Titles of list documents in the report language.
#include "records/list_report_titles.h"

#include "foundation/text_editing.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_loader.h"
#include "store/result_table.h"

namespace {

// The translator's name of the table for the header of a document in another
// language; empty when it has none.
std::string TranslatedHeader(TAllData& data, LoadData kind, const std::string& language) {
  // A scratch list takes its header from the column definitions of the prepared list, not from the
  // translator.
  if (kind == ldTemp) return GetColumnsTitle(LoadColumnsInfoOf(data, ldTemp2, language));
  const TBasicData* table = data.GetObject(kind);
  TBasicData* translator = data.GetObject(ldTranslator);
  if (!table || !translator) return {};
  // Trailing digits are dropped so that numbered tables share one header row.
  const auto rows = translator->SelectLang({"n", "typ"}, {StripTrailingDigits(table->TableName()), "header"}, {"t"},
                                           0, "", language);
  return rows && rows->RowCount() > 0 ? std::string(rows->GetU(1, 0)) : std::string();
}

}  // namespace

TListReportTitles ListReportTitles(TAllData& data, LoadData kind, const std::string& language,
                                   const TListReportTitles& given) {
  TListReportTitles titles = given;
  const std::string current = data.State().GetLanguage();
  const std::string lang = language.empty() ? current : language;
  if (!IsDataFileTable(kind)) {
    // The search text "abc" becomes "Search: abc" in the chosen language, and stays bare when the
    // word has no translation.
    if (!titles.subtitle.empty()) {
      const auto rows = data.SelectTranslation({"popup_search"}, 0, lang);
      const std::string word = rows ? rows->LookupUTF8("popup_search", "n", "t") : std::string();
      if (!word.empty()) titles.subtitle = word + ": " + titles.subtitle;
    }
    const std::string title = GetColumnsTitle(LoadColumnsInfoOf(data, kind, lang));
    // An empty title from the column definitions must not wipe out the given one.
    if (!title.empty()) titles.title = title;
  }
  if (lang == current) return titles;
  const std::string header = TranslatedHeader(data, kind, lang);
  // This comes last so that the translator's header wins over the title set above. It also
  // replaces a data file's given name when the translator has a header for that table; without
  // one, the earlier title stays.
  if (!header.empty()) titles.title = header;
  return titles;
}
