// The table kinds' own rules in the record editor, as the screens register
// them: a workplace row's amounts and an info mail's types. Without the
// registration the generic editor knows neither.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <boost/json.hpp>
#include <memory>

#include "fake_window_services.h"
#include "foundation/error_presenter.h"
#include "foundation/tolva_exception.h"
#include "screens/companies/company_register_rules.h"
#include "screens/screen_rules.h"
#include "seed_file.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "ui/control_registry.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/editor_registry.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/edit_list_window.h"
#include "ui_test_support.h"

namespace json = boost::json;

namespace {

// Keeps the text of both kinds of message box in one list, in the order shown, so a test can count
// the messages and search their wording. Error reports are dropped and leave no trace in the list.
class CountingPresenter final : public IErrorPresenter {
 public:
  int ShowTextMessage(const TErrorBox& box) override {
    messages.push_back(box.message);
    return 0;
  }
  void ShowSystemBox(const TErrorBox& box) override { messages.push_back(box.message); }
  void SendErrorReport(const ETolvaException&) override {}
  std::vector<std::string> messages;
};

// The caption is "Pole " plus the field name, so a message that names a column by its caption can
// be told from one that uses the bare field name: "mtyp" becomes "Pole mtyp".
TColumnInfo Column(const std::string& field, std::uint8_t type, int maxLength = 20) {
  TColumnInfo c;
  c.FieldName = field;
  c.Caption = "Pole " + field;
  c.TypeCode = type;
  c.MaxLength = maxLength;
  return c;
}

// Each test gets fresh tables and an empty message list, while the presenter is shared by the
// whole process and has to be swapped in and put back. TearDown restores it before errors_ is
// destroyed, so the process is never left with a pointer to a dead presenter.
class EditorRules : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    TAllData& t = seed_->Tables();
    t.AddTable(ldTableInfo);
    t.AddTable(ldLang);
    Put(t.GetObject(ldLang), SeedFile("languages.json"));
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
  }
  void TearDown() override { SetErrorPresenter(previous_); }

  // The rows travel as JSON text through MergeRows. The stamp starts at 0 and is thrown away
  // afterwards together with the list of actions, so nothing carries over between calls.
  static void Put(TBasicData* table, const json::array& rows) {
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    table->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
  }
  // Describes the table first, as a table info row with its name and the template of starting
  // values, then adds the data table if it is absent and gives it its columns. The info row's id
  // is always 900; the tests here call this at most once each, so it is not reused within a test.
  TBasicData* Table(LoadData ld, const std::string& name, json::object templ, const TColumnsInfo& columns) {
    TAllData& t = seed_->Tables();
    Put(t.GetObject(ldTableInfo),
        json::array{json::object{{"id", 900}, {"data", json::object{{"n", name}, {"template", templ}}}}});
    if (!t.GetObject(ld)) t.AddTable(ld);
    t.GetObject(ld)->SetColumnsInfo(columns);
    return t.GetObject(ld);
  }
  static std::unique_ptr<TvtEditDetailForm> Open(TBasicData* table) {
    return std::make_unique<TvtEditDetailForm>(nullptr, 0, table, QStringLiteral("Test"), "demo", -1);
  }
  // Selecting the old text first makes the typed keys replace it instead of adding to it. Key
  // events are sent rather than setText, so the control reacts as it does to a user. A failed
  // assert leaves only this helper; the calling test runs on with the failure recorded.
  static void Type(QWidget* control, const QString& text) {
    auto* edit = qobject_cast<TEditBtn*>(control);
    ASSERT_NE(edit, nullptr);
    edit->Edit()->setFocus();
    edit->Edit()->selectAll();
    QTest::keyClicks(edit->Edit(), text);
  }
  static QString Text(const TvtEditDetailForm& form, const char* field) {
    return TvtEditDetailForm::ControlText(form.ControlOf(field));
  }

  TFakeWindowServices services_;
  std::unique_ptr<TSeedTables> seed_;
  CountingPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
};

// With a package size of 2, each amount is its pieces times 2. The same table is opened twice,
// before and after the registration, so the difference comes from the rules alone.
TEST_F(EditorRules, WorkplaceAmountsFollowThePieces) {
  TBasicData* rows = Table(ldAouI, "aoui", json::object{{"skl", 0}, {"skl_ks", 0}, {"prmn", 0}, {"prmn_ks", 0}},
                           {Column("skl_ks", 6), Column("skl", 6), Column("prmn_ks", 6), Column("prmn", 6)});
  {
    // Not registered: typing the pieces changes nothing else.
    auto plain = Open(rows);
    plain->SetPackageSize(2);
    Type(plain->ControlOf("skl_ks"), QStringLiteral("10"));
    EXPECT_EQ(Text(*plain, "skl"), QStringLiteral("0"));
  }
  // Declared before the form, so the form is destroyed first and the rules stay registered for its
  // whole life.
  const TScreenRules rules(RecordEditors());
  auto form = Open(rows);
  form->SetPackageSize(2);
  Type(form->ControlOf("skl_ks"), QStringLiteral("10"));
  EXPECT_EQ(Text(*form, "skl"), QStringLiteral("20"));
  // Typing 10 into skl_ks alone also fills the second pair: 6 pieces, and 6 × 2 = 12 as their
  // amount.
  EXPECT_EQ(Text(*form, "prmn_ks"), QStringLiteral("6"));
  EXPECT_EQ(Text(*form, "prmn"), QStringLiteral("12"));
  Type(form->ControlOf("prmn_ks"), QStringLiteral("15"));  // above the stored pieces: set back, and said why
  EXPECT_EQ(Text(*form, "prmn_ks"), QStringLiteral("10"));
  // The amount follows the corrected pieces, not the typed ones: 10 × 2 = 20, where 15 would have
  // given 30.
  EXPECT_EQ(Text(*form, "prmn"), QStringLiteral("20"));
  // The list is not cleared during the test, so this also shows that typing the valid pieces
  // raised no message.
  EXPECT_EQ(errors_.messages.size(), 1u);
}

