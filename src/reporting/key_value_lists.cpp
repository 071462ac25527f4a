// The key/value pick lists of the report dialogs.
#include "reporting/key_value_lists.h"

#include <boost/json.hpp>

#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/columns_info.h"
#include "store/result_table.h"

namespace reporting {
namespace json = boost::json;

namespace {

// One entry of a fixed list. The key goes into the output row untouched, while translatorKey is
// only used to look up the text shown beside it. Both point at string literals, so the tables can
// be constexpr.
struct TKeyCaptionRow {
  const char* key;
  const char* translatorKey;
};

// The two columns differ on purpose: "subst" is the key handed on, but its text comes from
// "btn_svhc". The order here is the order of the rows in the list.
constexpr TKeyCaptionRow kListKindRows[] = {
    {"h", "popup_h"},        {"p", "popup_p"},      {"GHS", "popup_ghs"}, {"class", "popup_class"},
    {"prod", "edt_producer_id"}, {"subst", "btn_svhc"}, {"adr", "btn_adr"},  {"msds", "btn_msds"},
    {"pelnpk", "popup_pel"}, {"pelnpkeu", "popup_oel"}};

// Row 13 shares the key "h" with row 1: the row number tells them apart.
constexpr TKeyCaptionRow kAllFilesCriteriaRows[] = {
    {"h", "popup_h"},
    {"p", "popup_p"},
    {"class", "popup_class"},
    {"producer_id", "edt_producer_id"},
    {"bkneed", "chck_bkneed"},
    {"supplier", "edt_supplier"},
    {"bl", "btn_msds"},
    {"items", "substance"},
    {"adr", "btn_adr"},
    {"nazev_prod", "edt_nazev_prod"},
    {"skupenstvi", "cmb_skupenstvi"},
    {"lzv", "edt_lzv"},
    {"h", "cmb_ghstyp"},
    {"stav_pouzivani", "edt_stav_pouzivani"},
    {"zpusob_skladovani", "edt_zpusob_skladovani"},
    {"skl_trida", "edt_skl_trida"},
    {"statusl", "edt_statusl"},
    {"trida_horlavosti", "edt_trida_horlavosti"},
    {"prod_id", "edt_prod_id"}};

// An untranslated entry shows its translator key, such as "popup_h", instead of a blank line. A
// null table counts as having no text.
std::string KeyValueText(const TSQLTolvaTableDB* texts, const std::string& key) {
  const std::string text = texts ? texts->LookupUTF8(key, "n", "t") : std::string();
  return text.empty() ? key : text;
}

// Fetches the texts with one query and then walks the array again, so the order of the query's
// answer does not matter. Rows go into a vector, not a map, which is why a key that occurs twice,
// like "h", keeps both rows.
template <std::size_t N>
TKeyValueRows TranslatedKeyRows(TAllData& registry, const TKeyCaptionRow (&rows)[N], const std::string& language) {
  std::vector<std::string> keys;
  for (const TKeyCaptionRow& row : rows) keys.emplace_back(row.translatorKey);
  const auto texts = registry.SelectTranslation(keys, 0, language);
  TKeyValueRows out;
  for (const TKeyCaptionRow& row : rows) out.emplace_back(row.key, KeyValueText(texts.get(), row.translatorKey));
  return out;
}

// Refuses a column without a field name or caption, a calculated one and a few fixed fields. "aou"
// is refused here because CompareColumnRows adds it itself, at one fixed place.
bool ComparableColumn(const TColumnInfo& column) {
  const std::string& f = column.FieldName;
  return !f.empty() && f != "prod_id" && f != "rsp_ks" && f != "skl_ks" && f != "prmn_ks" && f != "aou" &&
         !column.Caption.empty() && ColumnTypeOf(column) != TColumnType::Calculated;
}

// The order is the comparable columns of "table", then "aou", then the comparable columns of
// "aoui". Nothing removes duplicates: a field defined in both sets gets two rows.
TKeyValueRows CompareColumnRows(TAllData& registry, const std::string& language) {
  TKeyValueRows out;
  const TColumnsInfo table = registry.LoadColumns("table", language);
  for (const TColumnInfo& column : table)
    if (ComparableColumn(column)) out.emplace_back(column.FieldName, column.Caption);
  // This bypasses ComparableColumn, so "aou" is added whenever "table" defines it, even with an
  // empty caption.
  const int aou = IndexOfColumn(table, "aou");
  if (aou >= 0) out.emplace_back("aou", table[static_cast<std::size_t>(aou)].Caption);
  for (const TColumnInfo& column : registry.LoadColumns("aoui", language))
    if (ComparableColumn(column)) out.emplace_back(column.FieldName, column.Caption);
  return out;
}

}  // namespace

// Has no fallback to the key, in contrast to KeyValueText: a list without a translated title gets
// an empty one.
std::string KeyValueListTitle(TAllData& registry, const std::string& translatorKey, const std::string& language) {
  const auto texts = registry.SelectTranslation({translatorKey}, 0, language);
  return texts ? texts->LookupUTF8(translatorKey, "n", "t") : std::string();
}

TKeyValueRows KeyValueListRows(TAllData& registry, std::string_view name, const std::string& language) {
  if (name == "rlist") return TranslatedKeyRows(registry, kListKindRows, language);
  if (name == "rallfiles") return TranslatedKeyRows(registry, kAllFilesCriteriaRows, language);
  if (name == "rcompare") return CompareColumnRows(registry, language);
  return {};
}

namespace {

// Writes the rows, none too: the table is emptied and captioned in any case.
int FillKeyValueTable(TAllData& registry, const TKeyValueRows& rows, const std::string& title,
                      const std::string& language) {
  // With the data language "CS", both "" and "CS" go to ldTemp and "EN" goes to ldTemp2, so a list
  // in a second language does not overwrite the first.
  const bool dataLanguage = language.empty() || language == registry.State().GetLanguage();
  TBasicData* target = registry.GetObject(dataLanguage ? ldTemp : ldTemp2);
  // The result 0 also stands for a table that could not be had, not only for a list without rows.
  if (!target) return 0;
  json::array documents;
  for (const auto& [key, value] : rows) documents.push_back(json::object{{"key", key}, {"value", value}});
  target->FillRows(documents, TFillStart::Empty, "A");
  // The title is set in this local copy, which then moves into the target.
  TColumnsInfo cols = registry.LoadColumns("keyvalue", language);
  SetColumnsTitle(cols, title);
  target->SetColumnsInfo(std::move(cols));
  return static_cast<int>(rows.size());
}

}  // namespace

int PrepareKeyValueList(TAllData& registry, std::string_view name, const std::string& language) {
  const TKeyValueRows rows = KeyValueListRows(registry, name, language);
  const std::string title = KeyValueListTitle(registry, "columns", language);
  // The comparison's column list is written even without a column: no stale list stays behind.
  if (name == "rcompare") return FillKeyValueTable(registry, rows, title, language);
  // An unknown name arrives here with no rows and is stopped by the empty check in
  // WriteKeyValueList.
  return WriteKeyValueList(registry, rows, title, language);
}

int WriteKeyValueList(TAllData& registry, const TKeyValueRows& rows, const std::string& title,
                      const std::string& language) {
  if (rows.empty()) return 0;
  return FillKeyValueTable(registry, rows, title, language);
}

}  // namespace reporting
