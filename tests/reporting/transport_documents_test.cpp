// ADR forms and consignment notes: the limited- and excepted-quantity texts,
// the below-limit rule and its lowest category, and both documents built from
// the embedded templates with the real transport data of ethanol, acetone,
// sodium hydroxide and a mixture, read back as cells and as PDF text.
// TOLVA_DOC_SHOTS=dir keeps the PDFs and page pictures there.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <QByteArray>
#include <QProcess>

#include <cstdlib>
#include <filesystem>

#include "foundation/format_settings.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "records/adr_info.h"
#include "records/cmr_item.h"
#include "records/seed_store.h"
#include "reporting/adr_form.h"
#include "reporting/preview.h"
#include "reporting/safety_card_source.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "workbook/sheet.h"

using namespace reporting;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// The texts differ from each other, so an expected string shows which field was used in which
// place.
TADRFormTexts Texts() {
  TADRFormTexts t;
  t.title = "ADR";
  t.lq1 = "LQ silnice";
  t.lq1b = "LQ letecky";
  t.podlimit = "Bez omezení";
  t.podlimit2 = "(max. na dopravní jednotku)";
  t.podlimitAerosol = "(aerosoly podle obsahu)";
  t.lq2 = "vnitřní obal";
  t.lq2b = "vnější obal";
  t.lq2NA = "nepovoleno";
  t.note = "kód vyňatého množství";
  t.note2 = "značka na obalu";
  return t;
}

// The translator rows of the form in both languages.
std::map<std::string, std::string> TranslationRow(const std::string& key, const std::string& language) {
  // Any language other than "EN" gets the Czech texts.
  const bool en = language == "EN";
  if (key == "adrformtitle") return {{"t", en ? "ADR form" : "Formulář ADR"}};
  if (key == "adrlq1") return {{"t", en ? "per inner packaging" : "na vnitřní obal"}, {"t2", en ? "by air: see IATA" : "letecky: viz IATA"}};
  if (key == "adrpodlimit")
    return {{"t", en ? "Unlimited" : "Neomezeno"},
            {"t2", en ? "maximum total quantity per transport unit" : "nejvyšší celkové množství na dopravní jednotku"},
            {"h", en ? "aerosols by their contents" : "aerosoly podle obsahu"}};
  if (key == "adrlq2")
    return {{"t", en ? "inner packaging" : "vnitřní obal"}, {"t2", en ? "outer packaging" : "vnější obal"},
            {"h", en ? "not permitted" : "nepovoleno"}};
  if (key == "adrlq2b") return {{"t", en ? "excepted quantity code" : "kód vyňatého množství"}, {"t2", en ? "mark on the package" : "značka na obalu"}};
  // A key outside the form's own rows gives an empty map, not an error.
  return {};
}

// The transport objects as the data service sends them: repeated "podlimit" members allowed.
const char* kTransport = R"js([
 {"id": 11, "un": "1170", "ic_n": "33", "a_c": "3", "dangercode": "2", "kl_kod": "F1", "ob_sk": "II", "lq1": "1 L",
  "lq2": "<b>E2</b>30 ml<br>500 ml", "t": "ETHANOL (ETHYL ALCOHOL)", "cbz": "3", "tunel": "(D/E)", "podlimit": "2;333"},
 {"id": 12, "un": "1090", "ic_n": "33", "a_c": "3", "dangercode": "2", "kl_kod": "F1", "ob_sk": "II", "lq1": "1 L",
  "lq2": "<b>E2</b>30 ml<br>500 ml", "t": "ACETONE", "cbz": "3", "tunel": "(D/E)", "podlimit": "2;333"},
 {"id": 13, "un": "1823", "ic_n": "80", "a_c": "8", "dangercode": "2", "kl_kod": "C6", "ob_sk": "II", "lq1": "1 kg",
  "lq2": "<b>E2</b>30 g<br>500 g", "t": "SODIUM HYDROXIDE, SOLID", "cbz": "8", "tunel": "(E)", "podlimit": "2;333"},
 {"id": 14, "un": "1993", "ic_n": "33", "a_c": "3", "dangercode": "2", "kl_kod": "F1", "ob_sk": "II", "lq1": "1 L",
  "lq2": "<b>E2</b>30 ml<br>500 ml", "t": "FLAMMABLE LIQUID, N.O.S. (ethanol, acetone)", "cbz": "3", "tunel": "(D/E)",
  "podlimit": "3;1000", "podlimit": "2;333"},
 {"id": 15, "un": "3082", "ic_n": "90", "a_c": "9", "dangercode": "3", "kl_kod": "M6", "ob_sk": "III", "lq1": "5 L",
  "lq2": "<b>E1</b>30 ml<br>1000 ml", "t": "ENVIRONMENTALLY HAZARDOUS SUBSTANCE, LIQUID, N.O.S.", "cbz": "9", "tunel": "(-)",
  "podlimit": "3;1000"}
])js";

}  // namespace

