// The safety-data-sheet template editor: a text changed on a section tab is
// saved through the stand-in service and shown again on reopening; a refused
// save keeps the window and the user's texts; the checks and "no change sends
// nothing" against a scripted saver.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <boost/json.hpp>
#include <fstream>
#include <iterator>
#include <utility>

#include "client/service_result.h"
#include "core/data_module.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "foundation/tolva_exception.h"
#include "screens/registers/sds_template_form.h"
#include "records/sds_template_rules.h"
#include "shell/shell_services.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_loader.h"

#include "store/file_data.h"
#include "store/record_saver.h"
#include "store/result_table.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/record_editor.h"
#include "ui/form_ptr.h"
#include "shell_test_support.h"

namespace json = boost::json;

namespace {

using testing_support::ServiceProcess;
using testing_support::TempDir;

// Drives the real template form against seeded tables in two ways: one test goes through a running
// service process and a TDataModul, while the fixture's tests plug in a saver whose answers come
// from a script. Both call PutTemplateTables before opening a form, because the form takes its
// texts from those tables. Typing and clicking go through Qt events; afterwards the tests compare
// the form, the recorded sends or the stored row. The error presenter and the saver factory are
// set through free functions and outlive a single form, so they have to be put back once the
// objects behind them go away.
constexpr std::int64_t kCzechTemplate = 2000001;

// Fills the tables in dependent steps: the shared registers, then the schema and columns of the
// two customer tables, then their rows, and last the customer and user in the state. The customer
// code "demo" has to agree with the schema name set here and with the one OpenTemplate passes.
void PutTemplateTables(TSeedTables& seed) {
  seed.PutSeedFile(ldTableInfo, "tableinfo.registers.json");
  seed.PutSeedFile(ldLang, "languages.json");
  seed.PutSeedFile(ldMsdsTemplate, "msds_template.json");
  TAllData& t = seed.Tables();
  // The columns come first, as at the program's start: rows are stored by them.
  for (LoadData ld : {ldMSDSTemplateData, ldMSDSTemplateText}) {
    // Adds a table only where the seed has none, so an existing one is kept and merely gets its
    // schema and columns.
    if (!t.GetObject(ld)) t.AddTable(ld);
    t.GetObject(ld)->SetSchema(1, "demo");
    t.GetObject(ld)->SetColumnsInfo(LoadColumnsInfoOf(t, ld, ""));
  }
  // The customer's rows, with their language "A" kept (a list selects by it).
  for (const auto& [ld, file] : {std::pair{ldMSDSTemplateData, "msdstemplate.json"},
                                 std::pair{ldMSDSTemplateText, "msds_templatetext.json"}}) {
    // Read from the source tree, not from a copy in the build folder. A file that cannot be opened
    // gives an empty string here and no error of its own.
    std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/dataservice/seed/demo/" + file);
    const std::string rows((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    t.GetObject(ld)->MergeRows(rows, stamp, actions, TMergeMode::Insert);
  }
  t.State().CustomerCode = "demo";
  t.State().User.Active = true;
  t.State().User.UserRights = TUserRights::FromNumber(255);
}

// An id of -1 opens a new template, any other id the stored one. The caller holds the form, so
// ModalResult and isVisible can still be read after OK has closed it.
TFormPtr<TMSDSTemplateForm> OpenTemplate(std::int64_t id) {
  return MakeFormTranslated<TMSDSTemplateForm>(false, nullptr, "demo", id);
}

// The index counts from 0, so section 4 with ODD41V is index 3. FieldOf finds a section's fields
// only while its tab is shown, so switch first and fetch the field afterwards.
void ShowTab(TMSDSTemplateForm& form, int index) {
  form.findChild<QTabBar*>(QStringLiteral("TabSet"))->setCurrentIndex(index);
}

// What a user types into a field: everything selected, then the new text (empty: Backspace).
void TypeOver(TEditBtn* field, const QString& text) {
  // ASSERT leaves only this helper on a null field; the calling test carries on with its next
  // line.
  ASSERT_NE(field, nullptr);
  field->Edit()->setFocus();
  field->Edit()->selectAll();
  // With a text given, its first character replaces the selection; an empty one sends no
  // character, so the selection has to be deleted by a key of its own.
  if (text.isEmpty()) QTest::keyClick(field->Edit(), Qt::Key_Backspace);
  // Key by key with the character as the event's text: the test library knows only ASCII keys.
  for (const QChar ch : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
    // sendEvent delivers before it returns, which is why the event may live on the stack.
    QApplication::sendEvent(field->Edit(), &press);
  }
}

// An id without a row gives an empty object: contains() then answers false and at() throws, which
// fails the test.
json::object StoredValues(TAllData& tables, std::int64_t id) {
  auto row = tables.GetObject(ldMSDSTemplateData)->SelectByID({"value"}, 0, id);
  return row && row->HasData() ? SdsParseValues(row->GetU(1, 0)) : json::object{};
}

TEST(SdsTemplateAgainstService, ATextSavedThroughTheServiceShowsOnReopening) {
  TSeedTables seed("CZ");
  PutTemplateTables(seed);
  // Declared before the service and the module, so the folders are removed only after both have
  // been destroyed.
  TempDir serviceData, data, settings;
  ServiceProcess service(serviceData.path());
  json::object doc = DefaultSettingsDocument();
  doc["url"] = service.Url();
  doc["lic"] = "demo";
  // The settings carry the service's own address, so the file must be written before the module is
  // built on that folder.
  ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(settings.path() + "/tolva.ini", json::serialize(doc),
                                             DataFilePassPhrase()));
  TDataModul dm(TestModuleOptions(data, settings));
  ASSERT_TRUE(dm.Connected());
  ASSERT_TRUE(dm.Client().LoginUser("admin", "admin123"));
  TRecordingPresenter errors;
  // Put in place after connecting and logging in, so the list holds only what the form reports
  // while editing and saving.
  IErrorPresenter* previous = ErrorPresenter();
  SetErrorPresenter(&errors);

  {
    // The inner block destroys this form before the table is read, so the second one has to build
    // its fields anew from the stored row.
    TFormPtr<TMSDSTemplateForm> form = OpenTemplate(kCzechTemplate);
    ASSERT_TRUE(form->Built());
    EXPECT_EQ(form->NameEdit()->text(), QStringLiteral("Základní šablona BL"));
    EXPECT_EQ(form->LanguageBox()->currentText(), QStringLiteral("CZ"));
    ASSERT_NE(form->FieldOf("ODD11"), nullptr);
    EXPECT_EQ(form->FieldOf("ODD11")->text(), QStringLiteral("viz název přípravku"));
    form->show();
    ShowTab(*form, 3);
    TypeOver(form->FieldOf("ODD41V"), QStringLiteral("Vyvětrejte a vyhledejte lékaře."));
    TypeOver(form->FieldOf("ODD41K"), {});
    ShowTab(*form, 0);  // away and back: the texts live in the values object
    ShowTab(*form, 3);
    EXPECT_EQ(form->FieldOf("ODD41V")->text(), QStringLiteral("Vyvětrejte a vyhledejte lékaře."));
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("btn_ok")), Qt::LeftButton);
    EXPECT_EQ(form->ModalResult(), kModalOk);
    EXPECT_FALSE(form->isVisible());
  }
  EXPECT_TRUE(errors.shown.empty()) << (errors.shown.empty() ? "" : errors.shown.front());
  // The service's answer is what the table now holds.
  const json::object stored = StoredValues(seed.Tables(), kCzechTemplate);
  EXPECT_EQ(stored.at("ODD41V"), "Vyvětrejte a vyhledejte lékaře.");
  EXPECT_FALSE(stored.contains("ODD41K"));  // emptied: its member is gone
  // A save that gathered only the editable fields would lose this member.
  EXPECT_EQ(stored.at("ODD23"), "Směs nesplňuje kritéria pro PBT nebo vPvB.");  // the disabled group's text stays
  {
    TFormPtr<TMSDSTemplateForm> again = OpenTemplate(kCzechTemplate);
    ShowTab(*again, 3);
    EXPECT_EQ(again->FieldOf("ODD41V")->text(), QStringLiteral("Vyvětrejte a vyhledejte lékaře."));
    EXPECT_EQ(again->FieldOf("ODD41K")->text(), QString());
  }
  // The recording presenter is local to this test, so the global pointer must be turned away from
  // it before it dies.
  SetErrorPresenter(previous);
}

