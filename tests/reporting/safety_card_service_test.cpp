// End to end against the stand-in service: safety cards of the demo file's
// acetone and sodium hydroxide built in English while the program works in
// Czech (card rows, statements and class names of the other language sent by
// the service), and the ADR form from the service's transport records, both
// exported to PDF and read back.
#include <gtest/gtest.h>

#include <QProcess>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/text_conversion.h"
#include "records/adr_info.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reporting/safety_card_source.h"
#include "service_client_fixture.h"
#include "support/gui_application.h"
#include "workbook/sheet.h"

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace reporting;

namespace {

class SafetyCardService : public service_client_test::ServiceClientEndToEnd {
 protected:
  void SetUp() override {
    testing_support::GuiApplication();
    ServiceClientEndToEnd::SetUp();
    state_.DataPath = (dir_ / "data").string();
    for (auto [ld, name] : std::vector<std::pair<LoadData, const char*>>{
             {ldHGHS, "hghs"}, {ldClass, "class"}, {ldGHSHP, "ghshp"}, {ldTranslator, "translator"},
             {ldInfo, "info"}, {ldAnnex, "annexvi"}, {ldAnnexOrgan, "annexorgan"}, {ldState, "state"}, {ldEccs, "eccs"}, {ldCard, "card"}, {ldTIS, "tis"}})
      Seed(ld, name, "tolva");
    Seed(ldCompany, "company", "demo");
    Seed(ldFiles, "files", "demo");
    ASSERT_EQ(tables_->AddTable(ldtable0, 2000001), ldtable0);
    Seed(ldtable0, "t2000001", "demo");
    ASSERT_EQ(tables_->AddTable(ldLngTemp), ldLngTemp);  // rows of another language land here
    ASSERT_EQ(tables_->AddTable(ldExtTranslator), ldExtTranslator);  // the translator of another language
  }

  // The seed rows of the program's language (and of every language), as the snapshot holds them.
  void Seed(LoadData ld, const std::string& name, const std::string& schema) {
    if (!tables_->GetObject(ld)) { ASSERT_EQ(tables_->AddTable(ld), ld); }
    json::array rows;
    for (const auto& entry : fs::directory_iterator(fs::path(TOLVA_SEED_DIR) / schema)) {
      const std::string stem = entry.path().stem().string();
      if (stem.substr(0, stem.find('.')) != name) continue;
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      const json::value file = json::parse(text.str());
      for (const json::value& row : file.as_array()) {
        const auto& lang = row.at("lang").as_string();
        if (lang == "A" || lang == "CZ")
          rows.push_back(json::object{{"id", row.at("id")}, {"data", row.at("data")},
                                      {"indexchar", row.as_object().contains("indexchar") ? row.at("indexchar") : ""}});
      }
    }
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    tables_->GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
  }

  // TOLVA_DOC_SHOTS=dir keeps a copy of the PDF there.
  static void Keep(const std::string& pdf) {
    const char* shots = std::getenv("TOLVA_DOC_SHOTS");
    if (!shots || !*shots) return;
    fs::create_directories(shots);
    fs::copy_file(pdf, fs::path(shots) / fs::path(pdf).filename(), fs::copy_options::overwrite_existing);
  }

  static std::string PdfText(const std::string& pdf) {
    QProcess run;
    run.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    run.waitForFinished(60000);
    return run.readAllStandardOutput().toStdString();
  }

