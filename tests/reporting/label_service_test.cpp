// Labels end to end against the stand-in service: a label in a language other
// than the data language (label texts, statements and hazard texts sent by the
// service), the company's document logo downloaded for it, and the batch
// number saved by an editor and refused to a reader.
#include <gtest/gtest.h>

#include <QProcess>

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

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace reporting;

namespace {

constexpr std::int64_t kAcetone = 2000001;  // "Aceton technický" of the demo data file

class LabelService : public service_client_test::ServiceClientEndToEnd {
 protected:
  void SetUp() override {
    testing_support::GuiApplication();
    ServiceClientEndToEnd::SetUp();
    state_.DataPath = (dir_ / "data").string();
    state_.DisplayFormat.decimalSeparator = ',';
  }
  void TearDown() override {
    SetRecordSaverFactory({});
    ServiceClientEndToEnd::TearDown();
  }

  // Seed rows of a table as the snapshot of the data language holds them.
  void MergeSeed(LoadData ld, const std::string& schema, const std::string& name) {
    if (!tables_->GetObject(ld)) {
      ASSERT_EQ(tables_->AddTable(ld), ld);
    }
    json::array rows;
    for (const auto& entry : fs::directory_iterator(fs::path(TOLVA_SEED_DIR) / schema)) {
      const std::string stem = entry.path().stem().string();
      if (stem.substr(0, stem.find('.')) != name) continue;
      std::ifstream in(entry.path());
      const json::value seed = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
      for (const json::value& row : seed.as_array())
        if (row.at("lang").as_string() == "A" || row.at("lang").as_string() == state_.GetLanguage())
          rows.push_back(json::object{{"id", row.at("id")}, {"data", row.at("data")}});
    }
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    tables_->GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, false);
  }

  // The register of the data language and the demo data file t2000001, opened.
  TBasicData* OpenRegister() {
    for (auto [ld, name] : std::vector<std::pair<LoadData, const char*>>{
             {ldHGHS, "hghs"}, {ldClass, "class"}, {ldGHSHP, "ghshp"}, {ldEccs, "eccs"}, {ldAnnex, "annexvi"},
             {ldInfo, "info"}, {ldLabel, "label"}, {ldAdr, "adr"}, {ldTemplate, "template"}})
      MergeSeed(ld, "tolva", name);
    MergeSeed(ldLang, "tolva", "languages");
    MergeSeed(ldTableInfo, "tolva", "tableinfo");
    MergeSeed(ldDistributor, "demo", "distributor");
    tables_->GetObject(ldDistributor)->SetSchema(1, "demo");
    EXPECT_EQ(tables_->AddTable(ldLngTemp), ldLngTemp);  // rows of another language land here
    MergeSeed(ldFiles, "demo", "files");
    tables_->GetObject(ldFiles)->SetSchema(1, "demo");
    const LoadData file = tables_->AddTable(ldtable0, 2000001);
    EXPECT_NE(file, ldNone);
    MergeSeed(file, "demo", "t2000001");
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

  static std::string Pdftotext(const std::string& pdf) {
    QProcess run;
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
  ASSERT_EQ(cz.Language, "CZ");
  TLabelData en(cz, false);
  ASSERT_TRUE(en.LoadLanguageTexts("EN"));
  en.Active = true;
  EXPECT_EQ(en.VolumeLabel, "Nominal quantity:");
  ApplyLabelSize(*tables_, en.LabelSize, 1);

  state_.AppSetting.LabelSetting.Sarze = 1;
  const TLabelBuildContext context = MakeLabelBuildContext(*client_, nullptr);
  auto record = BuildLabelData(en, 1, false, context);
  ASSERT_TRUE(record);
  const std::string logo(record->at("producer_logo").as_string());
  EXPECT_EQ(fs::path(logo).filename(), "2000001_dlogo.png");
  EXPECT_TRUE(fs::exists(logo));
  EXPECT_EQ(record->at("signalword").as_string(), "DANGER");
  EXPECT_EQ(record->at("volume").as_string(), "10 l");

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
  for (const char* expected : {"DANGER", "H225 Highly flammable liquid and vapour.", "H336 May cause drowsiness",
                               "P210 Keep away from heat", "EUH066 Repeated exposure may cause skin dryness",
                               "Nominal quantity: 10 l", "Supplier: Chemie Distribuce s.r.o."})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find("Vysoce hořlavá"), std::string::npos) << text;

  // A saved template with the English variant second: restoring it loads the English texts first.
  const std::string saved = BuildLabelTemplateJson({&cz, &en});
  TLabelData a(*tables_, setup, "", kAcetone, products), b(a, false), c(a, false);
  ApplyLabelTemplate({&a, &b, &c}, saved);
  EXPECT_TRUE(b.Active);
  EXPECT_FALSE(c.Active);
  EXPECT_EQ(b.Language, "EN");
  ASSERT_NE(b.Texts(), nullptr);
  EXPECT_EQ(LabelText(*b.Texts(), "OTYP"), "Nominal quantity:");
  EXPECT_EQ(b.VolumeLabel, "Nominal quantity:");
}

TEST_F(LabelService, TheBatchNumberIsSavedByAnEditor) {
  SignIn("jana", "jana123");
  TBasicData* products = OpenRegister();
  const std::string batch = ProposeNextBatchNumber(
      "A-007", kAcetone, [](const std::string&, const std::string&) { return TBatchAnswer{true, true}; },
      [&](std::int64_t id, const std::string& proposed) { SaveProductBatch(*tables_, products, id, proposed, {}); });
  EXPECT_EQ(batch, "A-008");
  EXPECT_EQ(ServiceBatch(kAcetone), "A-008");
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
  service_->Database().ImportRows("demo", "users", {reader});
  service_->Database().SetPasswordHash("demo", "petr", PasswordPBKDF2("petr123"));
  SignIn("petr", "petr123");
  TBasicData* products = OpenRegister();
  const std::string before = ServiceBatch(kAcetone);
  try {
    SaveProductBatch(*tables_, products, kAcetone, "A-008", {});
    FAIL() << "saved without the edit right";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_user_rights));
  }
  EXPECT_EQ(ServiceBatch(kAcetone), before);

  // The service refuses the same save on its own, with its reason.
  auto record = TJSONData::CreateFromTemplate(nullptr, "demo", products, kAcetone, false, TWindowHandle());
  ASSERT_TRUE(record->Valid);
  record->Silent = true;
  record->SetValue(0, "sarze", json::value("A-008"));
  EXPECT_FALSE(record->Update(true));
  EXPECT_NE(record->Saver()->LastError().find("may not write"), std::string::npos) << record->Saver()->LastError();
  EXPECT_EQ(ServiceBatch(kAcetone), before);
}

}  // namespace
