// Labels end to end against the stand-in service: a label in a language other
// than the data language (label texts, statements and hazard texts sent by the
// service), the company's document logo downloaded for it, and the batch
// number saved by an editor and refused to a reader.
#include <gtest/gtest.h>

#include <QProcess>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "client/password_hash.h"
#include "foundation/tolva_exception.h"
#include "reporting/label_data.h"
#include "reporting/label_template_data.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "service_client_fixture.h"
#include "store/json_data.h"
#include "store/record_saver.h"
#include "store/record_saver_exchange.h"
#include "store/result_table.h"
#include "store/service_files.h"
#include "support/gui_application.h"
#include "workbook/sheet.h"

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace reporting;

namespace {

// Checks labels and batch numbers against a running service instead of a local store alone. Each
// test signs in first and then calls OpenRegister, which fills the client's tables from seed
// files, installs the record saver and returns the demo data file. From there a test builds
// variants, turns them into records and previews, or saves a batch number through the client. Rows
// in the data language are local, while the texts of another language are loaded on request by
// LoadLanguageTexts. The outcome is read from the workbook, from the PDF, or straight from the
// service's database.
constexpr std::int64_t kAcetone = 2000001;  // "Aceton technický" of the demo data file
constexpr std::int64_t kMethanol = 2000006;  // STOT SE 1, no organs named
constexpr std::int64_t kEthyleneGlycol = 2000014;  // STOT RE 2, its harmonised row names the kidneys

// Extends the end-to-end client fixture, whose state, tables, client and service are shared by all
// helpers below.
class LabelService : public service_client_test::ServiceClientEndToEnd {
 protected:
  void SetUp() override {
    testing_support::GuiApplication();
    ServiceClientEndToEnd::SetUp();
    // Points the client's files into the temporary folder, so the template cache starts empty and
    // a template found there was fetched during the test.
    state_.DataPath = (dir_ / "data").string();
    state_.DisplayFormat.decimalSeparator = ',';
  }
  void TearDown() override {
    // The factory was made from the client, so it is taken out before the base fixture is torn
    // down.
    SetRecordSaverFactory({});
    ServiceClientEndToEnd::TearDown();
  }

  // Seed rows of a table as the snapshot of the data language holds them.
  void MergeSeed(LoadData ld, const std::string& schema, const std::string& name) {
    // A table is added only when it is missing, so the helper also serves the data file, which
    // OpenRegister adds beforehand under an ID given at run time.
    if (!tables_->GetObject(ld)) {
      ASSERT_EQ(tables_->AddTable(ld), ld);
    }
    json::array rows;
    for (const auto& entry : fs::directory_iterator(fs::path(TOLVA_SEED_DIR) / schema)) {
      const std::string stem = entry.path().stem().string();
      // Compares the part of the file name before the first dot, so a table split over several
      // files is read in full: the stems "label" and "label.x" both count as label. Without a dot
      // the whole stem is taken.
      if (stem.substr(0, stem.find('.')) != name) continue;
      std::ifstream in(entry.path());
      const json::value seed = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
      // Keeps the rows common to all languages, marked A, and those of the data language. Rows of
      // other languages are left out, so a test can get them only from the service.
      for (const json::value& row : seed.as_array())
        if (row.at("lang").as_string() == "A" || row.at("lang").as_string() == state_.GetLanguage())
          rows.push_back(json::object{{"id", row.at("id")}, {"data", row.at("data")}});
    }
    // MergeRows takes both by name; their contents after the call are of no interest here.
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    tables_->GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
  }

