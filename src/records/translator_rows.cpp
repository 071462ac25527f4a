/*
 * Reads rows of the translation table into plain structs that own their strings, so callers keep
 * no tie to the query result. The control texts and the numbered message are selected without a
 * type condition and filtered by TranslatorTypeIs; the translation rows are taken by key and
 * language alone. A missing result gives an empty map or nothing.
 */
#include "records/translator_rows.h"

#include <string_view>

#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace {

// "typ" is compared as a number: rows carry it as text or as a number.
bool TranslatorTypeIs(std::string_view typ, int wanted) {
  // Quotes and blanks are skipped, so 2 and "2" in quotes both match 2; any other character that
  // is not a digit rejects the row.
  int value = 0;
  for (char c : typ) {
    if (c == '"' || c == ' ') continue;
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return !typ.empty() && value == wanted;
}

}  // namespace

TControlTexts ReadControlTexts(TBasicData& translator) {
  TControlTexts texts;
  const auto rows = translator.Select({}, {}, {"n", "t", "h", "e", "typ"}, 0, {});
  if (!rows) return texts;
  // Result rows count from 1, fields from 0 in the order of the select list, so typ is field 4.
  for (int r = 1; r <= rows->RowCount(); ++r) {
    if (!TranslatorTypeIs(rows->GetU(r, 4), 2)) continue;
    const std::string key(rows->GetU(r, 0));
    if (key.empty()) continue;
    // emplace keeps the first row of a key and ignores later ones.
    texts.emplace(key, TControlText{std::string(rows->GetU(r, 1)), std::string(rows->GetU(r, 2)),
                                    std::string(rows->GetU(r, 3))});
  }
  return texts;
}

std::optional<TNumberedMessage> ReadNumberedMessage(const TAllData* tables, int number) {
  TBasicData* translator = tables ? tables->GetObject(ldTranslator) : nullptr;
  if (!translator) return std::nullopt;
  // Number 12 looks for the key "m12"; the first row of type 4 among the matches wins.
  const auto rows = translator->Select({"n"}, {"m" + std::to_string(number)}, {"t", "c", "v", "typ"}, 0, {});
  if (!rows) return std::nullopt;
  for (int r = 1; r <= rows->RowCount(); ++r)
    if (TranslatorTypeIs(rows->GetU(r, 3), 4))
      return TNumberedMessage{std::string(rows->GetU(r, 0)), std::string(rows->GetU(r, 1)),
                              std::string(rows->GetU(r, 2))};
  return std::nullopt;
}

TTranslationRows ReadTranslationRows(TAllData& tables, const std::vector<std::string>& keys,
                                     const std::string& language) {
  TTranslationRows texts;
  const auto rows = tables.SelectTranslation(keys, 0, language);
  if (!rows) return texts;
  const int key = rows->FieldIndex("n");
  if (key < 0) return texts;
  // Columns are found by name here, and one the result lacks gives an empty text. Only "n" is
  // required, as it is the map key.
  const auto field = [&rows](int row, const char* name) {
    const int c = rows->FieldIndex(name);
    return c >= 0 ? std::string(rows->GetU(row, c)) : std::string();
  };
  for (int r = 1; r <= rows->RowCount(); ++r)
    texts.emplace(std::string(rows->GetU(r, key)),
                  TTranslationRow{field(r, "t"), field(r, "h"), field(r, "t2"), field(r, "h2")});
  return texts;
}
