// The document gallery of the demo register (tools/document-gallery), built
// against the stand-in service as the program builds them: every product of
// both demo files as a label of each size in CZ, SK and EN and as the
// three-language label, and its safety card in each language. Beside each PDF
// lies the data it was built from (<name>.json) for the gallery's checks.
// Runs only when TOLVA_LABEL_SHOTS names the gallery's folder;
// TOLVA_GALLERY_SUBSET keeps to a few products for the quick run;
// TOLVA_GALLERY_PART=i/n keeps to the i-th of n shares of the products (the
// gallery runs n processes at once).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "foundation/tolva_exception.h"
#include "reporting/label_data.h"
#include "reporting/label_document.h"
#include "reporting/label_template_data.h"
#include "reporting/layout_helpers.h"
#include "reporting/preview.h"
#include "reporting/report_services.h"
#include "reporting/safety_card.h"
#include "reporting/safety_card_source.h"
#include "service_client_fixture.h"
#include "store/json_data.h"
#include "store/result_table.h"
#include "support/gallery_share.h"
#include "support/gui_application.h"
#include "workbook/page_layout.h"
#include "workbook/sheet.h"
#include "workbook/template_source.h"
#include "workbook/xlsx_writer.h"

namespace json = boost::json;
namespace fs = std::filesystem;
using namespace reporting;

namespace {

const char* DemoGalleryFolder() {
  const char* folder = std::getenv("TOLVA_LABEL_SHOTS");
  return folder && *folder ? folder : nullptr;
}

bool DemoGallerySubset() { return testing_support::GallerySubset(); }

const char* const kLanguages[] = {"CZ", "SK", "EN"};

// The demo company: both demo data files are its own.
constexpr std::int64_t kDemoCompany = 2000001;

// The demo data files: the table they open in and the product ids of their seed.
struct TDemoFile {
  LoadData table;
  std::int64_t id;
  std::vector<std::pair<std::int64_t, std::string>> products;
};

// The quick run: formaldehyde (six statements, GHS06 beside GHS08), the reagent
// kit (most pictograms), sodium hypochlorite (EUH031, precedence of H314/H318).
const std::set<std::pair<std::int64_t, std::int64_t>> kSubset = {
    {2000002, 2000001}, {2000002, 2000021}, {2000001, 2000012}};

// The demo register opened from the stand-in: both data files and the tables labels and cards read.
class DemoRegister : public service_client_test::ServiceClientEndToEnd {
 protected:
  void SetUp() override {
    testing_support::GuiApplication();
    ServiceClientEndToEnd::SetUp();
    int nth = 0;
    state_.DataPath = (dir_ / "data").string();
    SignIn("admin", "admin123");
    for (auto [ld, name] : std::vector<std::pair<LoadData, const char*>>{
             {ldHGHS, "hghs"}, {ldClass, "class"}, {ldGHSHP, "ghshp"}, {ldEccs, "eccs"}, {ldAnnex, "annexvi"},
             {ldAnnexOrgan, "annexorgan"}, {ldInfo, "info"}, {ldLabel, "label"}, {ldAdr, "adr"},
             {ldTemplate, "template"}, {ldTranslator, "translator"}, {ldState, "state"}, {ldCard, "card"},
             {ldTIS, "tis"}, {ldLang, "languages"}, {ldTableInfo, "tableinfo"}})
      Seed(ld, "tolva", name);
    Seed(ldDistributor, "demo", "distributor");
    tables_->GetObject(ldDistributor)->SetSchema(1, "demo");
    Seed(ldCompany, "demo", "company");
    Seed(ldFiles, "demo", "files");
    tables_->GetObject(ldFiles)->SetSchema(1, "demo");
    ASSERT_EQ(tables_->AddTable(ldLngTemp), ldLngTemp);  // rows of another language land here
    ASSERT_EQ(tables_->AddTable(ldExtTranslator), ldExtTranslator);
    for (auto [ld, id] : std::vector<std::pair<LoadData, std::int64_t>>{{ldtable0, 2000001}, {ldtable1, 2000002}}) {
      ASSERT_EQ(tables_->AddTable(ld, id), ld);
      const std::string name = "t" + std::to_string(id);
      Seed(ld, "demo", name);
      TDemoFile file{ld, id, {}};
      for (const json::value& row : SeedRows("demo", name))
        if ((!Subset() || kSubset.count({id, row.at("id").to_number<std::int64_t>()})) && InPart(nth++))
          file.products.emplace_back(row.at("id").to_number<std::int64_t>(),
                                     std::string(row.at("data").at("nazev_prod").as_string()));
      files_.push_back(std::move(file));
    }
  }

