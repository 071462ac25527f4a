// The questions windows ask of the store: offered languages, taken marks,
// stored views and their names, recent register files, single row values and
// the rows a list window shows, the laws of the legislation register, the
// template structure and a substance's information row.
#include <gtest/gtest.h>

#include <algorithm>

#include "records/dossier_info.h"
#include "records/editor_queries.h"
#include "records/label_template_rows.h"
#include "records/language_rows.h"
#include "records/law_rows.h"
#include "records/list_rows.h"
#include "records/recent_files.h"
#include "records/row_fields.h"
#include "records/sds_template_rules.h"
#include "records/translator_rows.h"
#include "records/user_report_rows.h"
#include "records/view_queries.h"
#include "seed_store.h"
#include "store/result_table.h"

namespace {

// Answers the questions windows ask of the store and checks the rows, their order and what a
// missing row gives. A test fills the tables it needs through Seed or Put, then calls the query
// with reg or with one table's TBasicData. GoogleTest builds a new fixture for each test, so no
// rows carry over and a test must load what it reads. Several cases pass names containing quotes
// and a condition, which must be compared as plain text and find nothing.
class WindowQueries : public SeedStore {};

TEST_F(WindowQueries, LanguagesByTheirFlagInTableOrder) {
  Seed(ldLang, "languages");
  EXPECT_EQ(ProgramLanguageCodes(reg), (std::vector<std::string>{"CZ", "SK", "EN"}));
  // The new rows join the seeded ones instead of replacing them, which the count of three program
  // languages further down relies on.
  Put(ldLang, R"([{"id":4,"data":{"n":"DE","t":"Deutsch","tolva":"0","pdf":true}},
                  {"id":5,"data":{"n":"PL","t":"Polski","pdf":1}}])");
  std::vector<std::string> pdf;
  // The flag counts as set both as true (DE) and as the number 1 (PL).
  for (const TLanguageOffer& l : OfferedLanguageRows(reg, "pdf")) pdf.push_back(l.code + "/" + l.name);
  EXPECT_EQ(pdf, (std::vector<std::string>{"DE/Deutsch", "PL/Polski"}));
  // DE has the tolva flag as "0" and PL lacks it, so neither joins the three seeded languages.
  EXPECT_EQ(ProgramLanguageCodes(reg).size(), 3u);
  // A flag that is no field name asks nothing.
  EXPECT_TRUE(OfferedLanguageRows(reg, "tolva) or (1=1").empty());
}

TEST_F(WindowQueries, TakenMarksOfSharedAndOwnRows) {
  Put(ldSVHC, R"([{"id":1,"data":{"mark":"A"}},{"id":2,"data":{"mark":"B"}},{"id":3,"data":{"mark":"long"}},
                  {"id":2000001,"data":{"mark":"a"}},{"id":2000002,"data":{"mark":"7"}}])");
  // True asks for the marks of the shared rows, here ids 1 to 3, and false for those of the own
  // rows from 2000001 on. "long" is left out because a mark is one character, and "A" and "a" are
  // different marks.
  EXPECT_EQ(TakenMarks(*reg.GetObject(ldSVHC), true), (std::set<char>{'A', 'B'}));
  EXPECT_EQ(TakenMarks(*reg.GetObject(ldSVHC), false), (std::set<char>{'a', '7'}));
}

