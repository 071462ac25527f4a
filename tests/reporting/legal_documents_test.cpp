// The major-accident, LZV and environmental documents over their own
// templates in CZ and EN: cells read back (with the sums the engine
// recalculated), the PDF text, the orientation rule of the LZV key list, and
// the end of a document after a failed or impossible run.
#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <thread>

#include "document_fixtures.h"
#include "document_test_support.h"
#include "store/result_table.h"
#include "workbook/page_setup.h"

using namespace reporting;
using namespace document_fixtures;

namespace {

// Adds nothing to the shared base, whose progress_, shown_ and logoAsked_ record what a document
// reports. GoogleTest builds a new fixture per test but not per loop pass, so tests that run
// several documents clear the records themselves.
class LegalDocuments : public document_test::DocumentTest {};

// Builds an in-memory table from pairs of workplace name and JSON text. Row ids count from 1 in
// the order given, and the JSON is stored as plain text for the document to take apart. The caller
// owns the table and must keep it alive during the preview call.
std::unique_ptr<TSQLTolvaTableDB> LZVTable(
    const std::vector<std::pair<std::string, std::string>>& rows) {
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::optional<std::string>>> cells;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    ids.push_back(static_cast<std::int64_t>(i + 1));
    cells.push_back({rows[i].first, rows[i].second});
  }
  return TSQLTolvaTableDB::CreateForRows({"aou", "data"}, ids, cells);
}

// Two workplaces of the fixture products; acetone and ethanol in category 7
// (kg), the mixture in category 7 (l), sodium hydroxide in category 12.
std::unique_ptr<TSQLTolvaTableDB> StoreLZV() {
  // The "keylist" row is no workplace: its keys name the amounts in use, three here. Category 7
  // adds up to 260000 + 2000 = 262000 kg and 2000 l, the totals the LZV test looks for.
  return LZVTable({{"Sklad hořlavin", R"({"7_kg":260000,"7_l":2000})"},
                   {"Laboratoř", R"({"7_kg":2000,"12_kg":25})"},
                   {"keylist", R"({"7_kg":1,"7_l":1,"12_kg":1})"}});
}