  static std::vector<json::value> SeedRows(const std::string& schema, const std::string& name) {
    std::vector<json::value> rows;
    for (const auto& entry : fs::directory_iterator(fs::path(TOLVA_SEED_DIR) / schema)) {
      const std::string stem = entry.path().stem().string();
      if (stem.substr(0, stem.find('.')) != name) continue;
      std::ifstream in(entry.path());
      const json::value seed = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
      for (const json::value& row : seed.as_array()) rows.push_back(row);
    }
    return rows;
  }

  // The rows of the data language, as the snapshot holds them.
  void Seed(LoadData ld, const std::string& schema, const std::string& name) {
    if (!tables_->GetObject(ld)) { ASSERT_EQ(tables_->AddTable(ld), ld); }
    json::array rows;
    for (const json::value& row : SeedRows(schema, name))
      if (row.at("lang").as_string() == "A" || row.at("lang").as_string() == state_.GetLanguage())
        rows.push_back(json::object{{"id", row.at("id")}, {"data", row.at("data")},
                                    {"indexchar", row.as_object().contains("indexchar") ? row.at("indexchar") : ""}});
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    tables_->GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
  }

  virtual bool Subset() const { return false; }
  virtual bool InPart(int) const { return true; }

  std::vector<TDemoFile> files_;
};

class DemoRegisterGallery : public DemoRegister {
 protected:
  void SetUp() override {
    if (!DemoGalleryFolder()) GTEST_SKIP() << "TOLVA_LABEL_SHOTS names no gallery folder";
    fs::create_directories(DemoGalleryFolder());
    DemoRegister::SetUp();
  }
  bool Subset() const override { return DemoGallerySubset(); }
  bool InPart(int nth) const override { return testing_support::InGalleryPart(nth); }
  // The documents made once, not per product, in the first share.
  static bool FirstPart() { return testing_support::GalleryPart().first == 0; }
  static void Write(const fs::path& path, const json::value& data) { std::ofstream(path) << json::serialize(data); }
};

using DemoRegisterLabels = DemoRegister;

// The printed label on its stock (millimetres): its height, and the side of its smallest pictogram.
std::pair<double, double> PrintedOnStock(const workbook::Sheet& sheet, const std::vector<std::string>& codes) {
  constexpr double kMmPerPoint = 25.4 / 72;
  const auto area = workbook::printedArea(sheet);
  double height = 0;
  for (int r = area->firstRow; r <= area->lastRow; ++r) height += workbook::printedRowHeight(sheet, r);
  double smallest = 1e9;
  for (const workbook::Picture& picture : sheet.pictures()) {
    const bool pictogram = std::any_of(codes.begin(), codes.end(), [&](const std::string& code) {
      return picture.bytes && *picture.bytes == LoadResourceBytes(code);
    });
    if (!pictogram) continue;
    const double pointsPerPixel = workbook::printedColumnWidth(sheet, picture.column) /
                                  std::max(1, sheet.columnWidthPixels(picture.column));
    smallest = std::min(smallest, std::min(picture.width, picture.height) * pointsPerPixel * kMmPerPoint);
  }
  return {height * kMmPerPoint, smallest};
}

// Every demo product on the small stocks, and the products of four to six
// pictograms on every stock: a label keeps to its stock with pictograms of a
// fifteenth of its area (1 cm² at least), or is refused naming product and size.
TEST_F(DemoRegisterLabels, EveryLabelKeepsToItsStockOrIsRefused) {
  const TLabelBuildContext context = MakeLabelBuildContext(*client_, nullptr);
  TLabelSetup setup;
  setup.pl = 1;
  int many = 0;
  for (const TDemoFile& file : files_)
    for (const auto& [product, name] : file.products) {
      TLabelData label(*tables_, setup, "", product, tables_->GetObject(file.table));
      const bool fourToSix = label.GHS.size() >= 4 && label.GHS.size() <= 6;
      many += fourToSix;
      const std::vector<int> sizes = fourToSix ? std::vector<int>{etk3, etk50, etk500, etk500plus, etk125, etkAdr, etk6Symbol}
                                               : std::vector<int>{etk3, etk125};
      for (int size : sizes) {
        SCOPED_TRACE(name + " size " + std::to_string(size));
        ApplyLabelSize(*tables_, label.LabelSize, size);
        const auto record = BuildLabelData(label, size, false, context);
        ASSERT_TRUE(record);
        TPreview p(MakeReportServices(*client_, nullptr), "CZ", "");
        try {
          p.CreateLabelPreview({*record}, size, 1, "Štítek", "label.xlsx");
        } catch (const ETolvaException& e) {
          EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_LabelDoesNotFit));
          std::string said;
          for (const std::string& text : e.Texts()) said += text + "\n";
          EXPECT_NE(said.find(name), std::string::npos) << said;
          EXPECT_NE(said.find(std::to_string(label.LabelSize.width) + "x" + std::to_string(label.LabelSize.height)),
                    std::string::npos) << said;
          // The 52x74 stock of three-litre packs takes every demo product but the
          // reagent kit, whose statements need more room even in the smallest type.
          EXPECT_TRUE(size != etk3 || (file.id == 2000002 && product == 2000021)) << said;
          continue;
        }
        ASSERT_FALSE(p.RunFailed);
        const auto [height, pictogram] = PrintedOnStock(p.OutputWorkbook().sheet(1), label.GHS);
        EXPECT_LE(height, label.LabelSize.height + 0.2);
        const double side = std::max(10.0, std::sqrt(label.LabelSize.width * label.LabelSize.height / 15.0));
        if (!label.GHS.empty()) { EXPECT_GE(pictogram, side - 0.2); }
      }
    }
  EXPECT_GE(many, 1) << "the reagent kit";
}