TEST_F(WindowQueries, ViewNamesAreBoundAndTheOwnViewIsNoClash) {
  Put(ldView, R"([{"id":1,"data":{"n":"Mine","cols":"[[1,100]]"}},{"id":2,"data":{"n":"It's 'quoted'"}}])");
  TBasicData& views = *reg.GetObject(ldView);
  struct Case {
    const char* name;
    std::int64_t own;
    bool taken;
  } cases[] = {{"Mine", -1, true}, {"Mine", 1, false}, {"Mine", 2, true}, {"It's 'quoted'", -1, true},
               {"x' or '1'='1", -1, false}, {"mine", -1, false}};
  // The own id takes that row out of the comparison: "Mine" is free for view 1, which bears the
  // name itself, and taken for view 2. With -1 no row is taken out. Case matters, so "mine" is
  // free.
  for (const Case& c : cases) EXPECT_EQ(ViewNameTaken(views, c.name, c.own), c.taken) << c.name << " " << c.own;
  EXPECT_EQ(StoredViewColumns(views, 1), "[[1,100]]");
  // View 2 exists without stored columns and view 9 does not exist; both give no value, so
  // ViewExists is what tells them apart.
  EXPECT_FALSE(StoredViewColumns(views, 2).has_value());
  EXPECT_FALSE(StoredViewColumns(views, 9).has_value());
  EXPECT_TRUE(ViewExists(views, 2));
  EXPECT_FALSE(ViewExists(views, 9));
}

TEST_F(WindowQueries, RecentFilesKeepTheNewestPerCustomer) {
  // Putting an empty list still adds the table, which must be there before recent files can be
  // written to it.
  Put(ldLocalIni, "[]");
  Put(ldFiles, R"([{"id":7,"data":{"filename":"Sklad Praha","name":"ldtable3","no":"12"}}])");
  Put(ldCompany, R"([{"id":12,"data":{"n":"Acme","p":"Brno"}}])");
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(AddRecentFileRow(reg, "demo", 12, "ldtable" + std::to_string(i), 3));
  // The limit of 3 counts per customer, so this row pushes out none of the demo rows and the list
  // holds four.
  EXPECT_TRUE(AddRecentFileRow(reg, "other", 5, "ldtable9", 3));
  std::vector<std::string> names;
  for (const TRecentFileRow& r : RecentFileRows(reg)) {
    names.push_back(r.customer + ":" + r.tableName);
    if (r.customer == "demo") {
      EXPECT_EQ(r.companyId, 12);
    }
  }
  // Newest first; the demo customer's oldest went when the fourth came.
  EXPECT_EQ(names, (std::vector<std::string>{"other:ldtable9", "demo:ldtable3", "demo:ldtable2", "demo:ldtable1"}));
  const auto file = RegisterFileByName(reg, "ldtable3");
  // Stops the test here if the file is missing, since the lines below dereference the result.
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->id, 7);
  EXPECT_EQ(file->filename, "Sklad Praha");
  // This file row has no company field, so its no, stored as the text "12", serves as the company
  // id.
  EXPECT_EQ(file->companyId, 12);
  EXPECT_EQ(RegisterFileById(reg, 7)->name, "ldtable3");
  // ldtable1 is among the recent files but not in the file table, and the file table is what
  // counts here.
  EXPECT_FALSE(RegisterFileByName(reg, "ldtable1").has_value());
  EXPECT_FALSE(RegisterFileById(reg, 8).has_value());
  EXPECT_EQ(CompanyNameOf(reg, 12)->place, "Brno");
  EXPECT_FALSE(CompanyNameOf(reg, 13).has_value());
  // The front row is the newest, that of the other customer, so the three demo rows remain.
  DeleteRecentFileRow(reg, RecentFileRows(reg).front().rowId);
  EXPECT_EQ(RecentFileRows(reg).size(), 3u);
}

TEST_F(WindowQueries, AFileRowNamesItsCompanyNotItsNumber) {
  // The service's rows number the file in "no" and name the owner in "company".
  Put(ldFiles, R"([{"id":2000001,"data":{"filename":"Sklad","name":"t2000001","no":1,"company":2000001}}])");
  // When a row has both fields, company wins; taking no would give 1.
  EXPECT_EQ(RegisterFileByName(reg, "t2000001")->companyId, 2000001);
  EXPECT_EQ(RegisterFileById(reg, 2000001)->companyId, 2000001);
}