  static std::string Text(const json::object& o, const char* key) {
    const json::value* v = o.if_contains(key);
    return !v ? "<missing>" : v->is_string() ? std::string(v->as_string()) : json::serialize(*v);
  }
};

TEST_F(SafetyCardService, CardsInASecondLanguage) {
  SignIn("admin", "admin123");
  ASSERT_EQ(state_.GetLanguage(), "CZ");
  TSafetyCardRequest request;
  request.products = {{2000001, "Aceton technický"}, {2000004, "Hydroxid sodný, perličky"}, {2000020, "Glycerol 99%"},
                      {2000005, "Toluen"}, {2000006, "Methanol"}, {2000014, "Ethylenglykol"},
                      {2000012, "Chlornan sodný 13%"}};
  request.language = "EN";
  request.workplace = "Store 1";
  request.date = SafetyCardDate(2026, 12, 15, "EN");
  request.equipment = {true, false, false, false, true, false, false, false};
  const TSafetyCardSource source = MakeSafetyCardSource(*client_, nullptr, {ldtable0, 2000001, true});
  const auto cards = BuildSafetyCardData(request, source);
  ASSERT_TRUE(cards);
  ASSERT_EQ(cards->size(), 7u);
  const json::object& acetone = (*cards)[0].as_object();
  EXPECT_EQ(Text(acetone, "cardtitle"), "SAFETY CARD");
  EXPECT_EQ(Text(acetone, "company"), "Demo Chemie s.r.o.");
  EXPECT_EQ(Text(acetone, "date"), "2026-12-15");
  EXPECT_EQ(Text(acetone, "tis").rfind("Toxicological Information Centre, Na Bojišti 1", 0), 0u);
  // The statements of its classes; EUH066 has no class behind it.
  EXPECT_EQ(Text(acetone, "h"), R"(["H225","H319","H336"])");
  EXPECT_EQ(Text(acetone, "imgghs0"), "GHS02");
  EXPECT_EQ(Text(acetone, "ppom"), "Protective gloves, safety glasses.");
  EXPECT_EQ(Text(acetone, "pliq"), "Soak up spilt liquid with absorbent and put it into a labelled container.");
  // The P statements in English, in the product's order.
  const json::array& ptext = acetone.at("ptext").as_array();
  ASSERT_EQ(ptext.size(), acetone.at("p").as_array().size());
  EXPECT_NE(std::string(ptext[0].as_string()).find("heat"), std::string::npos) << json::serialize(ptext);
  const json::object& naoh = (*cards)[1].as_object();
  EXPECT_EQ(Text(naoh, "cardtitle"), "SAFETY CARD – CORROSIVE");
  EXPECT_EQ(Text(naoh, "template"), "1");
  EXPECT_EQ(Text(naoh, "ppom"), "butyl or nitrile rubber gloves<br>tightly fitting goggles or face shield");
  EXPECT_EQ(Text(naoh, "imgghs0"), "GHS05");
  // Class names in English under their pictogram; the composition in the card's language and format.
  EXPECT_EQ(Text(naoh, "ghstext"), "Substance or mixture corrosive to metals, Category 1<br>Skin corrosion, Category 1A");
  EXPECT_EQ(Text(naoh, "slozeni").rfind("sodium hydroxide (99.00-100.00 %)", 0), 0u) << Text(naoh, "slozeni");

  // Toluene's classes stand under their pictograms in the pictograms' order: the
  // exclamation mark's two classes before the health hazard's aspiration hazard.
  // Precedence: H314 takes H318; H400 stays beside a chronic category other than 1; at most six P statements.
  const json::object& hypochlorite = (*cards)[6].as_object();
  EXPECT_EQ(Text(hypochlorite, "h"), R"(["H314","H400","H411"])");
  EXPECT_LE(hypochlorite.at("p").as_array().size(), 6u) << Text(hypochlorite, "p");
  EXPECT_EQ(Text(hypochlorite, "ghsimgcount"), "2");

  const json::object& toluene = (*cards)[3].as_object();
  const std::string classes = Text(toluene, "ghstext");
  EXPECT_LT(classes.find("Skin irritation"), classes.find("Aspiration hazard")) << classes;
  EXPECT_LT(classes.find("single exposure"), classes.find("Aspiration hazard")) << classes;
  EXPECT_LT(classes.find("Flammable liquid"), classes.find("Skin irritation")) << classes;
  // No statement keeps the regulation's fill-in markers.
  for (const json::object* card : {&toluene, &(*cards)[4].as_object()})
    for (const char* list : {"htext", "ptext"})
      for (const json::value& text : card->at(list).as_array())
        EXPECT_EQ(std::string(text.as_string()).find_first_of("<["), std::string::npos) << text;
  const json::array& methanolH = (*cards)[4].as_object().at("htext").as_array();
  EXPECT_NE(std::find(methanolH.begin(), methanolH.end(), json::value("Causes damage to organs.")), methanolH.end())
      << json::serialize(methanolH);
  // Ethylene glycol's harmonised row names the kidneys: they stand in the statement.
  const std::string glycolH = json::serialize((*cards)[5].as_object().at("htext"));
  EXPECT_NE(glycolH.find("May cause damage to organs (kidneys) through prolonged or repeated exposure."),
            std::string::npos) << glycolH;

  const json::object& glycerol = (*cards)[2].as_object();
  EXPECT_EQ(Text(glycerol, "ghstext"), "Not classified");
  EXPECT_EQ(Text(glycerol, "ghsimgcount"), "0");
  EXPECT_EQ(Text(glycerol, "template"), "0");

  TPreview preview(MakeReportServices(*client_, nullptr), "EN", "karta");
  preview.CreateSafetyCardPreview(*cards, "safetycard.xlsx", "Safety cards");
  ASSERT_FALSE(preview.RunFailed) << preview.OutputWorkbook().sheet(1).text(12, 2);
  ASSERT_EQ(preview.OutputWorkbook().sheetCount(), 7);
  // The company logo sits in the card, not in the page header.
  EXPECT_FALSE(preview.HasLogo);
  const std::string pdf = (dir_ / "cards_en.pdf").string();
  ASSERT_TRUE(preview.ExportToFile(pdf, TPreviewOutput::pfPdf));
  Keep(pdf);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("SAFETY CARD – CORROSIVE"), std::string::npos) << text;
  EXPECT_NE(text.find("Aceton technický"), std::string::npos);
  EXPECT_NE(text.find("(kidneys)"), std::string::npos) << text;
  EXPECT_NE(text.find("Emergency telephone numbers"), std::string::npos);
  // The demo company's emergency numbers and responsible person; the duty line it
  // does not give leaves no stray word behind.
  EXPECT_NE(text.find("fire brigade 150"), std::string::npos) << text;
  EXPECT_NE(text.find("ambulance 155"), std::string::npos) << text;
  EXPECT_EQ(text.find("emergency "), std::string::npos) << text;
  EXPECT_NE(text.find("Ing. Marie Černá, tel. +420 466 000 160"), std::string::npos) << text;
  EXPECT_NE(text.find("MUDr. Karel Dvořák, tel. +420 466 000 155"), std::string::npos);
}

