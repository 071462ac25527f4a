// The classification wizard's protocol and product data sheet, built from a
// classification the stand-in service worked out, read back as cells and as
// PDF text.
#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "fn_classification_engine.h"
#include "foundation/dates_locale.h"
#include "foundation/tolva_exception.h"
#include "records/class_wizard_model.h"
#include "records/classification_request.h"
#include "records/seed_store.h"
#include "records/substance_overview.h"
#include "reporting/classification_data.h"
#include "reporting/preview.h"
#include "support/gui_application.h"
#include "support/temp_dir.h"
#include "workbook/workbook.h"
#include "workbook/xlsx_reader.h"

namespace json = boost::json;

namespace {

// Shared ground for the document tests: a store in English with the hazard tables filled, and
// helpers for both ends of the path. A mixture goes through the wizard model to a classification
// record, a Build function turns that record and the answers into JSON, and a preview fills a
// template with it. The result is then read back as cells and as PDF text.
class WizardDocuments : public SeedStore {
 protected:
  // The Qt application comes first, before a preview or a process is made. The hazard tables must
  // be filled before a test builds its data, as the statements' texts and the pictograms depend on
  // them.
  WizardDocuments() : SeedStore("EN") {
    testing_support::GuiApplication();
    SeedHazardTables();
  }

  // What a preview needs from the program around it. Translations, template files and logos all
  // come back as empty texts, so what a test finds in a document comes from the data or the
  // template itself.
  reporting::TReportServices Services() {
    reporting::TReportServices s;
    s.currentLanguage = "EN";
    s.translate = [](const std::string&, const std::string&) { return std::string(); };
    s.templateFile = [](const std::string&, const std::string&, const std::string&) { return std::string(); };
    s.logoFile = [](std::int64_t, bool) { return std::string(); };
    // Errors that a preview reports instead of throwing end up in shown_, where a test can check
    // that there were none. The lambda holds this, so the services must not outlive the fixture.
    s.showError = [this](ETolvaException& e) { shown_.push_back(e.Code()); };
    return s;
  }

  // The document as PDF (kept in TOLVA_REPORT_SHOTS when set) and its text.
  std::string WizardPdfText(reporting::TPreview& preview, const std::string& name) {
    const char* shots = std::getenv("TOLVA_REPORT_SHOTS");
    // An unset and an empty variable both lead to the temporary directory. The name becomes the
    // file name, so documents kept in one directory need different names.
    const std::string path = shots && *shots ? std::string(shots) + "/" + name + ".pdf" : dir_ / (name + ".pdf");
    // EXPECT and not ASSERT, because a gtest ASSERT can be used only in a function that returns
    // void.
    EXPECT_TRUE(preview.ExportToFile(path, TPreviewOutput::pfPdf));
    QProcess run;
    // The -layout option keeps the text placed as on the page, and the final dash sends it to
    // standard output instead of a file.
    run.start("pdftotext", {"-layout", QString::fromStdString(path), "-"});
    // Waits up to a minute. If pdftotext cannot be started, the output is empty and the searches
    // for expected texts fail.
    run.waitForFinished(60000);
    return run.readAllStandardOutput().toStdString();
  }

  // Puts the cells of all sheets into one text with a bar after each, sheets counted from 1. A
  // search for "|a|b|" thus checks that two cells follow each other, and an empty cell between
  // them shows as two bars.
  static std::string WizardSheetText(const workbook::Workbook& book) {
    std::string text;
    for (int s = 1; s <= book.sheetCount(); ++s)
      book.sheet(s).forEachCell([&](int, int, const workbook::CellValue& value, workbook::StyleId) {
        text += value.toText() + "|";
      });
    return text;
  }

  // An answer as the wizard keeps it: a name, a value as text and the page it was given on. The
  // page must be right, because FindAnswerValue looks at the page and the name together.
  static TWizardResult Given(const std::string& name, const std::string& value, int page) {
    TWizardResult a;
    InitWizardResult(a, name, value, page);
    return a;
  }

  // The components classified by the service as the wizard asks it: the page-1 answers of the mixture's
  // state and points as the user gives them, in English.
  TClassificationRecord ClassifiedByTheService(const std::vector<std::pair<int, double>>& parts,
                                               const TWizardResults& pageOne) {
    TItemInfoRecords components;
    // The lower and the upper limit are the same, so each component has an exact concentration and
    // not a range.
    for (auto [id, percent] : parts)
      components.push_back(TItemInfoRecord{.ID = id, .ClassKind = -1, .Lower = percent, .Upper = percent});
    TClassWizardModel wizard(BuildWizardFilter(reg, "{}", components), pageOne, components, {});
    // Set before the request is made, so the language is in place when the wizard asks its
    // question.
    wizard.Classification().Lang = "EN";
    // The tag ties the answer to this request and must be handed back unchanged to ApplyAnswer.
    const auto request = wizard.StartRequest(reg);
    // Calls the classification engine directly, without a network. The request and the answer
    // still pass through JSON text, so both are written and parsed as they would be between two
    // programs.
    const json::object answer = ClassifyMixture(json::parse(request.body).as_object(), ClassificationSeedTables());
    EXPECT_EQ(wizard.ApplyAnswer(request.tag, true, json::serialize(answer)), TWizardAnswerState::Applied);
    return wizard.Classification();
  }