TEST_F(LegalDocuments, AccidentDocumentInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    // The progress list is compared as a whole below, so messages left from the first language
    // would break the second pass.
    progress_.clear();
    const std::string caption =
        T(language, "Zpráva o závažných haváriích", "Major-accident report");
    TPreview p(Services(), language, "accident");
    p.CreateAccidentPreview(AccidentRecord(language), "reportacc.xlsx", caption);
    // An ASSERT, since the cells read below have no meaning after a failed run.
    ASSERT_FALSE(p.RunFailed);
    EXPECT_EQ(p.Title, caption);
    const workbook::Workbook& book = p.OutputWorkbook();
    ASSERT_EQ(book.sheetCount(), 1);
    EXPECT_EQ(p.SheetNames, std::vector<std::string>{book.sheet(1).name()});
    // The second margin is the built-in 0.9055118110237 of SetSheetPageSetup plus 0.2 for this
    // document.
    EXPECT_NEAR(p.Margins[1], 0.9055118110237 + 0.2, 1e-9);
    const workbook::Sheet& sheet = book.sheet(1);
    // Texts that read as numbers or dates reach the template as such.
    EXPECT_EQ(sheet.value(3, 9).kind(), workbook::CellKind::Number);
    EXPECT_EQ(sheet.value(3, 9).number(), 1);
    EXPECT_EQ(sheet.value(2, 9).kind(), workbook::CellKind::Date);
    EXPECT_EQ(sheet.text(2, 2), "Demo Chemie s.r.o.");
    EXPECT_EQ(sheet.text(6, 1), T(language, "Objekt dosahuje alespoň 2 % limitních množství",
                                  "At least 2 % of the qualifying quantities"));
    // Risk group 1 lists its three rows; its sum is the data's, not one over the rounded ratios.
    const int acetone = FindRow(sheet, 2, "Aceton");
    // The rows after acetone are addressed relative to it, so the test has to stop here if it was
    // not found.
    ASSERT_GT(acetone, 0);
    EXPECT_EQ(sheet.text(acetone + 1, 2), "Ethanol");
    EXPECT_EQ(sheet.text(acetone + 2, 2),
              T(language, "Čisticí směs EA 70/30", "Čisticí směs EA 70/30"));
    EXPECT_EQ(sheet.value(acetone, 9).number(), 200);
    EXPECT_EQ(sheet.value(acetone + 2, 9).number(), 0.0016);
    EXPECT_EQ(sheet.value(acetone + 2, 10).number(), 5000);
    const workbook::CellValue sum = sheet.value(acetone + 3, 11);
    ASSERT_EQ(sum.kind(), workbook::CellKind::Number);
    EXPECT_DOUBLE_EQ(sum.number(), 0.052);
    // Groups without rows show a sum of 0.
    const int firstSum = FindRow(sheet, 10, T(language, "Součet", "Sum"));
    ASSERT_GT(firstSum, 0);
    EXPECT_EQ(sheet.value(firstSum, 11).kind(), workbook::CellKind::Number);
    EXPECT_EQ(sheet.value(firstSum, 11).number(), 0);
    // The counted rows of type 1 follow, those of type 0 are not shown.
    const std::string all = SheetText(sheet);
    EXPECT_EQ(all.find("Type 0 only"), std::string::npos);
    const int counted = FindRow(
        sheet, 1, T(language, "Látky a směsi, které se započítávají", "Products that count"));
    ASSERT_GT(counted, acetone);
    // The product rows begin two rows under the section title. Acetone and ethanol fill two of
    // them, and the empty cell after them shows that no third product was counted.
    EXPECT_EQ(sheet.text(counted + 2, 2), "Aceton");
    EXPECT_EQ(sheet.text(counted + 3, 2), "Ethanol");
    EXPECT_TRUE(sheet.text(counted + 4, 2).empty());
    ASSERT_FALSE(progress_.empty());
    // The exact order matters, including the step back from 90 to 66. The first number is the
    // state, and 2 is the end message the dialog waits for.
    EXPECT_EQ(progress_,
              (std::vector<std::pair<int, int>>{{0, 1}, {1, 80}, {1, 90}, {1, 66}, {2, 100}}));

    const std::string pdf = PdfText(p, "reportacc_" + language);
    EXPECT_NE(pdf.find("Demo Chemie s.r.o."), std::string::npos);
    EXPECT_NE(pdf.find("Aceton"), std::string::npos);
    EXPECT_NE(pdf.find(T(language, "Skupina rizika 2", "Risk group 2")), std::string::npos);
    // The cell holds 0.052, while the PDF shows four decimals with the separator of the document's
    // language, not that of the machine.
    EXPECT_NE(pdf.find(T(language, "0,0520", "0.0520")), std::string::npos) << pdf;  // the document's numbers
  }
}