TEST(ADRFormTexts, LimitedQuantity) {
  // "0" and the empty text both mean that there is no limited quantity, so nothing is printed.
  // Otherwise the same amount is printed twice, once with each of the two texts.
  const TADRFormTexts t = Texts();
  EXPECT_EQ(ADRLimitedQuantityText("0", t), "");
  EXPECT_EQ(ADRLimitedQuantityText("", t), "");
  EXPECT_EQ(ADRLimitedQuantityText("1 L", t), "1 L LQ silnice<br>1 L LQ letecky");
}

TEST(ADRFormTexts, ExceptedQuantity) {
  const TADRFormTexts t = Texts();
  // The footnotes are added after the amounts only when labels are asked for. The first repeats
  // the bold code taken from the input, so it changes with the record.
  const std::string notes = "<br>*  kód vyňatého množství <b>E2</b><br>** kód vyňatého množství značka na obalu";
  struct Case {
    const char* lq2;
    bool labels;
    std::string text;
    bool mark;
  } cases[] = {
      {"<b>E2</b>30 g<br>500 g", true, "<b>E2</b><br>vnitřní obal 30 g<br>vnější obal 500 g" + notes, true},
      {"<b>E2</b>30 g<br>500 g", false, "<b>E2</b><br>vnitřní obal 30 g<br>vnější obal 500 g", true},
      {"<b>E2</b>30 g<br>NA", false, "<b>E2</b><br>vnitřní obal nepovoleno<br>vnější obal nepovoleno", false},
      // No excepted quantity: no amounts and no footnotes.
      {"<b>E0</b>", true, "<b>E0</b>", false},
      {"<b>E0</b>NA<br>NA", true, "<b>E0</b><br>vnitřní obal nepovoleno<br>vnější obal nepovoleno", false},
      // A single amount fills the first line and has no mark.
      {"<b>E2</b>30 g", false, "<b>E2</b><br>vnitřní obal 30 g<br>vnější obal ", false},
      {"", true, "", false},
  };
  // The bold part becomes the first line and the amounts around <br> the inner and outer lines.
  // One "NA" is enough to make both lines "nepovoleno": "30 g<br>NA" loses its 30 g as well. The
  // mark is given only when both amounts are present and permitted.
  for (const Case& c : cases) {
    const TExceptedQuantity q = ADRExceptedQuantityText(c.lq2, c.labels, t);
    EXPECT_EQ(q.text, c.text) << c.lq2;
    EXPECT_EQ(q.mark, c.mark) << c.lq2;
  }
}

