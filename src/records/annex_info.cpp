/*
 * Loads the classification rows stored under an annex key into parallel lists and turns them into
 * JSON, code lists, English class text and pictograms. ParseAnnexInfo does the filling;
 * LoadEccsClasses only finds the key of a row and passes it on. The lists share one row index, and
 * the output functions use the length of classno to index the others, so each loaded row must add
 * one entry to every list. Class text is built in ClassRowsText from plain rows, which
 * AnnexClassText prepares from the lists.
 */
#include "records/annex_info.h"

#include <boost/json.hpp>

#include "foundation/text_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "records/hazard_texts.h"
#include "records/hghs_info.h"
#include "records/lookup_texts.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/result_table.h"

namespace so = SelectOption;

namespace {
std::string CleanCode(std::string_view text) {
  std::string s = StripBrackets(TrimUTF8(text));
  ReplaceAllInPlace(s, "'", "");
  ReplaceAllInPlace(s, "\"", "");
  // Trimmed again because removing the quotes can expose blanks that stood inside them.
  return TrimUTF8(s);
}
// Unreadable text counts as 0, which the code below treats as "not set" for scl and the ATE
// values.
double Number(std::string_view text) {
  double v = 0;
  return TryUTF8ToFloatAny(text, v) ? v : 0;
}
}  // namespace

std::string ShortNumber(double value) { return FloatToUTF8(value); }

// The reset comes before key is copied, so key must not refer to annex.Key itself. Key is kept
// even when no rows are found.
void ParseAnnexInfo(TAllData& registry, TAnnexInfo& annex, const std::string& key) {
  annex = TAnnexInfo{};
  annex.Key = key;
  if (TrimUTF8(key).empty()) return;
  TBasicData* table = registry.GetObject(ldAnnex);
  if (!table) return;
  // The numbers given to cell() below are positions in this list, from 0 for "h" to 15 for "dust".
  // Inserting or moving a name means renumbering them.
  static const std::vector<std::string> kFields = {"h",     "hlabel", "haddon", "classno", "m",   "l_limit",
                                                   "h_limit", "scl",  "sclt",   "o",       "note", "orl",
                                                   "derm",  "gas",    "steam",  "dust"};
  // This order, by lower limit and then class, is the order of every list and so of the texts
  // built from them.
  auto rows = table->Select({"i"}, {key}, kFields, so::OrderBy, "order by l_limit,classno");
  // A null result is caught by the loop condition. Table rows count from 1, so row r lands at
  // index r - 1 of the lists.
  for (int r = 1; rows && r <= rows->RowCount(); ++r) {
    auto cell = [&](int c) { return rows->GetU(r, c); };
    annex.h.push_back(CleanCode(cell(0)));
    annex.hlabel.push_back(CleanCode(cell(1)));
    annex.haddon.push_back(CleanCode(cell(2)));
    annex.classno.push_back(StripBrackets(TrimUTF8(cell(3))));
    annex.m.push_back(static_cast<std::int32_t>(UTF8ToInt64Def(cell(4), 0)));
    annex.l_limit.push_back(Number(cell(5)));
    annex.h_limit.push_back(Number(cell(6)));
    annex.scl.push_back(Number(cell(7)) > 0);
    annex.sclt.emplace_back(cell(8));
    annex.o.push_back(TrimUTF8(cell(9)));
    // An empty text is added when there is nothing to translate, which keeps oText in step with
    // the other lists.
    annex.oText.push_back(annex.o.back().empty() ? std::string() : TranslateByKeys(registry, annex.o.back(), ""));
    annex.note.emplace_back(cell(10));
    annex.ATE.push_back({Number(cell(11)), Number(cell(12)), Number(cell(13)), Number(cell(14)), Number(cell(15))});
  }
}

// The record is emptied first, so a missing table or row leaves no classes from an earlier load.
void LoadEccsClasses(TAllData& registry, TAnnexInfo& annex, std::int64_t id) {
  annex = TAnnexInfo{};
  TBasicData* eccs = registry.GetObject(ldEccs);
  if (!eccs) return;
  auto rows = eccs->SelectByID({"i"}, 0, id);
  if (rows && rows->HasData()) ParseAnnexInfo(registry, annex, std::string(rows->GetU(1, 0)));
}

bool AnnexHasClasses(const TAnnexInfo& annex) { return !annex.classno.empty(); }

std::string AnnexToJSON(const TAnnexInfo& annex) {
  std::vector<std::string> rows;
  // classno is written without quotes, so it must already be valid JSON, such as a plain number.
  for (std::size_t i = 0; i < annex.classno.size(); ++i)
    rows.push_back("[" + annex.classno[i] + "," + std::to_string(annex.m[i]) + "," + ShortNumber(annex.l_limit[i]) +
                   "," + ShortNumber(annex.h_limit[i]) + "]");
  return "[" + JoinTexts(rows, ", ") + "]";
}

std::string AnnexHListJSON(const TAnnexInfo& annex, TCodeList form) {
  if (form == TCodeList::Joined) return JoinTexts(annex.h, ", ");
  boost::json::array a;
  for (const auto& h : annex.h) a.emplace_back(h);
  return boost::json::serialize(a);
}

// Gives the first positive value in the order orl, derm, gas, steam, dust: {0, 300, 5, 0, 0}
// yields 300. row counts from 0; a row out of range, or one without a positive value, gives an
// empty text.
std::string AnnexLimitsText(const TAnnexInfo& annex, int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= annex.ATE.size()) return {};
  for (double v : annex.ATE[static_cast<std::size_t>(row)])
    if (v > 0) return ShortNumber(v);
  return {};
}

// The single identifier is put in brackets because the lookup is given a list. The language is
// fixed to "EN" whatever the program runs in.
std::string EnglishClassText(TAllData& registry, const std::string& classID) {
  return ResolveIdListText(registry, "[" + classID + "]", "class", ldClass, "EN");
}

// The optional parts follow the class name in a fixed order: M factor, limits, H code, as in "...
// [M 10] [SCL 5 - 10], H400". An M of 0 is left out. The H code is joined with the same ", " that
// separates rows, so the result cannot be split back into rows at the commas.
std::string ClassRowsText(TAllData& registry, const std::vector<TClassRowText>& rows, THCodes hCodes) {
  std::vector<std::string> parts;
  for (const auto& row : rows) {
    std::string text = EnglishClassText(registry, row.ClassID);
    if (row.M > 0) text += " [M " + std::to_string(row.M) + "]";
    if (row.Scl) text += " [SCL " + ShortNumber(row.Low) + " - " + ShortNumber(row.High) + "]";
    if (hCodes == THCodes::Append && row.HasH) text += ", " + row.H;
    parts.push_back(std::move(text));
  }
  return JoinTexts(parts, ", ");
}

std::string AnnexClassText(TAllData& registry, const TAnnexInfo& annex, THCodes hCodes) {
  std::vector<TClassRowText> rows;
  // HasH is true for each row here, so hCodes alone decides whether the codes appear.
  for (std::size_t i = 0; i < annex.classno.size(); ++i)
    rows.push_back({annex.classno[i], annex.m[i], annex.scl[i], annex.l_limit[i], annex.h_limit[i], true, annex.h[i]});
  return ClassRowsText(registry, rows, hCodes);
}

std::vector<std::string> AnnexPictograms(TAllData& registry, const TAnnexInfo& annex) {
  if (!AnnexHasClasses(annex)) return {};
  // The pictograms are derived from the H codes in annex.h, not from the class numbers.
  THGHSInfo list;
  LoadHGHSInfoFromArray(registry, list, annex.h, "");
  return HGHSPictograms(registry, list);
}