  // The register of the data language and the demo data file t2000001, opened.
  TBasicData* OpenRegister() {
    for (auto [ld, name] : std::vector<std::pair<LoadData, const char*>>{
             {ldHGHS, "hghs"}, {ldClass, "class"}, {ldGHSHP, "ghshp"}, {ldEccs, "eccs"}, {ldAnnex, "annexvi"},
             {ldAnnexOrgan, "annexorgan"}, {ldInfo, "info"}, {ldLabel, "label"}, {ldAdr, "adr"}, {ldTemplate, "template"}})
      MergeSeed(ld, "tolva", name);
    MergeSeed(ldLang, "tolva", "languages");
    MergeSeed(ldTableInfo, "tolva", "tableinfo");
    MergeSeed(ldDistributor, "demo", "distributor");
    // The distributor rows come from the customer's schema and not from tolva, which the table has
    // to be told; the file list below is treated the same way.
    tables_->GetObject(ldDistributor)->SetSchema(1, "demo");
    EXPECT_EQ(tables_->AddTable(ldLngTemp), ldLngTemp);  // rows of another language land here
    MergeSeed(ldFiles, "demo", "files");
    tables_->GetObject(ldFiles)->SetSchema(1, "demo");
    // Unlike the fixed tables above, a data file gets its ID from AddTable, so the returned value
    // must be used from here on.
    const LoadData file = tables_->AddTable(ldtable0, 2000001);
    EXPECT_NE(file, ldNone);
    MergeSeed(file, "demo", "t2000001");
    // Saves go through this client to the service. TearDown takes the factory out again.
    SetRecordSaverFactory(DirectRecordSaverFactory(*client_));
    return tables_->GetObject(file);
  }

  std::string ServiceBatch(std::int64_t id) {
    const auto row = service_->Database().Row("demo", "t2000001", id);
    if (!row) return "<none>";
    const json::value data = json::parse(row->data);
    const json::value* v = data.as_object().if_contains("sarze");
    return v && v->is_string() ? std::string(v->as_string()) : std::string();
  }

  // TOLVA_LABEL_SHOTS=dir keeps the PDFs there for the document gallery.
  fs::path ShotFolder() const {
    const char* keep = std::getenv("TOLVA_LABEL_SHOTS");
    // An unset or empty variable means the temporary folder, which is there already; a folder
    // named by the user is created when needed.
    if (!keep || !*keep) return dir_;
    fs::create_directories(keep);
    return keep;
  }

  // Text with every run of blanks and line ends made one blank: a label wraps its lines.
  static std::string Flat(const std::string& text) {
    std::string out;
    for (char ch : text) {
      // pdftotext ends each page with a form feed, so that counts as a blank as well.
      const bool blank = ch == ' ' || ch == '\n' || ch == '\r' || ch == '\f';
      if (blank && (out.empty() || out.back() == ' ')) continue;
      out += blank ? ' ' : ch;
    }
    return out;
  }