TEST(ADRFormTexts, LowestBelowLimitCategoryWinsAndGivesTheText) {
  // The split keeps repeated members for the transport record.
  const std::vector<std::string> objects = SplitJSONObjects(
      R"js([{"id": 1, "un": "1170", "dangercode": "x", "podlimit": "2;333", "podlimit": "1;20"},
          {"id": 2, "t": "A {b} \"c}\"", "podlimit": "1;20", "podlimit": "2;333"},
          {"id": 3, "un": "1950", "podlimit": "2;NL"},
          {"id": 4, "un": "1950"},
          {"id": 5, "un": "1170", "dangercode": "3", "podlimit": "3;1000", "podlimit": "4;NL", "podlimit": "3;500"}])js");
  // The loop below uses one index for the objects and the cases, so a wrong count has to stop the
  // test here.
  ASSERT_EQ(objects.size(), 5u);
  // The first two records hold the same pairs in opposite order and both give category 1 with 20,
  // so the order in the record does not decide. In the last one 3;1000 and 3;500 tie, and the
  // earlier one is kept. The bold text is the record's "dangercode", not the category: the first
  // record prints x although its category is 1.
  struct Case {
    const char* category;
    const char* amount;
    std::string text;
  } cases[] = {
      {"1", "20", "<b>x</b><br>20 l (max)"},
      {"1", "20", "<b></b><br>20 l (max)"},
      {"2", "NL", "Bez omezení (aerosoly podle obsahu)"},
      {"", "", ""},
      {"3", "1000", "<b>3</b><br>1000 l (max)"},  // the first of two equal categories
  };
  TADRFormTexts t = Texts();
  t.podlimit2 = "(max)";
  t.podlimitAerosol = "(aerosoly podle obsahu)";
  // The blank at the end is part of the text, and the expected result has just that one blank
  // before the aerosol note.
  t.podlimit = "Bez omezení ";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // A new record for each object, so a category found earlier cannot remain in one that has no
    // "podlimit", such as the fourth.
    TADRInfo info;
    ADRInfoFromJSON(info, objects[i]);
    EXPECT_EQ(StrToUTF8(info.PLimitKat), cases[i].category) << objects[i];
    EXPECT_EQ(StrToUTF8(info.PLimitAmmount), cases[i].amount) << objects[i];
    EXPECT_EQ(ADRBelowLimitText(info, "l", t), cases[i].text) << objects[i];
  }
}

namespace {

// Services, PDF export and read-back shared by the transport document tests.
class TransportDocumentSupport {
 protected:
  // The callbacks a preview needs, answered from fixed data. The error callback holds a pointer to
  // this fixture, so the services and any preview using them must not outlive the test object.
  TReportServices Services() {
    TReportServices s;
    s.translate = [](const std::string&, const std::string&) { return std::string(); };
    s.translationRow = TranslationRow;
    // The fish rows: H400/H410 or a class-9 UN number of the list.
    s.adrFish = [](const std::string&, const std::string& adrClass, const std::string& h, const std::string& un) {
      // Either condition is enough. The fifth transport record meets both, as its product has H410
      // and it is class 9 with UN 3082; ethanol meets neither.
      return h.find("H410") != std::string::npos || (adrClass == "9" && un == "3082");
    };
    // Errors reported by a preview are collected, not shown. The tests check at their end that the
    // list is empty, since such an error would not stop them by itself.
    s.showError = [this](ETolvaException& e) { shown_.emplace_back(e.what()); };
    return s;
  }

  std::string ExportPdf(TPreview& preview, const std::string& name) {
    const char* shots = std::getenv("TOLVA_DOC_SHOTS");
    // An empty variable counts as unset. Without it the files go to the fixture's temporary
    // folder.
    const fs::path folder = shots && *shots ? fs::path(shots) : fs::path(dir_.path());
    fs::create_directories(folder);
    const std::string pdf = (folder / (name + ".pdf")).string();
    EXPECT_TRUE(preview.ExportToFile(pdf, TPreviewOutput::pfPdf));
    // The page pictures are only for looking at, so they are made just when a folder was asked
    // for. The tool's result is not checked, and its absence does not fail a test.
    if (shots && *shots) {
      QProcess png;
      png.start("pdftoppm", {"-png", "-r", "60", QString::fromStdString(pdf), QString::fromStdString((folder / name).string())});
      png.waitForFinished(60000);
    }
    return pdf;
  }

  static std::string PdfText(const std::string& pdf) {
    QProcess run;
    // The "-" sends the text to standard output, from where it is read. If the tool cannot run,
    // the text is empty and the searches that follow fail.
    run.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    run.waitForFinished(60000);
    return run.readAllStandardOutput().toStdString();
  }

  // Puts "|" after each cell, so a search for "|no|" matches a whole cell and not a part of a
  // longer one. Rows are not separated in any other way, so a pattern can run from the end of one
  // row into the next.
  static std::string SheetText(const workbook::Sheet& sheet) {
    std::string all;
    for (int r = 1; r <= sheet.lastRow(); ++r)
      for (int c = 1; c <= sheet.lastColumn(); ++c) all += sheet.text(r, c) + "|";
    return all;
  }

