// The label document over our label template: the sheet of the layout, the
// statements, pictograms and company, several languages side by side, the
// print preparation per language, and the PDF read back. Set
// TOLVA_LABEL_SHOTS to a folder to keep the PDFs for a look.
#include <gtest/gtest.h>

#include <QProcess>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <thread>

#include "foundation/tolva_exception.h"
#include "label_fixture.h"
#include "reporting/label_document.h"
#include "reporting/label_template_data.h"
#include "reporting/preview.h"
#include "store/app_state.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "workbook/page_layout.h"
#include "workbook/row_autofit.h"
#include "workbook/sheet.h"
#include "workbook/workbook.h"

using namespace reporting;
using namespace label_test;
namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// Takes label records from product row to finished sheet and PDF, and checks what comes out at
// each stage. A test gets a JSON object from Record, may overwrite fields in it to force a case,
// and hands one or more such objects to CreateLabelPreview of a TPreview. The filled workbook is
// then read through SheetText, and the exported PDF through PdfText, which runs the external
// pdftotext program, so that tool must be on the path. Previews made with Services write their
// errors and progress states into shown_ and states_ of the fixture, so several previews in one
// test add to the same lists.
std::string Pdftotext(const std::string& pdf) {
  QProcess run;
  run.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
  // Waits at most a minute. If the tool cannot be started the output is empty, so a check that
  // looks for a text in it fails.
  run.waitForFinished(60000);
  return run.readAllStandardOutput().toStdString();
}

// Every cell text of a sheet, one line each.
std::string SheetText(const workbook::Sheet& sheet) {
  std::string text;
  // Rows and columns count from one, and only columns 1 to 8 are read. The line end after each
  // text keeps a search from matching across two neighbouring cells.
  for (int r = 1; r <= sheet.lastRow(); ++r)
    for (int c = 1; c <= 8; ++c)
      if (std::string t = sheet.text(r, c); !t.empty()) text += t + "\n";
  return text;
}

std::vector<std::string> StringTexts(const json::value& array) {
  std::vector<std::string> texts;
  // as_array and as_string throw on another kind of value, so a record of the wrong shape ends the
  // test instead of comparing as an empty list.
  for (const json::value& v : array.as_array()) texts.emplace_back(v.as_string());
  return texts;
}

// Adds the preview side to the seeded store of LabelStore: the services, a record builder and the
// PDF export. GoogleTest makes a new fixture for each test, so the folder and the collected
// messages start empty every time.
class LabelDocument : public LabelStore {
 protected:
  explicit LabelDocument(std::string language = "CZ") : LabelStore(std::move(language)) {}
  void SetUp() override {
    testing_support::GuiApplication();
    LabelStore::SetUp();
    // The separator follows the language of the store, as a half litre must print as 0,5 in Czech
    // and 0.5 in English. It is set after the base has set up the store and before any record is
    // built.
    state.DisplayFormat.decimalSeparator = state.GetLanguage() == "EN" ? '.' : ',';
  }

  // The callbacks hold a pointer to the fixture, so a preview made with them must not outlive the
  // test. They append without a lock and therefore belong to one thread only.
  TReportServices Services() {
    TReportServices s;
    s.currentLanguage = state.GetLanguage();
    // Only the message text is kept; the tests print the last one when a run has failed.
    s.showError = [this](ETolvaException& e) { shown_.push_back(e.what()); };
    s.progress = [this](const std::string&, int st, int) { states_.push_back(st); };
    return s;
  }

  // Builds the record in the order the steps depend on: the variant first, then the values of the
  // label size put into its LabelSize, then the JSON object for that same size. An empty language
  // leaves the choice to the variant.
  json::object Record(std::int64_t product, int size, bool preview, const TLabelSetup& setup = {},
                      const std::string& language = {}) {
    TLabelData v = Variant(product, language, setup);
    ApplyLabelSize(reg, v.LabelSize, size);
    auto r = BuildLabelData(v, size, preview, TLabelBuildContext{1, {}, {}});
    EXPECT_TRUE(r);
    // The failure is already noted by the expectation above. The empty object only lets the helper
    // return, and a later at() on it throws.
    return r ? *r : json::object{};
  }

