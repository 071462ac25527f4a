// The substance amount report over a data file with consumption in g, ml,
// l and kg: summary above a strict threshold, filters by workplace, state
// of use and substance, and the substance mode.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <regex>

#include "../records/seed_store.h"
#include "reporting/amount_data.h"
#include "reporting/amount_layout.h"
#include "reporting/preview.h"
#include "reporting/report_rows.h"
#include "store/result_table.h"
#include "support/gui_application.h"
#include "workbook/number_display.h"
#include "workbook/workbook.h"

using namespace reporting;
namespace json = boost::json;

namespace {

// Ethanol (1): 300 kg in A (500 kg at 60 %), 120 kg in B (1500 l × 0.8 at
// 10 %), 700 kg in C (700 l without density); acetone (2): 1200 kg in B;
// methanol (3): exactly 1000 kg in D.
const char* kAmountProducts = R"([
  {"id":1,"lang":"A","data":{"prod_id":"A","nazev_prod":"Prášek","stav_pouzivani":[1],"jn":"g",
   "aou":[["2000001","500000","0","0"]],"items":[[1,"50-60"]]}},
  {"id":2,"lang":"A","data":{"prod_id":"B","nazev_prod":"Ředidlo","stav_pouzivani":[2],"jn":"ml","hustota":"0,8",
   "aou":[["2000001","1000000","0","0"],["2000002","500000","0","0"]],"items":[[1,"10"],[2,"100"]]}},
  {"id":3,"lang":"A","data":{"prod_id":"C","nazev_prod":"Líh","stav_pouzivani":[1],"jn":"l","hustota":0,
   "aou":[["2000001","700","0","0"]],"items":[[1,"100"]]}},
  {"id":4,"lang":"A","data":{"prod_id":"D","nazev_prod":"Methanol","stav_pouzivani":[1],"jn":"kg",
   "aou":[["2000001","1000","0","0"]],"items":[[3,"100"]]}}
])";

// Opens the products above as ldtable0, together with the substance and file tables, so each test
// starts from the same four products and varies only the filters and the threshold.
class AmountData : public SeedStore {
 protected:
  AmountData() : SeedStore("CZ") {
    Seed(ldEccs, "eccs");
    Seed(ldFiles, "files", "demo");
    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow.
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    Put(ldtable0, kAmountProducts);
  }
  // An empty list sets no filter. A substance in the third list switches from the summary to the
  // rows of single products. The threshold stays text, so a decimal comma reaches the report as
  // typed.
  json::array Run(std::vector<std::int64_t> workplaces, std::vector<std::int64_t> states,
                  std::vector<std::int64_t> substances, std::string threshold) {
    return BuildAmountData(reg, {ldtable0, std::move(workplaces), std::move(states), std::move(substances),
                                 std::move(threshold), "CZ"});
  }
};

// Joins two columns of each row as "a=b", keeping the row order, so one comparison checks keys,
// figures and order. as_string() throws on a number, so figures must already be formatted texts.
std::vector<std::string> AmountColumn(const json::array& rows, const char* a, const char* b) {
  std::vector<std::string> out;
  for (const auto& row : rows)
    out.push_back(std::string(row.at(a).as_string()) + "=" + std::string(row.at(b).as_string()));
  return out;
}

}  // namespace