  testing_support::TempDir dir_;
  std::vector<std::string> shown_;
};

class TransportDocuments : public ::testing::Test, public TransportDocumentSupport {
 protected:
  // Fonts and painting in Qt need an application object, so it is set up before a preview is
  // created.
  void SetUp() override { testing_support::GuiApplication(); }
};

// The products of the form as a data file holds them: the physical state is a
// code there ("skupenstvi" 2), which the form must print by its name.
const char* kProductRows = R"([
 {"id": 2000201, "lang": "A", "data": {"nazev_prod": "Ethanol 96 %", "adr": 11, "jn": "l", "h": ["H225", "H319"], "skupenstvi": 2}},
 {"id": 2000202, "lang": "A", "data": {"nazev_prod": "Aceton", "adr": 12, "jn": "l", "h": ["H225", "H319", "H336", "EUH066"], "skupenstvi": "[2]"}},
 {"id": 2000203, "lang": "A", "data": {"nazev_prod": "Destilovaná voda", "adr": 0, "jn": "l", "h": [], "skupenstvi": 2}},
 {"id": 2000204, "lang": "A", "data": {"nazev_prod": "Hydroxid sodný", "adr": 13, "jn": "kg", "h": ["H290", "H314"], "skupenstvi": 0}},
 {"id": 2000205, "lang": "A", "data": {"nazev_prod": "Ředidlo S 6006", "adr": 14, "jn": "l", "h": ["H225", "H319", "H336"], "skupenstvi": 2}},
 {"id": 2000206, "lang": "A", "data": {"nazev_prod": "Odpadní voda", "adr": 15, "jn": "l", "h": ["H410"], "skupenstvi": 2}},
 {"id": 2000207, "lang": "A", "data": {"nazev_prod": "Neznámý záznam", "adr": 99, "jn": "l", "h": [], "skupenstvi": 2}}
])";

// A data file of those products, in one language's store.
class ADRFormProducts : public SeedStore,
                        public TransportDocumentSupport,
                        public ::testing::WithParamInterface<const char*> {
 protected:
  // The suite's parameter is the language, and the store is opened in it from the start.
  ADRFormProducts() : SeedStore(GetParam()) {}
  void SetUp() override {
    testing_support::GuiApplication();
    Seed(ldState, "state");
    Put(ldFiles, R"([{"id": 1, "data": {"filename": "Sklad Praha", "name": "t2000001", "no": "1"}}])");
    // The file row with id 1 has to be stored before this call, which refers to it by that id. The
    // returned table number is kept because the products are written to and read from that table.
    products_ = reg.AddTable(ldtable0, 1);
    // A fatal failure in SetUp keeps the test body from running, so the product table is known to
    // exist there.
    ASSERT_NE(products_, ldNone);
    Put(products_, kProductRows);
  }

  // The rows the form reads, as the program reads them.
  std::vector<TADRProductRow> Products() {
    std::vector<TADRProductRow> rows;
    // The bounds are the first and last id in kProductRows, both included, so a product added to
    // the rows must be added here too. The name is read first because the row reader takes it as
    // an argument.
    for (std::int64_t id = 2000201; id <= 2000207; ++id) {
      const auto name = reg.GetObject(products_)->SelectByID({"nazev_prod"}, 0, id);
      rows.push_back(ReadADRProductRow(reg, products_, id, std::string(name->GetU(1, 0)), GetParam()));
    }
    return rows;
  }

  LoadData products_ = ldNone;
};

}  // namespace