// The product card prints the P statements the product's label prints, each
// as completed for the label: the reagent kit's "/…" and "[or shower]" go;
// and its H statements with the product's categories.
TEST_F(DemoRegisterLabels, ProductCardPrintsTheLabelsPrecautions) {
  constexpr std::int64_t kLaboratory = 2000002, kKit = 2000021;
  const auto file = std::find_if(files_.begin(), files_.end(), [](const TDemoFile& f) { return f.id == kLaboratory; });
  ASSERT_NE(file, files_.end());
  for (const char* language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    TLabelData label(*tables_, TLabelSetup{}, "", kKit, tables_->GetObject(file->table));
    ASSERT_TRUE(label.LoadLanguageTexts(language));
    std::multiset<std::string> onLabel;
    for (const THPSentence& s : label.P)
      if (s.v) onLabel.insert(s.n + " " + s.t);
    ASSERT_GE(onLabel.size(), 2u);
    auto record = TJSONData::CreateFromTemplate(nullptr, "tolva", tables_->GetObject(file->table), kKit,
                                                TRecordLanguages::One, {}, "tolva");
    TPreview card(MakeReportServices(*client_, nullptr), language, "");
    card.CreateItemPreview(*record, file->table, false, "itemform.xlsx");
    ASSERT_FALSE(card.RunFailed);
    // The card's P lines: the cell that starts with the label's first code.
    const workbook::Sheet& sheet = card.OutputWorkbook().sheet(1);
    const std::string first = label.P.front().n + " ";
    std::multiset<std::string> onCard;
    sheet.forEachCell([&](int row, int column, const workbook::CellValue&, workbook::StyleId) {
      const std::string text = sheet.text(row, column);
      if (text.rfind(first, 0) != 0) return;
      for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (end > at) onCard.insert(text.substr(at, end - at));
        at = end + 1;
      }
    });
    EXPECT_EQ(onCard, onLabel);
    // Its H statements name the product's own category, not the first one of the code.
    std::string hazards;
    sheet.forEachCell([&](int row, int column, const workbook::CellValue&, workbook::StyleId) {
      if (sheet.text(row, column).rfind("H226 ", 0) == 0) hazards = sheet.text(row, column);
    });
    EXPECT_NE(hazards.find("(Carc. 1B)"), std::string::npos) << hazards;
    EXPECT_NE(hazards.find("(Skin Corr. 1B)"), std::string::npos) << hazards;
  }
}

