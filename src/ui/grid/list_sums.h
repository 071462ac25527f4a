// TSumarizationRecord: the sum rows of a list view: per view column with a
// sum, the amounts of the listed rows in kilograms and in litres, and the
// footer cells of list and user reports. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/load_data.h"
#include "ui/grid/list_layout.h"

class TAllData;

struct TSumaRow {
  double Kilograms = 0;
  double Litres = 0;
  bool Active = false;
};
using TSumaRows = std::vector<TSumaRow>;

struct TSumarizationRecord {
  std::string TotalCaption;
  bool HasKilograms = false;
  bool HasLitres = false;
  TSumaRows Rows;

  // One row per view column, active where the column sums; true when any does.
  bool Init(const TColViewItems& columns);
  void Clear();
  // Adds one cell to its column's sum. mode 0 by unit (mass units and "vocc"
  // to kilograms, the rest to litres), 1 all in kilograms, 2 all in litres;
  // a density of 0 counts as 1. context: the table of the row.
  void AddValue(TAllData& registry, std::string_view value, std::string_view unit, std::int64_t rowID,
                LoadData context, int mode, int column, std::string_view field, double density);
  // One cell per row: the sum by FormatDecimals (padded) when above 0, else " ";
  // the first blank cell holds the caption with the unit ("Kg" or "l").
  enum class TSumUnit { Litres, Kilograms };
  std::vector<std::string> FooterTexts(TAllData& registry, TSumUnit unit, int decimals, const std::string& language);
  bool HasSums() const { return !Rows.empty() && (HasKilograms || HasLitres); }
};