TEST_P(ADRFormProducts, OneSheetPerProductWithTransportData) {
  {
    const std::string language = GetParam();
    const bool en = language == "EN";
    TPreview preview(Services(), language, "adr");
    // The transport records are passed as separate texts so that the repeated "podlimit" of the
    // mixture survives until the form reads it.
    preview.CreateADRPreview(SplitJSONObjects(kTransport), Products(), "adrform.xlsx");
    ASSERT_FALSE(preview.RunFailed) << SheetText(preview.OutputWorkbook().sheet(1));
    const workbook::Workbook& book = preview.OutputWorkbook();
    // Products without a transport record get no sheet.
    ASSERT_EQ(book.sheetCount(), 5);
    // Seven products go in, but the one with "adr" 0 and the one with the unknown record 99 get no
    // sheet. Five remain, so sodium hydroxide, fourth in the data, is on sheet 3.
    EXPECT_EQ(book.sheet(1).name(), "Ethanol 96 %");
    EXPECT_EQ(book.sheet(3).name(), "Hydroxid sodný");
    EXPECT_EQ(preview.Title, en ? "ADR form" : "Formulář ADR");
    EXPECT_EQ(book.properties().title, preview.Title);
    EXPECT_EQ(preview.LogoLayout().offsetX, 0);
    EXPECT_DOUBLE_EQ(preview.LogoLayout().scale, 0.9);

    const std::string ethanol = SheetText(book.sheet(1));
    EXPECT_NE(ethanol.find("UN 1170"), std::string::npos) << ethanol;
    // The <br> of the built text has become a line break inside the cell, so both limited-quantity
    // lines are searched for as one string.
    EXPECT_NE(ethanol.find(en ? "1 L per inner packaging\n1 L by air: see IATA" : "1 L na vnitřní obal\n1 L letecky: viz IATA"),
              std::string::npos) << ethanol;
    EXPECT_NE(ethanol.find(en ? "inner packaging 30 ml\nouter packaging 500 ml" : "vnitřní obal 30 ml\nvnější obal 500 ml"),
              std::string::npos);
    // The 2 is the danger code, on a line of its own. The amount 333 comes from "2;333" and the
    // unit from the product's own "jn".
    EXPECT_NE(ethanol.find(en ? "2\n333 l maximum total" : "2\n333 l nejvyšší celkové"), std::string::npos);
    // Label 3, both limited-quantity marks, the excepted-quantity mark.
    EXPECT_EQ(book.sheet(1).pictures().size(), 4u);
    // The mixture takes the lowest of its two categories.
    EXPECT_NE(SheetText(book.sheet(4)).find("2\n333 l"), std::string::npos);
    // Class 9 with its UN number on the list: the environmental mark after the label.
    const std::string marked = SheetText(book.sheet(5));
    EXPECT_NE(marked.find(en ? "|yes|" : "|ano|"), std::string::npos) << marked;
    // The four pictures of the ethanol sheet plus the environmental mark. The yes or no cell and
    // the picture must agree, so both are checked.
    EXPECT_EQ(book.sheet(5).pictures().size(), 5u);
    EXPECT_NE(ethanol.find(en ? "|no|" : "|ne|"), std::string::npos);
    // The physical state by its name in the form's language, never its code.
    EXPECT_NE(ethanol.find(en ? "|liquid|" : "|kapalné|"), std::string::npos) << ethanol;
    EXPECT_NE(SheetText(book.sheet(3)).find(en ? "|solid|" : "|pevné|"), std::string::npos);

    // The language is part of the file name, so the second run does not overwrite the first when
    // the files are kept.
    const std::string text = PdfText(ExportPdf(preview, "adrform_" + language));
    EXPECT_NE(text.find("SODIUM HYDROXIDE, SOLID"), std::string::npos) << text;
    EXPECT_NE(text.find(en ? "Tunnel restriction code" : "Kód omezení pro tunely"), std::string::npos);
    EXPECT_NE(text.find(en ? "ADR form" : "Formulář ADR"), std::string::npos);
  }
  EXPECT_TRUE(shown_.empty());
}

// The whole test runs once for each language, with a new store each time.
INSTANTIATE_TEST_SUITE_P(Languages, ADRFormProducts, ::testing::Values("CZ", "EN"));