TEST_F(WindowQueries, SingleValuesOfRows) {
  Put(ldInfo, R"([{"id":1,"data":{"n":"web","app":"https://example.org/"}},{"id":2,"data":{"n":"none","app":null}},
                  {"id":3,"data":{"name":"Color1","v":"{}"}}])");
  EXPECT_EQ(InfoRowField(reg, "n", "web", "app"), "https://example.org/");
  // A JSON null gives no value, the same as a row that is not found.
  EXPECT_FALSE(InfoRowField(reg, "n", "none", "app").has_value());
  EXPECT_FALSE(InfoRowField(reg, "n", "web' or 'a'='a", "app").has_value());
  // The caller names the field to search by: this row is found by name, the ones above by n.
  EXPECT_EQ(InfoRowField(reg, "name", "Color1", "v"), "{}");
  Put(ldClass, R"([{"id":1,"data":{"o":1}},{"id":2,"data":{"o":" 0 "}},{"id":3,"data":{"o":"x"}},{"id":4,"data":{}}])");
  TBasicData& classes = *reg.GetObject(ldClass);
  EXPECT_EQ(RowIntegerField(classes, 1, "o"), 1);
  // Spaces around the number are ignored, so " 0 " is a real 0. Text that is no number, a missing
  // field and a missing row all give no value, which keeps them distinct from 0.
  EXPECT_EQ(RowIntegerField(classes, 2, "o"), 0);
  EXPECT_FALSE(RowIntegerField(classes, 3, "o").has_value());
  EXPECT_FALSE(RowIntegerField(classes, 4, "o").has_value());
  EXPECT_FALSE(RowIntegerField(classes, 5, "o").has_value());
  // Row 4 has no fields at all and still exists, so a missing field must not be taken for a
  // missing row.
  EXPECT_TRUE(RowExists(classes, 4));
  EXPECT_FALSE(RowExists(classes, 5));
  // The stored text as it is; a missing row gives nothing.
  EXPECT_EQ(RowFieldByID(classes, 1, "o"), "1");
  EXPECT_EQ(RowFieldByID(classes, 2, "o"), " 0 ");
  EXPECT_FALSE(RowFieldByID(classes, 5, "o").has_value());
  EXPECT_EQ(AllRowIds(classes), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

TEST_F(WindowQueries, ListRowsKeepTheFixedFilter) {
  Put(ldProducer, R"([{"id":1,"data":{"vyrobce":"A","stat":"CZ"}},{"id":2,"data":{"vyrobce":"B","stat":"SK"}}])");
  TBasicData& producers = *reg.GetObject(ldProducer);
  TColumnInfo first;
  first.FieldName = "vyrobce";
  // FilterFields and FilterValues pair up by position: here stat must equal "SK", although stat is
  // not among the columns asked for below.
  first.FilterFields = {"stat"};
  first.FilterValues = {"SK"};
  producers.SetColumnsInfo({first});
  auto rows = ListRows(producers, {"vyrobce"}, 0);
  ASSERT_NE(rows, nullptr);
  ASSERT_EQ(rows->RowCount(), 1);
  // Result rows count from 1 and columns from 0, so this is the first field of the first row.
  EXPECT_EQ(rows->GetU(1, 0), "B");
  // The filter lives in the table's column info, not in the query, so clearing it brings back both
  // producers.
  producers.SetColumnsInfo({});
  EXPECT_EQ(ListRows(producers, {"vyrobce"}, 0)->RowCount(), 2);
}

TEST_F(WindowQueries, LawRowsByIdDesignationAddressAndFilter) {
  Put(ldLegislativa, R"([{"id":1,"data":{"lid":"350/2011","nazev":"Chemicals act","valid":1,"typ":1,"part":"[1,2]"}},
                         {"id":2,"data":{"lid":"","nazev":"Agency page","url":"https://example.org/a","typ":2}},
                         {"id":3,"data":{"lid":"O'Neil","nazev":"Quoted","valid":"0","typ":1,"part":"[]"}}])");
  const TLInfo law = ReadLawRecord(reg, 1);
  EXPECT_TRUE(law.found);
  EXPECT_TRUE(law.valid);
  EXPECT_FALSE(law.web);
  // For a law the address is its row id as text, here "1"; for a web page, row 2, it is the stored
  // url.
  EXPECT_EQ(law.designation + "|" + law.name + "|" + law.address, "350/2011|Chemicals act|1");
  const TLInfo page = ReadLawRecord(reg, 2);
  EXPECT_TRUE(page.web);
  EXPECT_EQ(page.address, "https://example.org/a");
  EXPECT_FALSE(ReadLawRecord(reg, 3).valid);
  EXPECT_FALSE(ReadLawRecord(reg, 9).found);
  // The apostrophe belongs to the designation and must be matched, not end the search text.
  EXPECT_EQ(FindLawIDByLid(reg, "O'Neil"), "3");
  EXPECT_EQ(FindLawIDByLid(reg, "x' or '1'='1"), "");
  // Row 2 has an empty designation, but an empty search text must not find it.
  EXPECT_EQ(FindLawIDByLid(reg, ""), "");
  EXPECT_EQ(LawLidOfId(reg, "1"), "350/2011");
  // The whole text has to be a number; the leading 1 of "1x" is not enough to find law 1.
  EXPECT_FALSE(LawLidOfId(reg, "1x").has_value());
  EXPECT_EQ(LawNameOfUrl(reg, "https://example.org/a"), "Agency page");
  EXPECT_FALSE(LawNameOfUrl(reg, "https://example.org/b").has_value());
  struct Case {
    std::vector<std::int64_t> types, parts, hidden;
  } cases[] = {{{}, {}, {}}, {{1}, {}, {2}}, {{}, {2}, {2, 3}}, {{1}, {3}, {1, 2, 3}}, {{1, 2}, {1}, {2, 3}}};
  // An empty list tests nothing; otherwise a row is hidden unless its type is listed and it shares
  // a part. With types {1} and parts {3}, row 1 fails because its parts are 1 and 2, row 2 because
  // its type is 2, and row 3 because it has no parts. With types {1, 2} and parts {1}, row 1 alone
  // stays visible.
  for (const Case& c : cases)
    EXPECT_EQ(LawRowsHiddenBy(reg, c.types, c.parts), c.hidden) << c.types.size() << " " << c.parts.size();
  // Numbers written as text are converted, and text that is no number is skipped rather than read
  // as 0.
  EXPECT_EQ(FilterIDs(R"([1,"2","x",3])"), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_TRUE(FilterIDs("{}").empty());
}

TEST_F(WindowQueries, TemplateStructureRowsWithASection) {
  Put(ldMsdsTemplate, R"([{"id":1,"data":{"typ":"L","t":"Caption","shortcut":"","oddil":"1"}},
                          {"id":2,"data":{"typ":"","t":"","shortcut":"a1","oddil":"1.01"}},
                          {"id":3,"data":{"typ":"","t":"","shortcut":"none","oddil":""}},
                          {"id":4,"data":{"typ":"GB","t":"Group","shortcut":"","oddil":"2,5"}}])");
  std::vector<std::string> rows;
  std::vector<double> sections;
  // Rows 1 and 2 are expected. Row 3 has an empty oddil, and row 4, a GB row with "2,5", is left
  // out as well.
  for (const TSdsStructureRow& r : SdsStructureRows(reg)) {
    rows.push_back(std::to_string(r.id) + r.typ + ":" + r.shortcut);
    sections.push_back(r.section);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1L:", "2:a1"}));
  // Exact comparison works because reading "1.01" and the literal 1.01 both give the nearest
  // double.
  EXPECT_EQ(sections, (std::vector<double>{1, 1.01}));
}

TEST_F(WindowQueries, SubstanceInformationRow) {
  Put(ldECCSInfo, R"([{"id":40,"data":{"eccsid":7,"du":"CD"}},{"id":41,"data":{"eccsid":8}}])");
  // The search goes by eccsid, not by row id: 7 finds row 40.
  const auto info = SubstanceInfoRowOf(reg, 7);
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->id, 40);
  EXPECT_EQ(info->kinds, "CD");
  // A row without du gives empty kinds, while a substance without a row gives no value at all.
  EXPECT_EQ(SubstanceInfoRowOf(reg, 8)->kinds, "");
  EXPECT_FALSE(SubstanceInfoRowOf(reg, 9).has_value());
}

}  // namespace

