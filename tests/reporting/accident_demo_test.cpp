// The major-accident report of the demo register: the sums worked out by hand
// from the seeded accident table and the demo files' amounts, against the
// sums the report data gives and the document prints.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "../records/seed_store.h"
#include "reporting/accident_data.h"
#include "reporting/preview.h"
#include "support/gui_application.h"
#include "workbook/workbook.h"

using namespace reporting;
namespace json = boost::json;

namespace {

class AccidentDemo : public SeedStore {
 protected:
  AccidentDemo() : SeedStore("CZ") {
    for (auto [ld, name] : std::vector<std::pair<LoadData, const char*>>{
             {ldAccident, "accident"}, {ldAccidentCode, "accidentcode"}, {ldClass, "class"},
             {ldState, "state"}, {ldTranslator, "translator"}, {ldEccs, "eccs"}})
      Seed(ld, name);
    Seed(ldFiles, "files", "demo");
    Seed(ldCompany, "company", "demo");
    Seed(ldStorage, "storage", "demo");
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    Seed(ldtable0, "t2000001", "demo");
    // Laboratoř is not open: the service holds its rows.
    reg.SetServiceFetcher([](const std::string& fn, const std::string& payload,
                             const std::string&) -> std::optional<std::string> {
      if (fn != "requestdata" || json::parse(payload).as_object().at("t").as_string() != "t2000002")
        return std::nullopt;
      std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice/seed/demo/t2000002.json");
      std::stringstream text;
      text << in.rdbuf();
      return text.str();
    });
    // A category without qualifying quantities, which no demo product has,
    // and a file of its own to hold it.
    Put(ldAccident, R"([{"id":41,"lang":"A","data":{"v1":"H360","v2":"","acctyp":0,"acchcode":"H3",
                         "class":"0","accrisk":0,"l":0,"l2":0}}])");
    Put(ldFiles, R"([{"id":2000003,"lang":"A","data":{"name":"Bez limitu","filename":"t2000003","no":3,
                      "company":2000001}}])");
    EXPECT_EQ(reg.AddTable(ldtable1, 2000003), ldtable1);
    Put(ldtable1, R"([
      {"id":1,"lang":"A","data":{"prod_id":"Z1","nazev_prod":"Bez limitu","h":["H360"],"class":[],
       "substance":"0","jn":"kg","baleni":"1","aou":[["2000001","0","1000","0"]]}},
      {"id":2,"lang":"A","data":{"prod_id":"Z2","nazev_prod":"Toxický","h":["H331"],"class":[60],
       "substance":"0","jn":"kg","baleni":"1","aou":[["2000001","0","1000","0"]]}}])");
    // Rows of class "0" (tied to no class): an oxidiser toxic to aquatic life
    // and a product reacting violently with water.
    Put(ldFiles, R"([{"id":2000004,"lang":"A","data":{"name":"Oxidanty","filename":"t2000004","no":4,
                      "company":2000001}}])");
    EXPECT_EQ(reg.AddTable(ldtable2, 2000004), ldtable2);
    Put(ldtable2, R"([
      {"id":1,"lang":"A","data":{"prod_id":"O1","nazev_prod":"Oxidant","h":["H272","H400"],"class":[40,90],
       "substance":"0","jn":"kg","baleni":"1","aou":[["2000001","0","500","0"]]}},
      {"id":2,"lang":"A","data":{"prod_id":"O2","nazev_prod":"Reaguje s vodou","h":["EUH014"],"class":[],
       "substance":"0","jn":"kg","baleni":"1","aou":[["2000001","0","1000","0"]]}}])");
  }
};

// The sums of the four risk groups printed under the ratio column.
std::vector<double> DocumentSums(const workbook::Sheet& sheet) {
  std::vector<double> sums;
  for (int r = 1; r <= sheet.lastRow(); ++r)
    if (sheet.text(r, 10) == "Součet") sums.push_back(sheet.value(r, 11).number());
  return sums;
}

}  // namespace

