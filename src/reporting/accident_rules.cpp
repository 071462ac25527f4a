// The major-accident rules: matching, ratios, sums, report type and rows.
#include "reporting/accident_rules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <boost/json.hpp>

#include "foundation/text_editing.h"

namespace reporting {
namespace json = boost::json;

namespace {

// Flammable codes: a row with such a "v2" stays a candidate above the minimum.
constexpr std::string_view kAccidentFlammableCodes = "H226H225H223H222H229";
// The running minimum in ChooseAccidentCategory starts here, so a row whose L lies above it
// becomes a candidate only through a flammable V2.
constexpr double kAccidentStartMinimum = 100000;
// Serves both as the rank of a code missing from the list and as the starting best rank. Since a
// row must rank strictly below it to win, an unlisted code cannot be chosen by order.
constexpr int kAccidentNoOrder = 50;

bool AccidentContains(const std::vector<std::string>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

int AccidentCodeOrder(const std::vector<TAccidentCode>& codes, std::string_view code) {
  for (const auto& c : codes)
    if (c.Code == code) return c.Order;
  return kAccidentNoOrder;
}

// An unknown code gives empty text, so the category cell then shows the bare code followed by a
// space.
std::string AccidentCodeText(const std::vector<TAccidentCode>& codes, std::string_view code) {
  for (const auto& c : codes)
    if (c.Code == code) return c.Text;
  return {};
}

// Looks for the whole of V2 inside the joined list, so V2 must be one unbroken piece of it, such
// as "H226". The empty test matters because find locates an empty string at position 0, which
// would make each row without a V2 flammable.
bool AccidentIsFlammable(std::string_view v2) {
  return !v2.empty() && kAccidentFlammableCodes.find(v2) != std::string_view::npos;
}

double AccidentRatio(const TRepItem& item, bool columnB) { return columnB ? item.RatioB : item.RatioA; }

// Shortest text that reads back as the same double, so 50.0 becomes "50" with no padding decimals.
std::string AccidentShortNumber(double value) {
  char buffer[40];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Scales, rounds half away from zero and scales back: 0.12346 with 4 decimals becomes 1234.6, then
// 1235, then 0.1235. Decimals outside 0 to 12 are clamped.
double AccidentRound(double value, int decimals) {
  const double scale = std::pow(10.0, std::clamp(decimals, 0, 12));
  return std::round(value * scale) / scale;
}

// One document row; quoted rows carry every element but the last as text.
json::array AccidentRowJson(const TRepItem& item, bool quoted) {
  // Cells are positional: ten texts, then the limit, then 1 or 0 for Counts. Reordering them
  // changes what a reader of the record finds at each index.
  const TReportLine& l = item.Line;
  json::array row{l.Prod_id, l.Name, l.Substance, l.Cl, l.Category, l.Ammount, l.Storage, l.StateText,
                  l.AmmountTN, l.N};
  if (quoted)
    row.emplace_back(AccidentShortNumber(l.Limit));
  else
    row.emplace_back(l.Limit);
  row.emplace_back(item.Counts ? 1 : 0);
  return row;
}

}  // namespace

// Pads to exactly the given decimals, clamped to 0 to 12: 2.5 with 4 gives "2.5000". A value too
// long for the buffer gives empty text rather than a cut number.
std::string AccidentNumberText(double value, int decimals) {
  char buffer[64];
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 12));
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

// Works in two passes: the first collects candidates while lowering the minimum L, the second
// picks the best-ranked code among the rows at the final minimum. Codes P3a, P3b and P5 then get a
// further choice over all candidates, including those above the minimum.
std::optional<std::size_t> ChooseAccidentCategory(const std::vector<TAccidentRow>& rows,
                                                  const TAccidentProduct& product,
                                                  const std::vector<TAccidentCode>& codes) {
  std::vector<std::size_t> candidates;
  double minimum = kAccidentStartMinimum;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const TAccidentRow& row = rows[i];
    // The class filter applies only when the product has classes and the row names one; a product
    // without class ids passes every row here.
    if (row.Class != "0" && !product.ClassIds.empty() && !AccidentContains(product.ClassIds, row.Class)) continue;
    minimum = std::min(minimum, row.L);
    // Compared with the minimum so far, and earlier candidates are not removed when it falls. With
    // L of 50, 10 and a flammable 200, all three become candidates although the final minimum is
    // 10.
    if (row.L == minimum || AccidentIsFlammable(row.V2)) candidates.push_back(i);
  }
  if (candidates.empty()) return std::nullopt;
  // A lone candidate wins without a look at its code's order, so even an unlisted code is accepted
  // here.
  if (candidates.size() == 1) return candidates.front();