// The laboratory file's poisons: the skull takes the exclamation mark, whatever
// classes of the exclamation mark the product holds beside it.
TEST_F(SafetyCardService, PoisonsCarryNoExclamationMark) {
  SignIn("admin", "admin123");
  ASSERT_EQ(tables_->AddTable(ldtable1, 2000002), ldtable1);
  Seed(ldtable1, "t2000002", "demo");
  TSafetyCardRequest request;
  request.products = {{2000001, "Formaldehyd 37% (formalín)"}, {2000002, "Chloroform p.a."}};
  request.language = "CZ";
  request.date = SafetyCardDate(2026, 12, 15, "CZ");
  const auto cards = BuildSafetyCardData(request, MakeSafetyCardSource(*client_, nullptr, {ldtable1, 2000002, true}));
  ASSERT_TRUE(cards);
  ASSERT_EQ(cards->size(), 2u);
  for (const json::value& card : *cards) {
    const json::object& c = card.as_object();
    std::vector<std::string> pictograms;
    for (int i = 0; c.contains("imgghs" + std::to_string(i)); ++i) pictograms.push_back(Text(c, ("imgghs" + std::to_string(i)).c_str()));
    std::sort(pictograms.begin(), pictograms.end());
    const std::vector<std::string> expected = Text(c, "h").find("H314") != std::string::npos
                                                  ? std::vector<std::string>{"GHS05", "GHS06", "GHS08"}
                                                  : std::vector<std::string>{"GHS06", "GHS08"};
    EXPECT_EQ(pictograms, expected) << Text(c, "h");
  }
}

TEST_F(SafetyCardService, ADRFormFromTheServicesTransportRecords) {
  SignIn("admin", "admin123");
  const std::vector<std::string> transport = ADRDataForIDs(*client_, nullptr, "EN", "1,14");
  ASSERT_EQ(transport.size(), 2u);
  // The mixture's two below-limit entries both arrive; the lower category wins.
  TADRInfo mixture;
  ADRInfoFromJSON(mixture, transport[1]);
  EXPECT_EQ(StrToUTF8(mixture.PLimitKat), "2");
  EXPECT_EQ(StrToUTF8(mixture.PLimitAmmount), "333");
  EXPECT_TRUE(ADRDataForIDs(*client_, nullptr, "EN", "0").empty());
  EXPECT_TRUE(ItemADRData(*client_, nullptr, "EN", ldtable0, 2000004).empty());  // its "adr" is 0
  EXPECT_EQ(ItemADRData(*client_, nullptr, "EN", ldtable0, 2000001).size(), 1u);  // acetone's record

  std::vector<TADRProductRow> products = {ReadADRProductRow(client_->Registry(), ldtable0, 2000002, "Líh technický 96%")};
  EXPECT_EQ(products[0].jn, "l");
  EXPECT_EQ(products[0].state, "kapalné");  // the state's name, not its code 2
  EXPECT_EQ(ReadADRProductRow(client_->Registry(), ldtable0, 2000002, "Ethanol", "EN").state, "liquid");
  products[0].adr = "1";
  products.push_back({2000009, "Ředidlo", "14", "l", R"(["H225"])", "liquid"});
  TPreview preview(MakeReportServices(*client_, nullptr), "EN", "adr");
  preview.CreateADRPreview(transport, products, "adrform.xlsx");
  ASSERT_FALSE(preview.RunFailed);
  ASSERT_EQ(preview.OutputWorkbook().sheetCount(), 2);
  const std::string pdf = (dir_ / "adr_en.pdf").string();
  ASSERT_TRUE(preview.ExportToFile(pdf, TPreviewOutput::pfPdf));
  Keep(pdf);
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("ETHANOL (ETHYL ALCOHOL)"), std::string::npos) << text;
  EXPECT_NE(text.find("FLAMMABLE LIQUID, N.O.S. (ethanol, acetone)"), std::string::npos);
  EXPECT_NE(text.find("333 l maximum total quantity per transport unit"), std::string::npos);
  EXPECT_NE(text.find("ADR form"), std::string::npos);
}

}  // namespace
