// Finding bands in defined names and views on the configuration sheet.
#include "workbook/template_bands.h"

#include <algorithm>

#include "foundation/tolva_exception.h"
#include "workbook/formula_reference.h"
#include "workbook/template_data.h"
#include "workbook/workbook.h"

namespace workbook {
namespace {
// Builds the tree of row bands for a sheet from its defined names, removes those names again, and
// reads the views of the configuration sheet. Each candidate name passes the name test, is
// resolved to rows and is then inserted into a tree whose siblings never overlap. Problems in the
// template end in an exception that carries the name of the band or view concerned.
[[noreturn]] void Fail(const std::string& message) { throw ETolvaException(TError::Err_Template, {message}); }

// The rows of a band name on the sheet, or none when it points elsewhere.
std::optional<std::pair<int, int>> BandRows(const DefinedName& name, const Sheet& sheet, bool sheetLocal) {
  std::string formula = name.formula;
  if (!formula.empty() && formula.front() == '=') formula.erase(0, 1);
  auto ref = parseFormulaRef(formula);
  if (!ref) Fail("Band " + name.name + " does not name a range: " + name.formula);
  // A reference without a sheet counts only for a name that belongs to the sheet itself; a
  // workbook name must spell out this sheet, compared without regard to ASCII case.
  if (ref->sheet.empty() ? !sheetLocal : templateNameKey(ref->sheet) != templateNameKey(sheet.name()))
    return std::nullopt;
  if (ref->shape == FormulaRef::Shape::Columns) Fail("Band " + name.name + " must name rows: " + name.formula);
  return std::make_pair(ref->row1, ref->row2);
}

// Places a band at its depth whatever order the names come in. With 3-10 in the level, 5-6 goes
// down into its children, 2-12 takes it in as a child, 12-14 becomes a sibling and 8-14 fails.
void Insert(std::vector<TemplateBand>& level, TemplateBand band) {
  for (auto& b : level) {
    bool inside = band.firstRow >= b.firstRow && band.lastRow <= b.lastRow;
    bool around = b.firstRow >= band.firstRow && b.lastRow <= band.lastRow;
    bool apart = band.lastRow < b.firstRow || band.firstRow > b.lastRow;
    // Equal ranges are both inside and around; they must not descend, so that the second loop can
    // reject them.
    if (inside && !(around)) return Insert(b.children, std::move(band));
    if (apart || around) continue;
    Fail("Bands " + b.defined + " and " + band.defined + " overlap");
  }
  // Bands already placed that lie inside the new one become its children.
  std::vector<TemplateBand> rest;
  for (auto& b : level) {
    if (b.firstRow >= band.firstRow && b.lastRow <= band.lastRow) {
      if (b.firstRow == band.firstRow && b.lastRow == band.lastRow)
        Fail("Bands " + b.defined + " and " + band.defined + " cover the same rows");
      band.children.push_back(std::move(b));
    } else {
      rest.push_back(std::move(b));
    }
  }
  std::sort(band.children.begin(), band.children.end(),
            [](const TemplateBand& a, const TemplateBand& b) { return a.firstRow < b.firstRow; });
  rest.push_back(std::move(band));
  // Siblings are disjoint, so the first row alone settles their order.
  std::sort(rest.begin(), rest.end(), [](const TemplateBand& a, const TemplateBand& b) { return a.firstRow < b.firstRow; });
  level = std::move(rest);
}
}  // namespace

bool isBandName(std::string_view name) {
  // More than four characters leaves at least one between the underscores: "____" is refused,
  // "__a__" accepted.
  return name.size() > 4 && name.substr(0, 2) == "__" && name.substr(name.size() - 2) == "__";
}

std::vector<TemplateBand> findTemplateBands(const Workbook& workbook, int sheetIndex) {
  const Sheet& sheet = workbook.sheet(sheetIndex);
  std::vector<TemplateBand> bands;
  auto add = [&](const DefinedName& name, bool sheetLocal) {
    if (!isBandName(name.name)) return;
    auto rows = BandRows(name, sheet, sheetLocal);
    if (!rows) return;
    TemplateBand band;
    band.defined = name.name;
    // Cuts two characters from each end: "__orders__" has 10, so 6 are taken from position 2,
    // giving "orders".
    band.source = name.name.substr(2, name.name.size() - 4);
    band.firstRow = rows->first;
    band.lastRow = rows->second;
    Insert(bands, std::move(band));
  };
  // Both scopes feed one tree, so a sheet name and a workbook name over the same rows are an
  // error, not an override.
  for (const auto& n : sheet.definedNames()) add(n, true);
  for (const auto& n : workbook.definedNames()) add(n, false);
  return bands;
}

void removeTemplateBandNames(Workbook& workbook, int sheetIndex) {
  Sheet& sheet = workbook.sheet(sheetIndex);
  // The sheet's own band names go wherever they point; workbook names go only if they refer to
  // this sheet, since the others mark bands elsewhere.
  std::erase_if(sheet.definedNames(), [](const DefinedName& n) { return isBandName(n.name); });
  std::erase_if(workbook.definedNames(), [&](const DefinedName& n) {
    if (!isBandName(n.name)) return false;
    auto ref = parseFormulaRef(n.formula);
    return ref && templateNameKey(ref->sheet) == templateNameKey(sheet.name());
  });
}

std::vector<TemplateView> readTemplateViews(const Sheet& config) {
  std::vector<TemplateView> views;
  constexpr int kNameColumn = 6;  // F; columns A to D hold the prefix filters of the reports
  for (int row = 2; row <= config.lastRow(); ++row) {
    std::string name = config.text(row, kNameColumn);
    // A blank name skips the row without ending the list, so views may have gaps between them.
    if (name.empty()) continue;
    TemplateView view;
    view.name = name;
    view.source = config.text(row, kNameColumn + 1);
    if (view.source.empty()) Fail("View " + name + " on the configuration sheet has no source table");
    std::string condition = config.text(row, kNameColumn + 2);
    if (!condition.empty()) {
      // Parser errors are thrown again with the view's name in front, so the message tells which
      // row to look at.
      try {
        view.condition = parseFormula(condition, FormulaSyntax::TemplateExpression);
      } catch (const ETolvaException& e) {
        Fail("View " + name + ": " + e.what());
      }
    }
    views.push_back(std::move(view));
  }
  return views;
}

}  // namespace workbook
