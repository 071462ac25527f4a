// The quantity workbook: a sheet per workplace with its header row and key,
// read back equal, and refused or reported when it does not fit the file.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>

#include "../records/seed_store.h"
#include "foundation/tolva_exception.h"
#include "support/error_code.h"
#include "reporting/file_report_export.h"
#include "reporting/lookup_list_rows.h"
#include "reporting/preview.h"
#include "reporting/quantity_workbook.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

using namespace reporting;
using testing_support::ErrorCodeOf;
namespace json = boost::json;

namespace {

// Product 1 at both workplaces, product 2 at A only; workplace C has nothing.
const char* kQuantityProducts = R"([
  {"id":2000001,"lang":"A","data":{"prod_id":"1","nazev_prod":"Aceton","jn":"l","baleni":2.5,
   "aou":[["2000001","20","40","0"],["2000002","5","10","0"]]}},
  {"id":2000002,"lang":"A","data":{"prod_id":"2","nazev_prod":"Líh","jn":"g","baleni":"500",
   "aou":[["2000001","1.5","3","0"]]}}
])";
// No product names workplace 2000003, which gives a sheet without data rows. The colon in its name
// has to be replaced before it can serve as a sheet name or a file name.
const char* kQuantityPlaces = R"([
  {"id":2000001,"lang":"A","data":{"aou":"Sklad A"}},
  {"id":2000002,"lang":"A","data":{"aou":"Sklad B"}},
  {"id":2000003,"lang":"A","data":{"aou":"Sklad C: prázdný"}}
])";

// Each test gets its own store with both tables filled and a folder path of its own. A test can
// therefore overwrite the workbook or empty a table without affecting the next one.
class QuantityWorkbook : public SeedStore {
 protected:
  QuantityWorkbook() : SeedStore("CZ") {
    Seed(ldFiles, "files", "demo");
    // The tests address the tables as ldtable0 and ldaou0, so the registry has to hand out exactly
    // these ids. The check is an EXPECT because googletest's ASSERT macros cannot be used in a
    // constructor.
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    EXPECT_EQ(reg.AddTable(ldaou0, 2000001), ldaou0);
    Put(ldtable0, kQuantityProducts);
    Put(ldaou0, kQuantityPlaces);
    // The process id keeps test processes running side by side out of each other's folder.
    // Clearing it first removes what an earlier run with the same id may have left behind.
    folder = std::filesystem::temp_directory_path() / ("tolva-qwb-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
  }
  // Runs also after a failed ASSERT, which only returns from the test body, so the workbooks do
  // not pile up in the temporary directory.
  ~QuantityWorkbook() override { std::filesystem::remove_all(folder); }
  std::filesystem::path folder;
};

}  // namespace

TEST_F(QuantityWorkbook, OneSheetPerWorkplaceWithHeaderAndKey) {
  const auto paths = ExportFileXlsx(reg, ldtable0, folder.string(), "Sklad", TWorkbookSplit::OneBook);
  ASSERT_EQ(paths.size(), 1u);
  const workbook::Workbook book = workbook::readXlsxFile(paths[0]);
  ASSERT_EQ(book.sheetCount(), 3);
  EXPECT_EQ(book.sheet(1).name(), "Sklad A");
  EXPECT_EQ(book.sheet(3).name(), "Sklad C_ prázdný");
  const auto& a = book.sheet(1);
  // The header stands in row 4 and products start in row 5. Columns 3 to 8 hold the three amounts,
  // each followed by its package count (_ks); column 11 holds the key that the import checks.
  for (int c = 1; c <= 10; ++c)
    EXPECT_EQ(a.text(4, c), (std::vector<std::string>{"prod_id", "nazev_prod", "rsp", "rsp_ks", "skl", "skl_ks",
                                                      "prmn", "prmn_ks", "jn", "baleni"}[c - 1]));
  // Comparing parsed values leaves spacing and member order out of the test.
  EXPECT_EQ(json::parse(a.text(4, 11)), json::parse(R"({"t":"t2000001","aou":"2000001"})"));
  EXPECT_EQ(a.text(5, 1), "1");
  EXPECT_EQ(a.value(5, 6).number(), 16.0);  // 40 l in packages of 2.5 l
  EXPECT_EQ(a.text(6, 1), "2");
  // The amount is in kg while the package size of a product in g is in grams: 3 * 1000 / 500 = 6.
  EXPECT_EQ(a.value(6, 6).number(), 6.0);   // 3 kg in packages of 500 g
  EXPECT_EQ(book.sheet(2).text(5, 1), "1");  // the product at two workplaces is on both sheets
  EXPECT_EQ(book.sheet(3).lastRow(), 4);     // only the header row

  // With one workbook per workplace, the file name is the given base, an underscore and the sheet
  // name, with the colon already replaced.
  const auto each = ExportFileXlsx(reg, ldtable0, folder.string(), "Sklad", TWorkbookSplit::PerWorkplace);
  ASSERT_EQ(each.size(), 3u);
  EXPECT_EQ(std::filesystem::path(each[2]).filename(), "Sklad_Sklad C_ prázdný.xlsx");
}

