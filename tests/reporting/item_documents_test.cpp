// The product card and the exposure scenario report over the demo data file
// of the seed: the values a template gets, the sheet names and the
// template's further sheets.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>

#include "../records/seed_store.h"
#include "platform/window_messages.h"
#include "reporting/layout_helpers.h"
#include "reporting/preview.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "workbook/template_source.h"
#include "workbook/xlsx_writer.h"

using namespace reporting;
namespace fs = std::filesystem;
namespace json = boost::json;

namespace {

// Every value of the product card in a row of its own: name in A, value in B.
const char* kCardSource = R"(sheet "Karta"
A1 "nazev_prod"
B1 "<#nazev_prod;>"
A2 "msds"
B2 "<#msds;>"
A3 "bkneed"
B3 "<#bkneed;>"
A4 "signalword"
B4 "<#signalword;>"
A5 "slvalue"
B5 "<#slvalue;>"
A6 "aouvalue"
B6 "<#aouvalue;>"
A7 "classvalue"
B7 "<#classvalue;>"
A8 "hvalue"
B8 "<#hvalue;>"
A9 "pvalue"
B9 "<#pvalue;>"
A10 "msdsdate"
B10 "<#msdsdate;>"
A11 "msdsver"
B11 "<#msdsver;>"
A12 "msdstyp"
B12 "<#msdstyp;>"
A13 "baleni"
B13 "<#baleni;>"
A14 "imgghs0"
B14 "<#imgghs0;>"
A15 "imgghs1"
B15 "<#imgghs1;>"
A16 "imgghs2"
B16 "<#imgghs2;>"
A17 "jn"
B17 "<#jn;>"
A18 "pack"
B18 "<#baleni;> <#jn;>"
)";

// Holds a registry with the hazard tables and data file 2000001 in place, plus a folder of
// templates built from text. Tests take a product with Product, run a TPreview over Services and
// read the resulting sheet with Value.
class ItemDocuments : public SeedStore {
 protected:
  ItemDocuments() : SeedStore("CZ") {
    testing_support::GuiApplication();
    SeedHazardTables();
    Seed(ldTableInfo, "tableinfo");
    Seed(ldMSDS, "msds", "demo");
    Seed(ldFiles, "files", "demo");
    // The slots must be assigned before they are seeded, and both belong to the same data file:
    // ldtable0 holds its products and ldaou0 its places of use.
    EXPECT_EQ(reg.AddTable(ldtable0, 2000001), ldtable0);
    Seed(ldtable0, "t2000001", "demo");
    EXPECT_EQ(reg.AddTable(ldaou0, 2000001), ldaou0);
    Seed(ldaou0, "t2000001_aoulist", "demo");
    AddTemplate("card.xlsx", kCardSource);
  }

  // Turns the text form of a template into a real xlsx file in the temporary folder, where the
  // templateFile service finds it by name.
  void AddTemplate(const std::string& name, const std::string& source) {
    workbook::writeXlsxFile(workbook::buildTemplateSource(source, "."), dir_ / name);
  }

  TReportServices Services() {
    TReportServices s;
    s.currentLanguage = "CZ";
    s.registry = &reg;
    // An empty path means that no such template exists; the test with "missing.xlsx" depends on
    // this answer.
    s.templateFile = [this](const std::string& name, const std::string&, const std::string&) {
      const std::string path = dir_ / name;
      return fs::exists(path) ? path : std::string();
    };
    // The order of these rows decides the order of the P statements on the card. P280 is there
    // although the demo product does not have it, so a card that listed the whole table would be
    // noticed.
    s.statements = [](const std::string&) {
      return std::vector<TStatementRow>{{"P210", "Chraňte před teplem.", "P", 0},
                                        {"P233", "Uchovávejte obal těsně uzavřený.", "P", 0},
                                        {"P280", "Používejte ochranné rukavice.", "P", 0},
                                        {"EUH066", "Opakovaná expozice může způsobit vysušení nebo popraskání kůže.", "H", 0},
                                        {"EUH208", "Obsahuje <název senzibilizující látky>. Může vyvolat alergickou reakci.",
                                         "H", 0}};
    };
    // A single key has a translation, and the scenario report must take its output name from it;
    // other keys give an empty text.
    s.translate = [](const std::string& key, const std::string&) {
      return key == "btn_expscenar" ? std::string("Expoziční scénáře") : std::string();
    };
    // Keeps state and percent of each report. The tests expect 0 at the start, 1 while products
    // are worked through and 2 with 100 at the end.
    s.progress = [this](const std::string&, int state, int percent) { progress_.emplace_back(state, percent); };
    return s;
  }

