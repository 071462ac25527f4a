// The rules of the major-accident report over plain values: which row of
// the accident table a product matches (as a named substance or by its
// hazard category), the ratios of its amount to the qualifying quantities,
// the sums per risk group, the report type and the rows the document shows.
// The store-facing part (accident_data.h) reads the rows and products and
// hands them here. Any thread; nothing here touches the store.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/fwd.hpp>

namespace reporting {

inline constexpr int kAccidentRiskGroups = 4;
// Below this ratio an item does not count; also the group threshold of the
// lower report types (the stored constant keeps 0.02 itself out of it).
inline constexpr double kAccidentCountRatio = 0.02;
inline constexpr double kAccidentLowGroupThreshold = 0.019999999999999;
// A qualifying quantity of 0 stands for this many tonnes.
inline constexpr double kAccidentZeroQuantity = 0.001;

// One row of the accident table (`ldAccident`).
struct TAccidentRow {
  std::int64_t Id = 0;
  std::string V1;        // CAS number (named substance) or H code (category)
  std::string V2;        // further codes
  int AccTyp = 0;        // 1 named substance, 0 hazard category
  std::string AccHCode;  // category code, order in `ldAccidentCode`
  std::string Class;     // hazard-class id, "0" for none
  int AccRisk = 0;       // risk group 0 to 3
  double L = 0;          // column A, tonnes
  double L2 = 0;         // column B, tonnes
  std::string Status;    // "C", "G" of a named-substance entry
  std::string Vzplanuti; // UN number selecting one entry of a substance
  std::string Name;      // the substance's name: key of merged items
};

// What the rules need of one product; texts already looked up.
struct TAccidentProduct {
  std::string ProdId;
  std::string Name;
  bool Substance = false;              // "substance" = "1"
  std::vector<std::string> Cas;        // components' CAS numbers, trimmed
  std::vector<std::string> HCodes;     // single H codes (combined ones split)
  std::vector<std::string> ClassIds;   // the product's hazard-class ids
  std::set<int> ReportVariants;            // ids of "rep_sp"
  std::string UnNumber;                // from its transport record
  double AmountTonnes = 0;             // stored amount in the chosen operations
  std::string PackageCounts;           // "n,n" per counted workplace
  std::string PackageSize;             // "baleni"
  std::string Unit;                    // "jn"
  int State = 0;                       // "skupenstvi"
  std::string StateText;
  std::string StorageText;
  std::string ClassTexts;              // class texts joined by ";"
};

// The order of a category code in `ldAccidentCode`; 50 or more never wins.
struct TAccidentCode {
  std::string Code;
  std::string Text;
  int Order = 50;
};

struct TReportLine {
  std::string Prod_id, Name, Substance, StateText, Cl, Category, Ammount, Storage;
  int State = 0;
  std::string AmmountTN;
  std::string N;
  double Limit = 0;
};

// One match of one product in one risk group.
struct TRepItem {
  std::int64_t RowId = 0;
  int RiskGroup = 0;
  bool Counts = false;
  bool Named = false;
  TReportLine Line;
  bool LimitsGiven = true;
  double RatioA = 0, RatioB = 0;
  double QuantityA = 0, QuantityB = 0;
  std::string Code;
  std::string SubstanceKey;
  bool Merged = false;
  double AmountTonnes = 0;
};
using TReportItems = std::vector<TRepItem>;

struct TRepOut {
  int Column = 0;      // 0 column A, 1 column B
  int ReportType = 0;  // 0 to 3
  std::array<double, kAccidentRiskGroups> SumA{};
  std::array<double, kAccidentRiskGroups> SumB{};
  std::array<double, kAccidentRiskGroups> Shown{};
  std::array<bool, kAccidentRiskGroups> Flagged{};
};

// Texts of the translator row "reportacctext": "t" for named substances,
// "t2" for mixtures.
struct TAccidentTexts {
  std::string Named;
  std::string Mixture;
};

// The category row of one product in one risk group among rows (table
// order); the index into rows, none when no row qualifies.
std::optional<std::size_t> ChooseAccidentCategory(const std::vector<TAccidentRow>& rows,
                                                  const TAccidentProduct& product,
                                                  const std::vector<TAccidentCode>& codes);
// The entry of a named substance among rows (not empty): by UN number or by
// the status that "rep_sp" asks for, else the first.
std::size_t ChooseNamedSubstanceRow(const std::vector<TAccidentRow>& rows, const TAccidentProduct& product);

// The report type raised by one group's sums; it never falls.
int RaiseReportType(int current, double sumA, double sumB);
// Flags the groups whose sum exceeds the threshold of the report type.
void FlagAccidentGroups(TRepOut& out);

// The item of a product matched to row; amounts in the product's texts.
TRepItem AddAccidentItem(const TAccidentProduct& product, const TAccidentRow& row, bool named,
                         const std::vector<TAccidentCode>& codes, const TAccidentTexts& texts, int amountDecimals);

// Every item of one product over the four risk groups. A product without
// amount, or a substance whose components have no CAS number, gives none.
// When the product's classes contradict its H codes (classTiedHCodes: H
// codes the table ties to a class) InvalidHCode names the code.
struct TAccidentMatch {
  TReportItems Items;
  std::string InvalidHCode;
};
TAccidentMatch ClassifyAccidentProduct(const TAccidentProduct& product, const std::vector<TAccidentRow>& table,
                                     const std::set<std::string>& classTiedHCodes,
                                     const std::vector<TAccidentCode>& codes, const TAccidentTexts& texts,
                                     int amountDecimals);

// Merges items of one named substance in one risk group (other products).
void MergeAccidentItems(TReportItems& items, int amountDecimals);

// The totals, report type, flags and shown texts of all items; items get
// their N, Limit and Counts; counted holds one item per product.
struct TAccidentResult {
  TRepOut Out;
  TReportItems Items;
  TReportItems Counted;
};
TAccidentResult EvaluateAccidentItems(TReportItems items, int ratioDecimals, int amountDecimals);

// The members "ReportType", "Sum", "Items0".."Items3" and "Items1x" of the
// data record (the caller adds "issue", "round", "roundn", "Company").
void WriteAccidentItems(const TAccidentResult& result, int ratioDecimals, boost::json::object& record);

// A number with decimals, locale-free.
std::string AccidentNumberText(double value, int decimals);

}  // namespace reporting