TEST_F(LegalDocuments, AccidentDocumentIsFinishedAfterAFailedRun) {
  AddTemplate("broken.xlsx", "sheet \"A\"\nA1 \"<#nosuchvalue>\"\n");
  TPreview p(Services(), "CZ", "");
  // A template with an unknown tag does not throw. The run is marked as failed, one error is
  // shown, and the workbook still has one named sheet.
  p.CreateAccidentPreview(AccidentRecord("CZ"), "broken.xlsx", "Havárie");
  EXPECT_TRUE(p.RunFailed);
  EXPECT_EQ(shown_, std::vector<int>{static_cast<int>(TError::Err_report)});
  ASSERT_EQ(p.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(p.SheetNames, std::vector<std::string>{p.OutputWorkbook().sheet(1).name()});
  EXPECT_EQ(LastState(), 2);

  // No template at all: said so, and the dialog still gets its end message.
  progress_.clear();
  TPreview q(Services(), "CZ", "");
  // The exception is caught by hand because its code is checked too, which EXPECT_THROW would not
  // allow. ADD_FAILURE is reached only if the call returns normally.
  try {
    q.CreateAccidentPreview(AccidentRecord("CZ"), "nosuch.xlsx", "Havárie");
    ADD_FAILURE() << "no error";
  } catch (const ETolvaException& e) {
    EXPECT_EQ(e.Code(), static_cast<int>(TError::Err_Template));
  }
  // The end message must arrive even though the call left by an exception; the list was cleared
  // above, so it cannot be the first document's.
  EXPECT_EQ(LastState(), 2);
}

TEST_F(LegalDocuments, LZVDocumentInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    progress_.clear();
    TPreview p(Services(2000001), language, "");
    p.Title = "LZV";
    p.Subtitle = T(language, "Soubor: Sklad Pardubice", "File: Pardubice store");
    p.CreateLZVPreview(*StoreLZV(), "reportlzv.xlsx", 0);
    ASSERT_FALSE(p.RunFailed);
    // Title and Subtitle are set by the caller before the run and must come out unchanged, as the
    // page header is built from them.
    EXPECT_EQ(p.Title, "LZV");
    EXPECT_EQ(p.Subtitle, T(language, "Soubor: Sklad Pardubice", "File: Pardubice store"));
    const workbook::Workbook& book = p.OutputWorkbook();
    ASSERT_EQ(book.sheetCount(), 1);
    // The title comes first and the real sheet name second, unlike the accident document, whose
    // list holds just the sheet name.
    EXPECT_EQ(p.SheetNames, (std::vector<std::string>{"LZV", book.sheet(1).name()}));
    const workbook::Sheet& sheet = book.sheet(1);
    EXPECT_NE(sheet.headerFooter().oddHeader.find(p.Subtitle), std::string::npos);
    EXPECT_FALSE(sheet.headerFooter().image(workbook::HeaderSection::LeftHeader).empty());
    // Three amount names: portrait.
    EXPECT_EQ(sheet.pageSetup().orientation, workbook::Orientation::Portrait);
    // Category 7 is column H: the mass block, then the volume block.
    const int store = FindRow(sheet, 1, "Sklad hořlavin");
    ASSERT_GT(store, 0);
    EXPECT_EQ(sheet.text(store + 1, 1), "Laboratoř");
    EXPECT_EQ(sheet.value(store, 8).number(), 260000);
    EXPECT_EQ(sheet.value(store + 1, 13).number(), 25);
    // A category without an amount stays an empty cell and is not written as 0.
    EXPECT_TRUE(sheet.value(store, 13).isEmpty());
    // The sum stays a formula in the output, and its number is the recalculated result: 260000 +
    // 2000 = 262000.
    EXPECT_EQ(sheet.value(store + 2, 8).kind(), workbook::CellKind::Formula);
    EXPECT_EQ(sheet.value(store + 2, 8).number(), 262000);
    EXPECT_EQ(sheet.value(store + 2, 13).number(), 25);
    const int volume =
        FindRow(sheet, 1, T(language, "Objem (l), kategorie 1–13", "Volume (l), categories 1–13"));
    ASSERT_GT(volume, store);
    // The volume block repeats the layout two rows under its title: two workplaces, then the sum
    // at +4. The laboratory has no litres, so the sum equals the first store's 2000.
    EXPECT_EQ(sheet.value(volume + 2, 8).number(), 2000);
    EXPECT_EQ(sheet.value(volume + 4, 8).number(), 2000);
    EXPECT_EQ(sheet.text(1, 1),
              T(language, "Množství v jednotkách produktů", "Amounts in the products' own units"));
    EXPECT_EQ(LastState(), 2);

    const std::string pdf = PdfText(p, "reportlzv_" + language);
    EXPECT_NE(pdf.find("Laboratoř"), std::string::npos);
    // Numbers print in the document's language.
    EXPECT_NE(pdf.find(T(language, "262 000,00", "262,000.00")), std::string::npos) << pdf;
  }
}