  static std::string Pdftotext(const std::string& pdf) {
    QProcess run;
    // The closing dash sends the text to standard output, where it is read below; -layout keeps
    // what stands side by side on the page side by side in the text.
    run.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    run.waitForFinished(60000);
    return run.readAllStandardOutput().toStdString();
  }
};

TEST_F(LabelService, ALabelInASecondLanguageWithTheDocumentLogo) {
  SignIn("admin", "admin123");
  TBasicData* products = OpenRegister();
  TLabelSetup setup;
  setup.pl = 1;
  TLabelData cz(*tables_, setup, "", kAcetone, products);
  // An empty language means the data language, which the checks below rely on.
  ASSERT_EQ(cz.Language, "CZ");
  // Made from the Czech variant, so product and settings are the same and only the texts have to
  // be loaded for the new language.
  TLabelData en(cz, false);
  ASSERT_TRUE(en.LoadLanguageTexts("EN"));
  en.Active = true;
  EXPECT_EQ(en.VolumeLabel, "Nominal quantity:");
  // A volume typed in Czech takes the decimal separator of the column's language.
  TLabelData half(cz, false);
  // Typed with a comma, turned into a point for English and back into a comma for Slovak, so the
  // change works in both directions on the same variant.
  half.SetVolume("0,5 l");
  ASSERT_TRUE(half.LoadLanguageTexts("EN"));
  EXPECT_EQ(half.Volume, "0.5 l");
  ASSERT_TRUE(half.LoadLanguageTexts("SK"));
  EXPECT_EQ(half.Volume, "0,5 l");
  ApplyLabelSize(*tables_, en.LabelSize, 1);

  state_.AppSetting.LabelSetting.Sarze = 1;
  const TLabelBuildContext context = MakeLabelBuildContext(*client_, nullptr);
  auto record = BuildLabelData(en, 1, false, context);
  ASSERT_TRUE(record);
  // The record holds a path to a local file. That the file exists shows the logo was downloaded
  // while the context or the record was made.
  const std::string logo(record->at("producer_logo").as_string());
  EXPECT_EQ(fs::path(logo).filename(), "2000001_dlogo.png");
  EXPECT_TRUE(fs::exists(logo));
  EXPECT_EQ(record->at("signalword").as_string(), "DANGER");
  EXPECT_EQ(record->at("volume").as_string(), "10 l");
  // A demo mixture carries its UFI, printed under the caption of mixtures.
  TLabelData mixture(*tables_, setup, "", 2000012, products);
  ApplyLabelSize(*tables_, mixture.LabelSize, 1);
  const auto withUfi = BuildLabelData(mixture, 1, false, context);
  ASSERT_TRUE(withUfi);
  EXPECT_EQ(withUfi->at("ufilabel").as_string(), "UFI:");
  EXPECT_EQ(withUfi->at("ufi").as_string(), "4XH0-50NU-W00V-XE8C");

  TPreview p(MakeReportServices(*client_, nullptr), "EN", "");
  p.CreateLabelPreview({*record}, 1, 1, "Label", "label.xlsx");
  ASSERT_FALSE(p.RunFailed);
  // The service's copy, fetched into the template cache.
  EXPECT_EQ(p.TemplateFile(), (dir_ / "data" / "template" / "label.xlsx").string());
  const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
  EXPECT_EQ(sheet.pictures().size(), 3u);  // two pictograms and the logo
  const std::string pdf = (dir_ / "label_en.pdf").string();
  ASSERT_TRUE(p.ExportToFile(pdf, TPreviewOutput::pfPdf));
  const std::string text = Pdftotext(pdf);
  // The PDF text is searched as it stands, with its line breaks, so only the beginnings of longer
  // statements are given.
  for (const char* expected : {"DANGER", "H225 Highly flammable liquid and vapour.", "H336 May cause drowsiness",
                               "P210 Keep away from heat", "EUH066 Repeated exposure may cause skin dryness",
                               "Nominal quantity: 10 l", "Supplier: Chemie Distribuce s.r.o."})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  // Guards against a Czech statement left on the English label.
  EXPECT_EQ(text.find("Vysoce hořlavá"), std::string::npos) << text;

  // A saved template with the English variant second: restoring it loads the English texts first.
  const std::string saved = BuildLabelTemplateJson({&cz, &en});
  TLabelData a(*tables_, setup, "", kAcetone, products), b(a, false), c(a, false);
  ApplyLabelTemplate({&a, &b, &c}, saved);
  EXPECT_TRUE(b.Active);
  EXPECT_FALSE(c.Active);
  EXPECT_EQ(b.Language, "EN");
  // Stops here when no texts were loaded, as the next line dereferences the pointer.
  ASSERT_NE(b.Texts(), nullptr);
  EXPECT_EQ(LabelText(*b.Texts(), "OTYP"), "Nominal quantity:");
  EXPECT_EQ(b.VolumeLabel, "Nominal quantity:");
}

TEST_F(LabelService, OneProductInEachLanguageAndAllThreeSideBySide) {
  SignIn("admin", "admin123");
  TBasicData* products = OpenRegister();
  TLabelSetup setup;
  setup.pl = 1;
  const TLabelBuildContext context = MakeLabelBuildContext(*client_, nullptr);
  TLabelData cz(*tables_, setup, "", kEthyleneGlycol, products);
  ASSERT_EQ(cz.Language, "CZ");
  // Both start from the Czech variant and get their own texts below; each must be loaded before a
  // record is built from it.
  TLabelData en(cz, false), sk(cz, false);
  ASSERT_TRUE(en.LoadLanguageTexts("EN"));
  ASSERT_TRUE(sk.LoadLanguageTexts("SK"));
  en.Active = sk.Active = true;

  struct Case {
    // Points to the variants above, which live until the end of the test, so a size applied
    // through a case changes the variant itself.
    TLabelData* variant;
    const char* language;
    std::vector<std::string> printed;  // each whole on its own label and in its column of the three
  } cases[] = {
      {&cz, "CZ",
       {"VAROVÁNÍ", "Obsahuje: ethylenglykol, CAS: 107-21-1, 100,00%", "H302 Zdraví škodlivý při požití.",
        "H373 Může způsobit poškození orgánů (ledviny) při prodloužené nebo opakované expozici.",
        "Nominální množství: 5 l", "Dodavatel:"}},
      {&en, "EN",
       {"WARNING", "Contains: ethylene glycol, CAS: 107-21-1, 100.00%", "H302 Harmful if swallowed.",
        "H373 May cause damage to organs (kidneys) through prolonged or repeated exposure.",
        "Nominal quantity: 5 l", "Supplier:"}},
      {&sk, "SK",
       {"POZOR", "Obsahuje: etylénglykol, CAS: 107-21-1, 100,00%", "H302 Škodlivý po požití.",
        "H373 Môže spôsobiť poškodenie orgánov (obličky) pri dlhšej alebo opakovanej expozícii.",
        "P270 Pri používaní tohto výrobku nejedzte, nepite ani nefajčite.", "Menovité množstvo: 5 l",
        "Dodávateľ:"}},
  };
  // Collects the records for size 4 in the order of the cases, to be laid side by side after the
  // loop.
  std::vector<json::object> records;
  for (const Case& c : cases) {
    // Each variant is used twice, first for size 1 and then for size 4. The size must be applied
    // again before the second record is built, or that record would be made from the values of the
    // first.
    ApplyLabelSize(*tables_, c.variant->LabelSize, 1);
    auto record = BuildLabelData(*c.variant, 1, false, context);
    ASSERT_TRUE(record) << c.language;
    TPreview p(MakeReportServices(*client_, nullptr), c.language, "");
    p.CreateLabelPreview({*record}, 1, 1, "Label", "label.xlsx");
    ASSERT_FALSE(p.RunFailed) << c.language;
    // Named as the gallery names its labels, so that its checks measure them against the stock.
    const std::string pdf = (ShotFolder() / ("label_" + std::string(c.language) + "_2000014_s1_74x105mm.pdf")).string();
    ASSERT_TRUE(p.ExportToFile(pdf, TPreviewOutput::pfPdf));
    const std::string text = Pdftotext(pdf);
    for (const std::string& expected : c.printed)
      EXPECT_NE(Flat(text).find(expected), std::string::npos) << c.language << ": " << expected << "\n" << text;
    // A bold tag has to become formatting, so no opening bracket may be left in the printed text.
    EXPECT_EQ(text.find('<'), std::string::npos) << text;

    ApplyLabelSize(*tables_, c.variant->LabelSize, 4);
    record = BuildLabelData(*c.variant, 4, false, context);
    ASSERT_TRUE(record) << c.language;
    records.push_back(*record);
  }

  TPreview three(MakeReportServices(*client_, nullptr), "CZ", "");
  three.CreateLabelPreview(records, 4, 1, "Štítek", "label.xlsx");
  ASSERT_FALSE(three.RunFailed);
  const workbook::Sheet& sheet = three.OutputWorkbook().sheet(1);
  // Tests only the start of the name: rfind with position 0 finds the text at the very beginning
  // or not at all. Which of the sheets of size 4 was chosen does not matter here.
  EXPECT_EQ(sheet.name().rfind("ETK4_", 0), 0u) << sheet.name();
  std::string cells;
  for (int r = 1; r <= sheet.lastRow(); ++r)
    for (int col = 1; col <= sheet.lastColumn(); ++col) cells += sheet.text(r, col) + "\n";
  // Line breaks inside a cell would split the expected texts, so they are flattened like the PDF
  // text.
  cells = Flat(cells);
  for (const Case& c : cases)
    for (const std::string& expected : c.printed)
      EXPECT_NE(cells.find(expected), std::string::npos) << c.language << ": " << expected << "\n" << cells;
  // Read back from the PDF: each column's signal word, no marker left.
  const std::string pdf = (ShotFolder() / "label_CZ_EN_SK_2000014_three.pdf").string();
  ASSERT_TRUE(three.ExportToFile(pdf, TPreviewOutput::pfPdf));
  const std::string text = Pdftotext(pdf);
  // Only single words are looked for: with the columns side by side, one line of the PDF text
  // holds pieces of all three languages, and a wrapped statement is not in one piece.
  for (const char* word : {"VAROVÁNÍ", "WARNING", "POZOR"}) EXPECT_NE(text.find(word), std::string::npos) << word;
  EXPECT_EQ(text.find('<'), std::string::npos) << text;
}

// The same kind of statement with and without an organ: for ethylene glycol the kidneys appear in
// brackets within the sentence, while for methanol it ends without brackets.
TEST_F(LabelService, StatementsNameTheOrgansTheHarmonisedRowsGive) {
  SignIn("admin", "admin123");
  TBasicData* products = OpenRegister();
  TLabelSetup setup;
  setup.pl = 1;
  struct Case {
    std::int64_t product;
    const char* code;
    const char* statement;
  } cases[] = {
      {kEthyleneGlycol, "H373", "H373 Může způsobit poškození orgánů (ledviny) při prodloužené nebo opakované expozici."},
      {kMethanol, "H370", "H370 Způsobuje poškození orgánů."},
  };
  for (const Case& c : cases) {
    TLabelData v(*tables_, setup, "", c.product, products);
    ApplyLabelSize(*tables_, v.LabelSize, 1);
    auto record = BuildLabelData(v, 1, false, MakeLabelBuildContext(*client_, nullptr));
    ASSERT_TRUE(record);
    // Searching the serialised array finds a statement at any place in the list. Boost.JSON writes
    // accented letters as they are, so the Czech text matches directly.
    const std::string list = json::serialize(record->at("h_list"));
    EXPECT_NE(list.find(c.statement), std::string::npos) << list;
  }
}

TEST_F(LabelService, TheBatchNumberIsSavedByAnEditor) {
  SignIn("jana", "jana123");
  TBasicData* products = OpenRegister();
  // The first callback stands in for the user's dialog and agrees to everything; the second does
  // the saving. The proposal counts the number up and keeps its form, from A-007 to A-008.
  const std::string batch = ProposeNextBatchNumber(
      "A-007", kAcetone, [](const std::string&, const std::string&) { return TBatchAnswer{true, true}; },
      [&](std::int64_t id, const std::string& proposed) { SaveProductBatch(*tables_, products, id, proposed, {}); });
  EXPECT_EQ(batch, "A-008");
  EXPECT_EQ(ServiceBatch(kAcetone), "A-008");
  // The client's own table must show the new number too, not just the service. In the result, rows
  // count from one and columns from zero.
  auto row = products->SelectByID({"sarze"}, 0, kAcetone);
  ASSERT_TRUE(row && row->RowCount() > 0);
  EXPECT_EQ(row->GetU(1, 0), "A-008");
}

TEST_F(LabelService, TheBatchNumberIsRefusedToAReader) {
  // A user of the customer who may log in and print, but not edit.
  TServiceRow reader;
  reader.id = 2000003;
  reader.data = R"({"username": "petr", "mail": "petr@demo.example", "userlevel": 5, "firmy": [2000001]})";
  reader.indexChar = "petr";
  // The user is written straight into the service's database before signing in. The row holds no
  // password, so its hash is set separately, and both steps are needed for the sign-in to work.
  service_->Database().ImportRows("demo", "users", {reader});
  service_->Database().SetPasswordHash("demo", "petr", PasswordPBKDF2("petr123"));
  SignIn("petr", "petr123");
  TBasicData* products = OpenRegister();
  // Kept from before the attempts, so the checks need not know which batch number the demo data
  // holds.
  const std::string before = ServiceBatch(kAcetone);
  try {
    SaveProductBatch(*tables_, products, kAcetone, "A-008", {});
    // Reached only when the save returns normally, which is already a failure; a refusal has to
    // come as an exception with the code for user rights.
    FAIL() << "saved without the edit right";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_user_rights));
  }
  EXPECT_EQ(ServiceBatch(kAcetone), before);

  // The service refuses the same save on its own, with its reason.
  auto record = TJSONData::CreateFromTemplate(nullptr, "demo", products, kAcetone, TRecordLanguages::One, TWindowHandle());
  ASSERT_TRUE(record->Valid);
  record->Silent = true;
  record->SetValue(0, "sarze", json::value("A-008"));
  EXPECT_FALSE(record->Update(true));
  // This time there is no exception: Update returns false and the reason is kept by the saver.
  EXPECT_NE(record->Saver()->LastError().find("may not write"), std::string::npos) << record->Saver()->LastError();
  // Neither of the two attempts may have changed the stored row.
  EXPECT_EQ(ServiceBatch(kAcetone), before);
}

}  // namespace