  // Exports to PDF (kept when asked) and gives its text.
  std::string PdfText(TPreview& p, const std::string& name) {
    const char* keep = std::getenv("TOLVA_LABEL_SHOTS");
    // A variable that is set but empty counts as not set, and the PDF then goes to the temporary
    // folder of the test.
    const fs::path folder = keep && *keep ? fs::path(keep) : fs::path(dir_.path());
    fs::create_directories(folder);
    const std::string pdf = (folder / (name + ".pdf")).string();
    // An ASSERT would not compile here, since it returns without a value and this method gives
    // back a string. The test goes on and the text search reports the rest.
    EXPECT_TRUE(p.ExportToFile(pdf, TPreviewOutput::pfPdf));
    return Pdftotext(pdf);
  }

  testing_support::TempDir dir_;
  std::vector<std::string> shown_;
  // Second argument of each progress call, in the order of the calls.
  std::vector<int> states_;
};

// The first entry keeps its bold tags, the second has its bracket and ampersand escaped, and the
// third, a single blank, adds nothing, not even a separator. The remaining two are joined by one
// blank.
TEST_F(LabelDocument, JoinReportListEscapesAllButTheTextTags) {
  EXPECT_EQ(JoinReportList(json::parse(R"(["<b>H225</b> a", "x < y & z", " "])")),
            "<b>H225</b> a x &lt; y &amp; z");
  // A value that is not an array gives an empty text and does not throw.
  EXPECT_EQ(JoinReportList(json::value("text")), "");
}

