// A product of the open data file as a consignment-note line takes it: code,
// name, packaging, content and unit, density and its transport data; and what
// the note computes from its lines: the points of the small-quantity
// exemption, the mixed-loading check and the arrays of its document.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QDate>
#include <boost/json/fwd.hpp>

#include "records/adr_info.h"
#include "store/load_data.h"

class TAllData;

struct TCMRItem {
  std::string ProductID;  // "prod_id", the product code
  std::string Name;       // "nazev_prod"
  std::string Packaging;  // "zpusob_skladovani", a pick-list value
  std::string ADRID;      // "adr"
  double Content = 0;     // "baleni", the content of one package
  std::string Unit;       // "jn"
  double Density = 0;     // "hustota"
  std::string Spare;
  TADRInfo ADR;
};
using TCMRItems = std::vector<TCMRItem>;

// The first item of that product code; -1 when none.
int FindCMRItem(const TCMRItems& items, std::string_view productID);
// Loads a product of the data-file table (by code when productID is given,
// else by row ID) into its item of items, appended when the list has none;
// the item's index, -1 when the row is not found.
int LoadCMRItem(TAllData& registry, TCMRItems& items, LoadData table, const std::string* productID,
                const std::string& lang, std::int64_t id);

// ---- the consignment note: points of the small-quantity exemption, the
// mixed-loading check and the note's document

// One line of the note as the points, the check and the document read it.
struct TCMRLine {
  std::string ProductID;     // "prod_id"
  std::string ProductText;   // display text of "prod_id"
  std::string Name;          // "nazev_prod"
  std::string Category;      // "podlimit" as stored
  double Quantity = 0;       // "mnozstvi"
  std::string LQ1;           // "lq1", the limited quantity as text ("1 L", "0,5 kg")
  std::string Amount;        // "ammount", the number of packages
  std::string Package;       // "baleni", the content of one package
  std::string UnitName;      // the name of "jn" in the unit list
  std::string UN;            // "un"
  std::string Labels;        // "cbz", labels separated by ";"
  std::string PackagingText; // display text of "zpusob_skladovani"
  std::string StatNo;        // "statno"
  std::string ADRName;       // "adrname", or the ADR row's name in the document language
  std::string PackingGroup;  // "obsk"
  std::string Tunnel;        // "tunel"
  std::string ADRID;         // "adrid", the line's row of the transport table
  double Density = 0;        // "hustota"
};
using TCMRLines = std::vector<TCMRLine>;

// Row status in the points table.
enum class TUlimitStatus : std::uint8_t { Counted = 0, NotCounted = 1, CategoryZero = 2, Summary = 3 };

struct TUlimitRow {
  int Category = -1;  // -1 unknown
  std::string ProductText;
  double Quantity = -1;  // -1 not counted
  int Coefficient = 0;   // the maximum total quantity of the category
  double Points = 0;     // exact; rounded only where shown
  TUlimitStatus Status = TUlimitStatus::Counted;
  std::string JSON;
};
using TUlimitRows = std::vector<TUlimitRow>;

struct TUlimitCategory {
  double Total = 0;
  int MaxTotal = 0;
  double Points = 0;  // exact sum of the rows' points
};

struct TUlimitRecord {
  TUlimitRows Rows;
  std::array<TUlimitCategory, 5> Categories{};
};

// The header of one note: the parties and the vehicle by their row IDs (the
// first five rows of the distributors, the vehicle a row of the cars), the
// issue text, number, date, languages, the below-limit quantity (0 when the
// exemption does not apply) and the total points.
struct TCMRDataRecord {
  std::string supl, carrier, recip, load, unload, car;
  std::string issue, no;
  QDate date;
  std::string language, language2;
  double belowLimit = 0;
  int points = 0;
};

// The fixed texts of the verdict and the points table.
struct TCMRPointsTexts {
  std::string ItemsWord;     // "items" in its form for one
  std::string NoLimit;       // "noulimit"
  std::string Below, Above;  // "cmrvals" elements 0 and 1
  std::string CategoryCaption;  // caption of the "podlimit" column
};

