// The consignment note's lines, fixed texts and prohibition lists as the
// register holds them.
#include <boost/json.hpp>

#include "foundation/text_conversion.h"
#include "foundation/text_search.h"
#include "foundation/tolva_exception.h"
#include "records/cell_texts.h"
#include "records/cmr_item.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/column_queries.h"
#include "store/result_table.h"

namespace {

// ReadLines fetches these columns by position, and its display helper also looks the name up by
// the same index. A column inserted or moved here has to be renumbered there.
const std::vector<std::string> kCmrLineFields = {"prod_id", "podlimit", "mnozstvi", "lq1",    "jn",
                                                 "nazev_prod", "un",    "ammount",  "baleni", "cbz",
                                                 "zpusob_skladovani", "statno", "adrname", "obsk", "tunel",
                                                 "adrid", "hustota"};

// A missing table, row or value gives an empty text, so callers need no checks of their own. Data
// starts at row 1.
std::string CmrInfoField(TAllData& registry, const char* name, const char* field) {
  TBasicData* info = registry.GetObject(ldInfo);
  auto row = info ? info->Select({"n"}, {name}, {field}, 0, "") : nullptr;
  return row && row->HasData() && !row->IsNull(1, 0) ? std::string(row->GetU(1, 0)) : std::string();
}

// Reads strings and whole numbers and skips other elements: ["1202", 1203, null] gives "1202" and
// "1203". A number with a leading zero has to be stored as a string, because a bare 0083 is not
// valid JSON and would leave the whole list empty.
std::vector<std::string> CmrTextList(std::string_view json) {
  std::vector<std::string> list;
  boost::system::error_code ec;
  const boost::json::value value = boost::json::parse(json, ec);
  if (ec || !value.is_array()) return list;
  for (const auto& item : value.as_array()) {
    if (item.is_string()) list.emplace_back(item.as_string());
    else if (item.is_int64()) list.push_back(std::to_string(item.as_int64()));
  }
  return list;
}

std::string CmrTranslatorText(TAllData& registry, const std::string& key) {
  auto rows = registry.SelectTranslation({key}, 0, "");
  return rows && rows->HasData() ? std::string(rows->GetU(1, rows->FieldIndex("t"))) : std::string();
}

}  // namespace

// Gives an empty list when the register has no such table or the query fails; the points
// calculation and the loading check then simply find nothing to do.
TCMRLines TCMRClass::ReadLines(TAllData& registry) {
  TCMRLines lines;
  TBasicData* table = registry.GetObject(ldCMR);
  if (!table) return lines;
  auto rows = table->Select({}, {}, kCmrLineFields, 0, "");
  if (!rows) return lines;
  const auto text = [&](int r, int c) { return std::string(rows->GetU(r, c)); };
  const auto display = [&](int r, int c) {
    return ResolveItemText(registry, rows->GetVariant(r, c), ldCMR, kCmrLineFields[static_cast<std::size_t>(c)], 0,
                           0);
  };
  for (int r = 1; r <= rows->RowCount(); ++r) {
    TCMRLine line;
    line.ProductID = text(r, 0);
    line.ProductText = display(r, 0);
    // Without its product row the line still names its product by its code.
    if (line.ProductText.empty()) {
      // Only the shown text loses its brackets and quotes, so ["12"] reads 12. ProductID keeps the
      // stored form, by which the mixed loading check recognises products.
      line.ProductText = line.ProductID;
      std::erase_if(line.ProductText, [](char c) { return c == '[' || c == ']' || c == '"'; });
    }
    // Category and LQ1 stay as typed; CalcSmallQuantityPoints interprets them, so odd input is
    // judged in one place.
    line.Category = text(r, 1);
    line.Quantity = UTF8ToFloatAny(rows->GetU(r, 2));
    line.LQ1 = text(r, 3);
    line.UnitName = display(r, 4);
    line.Name = text(r, 5);
    line.UN = text(r, 6);
    line.Amount = text(r, 7);
    line.Package = text(r, 8);
    line.Labels = text(r, 9);
    line.PackagingText = display(r, 10);
    line.StatNo = text(r, 11);
    line.ADRName = text(r, 12);
    line.PackingGroup = text(r, 13);
    line.Tunnel = text(r, 14);
    line.ADRID = text(r, 15);
    line.Density = UTF8ToFloatAny(rows->GetU(r, 16));
    lines.push_back(std::move(line));
  }
  return lines;
}

void TCMRClass::CalcSmallQuantityPoints(TAllData& registry, TUlimitRecord& record) {
  CalcSmallQuantityPoints(record, ReadLines(registry));
}

// Gathers the wording apart from the arithmetic, so the overloads that take these texts can work
// without the register. Entry 0 of the pick list is the verdict within the limit, entry 1 the one
// above it.
TCMRPointsTexts TCMRClass::PointsTexts(TAllData& registry) {
  TCMRPointsTexts texts;
  const std::string language = registry.State().GetLanguage();
  texts.ItemsWord = PluralEnding(CmrTranslatorText(registry, "items"), 1, language);
  texts.NoLimit = CmrTranslatorText(registry, "noulimit");
  texts.Below = PickListEntry(registry, "cmrvals", 0, "", "v2");
  texts.Above = PickListEntry(registry, "cmrvals", 1, "", "v2");
  texts.CategoryCaption = GetColumnCaption(registry.LoadColumns("cmr", language), "podlimit");
  // Without the note's column definitions the summary rows still name their category.
  if (texts.CategoryCaption.empty()) texts.CategoryCaption = CmrTranslatorText(registry, "cmrcategory");
  return texts;
}

std::string TCMRClass::PointsSummaryText(TAllData& registry, const TUlimitRecord& record) {
  return PointsSummaryText(record, PointsTexts(registry));
}

std::string TCMRClass::PointsTableJSON(TAllData& registry, const TUlimitRecord& record) {
  return PointsTableJSON(record, PointsTexts(registry));
}

// Anything missing or malformed leaves its part of the rules empty instead of failing.
// FindMixedLoadingConflict then finds no clash from that part: without UE nothing is barred beside
// UN 0083, and without label texts no label has to travel alone.
TCMRLoadingRules TCMRClass::LoadingRules(TAllData& registry) {
  TCMRLoadingRules rules;
  rules.UE = CmrTextList(CmrInfoField(registry, "cmrunerror", "ue"));
  rules.UE2 = CmrTextList(CmrInfoField(registry, "cmrunerror", "ue2"));
  boost::system::error_code ec;
  // Parsing with an error code keeps bad or absent text from throwing. In the loop the member "n"
  // is not taken as a label, and values that are not strings are passed over.
  const boost::json::value labels = boost::json::parse(CmrInfoField(registry, "cmrcbzerror", "data"), ec);
  if (!ec && labels.is_object())
    for (const auto& [label, text] : labels.as_object())
      if (label != "n" && text.is_string()) rules.LabelTexts[std::string(label)] = std::string(text.as_string());
  return rules;
}

// Returns quietly when the load is allowed and throws otherwise, naming both products. The
// conflict holds positions, so the names have to come from the same list that was checked.
void TCMRClass::CheckMixedLoading(TAllData& registry) {
  const TCMRLines lines = ReadLines(registry);
  const auto conflict = FindMixedLoadingConflict(lines, LoadingRules(registry));
  if (!conflict) return;
  throw ETolvaException(TError::ERR_ADR_CMR,
                        {lines[conflict->first].ProductText, ", ", lines[conflict->second].ProductText});
}