TEST_F(AccidentDemo, HandComputedSumsAreThoseOfTheDocument) {
  testing_support::GuiApplication();
  // Tonnes to 6 decimals, ratios to 8, so that every product shows in the sums.
  // Laboratoř: H331/H370 rows (50 t) of formalin 1.09 kg, chloroform 1.48 kg,
  // phenol 0.5 kg, methanol 3.95 kg, the reagent set 2.1 kg; oxidisers on the
  // row of no class (50 t): nitric acid 1.39 kg, permanganate 0.5 kg, silver
  // nitrate 0.1 kg, the reagent set 2.1 kg, beside 13.875 kg of H225 and
  // 2.77 kg of H226 liquids (5000 t); aquatic E1 (100 t) and E2 (200 t).
  // Sklad chemikálií: methanol 7.9 kg (50 t); propane 50 kg (10 t) and
  // 167.98 kg of flammable liquids (5000 t); ammonia 4.55 kg and hypochlorite
  // 30.25 kg (100 t). Sklad A holds 119.28 kg of the liquids and the ammonia.
  // The file with a zero-limit row reaches column B through it (1 t / 0.001 t),
  // yet its sum holds the other row only: 1 t / 200 t. Oxidanty: 0.5 t on the
  // H272 row of class "0" (50 t) and on H400 (100 t); 1 t of EUH014 on its
  // row of class "0" (100 t).
  struct Case {
    const char* name;
    std::string file;
    std::vector<std::int64_t> operations;
    std::array<double, 4> sums;
    int type;
  } cases[]{
      {"Laboratoř", "t2000002", {}, {0.0001824, 0.00008513, 0.0000486, 0}, 0},
      {"Sklad chemikálií", "t2000001", {}, {0.000158, 0.0050336, 0.000348, 0}, 0},
      {"Sklad A", "t2000001", {2000001}, {0.000158, 0.00502386, 0.0000455, 0}, 0},
      {"zero limit", "t2000003", {}, {0.005, 0, 0, 0}, 3},
      {"rows of class 0", "t2000004", {}, {0, 0.01, 0.005, 0.01}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = BuildAccidentData(reg, {{c.file}, c.operations, "CZ", 8, 6, "16.12.2026", "demo"});
    ASSERT_TRUE(record);
    EXPECT_EQ(record->at("ReportType").as_int64(), c.type);
    const auto& sums = record->at("Sum").as_array();
    ASSERT_EQ(sums.size(), 4u);
    for (int g = 0; g < 4; ++g) EXPECT_NEAR(sums[g].to_number<double>(), c.sums[g], 1e-12) << g;

    TReportServices services;
    services.currentLanguage = "CZ";
    TPreview preview(services, "CZ", "accident");
    preview.CreateAccidentPreview(*record, "reportacc.xlsx", "Havárie");
    ASSERT_FALSE(preview.RunFailed);
    const std::vector<double> printed = DocumentSums(preview.OutputWorkbook().sheet(1));
    ASSERT_EQ(printed.size(), 4u);
    for (int g = 0; g < 4; ++g) EXPECT_NEAR(printed[g], c.sums[g], 1e-12) << g;
  }
}

// The pack column writes a package's size as the register does in the report's
// language: permanganate's 0.5 kg bottles as "…x0,5 kg" in Czech.
TEST_F(AccidentDemo, PackSizesWithTheReportLanguagesDecimalSeparator) {
  testing_support::GuiApplication();
  for (const auto& [language, wanted, wrong] :
       std::vector<std::tuple<std::string, std::string, std::string>>{{"CZ", "x0,5 kg", "x0.5 kg"}}) {
    SCOPED_TRACE(language);
    const auto record = BuildAccidentData(reg, {{"t2000002"}, {}, language, 8, 6, "16.12.2026", "demo"});
    ASSERT_TRUE(record);
    TReportServices services;
    services.currentLanguage = language;
    TPreview preview(services, language, "accident");
    preview.CreateAccidentPreview(*record, "reportacc.xlsx", "Havárie");
    ASSERT_FALSE(preview.RunFailed);
    std::string packs;
    preview.OutputWorkbook().sheet(1).forEachCell(
        [&](int, int, const workbook::CellValue& value, workbook::StyleId) {
          const std::string text = value.toText();
          if (text.find("x0") != std::string::npos) packs += text + "\n";
        });
    EXPECT_NE(packs.find(wanted), std::string::npos) << packs;
    EXPECT_EQ(packs.find(wrong), std::string::npos) << packs;
  }
}