TEST_F(LabelDocument, EachFixtureProductOnItsLabel) {
  struct Case {
    std::int64_t product;
    int size;
    const char* name;
    // The exact number of pictures on the sheet, so a logo or a pictogram drawn twice would break
    // the check as well.
    int pictograms;
    std::vector<std::string> printed;  // on the sheet, in the PDF
  } cases[] = {
      {kEthanol, 0, "Ethanol 99%", 2,
       {"NEBEZPEČÍ", "H225 Vysoce hořlavá kapalina a páry.", "H319 Způsobuje vážné podráždění očí.", "P210",
        "Nominální množství: 1 l", "E-2024-007", "Chemie Distribuce s.r.o."}},
      {kAcetone, 1, "Aceton", 2,
       {"NEBEZPEČÍ", "H336", "EUH066", "Nominální množství: 25 l", "Dodavatel: Chemie Distribuce s.r.o."}},
      {kSodiumHydroxide, 0, "Hydroxid sodný", 1,
       {"NEBEZPEČÍ", "H290 Může být korozivní pro kovy.", "H314", "P280", "Nominální množství: 1 kg"}},
      {kMixture, 0, "Čisticí směs L-50", 2,
       {"NEBEZPEČÍ", "H315", "H336", "Nominální množství: 500 ml", "UFI: N1U0-Q0RT-W00F-5XJH", "Obsahuje:"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPreview p(Services(), "CZ", "");
    const json::object r = Record(c.product, c.size, false);
    p.CreateLabelPreview({r}, c.size, 1, "Štítek", "label.xlsx");
    ASSERT_FALSE(p.RunFailed) << (shown_.empty() ? "" : shown_.back());
    const workbook::Workbook& out = p.OutputWorkbook();
    ASSERT_EQ(out.sheetCount(), 1);
    // The record itself names the sheet it is to be filled into, and the output keeps just that
    // sheet under the same name.
    EXPECT_EQ(out.sheet(1).name(), std::string(r.at("pagename").as_string()));
    EXPECT_EQ(static_cast<int>(out.sheet(1).pictures().size()), c.pictograms);
    const std::string cells = SheetText(out.sheet(1));
    EXPECT_NE(cells.find(c.name), std::string::npos) << cells;
    for (const std::string& text : c.printed) EXPECT_NE(cells.find(text), std::string::npos) << text << "\n" << cells;
    const std::string pdf = PdfText(p, "label_cz_" + std::to_string(c.product));
    // Only two short texts are looked for in the PDF. A long statement may be wrapped over several
    // lines there and would not be found whole; the cells above are checked for the full texts.
    for (const std::string& text : {std::string("NEBEZPEČÍ"), std::string("Chemie Distribuce")})
      EXPECT_NE(pdf.find(text), std::string::npos) << text << "\n" << pdf;
    // The file name is made of the caption, the product name and the language, for example "Štítek
    // Aceton CZ".
    EXPECT_EQ(p.OutputFileName, "Štítek " + std::string(c.name) + " CZ");
  }
  // The states of all four runs stand in one list, so this looks at the start of the first run and
  // the end of the last.
  EXPECT_EQ(states_.front(), 0);
  EXPECT_EQ(states_.back(), 2);
}

TEST_F(LabelDocument, TheRecordTableCarriesEachListUnderItsFilter) {
  json::object r = Record(kAcetone, 1, false);
  // One known tag and one bracketed word that is no tag, to show that the first stays and the
  // second is escaped.
  r["h_list"] = json::array{"<b>H225</b> Vysoce hořlavá <kapalina>", "H319 x"};
  TPreview p(Services(), "CZ", "");
  p.CreateLabelPreview({r}, 1, 1, "Štítek", "label.xlsx");
  ASSERT_FALSE(p.RunFailed);
  // Groups the first column of the rows by filter and keeps their order: 0 holds the hazard
  // statements, 1 the EUH statements, 2 the precautionary statements and 3 the pictogram files. A
  // filter without rows yields an empty list here.
  std::map<int, std::vector<std::string>> byFilter;
  for (const TColumnRecord& row : p.Rows) byFilter[row.Filter].push_back(row.c[0]);
  ASSERT_EQ(byFilter[0].size(), 2u);
  EXPECT_EQ(byFilter[0][0], "<b>H225</b> Vysoce hořlavá &lt;kapalina&gt;");
  EXPECT_EQ(byFilter[1].size(), 1u);  // EUH066
  // Compared with the record's own list, so the check holds whatever number of statements the
  // record builder puts there.
  EXPECT_EQ(byFilter[2].size(), r.at("p_list").as_array().size());
  // The codes of the record, such as GHS02, have become names of image files in lower case.
  EXPECT_EQ(byFilter[3], (std::vector<std::string>{"ghs02.png", "ghs07.png"}));
  // On the sheet the bold tag became formatting, the escaped brackets characters.
  EXPECT_NE(SheetText(p.OutputWorkbook().sheet(1)).find("H225 Vysoce hořlavá <kapalina>"), std::string::npos);
}

TEST_F(LabelDocument, EveryLayoutOfTheTemplateFills) {
  json::object r = Record(kMixture, 1, false);
  // Five pictograms go to every sheet. A sheet with GHS5 in its name must show all five, one with
  // GHS3 only as many as it has places for, which is three.
  r["ghsimage"] = json::array{"GHS02", "GHS05", "GHS06", "GHS07", "GHS09"};
  // Each sheet filled on its own, not held to the stock of size 1.
  r.erase("labelwidth");
  r.erase("labelheight");
  const char* sheets[] = {"ETK0_GHS3_P1", "ETK0_GHS5_P1", "ETK1_GHS3_P1", "ETK1_GHS3_P2", "ETK1_GHS5_P1",
                          "ETK1_GHS5_P2", "ETK2_GHS3_P1", "ETK2_GHS3_P2", "ETK2_GHS5_P1", "ETK2_GHS5_P2",
                          "ETK3_GHS3_P1", "ETK3_GHS3_P2", "ETK3_GHS5_P1", "ETK3_GHS5_P2", "ETK4_GHS3_P2",
                          "ETK4_GHS5_P2", "ETK5_GHS5_P2", "ETK6_GHS3_P2", "ETK6_GHS5_P2", "ETK7_GHS5_P2"};
  for (const char* sheet : sheets) {
    // Overwrites the sheet the record was built for, so one record serves all layouts.
    r["pagename"] = sheet;
    const bool five = std::string(sheet).find("GHS5") != std::string::npos;
    TPreview p(Services(), "CZ", "");
    // The size is the digit after ETK: in "ETK4_GHS3_P2" the character at index 3 is '4', which
    // gives 4. This works as long as sizes have one digit.
    p.CreateLabelPreview({r}, sheet[3] - '0', 1, "Štítek", "label.xlsx");
    ASSERT_FALSE(p.RunFailed) << sheet << ": " << (shown_.empty() ? "" : shown_.back());
    EXPECT_EQ(p.OutputWorkbook().sheet(1).name(), sheet);
    EXPECT_EQ(p.OutputWorkbook().sheet(1).pictures().size(), five ? 5u : 3u) << sheet;
    EXPECT_NE(SheetText(p.OutputWorkbook().sheet(1)).find("H225"), std::string::npos) << sheet;
  }
}

TEST_F(LabelDocument, EveryPictogramOfAProductReachesItsLabel) {
  // Flam. Liq. 2, Ox. Sol. 2, Skin Corr. 1B, Acute Tox. 3, Carc. 1B, Aquatic Acute 1: six pictograms.
  Put(products_, R"([{"id": 2000231, "lang": "A", "data": {"nazev_prod": "Souprava činidel", "class": [21, 40, 63, 52, 74, 90],
      "h": ["H225", "H272", "H314", "H301", "H350", "H400"], "p": ["P210", "P280"], "jn": "l", "baleni": 1}}])");
  const json::object six = Record(2000231, 1, false);
  // The order counts too: the codes come sorted, one for each of the six classes, and GHS07 is not
  // among them.
  EXPECT_EQ(StringTexts(six.at("ghsimage")),
            (std::vector<std::string>{"GHS02", "GHS03", "GHS05", "GHS06", "GHS08", "GHS09"}));
  const std::vector<std::string> all = {"GHS01", "GHS02", "GHS03", "GHS04", "GHS05", "GHS06", "GHS08", "GHS09"};
  // Six go three to a row on the sheet of their size; more on the sheet of nine, on a stock large enough.
  const json::object large = Record(2000231, 3, false);
  // Each round takes the first codes of the list, so 6 means GHS01 to GHS06 and 8 the whole list.
  // The record's own pictograms are replaced in every round.
  for (std::size_t count : {6u, 7u, 8u}) {
    json::object r = count == 6 ? six : large;
    r["ghsimage"] = json::array(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
    if (count > 6) r["pagename"] = "ETK7_GHS5_P2";  // as the sheet name for that many
    TPreview p(Services(), "CZ", "");
    p.CreateLabelPreview({r}, count == 6 ? 1 : 3, 1, "Štítek", "label.xlsx");
    ASSERT_FALSE(p.RunFailed) << (shown_.empty() ? "" : shown_.back());
    // Only the first nine characters are compared, as in "ETK1_GHS5" out of "ETK1_GHS5_P2", so the
    // ending of the sheet name is left open.
    EXPECT_EQ(p.OutputWorkbook().sheet(1).name().substr(0, 9), count == 6 ? "ETK1_GHS5" : "ETK7_GHS5");
    EXPECT_EQ(p.OutputWorkbook().sheet(1).pictures().size(), count);
  }
  TPreview p(Services(), "CZ", "");
  // The loop replaced the pictograms, so the untouched record is run once more with the six that
  // come from the product's classes.
  p.CreateLabelPreview({six}, 1, 1, "Štítek", "label.xlsx");
  EXPECT_EQ(p.OutputWorkbook().sheet(1).pictures().size(), 6u);
  PdfText(p, "label_six_pictograms");
  // Three languages side by side keep their sheet: every column, all six pictograms.
  const json::object multi = Record(2000231, 4, false);
  TPreview three(Services(), "CZ", "");
  three.CreateLabelPreview({multi, multi, multi}, 4, 1, "Štítek", "label.xlsx");
  ASSERT_FALSE(three.RunFailed) << (shown_.empty() ? "" : shown_.back());
  EXPECT_EQ(three.OutputWorkbook().sheet(1).name(), "ETK4_GHS5_P2");
  // Three records with six pictograms each still give six pictures and not eighteen: the columns
  // share one set.
  EXPECT_EQ(three.OutputWorkbook().sheet(1).pictures().size(), 6u);
}