TEST_F(LegalDocuments, LZVTotalModeAndOrientationByTheNumberOfAmountNames) {
  // The template is landscape on purpose, so a portrait result proves that the document set the
  // orientation itself. Row 2 repeats for each record, and c0 and c1 are the table's two columns,
  // name and JSON.
  AddTemplate("lzv.xlsx", R"(sheet "L"
page landscape
A1 "<#sumindex>"
A2 "<#Record.c0>"
B2 "<#JV(Record.c1, \"1_kg\")>"
band Record 2:2
)");
  // Builds the key list for n amounts: keys(2) gives {"1_kg":1,"2_kg":1} and keys(0) an empty
  // object.
  auto keys = [](int n) {
    boost::json::object o;
    for (int i = 1; i <= n; ++i) o[std::to_string(i) + "_kg"] = 1;
    return boost::json::serialize(o);
  };
  // The change lies between 9 names, still portrait, and 10, landscape. The mode varies alongside
  // and must reach the template as a number through sumindex.
  struct TCase {
    int names;
    int mode;
    workbook::Orientation orientation;
  } cases[] = {{0, 0, workbook::Orientation::Portrait},
               {9, 1, workbook::Orientation::Portrait},
               {10, 2, workbook::Orientation::Landscape},
               {12, 0, workbook::Orientation::Landscape}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.names);
    TPreview p(Services(), "CZ", "");
    p.Title = "LZV";
    // The one workplace uses a single amount in each case, so the orientation can depend only on
    // the key list and not on the amounts filled in.
    p.CreateLZVPreview(*LZVTable({{"A", R"({"1_kg":5})"}, {"keylist", keys(c.names)}}), "lzv.xlsx",
                       c.mode);
    const workbook::Sheet& sheet = p.OutputWorkbook().sheet(1);
    EXPECT_EQ(sheet.pageSetup().orientation, c.orientation);
    EXPECT_EQ(sheet.value(1, 1).kind(), workbook::CellKind::Number);
    EXPECT_EQ(sheet.value(1, 1).number(), c.mode);
    EXPECT_EQ(sheet.value(2, 2).number(), 5);
    EXPECT_TRUE(sheet.text(3, 1).empty());  // the key list is no workplace
  }
}

TEST_F(LegalDocuments, LZVDocumentWithoutTemplateOrWithAFailedRun) {
  TPreview p(Services(), "CZ", "");
  p.Title = "LZV";
  // Unlike the accident document, a missing template raises nothing here: the output still has one
  // sheet, no error is shown and the end message is sent.
  p.CreateLZVPreview(*StoreLZV(), "nosuch.xlsx", 0);
  EXPECT_EQ(p.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(LastState(), 2);
  EXPECT_TRUE(shown_.empty());

  AddTemplate("broken.xlsx", "sheet \"A\"\nA1 \"<#nosuchvalue>\"\n");
  // Without this the end message of the first document would satisfy the last check even if the
  // failed run sent none.
  progress_.clear();
  TPreview q(Services(), "CZ", "");
  q.Title = "LZV";
  q.CreateLZVPreview(*StoreLZV(), "broken.xlsx", 0);
  EXPECT_TRUE(q.RunFailed);
  // The sheet names are left alone after a failed run.
  EXPECT_EQ(q.SheetNames, (std::vector<std::string>{"", ""}));
  EXPECT_EQ(shown_, std::vector<int>{static_cast<int>(TError::Err_report)});
  EXPECT_EQ(LastState(), 2);
}

TEST_F(LegalDocuments, EnvironmentalDocumentInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    progress_.clear();
    logoAsked_.clear();
    // The program has company 7 open; the report is about company 2000001.
    TPreview p(Services(7), language, "");
    p.Title = T(language, "Životní prostředí", "Environment");
    p.Subtitle = T(language, "Soubor: Sklad Pardubice", "File: Pardubice store");
    // The logo must follow the company in the record and not the one that is open, so the two ids
    // differ; with equal ids a mix-up would go unnoticed.
    p.CreateECOPreview(EcoRecord(2000001), "reporteco.xlsx");
    ASSERT_FALSE(p.RunFailed);
    EXPECT_EQ(p.Title, T(language, "Životní prostředí", "Environment"));
    EXPECT_EQ(p.LogoFile, dir_ / "logo2000001.png");
    EXPECT_NE(std::find(logoAsked_.begin(), logoAsked_.end(), 2000001), logoAsked_.end());
    const workbook::Workbook& book = p.OutputWorkbook();
    ASSERT_EQ(book.sheetCount(), 1);
    const workbook::Sheet& sheet = book.sheet(1);
    const workbook::HeaderImage& logo =
        sheet.headerFooter().image(workbook::HeaderSection::LeftHeader);
    ASSERT_FALSE(logo.empty());
    EXPECT_NE(sheet.headerFooter().oddHeader.find(p.Subtitle), std::string::npos);
    EXPECT_EQ(sheet.text(1, 2), "Demo Chemie s.r.o.");
    EXPECT_EQ(sheet.text(2, 2), "Průmyslová 12, 53002 Pardubice");
    const int b = FindRow(sheet, 1, "9.6 B");
    ASSERT_GT(b, 0);
    // Kilograms and litres stand in neighbouring rows, with the same category 7 totals as in the
    // LZV document.
    EXPECT_EQ(sheet.value(b, 3).number(), 262000);
    EXPECT_EQ(sheet.value(b + 1, 3).number(), 2000);
    EXPECT_EQ(sheet.value(FindRow(sheet, 1, "14.5 A"), 3).kind(), workbook::CellKind::Number);
    EXPECT_EQ(LastState(), 2);

    const std::string pdf = PdfText(p, "reporteco_" + language);
    EXPECT_NE(pdf.find("Demo Chemie s.r.o."), std::string::npos);
    EXPECT_NE(pdf.find("9.6 B"), std::string::npos);
  }
}