  // The product row of the data file as the product editor holds it, with changes.
  std::unique_ptr<TJSONData> Product(std::int64_t id, const json::object& changes = {}) {
    json::object record;
    auto data = TJSONData::CreateFromJSON(nullptr, "{}");
    // Reads the stored row of the given ID from the open data file. If there is none, the guard
    // below leaves the record empty and the product consists of the changes alone.
    auto stored = TJSONData::CreateFromTemplate(nullptr, "tolva", reg.GetObject(ldtable0), id, TRecordLanguages::One, {}, "tolva");
    if (stored->RecordCount > 0 && stored->Records[0].Document.is_object()) record = stored->Records[0].Document.as_object();
    // A change overwrites a stored field or adds a new one. A null is stored as null and does not
    // remove the field, so a test that wants it gone has to erase it.
    for (const auto& change : changes) record[change.key()] = change.value();
    data->Records[0].Document = record;
    data->ID = id;
    return data;
  }

  // Column B of the card by the name in column A.
  static std::string Value(const workbook::Sheet& sheet, const std::string& name) {
    // The card uses 18 rows, so 20 covers it. A name that is not found comes back as a text
    // containing that name, which makes a failed comparison explain itself.
    for (int row = 1; row <= 20; ++row)
      if (sheet.text(row, 1) == name) return sheet.text(row, 2);
    return "<missing " + name + ">";
  }

  testing_support::TempDir dir_;
  std::vector<std::pair<int, int>> progress_;
};

TEST_F(ItemDocuments, ProductCardValues) {
  TPreview p(Services(), "", "", nullptr, "");
  p.CreateItemPreview(*Product(2000001), ldtable0, false, "card.xlsx");
  ASSERT_FALSE(p.RunFailed);
  ASSERT_EQ(p.OutputWorkbook().sheetCount(), 1);
  const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
  // The product name serves twice, as the name of the sheet and as the suggested name of the
  // output file.
  EXPECT_EQ(sheet.name(), "Aceton technický");
  EXPECT_EQ(p.OutputFileName, "Aceton technický");
  // The third argument of CreateItemPreview was false, so the product is not a register sheet; the
  // cases below get "1" here when it is true.
  EXPECT_EQ(Value(sheet, "msds"), "0");
  EXPECT_EQ(Value(sheet, "bkneed"), "0") << "the data file's own field";
  EXPECT_EQ(Value(sheet, "signalword"), "NEBEZPEČÍ");
  EXPECT_EQ(Value(sheet, "aouvalue"), "Sklad A – hořlaviny, Sklad B – kyseliny a louhy");
  EXPECT_FALSE(Value(sheet, "slvalue").empty());
  // One line per class of the product, with the product's H codes of that class.
  const std::string classes = Value(sheet, "classvalue");
  EXPECT_NE(classes.find("H225"), std::string::npos) << classes;
  EXPECT_NE(classes.find('\n'), std::string::npos) << classes;
  const std::string h = Value(sheet, "hvalue");
  // The first line must be H225, and the supplemental EUH066 follows on a line of its own with the
  // text from the statements service.
  EXPECT_EQ(h.rfind("H225 ", 0), 0u) << h;
  EXPECT_NE(h.find("\nEUH066 Opakovaná expozice"), std::string::npos) << h;
  // Only the product's own P codes, in the order of the statement rows.
  EXPECT_EQ(Value(sheet, "pvalue"), "P210 Chraňte před teplem.\nP233 Uchovávejte obal těsně uzavřený.");
  // The product's sheet: the date (a serial day), revision and kind of its current file.
  EXPECT_EQ(Value(sheet, "msdsdate"), "45759");
  EXPECT_EQ(Value(sheet, "msdsver"), "1");
  EXPECT_EQ(Value(sheet, "msdstyp"), "0");
  EXPECT_EQ(Value(sheet, "baleni"), "10");
  EXPECT_FALSE(sheet.pictures().empty()) << "the flame and the exclamation mark";
  EXPECT_EQ(progress_.front(), std::make_pair(0, 1));
  EXPECT_EQ(progress_.back(), std::make_pair(2, 100));
}