  std::optional<std::size_t> result;
  int best = kAccidentNoOrder;
  for (std::size_t i : candidates) {
    // Drops candidates that were the minimum only for a time, and flammable rows above it. On
    // equal order the earlier row stays, because the comparison below is strict.
    if (rows[i].L != minimum) continue;
    const int order = AccidentCodeOrder(codes, rows[i].AccHCode);
    if (order < best) {
      best = order;
      result = i;
    }
  }
  if (!result) return std::nullopt;
  const std::string code = rows[*result].AccHCode;

  // Takes the first candidate, in table order, whose V2 contains one of the product's H codes;
  // this may be a flammable row above the minimum. Empty codes are skipped since they would be
  // found in any V2. Without a hit the ranked result stands.
  if ((code == "P3a" || code == "P3b") && !product.HCodes.empty()) {
    for (std::size_t i : candidates)
      for (const auto& h : product.HCodes)
        if (!h.empty() && rows[i].V2.find(h) != std::string::npos) return i;
    return result;
  }
  // For P5 codes the first candidate replaces the ranked result, and a report variant may then
  // select another candidate by its exact trimmed code. Variant 1 takes precedence over variant 2
  // when both are set.
  if (code.starts_with("P5")) {
    result = candidates.front();
    std::string wanted;
    if (product.ReportVariants.contains(1))
      wanted = "8";
    else if (product.ReportVariants.contains(2))
      wanted = "9";
    if (wanted.empty()) return result;
    for (std::size_t i : candidates)
      if (TrimUTF8(rows[i].AccHCode) == wanted) return i;
  }
  return result;
}

// Returns an index into rows, and 0 also for an empty list, so the caller must make sure rows is
// not empty before using it.
std::size_t ChooseNamedSubstanceRow(const std::vector<TAccidentRow>& rows, const TAccidentProduct& product) {
  if (rows.size() <= 1) return 0;
  std::string wanted = "XXX";
  if (product.ReportVariants.contains(3))
    wanted = "C";
  else if (product.ReportVariants.contains(4))
    wanted = "G";
  // Rows are tested one at a time, UN number before status, so an earlier row with the wanted
  // status is taken ahead of a later row with the matching UN number.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!product.UnNumber.empty() && rows[i].Vzplanuti == product.UnNumber) return i;
    if (rows[i].Status == wanted) return i;
  }
  return 0;
}

// Column B matters only once sumA reaches 1: sums of 1.2 and 0.3 give type 2, 1.2 and 1.0 give
// type 3. The maximum with current lets one group raise the type without a later, smaller group
// lowering it.
int RaiseReportType(int current, double sumA, double sumB) {
  int type = 0;
  if (sumA >= 1 && sumB >= 1)
    type = 3;
  else if (sumA >= 1)
    type = 2;
  else if (sumA >= kAccidentCountRatio)
    type = 1;
  return std::max(current, type);
}

// Needs the final ReportType, which selects both the threshold and the column compared, so it must
// run after all groups have been summed.
void FlagAccidentGroups(TRepOut& out) {
  const double threshold = out.ReportType >= 2 ? 1.0 : kAccidentLowGroupThreshold;
  for (int g = 0; g < kAccidentRiskGroups; ++g)
    out.Flagged[g] = (out.ReportType == 3 ? out.SumB[g] : out.SumA[g]) > threshold;
}