// Package counts that are no whole numbers keep every bit the stock row's JSON
// gives them (1/11 reads back from its text one bit off), so the workbook
// does not change with the way it is filled.
TEST_F(QuantityWorkbook, FractionalCountsEqualTheStockRow) {
  // These ids are new to the table, so the fixture's two products stay and the new ones follow
  // them.
  Put(ldtable0, R"([
    {"id":2000003,"lang":"A","data":{"prod_id":"3","nazev_prod":"Toluen","jn":"ml","baleni":"0,7",
     "aou":[["2000001","0.1","123456.789","1e-7"]]}},
    {"id":2000004,"lang":"A","data":{"prod_id":"4","nazev_prod":"Xylen","jn":"kg","baleni":11,
     "aou":[["2000001","1","2","-2.2"]]}}
  ])");
  // The workbooks are checked as built in memory, so a difference can only come from the
  // calculation, not from writing or reading a file.
  const auto books = BuildQuantityWorkbooks(BuildFileExport(reg, ldtable0, TExportLanguages::Current), TWorkbookSplit::OneBook, nullptr);
  const auto& a = books.at(0).sheet(1);
  const std::vector<std::vector<std::string>> rows = {{"2000001", "0.1", "123456.789", "1e-7"},
                                                      {"2000001", "1", "2", "-2.2"}};
  const char* sizes[] = {"0,7", "11"};
  const char* units[] = {"ml", "kg"};
  for (int i = 0; i < 2; ++i) {
    const int r = 7 + i;  // after the two products of the fixture
    ASSERT_EQ(a.text(r, 1), std::to_string(3 + i));
    // BuildStockRowJson is the reference here: it gets the same four cells, package size and unit
    // as the product record.
    const json::object expected = json::parse(BuildStockRowJson(rows[i], "", "", sizes[i], units[i])).as_object();
    // The header text of the column is the member name in the stock row's JSON. as_double throws
    // for a value stored as an integer, so all six members must be doubles.
    for (int c = 3; c <= 8; ++c)
      EXPECT_EQ(a.value(r, c).number(), expected.at(a.text(4, c)).as_double()) << "row " << r << " column " << c;
  }
}

TEST_F(QuantityWorkbook, EveryKindReadBackGivesTheSameFile) {
  const auto paths = ExportFileXlsx(reg, ldtable0, folder.string(), "Sklad", TWorkbookSplit::OneBook);
  const TFileExport before = BuildFileExport(reg, ldtable0, TExportLanguages::All);
  // The kinds run from 0 to 5, one for each of the six amount columns. Importing an unedited
  // workbook by any of them must give back the records it was made from.
  for (int kind = 0; kind < 6; ++kind) {
    const TQuantityImport read = ImportQuantitiesXlsx(reg, ldtable0, paths[0], kind);
    // Both products count although their data ends up equal to what it was, so this number does
    // not tell how many values differ.
    EXPECT_EQ(read.changedProducts, 2) << kind;
    EXPECT_TRUE(read.unchanged.empty()) << kind;
    ASSERT_EQ(read.file.Rows.size(), before.Rows.size());
    for (std::size_t i = 0; i < before.Rows.size(); ++i) {
      const json::value got = json::parse(read.file.Rows[i].Data), want = json::parse(before.Rows[i].Data);
      EXPECT_EQ(got, want) << "kind " << kind << " row " << i;
    }
  }
}

TEST_F(QuantityWorkbook, ChangedCellsAndRowsThatChangeNothing) {
  const auto paths = ExportFileXlsx(reg, ldtable0, folder.string(), "Sklad", TWorkbookSplit::OneBook);
  workbook::Workbook book = workbook::readXlsxFile(paths[0]);
  // Kind 2 reads this column: 3 packages of 2.5 l make 7.5 l, which replaces the 40 in the record.
  // The skl cell beside it still says 40 and has no say, and the row of the other workplace stays
  // as it was.
  book.sheet(1).setNumber(5, 6, 3);       // skl_ks of product 1 at A
  book.sheet(1).setText(6, 6, "");        // an empty cell
  // Row 7 is the first one below the exported products. It has a count as well, so the unknown
  // product number is what puts it among the unchanged rows.
  book.sheet(1).setText(7, 1, "99");      // an unknown product
  book.sheet(1).setNumber(7, 6, 1);
  workbook::writeXlsxFile(book, paths[0]);
  const TQuantityImport read = ImportQuantitiesXlsx(reg, ldtable0, paths[0], 2);
  EXPECT_EQ(json::serialize(json::parse(read.file.Rows[0].Data).at("aou")),
            R"([["2000001","20","7.5","0"],["2000002","5","10","0"]])");
  std::vector<std::string> lines;
  // Sheet numbers in the list start at 1, as in book.sheet().
  for (const auto& l : read.unchanged) lines.push_back(l.sheet + "/" + l.prodId + "/" + std::to_string(l.sheetNumber));
  EXPECT_EQ(lines, (std::vector<std::string>{"Sklad A/2/1", "Sklad A/99/1"}));
}