// The prohibition lists of the mixed-loading check.
struct TCMRLoadingRules {
  std::vector<std::string> UE, UE2;  // "cmrunerror": "ue", "ue2"
  std::map<std::string, std::string> LabelTexts;  // "cmrcbzerror": label -> labels text
};

class TCMRClass {
 public:
  static void ClearPoints(TUlimitRecord& record);
  // ADR 1.1.3.6: each line's category, counted quantity and points; the categories' totals.
  static void CalcSmallQuantityPoints(TUlimitRecord& record, const TCMRLines& lines);
  // The same over the lines of the note table in the registry.
  static void CalcSmallQuantityPoints(TAllData& registry, TUlimitRecord& record);
  static int FirstExceededCategory(const TUlimitRecord& record);
  // No category exceeded and the exact sum of points at most 1000.
  static bool IsBelowLimit(const TUlimitRecord& record);
  static double CountedQuantity(const TUlimitRows& rows);
  // The exact sum of the counted rows' points, and that sum rounded once.
  static double CountedPointsExact(const TUlimitRecord& record);
  static int CountedPoints(const TUlimitRecord& record);
  static std::string PointsSummaryText(const TUlimitRecord& record, const TCMRPointsTexts& texts);
  static std::string PointsSummaryText(TAllData& registry, const TUlimitRecord& record);
  static std::string PointsTableJSON(const TUlimitRecord& record, const TCMRPointsTexts& texts);
  static std::string PointsTableJSON(TAllData& registry, const TUlimitRecord& record);
  static TCMRPointsTexts PointsTexts(TAllData& registry);

  // The first pair of lines that may not travel together; nothing when the load may.
  static std::optional<std::pair<std::size_t, std::size_t>> FindMixedLoadingConflict(const TCMRLines& lines,
                                                                                   const TCMRLoadingRules& rules);
  static TCMRLoadingRules LoadingRules(TAllData& registry);
  // Raises ERR_ADR_CMR naming both products when the note's lines may not travel together.
  static void CheckMixedLoading(TAllData& registry);

  // The note's "Items" and "Adr" arrays, as JSON texts; numbers with the
  // decimal separator of the note's language.
  static std::string ItemsJSON(const TCMRLines& lines, std::string_view language);
  static std::string AdrJSON(const TCMRLines& lines);
  // Base64 of ["A","B"]: packaging with content and unit, and the same with the package count.
  static std::string PackagingPair(const TCMRLine& line, std::string_view language);
  // "3;6.1" as "3(6.1)".
  static std::string LabelsText(std::string_view labels);

  // The note's document: parties, number, date, points, the exemption, the
  // points table (Base64) and the "Items" and "Adr" arrays as JSON texts.
  static boost::json::object BuildCMRDocument(TAllData& registry, const TCMRDataRecord& header,
                                              std::string_view pointsTableJSON);
  static boost::json::object BuildCMRDocument(const TCMRLines& lines, const TCMRDataRecord& header,
                                              std::string_view pointsTableJSON,
                                              const std::map<std::string, std::string>& parties);
  // The note as it is printed, in the caller's order: the mixed-loading check
  // (raises ERR_ADR_CMR, and nothing is built), the points, the header's
  // below-limit quantity and total points, then the document.
  static boost::json::object PrepareCMRDocument(TAllData& registry, TCMRDataRecord& header);
  // One line whose package is within its limited quantity, the quantity at most 1000.
  static bool IsSingleLimitedQuantity(const TCMRLines& lines, double quantity);

  // "cmr" + language + ".xlsx".
  static std::string CMRTemplateName(std::string_view language);
  // Part 0 (document language) or 1 (second language) of "CZ ⇒ EN"; empty when there is no pair.
  static std::string SplitLanguagePair(std::string_view text, int part);
  // The number of a limited-quantity text ("0,5 L" gives 0.5); 0 when none.
  static double LQNumber(std::string_view lq1);

  // The lines of the note table with their display texts.
  static TCMRLines ReadLines(TAllData& registry);
};