// Copies the product's texts and the row's quantities into one item and computes both ratios. N,
// Limit and Counts stay at their defaults until EvaluateAccidentItems knows the column and the
// report type.
TRepItem AddAccidentItem(const TAccidentProduct& product, const TAccidentRow& row, bool named,
                         const std::vector<TAccidentCode>& codes, const TAccidentTexts& texts, int amountDecimals) {
  TRepItem item;
  item.RowId = row.Id;
  // The clamp keeps the group usable as an index into the per-group arrays of TRepOut.
  item.RiskGroup = std::clamp(row.AccRisk, 0, kAccidentRiskGroups - 1);
  item.Named = named;
  item.Code = row.AccHCode;
  item.QuantityA = row.L;
  item.QuantityB = row.L2;
  // Must be tested before the zeros are replaced below. An item with a missing quantity still
  // enters SumA and SumB, but this flag keeps it out of the shown sums.
  if (item.QuantityA == 0 || item.QuantityB == 0) item.LimitsGiven = false;
  // Avoids a division by zero and makes the ratio large instead: 0.5 tonnes against a quantity of
  // 0 gives 500.
  if (item.QuantityA == 0) item.QuantityA = kAccidentZeroQuantity;
  if (item.QuantityB == 0) item.QuantityB = kAccidentZeroQuantity;
  item.AmountTonnes = product.AmountTonnes;
  item.RatioA = item.AmountTonnes / item.QuantityA;
  item.RatioB = item.AmountTonnes / item.QuantityB;

  TReportLine& line = item.Line;
  line.Prod_id = product.ProdId;
  line.Name = product.Name;
  line.Storage = product.StorageText;
  line.Ammount = product.PackageCounts + "x" + product.PackageSize + " " + product.Unit;
  line.State = product.State;
  line.StateText = product.StateText;
  line.AmmountTN = AccidentNumberText(item.AmountTonnes, amountDecimals);
  line.Cl = product.ClassTexts;
  if (named) {
    // This key decides which products MergeAccidentItems joins; V1 stands in when the row has no
    // name.
    item.SubstanceKey = row.Name.empty() ? row.V1 : row.Name;
    line.Substance = item.SubstanceKey;
    line.Category = texts.Named;
  } else {
    line.Category = row.AccHCode + " " + AccidentCodeText(codes, row.AccHCode);
    line.Substance = texts.Mixture;
  }
  return item;
}

// Tries each risk group on its own and adds at most one item per group, a named-substance match
// taking precedence over the hazard category.
TAccidentMatch ClassifyAccidentProduct(const TAccidentProduct& product, const std::vector<TAccidentRow>& table,
                                       const std::set<std::string>& classTiedHCodes,
                                       const std::vector<TAccidentCode>& codes, const TAccidentTexts& texts,
                                       int amountDecimals) {
  TAccidentMatch match;
  TReportItems& items = match.Items;
  if (product.AmountTonnes == 0) return match;
  // A substance is matched by its components; without their CAS numbers it
  // cannot be placed at all, not even by category.
  if (product.Substance && product.Cas.empty()) return match;
  for (int group = 0; group < kAccidentRiskGroups; ++group) {
    if (product.Substance) {
      std::vector<TAccidentRow> named;
      for (const auto& row : table)
        if (row.AccTyp == 1 && row.AccRisk == group && AccidentContains(product.Cas, row.V1)) named.push_back(row);
      if (!named.empty()) {
        items.push_back(
            AddAccidentItem(product, named[ChooseNamedSubstanceRow(named, product)], true, codes, texts, amountDecimals));
        // Skips the category search for this group only; the product can still match by category
        // in another group.
        continue;
      }
    }
    if (product.HCodes.empty()) continue;
    std::vector<TAccidentRow> rows;
    for (const auto& row : table)
      if (row.AccTyp == 0 && row.AccRisk == group && AccidentContains(product.HCodes, row.V1)) rows.push_back(row);
    if (rows.empty()) continue;
    // A row tied to no class ("0") fits any classification.
    const bool classMatched = std::any_of(rows.begin(), rows.end(), [&](const TAccidentRow& r) {
      return r.Class == "0" || AccidentContains(product.ClassIds, r.Class);
    });
    // No row fits the product's classes. That is a contradiction only if one of its H codes is
    // tied to a class; otherwise the choice below goes on, and finds nothing unless the product
    // has no classes at all.
    if (!classMatched)
      for (const auto& h : product.HCodes)
        if (classTiedHCodes.contains(h)) {
          // Names the first matching row's code, not necessarily the tied one. Items of earlier
          // groups may already be in the match, so callers must check InvalidHCode before using
          // them.
          match.InvalidHCode = rows.front().V1;
          return match;
        }
    if (const auto chosen = ChooseAccidentCategory(rows, product, codes))
      items.push_back(AddAccidentItem(product, rows[*chosen], false, codes, texts, amountDecimals));
  }
  return match;
}