TEST_F(QuantityWorkbook, AWorkbookOfAnotherFileOrKindIsRefused) {
  const auto paths = ExportFileXlsx(reg, ldtable0, folder.string(), "Sklad", TWorkbookSplit::OneBook);
  const TFileExport file = BuildFileExport(reg, ldtable0, TExportLanguages::All);
  workbook::Workbook other = workbook::readXlsxFile(paths[0]);
  // The key is replaced on every sheet and names another table, t2000002. Kind 2 is valid, so the
  // refusal comes from the key.
  for (int s = 1; s <= other.sheetCount(); ++s)
    other.sheet(s).setText(4, 11, R"({"t":"t2000002","aou":"2000001"})");
  EXPECT_EQ(ErrorCodeOf([&] { ApplyQuantityWorkbook(other, file, 2, "x.xlsx"); }),
            static_cast<int>(TError::Err_invalid_importXLS));
  // The changed workbook was never written, so the file still has its proper keys and only the
  // kind, one past the last, is wrong.
  EXPECT_EQ(ErrorCodeOf([&] { ImportQuantitiesXlsx(reg, ldtable0, paths[0], 6); }),
            static_cast<int>(TError::Err_invalid_importXLS));
  // A file that cannot be read has its own error code, distinct from that of a workbook with the
  // wrong content.
  EXPECT_EQ(ErrorCodeOf([&] { ImportQuantitiesXlsx(reg, ldtable0, (folder / "missing.xlsx").string(), 1); }),
            static_cast<int>(TError::Err_Unable_Read_File));
}

TEST_F(QuantityWorkbook, AFileWithoutProductsHasNothingToExport) {
  // Only the products go; the workplaces remain, and they alone are not enough for an export.
  reg.GetObject(ldtable0)->EmptyTable();
  EXPECT_EQ(ErrorCodeOf([&] { ExportFileXlsx(reg, ldtable0, folder.string(), "Sklad", TWorkbookSplit::OneBook); }),
            static_cast<int>(TError::Err_no_report_data));
  reporting::TPreview preview(reporting::TReportServices{}, "CZ", "");
  EXPECT_EQ(ErrorCodeOf([&] { ExportFileReport(reg, ldtable0, preview, folder.string(), "Přehled"); }),
            static_cast<int>(TError::Err_no_report_data));
  EXPECT_FALSE(std::filesystem::exists(folder / "Sklad.xlsx"));
}

TEST_F(QuantityWorkbook, TheReportWorkbookShowsEveryProductReadably) {
  // Added as the third product, so it is row 2 of the report. Workplace 2999999 is not in the
  // workplace table, and the text "[]" stands for an empty list.
  Put(ldtable0, R"([{"id":2000003,"lang":"A","data":{"prod_id":"3","nazev_prod":"Voda","mark":1,"datum_bl":"x",
    "ghs":["GHS02"],"poznamka":"[]","aou":[["2000002","1","2","3"],["2999999","4","5","6"]]}}])");
  const TFileReportRows report = BuildFileReportRows(reg, ldtable0);
  for (const char* gone : {"mark", "datum_bl", "ghs", "sl"})
    EXPECT_EQ(std::count(report.fields.begin(), report.fields.end(), gone), 0) << gone;
  ASSERT_FALSE(report.fields.empty());
  EXPECT_EQ(report.fields.back(), "url");
  ASSERT_EQ(report.rows.size(), 3u);
  // The position is looked up by name, so the test does not depend on the column order. The field
  // must exist: for an unknown one the result is one past the last column.
  const auto column = [&](const char* field) {
    return std::find(report.fields.begin(), report.fields.end(), field) - report.fields.begin();
  };
  // Each workplace gives its name and three amounts, with <br> between workplaces.
  EXPECT_EQ(report.rows[0][column("aou")], "Sklad A: 20, 40, 0<br>Sklad B: 5, 10, 0");
  EXPECT_EQ(report.rows[2][column("aou")], "Sklad B: 1, 2, 3<br>2999999: 4, 5, 6") << "an unknown workplace by its number";
  EXPECT_EQ(report.rows[2][column("poznamka")], "") << "an empty list is no text";
  EXPECT_EQ(report.rows[1][column("poznamka")], "") << "a field the product lacks";

  reporting::TPreview preview(reporting::TReportServices{}, "CZ", "");
  const std::string path = ExportFileReport(reg, ldtable0, preview, folder.string(), "Přehled");
  EXPECT_EQ(std::filesystem::path(path).filename(), "Přehled.xlsx");
  ASSERT_TRUE(std::filesystem::exists(path));
  const workbook::Workbook book = workbook::readXlsxFile(path);
  // All cells are joined into one text because the test asks only that the products appear, not in
  // which row or column of the sheet.
  std::string cells;
  const auto& sheet = book.sheet(1);
  for (int r = 1; r <= sheet.lastRow(); ++r)
    for (int c = 1; c <= static_cast<int>(report.fields.size()); ++c) cells += sheet.text(r, c) + "|";
  EXPECT_NE(cells.find("Aceton"), std::string::npos) << cells;
  EXPECT_NE(cells.find("Voda"), std::string::npos) << cells;
}
