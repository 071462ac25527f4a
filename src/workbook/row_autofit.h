// Row heights for "<#row height(autofit)>": the tallest cell of the row, its text laid
// out in its own fonts in the width of its column (or merged columns), wrapped,
// rotated or stacked as printed. Without fonts (no QGuiApplication in the process)
// the height is estimated from the text length, font size and column width.
#pragma once

#include <memory>
#include <vector>

#include "workbook/number_display.h"

namespace workbook {

class Sheet;

// How a cell's text is measured: Fast takes a one-line text's height from its font
// without laying it out (the same height, only sooner); Exact lays out every text.
enum class RowFitMethod { Fast, Exact };

// Fits the rows of one run (a template fill, a label): fonts and measured texts are
// kept from row to row. One thread; lives no longer than the QGuiApplication.
class RowHeightFitter {
 public:
  explicit RowHeightFitter(RowFitMethod method = RowFitMethod::Fast);
  ~RowHeightFitter();
  RowHeightFitter(const RowHeightFitter&) = delete;
  RowHeightFitter& operator=(const RowHeightFitter&) = delete;

  // The height in points the row's content needs; at least the sheet's default height,
  // at most the largest height files allow.
  double height(const Sheet& sheet, int row, NumberLocale locale = NumberLocale::Czech);
  // As height, for each of rows in turn (the sheet unchanged meanwhile).
  std::vector<double> heights(const Sheet& sheet, const std::vector<int>& rows,
                              NumberLocale locale = NumberLocale::Czech);

 private:
  template <typename ColumnWidth>
  double fit(const Sheet& sheet, int row, NumberLocale locale, const ColumnWidth& columnWidth);
  struct Measures;
  RowFitMethod method_;
  std::unique_ptr<Measures> measures_;  // none without fonts
};

// As RowHeightFitter::height, for a single row.
double fittedRowHeight(const Sheet& sheet, int row, NumberLocale locale = NumberLocale::Czech);

}  // namespace workbook
