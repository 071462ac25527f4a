// The classification protocol, the safety data sheet and the product data
// sheet: which list of the wizard's document goes to which Filter, sheet
// names, logos, titles and file names, and the documents of the fixture
// products over their own templates in CZ and EN.
#include <gtest/gtest.h>

#include <boost/json.hpp>

#include "document_fixtures.h"
#include "document_test_support.h"
#include "foundation/files_folders.h"

using namespace reporting;
using namespace document_fixtures;

namespace {

// Builds the three documents with TPreview from templates that the tests write as text, then reads
// back the rows, the workbook, the title, the file name and the PDF text. A template has to be
// added before the preview that names it is built, since an unknown name gives only a placeholder
// sheet. The fixture collects progress steps in progress_ and shown error codes in shown_; both go
// on growing over the previews of one test, so the place of a check among the builds matters. The
// last test runs the fixture products through their own templates instead of the small ones made
// here.
class SDSDocuments : public document_test::DocumentTest {
 protected:
  // The base set-up runs first, then the two shared templates are added: two.xlsx for the protocol
  // and the safety data sheet, one.xlsx with its single sheet for the product data sheet.
  void SetUp() override {
    DocumentTest::SetUp();
    AddTemplate("two.xlsx",
                "sheet \"KLASIFIKACE\"\nA1 \"<#record.c0;>\"\nband record 1:1\n"
                "sheet \"VĚTY\"\nA1 \"x\"\n");
    AddTemplate("one.xlsx", "sheet \"List\"\nA1 \"<#record.c0;>\"\nband record 1:1\n");
  }
};

enum class TBuilder { Protocol, SafetyDataSheet, DataSheet };

// Keeps just the filter and the first two cells of a record, so further cells are not compared:
// ["ethanol","64-17-5","70"] is expected as 1, "ethanol", "64-17-5", and the "70" goes unchecked.
struct TRow {
  int filter;
  std::string c0, c1;
  bool operator==(const TRow&) const = default;
};

// Lets a failed comparison print rows readably, for example 2:Flam. Liq. 2|H225, where GoogleTest
// would otherwise dump raw bytes.
std::ostream& operator<<(std::ostream& out, const TRow& r) {
  return out << r.filter << ":" << r.c0 << "|" << r.c1;
}

TEST_F(SDSDocuments, ListsBecomeRowsUnderTheirFilter) {
  using enum TBuilder;
  // An entry that is a plain string fills c0 and leaves c1 empty, as does an inner list with one
  // element. Cell text is expected with markup escaped, so "a<b" becomes "a&lt;b".
  struct TCase {
    TBuilder builder;
    const char* document;
    std::vector<TRow> rows;
  } cases[] = {
      {Protocol,
       R"({"items_list":[["64-17-5","ethanol"],["67-64-1"]]})",
       {{1, "64-17-5", "ethanol"}, {1, "67-64-1", ""}}},
      {Protocol, R"({"class_list":[["Flam. Liq. 2","H225"]]})", {{2, "Flam. Liq. 2", "H225"}}},
      {Protocol, R"({"rclass_list":[["H225","bod vzplanutí"]]})", {{3, "H225", "bod vzplanutí"}}},
      {Protocol, R"({"h_list":["H225 a<b","H319"]})", {{4, "H225 a&lt;b", ""}, {4, "H319", ""}}},
      {Protocol, R"({"h_list":[]})", {}},
      {Protocol, R"({"euh_list":["EUH066"]})", {{5, "EUH066", ""}}},
      {Protocol,
       R"({"pdur_list":["P210"],"pdop_list":["P305"],"post_list":["P403"],"other_list":["x"]})",
       {{6, "P210", ""}, {7, "P305", ""}, {8, "P403", ""}, {9, "x", ""}}},
      {Protocol,
       R"({"removed_list":[["Acute Tox. 4","H302"]],"itemnote_list":["pozn."]})",
       {{10, "Acute Tox. 4", "H302"}, {11, "pozn.", ""}}},
      // Lists of the other documents are not the protocol's.
      {Protocol, R"({"npk_list":[["a","b"]],"items_list1":[["a"]],"h16_list":["H225"]})", {}},
      {SafetyDataSheet,
       R"({"h16_list":["H225 x"],"tis_list":["t"]})",
       {{16, "H225 x", ""}, {50, "t", ""}}},
      {SafetyDataSheet,
       R"({"npk_list":[["aceton","PEL"]],"npkeu_list":[["aceton","TWA"]]})",
       {{20, "aceton", "PEL"}, {21, "aceton", "TWA"}}},
      {SafetyDataSheet,
       R"({"pnec_list":[["a","1"]],"dnel_list":[["b","2"]]})",
       {{22, "a", "1"}, {23, "b", "2"}}},
      {SafetyDataSheet,
       R"({"study11_list":[["LD50","5800"]],"study12_list":[["LC50","5540"]]})",
       {{111, "LD50", "5800"}, {112, "LC50", "5540"}}},
      // The safety data sheet's own lists come before the protocol's, whatever the document's
      // order.
      {SafetyDataSheet,
       R"({"h_list":["H225"],"h16_list":["H225 full"]})",
       {{16, "H225 full", ""}, {4, "H225", ""}}},
      {DataSheet,
       R"({"items_list1":[["ethanol","64-17-5","70"]],"items_list4":[["ADR","UN 1993"]]})",
       {{1, "ethanol", "64-17-5"}, {4, "ADR", "UN 1993"}}},
      {DataSheet,
       R"({"items_list2":[["a"]],"items_list3":[["b","c"]]})",
       {{2, "a", ""}, {3, "b", "c"}}},
      {DataSheet, R"({"items_list":[["a"]],"h_list":["H225"]})", {}},
      // A list that is no array adds nothing.
      {Protocol, R"({"h_list":"H225"})", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.document);
    boost::json::object document = boost::json::parse(c.document).as_object();
    // Added here so that each case above spells out only the lists it is about.
    document["params"] = boost::json::object{{"nazev_prod", "Aceton"}};
    // A new preview for each case keeps the rows of one document out of the next comparison.
    TPreview p(Services(), "CZ", "");
    if (c.builder == TBuilder::Protocol) p.CreateClassificationPreview(document, "two.xlsx");
    if (c.builder == TBuilder::SafetyDataSheet) p.CreateMSDSPreview(document, "two.xlsx");
    if (c.builder == TBuilder::DataSheet) p.CreateDataDataSheetPreview(document, "one.xlsx");
    std::vector<TRow> rows;
    for (const TColumnRecord& r : p.Rows) {
      EXPECT_EQ(r.Valid, 1);
      rows.push_back({r.Filter, r.c[0], r.c[1]});
    }
    // Comparing whole vectors checks number and order as well as content, so a case with no
    // expected rows fails as soon as one list is wrongly taken over.
    EXPECT_EQ(rows, c.rows);
    EXPECT_FALSE(p.RunFailed);
  }
}

// The template has three sheets, but the output is expected to have two, as the "<#Config>" sheet
// only carries settings. Its views split the one record list by filter: it takes the rows with
// Filter 1, h those with Filter 4.
TEST_F(SDSDocuments, ProtocolSheetsLogoTitleAndFileName) {
  AddTemplate("three.xlsx", R"(sheet "KLASIFIKACE"
A1 "<#JV(params, \"nazev_prod\")>"
A2 "<#it.c0>"
band it 2:2
sheet "ODDÍLY"
A1 "<#h.c0>"
band h 1:1
view it record "Filter = 1"
view h record "Filter = 4"
sheet "<#Config>"
A2 "H"
B2 4
)");
  const boost::json::object document = WizardDocument(Products()[1], "CZ");
  TPreview p(Services(5), "CZ", "");
  p.CreateClassificationPreview(document, "three.xlsx");
  const workbook::Workbook& book = p.OutputWorkbook();
  ASSERT_EQ(book.sheetCount(), 2);
  EXPECT_EQ(book.sheet(1).name(), "KLASIFIKACE");
  EXPECT_EQ(book.sheet(2).name(), "ODDÍLY");
  for (int s = 1; s <= 2; ++s)
    EXPECT_FALSE(book.sheet(s).headerFooter().image(workbook::HeaderSection::LeftHeader).empty())
        << s;
  EXPECT_EQ(book.sheet(1).text(1, 1), "Aceton");
  EXPECT_EQ(book.sheet(1).text(2, 1), "aceton");
  // The band h covers one template row and repeats for each statement, so the third statement
  // lands in row 3.
  EXPECT_EQ(book.sheet(2).text(3, 1), Statement("H336", "CZ"));
  // The title comes from the first sheet's name with only its first letter left as a capital,
  // while the file name keeps the sheet's capitals and adds the product name.
  EXPECT_EQ(p.Title, "Klasifikace");
  EXPECT_EQ(p.OutputFileName, "KLASIFIKACE Aceton");
  EXPECT_EQ(p.LogoLayout().scale, 0.9);
  EXPECT_EQ(p.LogoLayout().offsetX, 0);
  EXPECT_EQ(progress_.front(), std::make_pair(0, 1));
  // This has to be checked before the next preview is built, because that one adds its own steps
  // to progress_ and the last entry would no longer be from this run.
  EXPECT_EQ(progress_.back(), std::make_pair(2, 100));

  // The title is lowered as a whole, accented capitals too.
  AddTemplate("accents.xlsx", "sheet \"ODDÍL ČTRNÁCT\"\nA1 \"x\"\n");
  TPreview q(Services(), "CZ", "");
  q.CreateClassificationPreview(document, "accents.xlsx");
  EXPECT_EQ(q.OutputWorkbook().sheetCount(), 1);
  // Lowering only the ASCII letters would give "OddÍl ČtrnÁct", so this name shows whether the
  // accented ones are handled.
  EXPECT_EQ(q.Title, "Oddíl čtrnáct");
}

TEST_F(SDSDocuments, SafetyDataSheetKeepsItsLogoLayoutAndName) {
  // Not const, because the second half of the test replaces msdsname in it.
  boost::json::object document = WizardDocument(Products()[0], "CZ");
  TPreview p(Services(5), "CZ", "");
  p.CreateMSDSPreview(document, "two.xlsx");
  EXPECT_EQ(p.LogoLayout().scale, 0.67);
  EXPECT_EQ(p.LogoLayout().offsetX, 0);
  EXPECT_EQ(p.LogoLayout().offsetY, 5);
  // The name part is the document's msdsname, not the bare product name that the protocol uses.
  EXPECT_EQ(p.OutputFileName, "KLASIFIKACE Ethanol (CZ)");
  EXPECT_EQ(p.OutputWorkbook().sheetCount(), 2);

  document["msdsname"] = "Ethanol: 96 %/denat.";
  TPreview q(Services(), "CZ", "");
  q.CreateMSDSPreview(document, "two.xlsx");
  // The colon and the slash cannot stand in a file name and each becomes an underscore; spaces,
  // the percent sign and dots stay.
  EXPECT_EQ(q.OutputFileName, "KLASIFIKACE Ethanol_ 96 %_denat.");
}

TEST_F(SDSDocuments, DataSheetTitleKeepsTheCaseOfTheProductName) {
  TPreview p(Services(5), "CZ", "");
  // The data sheet reads nazev_prod from the top level of the document, with no params object
  // around it.
  p.CreateDataDataSheetPreview(boost::json::object{{"nazev_prod", "ACETON"}}, "one.xlsx");
  EXPECT_EQ(p.SheetNames, std::vector<std::string>{"List"});
  EXPECT_EQ(p.OutputFileName, "List ACETON");
  // Lowering the whole title, as the protocol does, would spoil a product name written in
  // capitals.
  EXPECT_EQ(p.Title, "List ACETON");
  EXPECT_EQ(p.LogoLayout().scale, 0.75);
  ASSERT_EQ(p.OutputWorkbook().sheetCount(), 1);
  EXPECT_EQ(p.OutputWorkbook().sheet(1).name(), "List");
  EXPECT_FALSE(p.OutputWorkbook()
                   .sheet(1)
                   .headerFooter()
                   .image(workbook::HeaderSection::LeftHeader)
                   .empty());
  EXPECT_EQ(progress_.back(), std::make_pair(2, 100));

  AddTemplate("lower.xlsx", "sheet \"list\"\nA1 \"x\"\n");
  TPreview q(Services(), "CZ", "");
  q.CreateDataDataSheetPreview(boost::json::object{{"nazev_prod", "čisticí směs"}}, "lower.xlsx");
  // Only the first letter of the title is raised: "list" becomes "List", and the product name
  // after it stays in lower case.
  EXPECT_EQ(q.Title, "List čisticí směs");
}

// A missing template is not treated as a failed run: all three builders leave the placeholder
// sheet, and neither a progress step nor an error is reported.
TEST_F(SDSDocuments, WithoutTemplateNothingIsBuilt) {
  const boost::json::object document = WizardDocument(Products()[0], "CZ");
  TPreview p(Services(), "CZ", "");
  p.CreateClassificationPreview(document, "nosuch.xlsx");
  TPreview q(Services(), "CZ", "");
  q.CreateMSDSPreview(document, "nosuch.xlsx");
  TPreview r(Services(), "CZ", "");
  r.CreateDataDataSheetPreview(document, "nosuch.xlsx");
  for (TPreview* d : {&p, &q, &r}) {
    ASSERT_EQ(d->OutputWorkbook().sheetCount(), 1);
    EXPECT_EQ(d->OutputWorkbook().sheet(1).name(), kPlaceholderSheet);
  }
  EXPECT_TRUE(progress_.empty());
  EXPECT_TRUE(shown_.empty());
}

// The template asks for a value that does not exist, which makes the run fail. The failure has to
// set RunFailed, show Err_report once and still send the closing progress step (2, 100).
TEST_F(SDSDocuments, FailedRunGivesTheErrorWorkbook) {
  AddTemplate("broken.xlsx", "sheet \"List\"\nA1 \"<#nosuchvalue>\"\n");
  TPreview p(Services(), "CZ", "");
  p.CreateDataDataSheetPreview(WizardDocument(Products()[0], "CZ"), "broken.xlsx");
  EXPECT_TRUE(p.RunFailed);
  EXPECT_EQ(shown_, std::vector<int>{static_cast<int>(TError::Err_report)});
  EXPECT_EQ(progress_.back(), std::make_pair(2, 100));

  // Cleared so that the closing step checked at the end can only come from the second preview.
  // shown_ is left as it is, which is why two errors are expected there.
  progress_.clear();
  TPreview q(Services(), "CZ", "");
  q.CreateMSDSPreview(WizardDocument(Products()[0], "CZ"), "broken.xlsx");
  EXPECT_TRUE(q.RunFailed);
  EXPECT_EQ(shown_.size(), 2u);
  ASSERT_EQ(q.OutputWorkbook().sheetCount(), 1);
  // The error workbook names the builder that failed.
  EXPECT_NE(SheetText(q.OutputWorkbook().sheet(1)).find("CreateClassificationPreview"),
            std::string::npos);
  EXPECT_EQ(progress_.back(), std::make_pair(2, 100));
}

// Every document of every fixture product over its own template, in CZ and EN.
TEST_F(SDSDocuments, DocumentsOfTheFixtureProducts) {
  for (const std::string language : {"CZ", "EN"}) {
    for (const TProduct& product : Products()) {
      const std::string name = language == "EN" ? product.en : product.cz;
      SCOPED_TRACE(language + " " + name);
      const boost::json::object document = WizardDocument(product, language);
      const std::string other = language == "EN" ? "CZ" : "EN";
      for (const char* templateName : {"classprotocol.xlsx", "msds.xlsx", "msdses.xlsx"}) {
        SCOPED_TRACE(templateName);
        // Both msds.xlsx and msdses.xlsx are safety data sheet templates; only classprotocol.xlsx
        // goes to the protocol builder.
        const bool msds = std::string(templateName) != "classprotocol.xlsx";
        TPreview p(Services(2000001), language, "");
        if (msds)
          p.CreateMSDSPreview(document, templateName);
        else
          p.CreateClassificationPreview(document, templateName);
        // A failed run leaves an error workbook, so its text is printed as the reason. ASSERT ends
        // the whole test here, and the remaining products and languages are not tried.
        ASSERT_FALSE(p.RunFailed) << SheetText(p.OutputWorkbook().sheet(1));
        const workbook::Workbook& book = p.OutputWorkbook();
        ASSERT_EQ(book.sheetCount(), 2);
        // The protocol names the product, the sheet its own name for the sheet.
        if (msds) {
          EXPECT_EQ(book.sheet(1).text(3, 2), std::string(document.at("msdsname").as_string()));
        } else {
          EXPECT_EQ(book.sheet(1).text(2, 2), name);
        }
        // Pictograms on the first sheet, with the transport labels on the safety data sheet.
        EXPECT_EQ(book.sheet(1).pictures().size(),
                  product.pictograms.size() + (msds ? product.adr.size() : 0));
        const std::string statements = SheetText(book.sheet(2));
        for (const std::string& h : product.h) {
          EXPECT_NE(statements.find(Statement(h, language)), std::string::npos) << h;
          // Finding the statement in the other language would mean that the texts were looked up
          // without regard to the preview's language.
          EXPECT_EQ(statements.find(Statement(h, other)), std::string::npos) << h;
        }
        const std::string stem =
            std::string(templateName).substr(0, std::string(templateName).find('.'));
        // Template, language and product id together give each PDF its own name, for example
        // msds_CZ_ followed by the id, so the runs of these loops stay apart.
        const std::string pdf = PdfText(p, stem + "_" + language + "_" + product.id);
        EXPECT_NE(pdf.find(name), std::string::npos);
        EXPECT_NE(pdf.find(T(language, "NEBEZPEČÍ", "DANGER")), std::string::npos);
        EXPECT_NE(pdf.find(product.h[0]), std::string::npos);
        // Exposure limits are looked for only in the safety data sheet, and products without
        // limits have no first entry to read.
        if (msds && !product.limits.empty()) {
          EXPECT_NE(pdf.find(product.limits[0][3]), std::string::npos);
        }
      }
      TPreview d(Services(2000001), language, "");
      d.CreateDataDataSheetPreview(DataSheetDocument(product, language), "datasheet.xlsx");
      ASSERT_FALSE(d.RunFailed);
      ASSERT_EQ(d.OutputWorkbook().sheetCount(), 1);
      const workbook::Sheet& sheet = d.OutputWorkbook().sheet(1);
      EXPECT_EQ(sheet.text(1, 1), name);
      // The title raises its first letter and the file name replaces invalid characters, so the
      // two agree only while the sheet name starts with a capital and no product name holds such a
      // character. A new fixture product has to keep to this.
      EXPECT_EQ(d.Title, d.OutputFileName);
      EXPECT_EQ(d.OutputFileName, ReplaceInvalidFileChars(sheet.name() + " " + name, '_'));
      const std::string pdf = PdfText(d, std::string("datasheet_") + language + "_" + product.id);
      EXPECT_NE(pdf.find(name), std::string::npos);
    }
  }
}

}  // namespace