namespace {

// Builds the note's data in the shape that the preview takes. The second sheet is switched by
// "doklad" alone; the dangerous goods and the points table are filled in either way.
json::object ConsignmentNote(bool secondSheet, const std::string& language) {
  const bool en = language == "EN";
  // The points table as the note's lines give it: counted rows, then a category's summary row.
  const std::string plimit = R"js([
    {"prod_id": "DC-1", "nazev_prod": "Ethanol 96 %", "podlimit": "2", "koef": "333", "mnozstvi": "120.00", "ammount": "4",
     "baleni": "30 l", "un": "1170", "status": 0, "point": "360"},
    {"prod_id": "DC-2", "nazev_prod": "SODIUM HYDROXIDE, SOLID", "podlimit": "2", "koef": "333", "mnozstvi": "50.00",
     "ammount": "2", "baleni": "25 kg", "un": "1823", "status": 0, "point": "150"},
    {"prod_id": "", "nazev_prod": ")js" + std::string(en ? "Total" : "Celkem") + R"js( 2", "podlimit": "2", "koef": "-", "mnozstvi": "-", "ammount": "",
     "baleni": "(170.00/333)", "un": "", "status": 3, "point": "510"}])js";
  // An item's packaging is a pair of texts, the plain one and the one with its count, written as a
  // JSON array and then as base64. The note prints the second, so it has to be decoded on the way.
  const auto pair = [](const std::string& a, const std::string& b) {
    return QByteArray::fromStdString(json::serialize(json::array{json::string(a), json::string(b)})).toBase64().toStdString();
  };
  json::object doc;
  doc["supl"] = json::object{{"n", "Demo Chemie s.r.o."}, {"street", "Průmyslová 12"}, {"psc", "530 02"}, {"city", "Pardubice"}};
  doc["recip"] = json::object{{"n", "Lakovna Brno a.s."}, {"street", "Vídeňská 88"}, {"psc", "639 00"}, {"city", "Brno"}};
  // The loading and unloading places are copies, so they must be set after the supplier and the
  // recipient.
  doc["load"] = doc["supl"];
  doc["unload"] = doc["recip"];
  doc["carrier"] = json::object{{"n", "Trans Cargo s.r.o."}, {"city", "Hradec Králové"}};
  doc["car"] = json::object();
  doc["no"] = "CMR 2026/0142";
  doc["date"] = en ? "2026-12-15" : "15.12.2026";
  doc["issue"] = "Pardubice";
  // The totals repeat what the points table holds: 360 and 150 points make 510, and the quantities
  // 120.00 and 50.00 make 170. Change them together.
  doc["Points"] = 510;
  doc["podlimit"] = true;
  doc["podlimitVal"] = 170;
  doc["doklad"] = secondSheet;
  doc["pInfo"] = QByteArray::fromStdString(plimit).toBase64().toStdString();
  // The items and the dangerous goods are stored as JSON text inside the object, not as nested
  // arrays, so the reader has to parse them a second time.
  doc["Items"] = json::serialize(json::array{
      json::array{"DC-1", "Ethanol 96 %", "4", "120 l", pair(en ? "drum ; 30 l" : "sud ; 30 l", en ? "4 x drum ; 30 l" : "4 x sud ; 30 l"),
                  "22071000", "", "0,12"},
      json::array{"DC-2", "Hydroxid sodný", "2", "50 kg", pair(en ? "bag ; 25 kg" : "pytel ; 25 kg", en ? "2 x bag ; 25 kg" : "2 x pytel ; 25 kg"),
                  "28151100", "50", ""}});
  // The UN numbers are not in ascending order, and the third has no item of its own. That lets the
  // test see that the rows are printed in the given order, neither sorted nor matched to the
  // items.
  doc["Adr"] = json::serialize(json::array{json::array{"UN1170", "ETHANOL (ETHYL ALCOHOL)", "3", "II", "(D/E)"},
                                           json::array{"UN1823", "SODIUM HYDROXIDE, SOLID", "8", "II", "(E)"},
                                           json::array{"UN1090", "ACETONE", "3", "II", "(D/E)"}});
  return doc;
}

}  // namespace