// A saver that counts the sends and answers as scripted.
class TemplateSaver final : public IRecordSaver {
 public:
  // Kept apart from the saver, because the factory hands each saver away; the test reads the
  // counts and the body here even after that saver is gone.
  struct Script {
    bool ok = true;
    int status = 200;
    int sends = 0;
    std::string body;
  };
  explicit TemplateSaver(Script& script) : s_(script) {}
  bool Reachable(bool) override { return true; }
  bool Send(const std::string&, const std::string& body, const std::string&, bool) override {
    // Counted before the verdict, so a refused send also shows as 1.
    ++s_.sends;
    s_.body = body;
    return s_.ok;
  }
  bool IsPending() const override { return false; }
  void SetTableName(const std::string&) override {}
  // An empty list even on success: no row comes back, so the seeded rows are not replaced by an
  // answer.
  std::string LastAnswer() const override { return "[]"; }
  std::string LastError() const override { return "refused"; }
  int HttpStatus() const override { return s_.status; }
  void SetHttpStatus(int status) override { s_.status = status; }
  TServiceResult State() const override { return s_.ok ? TServiceResult::Ok : TServiceResult::Error; }
  void Stop() override {}
  void SetProgressWindow(const TWindowHandle& window) override { window_ = window; }
  TWindowHandle ProgressWindow() const override { return window_; }