TEST_F(LabelDocument, EveryLabelSizeKeepsToItsNominalBox) {
  for (std::int64_t product : {kAcetone, kMixture, kSodiumHydroxide}) {
    for (int size : {0, 1, 2, 3, 4, 5, 6, 7}) {
      const json::object r = Record(product, size, false);
      // The nominal size is in millimetres. to_number takes whole and fractional JSON numbers
      // alike, where as_double would refuse a whole one.
      const double width = r.at("labelwidth").to_number<double>(), height = r.at("labelheight").to_number<double>();
      TPreview p(Services(), "CZ", "");
      p.CreateLabelPreview({r}, size, 1, "Štítek", "label.xlsx");
      ASSERT_FALSE(p.RunFailed) << size << ": " << (shown_.empty() ? "" : shown_.back());
      const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
      const auto area = workbook::printedArea(sheet);
      ASSERT_TRUE(area);
      double w = 0, h = 0;
      for (int c = area->firstColumn; c <= area->lastColumn; ++c) w += workbook::printedColumnWidth(sheet, c);
      for (int row = area->firstRow; row <= area->lastRow; ++row) h += workbook::printedRowHeight(sheet, row);
      // Printed widths and heights are in points, 72 to the inch. A label 74 mm wide may come to
      // 75 mm with the tolerance below, which is about 212.6 points.
      const double mm = 25.4 / 72;
      EXPECT_LE(w * mm, width + 1) << product << " size " << size;
      EXPECT_LE(h * mm, height + 1) << product << " size " << size;
      // Fitting never cuts a text: every shown row with text is as tall as its text needs.
      for (int row = area->firstRow; row <= area->lastRow; ++row) {
        // Hidden rows have no height and rows without cells have no text, so neither can cut
        // anything off.
        if (sheet.rowHeight(row) <= 0 || sheet.lastColumnOfRow(row) == 0) continue;
        // A row may hold cells that carry only a style, so the values are looked at before its
        // height is judged.
        bool text = false;
        sheet.forEachCellInRow(row, [&](int, const workbook::CellValue& v, workbook::StyleId) {
          text = text || !v.toText().empty();
        });
        if (text) {
          // Fitting may shrink the type but must leave the height that type needs; a shortfall of
          // up to 0.75 is accepted.
          EXPECT_GE(sheet.rowHeight(row), workbook::fittedRowHeight(sheet, row) - 0.75)
              << product << " size " << size << " row " << row << ": " << sheet.text(row, 1);
        }
      }
      // The texts are all still there, only smaller (the small package prints
      // its statements without their codes).
      EXPECT_NE(SheetText(sheet).find(size == 5 ? "NEBEZPEČÍ" : "H2"), std::string::npos)
          << product << " size " << size;
    }
  }
}