  // Ethanol 40 %, acetone 30 %, methanol 6 %, a liquid of flash point 5 °C and boiling point 60 °C.
  TClassificationRecord SolventBlend() {
    // The parts add up to 76 % and the rest stays undeclared. Tests refer to the classes this
    // blend gets by their codes, so a change of the percentages or the points can change which
    // codes exist and how many classes there are.
    return ClassifiedByTheService({{1, 40.0}, {2, 30.0}, {3, 6.0}},
                                  {Given(kWizardState, "2", 1), Given(kWizardFlashPoint, "5", 1),
                                   Given(kWizardBoilingPoint, "60", 1)});
  }

  // The wizard's question rows in English, each as JSON text, which is what the Build functions
  // take to print questions with their answers. If the file cannot be read, the text is empty and
  // json::parse throws, so the test fails here and not later on a missing question.
  static std::vector<std::string> SeedRowsEN() {
    std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice/seed/tolva/classwizard.json");
    std::stringstream text;
    text << in.rdbuf();
    const json::value file = json::parse(text.str());
    std::vector<std::string> rows;
    for (const auto& r : file.as_array())
      if (r.at("lang") == "EN") rows.push_back(json::serialize(r.at("data")));
    return rows;
  }

  testing_support::TempDir dir_;
  // Codes of the errors shown by previews during the test, filled by the showError callback in
  // Services.
  std::vector<int> shown_;
};

// The level is a pair: which question was reached, counted from 0, and the index of the answer in
// that question's list. For q the last number of the value is the index and its position is the
// level, so [0,0,1] is answer 1 of the third question, "n". For qatox a value of two numbers stays
// at the first question: [0,1] gives {0, 0}.
TEST_F(WizardDocuments, AnswerLevelsAndTheirTexts) {
  const std::string row = R"({"n":"q","t":"Question","v":["a","b","c"],"t1":"Second","v1":["x","y"],)"
                          R"("t2":"Third","v2":["m","n"]})";
  struct Case {
    const char* name;
    const char* value;
    std::pair<int, int> level;
    const char* pair;
  } cases[] = {
      {"q", "[2]", {0, 2}, R"("q":["Question","c"])"},
      {"q", "[2,1]", {1, 1}, R"("q":["Second","y"])"},
      {"q", "[0,0,1]", {2, 1}, R"("q":["Third","n"])"},
      {"qatox", "[2,0,1]", {2, 1}, R"("qatox":["Third","n"])"},
      {"qatox", "[0,1]", {0, 0}, R"("qatox":["Question","a"])"},
      {"q", "[7]", {0, 7}, R"("q":["Question",""])"},
      {"q", "[\"x\"]", {0, -1}, R"("q":["Question",""])"},
      {"q", "[1e300]", {0, -1}, R"("q":["Question",""])"},
      {"q", "", {0, -1}, R"("q":["Question",""])"},
  };
  // An index past the list, such as 7, is kept in the level but has no answer text. Text, a number
  // too large for an index and an empty value all give -1, again without an answer text.
  for (const auto& c : cases) {
    EXPECT_EQ(AnswerLevel(c.name, c.value), c.level) << c.name << " " << c.value;
    std::string named = row;
    // Puts the case's name in place of the quoted q, three characters with its quotes. The row's
    // name is also the key of the resulting pair, so it has to match.
    named.replace(named.find("\"q\""), 3, std::string("\"") + c.name + "\"");
    EXPECT_EQ(WizardAnswerPair(named, c.value), c.pair) << c.name << " " << c.value;
  }
  // A row that is not JSON gives an empty text and no exception, and JSONMemberText below does the
  // same for a broken object.
  EXPECT_EQ(WizardAnswerPair("not json", "[0]"), "");
  EXPECT_EQ(JSONMemberText(R"({"lng":"EN"})", "lng"), "EN");
  EXPECT_EQ(JSONMemberText("{", "lng"), "");
  TWizardResults answers{Given("msdsproducer", "5", 8)};
  // The last argument is the value returned when no answer matches.
  EXPECT_EQ(FindAnswerValue(answers, 8, "msdsproducer", "0"), "5");
  EXPECT_EQ(FindAnswerValue(answers, 7, "msdsproducer", "0"), "0") << "page and name both count";
}

TEST_F(WizardDocuments, ProtocolOfAcceptedAndRejectedClasses) {
  TClassificationRecord job = SolventBlend();
  // The counts below build on these five classes: two are accepted by the answers, which leaves
  // three for the rejected list.
  ASSERT_EQ(job.Classifications.size(), 5u);
  ASSERT_EQ(job.Items.size(), 3u);
  EXPECT_EQ(job.Items[1].text, "acetone") << "the service names the register's substances";
  // The answer for a class is named by its code and repeats the code inside. A valid of 1 accepts
  // the class and 0 turns it down, and the three lists name the P statements chosen for it.
  TWizardResults answers{
      Given("21", R"({"class":21,"valid":1,"pdur":["P210","P233"],"pdop":[],"post":[]})", 6),
      Given("53", R"({"class":53,"valid":1,"pdur":["P270"],"pdop":[],"post":[]})", 5),
      Given("67", R"({"class":67,"valid":0,"pdur":["P264"],"pdop":[],"post":[]})", 5),
      Given("euh", R"(["EUH066","EUH999"])", 7),
      Given("aquatic", "[1]", 2),
      Given("qasptox", "[1]", 3),
      Given("qozon", "[0]", 4),
  };
  const json::object product{{"nazev_prod", "Solvent blend S-40"}};
  const json::object d = BuildClassProtocolData(reg, job, answers, product, true, "EN", SeedRowsEN());

  EXPECT_EQ(d.at("k_viskozita"), "1");
  // Without an answer about the producer the field holds the text "0".
  EXPECT_EQ(d.at("producer_id"), "0");
  EXPECT_EQ(d.at("slozeni"), "ethanol, acetone, methanol");
  // The CAS, EC and index numbers share one cell, separated by line break tags.
  EXPECT_EQ(d.at("items_list").as_array()[0].as_array()[2], "64-17-5<br>200-578-6<br>603-002-00-5");
  const auto& accepted = d.at("class_list").as_array();
  ASSERT_EQ(accepted.size(), 2u);
  // Calling rfind with position 0 tests how the text begins, as the cell goes on after the hazard
  // code.
  EXPECT_EQ(std::string(accepted[0].as_array()[0].as_string()).rfind("Flam. Liq. 2, H225 ", 0), 0u);
  EXPECT_EQ(accepted[0].as_array()[1], "H225 Highly flammable liquid and vapour.");
  EXPECT_EQ(accepted[0].as_array()[2], "FP 5.00 °C, BP 60.00 °C") << "the reason";
  EXPECT_EQ(accepted[0].as_array()[3], "from physical data");
  EXPECT_EQ(accepted[1].as_array()[3], "calculation");
  const auto& rejected = d.at("rclass_list").as_array();
  ASSERT_EQ(rejected.size(), 3u) << "Eye Irrit. 2 turned down, STOT SE 2 and 3 never answered";
  for (const auto& r : rejected) EXPECT_EQ(r.as_array()[3], "") << "no type for a class not taken";
  // The list is searched as one serialized text. The space after a code makes sure that its
  // sentence follows it.
  const std::string pdur = json::serialize(d.at("pdur_list"));
  EXPECT_NE(pdur.find("P210 "), std::string::npos);
  EXPECT_NE(pdur.find("P270 "), std::string::npos);
  EXPECT_EQ(pdur.find("P264"), std::string::npos) << "a rejected class's statements stay out";
  ASSERT_EQ(d.at("euh_list").as_array().size(), 1u) << "a code the service never offered is not listed";
  EXPECT_EQ(std::string(d.at("euh_list").as_array()[0].as_string()).rfind("EUH066 ", 0), 0u);
  const std::string h = json::serialize(d.at("h_list"));
  EXPECT_NE(h.find("H225 "), std::string::npos);
  EXPECT_NE(h.find("H302 "), std::string::npos);
  // H319 belongs to the eye irritation class that was turned down, so it must be missing although
  // the service offered it.
  EXPECT_EQ(h.find("H319"), std::string::npos);
  EXPECT_EQ(d.at("signalword"), "DANGER");
  const std::string pictograms = json::serialize(d.at("ghsimage"));
  EXPECT_NE(pictograms.find("GHS02"), std::string::npos);
  EXPECT_NE(pictograms.find("GHS07"), std::string::npos);
  EXPECT_EQ(d.at("wizard").at("aquatic"),
            json::parse(R"(["The mixture contains substances hazardous to the aquatic environment. Are test results on the toxicity of the mixture as a whole available?","Yes, the mixture needs no classification"])"));
  EXPECT_EQ(d.at("fcount"), 1);
  EXPECT_EQ(d.at("zcount"), 1);
  EXPECT_EQ(d.at("ecount"), 0) << "qozon is not counted";
  // This call switches the flag off and passes no question rows, and the result then has no
  // fcount.
  EXPECT_FALSE(BuildClassProtocolData(reg, job, answers, product, false, "EN", {}).contains("fcount"));
  EXPECT_EQ(BuildClassProtocolData(reg, job, {}, product, false, "EN", {}).at("k_viskozita"), "2");

  // Each field under its own label, each column under its own heading, in both languages' templates.
  const std::string date = std::string(d.at("datumvytvoreni").as_string());
  // Spreadsheets store a date as the number of days since 30 December 1899, so the cell's text is
  // that number and not a written date.
  const std::string serial = std::to_string(QDate(1899, 12, 30).daysTo(QDate::currentDate()));  // a date cell
  // Taken from the service's own display text, so the test does not have to repeat how
  // concentrations are written.
  const std::string first = job.Items[0].hmotnostdisplay;
  // The data stays English in both passes and the language chooses the template. That is why
  // DANGER is expected under the Czech label as well.
  for (const auto& [language, signal, dateLabel, nameHead] :
       {std::tuple{"EN", "Signal word:", "Date:", "Name"}, std::tuple{"CZ", "Signální slovo:", "Datum:", "Název"}}) {
    SCOPED_TRACE(language);
    reporting::TPreview p(Services(), language, "");
    p.CreateClassificationPreview(d, "classprotocol.xlsx");
    // Stops before the output workbook is read, since after a failed run its cells would prove
    // nothing.
    ASSERT_FALSE(p.RunFailed);
    const std::string cells = WizardSheetText(p.OutputWorkbook());
    EXPECT_NE(cells.find(std::string(signal) + "|DANGER|"), std::string::npos) << cells;
    EXPECT_NE(cells.find(std::string(dateLabel) + "|" + serial + "|"), std::string::npos) << cells;
    EXPECT_NE(cells.find(std::string(nameHead) + "|"), std::string::npos);
    EXPECT_NE(cells.find("|ethanol|" + first + "|64-17-5"), std::string::npos) << "name, concentration, identifiers";
    EXPECT_NE(cells.find("|FP 5.00 °C, BP 60.00 °C|from physical data|"), std::string::npos) << "reason, then method";
    EXPECT_NE(cells.find("Solvent blend S-40"), std::string::npos);
    EXPECT_NE(cells.find("Flam. Liq. 2"), std::string::npos);
    const std::string pdf = WizardPdfText(p, std::string("classprotocol_wizard_") + language);
    EXPECT_NE(pdf.find("Solvent blend S-40"), std::string::npos);
    EXPECT_NE(pdf.find("DANGER"), std::string::npos);
    // In the PDF the date is looked for as written text, while the cells above hold its day
    // number.
    EXPECT_NE(pdf.find(date), std::string::npos);
    EXPECT_NE(pdf.find("H225"), std::string::npos);
    EXPECT_NE(pdf.find("EUH066"), std::string::npos);
  }
  EXPECT_TRUE(shown_.empty());
}

// The lists hold what is above 10 %, above 1 up to 10 %, above 0.1 up to 1 %, and the rest. A
// value on a bound goes to the lower list, so 10, 1 and 0.1 are all tried. Within a list the
// components keep their given order: dye with 0.15 stays before salt with 1.0.
TEST_F(WizardDocuments, DataSheetSortsComponentsByConcentration) {
  TClassificationRecord job;
  for (auto [name, percent] : {std::pair{"water", 50.0}, std::pair{"ethanol", 10.0}, std::pair{"dye", 0.15},
                               std::pair{"perfume", 0.1}, std::pair{"salt", 1.0}}) {
    // The identifier and the CAS number are the same for all five, so the name alone tells the
    // rows apart.
    TItemInfoRecord item{.ID = 1, .ClassKind = 1, .Lower = percent, .Upper = percent};
    item.Names[0] = name;
    item.CAS = "64-17-5";
    job.Components.push_back(item);
  }
  const TWizardResults answers{Given("msdsname", "Cleaner C-1", 8)};
  const json::object d = BuildDataSheetData(reg, job, answers, "EN");
  EXPECT_EQ(d.at("nazev_prod"), "Cleaner C-1");
  // Collects the first column, the name, of each row in the given list.
  auto names = [&](const char* list) {
    std::vector<std::string> out;
    for (const auto& r : d.at(list).as_array()) out.emplace_back(r.as_array()[0].as_string());
    return out;
  };
  EXPECT_EQ(names("items_list1"), std::vector<std::string>{"water"});
  EXPECT_EQ(names("items_list2"), std::vector<std::string>{"ethanol"}) << "10 falls into the lower list";
  EXPECT_EQ(names("items_list3"), (std::vector<std::string>{"dye", "salt"})) << "so does 1";
  EXPECT_EQ(names("items_list4"), std::vector<std::string>{"perfume"});
  EXPECT_EQ(d.at("items_list3").as_array()[0].as_array()[3], "0.15") << "a decimal point, whatever the screen's";

  for (const std::string language : {"EN", "CZ"}) {
    SCOPED_TRACE(language);
    reporting::TPreview p(Services(), language, "");
    p.CreateDataDataSheetPreview(d, "datasheet.xlsx");
    // The cells and the PDF mean something only after a completed run, so a failed one ends the
    // test.
    ASSERT_FALSE(p.RunFailed);
    const std::string cells = WizardSheetText(p.OutputWorkbook());
    EXPECT_NE(cells.find("|" + std::to_string(QDate(1899, 12, 30).daysTo(QDate::currentDate())) + "|"),
              std::string::npos)
        << "the date under its label: " << cells;
    EXPECT_NE(cells.find("|dye|64-17-5||0.15|"), std::string::npos) << "name, CAS, INCI, concentration";
    const std::string pdf = WizardPdfText(p, "datasheet_wizard_" + language);
    EXPECT_NE(pdf.find("Cleaner C-1"), std::string::npos);
    EXPECT_NE(pdf.find("ethanol"), std::string::npos);
  }
}

TEST_F(WizardDocuments, SafetyDataSheetFields) {
  // The value may be an array or a text that holds one, as the last two rows show. No values give
  // 0. The other values in the list matter too: 1 and 2 give 1, but with 3 among them the result
  // is 0.
  struct LzvCase {
    const char* lzv;
    int flag;
  } lzvCases[] = {{"[]", 0}, {R"(["5"])", 1}, {R"(["1","3","2"])", 0}, {R"(["2","x","2"])", 1},
                  {R"(["1","2"])", 1}, {R"("")", 0}, {R"("[\"2\"]")", 1}};
  for (const auto& c : lzvCases) EXPECT_EQ(MsdsLzvFlag(json::parse(c.lzv)), c.flag) << c.lzv;
  // Types 1, 2 and 3 map to themselves, 5 and 6 join 3, and the other tried values, 7 and 0, give
  // 4.
  for (const auto& [typ, def41] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 3}, std::pair{5, 3},
                                   std::pair{6, 3}, std::pair{7, 4}, std::pair{0, 4}})
    EXPECT_EQ(MsdsDef41(typ), def41) << typ;

  // The two tables must be filled before BuildMsdsData runs, because the TIS list and the card
  // category are worked out from them.
  Seed(ldTIS, "tis");
  Seed(ldCard, "card");
  TClassificationRecord job = SolventBlend();
  TWizardResults answers{Given("msdsname", "Solvent blend S-40", 8), Given("msdsrev", "2.1", 8),
                         Given("21", R"({"class":21,"valid":1,"pdur":["P210"],"pdop":[],"post":[]})", 6),
                         Given("msdstis", "[1,2) or 1=1--]", 8),
                         Given("msdsdate", R"(["3.2.2026","15.11.2026"])", 8)};
  // A substance of 0 marks a mixture, and lzv is the array form tried in the table above.
  json::object product{{"nazev_prod", "Solvent blend S-40"}, {"substance", 0}, {"lzv", json::array{"2"}}};
  json::object d = BuildMsdsData(reg, job, answers, product, "EN", SeedRowsEN());
  EXPECT_EQ(d.at("msdsname"), "Solvent blend S-40");
  EXPECT_EQ(d.at("msdsrev"), "2.1");
  EXPECT_EQ(d.at("supplier_id"), "0");
  EXPECT_EQ(d.at("substance"), json::object()) << "a mixture";
  EXPECT_EQ(d.at("lzv"), 1);
  // None of the answers names a template, so the field is an empty object, which still lets a
  // reader call at on the document.
  EXPECT_EQ(d.at("template"), json::object()) << "no template chosen";
  EXPECT_EQ(d.at("adrimage"), json::array()) << "no transport data, no environment mark";
  // The answer splits at the comma into 1 and a piece that is no number. The first is looked up
  // and the second dropped, so one row is left.
  ASSERT_EQ(d.at("tis_list").as_array().size(), 1u) << "only the identifier that reads as one";
  EXPECT_NE(std::string(d.at("tis_list").as_array()[0].as_string()).find("Toxikologické"), std::string::npos);
  // This list reaches further than the accepted classes: the answers accept class 21 alone, yet
  // codes such as H319 and H336 have to be listed.
  const std::string h16 = json::serialize(d.at("h16_list"));
  for (const char* h : {"H225", "H319", "H336", "H301", "H371"}) EXPECT_NE(h16.find(h), std::string::npos) << h;
  EXPECT_EQ(d.at("dpstatus"), "1") << "no component has PNEC or DNEL values";
  EXPECT_EQ(d.at("pneccount"), 0);
  EXPECT_TRUE(d.contains("class_list")) << "the protocol's fields come first";
  // The screen's dates (the suite's Czech format) written as the English document writes dates.
  EXPECT_EQ(d.at("msdsdate"), json::value(FormatDateLang("EN", QDate(2026, 2, 3))));
  // The answer holds two dates: the first, 3 February, becomes msdsdate and the second, 15
  // November, becomes issuedate. Both are read as day, month, year.
  EXPECT_EQ(d.at("issuedate"), json::value(FormatDateLang("EN", QDate(2026, 11, 15))));
  EXPECT_EQ(d.at("msdstyp"), 1) << "a flammable liquid is no safety-card category";
  EXPECT_EQ(d.at("def41"), 1);
  EXPECT_EQ(d.at("study11_list"), json::array()) << "no component's dossier holds classes";

  // An accepted class with a toxic statement of the card's second list.
  TClassification toxic;
  // The code only has to differ from those the service gave and match the answer added below, as
  // the answer is what makes the class an accepted one.
  toxic.code = 900;
  toxic.ctext = "Acute Tox. 3";
  toxic.h.push_back(THPSentence{.n = "H301", .t = "Toxic if swallowed."});
  // Works on a copy, because job is used again further down without the toxic class.
  TClassificationRecord toxicJob = job;
  toxicJob.Classifications.push_back(toxic);
  TWizardResults withToxic = answers;
  withToxic.push_back(Given("900", R"({"class":900,"valid":1,"pdur":[],"pdop":[],"post":[]})", 5));
  const json::object t = BuildMsdsData(reg, toxicJob, withToxic, product, "EN", {});
  // The H301 statement moves the type from 1 to 3, and def41 follows by the mapping tried at the
  // start of the test.
  EXPECT_EQ(t.at("msdstyp"), 3);
  EXPECT_EQ(t.at("def41"), 3);

  // From here on the product is a single substance, and the rebuilt document is the one printed in
  // both languages below.
  product["substance"] = 1;
  d = BuildMsdsData(reg, job, answers, product, "EN", {});
  EXPECT_EQ(d.at("substance").at("c"), "64-17-5") << "the largest component, ethanol 40 %";

  for (const std::string language : {"EN", "CZ"}) {
    SCOPED_TRACE(language);
    reporting::TPreview p(Services(), language, "");
    p.CreateMSDSPreview(d, "msds.xlsx");
    ASSERT_FALSE(p.RunFailed);
    const std::string cells = WizardSheetText(p.OutputWorkbook());
    // For 3 February 2026 this is day 46056, the number under which the sheet holds the date.
    EXPECT_NE(cells.find("|" + std::to_string(QDate(1899, 12, 30).daysTo(QDate(2026, 2, 3))) + "|"), std::string::npos)
        << "the sheet's date of issue: " << cells;
    EXPECT_NE(cells.find("|2.1|"), std::string::npos) << "the revision";
    EXPECT_NE(cells.find("|DANGER|"), std::string::npos);
    const std::string pdf = WizardPdfText(p, "msds_wizard_" + language);
    EXPECT_NE(pdf.find("Solvent blend S-40"), std::string::npos);
    EXPECT_NE(pdf.find("DANGER"), std::string::npos);
    EXPECT_NE(pdf.find("H225"), std::string::npos);
  }
}

// The protocol and the safety data sheet print the label elements after the
// precedence rules: the skull takes the exclamation mark, H314 takes H318.
TEST_F(WizardDocuments, LabelElementsAfterThePrecedenceRules) {
  // The blend already brings the exclamation mark through class 53. Without that class the check
  // that GHS07 is gone would hold even if no rule removed it.
  TClassificationRecord job = SolventBlend();
  TWizardResults answers{Given("21", R"({"class":21,"valid":1,"pdur":[],"pdop":[],"post":[]})", 6),
                         Given("53", R"({"class":53,"valid":1,"pdur":[],"pdop":[],"post":[]})", 5)};
  // Three more classes, one for each side of the rules: H301 brings the skull, H314 the corrosion
  // mark, and H318 is the statement that has to give way to H314.
  for (const auto& [code, name, h, text] :
       {std::tuple{52, "Acute Tox. 3", "H301", "Toxic if swallowed."},
        std::tuple{62, "Skin Corr. 1A", "H314", "Causes severe skin burns and eye damage."},
        std::tuple{66, "Eye Dam. 1", "H318", "Causes serious eye damage."}}) {
    TClassification c;
    c.code = code;
    c.ctext = name;
    c.h.push_back(THPSentence{.n = h, .t = text});
    job.Classifications.push_back(c);
    // The code is both the answer's name and the class inside it. The two must agree for the class
    // to count as accepted.
    answers.push_back(Given(std::to_string(code),
                            R"({"class":)" + std::to_string(code) + R"(,"valid":1,"pdur":[],"pdop":[],"post":[]})", 5));
  }
  const json::object product{{"nazev_prod", "Solvent blend S-40"}, {"substance", 0}};
  // Both documents are built from the same job and answers and must pass the same checks, so
  // neither can skip the precedence rules.
  for (const auto& [document, d] :
       {std::pair{"protocol", BuildClassProtocolData(reg, job, answers, product, true, "EN", SeedRowsEN())},
        std::pair{"safety data sheet", BuildMsdsData(reg, job, answers, product, "EN", SeedRowsEN())}}) {
    SCOPED_TRACE(document);
    const std::string pictograms = json::serialize(d.at("ghsimage"));
    for (const char* kept : {"GHS02", "GHS05", "GHS06"}) EXPECT_NE(pictograms.find(kept), std::string::npos) << pictograms;
    EXPECT_EQ(pictograms.find("GHS07"), std::string::npos) << pictograms;
    const std::string hazards = json::serialize(d.at("h_list"));
    for (const char* kept : {"H225 ", "H301 ", "H314 "}) EXPECT_NE(hazards.find(kept), std::string::npos) << hazards;
    EXPECT_EQ(hazards.find("H318"), std::string::npos) << hazards;
  }
}

// Ethanol 5 % in water: the service finds no class, and the protocol and the sheet say the mixture is not
// classified instead of leaving the section blank; the sheet with exposure scenarios is made the same way.
TEST_F(WizardDocuments, NotClassifiedIsStatedInTheDocuments) {
  // The liquid state is the sole answer, with no flash point or boiling point, so nothing about
  // its physical data leads to a class.
  const TClassificationRecord job = ClassifiedByTheService({{1, 5.0}}, {Given(kWizardState, "2", 1)});
  // The rest of the test makes sense only without classes, so a change in the engine's result
  // stops it here.
  ASSERT_TRUE(job.Classifications.empty());
  const json::object product{{"nazev_prod", "Ethanol 5 %"}};
  const json::object d = BuildClassProtocolData(reg, job, {}, product, true, "EN", SeedRowsEN());
  // The list is not empty: it has one row, whose first column holds the sentence.
  ASSERT_EQ(d.at("class_list").as_array().size(), 1u);
  EXPECT_EQ(d.at("class_list").as_array()[0].as_array()[0], "The mixture is not classified as hazardous.");
  EXPECT_EQ(d.at("signalword"), "");
  EXPECT_EQ(d.at("ghsimage"), json::array());
  TWizardResults answers{Given("msdsname", "Ethanol 5 %", 8)};
  for (const auto& [file, data] :
       {std::pair{"classprotocol.xlsx", d},
        std::pair{"msds.xlsx", BuildMsdsData(reg, job, answers, product, "EN", SeedRowsEN())},
        std::pair{"msdses.xlsx", BuildMsdsScenarioData(reg, job, answers, product, "EN", SeedRowsEN())}}) {
    SCOPED_TRACE(file);
    reporting::TPreview p(Services(), "EN", "");
    // The name is wrapped in a string_view because comparing two char pointers would compare
    // addresses and not the text. Both kinds of safety data sheet go through the same preview
    // call.
    if (std::string_view(file) == "classprotocol.xlsx") p.CreateClassificationPreview(data, file);
    else p.CreateMSDSPreview(data, file);
    ASSERT_FALSE(p.RunFailed);
    // The narrow column wraps the sentence.
    const std::string pdf =
        QString::fromStdString(WizardPdfText(p, std::string("not_classified_") + file)).simplified().toStdString();
    // The call to simplified turned each run of spaces and line breaks into one space, so a
    // sentence split over several lines is found in one piece.
    EXPECT_NE(pdf.find("The mixture is not classified as hazardous."), std::string::npos) << pdf;
  }
}

// A component whose registration dossier has studies: the sheet's two study lists carry its best study
// of each kind in that kind's place (acute oral 0, eye irritation 3; fish first of the second list) and
// the component's name and identifiers in places 16 and 17; kinds it has no study of stay empty.
TEST_F(WizardDocuments, StudyRowsComeFromTheComponentsDossier) {
  // The seed entry is rebuilt as the text of a service answer, so the dossier enters through
  // DossierFromAnswer and not by filling the structures by hand.
  std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice/seed/operations/dossiers.json");
  std::stringstream text;
  text << in.rdbuf();
  std::string answer;
  const json::value dossiers = json::parse(text.str());
  for (const auto& e : dossiers.as_array())
    if (e.at("eccsid") == 1)
      answer = json::serialize(json::object{{"eccsid", 1}, {"id", e.at("id")}, {"Dossier", e.at("Dossier")},
                                            {"Study", e.at("Study")}});
  // The working table of the studies, which the program's store makes with its fixed tables.
  if (!reg.GetObject(ldDossierStudy)) reg.AddTable(ldDossierStudy);
  TClassificationRecord job = SolventBlend();
  // The dossier belongs to substance 1, so the first component must be ethanol before the dossier
  // is attached to it.
  ASSERT_EQ(job.Components[0].ID, 1);
  // Must come before BuildMsdsData, which takes the study rows from the component's dossier.
  ASSERT_TRUE(DossierFromAnswer(reg, job.Components[0].ServiceDossier, answer, 1));
  job.Components[0].ClassKind = 2;
  job.Components[0].Names[0] = "ethanol";  // as the editor loads its components
  job.Components[0].CAS = "64-17-5";
  const json::object product{{"nazev_prod", "Solvent blend S-40"}};
  const json::object d = BuildMsdsData(reg, job, {}, product, "EN", {});
  const auto& first = d.at("study11_list").as_array();
  const auto& second = d.at("study12_list").as_array();
  ASSERT_EQ(first.size(), 1u) << "only ethanol has a dossier";
  ASSERT_EQ(second.size(), 1u);
  // Both lists have rows of the same shape: places 0 to 15 are for studies, then come the name and
  // the identifiers. The size is asserted first because the lines after it index up to 17.
  for (const auto* list : {&first, &second}) {
    const auto& row = (*list)[0].as_array();
    ASSERT_EQ(row.size(), 18u);
    EXPECT_EQ(row[16], "ethanol");
    EXPECT_NE(std::string(row[17].as_string()).find("64-17-5"), std::string::npos);
  }
  // Returns the text of one place in a row. as_string throws for anything that is not a text, so a
  // place without a study must hold an empty text and not null.
  const auto place = [](const json::value& row, std::size_t i) { return std::string(row.as_array()[i].as_string()); };
  // Searches for the study's figure inside the cell, so the wording and the unit around it may
  // vary.
  EXPECT_NE(place(first[0], 0).find("10470"), std::string::npos) << place(first[0], 0);
  EXPECT_FALSE(place(first[0], 3).empty()) << "the eye irritation study";
  EXPECT_TRUE(place(first[0], 1).empty()) << "no dermal study";
  EXPECT_TRUE(place(first[0], 6).empty()) << "no repeated-dose study";
  EXPECT_NE(place(second[0], 0).find("14200"), std::string::npos) << place(second[0], 0);
  EXPECT_TRUE(place(second[0], 1).empty()) << "no invertebrate study";
}

// Each document writes its dates as its language does (a Czech one "16.12.2026", an English one the data
// form) and names a producer the product passes by name; an identifier list is left to the register.
TEST_F(WizardDocuments, DatesAndProducerAsTheDocumentsLanguageWritesThem) {
  const TClassificationRecord job = SolventBlend();
  // One party is given by name and the other as an identifier list, so a single run covers both
  // ways through.
  const TWizardResults answers{Given("msdsproducer", "Chemie Brno a.s.", 8), Given("msdssupplier", "[7]", 8),
                               Given("msdsdate", R"(["3.2.2026","15.11.2026"])", 8)};
  const json::object product{{"nazev_prod", "Solvent blend S-40"}};
  // Taken once, so all documents of the test are compared with the same day.
  const QDate today = QDate::currentDate();
  struct Case {
    const char* language;
    QString pattern;
  } languages[] = {{"CZ", QStringLiteral("d.M.yyyy")}, {"EN", QStringLiteral("yyyy-MM-dd")}};
  for (const auto& [language, pattern] : languages) {
    // The pattern of the other language, used below to show that it appears nowhere: a Czech sheet
    // must have 3.2.2026 and must not have 2026-02-03.
    const QString other = pattern == QStringLiteral("d.M.yyyy") ? QStringLiteral("yyyy-MM-dd") : QStringLiteral("d.M.yyyy");
    const json::object protocol = BuildClassProtocolData(reg, job, answers, product, true, language, SeedRowsEN());
    const json::object sheet = BuildMsdsData(reg, job, answers, product, language, SeedRowsEN());
    const json::object data = BuildDataSheetData(reg, job, answers, language);
    EXPECT_EQ(protocol.at("producer_id"), "0") << "a name is not looked up";
    // The list [7] becomes the number 7, and the name stays empty because the register is to
    // supply it.
    EXPECT_EQ(sheet.at("supplier_id"), 7);
    EXPECT_EQ(sheet.at("supplier_name"), "");
    // The safety data sheet prints the first date of the msdsdate answer, while the protocol and
    // the product data sheet print the current day.
    struct Document {
      const char* file;
      const json::object* data;
      QDate date;
    } documents[] = {{"classprotocol", &protocol, today}, {"msds", &sheet, QDate(2026, 2, 3)},
                     {"datasheet", &data, today}};
    for (const auto& doc : documents) {
      SCOPED_TRACE(std::string(doc.file) + "_" + language);
      reporting::TPreview p(Services(), language, "");
      const std::string templateFile = std::string(doc.file) + ".xlsx";
      if (std::string(doc.file) == "classprotocol") p.CreateClassificationPreview(*doc.data, templateFile);
      else if (std::string(doc.file) == "msds") p.CreateMSDSPreview(*doc.data, templateFile);
      else p.CreateDataDataSheetPreview(*doc.data, templateFile);
      ASSERT_FALSE(p.RunFailed);
      const std::string pdf = WizardPdfText(p, std::string(doc.file) + "_dates_" + language);
      EXPECT_NE(pdf.find(doc.date.toString(pattern).toStdString()), std::string::npos) << pdf;
      EXPECT_EQ(pdf.find(doc.date.toString(other).toStdString()), std::string::npos) << pdf;
      EXPECT_NE(pdf.find("Chemie Brno a.s."), std::string::npos) << pdf;
    }
  }
  EXPECT_TRUE(shown_.empty());

  // The register's identifier as a number for the lookup; a name printed as given and never looked up.
  struct Party {
    const char* answer;
    json::value id;
    const char* name;
  } parties[] = {{"5", 5, ""},
                 {"[5]", 5, ""},
                 {"[\"5\"]", 5, ""},
                 {"[5, 6]", 5, ""},
                 {"[]", "0", ""},
                 {"{}", "0", ""},
                 {"Acme, s.r.o.", "0", "Acme, s.r.o."},
                 {"5 Acme", "0", "5 Acme"}};
  for (const auto& c : parties) {
    const json::object d =
        BuildClassProtocolData(reg, job, {Given("msdsproducer", c.answer, 8)}, product, false, "EN", {});
    EXPECT_EQ(d.at("producer_id"), c.id) << c.answer;
    EXPECT_EQ(d.at("producer_name"), c.name) << c.answer;
  }
  // A missing answer gives the same "0" as an empty list.
  EXPECT_EQ(BuildClassProtocolData(reg, job, {}, product, false, "EN", {}).at("producer_id"), "0");
}

}  // namespace