TEST_F(DemoRegisterGallery, LabelsOfEveryProductSizeAndLanguage) {
  const TLabelBuildContext context = MakeLabelBuildContext(*client_, nullptr);
  const fs::path folder = DemoGalleryFolder();
  TLabelSetup setup;
  setup.pl = 1;
  const std::vector<int> sizes = DemoGallerySubset() ? std::vector<int>{etk3} :
      std::vector<int>{etk3, etk50, etk500, etk125, etkAdr};
  for (const TDemoFile& file : files_)
    for (const auto& [product, name] : file.products) {
      SCOPED_TRACE(name);
      const std::string tag = std::to_string(file.id) + "-" + std::to_string(product);
      TLabelData cz(*tables_, setup, "", product, tables_->GetObject(file.table));
      TLabelData sk(cz, false), en(cz, false);
      ASSERT_TRUE(sk.LoadLanguageTexts("SK"));
      ASSERT_TRUE(en.LoadLanguageTexts("EN"));
      sk.Active = en.Active = true;
      TLabelData* variants[] = {&cz, &sk, &en};
      for (int size : sizes)
        for (TLabelData* variant : variants) {
          ApplyLabelSize(*tables_, variant->LabelSize, size);
          const auto record = BuildLabelData(*variant, size, false, context);
          ASSERT_TRUE(record) << variant->Language << " size " << size;
          TPreview p(MakeReportServices(*client_, nullptr), variant->Language, "");
          try {
            p.CreateLabelPreview({*record}, size, 1, "Label", "label.xlsx");
          } catch (const ETolvaException& e) {
            // The sizes a label fits: a refused one makes nothing to print.
            ASSERT_EQ(e.Code(), static_cast<int>(TError::Err_LabelDoesNotFit)) << e.what();
            continue;
          }
          ASSERT_FALSE(p.RunFailed) << variant->Language << " size " << size;
          const std::string stem = "label_" + variant->Language + "_" + tag + "_s" + std::to_string(size) + "_" +
                                   std::to_string(variant->LabelSize.width) + "x" +
                                   std::to_string(variant->LabelSize.height) + "mm";
          ASSERT_TRUE(p.ExportToFile((folder / (stem + ".pdf")).string(), TPreviewOutput::pfPdf));
          Write(folder / (stem + ".json"), *record);
        }
      // The three languages side by side: the records of its columns beside it.
      json::array columns;
      for (TLabelData* variant : variants) {
        ApplyLabelSize(*tables_, variant->LabelSize, etkMulti);
        const auto record = BuildLabelData(*variant, etkMulti, false, context);
        ASSERT_TRUE(record);
        columns.push_back(*record);
      }
      std::vector<json::object> records;
      for (const json::value& column : columns) records.push_back(column.as_object());
      TPreview three(MakeReportServices(*client_, nullptr), "CZ", "");
      try {
        three.CreateLabelPreview(records, etkMulti, 1, "Label", "label.xlsx");
      } catch (const ETolvaException& e) {
        ASSERT_EQ(e.Code(), static_cast<int>(TError::Err_LabelDoesNotFit)) << e.what();
        continue;
      }
      ASSERT_FALSE(three.RunFailed);
      const std::string stem = "label_ML_" + tag + "_s4_" + std::to_string(cz.LabelSize.width) + "x" +
                               std::to_string(cz.LabelSize.height) + "mm";
      ASSERT_TRUE(three.ExportToFile((folder / (stem + ".pdf")).string(), TPreviewOutput::pfPdf));
      Write(folder / (stem + ".json"), json::object{{"columns", columns},
                                                    {"labelwidth", cz.LabelSize.width},
                                                    {"labelheight", cz.LabelSize.height}});
    }
}