TEST_F(LabelDocument, AFractionalPackagePrintsItsSize) {
  // Half a litre, as a JSON fraction where the fixture products have whole numbers.
  Put(products_, R"([{"id": 2000232, "lang": "A", "data": {"nazev_prod": "Čistič oken s lihem", "class": [22],
      "h": ["H226"], "p": ["P210"], "jn": "l", "baleni": 0.5}}])");
  const json::object r = Record(2000232, 0, false);
  TPreview p(Services(), "CZ", "");
  p.CreateLabelPreview({r}, 0, 1, "Štítek", "label.xlsx");
  ASSERT_FALSE(p.RunFailed) << (shown_.empty() ? "" : shown_.back());
  const std::string pdf = PdfText(p, "label_fractional");
  // The comma comes from the decimal separator chosen in SetUp for a store that is not English.
  EXPECT_NE(pdf.find("0,5 l"), std::string::npos) << pdf;
}

TEST_F(LabelDocument, TheTransportLabelCarriesTheUnNumberAndItsMark) {
  TPreview p(Services(), "CZ", "");
  const json::object r = Record(kAcetone, 6, false);
  // The product row holds only the reference adr 2; the number 1090 has to be in the record before
  // the sheet is filled.
  EXPECT_EQ(r.at("adrun").as_string(), "1090");
  p.CreateLabelPreview({r}, 6, 1, "Štítek", "label.xlsx");
  ASSERT_FALSE(p.RunFailed) << (shown_.empty() ? "" : shown_.back());
  const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
  EXPECT_EQ(sheet.name(), "ETK6_GHS3_P2");
  EXPECT_NE(SheetText(sheet).find("UN 1090"), std::string::npos) << SheetText(sheet);
  EXPECT_EQ(sheet.pictures().size(), 3u);  // two pictograms and the class 3 label
  PdfText(p, "label_adr");
}