 private:
  Script& s_;
  TWindowHandle window_;
};

// Each test gets fresh tables and a factory whose savers all share script_, so a test can change
// the answer at any time before it clicks OK.
class SdsTemplateChecks : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("EN");
    PutTemplateTables(*seed_);
    SetRecordSaverFactory([this](TAllData&) { return std::make_unique<TemplateSaver>(script_); });
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
  }
  void TearDown() override {
    SetErrorPresenter(previous_);
    // The factory's lambda holds this fixture's address, so it must not stay behind after the
    // test.
    SetRecordSaverFactory({});
  }
  void ClickOk(TMSDSTemplateForm& form) {
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("btn_ok")), Qt::LeftButton);
  }

  std::unique_ptr<TSeedTables> seed_;
  TemplateSaver::Script script_;
  TRecordingPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
};

TEST_F(SdsTemplateChecks, WhatOkSendsForAnExistingTemplate) {
  struct Case {
    const char* what;
    std::function<void(TMSDSTemplateForm&)> edit;
    int sends;
    int result;
  } cases[] = {
      {"nothing touched", [](TMSDSTemplateForm&) {}, 0, kModalCancel},
      {"typed and typed back",
       [](TMSDSTemplateForm& f) {
         // Ends with the stored text after a real change in between, so the form has to compare
         // values; a mere "touched" mark would send.
         TypeOver(f.FieldOf("ODD11"), QStringLiteral("x"));
         TypeOver(f.FieldOf("ODD11"), QStringLiteral("viz název přípravku"));
       },
       0, kModalCancel},
      {"only the language", [](TMSDSTemplateForm& f) { f.LanguageBox()->setCurrentText(QStringLiteral("EN")); }, 1,
       kModalOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Back to an accepting saver with zero sends and an empty body, so no case sees the one
    // before.
    script_ = {};
    TFormPtr<TMSDSTemplateForm> form = OpenTemplate(kCzechTemplate);
    form->show();
    c.edit(*form);
    ClickOk(*form);
    EXPECT_EQ(script_.sends, c.sends);
    EXPECT_EQ(form->ModalResult(), c.result);
    if (c.sends) {
      // Looks for the member in compact JSON; a blank after the colon would make the search miss
      // it.
      EXPECT_NE(script_.body.find(R"("lng":"EN")"), std::string::npos) << script_.body;
    }
  }
  EXPECT_TRUE(errors_.shown.empty());
}

// One form serves all cases: a refused name leaves it open for the next attempt, so the accepted
// name has to come last. The first two stand for a blank name and one already taken.
TEST_F(SdsTemplateChecks, ANewTemplateNeedsAUniqueName) {
  TFormPtr<TMSDSTemplateForm> form = OpenTemplate(-1);
  ASSERT_TRUE(form->Built());
  EXPECT_TRUE(form->Modified());  // a new template saves even with no text typed
  form->show();
  struct Case {
    const char* name;
    bool saved;
  } cases[] = {{"  ", false}, {"Standard SDS template", false}, {"Own template", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    errors_.shown.clear();
    script_.sends = 0;
    TypeOver(form->NameEdit(), QString::fromUtf8(c.name));
    ClickOk(*form);
    if (c.saved) {
      EXPECT_EQ(script_.sends, 1);
      EXPECT_EQ(form->ModalResult(), kModalOk);
      EXPECT_NE(script_.body.find("Own template"), std::string::npos) << script_.body;
    } else {
      EXPECT_EQ(script_.sends, 0);
      ASSERT_EQ(errors_.shown.size(), 1u);
      EXPECT_TRUE(form->isVisible());
    }
  }
}

// The single send shows that the form does not try again by itself, and the single message that
// the failure is reported once.
TEST_F(SdsTemplateChecks, ARefusedSaveKeepsTheWindowAndTheTexts) {
  script_.ok = false;
  script_.status = 500;
  TFormPtr<TMSDSTemplateForm> form = OpenTemplate(kCzechTemplate);
  form->show();
  ShowTab(*form, 4);
  TypeOver(form->FieldOf("ODD5"), QStringLiteral("Water spray."));
  ClickOk(*form);
  EXPECT_EQ(script_.sends, 1);
  EXPECT_EQ(errors_.shown.size(), 1u);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->FieldOf("ODD5")->text(), QStringLiteral("Water spray."));
  // The field and the values object are checked separately, since the values are what survives a
  // change of tab.
  EXPECT_EQ(form->Values().at("ODD5"), "Water spray.");
  // The table still holds what the service last sent.
  EXPECT_EQ(StoredValues(seed_->Tables(), kCzechTemplate).at("ODD5"), "Vhodná hasiva: pěna, prášek, oxid uhličitý.");
}

TEST_F(SdsTemplateChecks, TabsShowTheirSectionsRows) {
  TFormPtr<TMSDSTemplateForm> form = OpenTemplate(kCzechTemplate);
  form->show();
  ShowTab(*form, 1);
  // 2.3 is a disabled group: nothing shown although the template holds its text.
  QGroupBox* other = nullptr;
  // Searches the page now in the scroll box, so the tab must already be switched; the group is
  // found by its number in the title.
  for (QGroupBox* box : form->ScrollBox()->widget()->findChildren<QGroupBox*>())
    if (box->title().contains(QStringLiteral("2.3"))) other = box;
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(other->isEnabled());
  for (TEditBtn* edit : other->findChildren<TEditBtn*>()) EXPECT_TRUE(edit->text().isEmpty());
  EXPECT_NE(form->FieldOf("ODD21"), nullptr);
  EXPECT_EQ(form->FieldOf("ODD41V"), nullptr);  // section 4 is on its own tab
  ShowTab(*form, 2);
  EXPECT_NE(form->FieldOf("ODD32"), nullptr);
  EXPECT_EQ(form->FieldOf("ODD3"), nullptr);  // an unknown kind makes nothing
}

}  // namespace
