// A user report (three filters, a summed column) over five open data files
// of 10 000 products each, built into its document, against the list
// report of the same 50 000 rows in the same run. Prints the ratio
// user report/list report.
#include <QApplication>

#include <boost/json.hpp>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "reporting/preview.h"
#include "reporting/user_report_sources.h"
#include "reporting/user_report_filters.h"
#include "reports/user_report_data.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "support/bench_figures.h"
#include "support/bench_setup.h"
#include "ui/grid/list_sums.h"

using namespace reporting;
namespace json = boost::json;

namespace {

constexpr int kUserReportFiles = 5;
// Rows per file: 5 files of 10 000 give the 50 000 rows of the list report.
constexpr int kUserReportProducts = 10000;

// rows is the text of a JSON array of row objects. The table must have been added with AddTable
// first; a table that is not there ends the program, since timings over partly filled data would
// mean nothing.
void MergeUserReportRows(TAllData& reg, LoadData ld, const std::string& rows) {
  TBasicData* table = reg.GetObject(ld);
  if (!table) {
    std::fprintf(stderr, "bench_user_report: no table %d\n", static_cast<int>(ld));
    std::exit(1);
  }
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(rows, stamp, actions, TMergeMode::Insert);
}

// Keeps the seed rows of the languages "A" and "CZ" and drops the others. A file that cannot be
// opened leaves an empty text, on which json::parse throws, so a wrong path does not pass as an
// empty table.
std::string UserReportSeedRows(const std::string& file) {
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/dataservice/seed/" + file);
  std::stringstream text;
  text << in.rdbuf();
  json::array rows;
  const json::value parsed = json::parse(text.str());
  for (const auto& row : parsed.as_array()) {
    const auto& lang = row.at("lang").as_string();
    if (lang == "A" || lang == "CZ") rows.push_back(row);
  }
  return json::serialize(rows);
}

// The rows depend only on i and the file number, so every run of the benchmark sees the same data.
// The remainders spread the values over the filters set in main: i % 6 picks two neighbouring
// codes, and only i % 6 == 4 (H319, H224) has none of the H filter's codes. Class 20 + i % 5 falls
// within 21 to 23 for three products in five, and P280 is on every product.
std::string UserReportProductRows(int file) {
  const char* codes[] = {"H225", "H300", "H400", "H331", "H319", "H224"};
  json::array rows;
  for (int i = 1; i <= kUserReportProducts; ++i) {
    json::object data{{"prod_id", std::to_string(i)},
                      {"nazev_prod", "Produkt " + std::to_string(file) + "-" + std::to_string(i)},
                      {"h", json::array{codes[i % 6], codes[(i + 1) % 6]}},
                      {"p", json::array{"P210", "P280"}},
                      {"class", json::array{20 + i % 5}},
                      {"items", json::array{json::array{1 + i % 7, "10"}}},
                      {"jn", i % 2 ? "kg" : "l"},
                      {"hustota", 0.9},
                      {"baleni", 5 + i % 20},
                      {"aou", json::array{json::array{"2000001", "1", std::to_string(i % 50), "0"}}}};
    // The ids start at 2000001 in each file, so the same id occurs in all five tables.
    // JoinUserReportParts therefore numbers the joined rows itself.
    rows.push_back(json::object{{"id", 2000000 + i}, {"lang", "A"}, {"data", std::move(data)},
                                {"indexchar", "Produkt " + std::to_string(i)}});
  }
  return json::serialize(rows);
}

// The rows of several tables as one, as a report's row table receives them.
std::unique_ptr<TSQLTolvaTableDB> JoinUserReportParts(const std::vector<std::unique_ptr<TSQLTolvaTableDB>>& parts,
                                                      const std::vector<std::string>& names) {
  // cells and ids grow together, one entry of each per row, in the order of the parts. A null part
  // is skipped.
  std::vector<std::vector<std::optional<std::string>>> cells;
  std::vector<std::int64_t> ids;
  for (const auto& part : parts)
    for (int r = 1; part && r <= part->RowCount(); ++r) {
      std::vector<std::optional<std::string>> row;
      for (const auto& name : names) {
        // Columns are looked up by name in each part, so the parts may order them differently. A
        // name the part lacks gives an empty cell instead of an error.
        const int column = part->FieldIndex(name);
        row.emplace_back(column < 0 ? std::string() : std::string(part->GetU(r, column)));
      }
      cells.push_back(std::move(row));
      // Numbers the joined rows 1, 2, 3 and so on across all parts: the size before the append is
      // 0 for the first row, which gives 1.
      ids.push_back(static_cast<std::int64_t>(ids.size()) + 1);
    }
  return TSQLTolvaTableDB::CreateForRows(names, ids, cells);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed. Without a
  // setting in the environment the offscreen platform lets the benchmark run without a display; a
  // value already set is kept.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QApplication app(argc, argv);
  tState state;
  state.SetLanguage("CZ");
  TAllData reg(state);
  reg.StoreOpened = true;
  for (auto [ld, file] : std::vector<std::pair<LoadData, const char*>>{{ldEccs, "tolva/eccs.json"},
                                                                      {ldHGHS, "tolva/hghs.json"},
                                                                      {ldClass, "tolva/class.json"},
                                                                      {ldFiles, "demo/files.json"},
                                                                      {ldCompany, "demo/company.json"}}) {
    reg.AddTable(ld);
    MergeUserReportRows(reg, ld, UserReportSeedRows(file));
  }
  // The view that run.viewId names below. Its column widths 300, 120 and 80 come back in the grid
  // columns of both reports, so a change here has to be made there too.
  reg.AddTable(ldView);
  MergeUserReportRows(reg, ldView,
                      R"([{"id": 2000001, "lang": "A", "data": {"n": "Sklad", "cols": [["nazev_prod", 0, "false", 0, 300],)"
                      R"( ["h", 0, "false", 0, 120], ["baleni", 1, "true", 7, 80]]}, "indexchar": "Sklad"}])");
  // Three more data files of the demo company beside its two.
  json::array moreFiles;
  // Goes from 3 to kUserReportFiles: f = 3 gives id 2000003, file name "t2000003" and number 3.
  for (int f = 3; f <= kUserReportFiles; ++f)
    moreFiles.push_back(json::object{{"id", 2000000 + f}, {"lang", "A"},
                                     {"data", json::object{{"name", "Sklad " + std::to_string(f)},
                                                           {"filename", "t" + std::to_string(2000000 + f)},
                                                           {"no", f}, {"company", 2000001}}},
                                     {"indexchar", "t" + std::to_string(2000000 + f)}, {"indexint", f}});
  MergeUserReportRows(reg, ldFiles, json::serialize(moreFiles));
  for (int f = 0; f < kUserReportFiles; ++f) {
    // File f goes into table slot ldtable0 + f under the number 2000001 + f. For f = 2 to 4 these
    // are 2000003 to 2000005, the ids of the file rows merged above, so the two ranges have to
    // move together.
    const auto ld = static_cast<LoadData>(ldtable0 + f);
    reg.AddTable(ld, 2000001 + f);
    MergeUserReportRows(reg, ld, UserReportProductRows(f));
  }
  TReportServices services;
  // A fixed answer for every key keeps translation work out of the figures; both reports use the
  // same services.
  services.translate = [](const std::string& key, const std::string&) {
    return key == "page" ? std::string("strana") : std::string("z");
  };

  // Flammable or toxic, with P280, in class 21 to 23.
  TUserReportRun run;
  run.viewId = 2000001;
  run.language = "CZ";
  AddReportFilter(run.filters, ldGHSHP, "H", R"(["H225","H300","H331"])", "H", false, false);
  AddReportFilter(run.filters, ldGHSHP, "P", R"(["P280"])", "P", false, false);
  AddReportFilter(run.filters, ldClass, "class", "[21,22,23]", "class", false, false);
  // Loaded once, outside the timed function, so the ratio does not include it.
  const TRegulatedMarks marks = reporting::LoadRegulatedMarks(reg);
  int reported = 0;
  // One timed run goes from the tables to the finished preview: build the rows of each file, join
  // them, lay out the columns and filters, then make the grid. The sums record is created inside
  // the run and handed to all five file calls, so no run starts with the sums of the one before.
  const auto userReport = [&] {
    return Seconds([&] {
      TSumarizationRecord sums;
      std::vector<std::unique_ptr<TSQLTolvaTableDB>> parts;
      std::unique_ptr<TSQLTolvaTableDB> lastSums;
      for (int f = 0; f < kUserReportFiles; ++f) {
        auto tables = BuildUserReportTables(reg, run, marks, sums, TUserReportScope::AllFiles, static_cast<LoadData>(ldtable0 + f));
        parts.push_back(std::move(tables.rows));
        lastSums = std::move(tables.sums);
      }
      // "file" is the fourth column here, matching the fourth grid column of width 100. The list
      // report has neither.
      const auto rows = JoinUserReportParts(parts, {"nazev_prod", "h", "baleni", "file"});
      reported = rows->RowCount();
      const TColViewItems columns = UserReportColumns(reg, run.viewId, "CZ", TUserReportScope::AllFiles);
      TPreview preview(services, "CZ", "", nullptr, "");
      SetUserReportLayout(preview, reg, columns, TUserReportScope::AllFiles, "Bench", run.filters, "CZ", "");
      TGridReport grid;
      // The grid holds a plain pointer, so rows has to live until CreateGridPreview has returned.
      grid.rows = rows.get();
      grid.columns = {{300, 0}, {120, 0}, {80, 1}, {100, 0}};
      grid.title = "Report";
      preview.CreateGridPreview(grid);
    });
  };
  // Takes the rows of each table by id without filters, then uses the same join and the same kind
  // of preview as the user report. The shared steps weigh on both sides of the ratio.
  const auto list = [&] {
    return Seconds([&] {
      std::vector<std::unique_ptr<TSQLTolvaTableDB>> parts;
      for (int f = 0; f < kUserReportFiles; ++f)
        parts.push_back(reg.GetObject(static_cast<LoadData>(ldtable0 + f))
                            ->Select({}, {}, {"nazev_prod", "h", "baleni"}, SelectOption::OrderBy, "order by id"));
      const auto rows = JoinUserReportParts(parts, {"nazev_prod", "h", "baleni"});
      TGridReport grid;
      grid.rows = rows.get();
      grid.columns = {{300, 0}, {120, 0}, {80, 1}};
      grid.title = "Seznam produktů";
      TPreview preview(services, "CZ", "", nullptr, "");
      preview.CreateGridPreview(grid);
    });
  };
  PrintFigure("user_report_50k_ratio", AlternateRatios(userReport, list, 3));
  // The count is set inside userReport, so it can only be printed after the runs above.
  std::printf("user_report_50k_rows: %d\n", reported);
  return 0;
}