TEST_F(LabelDocument, ThreeLanguagesSideBySideOnOneSheet) {
  // The fixture holds the Czech label rows: the other languages are written in.
  const json::object cz = Record(kMixture, 4, false);
  // Both are copies of the Czech record, so whatever is not overwritten below stays Czech or
  // common to all. That is why each caption is expected together with the same 500 ml and why one
  // UFI serves all columns.
  json::object en = cz, sk = cz;
  en["lang"] = "EN";
  en["volumelabel"] = "Nominal quantity:";
  en["producerlabel"] = "Supplier";
  en["slozeni"] = "acetone, CAS: 67-64-1, 30.00%";
  // Replaces the whole ldata object. ETK_OBS is the caption printed before the composition, giving
  // "Contains: acetone".
  en["ldata"] = json::object{{"ETK_OBS", "Contains:"}};
  en["signalword"] = "DANGER";
  en["h_list"] = json::array{"H225 Highly flammable liquid and vapour."};
  sk["lang"] = "SK";
  sk["volumelabel"] = "Menovité množstvo:";
  sk["producerlabel"] = "Dodávateľ";
  sk["signalword"] = "NEBEZPEČENSTVO";
  TPreview p(Services(), "CZ", "");
  p.CreateLabelPreview({cz, en, sk}, 4, 1, "Štítek", "label.xlsx");
  ASSERT_FALSE(p.RunFailed) << (shown_.empty() ? "" : shown_.back());
  ASSERT_EQ(p.OutputWorkbook().sheetCount(), 1);
  const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
  EXPECT_EQ(sheet.name(), "ETK4_GHS3_P2");
  const std::string cells = SheetText(sheet);
  // Each language carries its own captions, statements and composition.
  for (const char* text : {"Nominální množství: 500 ml", "Nominal quantity: 500 ml", "Menovité množstvo: 500 ml",
                           "Dodavatel: Chemie Distribuce", "Supplier: Chemie Distribuce", "Dodávateľ: Chemie Distribuce",
                           "Contains: acetone", "Highly flammable liquid and vapour.",
                           "NEBEZPEČÍ", "DANGER", "NEBEZPEČENSTVO", "UFI: N1U0-Q0RT-W00F-5XJH"})
    EXPECT_NE(cells.find(text), std::string::npos) << text << "\n" << cells;
  // The language columns keep a gutter between them.
  EXPECT_GT(sheet.columnWidth(3), 0);
  // Column 3 is the gutter: it must exist, yet stay under a quarter of the text column beside it.
  // With column 2 at 40 it would have to be below 10.
  EXPECT_LT(sheet.columnWidth(3), sheet.columnWidth(2) / 4);
  PdfText(p, "label_multi");

  // One variant on the same size: the other columns stay empty, the run does not fail.
  TPreview single(Services(), "CZ", "");
  single.CreateLabelPreview({cz}, 4, 1, "Štítek", "label.xlsx");
  EXPECT_FALSE(single.RunFailed) << (shown_.empty() ? "" : shown_.back());
  // A column without a record must not show another language's caption.
  EXPECT_EQ(SheetText(single.OutputWorkbook().sheet(1)).find("Nominal quantity"), std::string::npos);
}