TEST_F(DemoRegisterGallery, SafetyCardsOfEveryProductInEachLanguage) {
  const fs::path folder = DemoGalleryFolder();
  for (const TDemoFile& file : files_)
    for (const char* language : kLanguages) {
      SCOPED_TRACE(std::to_string(file.id) + " " + language);
      const TSafetyCardSource source = MakeSafetyCardSource(*client_, nullptr, {file.table, kDemoCompany, true});
      for (const auto& [product, name] : file.products) {
        TSafetyCardRequest request;
        request.products = {{product, name}};
        request.language = language;
        request.workplace = "Laboratoř";
        request.date = SafetyCardDate(2026, 12, 15, language);
        request.equipment = {true, false, false, false, true, false, false, false};
        const auto cards = BuildSafetyCardData(request, source);
        ASSERT_TRUE(cards) << name;
        const json::object& card = cards->at(0).as_object();
        // The card's head names the company whose card it is.
        EXPECT_EQ(card.at("company").as_string(), "Demo Chemie s.r.o.") << name;
        TPreview preview(MakeReportServices(*client_, nullptr), language, "karta");
        preview.CreateSafetyCardPreview(*cards, "safetycard.xlsx", name);
        ASSERT_FALSE(preview.RunFailed) << name;
        const std::string stem = "card_" + std::string(language) + "_" + std::to_string(file.id) + "-" +
                                 std::to_string(product);
        ASSERT_TRUE(preview.ExportToFile((folder / (stem + ".pdf")).string(), TPreviewOutput::pfPdf));
        // The card prints a statement's code and text in cells of their own: each checked on its own.
        Write(folder / (stem + ".json"), testing_support::GalleryCardData(card, language));
      }
    }
}

// The error sheet in each language: formaldehyde's safety card over a template
// of the user's whose field the card does not have.
TEST_F(DemoRegisterGallery, ErrorSheetInEachLanguage) {
  if (!FirstPart()) return;
  const fs::path folder = DemoGalleryFolder();
  const fs::path broken = dir_ / "broken.xlsx";
  workbook::writeXlsxFile(workbook::buildTemplateSource("sheet \"Karta\"\nA1 \"<#nosuchvalue>\"\n", "."),
                          broken.string());
  const TSafetyCardSource source = MakeSafetyCardSource(*client_, nullptr, {ldtable1, kDemoCompany, true});
  for (const char* language : kLanguages) {
    SCOPED_TRACE(language);
    TSafetyCardRequest request;
    request.products = {{2000001, "Formaldehyd 37% (formalín)"}};
    request.language = language;
    request.date = SafetyCardDate(2026, 12, 15, language);
    const auto cards = BuildSafetyCardData(request, source);
    ASSERT_TRUE(cards);
    TReportServices services = MakeReportServices(*client_, nullptr);
    services.showError = [](ETolvaException&) {};  // the sheet is what the user sees here
    TPreview preview(services, language, "karta");
    preview.CreateSafetyCardPreview(*cards, broken.string(), "Formaldehyd 37% (formalín)");
    ASSERT_TRUE(preview.RunFailed);
    const workbook::Sheet& sheet = preview.OutputWorkbook().sheet(1);
    const std::string stem = std::string("errorsheet_") + language + "_2000002-2000001";
    ASSERT_TRUE(preview.ExportToFile((folder / (stem + ".pdf")).string(), TPreviewOutput::pfPdf));
    // What the sheet must show: which report failed and why.
    Write(folder / (stem + ".json"),
          json::object{{"lang", language}, {"document", "errorsheet"},
                       {"sections", json::object{{"functionname", sheet.text(5, 2)}, {"error", sheet.text(12, 2)}}}});
  }
}