TEST_F(TransportDocuments, ConsignmentNoteWithAndWithoutItsSecondSheet) {
  // Both languages run in one test here, so the trace names the language in any failure message.
  for (const std::string language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    const bool en = language == "EN";
    TPreview preview(Services(), language, "cmr");
    preview.CreateCMRPreview(ConsignmentNote(true, language), en ? "cmrEN.xlsx" : "cmrCZ.xlsx", "CMR 2026/0142");
    ASSERT_FALSE(preview.RunFailed) << SheetText(preview.OutputWorkbook().sheet(1));
    const workbook::Workbook& book = preview.OutputWorkbook();
    ASSERT_EQ(book.sheetCount(), 2);
    EXPECT_EQ(preview.SheetNames.size(), 2u);
    const std::string note = SheetText(book.sheet(1));
    EXPECT_NE(note.find("Lakovna Brno a.s."), std::string::npos);
    EXPECT_NE(note.find("Hydroxid sodný"), std::string::npos);
    const std::string document = SheetText(book.sheet(2));
    // The dangerous goods in their order, the below-limit rows and their result row.
    const std::size_t first = document.find("UN1170"), second = document.find("UN1823|"), third = document.find("UN1090");
    // One check covers all three positions: a number that is not found gives the largest possible
    // value, and the two comparisons below then fail for the first or the second.
    ASSERT_NE(third, std::string::npos) << document;
    EXPECT_LT(first, second);
    EXPECT_LT(second, third);
    // The table's data keep a decimal point; the note shows its language's separator, as its items do.
    const std::string separator = en ? "." : ",";
    // A number with the program's separator reads as a number ("50,00" as 50 here); another stays as printed.
    const std::string quantity = separator[0] == ProcessFormatSettings().decimalSeparator ? "50" : "50.00";
    // The cells are the category, the goods with their UN number, the quantity, the coefficient
    // and the points.
    EXPECT_NE(document.find("|2|UN 1823 SODIUM HYDROXIDE, SOLID|" + quantity + "|333|150|"), std::string::npos) << document;
    // In the summary row the bracketed text of "baleni" stands in the quantity column and the "-"
    // of the coefficient leaves an empty cell, hence the two bars before 510.
    EXPECT_NE(document.find(std::string("|2|") + (en ? "Total" : "Celkem") + " 2|(170" + separator + "00/333)||510|"),
              std::string::npos) << document;
    // The packaging with its count, decoded from the note's item.
    EXPECT_NE(note.find(en ? "4 x drum ; 30 l" : "4 x sud ; 30 l"), std::string::npos) << note;
    const std::string text = PdfText(ExportPdf(preview, "cmr_" + language));
    EXPECT_NE(text.find(en ? "INTERNATIONAL CONSIGNMENT NOTE" : "MEZINÁRODNÍ NÁKLADNÍ LIST"), std::string::npos) << text;
    EXPECT_NE(text.find(en ? "ADR TRANSPORT DOCUMENT" : "PŘEPRAVNÍ DOKLAD ADR"), std::string::npos);
  }
  // Without the second sheet, and with a broken below-limit table, the note alone.
  json::object plain = ConsignmentNote(false, "CZ");
  // Text that is neither base64 nor JSON must not stop the note. The table is dropped and, as the
  // checks below show, no error is reported.
  plain["pInfo"] = "not base64 {";
  plain.erase("Adr");
  // A party whose row is gone is an empty record: its box stays empty.
  plain["recip"] = json::object();
  TPreview preview(Services(), "CZ", "cmr");
  preview.CreateCMRPreview(plain, "cmrCZ.xlsx", "CMR");
  ASSERT_FALSE(preview.RunFailed);
  // The number of sheets and the list of names must agree, so the unused second sheet may not
  // leave its name behind.
  ASSERT_EQ(preview.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(preview.SheetNames, (std::vector<std::string>{"Nákladní list"}));
  EXPECT_TRUE(shown_.empty());
}

namespace {

// A note composed in the register: its lines, parties and the prohibition
// lists of the seed; printed in the caller's order.
class ConsignmentNotePrint : public SeedStore, public TransportDocumentSupport {
 protected:
  // The parties, the car and the tables for goods and translations are stored before a note is
  // prepared, because the note's header holds only ids and the names are looked up by them.
  void SetUp() override {
    testing_support::GuiApplication();
    Seed(ldInfo, "info");
    Seed(ldTranslator, "translator");
    Seed(ldAdr, "adr");
    Put(ldDistributor, R"([{"id":11,"lang":"A","data":{"n":"Demo Chemie s.r.o.","street":"Průmyslová 12","city":"Pardubice","psc":"530 02"}},
                           {"id":12,"lang":"A","data":{"n":"Lakovna Brno a.s.","street":"Vídeňská 88","city":"Brno","psc":"639 00"}},
                           {"id":13,"lang":"A","data":{"n":"Trans Cargo s.r.o.","street":"Okružní 5","city":"Hradec Králové","psc":"500 03"}}])");
    Put(ldCars, R"([{"id":21,"lang":"A","data":{"spz":"1E2 3456"}}])");
  }
  void Lines(const std::string& rows) {
    // The lines of an earlier call are removed first. The test fills the table twice, and the
    // forbidden load left in place would make the allowed one fail too. If the table has no object
    // yet, there is nothing to empty.
    if (TBasicData* cmr = reg.GetObject(ldCMR)) cmr->EmptyTable();
    Put(ldCMR, rows);
  }
  // The parties are given by their ids as text: 11 supplies and loads, 12 receives and unloads, 13
  // carries, and 21 is the car. The totals are not set here; preparing the document writes them
  // into the header.
  TCMRDataRecord Header(const std::string& language) {
    TCMRDataRecord h;
    h.supl = "11";
    h.recip = "12";
    h.load = "11";
    h.unload = "12";
    h.carrier = "13";
    h.car = "21";
    h.issue = "Pardubice";
    h.no = "CMR 2026/0150";
    h.date = QDate(2026, 12, 16);
    h.language = language;
    return h;
  }
};

}  // namespace