// The fixture's unnamed namespace is closed by now, but its names stay visible to the end of this
// source file, so the tests from here on can still use it.
TEST_F(WindowQueries, SavedLabelTemplatesOfOneProduct) {
  Put(ldLabelSave, R"([{"id":1,"data":{"n":"Big","prod_id":"P1","t":"msds"}},
                       {"id":2,"data":{"n":"Small","prod_id":"P1","t":"msds"}},
                       {"id":3,"data":{"n":"Other table","prod_id":"P1","t":"t2000001"}},
                       {"id":4,"data":{"n":"Small","prod_id":"P2","t":"msds"}}])");
  std::vector<std::string> shown;
  // Product and table must both match: row 3 differs in t and row 4 in prod_id.
  for (const TSavedLabelTemplate& t : SavedLabelTemplates(reg, "P1", "msds"))
    shown.push_back(std::to_string(t.id) + "=" + t.name);
  EXPECT_EQ(shown, (std::vector<std::string>{"1=Big", "2=Small"}));
  // A name saved twice answers the newer row.
  EXPECT_EQ(SavedLabelTemplateId(reg, "Small"), 4);
  EXPECT_EQ(SavedLabelTemplateId(reg, "Big"), 1);
  EXPECT_FALSE(SavedLabelTemplateId(reg, "Big' or '1'='1").has_value());
}