TEST_F(EditorRules, InfoMailTypesComeFromTheirModuleAndAreRequired) {
  TBasicData* mails = Table(ldInfoMail, "infomail", json::object{{"n", ""}, {"mtyp", ""}},
                            {Column("n", 1, 100), Column("mtyp", 3)});
  int asked = 0;
  services_.infoMailTypes = [&](QObject*) { ++asked; };
  const TScreenRules rules(RecordEditors());
  auto form = Open(mails);
  ASSERT_TRUE(form->Loaded());
  QWidget* types = form->ControlOf("mtyp");
  TControlData* entry = TvtEditDetailForm::EntryOf(types);
  EXPECT_EQ(entry->LookupTable, ldInfoMailTyp);
  EXPECT_TRUE(entry->ListOptionsAdd & eoMultiCheck);
  EXPECT_TRUE(entry->ListOptionsRemove & eoHistory);
  // Stops the test if the rules set no handler, since the next line calls it directly.
  ASSERT_TRUE(entry->OnBeforeLookup);
  entry->OnBeforeLookup(types);
  // One call in total, so opening the form did not ask for the types by itself.
  EXPECT_EQ(asked, 1);
  // The two columns differ in length, 100 against the helper's default of 20, so equal widths
  // cannot come from the lengths alone.
  EXPECT_EQ(form->InputWidthOf(types), form->InputWidthOf(form->ControlOf("n")));
  // A mail without types is not saved: the user hears which field is missing.
  Type(form->ControlOf("n"), QStringLiteral("Novinky"));
  EXPECT_FALSE(form->SaveData());
  // An assert, because the next line reads the first message and must not run on an empty list.
  ASSERT_EQ(errors_.messages.size(), 1u);
  EXPECT_NE(errors_.messages[0].find("Pole mtyp"), std::string::npos) << errors_.messages[0];
}

TEST_F(EditorRules, CompanyRegisterFillsTheFieldsOfTheAskingTable) {
  TBasicData* producers = Table(ldProducer, "producer", json::object{{"vyrobce", ""}, {"ic", ""}, {"mobil", ""}, {"mesto", ""}},
                                {Column("vyrobce", 1), Column("ic", 1), Column("mobil", 1), Column("mesto", 1)});
  std::vector<std::string> asked;
  // The answer's keys differ from the table's fields: company ends up in vyrobce, city in mesto
  // and gsm in mobil. Being optional, it can later be emptied to act as a lookup that brought
  // nothing.
  std::optional<std::string> answer = R"({"Status":"Ok","company":"Chemie a.s.","ico":"27074358","city":"Praha","gsm":""})";
  // Captures by reference, so resetting the answer further down changes what the next click
  // receives.
  services_.lookupCompany = [&](const std::string& number) {
    asked.push_back(number);
    return answer;
  };
  const TScreenRules rules(RecordEditors());
  auto form = Open(producers);
  auto* number = qobject_cast<TEditBtn*>(form->ControlOf("ic"));
  ASSERT_NE(number, nullptr);
  EXPECT_TRUE(number->ButtonVisible());
  number->setText(QStringLiteral("27074358"));
  emit number->ButtonClicked();
  EXPECT_EQ(asked, std::vector<std::string>{"27074358"});
  EXPECT_EQ(Text(*form, "vyrobce"), QStringLiteral("Chemie a.s."));
  EXPECT_EQ(Text(*form, "mesto"), QStringLiteral("Praha"));
  EXPECT_EQ(Text(*form, "mobil"), QString());  // empty answers fill nothing
  EXPECT_TRUE(form->Modified());
  EXPECT_TRUE(errors_.messages.empty());
  // No company in the answer, or no answer at all: the user is told, nothing is filled.
  EXPECT_FALSE(ApplyCompanyAnswer(*form, R"({"Status":"Error"})", ldProducer));
  EXPECT_FALSE(ApplyCompanyAnswer(*form, "not json", ldProducer));
  answer.reset();
  emit number->ButtonClicked();
  // Counted over the whole test: the two direct calls and the click without an answer leave one
  // message together.
  EXPECT_EQ(errors_.messages.size(), 1u);
}

// The inner block ends the registration, and the shared registry must then have no hooks for these
// tables. Were they to stay, the unregistered half of the workplace test would depend on which
// tests ran before it.
TEST_F(EditorRules, RulesLastAsLongAsTheirRegistration) {
  {
    const TScreenRules rules(RecordEditors());
    EXPECT_NE(RecordEditors().HooksOf(ldAouI), nullptr);
    EXPECT_NE(RecordEditors().HooksOf(ldInfoMail), nullptr);
    EXPECT_NE(RecordEditors().HooksOf(ldDistributor), nullptr);
  }
  EXPECT_EQ(RecordEditors().HooksOf(ldAouI), nullptr);
  EXPECT_EQ(RecordEditors().HooksOf(ldInfoMail), nullptr);
}

}  // namespace