TEST_F(ConsignmentNotePrint, AForbiddenMixedLoadIsRefusedAndAnAllowedOneIsPrinted) {
  // Fireworks (0083) may not travel with a UN of the seed's prohibition list: nothing is built.
  Lines(R"js([{"id":1,"lang":"A","data":{"prod_id":"P1","nazev_prod":"Fireworks","un":"0083","cbz":"1","podlimit":"1","mnozstvi":2}},
              {"id":2,"lang":"A","data":{"prod_id":"P2","nazev_prod":"Powder","un":"0081","cbz":"1","podlimit":"1","mnozstvi":1}}])js");
  TCMRDataRecord refused = Header("CZ");
  // A try block in place of EXPECT_THROW, because the error code has to be checked as well: only
  // ERR_ADR_CMR means that the load itself was refused, and not that some other step failed.
  try {
    TCMRClass::PrepareCMRDocument(reg, refused);
    ADD_FAILURE() << "the mixed load was printed";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::ERR_ADR_CMR));
  }
  // The header is passed by reference, so totals worked out before the refusal would be visible
  // here. Zero shows that the check for mixed loads comes before the points are computed.
  EXPECT_EQ(refused.points, 0) << "nothing computed for a refused note";

  // Both lines are in category 2 and their quantities count three points a unit: 120 gives 360 and
  // 50 gives 150, together 510. The plain sum 170 is the below-limit quantity.
  Lines(R"js([{"id":1,"lang":"A","data":{"prod_id":"DC-1","nazev_prod":"Ethanol 96 %","un":"1170","cbz":"3","obsk":"II","tunel":"(D/E)","adrid":1,"podlimit":"2","lq1":"1 L","mnozstvi":120,"ammount":"4","baleni":30,"jn":3,"statno":"22071000"}},
              {"id":2,"lang":"A","data":{"prod_id":"DC-2","nazev_prod":"Hydroxid sodný","un":"1823","cbz":"8","obsk":"II","tunel":"(E)","adrid":8,"podlimit":"2","lq1":"1 kg","mnozstvi":50,"ammount":"2","baleni":25,"jn":0,"statno":"28151100"}}])js");
  for (const std::string language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    // The store's language is switched before the document is prepared, because the texts looked
    // up for it depend on that language.
    state.SetLanguage(language);
    // A new header in each pass, since preparing the document changes it and the totals of the
    // first language must not carry over.
    TCMRDataRecord header = Header(language);
    const json::object doc = TCMRClass::PrepareCMRDocument(reg, header);
    EXPECT_EQ(header.points, 510);
    EXPECT_DOUBLE_EQ(header.belowLimit, 170);
    TPreview preview(Services(), language, "cmr");
    preview.CreateCMRPreview(doc, TCMRClass::CMRTemplateName(language), header.no);
    ASSERT_FALSE(preview.RunFailed);
    ASSERT_EQ(preview.OutputWorkbook().sheetCount(), 2) << "the transport document goes with it";
    // The name differs from the one used by the other note test, so both sets of files can be kept
    // in one folder.
    const std::string text = PdfText(ExportPdf(preview, "cmr_note_" + language));
    // "4 x 30 l" and "2 x 25 kg" are put together from a line's count, package size and unit code,
    // where 3 prints as l and 0 as kg. The 510 shows that the computed total reaches the printed
    // page.
    for (const char* expected : {"CMR 2026/0150", "Lakovna Brno a.s.", "Vídeňská 88", "Trans Cargo s.r.o.", "4 x 30 l", "2 x 25 kg",
                                 "22071000", "UN1170", "SODIUM HYDROXIDE", "510"})
      EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
  EXPECT_TRUE(shown_.empty());
}
