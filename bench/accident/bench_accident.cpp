// The major-accident report over a data file of 10 000 products (its data
// from the store and its document) against the list report of the same
// file's products in the same run. Prints the ratio accident/list.
#include <QGuiApplication>

#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "reporting/accident_data.h"
#include "reporting/preview.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "support/bench_figures.h"
#include "support/bench_setup.h"

using namespace reporting;
namespace json = boost::json;

namespace {

// The figure's name carries "10k", so the name and this count belong together.
constexpr int kProducts = 10000;

// The table must already have been added to reg, since GetObject's result is used at once. The
// stamp and the update records are filled for the call's sake and dropped afterwards.
void Merge(TAllData& reg, LoadData ld, const std::string& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  reg.GetObject(ld)->MergeRows(rows, stamp, actions, TMergeMode::Insert);
}

// The rows of a seed file in the data language (and the language-free ones).
std::string SeedRows(const std::string& file) {
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/dataservice/seed/" + file);
  std::stringstream text;
  // A file that can't be opened leaves the text empty, and the parse below then throws instead of
  // letting the run go on with an empty table.
  text << in.rdbuf();
  json::array rows;
  // Kept in a local: a range over the parsed value's array would outlive the value.
  const json::value parsed = json::parse(text.str());
  for (const auto& row : parsed.as_array()) {
    const auto& lang = row.at("lang").as_string();
    // Rows in other languages are left out. A row without a "lang" string makes at() or
    // as_string() throw.
    if (lang == "A" || lang == "CZ") rows.push_back(row);
  }
  return json::serialize(rows);
}

// Products whose H codes and classes agree, in two workplaces.
std::string ProductRows() {
  // A cls of 0 stands for no class and becomes an empty "class" array below, as for H319.
  struct Kind {
    const char* h;
    int cls;
  } kinds[] = {{"H225", 21}, {"H300", 50}, {"H400", 90}, {"H331", 60}, {"H319", 0}, {"H224", 20}};
  json::array rows;
  for (int i = 1; i <= kProducts; ++i) {
    // The kinds repeat every six products: product 1 gets H300 with class 50, product 5 H224 with
    // 20, product 6 H225 with 21.
    const Kind& k = kinds[i % 6];
    // Product 7, for example, is H300 in kg with "7" at the first workplace. That amount runs from
    // 0 to 49, so product 50 has "0" there, while the second workplace has the range "2 - 4" for
    // every product.
    json::object data{{"prod_id", std::to_string(i)},
                      {"nazev_prod", "Produkt " + std::to_string(i)},
                      {"h", json::array{k.h}},
                      {"class", k.cls ? json::array{k.cls} : json::array{}},
                      {"substance", "0"},
                      {"jn", i % 2 ? "kg" : "l"},
                      {"hustota", "0,9"},
                      {"baleni", 5},
                      {"skupenstvi", 2},
                      {"aou", json::array{json::array{"2000001", "1", std::to_string(i % 50), "0"},
                                          json::array{"2000002", "1", "2 - 4", "0"}}}};
    // Ids rise with prod_id, from 2000001 to 2010000, so ordering by id also gives the products in
    // number order.
    rows.push_back(json::object{{"id", 2000000 + i}, {"lang", "A"}, {"data", std::move(data)},
                                {"indexchar", "Produkt " + std::to_string(i)}});
  }
  return json::serialize(rows);
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which picks its platform plugin when constructed. A
  // platform set by the caller is kept; unset or empty gives offscreen, so no display is needed.
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QGuiApplication app(argc, argv);
  tState state;
  state.SetLanguage("CZ");
  TAllData reg(state);
  reg.StoreOpened = true;
  for (auto [ld, file] : std::vector<std::pair<LoadData, const char*>>{{ldAccident, "tolva/accident.json"},
                                                                      {ldAccidentCode, "tolva/accidentcode.json"},
                                                                      {ldClass, "tolva/class.json"},
                                                                      {ldState, "tolva/state.json"},
                                                                      {ldFiles, "demo/files.json"},
                                                                      {ldCompany, "demo/company.json"}}) {
    reg.AddTable(ld);
    Merge(reg, ld, SeedRows(file));
  }
  reg.AddTable(ldtable0, 2000001);
  Merge(reg, ldtable0, ProductRows());

  TReportServices services;
  // Fixed texts for both reports, so looking up translations adds nothing to either time.
  services.translate = [](const std::string& key, const std::string&) {
    return key == "page" ? std::string("strana") : std::string("z");
  };
  const TAccidentRequest request{{"t2000001"}, {}, "CZ", 4, 4, "16.12.2026", "demo"};
  const auto accident = [&] {
    return Seconds([&] {
      // Built anew inside the timed part, so reading the store counts as well as laying out the
      // document.
      const auto data = BuildAccidentData(reg, request);
      TPreview preview(services, "CZ", "accident");
      preview.CreateAccidentPreview(*data, "reportacc.xlsx", "Průmyslové havárie");
    });
  };
  const auto list = [&] {
    return Seconds([&] {
      // The query is timed too, matching the other side. The grid gets only a raw pointer to these
      // rows, so they must live until the preview is made.
      const auto rows = reg.GetObject(ldtable0)->Select({}, {}, {"prod_id", "nazev_prod", "h", "jn", "aou"},
                                                        SelectOption::OrderBy, "order by id");
      TGridReport grid;
      grid.rows = rows.get();
      // One entry per selected field, in the same order: 60 is the width of prod_id, 220 that of
      // nazev_prod.
      grid.columns = {{60, 0}, {220, 0}, {120, 0}, {50, 1}, {160, 0}};
      grid.title = "Seznam produktů";
      TPreview preview(services, "CZ", "", nullptr, "");
      preview.CreateGridPreview(grid);
    });
  };
  // Accident goes first because the ratio is the first side over the second; three pairs are run.
  PrintFigure("accident_report_10k_ratio", AlternateRatios(accident, list, 3));
  return 0;
}