TEST_F(WindowQueries, TheLabelsCompanyRow) {
  Put(ldDistributor, R"([{"id":1,"data":{"n":"Acme","dtyp":2}},{"id":2,"data":{"n":"Beta","dtyp":"x"}}])");
  const struct {
    std::int64_t id;
    const char* shown;
  } cases[] = {{1, "2 Acme"}, {2, "0 Beta"}, {3, "none"}, {0, "none"}, {-1, "none"}};
  for (const auto& c : cases) {
    const auto company = LabelCompanyOf(reg, c.id);
    // A type that is no number, "x" for Beta, reads as 0 and the company is still returned. An id
    // without a row, zero and negative ids give no company, shown here as "none".
    EXPECT_EQ(company ? std::to_string(company->type) + " " + company->name : "none", c.shown) << c.id;
  }
}

TEST_F(WindowQueries, UserReportDefinitionsAndStatementRows) {
  Put(ldReport, R"([{"id":1,"data":{"n":"Zásoby"}},{"id":2,"data":{"n":"Archiv"}},{"id":-3,"data":{"n":"Not saved"}}])");
  std::vector<std::string> names;
  // The reports come sorted by name, so id 2 stands before id 1, and the row with a negative id is
  // left out.
  for (const auto& [id, name] : SavedUserReports(reg)) names.push_back(std::to_string(id) + "=" + name);
  EXPECT_EQ(names, (std::vector<std::string>{"2=Archiv", "1=Zásoby"}));
  Put(ldGHSHP, R"([{"id":1,"data":{"typ":"GHS02","veta":"H225","t":"Highly flammable"}},
                   {"id":2,"data":{"typ":"GHS","veta":"GHS02","t":"Flame"}},
                   {"id":3,"data":{"typ":"GHS02","veta":"H226","t":"Flammable"}}])");
  std::vector<std::string> rows;
  for (const TStatementText& row : StatementRowsOfType(reg, "GHS02")) rows.push_back(row.code + "=" + row.text);
  EXPECT_EQ(rows, (std::vector<std::string>{"H225=Highly flammable", "H226=Flammable"}));
  // The type is compared whole: "GHS" finds row 2 and not the two GHS02 rows, which merely begin
  // with it.
  EXPECT_EQ(StatementRowsOfType(reg, "GHS").size(), 1u);
  EXPECT_TRUE(StatementRowsOfType(reg, "GHS' or '1'='1").empty());
  // Any table answers its rows with the fields asked for; an empty one an empty result, not null.
  Put(ldProducer, R"([{"id":1,"data":{"vyrobce":"Acme","stat":"CZ"}},{"id":2,"data":{"vyrobce":"Beta"}}])");
  // The result's columns follow the order of the fields asked for, so vyrobce is column 0 and stat
  // column 1. Beta has no stat and still counts as a row.
  const auto items = UserReportItemRows(*reg.GetObject(ldProducer), {"vyrobce", "stat"});
  ASSERT_EQ(items->RowCount(), 2);
  EXPECT_EQ(std::string(items->GetU(1, 0)) + " " + std::string(items->GetU(1, 1)), "Acme CZ");
  Put(ldCompany, "[]");
  EXPECT_EQ(UserReportItemRows(*reg.GetObject(ldCompany), {"n"})->RowCount(), 0);
}

