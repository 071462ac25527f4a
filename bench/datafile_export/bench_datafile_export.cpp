// A data file's quantity workbook, against a baseline measured in the same run:
//   datafile_export_xlsx_ratio  the export of a 20 000-product file in the
//                               store (rows read, amounts and package counts
//                               worked out, one sheet per workplace, saved)
//                               against our workbook writer saving the same
//                               cells, made ready in memory beforehand
#include <QCoreApplication>
#include <QTemporaryDir>

#include <boost/json.hpp>
#include <cstdio>
#include <string>
#include <vector>

#include "records/file_export.h"
#include "reporting/quantity_workbook.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "support/bench_figures.h"
#include "support/bench_setup.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

namespace json = boost::json;

namespace {

constexpr int kDataFileProducts = 20000;
constexpr int kDataFileWorkplaces = 4;

void PutRows(TAllData& reg, LoadData ld, const json::array& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  reg.GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

void FillDataFile(TAllData& reg) {
  reg.AddTable(ldFiles);
  PutRows(reg, ldFiles, json::array{json::object{
                            {"id", 2000001}, {"lang", "A"},
                            {"data", json::object{{"name", "Sklad"}, {"filename", "t2000001"}, {"no", 1}}}}});
  reg.AddTable(ldtable0, 2000001);
  reg.AddTable(ldaou0, 2000001);
  json::array places;
  for (int w = 0; w < kDataFileWorkplaces; ++w)
    places.push_back(json::object{{"id", 2000001 + w}, {"lang", "A"},
                                  {"data", json::object{{"aou", "Sklad " + std::to_string(w + 1)}}}});
  PutRows(reg, ldaou0, places);
  json::array products;
  for (int p = 0; p < kDataFileProducts; ++p) {
    json::array aou;
    // Every product at one or two workplaces.
    for (int w = p % kDataFileWorkplaces; w < kDataFileWorkplaces; w += 3)
      aou.push_back(json::array{std::to_string(2000001 + w), std::to_string(p % 500), std::to_string(p % 70 + 1), "0"});
    products.push_back(json::object{
        {"id", 2000001 + p},
        {"lang", "A"},
        {"data", json::object{{"prod_id", std::to_string(p + 1)}, {"nazev_prod", "Produkt " + std::to_string(p)},
                              {"jn", p % 3 ? "l" : "kg"}, {"baleni", p % 7 + 1}, {"aou", aou},
                              {"h", json::array{"H225", "H319"}}, {"poznamka", "pozn. " + std::to_string(p)}}}});
  }
  PutRows(reg, ldtable0, products);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  tState state;
  state.CustomerCode = "demo";
  state.SetLanguage("CZ");
  TAllData reg(state);
  reg.StoreOpened = true;
  FillDataFile(reg);
  QTemporaryDir dir;
  const std::string folder = dir.path().toStdString();

  // The baseline's cells: the export's own workbook read back, so both save the same cells.
  const auto written = reporting::ExportFileXlsx(reg, ldtable0, folder, "ours", reporting::TWorkbookSplit::OneBook);
  const workbook::Workbook same = workbook::readXlsxFile(written.at(0));
  int cells = 0;
  for (int s = 1; s <= same.sheetCount(); ++s) cells += same.sheet(s).lastRow() * 10;
  std::printf("# %d products, %d sheets, about %d cells\n", kDataFileProducts, same.sheetCount(), cells);

  // One pair takes some 50 ms and both sides share the cores with everything
  // else on the machine: more pairs than usual keep the median steady.
  const TFigureRuns ratios = AlternateRatios(
      [&] { return Seconds([&] { reporting::ExportFileXlsx(reg, ldtable0, folder, "ours", reporting::TWorkbookSplit::OneBook); }); },
      [&] { return Seconds([&] { workbook::writeXlsxFile(same, folder + "/baseline.xlsx"); }); }, 15);
  PrintFigure("datafile_export_xlsx_ratio", ratios);
  return 0;
}
