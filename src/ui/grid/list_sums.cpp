/*
 * Adds up the amounts of list cells per view column and turns the totals into footer texts. Init
 * sizes the rows from the view's columns and has to come before AddValue, which ignores columns
 * outside them. An accepted cell is first read according to its field, then booked to kilograms or
 * litres by mode, unit and density. FooterTexts prints one of the two totals; Clear drops the
 * rows, so summing again needs a new Init.
 */
#include "ui/grid/list_sums.h"

#include <array>
#include <algorithm>

#include "foundation/json_arrays.h"
#include "foundation/json_list_texts.h"
#include "foundation/list_column_texts.h"
#include "foundation/text_arrays.h"
#include "foundation/text_conversion.h"
#include "foundation/text_editing.h"
#include "foundation/units_texts.h"
#include "records/item_amounts.h"
#include "records/translator_rows.h"
#include "store/all_data.h"
#include "store/result_table.h"

namespace {
constexpr std::array<std::string_view, 9> kAmountKinds{"voc",    "rsp",     "rsp_ks", "skl",  "skl_ks",
                                                       "prmn",   "prmn_ks", "baleni", "vocc"};

double Number(std::string_view text) { return StrToFloatAny(QString::fromUtf8(text.data(), static_cast<int>(text.size())), 0); }

double SumOfList(std::string_view list, std::string_view separator) {
  double sum = 0;
  for (const auto& part : SplitToTexts(list, separator)) sum += Number(TrimUTF8(part));
  return sum;
}
}  // namespace

bool TSumarizationRecord::Init(const TColViewItems& columns) {
  HasKilograms = HasLitres = false;
  // Fresh rows also discard the totals of an earlier run. The row index equals the view column
  // index, which AddValue relies on.
  Rows.assign(columns.size(), TSumaRow{});
  bool any = false;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    Rows[i].Active = columns[i].Sum;
    any = any || columns[i].Sum;
  }
  return any;
}

void TSumarizationRecord::Clear() {
  Rows.clear();
  HasKilograms = HasLitres = false;
}

void TSumarizationRecord::AddValue(TAllData& registry, std::string_view value, std::string_view unit,
                                   std::int64_t rowID, LoadData context, int mode, int column,
                                   std::string_view field, double density) {
  if (column < 0 || column >= static_cast<int>(Rows.size()) || !Rows[static_cast<std::size_t>(column)].Active) return;
  if (value.empty() || value == "null") return;
  const auto kind = std::find(kAmountKinds.begin(), kAmountKinds.end(), field);
  // The position in kAmountKinds selects the case below, so reordering that array changes how
  // fields are read. -1 means a field outside it, whose cell is taken as one plain number.
  const int position = kind == kAmountKinds.end() ? -1 : static_cast<int>(kind - kAmountKinds.begin());
  double amount = 0;
  switch (position) {
    case -1: amount = ToBaseUnit(unit, Number(value)); break;
    case 0:
    case 7: {
      std::string_view bare = value;
      // These cells may come as a one-element list: "[2.5]" is read like 2.5 before the unit
      // conversion.
      if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
      amount = ToBaseUnit(unit, Number(bare));
      break;
    }
    case 2:
    case 4:
    case 6:
      if (IsJSONArrayText(value)) amount = SumOfList(PackageCountsByAou(registry, value, context, field, ";", rowID), ";");
      break;
    case 8: amount = SumOfList(ItemAmount(registry, value, context, ";", rowID), ";"); break;
    default:
      if (IsJSONArrayText(value)) {
        TTextArray parts;
        // A negative column index is raised to 0; cast directly to size_t it would become a huge
        // one.
        ParseListColumn(value, static_cast<std::size_t>(std::max(0, AmountColumnIndex(field))), parts);
        for (const auto& p : parts) amount += Number(p);
      }
      break;
  }
  TSumaRow& row = Rows[static_cast<std::size_t>(column)];
  const bool mass = IsMassUnit(unit);
  switch (mode) {
    // With density 0.8, 10 litres count as 8 kilograms here, and 8 kilograms as 10 litres in mode
    // 2.
    case 1: row.Kilograms += mass ? amount : MulOrDivBy(TScaleOp::Multiply, density, amount); break;
    case 2: row.Litres += mass ? MulOrDivBy(TScaleOp::Divide, density, amount) : amount; break;
    default:
      if (position == 8 || mass) row.Kilograms += amount;
      else row.Litres += amount;
      break;
  }
  if (row.Kilograms > 0) HasKilograms = true;
  if (row.Litres > 0) HasLitres = true;
}

std::vector<std::string> TSumarizationRecord::FooterTexts(TAllData& registry, TSumUnit sumUnit, int decimals,
                                                          const std::string& language) {
  const bool kilograms = sumUnit == TSumUnit::Kilograms;
  const std::string unit = kilograms ? "Kg" : "l";
  // Looked up only while empty; Init and Clear leave the caption in place, so it is reused by
  // later footers.
  if (TotalCaption.empty()) {
    const TTranslationRows rows = ReadTranslationRows(registry, {"cmb_total"}, language);
    if (const auto total = rows.find("cmb_total"); total != rows.end()) TotalCaption = total->second.t2;
  }
  std::vector<std::string> cells;
  cells.reserve(Rows.size());
  for (const auto& row : Rows) {
    const double sum = kilograms ? row.Kilograms : row.Litres;
    cells.push_back(sum > 0 ? StrToUTF8(FormatDecimals(decimals, sum)) : std::string(" "));
  }
  // Sums of 0, 12 and 0 put the caption in the first cell. When every column has a positive sum,
  // no cell is blank and the caption is left out.
  for (auto& cell : cells)
    if (TrimUTF8(cell).empty()) {
      cell = TotalCaption + " (" + unit + "):";
      break;
    }
  return cells;
}
