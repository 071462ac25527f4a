// The filters of a user-defined report and the products they pass, the
// pictogram entries of its designer, its stored definition (one row of the
// report table) and the per-cent column widths of its pages. Values never
// reach SQL: rows are read whole and matched here, and every value is checked
// against the form of its filter first. Any thread; nothing here touches the
// store.
#pragma once

#include <boost/json/fwd.hpp>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "store/load_data.h"

namespace reporting {

// One filter: values to look for in one product field.
struct TUserReportRecord {
  LoadData FilterKind = ldNone;
  std::string FilterKey;  // "aou", "GHS", "H", "P", "class", "items", "svhc"
  std::vector<std::string> FilterValues;
  std::string DisplayText;
  bool Negate = false;
  bool Combination = false;
};
using TReportRecords = std::vector<TUserReportRecord>;

int FindReportFilter(const TReportRecords& filters, LoadData kind, std::string_view key);
void RemoveReportFilter(TReportRecords& filters, LoadData kind, std::string_view key);
// Adds or extends the filter of (kind, key). values: a JSON array text. A
// filter without values is added only when negated. Statement codes are
// split ("H300/310" gives H300 and H310). Raises Err_invalid_value with the
// value for a value that is not of the filter's form (ids are integers,
// codes and marks letters, digits and "+"), so nothing odd is ever matched.
void AddReportFilter(TReportRecords& filters, LoadData kind, const std::string& key, std::string_view values,
                     const std::string& displayText, bool negate, bool combination);

// The five fields of a product a filter tests, as stored.
struct TUserReportProduct {
  std::string_view h, p, cls, aou, items;
};
// Substance id -> its regulated-list marks (field "d" of the substance table).
using TRegulatedMarks = std::unordered_map<std::string, std::vector<std::string>>;

// With combination every value must be in the list, without it one is
// enough; no values never match. Regulated lists look through the marks of
// the listed substances.
bool FilterMatches(const TUserReportRecord& filter, bool combination, const std::vector<std::string>& list,
                   const TRegulatedMarks& marks);
// True without filters; otherwise every filter (negated ones inverted).
bool RowPassesFilters(const TUserReportProduct& product, const TReportRecords& filters, const TRegulatedMarks& marks);

// --- pictogram entries of the designer

struct TGHSItem {
  std::string Code;           // an H code, or the pictogram's own code
  std::string PictogramCode;  // "GHS01" ...
  std::string Text;
  int Pictogram = 0;  // 1 ... 9
  int Row = -1;       // row in the pictogram's list; -1: the pictogram's own entry
  bool Checked = false;
};

class TGHSItems {
 public:
  int AddGHSItem(const std::string& code, const std::string& pictogramCode, int row, int pictogram,
                 const std::string& text);
  int FindGHSItemByRow(int pictogram, int row) const;
  int FindGHSItemByCode(int pictogram, std::string_view code) const;
  void CheckGHSPictogram(int pictogram, bool checked);
  void SetChecked(int index, bool checked) { items_.at(static_cast<std::size_t>(index)).Checked = checked; }
  const TGHSItem& At(int index) const { return items_.at(static_cast<std::size_t>(index)); }
  int Count() const { return static_cast<int>(items_.size()); }
  // The codes of the pictogram's checked list entries (its own entry never).
  std::vector<std::string> GHSCheckedCodes(int pictogram) const;
  // The codes of the checked entries, own entry included when checked.
  std::vector<std::string> GHSSelectedCodes(int pictogram) const;
  // "GHS 01" when every one of several list entries is checked, else
  // "GHS 01: H300, H301"; empty when none is checked.
  std::string GHSFilterText(int pictogram) const;
  // Checks the entries named by a stored "ghs" (nine arrays, array k for pictogram k + 1).
  void ApplyGHSSelection(std::string_view stored);

 private:
  std::vector<TGHSItem> items_;
};

// One row of the hazard table: H code, pictogram type ("GHS01"), and the
// code it is listed under ("ghs").
struct THazardPictogramRow {
  std::string H, GhsType, Ghs;
};
// The H codes behind a pictogram's selected codes (pictogram -1: every code of
// a hazard with a pictogram), as a JSON array text; "" when nothing is selected.
std::string GHSFilterCodes(const TGHSItems& items, int pictogram, const std::vector<THazardPictogramRow>& hazards);

// --- the stored definition

inline constexpr int kUserReportPictograms = 9;
// A group's two boxes as a bit set: bit 0 only this combination, bit 1 does not contain.
struct TUserReportGroup {
  bool Combination = false;
  bool NotContain = false;
  bool operator==(const TUserReportGroup&) const = default;
};
struct TUserReportDefinition {
  std::string Name;
  // Id lists of the pick fields as stored ("[...]" texts).
  std::string H, P, Eccs, Ecd, Cl;
  TUserReportGroup Ghs, HGroup, PGroup, ClassGroup, EccsGroup;  // "gb", "hb", "pb", "cb", "eb"
  std::array<std::vector<std::string>, kUserReportPictograms> Pictograms;
  std::int64_t View = -1;
  // [sort column (-2: none), direction, total mode, rounding]; only with a view.
  std::optional<std::array<int, 4>> Sort;
  bool operator==(const TUserReportDefinition&) const = default;
};
// Writes the definition's fields into the row's document.
void WriteUserReportDefinition(const TUserReportDefinition& definition, boost::json::object& document);
// Reads them back; missing or unreadable fields keep their defaults.
TUserReportDefinition ReadUserReportDefinition(const boost::json::object& document);
// The sort pick's row number (1-based) for a stored sort column, -1 for none
// or a column beyond the view's (the view changed after saving).
int SortRowFromStored(int storedColumn, int columnCount);
// The stored sort column for the sort pick's row (-1 or none gives -2).
int StoredSortColumn(int sortRow);

// --- layout

// Per cents of each page's width sum, rounded; the last column of a page
// takes what is missing to 100.
std::vector<int> PagePercentWidths(const std::vector<int>& widths, int columnsPerPage);
// A filter description wrapped into lines of at most width characters,
// breaking after commas, lines joined with CR LF.
std::string WrapAfterCommas(const std::string& text, std::size_t width);

}  // namespace reporting