TEST_F(ItemDocuments, ProductCardCases) {
  struct Case {
    const char* what;
    const char* changes;
    // Passed on as the register sheet flag. It matters for the safety card need: with the field
    // removed, H314 gives "1" and H319 gives "0".
    bool sdsRecord;
    // A case lists just the values it is about; the other rows of the card are not compared.
    std::vector<std::pair<const char*, const char*>> expected;
  } cases[] = {
      {"a register sheet keeps its own packaging fields", R"({})", true, {{"msds", "1"}, {"baleni", "10"}}},
      {"a register sheet: the safety card need from the hazards", R"({"bkneed":null,"h":["H314"]})", true,
       {{"bkneed", "1"}}},
      {"a register sheet without a need", R"({"bkneed":null,"h":["H319"]})", true, {{"bkneed", "0"}}},
      {"a register sheet without packaging fields", R"({"baleni":null})", true, {{"baleni", ""}}},
      {"a unit picked in the editor's list is saved as a one-item list", R"({"jn":["l"]})", false, {{"jn", "l"}}},
      {"an empty P list", R"({"p":[]})", false, {{"pvalue", ""}}},
      {"capital P wins over the register's p", R"({"P":["P280"]})", false,
       {{"pvalue", "P280 Používejte ochranné rukavice."}}},
      {"a single class code without brackets", R"({"class":21,"h":["H225"]})", false,
       {{"hvalue", "H225 Vysoce hořlavá kapalina a páry. (Flam. Liq. 2)"}}},
      {"a supplemental statement with its text", R"({"h":["EUH066"],"class":[]})", false,
       {{"hvalue", "EUH066 Opakovaná expozice může způsobit vysušení nebo popraskání kůže."}}},
      {"a statement naming sensitisers, of a product without one, keeps no marker", R"({"h":["EUH208"],"class":[]})",
       false, {{"hvalue", "EUH208"}}},
      {"an unknown H code is listed as it stands", R"({"h":["H999"],"class":[]})", false,
       {{"hvalue", "H999"}, {"classvalue", ""}, {"signalword", ""}}},
      // The sheet's date, written with its century, goes in as the date 1 June 2025 (serial 45809).
      {"a safety data sheet with a file", R"({"bl":"[2000001]"})", false,
       {{"msdsdate", "45809"}, {"msdstyp", "0"}}},
  };
  for (const Case& c : cases) {
    json::object changes = json::parse(c.changes).as_object();
    // A null change removes the field.
    auto data = Product(2000001, changes);
    json::object& record = data->Records[0].Document.as_object();
    // The loop runs over the changes and erases from the record, so no iterator is invalidated.
    // The step is needed because a field that is present but null is not the same as a field that
    // is absent.
    for (const auto& change : changes)
      if (change.value().is_null()) record.erase(change.key());
    TPreview p(Services(), "", "", nullptr, "");
    p.CreateItemPreview(*data, ldtable0, c.sdsRecord, "card.xlsx");
    ASSERT_FALSE(p.RunFailed) << c.what;
    for (const auto& [name, value] : c.expected)
      EXPECT_EQ(Value(p.OutputWorkbook().sheet(1), name), value) << c.what << ": " << name;
  }
}

