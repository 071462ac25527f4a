/*
 * Fills two helper tables from data kept elsewhere: the sheet template's structure and a
 * translated pick list. Each function builds a JSON array of row objects and passes it to FillRows
 * in one call, returning earlier if a table needed for that is absent. Column settings are edited
 * on a local copy and take effect through SetColumnsInfo.
 */
#include "records/prepared_lists.h"

#include <boost/json.hpp>
#include <cmath>
#include <cstdint>

#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_info.h"
#include "store/result_table.h"
#include "store/translator_lookup.h"

namespace json = boost::json;

namespace {
constexpr int kLanguageColumnWidth = 40;

// Whole sections as integers, so that section 1 reads "1" and not "1.0".
json::value SectionNumber(double section) {
  const double whole = std::trunc(section);
  // The 1e15 bound keeps the cast to int64 defined and the value exact: 1.0 becomes 1, while 1.5,
  // NaN and infinity stay doubles.
  if (whole == section && std::abs(whole) < 1e15) return json::value(static_cast<std::int64_t>(whole));
  return json::value(section);
}
}  // namespace

void PrepareTemplateKeyList(TAllData& registry) {
  if (TBasicData* texts = registry.GetObject(ldMSDSTemplateText)) {
    TColumnsInfo cols = texts->ColumnsInfo();
    for (std::size_t i = 1; i < cols.size(); ++i) {
      if (cols[i].FieldName == "msdstkey") cols[i].Visible = true;
      if (cols[i].FieldName == "lng") cols[i].Width = kLanguageColumnWidth;
    }
    texts->SetColumnsInfo(std::move(cols));
  }
  TBasicData* structure = registry.GetObject(ldMsdsTemplate);
  TBasicData* keys = registry.GetObject(ldMSDSTemplateTextSC);
  if (!structure || !keys) return;
  auto rows = structure->Select({}, {}, {"oddil", "t", "shortcut", "typ"}, SelectOption::OrderBy, "order by oddil");
  json::array documents;
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    const std::string_view typ = rows->GetU(r, 3);
    // Same three kinds that SdsKindReadsValue accepts, so the two sets have to change together.
    // Rows count from 1, fields from 0 in the order selected.
    if (typ != "" && typ != "GBVF" && typ != "GBV") continue;
    documents.push_back(json::object{{"key", SectionNumber(rows->GetFloat(r, 0))},
                                     {"desc", rows->GetU(r, 1)},
                                     {"value", rows->GetU(r, 2)}});
  }
  keys->FillRows(documents, TFillStart::Empty, "A");
}

void PrepareInfoMailTypes(TAllData& registry, const std::string& language) {
  const TColumnsInfo mailColumns = registry.LoadColumns("infomail", language);
  // A missing pick list reads as "[]" and ends here, so the table keeps its earlier rows.
  const std::vector<std::string> entries = JSONArrayToTexts(TranslatorField(registry, "cmb_mtyp", "v").value_or("[]"));
  if (entries.empty()) return;
  TBasicData* types = registry.GetObject(ldInfoMailTyp);
  if (!types) return;
  json::array documents;
  // Keys are positions: entries "a", "b" become mtyp0 and mtyp1, so reordering the pick list
  // changes the text behind a key.
  for (std::size_t i = 0; i < entries.size(); ++i)
    documents.push_back(json::object{{"key", "mtyp" + std::to_string(i)}, {"value", entries[i]}});
  types->FillRows(documents, TFillStart::Empty, "A");
  TColumnsInfo cols = registry.LoadColumns("keyvalue", language);
  SetColumnsTitle(cols, GetColumnsTitle(mailColumns));
  types->SetColumnsInfo(std::move(cols));
}