TEST_F(LegalDocuments, EnvironmentalDocumentAlwaysSendsItsEndMessage) {
  TPreview p(Services(), "CZ", "");
  // A missing template must not throw out of this call, as the test has no handler for it; just
  // the end message is required.
  p.CreateECOPreview(EcoRecord(2000001), "nosuch.xlsx");
  EXPECT_EQ(LastState(), 2);

  AddTemplate("broken.xlsx", "sheet \"A\"\nA1 \"<#nosuchvalue>\"\n");
  progress_.clear();
  TPreview q(Services(), "CZ", "");
  q.CreateECOPreview(EcoRecord(2000001), "broken.xlsx");
  EXPECT_TRUE(q.RunFailed);
  EXPECT_EQ(shown_, std::vector<int>{static_cast<int>(TError::Err_report)});
  EXPECT_EQ(LastState(), 2);
}

// Web API request threads build documents side by side: each keeps its own
// company logo and logo layout.
TEST_F(LegalDocuments, DocumentsOnParallelThreadsKeepTheirOwnLogoAndLayout) {
  // Both logo files are prepared before a thread starts, so the threads merely read these two
  // strings.
  const std::string first = Logo(2000001), second = Logo(5);
  auto services = [&](std::int64_t current) {
    TReportServices s;
    s.companyId = current;
    // The inner lambda refers to first and second, which live until the end of the test. It does
    // not use current, a parameter that is gone once services returns.
    s.logoFile = [&](std::int64_t id, bool watermark) {
      return watermark ? std::string() : id == 2000001 ? first : second;
    };
    return s;
  };
  // failed starts as true, so a slot that its thread did not fill counts as a failure.
  struct TResult {
    std::string logo;
    double scale = 0;
    int width = 0;
    bool failed = true;
  } eco[4], msds[4];
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop goes on changing it. Each thread writes its
    // own array element, so no lock is needed.
    threads.emplace_back([&, i] {
      TPreview p(services(5), "CZ", "");
      p.CreateECOPreview(EcoRecord(2000001), "reporteco.xlsx");
      eco[i] = {p.LogoFile, p.LogoLayout().scale,
                p.OutputWorkbook()
                    .sheet(1)
                    .headerFooter()
                    .image(workbook::HeaderSection::LeftHeader)
                    .width,
                p.RunFailed};
    });
    threads.emplace_back([&, i] {
      // The safety data sheets run with company 5 and take its logo, next to environmental
      // documents that have 5 open but report on 2000001. State shared between threads would swap
      // logos or scales.
      TPreview p(services(5), "EN", "");
      p.CreateMSDSPreview(WizardDocument(Products()[i], "EN"), "msds.xlsx");
      msds[i] = {p.LogoFile, p.LogoLayout().scale,
                 p.OutputWorkbook()
                     .sheet(1)
                     .headerFooter()
                     .image(workbook::HeaderSection::LeftHeader)
                     .width,
                 p.RunFailed};
    });
  }
  // Joining comes before the results are read and before the strings and arrays the threads refer
  // to go out of scope.
  for (std::thread& t : threads) t.join();
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(eco[i].failed);
    EXPECT_EQ(eco[i].logo, first);
    EXPECT_EQ(eco[i].scale, 0.7);
    EXPECT_EQ(eco[i].width, eco[0].width);
    EXPECT_FALSE(msds[i].failed);
    EXPECT_EQ(msds[i].logo, second);
    EXPECT_EQ(msds[i].scale, 0.67);
    EXPECT_EQ(msds[i].width, msds[0].width);
  }
  // The two kinds must differ in picture width; otherwise the comparisons within each kind could
  // not show a layout taken over from the other.
  EXPECT_NE(eco[0].width, msds[0].width);
}

}  // namespace