namespace {

// The templates the stand-in serves are the ones built from the sources: each reads the fields its
// document has (a stale copy in the seed once served the old layout under a new hash).
TEST_F(WizardDocuments, ServedTemplatesReadTheDocumentsFields) {
  // Each template is listed with tags for fields that its document fills. Loss of one of these
  // tags from either language's file fails the test.
  struct Case {
    const char* file;
    std::vector<const char*> fields;
  } cases[] = {
      {"classprotocol", {"<#signalword;>", "<#datumvytvoreni;>", "<#cls.c4>", "<#it.c4>"}},
      {"msds", {"<#signalword;>", "<#msdsdate;>", "<#issuedate;>", "<#msdsclass;>", "<#h16.c0>"}},
      {"msdses", {"<#signalword;>", "<#msdsdate;>", "<#st11.c16>"}},
      {"datasheet", {"<#date;>", "<#s4.c3>"}},
  };
  for (const Case& c : cases)
    for (const char* language : {"CZ", "EN"}) {
      const std::string name = std::string(c.file) + "_" + language + ".xlsx";
      // Opened as binary because an xlsx file is a zip archive, whose bytes must not go through a
      // conversion of line ends.
      std::ifstream in(std::filesystem::path(TOLVA_SOURCE_DIR) / "dataservice/seed/files/tolva/template" / name,
                       std::ios::binary);
      std::stringstream bytes;
      bytes << in.rdbuf();
      // The template is read as it is, without a preview run, so its cells still hold the tags and
      // not the values that would replace them.
      const std::string cells = WizardSheetText(workbook::readXlsxBytes(bytes.str()));
      for (const char* field : c.fields) EXPECT_NE(cells.find(field), std::string::npos) << name << " " << field;
    }
}

}  // namespace
