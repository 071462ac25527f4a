// Bands and views of a template. A band is a block of whole rows repeated once
// per record of a table; it is marked by a defined name "__table__" (sheet or
// workbook name) whose range gives the rows. Bands nest when one lies inside
// another. A view, defined on the "<#Config>" sheet (columns F, G, H from row 2:
// view name, source table, condition), is a table of the records of its source
// for which the condition is true; a band over a view is named after the view.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "workbook/formula_parser.h"

namespace workbook {

class Workbook;
class Sheet;

inline constexpr std::string_view kConfigSheetName = "<#Config>";

struct TemplateBand {
  std::string source;   // table or view name, as written in the band's name
  std::string defined;  // the defined name itself ("__record__")
  int firstRow = 0, lastRow = 0;
  std::vector<TemplateBand> children;  // nested bands, in row order
};

struct TemplateView {
  std::string name;
  std::string source;
  std::shared_ptr<const FormulaNode> condition;  // none: every record
};

// True for "__x__" names.
bool isBandName(std::string_view name);

// The bands of a sheet, outermost first, in row order. Throws
// ETolvaException(Err_Template) for bands that overlap without nesting.
std::vector<TemplateBand> findTemplateBands(const Workbook& workbook, int sheetIndex);

// Removes the band names of the sheet (from the sheet and the workbook).
void removeTemplateBandNames(Workbook& workbook, int sheetIndex);

// The views of a configuration sheet. Throws ETolvaException(Err_Template) for a bad condition.
std::vector<TemplateView> readTemplateViews(const Sheet& config);

}  // namespace workbook