TEST_F(AmountData, SummaryAboveTheThreshold) {
  // Without filters ethanol sums to 300 + 120 + 700 = 1120 kg. "1119,5" must be read as a number:
  // taken as 0 it would list methanol too. Workplace 2000002 holds 500 of B's 1500 l, but the
  // whole of B counts, giving 120 and not 40. State 1 leaves out B, so ethanol is 300 + 700 = 1000
  // and acetone disappears.
  struct Case {
    const char* what;
    std::vector<std::int64_t> workplaces, states;
    const char* threshold;
    std::vector<std::string> expected;
  } cases[]{
      {"default threshold: exactly 1000 kg is not listed", {}, {}, "1000",
       {"64-17-5=1120,00", "67-64-1=1200,00"}},
      {"a decimal comma", {}, {}, "1119,5", {"64-17-5=1120,00", "67-64-1=1200,00"}},
      {"a workplace chooses B, which counts over all its workplaces", {2000002}, {}, "100",
       {"64-17-5=120,00", "67-64-1=1200,00"}},
      {"a state of use", {}, {1}, "500", {"64-17-5=1000,00", "67-56-1=1000,00"}},
      {"a threshold that is no number counts as 0", {2000009}, {}, "abc", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(AmountColumn(Run(c.workplaces, c.states, {}, c.threshold), "cas", "value"), c.expected) << c.what;
}

TEST_F(AmountData, SubstanceModeListsTheProductsHoldingIt) {
  // The tiny threshold lets through any real amount, so only the substance decides: D holds no
  // ethanol and is missing.
  const json::array rows = Run({}, {}, {1}, "0.0000000001");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(AmountColumn(rows, "prod_id", "hm"), (std::vector<std::string>{"A=300,00", "B=120,00", "C=700,00"}));
  // value is the whole product in kg, hmp the percentage used and hm the substance's share. For A
  // the upper end of "50-60" counts: 500 × 60 % = 300.
  EXPECT_EQ(rows[0].at("value").as_string(), "500,00");
  EXPECT_EQ(rows[0].at("hmp").as_string(), "60,00");
  // A product below the threshold is left out.
  EXPECT_EQ(AmountColumn(Run({}, {}, {1}, "600"), "prod_id", "value"),
            (std::vector<std::string>{"B=1200,00", "C=700,00"}));
}

// The printed figures of a column all show two decimals: "1 200,00" beside
// "1 120,50", never "1200" beside "1120,5".
TEST_F(AmountData, EachFigureColumnPrintsTwoDecimals) {
  testing_support::GuiApplication();
  // An amount below one with a single decimal: it must print as "0,50", with the leading zero and
  // the padded second decimal.
  Put(ldtable0, R"([{"id":5,"lang":"A","data":{"prod_id":"E","nazev_prod":"Zbytek","stav_pouzivani":[1],"jn":"kg",
                    "aou":[["2000001","0,5","0","0"]],"items":[[1,"100"]]}}])");
  // The space allows for grouped thousands. The anchors make the whole text match, so "1200" and
  // "1120,5" both fail.
  const std::regex twoDecimals(R"(^[0-9 ]+,[0-9]{2}$)");
  struct Case {
    const char* mode;
    std::vector<std::int64_t> substances;
    std::vector<int> figureColumns;
  } cases[]{{"summary", {}, {5}}, {"one substance", {1}, {3, 4, 5}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const bool substanceMode = !c.substances.empty();
    const json::array rows = Run({}, {}, c.substances, "0");
    ASSERT_FALSE(rows.empty());
    // The preview is given a plain pointer to this table, so the table is kept here until the
    // checks are done.
    const auto table = ReportRowsTable(rows, AmountRowColumns(substanceMode));
    TReportServices services;
    services.currentLanguage = "CZ";
    TPreview preview(services, "CZ", "");
    TAmountHeader header;
    header.FileName = "Sklad";
    header.SubstanceMode = substanceMode;
    header.Language = "CZ";
    SetAmountHeader(preview, reg, header);
    preview.CreateTablePreview({table.get()}, "", "", {"Množství"}, AmountColumnCaptions(reg, substanceMode, "CZ"),
                               "report.xlsx", false, false);
    // A failed run leaves an error sheet in the workbook, so the cells are worth reading only
    // after this check.
    ASSERT_FALSE(preview.RunFailed);
    const workbook::Sheet& sheet = preview.OutputWorkbook().sheet(1);
    int figures = 0;
    for (int column : c.figureColumns)
      for (int r = 3; r <= sheet.lastRow(); ++r) {
        // Captions and other texts are passed over; the count below makes sure that not everything
        // was.
        if (sheet.kind(r, column) != workbook::CellKind::Number) continue;
        // Applies the cell's own number format in the Czech locale, so the text as shown is tested
        // and not the stored number.
        const std::string shown =
            workbook::displayText(sheet.value(r, column), sheet.style(r, column).numberFormat,
                                  workbook::NumberLocale::Czech).text;
        EXPECT_TRUE(std::regex_match(shown, twoDecimals)) << "row " << r << " column " << column << ": " << shown;
        ++figures;
      }
    // Without this the loops would also pass on a sheet with no number at all. At least one figure
    // per row is required.
    EXPECT_GE(figures, static_cast<int>(rows.size()));
  }
}

// An entry is either a plain value or a list whose first value counts, and the text "5" equals the
// number 5. In [["5","1","2"]] the 1 stands second, so choosing 1 does not match. An empty choice
// matches; once something is chosen, an empty or unreadable list gives false.
TEST(AmountFilters, FirstValuesOfEntries) {
  struct Case {
    const char* list;
    std::vector<std::int64_t> chosen;
    bool expected;
  } cases[]{{"[1,2]", {}, true},           {"[1,2]", {2}, true},
            {R"([["5","1","2"]])", {5}, true}, {R"([["5","1","2"]])", {1}, false},
            {"", {1}, false},              {"not json", {1}, false}};
  for (const auto& c : cases) EXPECT_EQ(MatchesFirstValues(c.list, c.chosen), c.expected) << c.list;
}

// The dialog opens with 1000 kg: the demo register must give that a result.
class AmountDataOfTheDemoFile : public SeedStore {
 protected:
  // Takes the same opening steps as AmountData, but fills the table from the demo seed instead of
  // the four products above.
  AmountDataOfTheDemoFile() : SeedStore("CZ") {
    Seed(ldEccs, "eccs");
    Seed(ldFiles, "files", "demo");
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    Seed(ldtable0, "t2000001", "demo");
  }
};

TEST_F(AmountDataOfTheDemoFile, TheDefaultThresholdListsTheBulkSubstances) {
  // The three empty lists are workplaces, states and substances. With no substance chosen this is
  // the summary, so its rows have cas and value.
  const json::array rows = BuildAmountData(reg, {ldtable0, {}, {}, {}, "1000", "CZ"});
  // Acetone 1500 l at 0.79 kg/l; propane 60 % of 2000 kg of bottled gas.
  EXPECT_EQ(AmountColumn(rows, "cas", "value"), (std::vector<std::string>{"67-64-1=1185,00", "74-98-6=1200,00"}));
}