// The first item of each substance and group absorbs the later ones and keeps its own quantities:
// 3 and 2 tonnes against 10 become one item with ratio 0.5.
void MergeAccidentItems(TReportItems& items, int amountDecimals) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    TRepItem& into = items[i];
    if (!into.Named || into.Merged || into.SubstanceKey.empty()) continue;
    for (std::size_t j = i + 1; j < items.size(); ++j) {
      TRepItem& other = items[j];
      if (other.Merged || !other.Named || other.Line.Prod_id == into.Line.Prod_id ||
          other.SubstanceKey != into.SubstanceKey || other.RiskGroup != into.RiskGroup)
        continue;
      into.AmountTonnes += other.AmountTonnes;
      into.Line.Prod_id += "<br>" + other.Line.Prod_id;
      into.Line.Name += "<br>" + other.Line.Name;
      into.Line.Ammount += "<br>" + other.Line.Ammount;
      into.Line.Storage += "<br>" + other.Line.Storage;
      // Only marked here and erased after the loops, so the indices and the reference into stay
      // valid; the mark also stops the item from being absorbed or used as a target again.
      other.Merged = true;
    }
    into.Line.AmmountTN = AccidentNumberText(into.AmountTonnes, amountDecimals);
    into.RatioA = into.AmountTonnes / into.QuantityA;
    into.RatioB = into.AmountTonnes / into.QuantityB;
  }
  std::erase_if(items, [](const TRepItem& item) { return item.Merged; });
}

// The order of steps matters: merge, sum all groups, flag them, then fill the items, because
// column and type depend on every group.
TAccidentResult EvaluateAccidentItems(TReportItems items, int ratioDecimals, int amountDecimals) {
  TAccidentResult result;
  MergeAccidentItems(items, amountDecimals);
  TRepOut& out = result.Out;
  for (int g = 0; g < kAccidentRiskGroups; ++g) {
    for (const auto& item : items)
      if (item.RiskGroup == g) {
        out.SumA[g] += item.RatioA;
        out.SumB[g] += item.RatioB;
      }
    if (out.SumA[g] > 1 && out.SumB[g] > 1) out.Column = 1;
    out.ReportType = RaiseReportType(out.ReportType, out.SumA[g], out.SumB[g]);
  }
  FlagAccidentGroups(out);
  const bool columnB = out.Column == 1;
  for (auto& item : items) {
    item.Line.N = AccidentNumberText(AccidentRatio(item, columnB), ratioDecimals);
    item.Line.Limit = columnB ? item.QuantityB : item.QuantityA;
    // Counting: the upper column decides for the top type only.
    item.Counts = (out.ReportType == 3 ? item.RatioB : item.RatioA) >= kAccidentCountRatio;
    // Copied only after N, Limit and Counts are set, so the copy is complete. For a product listed
    // twice the smaller amount is kept, and the first one on a tie.
    if (item.Counts && out.Flagged[item.RiskGroup]) {
      auto listed = std::find_if(result.Counted.begin(), result.Counted.end(),
                                 [&](const TRepItem& c) { return c.Line.Prod_id == item.Line.Prod_id; });
      if (listed == result.Counted.end())
        result.Counted.push_back(item);
      else if (item.AmountTonnes < listed->AmountTonnes)
        *listed = item;
    }
    if (item.LimitsGiven) out.Shown[item.RiskGroup] += AccidentRatio(item, columnB);
  }
  for (double& shown : out.Shown) shown = AccidentRound(shown, ratioDecimals);
  result.Items = std::move(items);
  return result;
}

// Each group lists its counting rows first, with the limit as text, then the others with a numeric
// limit. Both passes keep the item order.
void WriteAccidentItems(const TAccidentResult& result, int ratioDecimals, json::object& record) {
  record["ReportType"] = result.Out.ReportType;
  json::array sums;
  for (double shown : result.Out.Shown) sums.emplace_back(AccidentRound(shown, ratioDecimals));
  record["Sum"] = std::move(sums);
  for (int g = 0; g < kAccidentRiskGroups; ++g) {
    json::array rows;
    for (const auto& item : result.Items)
      if (item.RiskGroup == g && item.Counts) rows.emplace_back(AccidentRowJson(item, true));
    for (const auto& item : result.Items)
      if (item.RiskGroup == g && !item.Counts) rows.emplace_back(AccidentRowJson(item, false));
    record["Items" + std::to_string(g)] = std::move(rows);
  }
  json::array counted;
  for (const auto& item : result.Counted) counted.emplace_back(AccidentRowJson(item, false));
  // The key carries the report type, so type 2 writes "Items12"; adding 10 keeps it apart from the
  // group keys.
  record["Items" + std::to_string(10 + result.Out.ReportType)] = std::move(counted);
}

}  // namespace reporting