TEST_F(LabelDocument, PrintPreparationHasASheetPerLanguage) {
  // Print preparation needs both the preview flag in the record and the 0 in place of the 1 that
  // the other tests pass to CreateLabelPreview.
  json::object cz = Record(kMixture, 1, true);
  json::object sk = cz;
  sk["lang"] = "SK";
  TPreview p(Services(), "CZ", "");
  p.CreateLabelPreview({cz, sk}, 1, 0, "Příprava tisku 3 až 50 l", "label.xlsx");
  ASSERT_FALSE(p.RunFailed) << (shown_.empty() ? "" : shown_.back());
  const workbook::Workbook& out = p.OutputWorkbook();
  ASSERT_EQ(out.sheetCount(), 2);
  // Sheets follow the order of the records and are named by their language, not by the layout.
  EXPECT_EQ(out.sheet(1).name(), "CZ");
  EXPECT_EQ(out.sheet(2).name(), "SK");
  for (int s = 1; s <= 2; ++s) {
    EXPECT_DOUBLE_EQ(out.sheet(s).pageSetup().margins.top, 0.27);
    EXPECT_DOUBLE_EQ(out.sheet(s).pageSetup().margins.bottom, 0.27);
    const std::string cells = SheetText(out.sheet(s));
    EXPECT_NE(cells.find("3 až 50 l 74x105 mm."), std::string::npos) << cells;
    EXPECT_NE(cells.find("500 ml"), std::string::npos) << cells;
  }
  // With several languages in one file, the name carries the language of the first record.
  EXPECT_EQ(p.OutputFileName, "Příprava tisku 3 až 50 l Čisticí směs L-50 CZ");
  PdfText(p, "label_preview");
}

TEST_F(LabelDocument, AMissingTemplateLeavesOnlyThePlaceholder) {
  TPreview p(Services(), "CZ", "");
  p.CreateLabelPreview({Record(kAcetone, 1, false)}, 1, 1, "Štítek", "/no/such/label.xlsx");
  // The workbook is never without a sheet, so a caller can still read sheet 1 after a template was
  // not found.
  EXPECT_EQ(p.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(p.OutputWorkbook().sheet(1).name(), kPlaceholderSheet);
}

// Each product is built once alone for reference and then both at the same time. Record runs
// inside the threads too, so reading the shared store is part of what is compared.
TEST_F(LabelDocument, LabelsBuiltOnTwoThreadsAtOnceMatchOneBuiltAlone) {
  auto build = [this](std::int64_t product, std::string& cells) {
    // Empty services on purpose: those of the fixture would append to shown_ and states_ from two
    // threads at once.
    TPreview p(TReportServices{}, "CZ", "");
    p.CreateLabelPreview({Record(product, 1, false)}, 1, 1, "Štítek", "label.xlsx");
    cells = p.RunFailed ? std::string("failed") : SheetText(p.OutputWorkbook().sheet(1));
  };
  std::string aloneA, aloneB;
  build(kAcetone, aloneA);
  build(kSodiumHydroxide, aloneB);
  std::string a, b;
  // Each thread writes to its own string, and both are read only after the joins.
  std::thread first([&] { build(kAcetone, a); });
  std::thread second([&] { build(kSodiumHydroxide, b); });
  first.join();
  second.join();
  EXPECT_EQ(a, aloneA);
  EXPECT_EQ(b, aloneB);
}

// TEST_F makes its fixture without arguments, so a store in another language needs a class of its
// own.
class LabelDocumentEN : public LabelDocument {
 protected:
  LabelDocumentEN() : LabelDocument("EN") {}
};

TEST_F(LabelDocumentEN, TheMixtureInEnglish) {
  // The English texts come from the store seeded in that language; nothing is written over the
  // record as in the test with three columns.
  TPreview p(Services(), "EN", "");
  const json::object r = Record(kMixture, 1, false);
  p.CreateLabelPreview({r}, 1, 1, "Label", "label.xlsx");
  ASSERT_FALSE(p.RunFailed) << (shown_.empty() ? "" : shown_.back());
  const std::string pdf = PdfText(p, "label_en_mixture");
  for (const char* text : {"DANGER", "H225 Highly flammable liquid and vapour.", "Nominal quantity: 500 ml",
                           "Supplier: Chemie Distribuce s.r.o.", "UFI: N1U0-Q0RT-W00F-5XJH"})
    EXPECT_NE(pdf.find(text), std::string::npos) << text << "\n" << pdf;
}

}  // namespace
