// List and table documents: a table filled into the list template, wide
// tables split into column pages that are joined side by side on one sheet,
// one sheet per table, plain text, and joining previews.
#include <algorithm>
#include <cmath>
#include <functional>

#include "foundation/log.h"
#include "foundation/text_editing.h"
#include "foundation/tolva_exception.h"
#include "reporting/preview.h"
#include "store/result_table.h"
#include "workbook/column_autofit.h"
#include "workbook/template_data.h"

namespace reporting {
namespace {

// At least this many columns are cleared and resized after a run, however few the sheet itself
// reports. The stock lists use it as their page width too.
constexpr int kListPageColumnsMax = 10;

// Cells of one row (0-based columns) as texts.
std::vector<std::string> RowTexts(const TSQLTolvaTableDB& table, int row) {
  std::vector<std::string> cells;
  cells.reserve(static_cast<std::size_t>(table.FieldCount()));
  for (int c = 0; c < table.FieldCount(); ++c) cells.emplace_back(table.GetU(row, c));
  return cells;
}

// Splits the cells of a row into the pages' rows.
void SplitIntoPages(std::vector<std::string> cells, int perPage, std::vector<TColumnRecords>& pages,
                    std::vector<int>* columnCounts) {
  // Cell i goes to page i / perPage at position i % perPage: with 14 cells and 7 per page, cell 9
  // lands on page 1, position 2.
  const int count = static_cast<int>(cells.size());
  for (int p = 0, first = 0; first < count; ++p, first += perPage) {
    // Cells beyond the prepared pages are dropped, so a sum row wider than the captions adds no
    // page.
    if (p >= static_cast<int>(pages.size())) break;
    TColumnRecord record;
    const int last = std::min(count, first + perPage);
    for (int i = first; i < last && i - first < static_cast<int>(record.c.size()); ++i)
      record.c[static_cast<std::size_t>(i - first)] = std::move(cells[static_cast<std::size_t>(i)]);
    // A row adds a record only to the pages it reaches; a row shorter than the captions leaves the
    // later pages without one.
    pages[static_cast<std::size_t>(p)].push_back(std::move(record));
    // Each call overwrites the counts, so they describe the last row split. SplitTablesIntoPages
    // passes them for the captions alone.
    if (columnCounts) (*columnCounts)[static_cast<std::size_t>(p)] = last - first;
  }
}

// The list template lays out ten columns; those a page does not use go.
void ClearColumnsBeyond(workbook::Sheet& sheet, int used) {
  // With 6 columns used and a sheet ending at column 6, columns 7 to 10 are still cleared and
  // resized; a sheet ending at column 12 is cleared up to 12.
  const int last = std::max(sheet.lastColumn(), kListPageColumnsMax);
  if (used + 1 > last) return;
  sheet.clearColumns(used + 1, last);
  for (int c = used + 1; c <= last; ++c) sheet.setColumnWidth(c, -1);
}

// Restyles a column's cells from a row down whose kind takes accepts. A column
// holds few styles: each is changed once (change false: it stays) and the
// cells get the changed style's id.
void RestyleColumnCells(workbook::Sheet& sheet, int column, int firstRow,
                        const std::function<bool(workbook::CellKind)>& takes,
                        const std::function<bool(workbook::Style&)>& change) {
  // Pairs of old and new style id. The list stays short because it grows by one per distinct
  // style, not per cell, so a linear search is enough.
  std::vector<std::pair<workbook::StyleId, workbook::StyleId>> changed;
  sheet.restyleColumn(column, firstRow, [&](workbook::CellKind kind, workbook::StyleId from) {
    if (!takes(kind)) return from;
    auto known = std::find_if(changed.begin(), changed.end(), [from](const auto& p) { return p.first == from; });
    if (known == changed.end()) {
      workbook::Style style = sheet.styleOf(from);
      // The change works on a copy, so other columns sharing the old style keep their look. A
      // refusal is remembered as well, by mapping the id to itself, and change is not asked again.
      changed.emplace_back(from, change(style) ? sheet.addStyle(style) : from);
      // The insertion may move the vector's storage, so the iterator is taken afresh.
      known = changed.end() - 1;
    }
    return known->second;
  });
}

// Rows 1 and 2 are left out of the restyling; everything from here down takes part, including
// whatever the template puts below the records.
constexpr int kListFirstDataRow = 3;

// The list template leaves its data cells' alignment open: the column's own
// (0 left, 1 centred, 2 right, as the grid shows it) fills it in for the rows
// below the heading. A cell the template aligned itself keeps its alignment.
void ApplyColumnAlignments(workbook::Sheet& sheet, const std::vector<int>& alignments, std::size_t first,
                           int count) {
  // Indexed directly by the alignment code, so the order must stay left, centre, right and the
  // range check in the loop must stay in front of it.
  static constexpr workbook::HorizontalAlignment kAlign[] = {
      workbook::HorizontalAlignment::Left, workbook::HorizontalAlignment::Center,
      workbook::HorizontalAlignment::Right};
  for (int j = 0; j < count; ++j) {
    // The alignments cover the whole list while the sheet holds one page of it: on the second page
    // of six columns first is 6, so sheet column 1 takes entry 6.
    const std::size_t index = first + static_cast<std::size_t>(j);
    if (index >= alignments.size() || alignments[index] < 0 || alignments[index] > 2) continue;
    const int column = j + 1;
    RestyleColumnCells(sheet, column, kListFirstDataRow, [](workbook::CellKind) { return true; },
                       [&](workbook::Style& style) {
                         if (style.alignment.horizontal != workbook::HorizontalAlignment::General) return false;
                         style.alignment.horizontal = kAlign[alignments[index]];
                         return true;
                       });
  }
}

// A column of figures shows one number of decimals, never "12" beside "11,1".
void ApplyColumnNumberFormats(workbook::Sheet& sheet, const std::vector<std::string>& formats, std::size_t first,
                              int count) {
  for (int j = 0; j < count; ++j) {
    const std::size_t index = first + static_cast<std::size_t>(j);
    // A column without a format of its own keeps the one from the template.
    if (index >= formats.size() || formats[index].empty()) continue;
    const int column = j + 1;
    // Only numeric cells are touched, so texts in the same column keep their style. Unlike the
    // alignment, the format replaces whatever the template had set.
    RestyleColumnCells(sheet, column, kListFirstDataRow,
                       [](workbook::CellKind kind) { return kind == workbook::CellKind::Number; },
                       [&](workbook::Style& style) {
                         style.numberFormat = formats[index];
                         return true;
                       });
  }
}

// The sheet with this exact name gets no header, page setup or orientation. The index counts from
// 1, as in the loops that call this.
bool IsConfigSheet(const workbook::Workbook& book, int index) {
  return book.sheet(index).name() == "<#Config>";
}

// A list's sums and captions split into its column pages (its rows are read in place).
struct TColumnPages {
  // Both are indexed by page first, then by row; all three vectors have one entry per page.
  std::vector<TColumnRecords> sums, headers;
  std::vector<int> pageColumns;  // columns on each page
};

// The captions alone decide how many columns each page has: 23 captions at 6 per page give 6, 6, 6
// and 5. The sums are cut at the same places so that they stay under their columns.
TColumnPages SplitTablesIntoPages(const std::vector<const TSQLTolvaTableDB*>& tables,
                                  const std::vector<std::string>& captions, int perPage, int pages) {
  const std::size_t count = static_cast<std::size_t>(pages);
  TColumnPages split{std::vector<TColumnRecords>(count), std::vector<TColumnRecords>(count),
                     std::vector<int>(count, 0)};
  // The second table is the optional sums table and may be absent or null; its pages then stay
  // empty. Data rows count from 1, as row 0 holds the field captions.
  if (tables.size() > 1 && tables[1])
    for (int r = 1; r <= tables[1]->RowCount(); ++r)
      SplitIntoPages(RowTexts(*tables[1], r), perPage, split.sums, nullptr);
  SplitIntoPages(captions, perPage, split.headers, &split.pageColumns);
  return split;
}

// The column pages side by side on the first page's sheet, printed one page wide each.
void JoinColumnPages(workbook::Workbook& output, int sheet,
                     const std::vector<std::unique_ptr<workbook::Workbook>>& pageBooks,
                     const std::vector<int>& pageColumns) {
  // Needs at least one page, since the first and last counts are read unchecked. Page 0 is already
  // on the sheet, so pageBooks starts with page 1 and each page p is found at p - 1.
  const int pages = static_cast<int>(pageColumns.size());
  auto& setup = output.sheet(sheet).pageSetup();
  // A last page of a single column would be centred alone on its paper, so centring is given up
  // for the whole sheet.
  if (pageColumns.back() < 2) setup.centerHorizontally = false;
  setup.fitToPages = true;
  setup.fitWidth = pages;
  // The first free column. Each copy returns the next one, so the pages follow without gaps: with
  // 6, 6 and 5 columns the copies start at columns 7 and 13.
  int next = pageColumns[0] + 1;
  for (int p = 1; p < pages; ++p)
    next = CopySheetColumns(*pageBooks[static_cast<std::size_t>(p - 1)], output, 2, next,
                            pageColumns[static_cast<std::size_t>(p)], sheet);
}

}  // namespace

// Turns pixel widths into whole percents. Rounding can miss 100, so the last column takes the
// difference: three widths of 100 give 33, 33 and 34, while six equal ones round up to 17 each,
// 102 in all, and the last drops to 15.
std::vector<int> NormalizeColumnWidths(const std::vector<int>& pixels) {
  double sum = 0;
  for (int w : pixels) sum += w;
  std::vector<int> percents;
  // Also covers an empty list and keeps the division below from dividing by zero.
  if (sum <= 0) return std::vector<int>(pixels.size(), 0);
  int total = 0;
  for (int w : pixels) {
    percents.push_back(static_cast<int>(std::nearbyint(w / (sum / 100))));
    total += percents.back();
  }
  if (total > 0 && total != 100 && !percents.empty()) percents.back() += 100 - total;
  return percents;
}

// Decides how many columns go on one page and sets the orientation (1 landscape, 0 portrait) on
// every path. The result is 0 for a list without columns, which callers must handle before
// dividing by it.
int TPreview::ColumnsPerPage(int count, int& orientation, bool landscape) const {
  if (landscape) {
    orientation = 1;
    // PageColumns is an input here, the most columns allowed on a single page; a wider list is cut
    // into pages of 6.
    return count <= PageColumns ? count : 6;
  }
  struct TBand {
    // The first band whose last is not below count applies, so the bands must stay in ascending
    // order. A perPage of 0 keeps all columns on one page: 7 columns fit on one landscape page, 12
    // make two portrait pages of 6, and 24 make three landscape pages of 8.
    int last, perPage, orientation;  // count up to last
  };
  static constexpr TBand kBands[] = {
      {5, 0, 0},   {10, 0, 1},  {12, 6, 0},  {14, 7, 1},  {16, 8, 1},  {18, 9, 1},  {20, 10, 1},
      {23, 6, 0},  {24, 8, 1},  {27, 9, 1},  {30, 10, 1}, {32, 8, 1},  {34, 9, 1},  {36, 8, 1},
      {38, 9, 1},  {40, 10, 1}, {41, 6, 1},  {45, 9, 1},  {48, 8, 1},  {200, 10, 1},
  };
  // Counts outside the bands still get a usable layout.
  if (count < 0 || count > 200) {
    orientation = 1;
    return 6;
  }
  for (const TBand& band : kBands) {
    if (count > band.last) continue;
    orientation = band.orientation;
    return band.perPage == 0 ? count : band.perPage;
  }
  orientation = 1;
  return 6;
}

// Replaces the whole margin list, so any extra top space has to be added after this call.
void TPreview::SetListMargins(int orientation) {
  Margins = orientation == 1 ? TMarginList{0.17, 1.0, 0, 0.269291338582677, 0, 0}
                             : TMarginList{0.17, 0.9055118110237, 0.17, 0.269291338582677, 0, 0};
  SetLogoScale(orientation == 1 ? 0.9 : 0.7);
}

// Fills the template once per column page: page 0 goes into the output, each further page into its
// own workbook, and the finished pages are joined at the end. tables[0] holds the records,
// tables[1] the optional sums. The captions, not the table's fields, set the number of columns and
// pages.
void TPreview::CreateTablePreview(const std::vector<const TSQLTolvaTableDB*>& tables, const std::string& title,
                                  const std::string& subtitle, const std::vector<std::string>& sheetNames,
                                  const std::vector<std::string>& captions, const std::string& templateName,
                                  bool landscape, bool growTop) {
  if (ReplaceImages) engine_->afterWorkbook = [this](workbook::Workbook& book) { ReplaceImageTags(book); };
  Progress({}, 0, 100, 1);
  engine_->beforeSheet = [this](workbook::Workbook&, int) { Progress({}, 1, 100, 30); };
  engine_->afterSheet = [this](workbook::Workbook&, int) { Progress({}, 1, 100, 45); };
  // Declared before end, so the page workbooks still exist when end is destroyed, on the early
  // returns too.
  std::vector<std::unique_ptr<workbook::Workbook>> pageBooks;
  TBuildEnd end(*this);

  LoadTemplate(templateName);
  if (TemplateFile().empty()) {
    BuildErrorReport("Nelze nahrát šablonu " + templateName, "ReportList", TAfterReport::Raise);
    return;
  }
  // An empty title or subtitle keeps what the preview already has.
  if (!title.empty()) Title = title;
  if (!subtitle.empty()) Subtitle = subtitle;
  SheetNames.clear();
  for (const std::string& name : sheetNames) SheetNames.push_back(MakeSheetName(name, &output_));
  OpenTemplateWorkbook();
  const int columnCount = static_cast<int>(captions.size());
  int orientation = 0;
  // The call reads the old PageColumns as the landscape limit before the result overwrites it, so
  // a caller wanting landscape sets the limit anew before each build.
  PageColumns = ColumnsPerPage(columnCount, orientation, landscape);
  // A list without columns has no pages: the document stays empty.
  if (columnCount == 0 || PageColumns <= 0 || tables.empty() || !tables[0]) return;
  SetListMargins(orientation);
  // Line breaks plus one, or none for an empty subtitle.
  const int subtitleLines = Subtitle.empty() ? 0 : static_cast<int>(std::count(Subtitle.begin(), Subtitle.end(), '\n')) + 1;
  // Two lines fit the normal margin and each further one adds 0.2. A subtitle of four lines with
  // growTop gets 0.4 here and 0.07 below, 0.47 in all.
  if (growTop && subtitleLines >= 3) Margins[1] += 0.2 * (subtitleLines - 2);
  if (Subtitle.find('\n') != std::string::npos) Margins[1] += 0.07;

  // Rounds up, so a partly filled last page counts: 23 columns at 6 per page give 28 / 6 = 4
  // pages.
  const int pages = (columnCount + PageColumns - 1) / PageColumns;
  for (int p = 1; p < pages; ++p) {
    auto book = std::make_unique<workbook::Workbook>();
    book->addSheet(kPlaceholderSheet);
    pageBooks.push_back(std::move(book));
  }
  for (int s = 1; s <= template_.sheetCount(); ++s) {
    if (IsConfigSheet(template_, s)) continue;
    // The header and page setup calls take a workbook rather than a sheet, so the sheet meant must
    // be the active one.
    template_.setActiveSheet(s);
    SetSheetHeader(template_, Title, Subtitle, false, LogoFile, logoLayout_);
    SetSheetPageSetup(template_, 100, ExportOptions.pageWord, ExportOptions.ofWord, Margins, 0, false, 0, true, true);
    // Set after the general page setup so that the orientation chosen for the column count is the
    // one that stands.
    template_.sheet(s).pageSetup().orientation =
        orientation == 1 ? workbook::Orientation::Landscape : workbook::Orientation::Portrait;
  }
  template_.setActiveSheet(1);

  TColumnPages split = SplitTablesIntoPages(tables, captions, PageColumns, pages);
  std::vector<TColumnRecords>& sums = split.sums;
  const std::vector<TColumnRecords>& headers = split.headers;
  const std::vector<int>& pageColumns = split.pageColumns;
  Progress({}, 1, 100, 10);

  int producedSheet = 0;
  for (int p = 0; p < pages; ++p) {
    const std::size_t page = static_cast<std::size_t>(p);
    for (int j = 0; j < pageColumns[page]; ++j) {
      // The variables are numbered within the page: with 6 per page, column 6 of the list is
      // Width0 and Align0 of the second page.
      const std::size_t column = static_cast<std::size_t>(p * PageColumns + j);
      if (column < WidthPercents.size()) engine_->setNumber("Width" + std::to_string(j), WidthPercents[column]);
      if (column < ColumnAlignments.size()) engine_->setNumber("Align" + std::to_string(j), ColumnAlignments[column]);
    }
    engine_->setNumber("PageOrientation", orientation);
    engine_->setNumber("ColumnCount", pageColumns[page]);
    AddColumnRecordTable(*engine_, "header", headers[page]);
    const int firstColumn = p * PageColumns;
    // The records are read from the table itself, from the page's first column on; the count stops
    // at the table's last field when the final page is not full.
    AddResultColumnsTable(*engine_, "record", *tables[0], firstColumn,
                          std::min(PageColumns, tables[0]->FieldCount() - firstColumn));
    // Each page is visited once, so its sums can be moved out instead of copied.
    AddColumnRecordTable(*engine_, "sum", std::move(sums[page]));
    RegisterFunctions({"PctW", "fontformat"});
    Progress({}, 1, 100, 10 * p + 20);
    workbook::Workbook& target = p == 0 ? output_ : *pageBooks[page - 1];
    const int sheet = RunReport("ReportList", nullptr, 0, false, nullptr, &target);
    // A failed run skips the naming and the joining as well; end still closes the build.
    if (RunFailed) return;
    target.setActiveSheet(sheet);
    // The unused columns go and the styles are set while the page still stands alone, because the
    // column numbers used here are the page's own, not those of the joined sheet.
    ClearColumnsBeyond(target.sheet(sheet), pageColumns[page]);
    ApplyColumnAlignments(target.sheet(sheet), ColumnAlignments, static_cast<std::size_t>(p * PageColumns),
                          pageColumns[page]);
    ApplyColumnNumberFormats(target.sheet(sheet), ColumnNumberFormats, static_cast<std::size_t>(p * PageColumns),
                             pageColumns[page]);
    if (p == 0) producedSheet = sheet;
    // Every further run starts from a freshly opened template. The header and page setup are not
    // repeated: only the columns of these pages are used, on the sheet of page 0.
    if (p + 1 < pages) OpenTemplateWorkbook();
  }
  if (!SheetNames.empty()) {
    output_.setActiveSheet(producedSheet);
    SetSheetNameSafe(SheetNames[0], output_);
  }
  if (pages > 1) {
    JoinColumnPages(output_, producedSheet, pageBooks, pageColumns);
    // The columns of the other pages have only now reached the output sheet, so the image tags are
    // replaced there once more.
    if (ReplaceImages) ReplaceImageTags(output_);
  }
}

// Prepares widths, alignments and captions for CreateTablePreview. The page split is worked out
// here from grid.columns and there again from the fields of grid.rows, so both must have the same
// number of columns for the widths to fit their pages.
void TPreview::CreateGridPreview(const TGridReport& grid) {
  Progress({}, 0, 100, 1);
  Progress({}, 1, 100, 5);
  int orientation = 0;
  // An empty grid would give 0; the minimum keeps the loop's step positive.
  const int perPage = std::max(1, ColumnsPerPage(static_cast<int>(grid.columns.size()), orientation, false));
  WidthPercents.clear();
  ColumnAlignments.clear();
  for (std::size_t first = 0; first < grid.columns.size(); first += static_cast<std::size_t>(perPage)) {
    // Widths are normalized page by page, so the columns of each page add up to 100 percent rather
    // than those of the whole list.
    std::vector<int> pixels;
    for (std::size_t i = first; i < grid.columns.size() && i < first + static_cast<std::size_t>(perPage); ++i) {
      // A column without a width counts as 100 pixels instead of vanishing: widths of 0 and 300
      // become 25 and 75 percent.
      pixels.push_back(grid.columns[i].widthPixels == 0 ? 100 : grid.columns[i].widthPixels);
      ColumnAlignments.push_back(grid.columns[i].alignment);
    }
    for (int w : NormalizeColumnWidths(pixels)) WidthPercents.push_back(w);
  }
  // Must be set before CreateTablePreview, which reads it at its start to install the image step.
  ReplaceImages = grid.pictograms;
  std::vector<std::string> captions;
  // Row 0 of the table gives the captions. Without a table there are none, and CreateTablePreview
  // stops before it touches the null pointer.
  if (grid.rows)
    for (int c = 0; c < grid.rows->FieldCount(); ++c) captions.emplace_back(grid.rows->GetU(0, c));
  CreateTablePreview({grid.rows, grid.sums}, grid.title, grid.searchText, {grid.title}, captions, "report.xlsx",
                     false, false);
}

void TPreview::CreateExportPreview(const TSQLTolvaTableDB& table, const std::vector<std::string>& captions) {
  WidthPercents.assign(static_cast<std::size_t>(table.FieldCount()), 50);
  ColumnAlignments.assign(static_cast<std::size_t>(table.FieldCount()), 0);
  std::vector<std::string> names = captions;
  // Brings the captions to the table's width: missing ones become empty and surplus ones are
  // dropped, so every field gets a column.
  names.resize(static_cast<std::size_t>(table.FieldCount()));
  CreateTablePreview({&table}, "Export", {}, {"export"}, names, "report.xlsx", false, false);
}

void TPreview::CreateStockPreview(const std::vector<const TSQLTolvaTableDB*>& tables,
                                  const std::vector<std::string>& notes, const std::vector<std::string>& captions,
                                  const std::vector<std::string>& sheetNames, const std::string& templateName) {
  PageColumns = kListPageColumnsMax;
  // Ten fixed columns whose percents add up to 100. CreateTablesPreview reads widths and
  // alignments from these members, so they are set before the call.
  WidthPercents = {7, 17, 10, 10, 10, 10, 10, 10, 9, 7};
  ColumnAlignments = {0, 0, 2, 2, 2, 2, 2, 2, 2, 2};
  CreateTablesPreview(tables, sheetNames, captions, templateName, true);
  for (int s = 1; s <= output_.sheetCount(); ++s) {
    if (output_.sheet(s).name() == kPlaceholderSheet) continue;
    // Notes are matched to sheets by position, not by table: a null table makes no sheet and so
    // uses up no note.
    const std::size_t note = static_cast<std::size_t>(s - 1);
    // Column 11 lies just right of the ten list columns. The note is written after the build
    // because the clearing of unused columns reaches that far.
    output_.sheet(s).setText(4, 11, note < notes.size() ? notes[note] : std::string());
    output_.sheet(s).setRowHeight(4, 0);
  }
}

// Makes one sheet per table, all with the same captions and without splitting into column pages.
// Each table is run into a workbook of its own, trimmed and styled there, and then copied into the
// output.
void TPreview::CreateTablesPreview(const std::vector<const TSQLTolvaTableDB*>& tables,
                                   const std::vector<std::string>& sheetNames,
                                   const std::vector<std::string>& captions, const std::string& templateName,
                                   bool landscape) {
  Progress({}, 0, 100, 1);
  engine_->beforeSheet = [this](workbook::Workbook&, int) { Progress({}, 1, 100, 30); };
  engine_->afterSheet = [this](workbook::Workbook&, int) { Progress({}, 1, 100, 45); };
  LoadTemplate(templateName);
  if (TemplateFile().empty()) return;
  SheetNames.clear();
  for (const std::string& name : sheetNames) SheetNames.push_back(MakeSheetName(name, &output_));
  TColumnRecords header;
  // Given its own target, the record lands in header and not in Rows, so it survives the clearing
  // of Rows and serves every table.
  AddColumnRecord(0, captions, &header);
  for (std::size_t t = 0; t < tables.size(); ++t) {
    // The index still advances past a null table, so the remaining tables keep their own sheet
    // names.
    if (!tables[t]) continue;
    workbook::Workbook book;
    book.addSheet(kPlaceholderSheet);
    // Opened anew for each table, since the sheet title is written into the template before the
    // run.
    OpenTemplateWorkbook();
    // Each table's sheet carries its own sheet name as the header title.
    const std::string sheetTitle = t < SheetNames.size() ? SheetNames[t] : std::string();
    for (int s = 1; s <= template_.sheetCount(); ++s) {
      if (IsConfigSheet(template_, s)) continue;
      template_.setActiveSheet(s);
      SetSheetHeader(template_, sheetTitle, {}, false, LogoFile, logoLayout_);
      SetSheetPageSetup(template_, 100, ExportOptions.pageWord, ExportOptions.ofWord, Margins, 0, false, 0, true,
                        true);
      if (landscape) template_.sheet(s).pageSetup().orientation = workbook::Orientation::Landscape;
    }
    template_.setActiveSheet(1);
    Rows.clear();
    for (int r = 1; r <= tables[t]->RowCount(); ++r) AddColumnRecord(0, RowTexts(*tables[t], r));
    for (std::size_t j = 0; j < WidthPercents.size(); ++j) engine_->setNumber("Width" + std::to_string(j), WidthPercents[j]);
    for (std::size_t j = 0; j < ColumnAlignments.size(); ++j)
      engine_->setNumber("Align" + std::to_string(j), ColumnAlignments[j]);
    engine_->setNumber("PageOrientation", landscape ? 1 : 0);
    SetListMargins(landscape ? 1 : 0);
    engine_->setNumber("ColumnCount", tables[0] ? tables[0]->FieldCount() : 0);
    AddColumnRecordTable(*engine_, "header", header);
    AddColumnRecordTable(*engine_, "record", Rows);
    // These lists have no sums, but the template still gets the table, with no rows.
    AddColumnRecordTable(*engine_, "sum", {});
    RegisterFunctions({"PctW", "fontformat"});
    Progress({}, 1, 100, 10 * static_cast<int>(t) + 20);
    const int sheet = RunReport("ReportList", nullptr, 0, false, nullptr, &book);
    // Leaves only the loop: sheets already copied stay in the output and the placeholder is still
    // removed below.
    if (RunFailed) break;
    book.setActiveSheet(sheet);
    ClearColumnsBeyond(book.sheet(sheet), static_cast<int>(captions.size()));
    ApplyColumnAlignments(book.sheet(sheet), ColumnAlignments, 0, static_cast<int>(captions.size()));
    Rows.clear();
    // Deleted only if another sheet remains. Afterwards the produced sheet is the first, which is
    // the one copied.
    if (const int placeholder = book.sheetIndex(kPlaceholderSheet); placeholder > 0 && book.sheetCount() > 1)
      book.deleteSheet(placeholder);
    book.setActiveSheet(1);
    workbook::Sheet& copy = output_.copySheet(book.sheet(1));
    // The renaming works on the active sheet, so the copy has to be made active first.
    output_.setActiveSheet(output_.indexOf(copy));
    if (t < SheetNames.size()) SetSheetNameSafe(SheetNames[t], output_);
  }
  RemovePlaceholderSheet();
}

// Builds the document without a template: one text line per row, all in column 1 of the active
// sheet.
void TPreview::CreateTextPreview(const std::string& text, const std::string& title) {
  Title = title;
  Subtitle.clear();
  SheetNames = {title};
  HasLogo = false;
  workbook::Sheet& sheet = output_.activeSheet();
  try {
    sheet.setColumnWidth(1, 104);
    SetSheetNameSafe(MakeSheetName(title), output_);
    std::vector<std::string> lines;
    std::size_t from = 0;
    // Splits at line feeds and drops a carriage return before them. A final line feed leaves an
    // empty last line: "a\r\nb\n" gives "a", "b" and "".
    for (;;) {
      const std::size_t at = text.find('\n', from);
      std::string line = text.substr(from, at == std::string::npos ? std::string::npos : at - from);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(std::move(line));
      if (at == std::string::npos) break;
      from = at + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const int row = static_cast<int>(i) + 1;
      sheet.setText(row, 1, lines[i]);
      if (lines[i].find("<souborobsah>") != std::string::npos) sheet.setRowHeight(row, 0);
    }
  } catch (const std::exception& e) {
    // A text document is shown as far as it could be filled.
    TTolvaLog::Write(TLogLevel::Warning, "TPreview", std::string("text document: ") + e.what());
  }
  auto& setup = sheet.pageSetup();
  setup.horizontalDpi = 600;
  setup.verticalDpi = 600;
  setup.paperSize = 9;
  // Replaces the starting width once the rows are filled. It stands outside the try block, so a
  // partly filled document is fitted as well.
  sheet.setColumnWidth(1, workbook::fittedColumnWidth(sheet, 1));
}

// Takes over only the first sheet of the other preview, and its title only if this one has none. A
// null or empty preview adds no sheet.
void TPreview::AppendPreview(TPreview* other, const std::string& sheetName) {
  if (!other) return;
  if (Title.empty()) Title = other->Title;
  workbook::Workbook& from = other->GetOutputWorkbook();
  if (from.sheetCount() < 1) return;
  workbook::Sheet& copy = output_.copySheet(from.sheet(1));
  // The copy is made before the placeholder goes, so the workbook never runs out of sheets. The
  // deletion shifts the positions, which is why the copy's index is looked up afterwards.
  if (output_.sheet(1).name() == kPlaceholderSheet && output_.sheetCount() > 1) output_.deleteSheet(1);
  output_.setActiveSheet(output_.indexOf(copy));
  // Without a name the copy keeps the one it received when copied.
  if (sheetName.empty()) return;
  // The copy may already bear the name: it is no other sheet's, so no number is added.
  if (UpperUTF8(copy.name()) == UpperUTF8(MakeSheetName(sheetName))) return;
  SetSheetNameSafe(MakeSheetName(sheetName, &output_), output_);
}

}  // namespace reporting