// Control texts are the type-2 rows, a numbered message the type-4 row; the
// texts of a few keys take a key's first row; a key with a quote asks nothing more.
TEST_F(WindowQueries, TranslatorRowsByKindAndKey) {
  Put(ldTranslator, R"([
    {"id":1,"data":{"n":"btn_ok","t":"Ok","h":"Confirm","e":"","typ":"2"}},
    {"id":2,"data":{"n":"m31","t":"Drop the changes?","c":"Changed","v":"Do not ask","typ":4}},
    {"id":3,"data":{"n":"m32","t":"No message","typ":"2"}},
    {"id":4,"data":{"n":"cmb_total","t":"Totals","h":"","t2":"Total","h2":"sum","typ":"0"}},
    {"id":5,"data":{"n":"cmb_total","t":"Other","t2":"Later","typ":"0"}},
    {"id":6,"data":{"n":"edt_name","t":"Name","h":"The name","e":"Type a name","typ":" 2"}}])");
  // The type is accepted with a space in front, " 2", so row 6 belongs to the control texts too.
  const TControlTexts controls = ReadControlTexts(*reg.GetObject(ldTranslator));
  std::vector<std::string> keys;
  for (const auto& [key, text] : controls) keys.push_back(key);
  // Sorted first, so that the comparison does not depend on the order in which the container gives
  // its keys.
  std::sort(keys.begin(), keys.end());
  EXPECT_EQ(keys, (std::vector<std::string>{"btn_ok", "edt_name", "m32"}));
  EXPECT_EQ(controls.at("edt_name").h, "The name");
  EXPECT_EQ(controls.at("edt_name").e, "Type a name");

  // The number 31 leads to the key "m31".
  const auto message = ReadNumberedMessage(&reg, 31);
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(message->t + "|" + message->c + "|" + message->v, "Drop the changes?|Changed|Do not ask");
  // The key m32 exists, but as a type-2 row, so it is a control text and no message.
  EXPECT_FALSE(ReadNumberedMessage(&reg, 32).has_value());
  // A null store is allowed and gives no message.
  EXPECT_FALSE(ReadNumberedMessage(nullptr, 31).has_value());

  // Here the type does not matter: cmb_total has type 0 and btn_ok type 2. A key without a row is
  // left out of the result, hence two entries for three keys.
  const TTranslationRows rows = ReadTranslationRows(reg, {"cmb_total", "btn_ok", "missing"}, "");
  EXPECT_EQ(rows.size(), 2u);
  const TTranslationRow& total = rows.at("cmb_total");
  EXPECT_EQ(total.t + "|" + total.t2 + "|" + total.h2, "Totals|Total|sum");
  EXPECT_EQ(rows.at("btn_ok").h, "Confirm");
  EXPECT_TRUE(ReadTranslationRows(reg, {"x' or '1'='1"}, "").empty());
}