// The statement lists of the register's language tables, and each product's
// card with the pictograms its label draws (after the precedence rules), in
// the languages the documents' templates have.
TEST_F(DemoRegisterGallery, StatementListsAndProductCards) {
  const fs::path folder = DemoGalleryFolder();
  // The quick run: the English P list alone.
  const bool quick = DemoGallerySubset();
  const std::vector<const char*> languages = quick ? std::vector<const char*>{"EN"} : std::vector<const char*>{"CZ", "EN"};
  const std::vector<const char*> kinds = quick ? std::vector<const char*>{"P"} : std::vector<const char*>{"H", "P", "GHS"};
  for (const char* language : languages) {
    SCOPED_TRACE(language);
    for (const char* kind : FirstPart() ? kinds : std::vector<const char*>{}) {
      TPreview list(MakeReportServices(*client_, nullptr), language, "");
      list.CreateGHSHPPreview(kind, "tolva");
      ASSERT_FALSE(list.RunFailed) << kind;
      const std::string stem = std::string("list_") + kind + "_" + language;
      ASSERT_TRUE(list.ExportToFile((folder / (stem + ".pdf")).string(), TPreviewOutput::pfPdf));
      // Each statement of the language's table whole (the GHS list repeats a
      // statement under each of its pictograms; a code may print in another's
      // combination, "H300/310").
      json::object data{{"lang", language}, {"document", "list"}};
      if (std::string(kind) == "GHS") {
        json::array all;  // the list heads each of the nine pictograms' statements
        for (int d = 1; d <= 9; ++d) all.emplace_back("GHS0" + std::to_string(d));
        data["ghsimage"] = std::move(all);
      } else {
        json::array texts;
        for (const TStatementRow& row : MakeReportServices(*client_, nullptr).statements(language))
          if (row.typ == kind && row.o != 1) texts.emplace_back(row.t);
        ASSERT_FALSE(texts.empty()) << kind;
        data["h_list"] = std::move(texts);
        data["codes"] = json::array();  // codes apart from their texts: each text at least once
      }
      Write(folder / (stem + ".json"), data);
    }
    if (quick) continue;
    TLabelSetup setup;
    setup.pl = 1;
    for (const TDemoFile& file : files_)
      for (const auto& [product, name] : file.products) {
        SCOPED_TRACE(name);
        auto record = TJSONData::CreateFromTemplate(nullptr, "tolva", tables_->GetObject(file.table), product,
                                                    TRecordLanguages::One, {}, "tolva");
        ASSERT_GT(record->RecordCount, 0);
        TPreview card(MakeReportServices(*client_, nullptr), language, "");
        card.CreateItemPreview(*record, file.table, false, "itemform.xlsx");
        ASSERT_FALSE(card.RunFailed);
        const std::string stem = "productcard_" + std::string(language) + "_" + std::to_string(file.id) + "-" +
                                 std::to_string(product);
        ASSERT_TRUE(card.ExportToFile((folder / (stem + ".pdf")).string(), TPreviewOutput::pfPdf));
        // The pictograms of the product's label.
        TLabelData label(*tables_, setup, "", product, tables_->GetObject(file.table));
        json::array pictograms;
        for (const std::string& code : label.GHS) pictograms.emplace_back(code);
        Write(folder / (stem + ".json"), json::object{{"lang", language}, {"document", "productcard"},
                                                      {"ghsimage", pictograms}});
      }
  }
}

}  // namespace