// The card draws the product's pictograms after the precedence rules: the
// skull takes the exclamation mark, and so does corrosion given for the eyes.
TEST_F(ItemDocuments, ProductCardPictogramsAfterThePrecedenceRules) {
  // H315 alone brings the exclamation mark, as the third case shows with GHS07; beside the skull
  // of H301 it has to vanish, so the first case draws two pictures and not three.
  struct Case {
    const char* h;
    std::vector<std::string> drawn;
  } cases[] = {
      {R"(["H225","H301","H315"])", {"GHS02", "GHS06"}},
      {R"(["H314","H319"])", {"GHS05"}},
      {R"(["H225","H315"])", {"GHS02", "GHS07"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    TPreview p(Services(), "", "", nullptr, "");
    // The class list is emptied so that the pictograms follow from the H codes of the case and not
    // from the demo product's own classes.
    p.CreateItemPreview(*Product(2000001, {{"h", json::parse(c.h)}, {"class", json::array()}}), ldtable0, false,
                        "card.xlsx");
    ASSERT_FALSE(p.RunFailed);
    std::vector<std::string> drawn;
    for (const workbook::Picture& picture : p.OutputWorkbook().sheet(1).pictures())
      for (const char* code : {"GHS01", "GHS02", "GHS03", "GHS04", "GHS05", "GHS06", "GHS07", "GHS08", "GHS09"})
        if (picture.bytes && *picture.bytes == LoadResourceBytes(code)) drawn.emplace_back(code);
    EXPECT_EQ(drawn, c.drawn);
  }
}

// The card lists the H statements the label prints: H318 goes beside H314 and
// H400 beside H410; and writes the package size in a text as its language does.
TEST_F(ItemDocuments, ProductCardStatementsAndSizeAsTheLabelPrintsThem) {
  struct Case {
    const char* language;
    // The size is stored as the number 0.5. In the "pack" cell it stands inside a longer text, so
    // it is written with the decimal sign of the language: "0,5 l" for CZ and "0.5 l" for EN.
    const char* size;
  } cases[] = {{"CZ", "0,5"}, {"EN", "0.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    TPreview p(Services(), c.language, "", nullptr, "");
    p.CreateItemPreview(*Product(2000001, {{"class", json::array{63, 66, 90, 91}},
                                           {"h", json::array{"H314", "H318", "H400", "H410"}},
                                           {"baleni", 0.5}, {"jn", "l"}}),
                        ldtable0, false, "card.xlsx");
    ASSERT_FALSE(p.RunFailed);
    const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
    const std::string h = Value(sheet, "hvalue");
    // H314 opens the list and H410 starts a later line, while the two statements they cover must
    // not appear at all, though the product names all four.
    EXPECT_EQ(h.rfind("H314 ", 0), 0u) << h;
    EXPECT_NE(h.find("\nH410 "), std::string::npos) << h;
    EXPECT_EQ(h.find("H318"), std::string::npos) << h;
    EXPECT_EQ(h.find("H400"), std::string::npos) << h;
    EXPECT_EQ(Value(sheet, "pack"), std::string(c.size) + " l");
  }
}

TEST_F(ItemDocuments, ProductCardWithoutTemplateProducesNoSheet) {
  TPreview p(Services(), "", "", nullptr, "");
  p.CreateItemPreview(*Product(2000001), ldtable0, false, "missing.xlsx");
  // The service returned no path, so the run has nothing to fill. The workbook still has one
  // sheet, the placeholder, because callers read sheet 1 without asking first.
  EXPECT_TRUE(p.TemplateFile().empty());
  EXPECT_EQ(p.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(p.OutputWorkbook().sheet(1).name(), kPlaceholderSheet);
}

TEST_F(ItemDocuments, ExposureScenarioOfThreeProducts) {
  // The exposure limits are read from this table, which the product card tests do not need and the
  // fixture therefore leaves out.
  Seed(ldPelNpkEU, "pelnpkeu");
  // The first sheet is repeated for each product. The second has no tags and must be carried over
  // once, after the product sheets: 3 + 1 = 4 sheets.
  AddTemplate("scenario.xlsx", R"(sheet "Scénář"
A1 "<#nazev_prod;>"
A2 "<#slvalue;>"
A3 "<#classvalue;>"
A4 "<#aouvalue;>"
A5 "<#oel;>"
sheet "Vysvětlivky"
A1 "PEL: přípustný expoziční limit"
)");
  // The rows give IDs and short names. The second is named "Kyselina" here but its sheet is called
  // "Kyselina chlorovodíková 35%", so the ID leads to the stored product and the name in the row
  // is not used.
  auto table = TSQLTolvaTableDB::CreateForRows({"nazev_prod"}, {2000001, 2000003, 2000005},
                                               {{"Aceton technický"}, {"Kyselina"}, {"Toluen"}});
  TPreview p(Services(), "", "", nullptr, "");
  p.CreateExpScenario(*table, ldtable0, "scenario.xlsx");
  ASSERT_FALSE(p.RunFailed);
  const workbook::Workbook& book = p.OutputWorkbook();
  ASSERT_EQ(book.sheetCount(), 4);
  EXPECT_EQ(book.sheet(1).name(), "Aceton technický");
  EXPECT_EQ(book.sheet(2).name(), "Kyselina chlorovodíková 35%");
  EXPECT_EQ(book.sheet(3).name(), "Toluen");
  EXPECT_EQ(book.sheet(4).name(), "Vysvětlivky");
  EXPECT_EQ(book.sheet(3).text(1, 1), "Toluen");
  // Each component is followed by its concentration in brackets; the acid below must show 35 and
  // 65 and not one shared figure.
  EXPECT_NE(book.sheet(1).text(2, 1).find(" %)"), std::string::npos) << book.sheet(1).text(2, 1);
  // Each component with its own concentration (35 and 65 %), not 0.
  const std::string acid = book.sheet(2).text(2, 1);
  EXPECT_NE(acid.find("(35"), std::string::npos) << acid;
  EXPECT_NE(acid.find("(65"), std::string::npos) << acid;
  // The limit text, not the product's own "oel" field (row IDs) of the same name.
  EXPECT_NE(book.sheet(1).text(5, 1).find("1210"), std::string::npos) << book.sheet(1).text(5, 1);
  EXPECT_EQ(book.sheet(2).text(4, 1), "Sklad B – kyseliny a louhy");
  EXPECT_EQ(p.OutputFileName, "Expoziční scénáře");
  // SheetNames lists the product sheets and leaves out the explanatory sheet at the end, so it is
  // one shorter than the workbook.
  EXPECT_EQ(p.SheetNames, (std::vector<std::string>{"Aceton technický", "Kyselina chlorovodíková 35%", "Toluen"}));
  std::vector<int> steps;
  // Just the reports in state 1 are compared, one for each of the three products and five points
  // apart; the opening and closing reports have other states.
  for (const auto& [state, percent] : progress_)
    if (state == 1) steps.push_back(percent);
  EXPECT_EQ(steps, (std::vector<int>{5, 10, 15}));
  EXPECT_EQ(progress_.back(), std::make_pair(2, 100));
}

}  // namespace
