// The product editor over a data file's item table: the code of a new item,
// the save's checks in their order (each refusal on its tab and field, with
// nothing sent), the record sent as valid JSON, and a refused save that
// keeps the editor open with its edits.
#include <gtest/gtest.h>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include "ui/controls/form_status_bar.h"

#include <QApplication>
#include <QPushButton>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <boost/json.hpp>
#include <memory>

#include "client/service_result.h"
#include "foundation/error_presenter.h"
#include "foundation/thread_progress.h"
#include "screens/classification/component_dossiers.h"
#include "screens/classification/product_classify.h"
#include "screens/products/footer_tree.h"
#include "screens/products/item_form.h"
#include "screens/products/item_layout.h"
#include <QGridLayout>
#include <QGroupBox>
#include <optional>
#include "ui/controls/list_combo.h"
#include "ui/controls/edit_btn.h"
#include <QComboBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include "foundation/dates_locale.h"
#include "foundation/format_settings.h"
#include "store/all_data.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/table_catalogue.h"
#include "store/record_saver.h"
#include "ui/control_registry.h"
#include "ui/editor/editor_field.h"
#include "ui_test_support.h"
#include "fake_window_services.h"
#include <QDialog>
#include <QTimer>
#include <fstream>
#include "platform/window_messages.h"
#include "records/dossier_info.h"

namespace json = boost::json;

namespace {

// A saver that plays back a script. It holds the script by reference because the factory builds a
// new saver on each call, while the send count and the chosen answer must outlive them. A test can
// thus change the answer for an editor that is already open by writing to the script.
class ItemSaver final : public IRecordSaver {
 public:
  // What the test sets beforehand (state, reachable, status) and what it reads afterwards (sends,
  // body, uploads). The defaults describe a reachable service that accepts the save, so assigning
  // an empty Script resets both halves at once.
  struct Script {
    TServiceResult state = TServiceResult::Ok;
    int sends = 0;
    std::string body;
    std::string uploads;
    bool reachable = true;
    int status = 403;  // the answer's status when the state is not Ok
  };
  explicit ItemSaver(Script& script) : s_(script) {}
  bool Reachable(bool) override { return s_.reachable; }
  // Records the request and posts the end message to the progress window instead of reporting the
  // outcome directly. It returns true even for a scripted failure: the request was taken, and the
  // refusal comes with the message. Until the test runs the event loop the editor is therefore
  // still saving.
  bool Send(const std::string&, const std::string& body, const std::string& uploads, bool) override {
    ++s_.sends;
    s_.body = body;
    s_.uploads = uploads;
    TThreadProgressInfo end;
    // The message carries the outcome twice, as a kind and as a state number, and both come from
    // the same script value, so they cannot contradict each other.
    end.Kind = s_.state == TServiceResult::Ok ? pkDone : pkFailed;
    end.State = static_cast<std::uint8_t>(s_.state);
    PostProgressInfo(window_, WM_SAVE_PROGRESS, end);
    return true;
  }
  bool IsPending() const override { return false; }
  void SetTableName(const std::string&) override {}
  std::string LastAnswer() const override { return "[]"; }
  std::string LastError() const override { return "refused"; }
  // The scripted status counts only together with a state other than Ok; with Ok the answer is 200
  // whatever the script holds.
  int HttpStatus() const override { return s_.state == TServiceResult::Ok ? 200 : s_.status; }
  void SetHttpStatus(int) override {}
  TServiceResult State() const override { return s_.state; }
  void Stop() override {}
  void SetProgressWindow(const TWindowHandle& window) override { window_ = window; }
  TWindowHandle ProgressWindow() const override { return window_; }

 private:
  Script& s_;
  // Has to be set through SetProgressWindow before Send, since the end message is posted to
  // whatever this handle holds at that moment.
  TWindowHandle window_;
};

// Builds a column whose caption is "Pole " plus the field name, for example "Pole hustota". The
// tests look for this caption in error messages and the status bar, so changing the prefix breaks
// those expectations. Visibility is left at its default, and lists that need visible columns set
// it themselves.
TColumnInfo ItemColumn(const std::string& field, TColumnType type, int maxLength = 20) {
  TColumnInfo c;
  c.FieldName = field;
  c.Caption = "Pole " + field;
  c.TypeCode = static_cast<std::uint8_t>(type);
  c.MaxLength = maxLength;
  return c;
}

// Prepares one data file with two products, the record templates, a user with the edit and
// operating-data rights, and two process-wide hooks: the saver factory and the error presenter.
// Derived fixtures call this SetUp first because it creates seed_, and then add columns or rows
// before opening an editor.
class ItemForm : public testing::Test {
 protected:
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    TAllData& t = seed_->Tables();
    t.AddTable(ldTableInfo);
    t.AddTable(ldFiles);
    Put(t.GetObject(ldFiles), json::array{json::object{
                                  {"id", 2000001},
                                  {"data", json::object{{"name", "Sklad"}, {"filename", "t2000001"}, {"no", 1}}}}});
    // The table is added with the id of the data file's row, 2000001, which is why that row is
    // stored in ldFiles first.
    t.AddTable(ldtable0, 2000001);
    items_ = t.GetObject(ldtable0);
    // Wraps a field list into a row of the table info: the record kind goes under "n" and the
    // default values of a fresh record under "template".
    const auto tableTemplate = [](std::int64_t id, const char* name, json::object fields) {
      return json::object{{"id", id}, {"data", json::object{{"n", name}, {"template", std::move(fields)}}}};
    };
    // The templates give a new record its starting values. The "<#next>" in prod_id is replaced by
    // the next free code when the editor opens, and "jn" starts as kg. The entries named aoui and
    // msdsi hold the defaults of rows inside a record's lists.
    Put(t.GetObject(ldTableInfo),
        json::array{tableTemplate(900, "table",
                                  {{"prod_id", "<#next>"}, {"nazev_prod", ""}, {"producer_id", 0}, {"hustota", 1},
                                   {"voc", ""}, {"baleni", 0}, {"jn", "kg"}, {"aou", json::array{}},
                                   {"items", json::array{}}, {"adr", ""}, {"h", json::array{}},
                                   {"exp_limit", ""}, {"expozice", ""}, {"oel", ""}, {"stel", ""}}),
                    tableTemplate(901, "aoui", {{"aou", 0}, {"rsp", 0}}),
                    tableTemplate(902, "msds", {{"nazev_prod", ""}, {"producer_id", 0}, {"files", json::array{}},
                                                  {"items", json::array{}}, {"blitems", json::array{}}}),
                    tableTemplate(903, "msdsi", {{"file", ""}, {"revize", 1}})});
    items_->SetColumnsInfo({ItemColumn("prod_id", TColumnType::Text), ItemColumn("nazev_prod", TColumnType::Text, 300),
                            ItemColumn("producer_id", TColumnType::Lookup, 0),
                            ItemColumn("hustota", TColumnType::Range, 10), ItemColumn("voc", TColumnType::Decimal, 10)});
    // The second code has a slash on purpose: of "12/5" the leading 12 counts, so the next free
    // code after "7" and "12/5" is 13. The code "7" serves later as the duplicate that a save must
    // refuse.
    Put(items_, json::array{json::object{{"id", 2000001}, {"data", json::object{{"prod_id", "7"}, {"nazev_prod", "A"}}}},
                            json::object{{"id", 2000002}, {"data", json::object{{"prod_id", "12/5"}, {"nazev_prod", "B"}}}}});
    t.AddTable(ldAouI);
    TColumnsInfo aouColumns{ItemColumn("aou", TColumnType::Lookup, 0)};
    for (const char* f : {"rsp", "rsp_ks", "skl", "skl_ks", "prmn", "prmn_ks"})
      aouColumns.push_back(ItemColumn(f, TColumnType::Decimal, 10));
    // The workplace list needs its columns visible, and ItemColumn does not set that.
    for (TColumnInfo& c : aouColumns) c.Visible = true;
    t.GetObject(ldAouI)->SetColumnsInfo(aouColumns);
    TUser& user = t.State().User;
    user.Active = true;
    user.UserRights = {TUserRight::uRedit, TUserRight::urProvoz};
    // The lambda captures the fixture, so the factory must be cleared before the fixture goes.
    // Each saver it makes shares the one script_.
    SetRecordSaverFactory([this](TAllData&) { return std::make_unique<ItemSaver>(script_); });
    // The earlier presenter is kept so that TearDown can put it back. Meanwhile messages are
    // recorded in errors_ and can be counted.
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
  }
  // The test's editors are locals of the test body and are already destroyed here. Both hooks
  // point into this fixture and outlive it unless they are reset, and an override cursor left by a
  // failed test would carry over into the next one.
  void TearDown() override {
    SetErrorPresenter(previous_);
    SetRecordSaverFactory({});
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
  // Stores rows through the table's own merge, in the JSON shape of a server answer. The tests
  // also use it to store an existing id again, which replaces that version of the row. The
  // resulting stamp and the list of actions are dropped.
  static void Put(TBasicData* table, const json::array& rows) {
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    table->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
  }
  // Opens the editor for a new item; the id -1 stands for a record that does not exist yet.
  // Questions are answered with yes unless the test sets its own handler afterwards.
  std::unique_ptr<TItemForm> OpenNew() {
    auto form = std::make_unique<TItemForm>(nullptr, "demo", -1, items_);
    form->SetQuestionHandler([](int) { return true; });
    EXPECT_TRUE(form->Usable()) << items_->TableName() << " " << (errors_.shown.empty() ? "" : errors_.shown.front());
    // An unusable editor is returned as it is, not shown, because a function with a return value
    // cannot use ASSERT. Tests that depend on it check Usable() themselves.
    if (!form->Usable()) return form;
    form->show();
    QApplication::processEvents();
    form->MainTabs()->setCurrentIndex(1);  // the later tabs are built
    form->MainTabs()->setCurrentIndex(0);
    return form;
  }
  // A valid new item: a name, a producer, a density.
  static void Fill(TItemForm& form) {
    // Fills the fields a save insists on. A lookup is written as the text of a JSON array, so
    // "[3]" means record 3, and the saved record then holds the plain number 3.
    form.FieldOf("nazev_prod")->Write("Nový produkt");
    form.FieldOf("producer_id")->Write("[3]");
    form.FieldOf("hustota")->Write("0.5");
  }
  // Delivers what Send has posted. Without this call after SaveClick the editor is still saving,
  // and neither Saved() nor Modified() shows the outcome.
  static void Settle() {
    QCoreApplication::sendPostedEvents();
    QApplication::processEvents();
  }

  // Declared before seed_ and script_, so it is destroyed after them and outlasts the tables.
  TRecordingPresenter errors_;
  IErrorPresenter* previous_ = nullptr;
  std::unique_ptr<TSeedTables> seed_;
  // Points into the tables held by seed_ and is valid only as long as they are.
  TBasicData* items_ = nullptr;
  ItemSaver::Script script_;
};

TEST_F(ItemForm, NewItemTakesTheNextFreeCodeAndOpensModified) {
  auto form = OpenNew();
  ASSERT_TRUE(form->Usable());
  EXPECT_EQ(form->FieldOf("prod_id")->Text(), QStringLiteral("13"));
  // A fresh item counts as modified from the start, so apply is enabled before the user has typed
  // anything. Closing it untouched still asks nothing, which a separate test covers.
  EXPECT_TRUE(form->Modified());
  EXPECT_TRUE(form->ApplyButton()->isEnabled());
  // The first workplace of a file without a workplace list is the default one.
  ASSERT_EQ(form->WorkplaceRows().size(), 1u);
  // The row is the workplace followed by three amounts. The amounts are doubles, and Boost.JSON
  // writes a double zero as 0E0, while the workplace stays an integer. Comparing the text
  // therefore also checks the number types.
  EXPECT_EQ(json::serialize(form->WorkplaceRows()[0]), R"([2000001,0E0,0E0,0E0])");
}

// Each case starts from a valid item and spoils a single field, so the one message can come only
// from that field's check. The expected tab is the one holding the field: 0 for code, name and
// producer, 2 for density and VOC.
TEST_F(ItemForm, ChecksRefuseInTheirOrderOnTheirTabAndFieldAndSendNothing) {
  const struct {
    const char* field;
    const char* value;
    int tab;
    const char* shownAfter;  // the field's text after the refusal; null: unchanged
  } cases[] = {
      {"prod_id", "7", 0, nullptr},
      {"nazev_prod", "", 0, nullptr},
      {"producer_id", "[]", 0, nullptr},
      {"hustota", "0", 2, "1"},
      {"voc", "100.5", 2, "0"},
  };
  for (const auto& c : cases) {
    auto form = OpenNew();
    Fill(*form);
    // Written after Fill, so it replaces the valid value. The code "7" belongs to the stored
    // product A, "[]" is a lookup without a record, and 100.5 lies just above the highest VOC.
    form->FieldOf(c.field)->Write(c.value);
    // Drops anything recorded while the editor opened, so that the count below covers this save
    // alone.
    errors_.shown.clear();
    // The argument tells whether the editor closes after the save: false acts as Apply, true as
    // OK.
    form->SaveClick(false);
    Settle();
    EXPECT_EQ(script_.sends, 0) << c.field;
    ASSERT_EQ(errors_.shown.size(), 1u) << c.field;
    EXPECT_NE(errors_.shown.front().find("Pole " + std::string(c.field)), std::string::npos)
        << c.field << ": " << errors_.shown.front();
    EXPECT_EQ(form->MainTabs()->currentIndex(), c.tab) << c.field;
    // The focus sits on an inner widget of the field's control, so the test asks whether the
    // control contains it instead of comparing the two.
    EXPECT_TRUE(form->FieldControl(c.field)->isAncestorOf(form->focusWidget())) << c.field;
    if (c.shownAfter) {
      // Only density and VOC are replaced on refusal, by 1 and 0; the other fields keep what was
      // entered.
      EXPECT_EQ(form->FieldOf(c.field)->Text().trimmed(), QString::fromLatin1(c.shownAfter)) << c.field;
    }
    EXPECT_TRUE(form->Modified()) << c.field;
  }
  // A range whose upper end is not 0 and a VOC of 100 pass.
  auto form = OpenNew();
  Fill(*form);
  // The lower end may be 0 as long as the upper one is not. A density of "0-0.5" passes where a
  // plain "0" was refused.
  form->FieldOf("hustota")->Write("0-0.5");
  form->FieldOf("voc")->Write("100");
  form->SaveClick(false);
  Settle();
  // The count is not reset after the loop. One send here also confirms that the five refused saves
  // added none.
  EXPECT_EQ(script_.sends, 1);
}

TEST_F(ItemForm, SavedRecordIsValidJsonWithPointsAndLookupNumbers) {
  auto form = OpenNew();
  Fill(*form);
  form->FieldOf("voc")->Write("12.5");
  form->SaveClick(false);
  Settle();
  ASSERT_EQ(script_.sends, 1);
  boost::system::error_code ec;
  const json::value body = json::parse(script_.body, ec);
  // Parsed with an error code, so a malformed record fails the test and prints the body instead of
  // throwing out of it.
  ASSERT_FALSE(ec) << script_.body;
  const std::string text = script_.body;
  // The lookup was written as "[3]", but the record has to carry the bare number without brackets.
  EXPECT_NE(text.find("\"producer_id\":3"), std::string::npos) << text;
  const json::object& record = body.at("data").as_array().at(0).as_object();
  // Read as a number whatever its notation. A decimal comma in the record would already have
  // failed the parse above.
  EXPECT_DOUBLE_EQ(record.at("voc").to_number<double>(), 12.5) << text;
  EXPECT_EQ(json::serialize(record.at("aou")), "[[2000001,0E0,0E0,0E0]]") << text;
  EXPECT_TRUE(form->Saved());
  EXPECT_FALSE(form->Modified());
  EXPECT_FALSE(form->ApplyButton()->isEnabled());
}

TEST_F(ItemForm, RefusedSaveKeepsTheEditorAndItsEditsAndOkWorksAgain) {
  script_.state = TServiceResult::Error;
  auto form = OpenNew();
  Fill(*form);
  // The true asks for closing after the save. The refusal must cancel that wish as well, or the
  // edits would be lost together with the window.
  form->SaveClick(true);
  Settle();
  EXPECT_EQ(script_.sends, 1);
  EXPECT_TRUE(form->isVisible());
  // If the saving state stayed set after a refusal, the second OK below could not start a save.
  EXPECT_FALSE(form->Saving());
  EXPECT_TRUE(form->Modified());
  EXPECT_EQ(form->FieldOf("nazev_prod")->Text(), QStringLiteral("Nový produkt"));
  EXPECT_FALSE(errors_.shown.empty());
  // Takes effect on the next Send without reopening the editor, because the saver reads the script
  // by reference.
  script_.state = TServiceResult::Ok;
  form->SaveClick(true);
  Settle();
  EXPECT_EQ(script_.sends, 2);
  EXPECT_TRUE(form->Saved());
}

}  // namespace

namespace {

TEST_F(ItemForm, RightsDecideWhatOpensAndWhatChanges) {
  TUser& user = seed_->Tables().State().User;
  // A new record needs the edit right: the rights message, and no window.
  user.UserRights = {TUserRight::urProvoz};
  errors_.shown.clear();
  {
    // Scoped in a block, so the refused editor is gone before the rights change and the second one
    // opens. One message is expected from the constructor alone, without show().
    TItemForm form(nullptr, "demo", -1, items_);
    EXPECT_FALSE(form.Usable());
    EXPECT_EQ(errors_.shown.size(), 1u);
  }
  // An existing one opens read-only, without OK and apply; tab 3 needs the operating-data right.
  user.UserRights = {TUserRight::urLogin};
  TItemForm form(nullptr, "demo", 2000001, items_);
  ASSERT_TRUE(form.Usable());
  form.show();
  QApplication::processEvents();
  // Leaving the first tab builds the later ones. The density field checked below belongs to tab 2
  // and would not be there otherwise.
  form.MainTabs()->setCurrentIndex(1);
  EXPECT_TRUE(form.FieldOf("nazev_prod")->IsReadOnly());
  EXPECT_TRUE(form.FieldOf("hustota")->IsReadOnly());
  EXPECT_FALSE(form.OkButton()->isVisible());
  EXPECT_FALSE(form.ApplyButton()->isVisible());
  EXPECT_FALSE(form.MainTabs()->isTabVisible(3));
}

// Number 31 is the question about unsaved changes. A "no" leaves the window open with its edits,
// and a "yes" closes it with the cancel result.
TEST_F(ItemForm, ClosingWithChangesAsksAndNoKeepsThem) {
  auto form = OpenNew();
  std::vector<int> asked;
  // Captured by reference, so turning it to true later changes what the same handler answers.
  bool answer = false;
  form->SetQuestionHandler([&](int number) {
    asked.push_back(number);
    return answer;
  });
  // Typed, as a user changes a field.
  auto* name = qobject_cast<TEditBtn*>(form->FieldControl("nazev_prod"));
  ASSERT_NE(name, nullptr);
  name->Edit()->setFocus();
  // Key presses go through the line edit as a user's input does. They matter here because an
  // untouched new item closes without any question although Modified() is already true.
  QTest::keyClicks(name->Edit(), QStringLiteral("Produkt"));
  form->CancelClick();
  // The whole list is compared: a second question or one with another number fails as well.
  EXPECT_EQ(asked, std::vector<int>{31});
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->Modified());
  answer = true;
  form->CancelClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(form->ModalResult(), kModalCancel);
}

// Modified() is true for a fresh item, so the question cannot depend on that flag alone. Both ways
// out are tried, the cancel button's handler and the window's own close.
TEST_F(ItemForm, AnUntouchedNewProductClosesWithoutAsking) {
  for (const bool byCancel : {true, false}) {
    auto form = OpenNew();
    std::vector<int> asked;
    form->SetQuestionHandler([&](int number) {
      asked.push_back(number);
      // Answers no, so a question asked by mistake would also leave the window visible and fail
      // the second check.
      return false;
    });
    if (byCancel)
      form->CancelClick();
    else
      form->close();
    EXPECT_TRUE(asked.empty()) << byCancel;
    EXPECT_FALSE(form->isVisible()) << byCancel;
  }
}

}  // namespace

namespace {

TEST_F(ItemForm, OkOnAnUnchangedProductClosesWithoutASendAndApplySends) {
  auto form = std::make_unique<TItemForm>(nullptr, "demo", 2000001, items_);
  ASSERT_TRUE(form->Usable());
  form->show();
  QApplication::processEvents();
  EXPECT_FALSE(form->Modified());
  EXPECT_EQ(form->FieldOf("prod_id")->Text(), QStringLiteral("7"));
  // Apply sends also without changes.
  form->FieldOf("producer_id")->Write("[1]");
  form->SaveClick(false);
  Settle();
  EXPECT_EQ(script_.sends, 1);
  // The first save has gone through and nothing has changed since, so OK only closes and the count
  // stays at 1.
  form->SaveClick(true);
  Settle();
  EXPECT_EQ(script_.sends, 1);
  EXPECT_FALSE(form->isVisible());
}

}  // namespace

namespace {

TEST_F(ItemForm, ClosingWhileASaveRunsAsksAndNoKeepsWaiting) {
  auto form = OpenNew();
  std::vector<int> asked;
  form->SetQuestionHandler([&](int number) {
    asked.push_back(number);
    return false;
  });
  Fill(*form);
  form->SaveClick(false);
  // Settle is left out on purpose: the end message waits in the queue, and this is how the test
  // holds the editor in the middle of a save.
  ASSERT_TRUE(form->Saving());  // its end is still queued
  form->close();
  // Number 13 is the question asked while a save runs. The exact list shows that the
  // unsaved-changes question, 31, is not asked on top of it.
  EXPECT_EQ(asked, std::vector<int>{13});
  EXPECT_TRUE(form->isVisible());
  // The refused close must not have disturbed the save: the queued message still arrives and ends
  // it normally.
  Settle();
  EXPECT_FALSE(form->Saving());
  EXPECT_TRUE(form->Saved());
}

}  // namespace

namespace {

// The composition over the seed's substances (ethanol 1, acetone 2, methanol 3, ...).
class ItemComposition : public ItemForm {
 protected:
  // The base SetUp runs first, since it creates seed_. The substances have to be in place before
  // an editor opens and looks up names and numbers.
  void SetUp() override {
    ItemForm::SetUp();
    seed_->PutSeedFile(ldEccs, "eccs.json");
  }
  // Types into the concentration cell. In ComponentEdit the column counts from 0, where 0 is the
  // ES number, 2 the CAS number and 4 the concentration, while rows count from 1. Selecting
  // everything first makes the typed text replace the old value.
  static void TypeConcentration(TItemForm& form, int row, const QString& text) {
    QLineEdit* edit = form.ComponentEdit(4, row)->Edit();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
};

TEST_F(ItemComposition, PicksSumsRefusesDuplicatesAndRemoves) {
  auto form = OpenNew();
  form->MainTabs()->setCurrentIndex(1);
  // The first argument is the row on the shown page, counted from 1, the second the substance's
  // id.
  ASSERT_TRUE(form->TakeComponent(1, 1));
  ASSERT_TRUE(form->TakeComponent(2, 2));
  EXPECT_EQ(form->ComponentEdit(2, 1)->text(), QStringLiteral("64-17-5"));
  EXPECT_EQ(form->ComponentEdit(0, 2)->text(), QStringLiteral("200-662-2"));
  TypeConcentration(*form, 1, QStringLiteral("10"));
  TypeConcentration(*form, 2, QStringLiteral("20-30"));
  // Ends are summed separately, and a single value counts as both of its ends: 10 and 20-30 give
  // 10 + 20 = 30 and 10 + 30 = 40.
  EXPECT_TRUE(form->HmCaption().endsWith(QStringLiteral("30-40 %"))) << form->HmCaption().toStdString();
  // The same substance again, picked in an empty row: its numbers in the error, the row stays empty.
  errors_.shown.clear();
  // A substance may appear once in a composition. The refusal returns false and leaves the
  // component count at 2, so the caller need not undo anything.
  EXPECT_FALSE(form->TakeComponent(3, 1));
  ASSERT_EQ(errors_.shown.size(), 1u);
  EXPECT_NE(errors_.shown.front().find("ES: 200-578-6"), std::string::npos) << errors_.shown.front();
  EXPECT_NE(errors_.shown.front().find("CAS: 64-17-5"), std::string::npos);
  EXPECT_TRUE(form->ComponentEdit(0, 3)->text().isEmpty());
  EXPECT_EQ(form->Components().size(), 2u);
  // Delete in a read-only cell removes the row's component; the sum follows.
  form->ComponentEdit(2, 1)->Edit()->setFocus();
  QTest::keyClick(form->ComponentEdit(2, 1)->Edit(), Qt::Key_Delete);
  ASSERT_EQ(form->Components().size(), 1u);
  // The rows close up after a removal: acetone, until now in row 2, stands in row 1 and keeps its
  // concentration, as the sum of 20-30 shows.
  EXPECT_EQ(form->ComponentEdit(0, 1)->text(), QStringLiteral("200-662-2"));
  EXPECT_TRUE(form->HmCaption().endsWith(QStringLiteral("20-30 %"))) << form->HmCaption().toStdString();
  // A single component at 50 % reads as one value.
  TypeConcentration(*form, 1, QStringLiteral("50"));
  EXPECT_TRUE(form->HmCaption().endsWith(QStringLiteral("50 %"))) << form->HmCaption().toStdString();
}

// The exposure limits follow the components: a picked substance brings the
// limit rows of its CAS number, a removed one takes them away.
TEST_F(ItemComposition, ExposureLimitsFollowTheComponentsCasNumbers) {
  // Limits are looked up in two tables, the national and the EU one, and a substance may be in
  // either or both. Both are filled before the editor opens.
  seed_->PutSeedFile(ldPelNpk, "pelnpk.json");
  seed_->PutSeedFile(ldPelNpkEU, "pelnpkeu.json");
  // The table's columns are read, extended and set again as a whole. This has to happen before the
  // editor is made, so that it has controls for the four limit fields.
  TColumnsInfo columns = items_->ColumnsInfo();
  for (const char* f : {"exp_limit", "expozice", "oel", "stel"}) columns.push_back(ItemColumn(f, TColumnType::Lookup, 0));
  items_->SetColumnsInfo(columns);
  auto form = OpenNew();
  form->MainTabs()->setCurrentIndex(1);
  // Counts the rows in the value stored for a field's control in the registry. A value that is no
  // JSON array, such as the empty text of a field without limits, counts as 0.
  const auto limitCount = [&form](const char* field) {
    const std::string stored = AllControls().GetObject(form->FieldControl(field))->Value;
    boost::system::error_code ec;
    const json::value v = json::parse(stored, ec);
    return !ec && v.is_array() ? v.as_array().size() : 0u;
  };
  ASSERT_TRUE(form->TakeComponent(1, 1));  // ethanol: national limits only
  EXPECT_EQ(limitCount("exp_limit"), 1u);
  EXPECT_EQ(limitCount("expozice"), 1u);
  EXPECT_EQ(limitCount("oel"), 0u);
  ASSERT_TRUE(form->TakeComponent(2, 2));  // acetone: national and EU limits
  EXPECT_EQ(limitCount("exp_limit"), 2u);
  EXPECT_EQ(limitCount("oel"), 1u);
  form->ComponentEdit(2, 1)->Edit()->setFocus();
  QTest::keyClick(form->ComponentEdit(2, 1)->Edit(), Qt::Key_Delete);
  ASSERT_EQ(form->Components().size(), 1u);
  // Ethanol's national row is gone and acetone's is left. The EU count stays at 1, because ethanol
  // had none to take away.
  EXPECT_EQ(limitCount("exp_limit"), 1u);
  EXPECT_EQ(limitCount("oel"), 1u);
}

TEST_F(ItemComposition, AFullPageAddsOneAndRemovingGivesItBack) {
  auto form = OpenNew();
  form->MainTabs()->setCurrentIndex(1);
  // The ids equal the row numbers, so every substance is a different one and none is refused as a
  // duplicate.
  for (int r = 1; r <= kComponentRows; ++r) ASSERT_TRUE(form->TakeComponent(r, r));
  // The second page appears as soon as the first is full, to offer an empty row for the next
  // component.
  EXPECT_EQ(form->PageTabs()->count(), 2);
  EXPECT_EQ(form->PageTabs()->tabText(1), QStringLiteral("13 - 24"));
  // A component picked on page 2, row 1 is the thirteenth.
  form->PageTabs()->setCurrentIndex(1);
  // Rows are counted within the shown page. Row 1 of page 2 becomes index 12 in Components(),
  // which counts from 0 over all pages.
  ASSERT_TRUE(form->TakeComponent(1, 20));
  ASSERT_EQ(form->Components().size(), 13u);
  EXPECT_EQ(form->Components()[12].ID, 20);
  EXPECT_EQ(form->ComponentButton(1)->text().trimmed(), QStringLiteral("13"));
  form->RemoveComponent(1);
  form->PageTabs()->setCurrentIndex(0);
  form->RemoveComponent(1);
  // Two removals take 13 components down to 11. With a free row on page 1 again, the second page
  // has no purpose and disappears.
  EXPECT_EQ(form->PageTabs()->count(), 1);
  EXPECT_EQ(form->Components().size(), 11u);
}

TEST_F(ItemComposition, OverviewAnchorsTheRowAndTheSaveSendsTheItems) {
  auto form = OpenNew();
  Fill(*form);
  form->MainTabs()->setCurrentIndex(1);
  ASSERT_TRUE(form->TakeComponent(1, 1));
  ASSERT_TRUE(form->TakeComponent(2, 2));
  // Typed with a decimal comma. The save below must send it as "10.5", while the range "20-30"
  // goes out unchanged.
  TypeConcentration(*form, 1, QStringLiteral("10,5"));
  TypeConcentration(*form, 2, QStringLiteral("20-30"));
  // The argument counts components from 0, so the anchor stands at the entry linked as 2, acetone.
  // The page lists the other components too, which is why ethanol is found on it.
  const QString page = form->OverviewHtml(1);
  EXPECT_NE(page.indexOf(QStringLiteral("<a id=\"ANCHOR\"></a><b class =\"bfl\"><a href=\"2\">2</a>")), -1)
      << page.toStdString();
  EXPECT_NE(page.indexOf(QStringLiteral("ethanol")), -1);
  EXPECT_EQ(form->ShownComponent(), 1);
  // The second name variant shows in the overview and marks the record changed.
  form->ChooseNameVariant(1, 1);
  EXPECT_NE(form->OverviewHtml(0).indexOf(QStringLiteral("ethylalkohol")), -1);
  form->SaveClick(false);
  Settle();
  ASSERT_EQ(script_.sends, 1) << (errors_.shown.empty() ? "" : errors_.shown.front());
  const json::value body = json::parse(script_.body);
  const json::value& items = body.at("data").as_array().at(0).at("items");
  // An item is the substance id, the concentration as text and the name variant. Acetone keeps its
  // first name, and its item ends after the concentration.
  EXPECT_EQ(json::serialize(items), R"([[1,"10.5",1],[2,"20-30"]])");
}

// Methanol in row 1 and toluene in row 2: a concentration outside 0-100, a range without its end (letters the
// edit does not take), or a sum over 100 % beyond the tolerance (a range by its lower end) refuses the save with the component named and the
// focus on its concentration; nothing is sent.
TEST_F(ItemComposition, ConcentrationsOutOfRangeOrOverAHundredRefuseTheSave) {
  // One row of input: what is typed into rows 1 and 2, which row the message must name, and a
  // piece of the substance's name. "toluen" is shorter than the English word because the Czech
  // name is shown.
  struct Case {
    std::vector<const char*> typed;
    int refusedRow;  // 0: saved
    const char* named;
  } cases[] = {
      {{"150"}, 1, "methanol"},
      {{"5-"}, 1, "methanol"},
      {{"60", "50"}, 2, "toluen"},
      {{"70-80", "40-60"}, 2, "toluen"},
      {{"60", "40,4"}, 0, ""},
      {{"50-70", "40-60"}, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed.front() + std::string(" ") + (c.typed.size() > 1 ? c.typed[1] : ""));
    // Set back for each case because some of them do send, unlike in the loop over the single
    // fields.
    script_.sends = 0;
    auto form = OpenNew();
    Fill(*form);
    form->MainTabs()->setCurrentIndex(1);
    // Substance 3 is methanol and 5 is toluene; the second is picked only when the case types two
    // values. A row without a concentration would test something else.
    ASSERT_TRUE(form->TakeComponent(1, 3));
    if (c.typed.size() > 1) ASSERT_TRUE(form->TakeComponent(2, 5));
    for (std::size_t row = 0; row < c.typed.size(); ++row)
      TypeConcentration(*form, static_cast<int>(row) + 1, QString::fromUtf8(c.typed[row]));
    // Moves away from the composition, so that the check for tab 1 below proves the refused save
    // switched there itself.
    form->MainTabs()->setCurrentIndex(0);
    errors_.shown.clear();
    form->SaveClick(false);
    Settle();
    // The passing cases are 60 + 40.4 = 100.4, which the tolerance covers, and 50-70 with 40-60,
    // where the lower ends give 90 although the upper ones give 130.
    if (!c.refusedRow) {
      EXPECT_EQ(script_.sends, 1);
      EXPECT_TRUE(errors_.shown.empty()) << errors_.shown.front();
      continue;
    }
    EXPECT_EQ(script_.sends, 0);
    ASSERT_EQ(errors_.shown.size(), 1u);
    // The message has the form "2 (toluen...", the row number and then the name. With 60 and 50,
    // and with 70-80 and 40-60, the total is 110 and the second row is named.
    EXPECT_NE(errors_.shown.front().find(std::to_string(c.refusedRow) + " (" + c.named), std::string::npos)
        << errors_.shown.front();
    EXPECT_EQ(form->MainTabs()->currentIndex(), 1);
    EXPECT_TRUE(form->ComponentEdit(4, c.refusedRow)->isAncestorOf(form->focusWidget()));
  }
}

}  // namespace

namespace {

// An item packed by 5 kg, held at two workplaces: 10 kg (2 packages) and 15 kg (3 packages).
class ItemWorkplaces : public ItemForm {
 protected:
  void SetUp() override {
    ItemForm::SetUp();
    // Package size and unit come on top of the base columns. Without them the editor has no unit
    // control for these tests to switch.
    TColumnsInfo columns = items_->ColumnsInfo();
    columns.push_back(ItemColumn("baleni", TColumnType::Decimal, 10));
    columns.push_back(ItemColumn("jn", TColumnType::ListText, 5));
    items_->SetColumnsInfo(columns);
    Put(items_, json::array{json::object{
                    {"id", 2000003},
                    {"data", json::object{{"prod_id", "20"}, {"nazev_prod", "C"}, {"producer_id", 2},
                                          {"baleni", 5}, {"jn", "kg"},
                                          {"aou", json::array{json::array{2000001, 10, 0, 0},
                                                              json::array{2000002, 15, 0, 0}}}}}}});
  }
  // Opens the stored item on the workplace tab. The delete question is answered with yes here, as
  // a real one would stop the test. The tab itself needs the operating-data right that the base
  // fixture grants.
  std::unique_ptr<TItemForm> OpenItem() {
    auto form = std::make_unique<TItemForm>(nullptr, "demo", 2000003, items_);
    EXPECT_TRUE(form->Usable());
    form->SetDeleteQuestionHandler([](const QString&) { return true; });
    form->show();
    QApplication::processEvents();
    form->MainTabs()->setCurrentIndex(3);
    return form;
  }
  // The editor returns its list as the general tree type. The cast relies on the list being a
  // TFooterTree and is not checked at run time.
  static auto* Footer(TItemForm& form) { return static_cast<TFooterTree*>(form.SubList()); }
};

TEST_F(ItemWorkplaces, FooterSumsAmountsAndPackages) {
  auto form = OpenItem();
  ASSERT_EQ(form->SubListRowCount(), 2);
  EXPECT_TRUE(Footer(*form)->ShowFooter());
  // Column 1 holds the amounts, 10 + 15 = 25. Column 2 holds the packages, 10 / 5 + 15 / 5 = 2 + 3
  // = 5.
  EXPECT_EQ(Footer(*form)->FooterText(1), QStringLiteral("25"));
  EXPECT_EQ(Footer(*form)->FooterText(2), QStringLiteral("5"));
  EXPECT_TRUE(Footer(*form)->FooterRect().isValid());
  // The footer follows the header's cells when the list scrolls sideways.
  Footer(*form)->setColumnWidth(0, 3000);
  QApplication::processEvents();
  ASSERT_GT(Footer(*form)->horizontalScrollBar()->maximum(), 0);
  const QRect before = Footer(*form)->FooterRect();
  Footer(*form)->horizontalScrollBar()->setValue(100);
  // Column 1 starts at 3000 and the list is scrolled by 100, so it is drawn at 2900. The footer's
  // own rectangle stays where it was; only the cells inside it move.
  EXPECT_EQ(Footer(*form)->header()->sectionViewportPosition(1), 3000 - 100);
  EXPECT_EQ(Footer(*form)->FooterRect(), before);
  // Without the header the footer goes too.
  Footer(*form)->setHeaderHidden(true);
  EXPECT_FALSE(Footer(*form)->FooterRect().isValid());
}

TEST_F(ItemWorkplaces, AnotherUnitKeepsThePackagesAndRecomputesTheAmounts) {
  auto form = OpenItem();
  auto* unit = qobject_cast<TListCombo*>(form->FieldControl("jn"));
  ASSERT_NE(unit, nullptr);
  // Set on the combo box itself, so the change takes the same path as a choice by the user.
  unit->Combo()->setCurrentIndex(unit->Combo()->findText(QStringLiteral("g")));
  EXPECT_TRUE(form->Modified());
  // The number of packages is kept and the amount follows: 2 packages of 5 g are 10 g, stored as
  // 0.01 kg, and 3 packages are 15 g, stored as 0.015 kg.
  EXPECT_EQ(json::serialize(form->WorkplaceRows()), "[[2000001,1E-2,0E0,0E0],[2000002,1.5E-2,0E0,0E0]]");
  EXPECT_EQ(Footer(*form)->FooterText(2), QStringLiteral("5"));
}

// Amounts are kept in kg or l whatever the packaging unit; the counts are the
// same as the reports' (2 kg in 500 g packages are 4 of them).
TEST_F(ItemWorkplaces, PackagesInGramsAndMillilitresCountInTheBaseUnit) {
  // The counts come from dividing in the base unit: 2 kg / 0.5 kg = 4 and 1.5 l / 0.25 l = 6. A
  // package size of 0 means no packaging, and 7 kg then count as 7 instead of dividing by zero.
  struct Case {
    double size;
    const char* unit;
    double amount;
    const char* packages;
  } cases[]{{500, "g", 2, "4"}, {250, "ml", 1.5, "6"}, {0, "kg", 7, "7"}};
  // Grows with each case, so every stored version of item 2000003 is newer than the one before it.
  std::int64_t stamp = 10;
  for (const auto& c : cases) {
    Put(items_, json::array{json::object{
                    {"id", 2000003}, {"lastmodifieddate", ++stamp},
                    {"data", json::object{{"prod_id", "20"}, {"nazev_prod", "C"}, {"producer_id", 2},
                                          {"baleni", c.size}, {"jn", c.unit},
                                          {"aou", json::array{json::array{2000001, c.amount, 0, 0}}}}}}});
    auto form = OpenItem();
    EXPECT_EQ(Footer(*form)->FooterText(2), QString::fromLatin1(c.packages)) << c.unit;
    // Nothing changed, so the amounts go back as they came.
    EXPECT_EQ(form->WorkplaceRows().at(0).as_array().at(1).to_number<double>(), c.amount) << c.unit;
  }
}

TEST_F(ItemWorkplaces, TheLastRowIsKeptAndTheSaveSendsTheRest) {
  auto form = OpenItem();
  form->SelectSubListRow(1);
  // The question handler set in OpenItem confirms the delete. Workplace 2000001 goes, and 2000002
  // with its 15 kg is left.
  form->SubListDelete();
  ASSERT_EQ(form->SubListRowCount(), 1);
  errors_.shown.clear();
  form->SelectSubListRow(2);
  form->SubListDelete();
  // An item must keep at least one workplace, so the second delete gives one message and changes
  // nothing, even though the question is answered with yes.
  EXPECT_EQ(form->SubListRowCount(), 1);
  EXPECT_EQ(errors_.shown.size(), 1u);
  form->SaveClick(false);
  Settle();
  ASSERT_EQ(script_.sends, 1) << (errors_.shown.empty() ? "" : errors_.shown.back());
  const json::value body = json::parse(script_.body);
  // The amount of 15 is sent as a double, hence 1.5E1, and the deleted workplace is not in the
  // record at all.
  EXPECT_EQ(json::serialize(body.at("data").as_array().at(0).at("aou")), "[[2000002,1.5E1,0E0,0E0]]");
}

// A customer's own sheet with two files.
class SheetFiles : public ItemForm {
 protected:
  void SetUp() override {
    ItemForm::SetUp();
    TAllData& t = seed_->Tables();
    // Sheets are the register's: changing them needs that right too.
    t.State().User.UserRights = {TUserRight::uRedit, TUserRight::urCiselnik};
    t.AddTable(ldMSDS);
    t.AddTable(ldMSDSI);
    sheets_ = t.GetObject(ldMSDS);
    // This replaces the whole column list: the sheet has a name and a producer but no code,
    // density or VOC as an item has.
    sheets_->SetColumnsInfo({ItemColumn("nazev_prod", TColumnType::Text, 300),
                             ItemColumn("producer_id", TColumnType::Lookup, 0)});
    // The order here is that of the shown list. The stored rows are ordered otherwise: file, date,
    // filetyp, revize, typmsds. In "new.pdf" the 2 is therefore the revision and the last 1 the
    // kind of sheet. Keep the two orders apart when adding a column.
    TColumnsInfo fileColumns{ItemColumn("file", TColumnType::Text, 200), ItemColumn("datum_bl", TColumnType::Date),
                             ItemColumn("revize", TColumnType::Decimal, 10),
                             ItemColumn("typmsds", TColumnType::ListIndex, 0),
                             ItemColumn("filetyp", TColumnType::ListIndex, 0)};
    for (TColumnInfo& c : fileColumns) c.Visible = true;
    t.GetObject(ldMSDSI)->SetColumnsInfo(fileColumns);
    Put(sheets_, json::array{json::object{
                     {"id", 2000001},
                     {"data", json::object{{"nazev_prod", "List"}, {"producer_id", 2},
                                           {"files", json::array{json::array{"old.pdf", "2024-12-05", 0, 1, 0},
                                                                 json::array{"new.pdf", "2025-01-20", 0, 2, 1}}}}}}});
  }
  TBasicData* sheets_ = nullptr;
};

TEST_F(SheetFiles, ADeletedFileIsLeftOutAndItsDeleteTravelsWithTheSave) {
  auto form = std::make_unique<TItemForm>(nullptr, "demo", 2000001, sheets_);
  ASSERT_TRUE(form->Usable());
  EXPECT_TRUE(form->IsMSDS());
  form->SetDeleteQuestionHandler([](const QString&) { return true; });
  form->show();
  QApplication::processEvents();
  form->MainTabs()->setCurrentIndex(2);
  // A sheet shows the box with its files in the place where an item shows the other one; both
  // exist in the same form.
  EXPECT_TRUE(form->GroupBox(QStringLiteral("gb_msdsfile"))->isVisible());
  EXPECT_FALSE(form->GroupBox(QStringLiteral("gb_other"))->isVisible());
  ASSERT_EQ(form->SubListRowCount(), 2);
  // Newest first.
  EXPECT_EQ(form->SubList()->topLevelItem(0)->text(0), QStringLiteral("new.pdf"));
  // The older file is the second item, since the list puts the newest date first whatever the
  // stored order is.
  form->SubList()->setCurrentItem(form->SubList()->topLevelItem(1));
  form->SubListDelete();
  // The value leaves out the deleted file as soon as it is removed from the list, before any save.
  // The revision comes back as a double, 2E0, the other numbers as they were stored.
  EXPECT_EQ(json::serialize(form->SheetFilesValue()), R"([["new.pdf","2025-01-20",0,2E0,1]])")
      << (errors_.shown.empty() ? "" : errors_.shown.back());
  form->SaveClick(false);
  Settle();
  ASSERT_EQ(script_.sends, 1) << (errors_.shown.empty() ? "" : errors_.shown.back());
  const json::value uploads = json::parse(script_.uploads);
  // One command and no more: the file that stays needs no transfer. It names the removed file, so
  // the file's deletion goes out only together with the record that no longer refers to it.
  ASSERT_EQ(uploads.as_array().size(), 1u) << script_.uploads;
  EXPECT_EQ(uploads.at(0).at("cmd"), "d");
  EXPECT_EQ(uploads.at(0).at("typ"), "msds");
  EXPECT_EQ(uploads.at(0).at("uf"), "old.pdf");
}

// The files' list reads as the sheets' list does: kinds in words, the date as the program writes
// dates, newest first by the date itself (its text would put December before January).
TEST_F(SheetFiles, TheListShowsKindsInWordsAndDatesAsTheProgramWritesThem) {
  seed_->Tables().State().DisplayFormat = ProcessFormatSettings();  // as the start sets it
  // The words stand in the order of the stored numbers, so 0 picks the first and 1 the second.
  // They have to be loaded before the editor builds its list.
  seed_->PutTranslator(R"([
    {"id": 40007, "data": {"n": "cmb_typmsds", "t": "Druh listu", "v": ["Bezpečnostní list", "Technický list"]}},
    {"id": 40008, "data": {"n": "cmb_filetyp", "t": "Typ souboru", "v": ["Soubor na serveru", "Odkaz na soubor"]}}])");
  auto form = std::make_unique<TItemForm>(nullptr, "demo", 2000001, sheets_);
  ASSERT_TRUE(form->Usable());
  form->show();
  QApplication::processEvents();
  form->MainTabs()->setCurrentIndex(2);
  ASSERT_EQ(form->SubListRowCount(), 2);
  const struct {
    const char* file;
    QDate date;
    const char* kind;
  } rows[] = {{"new.pdf", QDate(2025, 1, 20), "Technický list"}, {"old.pdf", QDate(2024, 12, 5), "Bezpečnostní list"}};
  for (int r = 0; r < 2; ++r) {
    const QTreeWidgetItem* item = form->SubList()->topLevelItem(r);
    EXPECT_EQ(item->text(0), QString::fromLatin1(rows[r].file));
    // The expected text is made with the same settings as the list, so the check holds on a
    // machine with any date format.
    EXPECT_EQ(item->text(1).toStdString(), DateToText(rows[r].date, ProcessFormatSettings()));
    // Columns 3 and 4 are the kind of sheet and the kind of file. new.pdf has kind 1, old.pdf kind
    // 0, and both have file kind 0.
    EXPECT_EQ(item->text(3), QString::fromUtf8(rows[r].kind));
    EXPECT_EQ(item->text(4), QStringLiteral("Soubor na serveru"));
  }
}

TEST_F(SheetFiles, ANewSheetWithoutFilesIsRefused) {
  // Made directly instead of through OpenNew, which opens the item table and not the sheets.
  auto form = std::make_unique<TItemForm>(nullptr, "demo", -1, sheets_);
  ASSERT_TRUE(form->Usable());
  form->show();
  QApplication::processEvents();
  // Name and producer are valid, so the missing files are the only thing left to refuse.
  form->FieldOf("nazev_prod")->Write("Nový list");
  form->FieldOf("producer_id")->Write("[2]");
  errors_.shown.clear();
  form->SaveClick(false);
  Settle();
  EXPECT_EQ(script_.sends, 0);
  ASSERT_EQ(errors_.shown.size(), 1u);
  EXPECT_EQ(form->MainTabs()->currentIndex(), 2);
  // The message names the list the sheet lacks, and the list has the focus.
  EXPECT_NE(errors_.shown.back().find("Soubory bezpečnostního listu"), std::string::npos) << errors_.shown.back();
  EXPECT_EQ(form->focusWidget(), form->SubList());
}

}  // namespace

namespace {

// The service down, or a colleague's save of the same product in between:
// the editor stays open with the edits, says why, and OK works again.
TEST_F(ItemForm, AFailedSendKeepsTheEditorWithItsEdits) {
  const struct {
    const char* what;
    bool reachable;
    TServiceResult state;
    int status;
  } cases[] = {
      {"service down", false, TServiceResult::Ok, 503},
      {"changed by another client", true, TServiceResult::Conflict, 409},
  };
  for (const auto& c : cases) {
    // Resets the send count and the answer that the previous case had switched to success at its
    // end.
    script_ = {};
    // The two failures come at different moments: an unreachable service stops the save at the
    // start, while a conflict arrives with the end message after the request was sent. The editor
    // has to look the same after both.
    script_.reachable = c.reachable;
    script_.state = c.state;
    script_.status = c.status;
    auto form = OpenNew();
    Fill(*form);
    errors_.shown.clear();
    form->SaveClick(true);
    Settle();
    EXPECT_TRUE(form->isVisible()) << c.what;
    EXPECT_FALSE(form->Saving()) << c.what;
    EXPECT_FALSE(form->Saved()) << c.what;
    EXPECT_TRUE(form->Modified()) << c.what;
    EXPECT_EQ(form->FieldOf("nazev_prod")->Text(), QStringLiteral("Nový produkt")) << c.what;
    // Exactly one message, so a failure is not reported both when it happens and again when the
    // save ends.
    EXPECT_EQ(errors_.shown.size(), 1u) << c.what;
    script_.reachable = true;
    script_.state = TServiceResult::Ok;
    // The retry runs in the same editor with the same edits. A saving state left over from the
    // failure would show here.
    form->SaveClick(true);
    Settle();
    EXPECT_TRUE(form->Saved()) << c.what;
  }
}

}  // namespace

namespace {

// A liquid's flammability class follows its flash and boiling points; other states keep theirs.
TEST_F(ItemForm, FlammabilityClassFollowsFlashAndBoilingPoints) {
  seed_->PutSeedFile(ldState, "state.json");
  seed_->PutTranslator(
      R"([{"id": 1, "lang": "CZ", "data": {"n": "cmb_trida_horlavosti", "t": "Třída", "typ": "0",
           "v": ["", "I", "II", "III", "IV", "I*"]}, "indexchar": "cmb_trida_horlavosti"}])");
  TColumnsInfo columns = items_->ColumnsInfo();
  columns.push_back(ItemColumn("skupenstvi", TColumnType::Language, 0));
  columns.push_back(ItemColumn("vzplanuti", TColumnType::Range, 10));
  columns.push_back(ItemColumn("bvaru", TColumnType::Range, 10));
  columns.push_back(ItemColumn("trida_horlavosti", TColumnType::ListIndex, 0));
  items_->SetColumnsInfo(columns);
  // The state is an index in its combo box, and 2 is the liquid. With a boiling point of 80, a
  // flash point of 23 gives class II and 21 gives class I. A liquid without a flash point gets the
  // empty class, and state 0 keeps the preset 3.
  const struct {
    int state;
    const char* flash;
    const char* boiling;
    int expected;
  } cases[] = {
      {2, "23", "80", 2}, {2, "21", "80", 1}, {2, "", "80", 0}, {0, "23", "80", 3},
  };
  for (const auto& c : cases) {
    auto form = OpenNew();
    form->MainTabs()->setCurrentIndex(2);
    auto* klass = qobject_cast<TListCombo*>(form->FieldControl("trida_horlavosti"));
    auto* state = qobject_cast<TListCombo*>(form->FieldControl("skupenstvi"));
    ASSERT_TRUE(klass && state);
    // Class III is the result of no liquid case, so it shows whether the class was computed or
    // left alone.
    klass->Combo()->setCurrentIndex(3);
    state->Combo()->setCurrentIndex(c.state);
    for (const auto& [field, text] : {std::pair{"vzplanuti", c.flash}, std::pair{"bvaru", c.boiling}}) {
      auto* edit = qobject_cast<TEditBtn*>(form->FieldControl(field));
      ASSERT_NE(edit, nullptr);
      edit->Edit()->selectAll();
      // The old text has to be deleted explicitly. For the case without a flash point keyClicks
      // types nothing, and a mere selection would leave the old text in place.
      edit->Edit()->del();
      QTest::keyClicks(edit->Edit(), QString::fromLatin1(text));
    }
    EXPECT_EQ(klass->Combo()->currentIndex(), c.expected) << c.state << " " << c.flash << " " << c.boiling;
  }
}

// The transport fields and label pictures follow the UN entry; an item whose
// H statements call for it gets the environmental mark after the labels, a
// small package does not.
TEST_F(ItemForm, TransportDataShowsTheEntrysLabelsAndTheEnvironmentalMark) {
  seed_->PutSeedFile(ldAdr, "adr.json");
  seed_->PutSeedFile(ldInfo, "info.json");
  TColumnsInfo columns = items_->ColumnsInfo();
  columns.push_back(ItemColumn("adr", TColumnType::Lookup, 0));
  columns.push_back(ItemColumn("baleni", TColumnType::Decimal, 10));
  columns.push_back(ItemColumn("jn", TColumnType::ListText, 5));
  items_->SetColumnsInfo(columns);
  // H411 calls for the environmental mark, ADR_ZP, after the label of class 3. At 1 l the label
  // stays and the mark goes; without a UN entry neither shows, though the statement and the 10 l
  // are the same.
  const struct {
    const char* adr;
    double packageSize;
    std::vector<std::string> pictures;
    const char* adrClass;
  } cases[] = {
      {"[1]", 10, {"ADR_3", "ADR_ZP"}, "3"},
      {"[1]", 1, {"ADR_3"}, "3"},  // 1 l is below the mark's amount
      {"", 10, {}, ""},
  };
  // Each case stores item 2000005 anew, so each needs a newer stamp than the one before.
  std::int64_t stamp = 20;
  for (const auto& c : cases) {
    Put(items_, json::array{json::object{
                    {"id", 2000005}, {"lastmodifieddate", ++stamp},
                    {"data", json::object{{"prod_id", "30"}, {"nazev_prod", "E"}, {"producer_id", 2},
                                          {"adr", c.adr}, {"baleni", c.packageSize}, {"jn", "l"},
                                          {"h", json::array{"H225", "H411"}}}}}});
    TItemForm form(nullptr, "demo", 2000005, items_);
    ASSERT_TRUE(form.Usable());
    form.show();
    form.MainTabs()->setCurrentIndex(2);
    EXPECT_EQ(form.AdrPictures(), c.pictures) << c.adr << " " << c.packageSize;
    auto* adrClass = form.findChild<QLineEdit*>(QStringLiteral("edt_adrc"));
    ASSERT_NE(adrClass, nullptr);
    EXPECT_EQ(adrClass->text(), QString::fromLatin1(c.adrClass));
    auto* first = form.findChild<QLabel*>(QStringLiteral("AdrImage0"));
    ASSERT_NE(first, nullptr);
    // The picture labels exist even without an entry; an item with no pictures hides the first one
    // instead of removing it.
    EXPECT_EQ(first->isVisible(), !c.pictures.empty());
  }
}

// Entering a field shows its label and value in the status bar.
TEST_F(ItemForm, EnteringAFieldShowsItsLabelAndValue) {
  auto form = OpenNew();
  // A widget receives its focus event only in the active window, and that event is what fills the
  // status bar.
  form->activateWindow();
  auto* name = qobject_cast<TEditBtn*>(form->FieldControl("nazev_prod"));
  ASSERT_NE(name, nullptr);
  // The name contains characters with a meaning in rich text. They must be escaped in the panel,
  // which shows the label in bold, or "<A&B>" would be read as a tag.
  name->setText(QStringLiteral("Odmašťovač <A&B>"));
  name->Edit()->setFocus();
  QApplication::processEvents();
  const auto* bar = form->findChild<TFormStatusBar*>(QStringLiteral("StatusBar"));
  ASSERT_NE(bar, nullptr);
  const QLabel* panel = bar->Panel(0);
  EXPECT_EQ(panel->text(), QStringLiteral("<b>Pole nazev_prod</b>: Odmašťovač &lt;A&amp;B&gt;"));
  // The tooltip carries the same line without markup, so the value is expected there exactly as
  // entered.
  EXPECT_EQ(panel->toolTip(), QStringLiteral("Pole nazev_prod: Odmašťovač <A&B>"));
}

// The VOC calculator turns grams per litre (by the density's upper end) or
// kilograms per kilogram into per cent; beyond the unit's range or without a
// density it says so and the value stays.
TEST_F(ItemForm, VocCalculatorConvertsIntoPercent) {
  // The tag picks the unit, 0 for grams per litre and 1 for kilograms per kilogram. With an upper
  // density of 1.1 a litre weighs 1100 g, so 550 g are 50 % and 1200 g are out of range. In the
  // other unit 0.35 is 35 %, and 2 exceeds the limit of 1.
  const struct {
    const char* density;
    const char* voc;
    int tag;
    const char* after;
    bool refused;  // one message, the value unchanged
    int tabAfter;
  } cases[] = {
      {"0,9-1,1", "550", 0, "50", false, 2},
      {"0,9-1,1", "1200", 0, "1200", true, 2},  // beyond (0 - 1100) g
      {"1", "0,35", 1, "35", false, 2},
      {"1", "2", 1, "2", true, 2},
      {"", "550", 0, "550", true, 2},  // no density: back to its tab
  };
  for (const auto& c : cases) {
    auto form = OpenNew();
    form->MainTabs()->setCurrentIndex(2);
    for (const auto& [field, text] : {std::pair{"hustota", c.density}, std::pair{"voc", c.voc}}) {
      auto* edit = qobject_cast<TEditBtn*>(form->FieldControl(field));
      ASSERT_NE(edit, nullptr);
      edit->Edit()->selectAll();
      // Clearing the field first also produces the case without a density, where nothing is typed
      // afterwards.
      edit->Edit()->del();
      QTest::keyClicks(edit->Edit(), QString::fromUtf8(text));
    }
    auto* voc = qobject_cast<TEditBtn*>(form->FieldControl("voc"));
    ASSERT_TRUE(voc->Button()->isVisible() && voc->Button()->menu()) << "the calculator button";
    // Moves off the density's tab, so that ending on tab 2 proves the refusal went back to the
    // missing value.
    if (c.density[0] == '\0') form->MainTabs()->setCurrentIndex(0);
    errors_.shown.clear();
    form->VocCalculate(c.tag);
    // The decimal sign may be a comma or a point depending on the settings, so both sides are
    // brought to a point before comparing.
    EXPECT_EQ(voc->text().replace(QLatin1Char(','), QLatin1Char('.')),
              QString::fromUtf8(c.after).replace(QLatin1Char(','), QLatin1Char('.')))
        << c.density << " " << c.voc;
    EXPECT_EQ(errors_.shown.size(), c.refused ? 1u : 0u) << c.voc;
    EXPECT_EQ(form->MainTabs()->currentIndex(), c.tabAfter) << c.voc;
  }
}

}  // namespace

namespace {

// The window is no dialog, so Return presses a focused button only when the
// editor asks for it; each of the three must press, not only the default.
// Ok and Použít on the empty new item are refused; Zrušit closes it.
TEST_F(ItemForm, ReturnAndEnterPressTheFocusedBottomButton) {
  auto form = OpenNew();
  ASSERT_TRUE(form->Usable());
  form->activateWindow();
  for (const char* name : {"btn_ok", "btn_use", "btn_cancel"}) {
    // The main Return and the Enter of the number pad are two different keys in Qt, and both have
    // to press the button.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
      // Looked up again for every key, because the cancel button closes the editor and a new one
      // with new buttons takes its place.
      auto* button = form->findChild<QPushButton*>(QString::fromLatin1(name));
      ASSERT_NE(button, nullptr) << name;
      int pressed = 0;
      // Counts the presses of this one key. The link is cut below, since it refers to a counter
      // that ends with this pass.
      auto link = QObject::connect(button, &QPushButton::clicked, [&] { ++pressed; });
      button->setFocus();
      // Sent straight to the button, so a press can come only from the way the button's own key
      // event is handled.
      QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(button, &down);
      QObject::disconnect(link);
      EXPECT_EQ(pressed, 1) << name << " key " << key;
      if (!form->isVisible()) form = OpenNew();
    }
  }
}

// From the name field, without a Tab: Ctrl+S saves and keeps the editor,
// Ctrl+Return saves and closes it.
TEST_F(ItemForm, CtrlSAndCtrlReturnSaveFromAField) {
  auto form = OpenNew();
  ASSERT_TRUE(form->Usable());
  Fill(*form);
  form->activateWindow();
  QWidget* name = form->FieldControl("nazev_prod");
  auto* edit = qobject_cast<TEditBtn*>(name);
  // The control wraps a line edit, and the keys must go to that inner widget, as they do when a
  // user types.
  QWidget* target = edit ? static_cast<QWidget*>(edit->Edit()) : name;
  target->setFocus();
  QTest::keyClick(target, Qt::Key_S, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(script_.sends, 1) << (errors_.shown.empty() ? "" : errors_.shown.back());
  EXPECT_TRUE(form->isVisible());
  target->setFocus();
  // A change is needed between the two saves, because OK on an unchanged product closes without
  // sending and the count would stay at 1.
  QTest::keyClicks(target, QStringLiteral(" B"));
  QTest::keyClick(target, Qt::Key_Return, Qt::ControlModifier);
  Settle();
  EXPECT_EQ(script_.sends, 2) << (errors_.shown.empty() ? "" : errors_.shown.back());
  EXPECT_FALSE(form->isVisible());
}

}  // namespace

// The sheet's classify button: without a composition the wizard refuses to start and nothing changes.
TEST_F(SheetFiles, ClassifyWithoutCompositionIsRefusedAndLeavesTheSheetAlone) {
  // Gives the sheet fields for classes and statements but no components, which is the situation
  // the wizard refuses.
  sheets_->SetColumnsInfo({ItemColumn("nazev_prod", TColumnType::Text, 300),
                           ItemColumn("producer_id", TColumnType::Lookup, 0), ItemColumn("class", TColumnType::Text, 100),
                           ItemColumn("h", TColumnType::Text, 100), ItemColumn("p", TColumnType::Text, 100)});
  auto form = std::make_unique<TItemForm>(nullptr, "demo", 2000001, sheets_);
  ASSERT_TRUE(form->Usable());
  form->show();
  QApplication::processEvents();
  form->MainTabs()->setCurrentIndex(2);
  auto* classify = form->findChild<QPushButton*>(QStringLiteral("btn_classm"));
  ASSERT_NE(classify, nullptr) << "the sheet's editor offers the wizard";
  // click() returns when its handler has finished, so the message is already recorded on the next
  // line.
  classify->click();
  ASSERT_FALSE(errors_.shown.empty());
  EXPECT_FALSE(form->Modified());
}

// The classification overview under the sheet's fields follows its classes and statements.
TEST_F(SheetFiles, OverviewShowsTheClassesSignalWordAndPictograms) {
  // Pictograms, classes and statement texts are looked up in these three tables, and they have to
  // be filled before the editor opens.
  for (auto [ld, file] : {std::pair{ldHGHS, "hghs.json"}, {ldClass, "class.json"}, {ldGHSHP, "ghshp.json"}})
    seed_->PutSeedFile(ld, file);
  sheets_->SetColumnsInfo({ItemColumn("nazev_prod", TColumnType::Text, 300),
                           ItemColumn("producer_id", TColumnType::Lookup, 0), ItemColumn("class", TColumnType::Text, 100),
                           ItemColumn("h", TColumnType::Text, 100), ItemColumn("p", TColumnType::Text, 100)});
  auto form = std::make_unique<TItemForm>(nullptr, "demo", 2000001, sheets_);
  ASSERT_TRUE(form->Usable());
  form->show();
  QApplication::processEvents();
  auto* html = form->findChild<QLabel*>(QStringLiteral("html_info"));
  ASSERT_NE(html, nullptr) << "the overview sits under the classification fields";
  // isVisibleTo asks whether the label would show within the form, so the result does not depend
  // on the window really being on the screen.
  EXPECT_FALSE(html->isVisibleTo(form.get())) << "no classes, no overview";
  // The statements are given as codes in a JSON array, the class as a record number. H319 and
  // EUH066 are checked separately because the overview puts them in different paragraphs.
  form->FieldOf("h")->Write(R"(["H319","EUH066"])");
  form->FieldOf("class")->Write("[67]");
  QApplication::processEvents();
  EXPECT_TRUE(html->isVisibleTo(form.get()));
  EXPECT_NE(html->text().indexOf(QStringLiteral("H319")), -1) << html->text().toStdString();
  EXPECT_NE(html->text().indexOf(QStringLiteral("EUH066")), -1) << "the EUH paragraph";
  auto* picture = form->findChild<QLabel*>(QStringLiteral("Image0"));
  ASSERT_NE(picture, nullptr);
  EXPECT_TRUE(picture->isVisibleTo(form.get())) << "the exclamation mark of Eye Irrit. 2";
  // One class brings one pictogram here, so the next picture label has to stay hidden.
  EXPECT_FALSE(form->findChild<QLabel*>(QStringLiteral("Image1"))->isVisibleTo(form.get()));
  // The statements in "h" are left as they are; removing the class alone must hide the overview
  // and its pictogram.
  form->FieldOf("class")->Write("");
  QApplication::processEvents();
  EXPECT_FALSE(html->isVisibleTo(form.get()));
  EXPECT_FALSE(picture->isVisibleTo(form.get()));
}

namespace {

// A sheet made of other sheets: the components follow the mixture list, a
// replaced sheet's contribution goes before the new one's comes, an emptied
// list takes away what the removed sheets brought, and the save keeps the list.
TEST_F(SheetFiles, TheMixtureListBringsAndTakesItsSheetsComponents) {
  seed_->PutSeedFile(ldEccs, "eccs.json");
  TAllData& t = seed_->Tables();
  // The list of mixed sheets is edited in a table of its own, which this test fills by hand where
  // a user would use the mixture window.
  t.AddTable(ldMSDSMixture);
  TBasicData* mixture = t.GetObject(ldMSDSMixture);
  // Sheet A: ethanol 10 %, acetone 20 %; sheet B: acetone 50 %; the edited sheet has substance 3 at 5 %.
  Put(sheets_, json::array{
                   json::object{{"id", 2000005}, {"data", json::object{{"nazev_prod", "A"}, {"items", json::array{json::array{1, "10"}, json::array{2, "20"}}}}}},
                   json::object{{"id", 2000006}, {"data", json::object{{"nazev_prod", "B"}, {"items", json::array{json::array{2, "50"}}}}}},
                   json::object{{"id", 2000001},
                                {"data", json::object{{"nazev_prod", "List"}, {"producer_id", 2},
                                                      {"files", json::array{json::array{"a.pdf", "2025-01-01", 0, 1, 0}}},
                                                      {"items", json::array{json::array{3, "5"}}}}}}});
  auto form = std::make_unique<TItemForm>(nullptr, "demo", 2000001, sheets_);
  ASSERT_TRUE(form->Usable());
  form->show();
  QApplication::processEvents();
  form->MainTabs()->setCurrentIndex(1);
  ASSERT_NE(form->MixtureButton(), nullptr);
  EXPECT_TRUE(form->MixtureButton()->isVisible());
  // Replaces the whole mixture list in the order the editor depends on: BeforeMixtureChange while
  // the table still has the old rows, then the new rows, then MixtureChange. With the first call
  // left out, the old sheets' contribution would stay in the composition.
  const auto setMixture = [&](std::vector<std::pair<std::int64_t, double>> rows) {
    form->BeforeMixtureChange();
    mixture->EmptyTable();
    json::array list;
    std::int64_t id = 0;
    for (const auto& [sheet, content] : rows)
      list.push_back(json::object{{"id", ++id}, {"data", json::object{{"bl", json::array{sheet}}, {"content", content}}}});
    if (!list.empty()) Put(mixture, list);
    form->MixtureChange();
  };
  // Maps each substance to the upper end of its concentration, so the order of the components does
  // not matter to the comparison.
  const auto composition = [&form] {
    std::map<std::int64_t, double> upper;
    for (const TItemInfoRecord& c : form->Components()) upper[c.ID] = c.Upper;
    return upper;
  };
  using TUppers = std::map<std::int64_t, double>;
  setMixture({{2000005, 50}});
  // Half of sheet A brings 10 x 0.5 = 5 of ethanol and 20 x 0.5 = 10 of acetone. Substance 3 is
  // the sheet's own and keeps its 5.
  EXPECT_EQ(composition(), (TUppers{{1, 5}, {2, 10}, {3, 5}}));
  EXPECT_TRUE(form->Modified());
  setMixture({{2000006, 100}});
  // All of sheet B brings acetone at 50. Ethanol came only from A and is gone, and acetone is 50
  // and not 60, because A's share was taken off first.
  EXPECT_EQ(composition(), (TUppers{{2, 50}, {3, 5}}));
  setMixture({});
  // With an empty list only the sheet's own component is left, unchanged by the three lists before
  // it.
  EXPECT_EQ(composition(), (TUppers{{3, 5}}));
  setMixture({{2000005, 25}, {2000006, 50}});
  form->SaveClick(false);
  Settle();
  ASSERT_EQ(script_.sends, 1) << (errors_.shown.empty() ? "" : errors_.shown.back());
  const json::value record = json::parse(script_.body).at("data").as_array().at(0);
  // The list is sent as pairs of sheet and share, and the larger share, 50, comes first although
  // it was entered second.
  EXPECT_EQ(json::serialize(record.at("blitems")), "[[2000006,5E1],[2000005,2.5E1]]");
  // Reopened, the list is the saved one.
  sheets_->EmptyTable();
  // The record just sent is stored as the sheet, so the second editor reads the list in exactly
  // the form in which it was saved.
  Put(sheets_, json::array{json::object{{"id", 2000001}, {"data", record}}});
  auto again = std::make_unique<TItemForm>(nullptr, "demo", 2000001, sheets_);
  ASSERT_TRUE(again->Usable());
  EXPECT_EQ(mixture->Count(), 2);
}

// A sheet picked for a product offers its filled fields with their captions and texts: the name only for a new
// product; what the user ticks is written, nothing else; every row ticked starts from an empty sheet; the
// composition follows a ticked one. Cancel, no tick, no sheet or a sheet with nothing to offer change nothing.
class SheetTransfer : public SheetFiles {
 protected:
  void SetUp() override {
    SheetFiles::SetUp();
    seed_->PutSeedFile(ldEccs, "eccs.json");
    seed_->PutSeedFile(ldProducer, "producer.json");
    TAllData& t = seed_->Tables();
    t.AddTable(ldMSDSTransfer);
    TColumnsInfo columns = items_->ColumnsInfo();
    for (const char* f : {"bl", "h"}) columns.push_back(ItemColumn(f, TColumnType::Lookup, 0));
    columns.push_back(ItemColumn("items", TColumnType::Text, 0));
    columns.push_back(ItemColumn("poznamka", TColumnType::Text, 200));
    items_->SetColumnsInfo(columns);
    // Column lists requested by table name are answered from the item table as it stands at that
    // moment; any other name gets an empty list. The lambda uses the fixture, which owns the
    // tables it is set on.
    t.SetColumnsLoader([this](TAllData&, const std::string& table, const std::string&) {
      return table == "table" ? items_->ColumnsInfo() : TColumnsInfo{};
    });
    // The first sheet has something in each field that can be offered. The second has only an
    // empty name, so there is nothing to offer.
    Put(sheets_, json::array{json::object{{"id", 2000002},
                                          {"data", json::object{{"nazev_prod", "Ředidlo S 6006"},
                                                                {"producer_id", 2},
                                                                {"items", json::array{json::array{1, "40"}}}}}},
                             json::object{{"id", 2000003}, {"data", json::object{{"nazev_prod", ""}}}}});
  }
  std::unique_ptr<TItemForm> OpenItem(std::int64_t id) {
    if (id == -1) return OpenNew();
    auto form = std::make_unique<TItemForm>(nullptr, "demo", id, items_);
    form->show();
    Settle();
    return form;
  }
  // Reads the raw value kept for the control, for example "2" for a producer, where the field's
  // own text would be the producer's name.
  static QString Value(TItemForm& form, const char* field) {
    return QString::fromStdString(AllControls().GetObject(form.FieldControl(field))->Value);
  }
};

TEST_F(SheetTransfer, TheTickedValuesOfThePickedSheetAreWritten) {
  struct TCase {
    const char* what;
    std::int64_t product;
    std::string sheet;
    std::vector<QString> offered;  // the list's rows; empty: no list shows
    std::vector<int> ticked;       // -1: cancel
    QString name, producer;  // producer "0": none
    std::size_t components;
  };
  // Only the beginnings of the rows are compared, because the text that describes the composition
  // after its caption is not fixed here.
  const QString producer = QStringLiteral("Pole producer_id: Moravská chemie"), composition = QStringLiteral("Pole items: ");
  const TCase cases[] = {
      {"an existing product: the name is not offered; the producer ticked", 2000001, "[2000002]",
       {producer, composition}, {0}, "A", "2", 0},
      {"a new product: the name offered; every row ticked", -1, "2000002",
       {QStringLiteral("Pole nazev_prod: Ředidlo S 6006"), producer, composition}, {0, 1, 2}, "Ředidlo S 6006", "2", 1},
      {"the composition alone", 2000001, "[2000002]", {producer, composition}, {1}, "A", "0", 1},
      {"cancel", 2000001, "[2000002]", {producer, composition}, {-1}, "A", "0", 0},
      {"nothing ticked", 2000001, "[2000002]", {producer, composition}, {}, "A", "0", 0},
      {"a sheet with nothing to offer", 2000001, "[2000003]", {}, {}, "A", "0", 0},
      {"no sheet", 2000001, "", {}, {}, "A", "0", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto form = OpenItem(c.product);
    ASSERT_TRUE(form->Usable());
    // Gives the new product a name that the sheet's name must overwrite when it is ticked.
    if (c.product == -1) form->FieldOf("nazev_prod")->Write("A");
    form->MainTabs()->setCurrentIndex(1);
    form->MainTabs()->setCurrentIndex(0);
    // A new product is modified already, an existing one is not. The check at the end is therefore
    // relative to this value.
    const bool modifiedBefore = form->Modified();
    std::vector<QString> offered;
    // The list is a modal window that holds up TransferFromSheet until it is closed, so this code
    // must be queued beforehand and runs inside the window's event loop. In the cases without a
    // list it fires in Settle, finds no modal window and returns.
    QTimer::singleShot(0, [&] {
      QWidget* shown = QApplication::activeModalWidget();
      if (!shown) return;
      EXPECT_EQ(shown->objectName(), QStringLiteral("SheetTransferForm"));
      auto* list = shown->findChild<QListWidget*>(QStringLiteral("lst_transfer"));
      ASSERT_NE(list, nullptr);
      for (int i = 0; i < list->count(); ++i) {
        offered.push_back(list->item(i)->text());
        // No row may start ticked, so a user who only presses Return changes nothing.
        EXPECT_EQ(list->item(i)->checkState(), Qt::Unchecked);
      }
      for (int i : c.ticked)
        if (i >= 0) list->item(i)->setCheckState(Qt::Checked);
      // The single entry -1 means Esc. An empty list of ticks presses Return, which is the
      // separate case of confirming without a choice.
      PressKey(shown, c.ticked == std::vector<int>{-1} ? Qt::Key_Escape : Qt::Key_Return);
    });
    form->TransferFromSheet(c.sheet);
    Settle();
    // Has to be an ASSERT: the loop below indexes both lists with one counter.
    ASSERT_EQ(offered.size(), c.offered.size()) << (offered.empty() ? "" : offered[0].toStdString());
    for (std::size_t i = 0; i < offered.size(); ++i)
      EXPECT_TRUE(offered[i].startsWith(c.offered[i])) << offered[i].toStdString();
    EXPECT_EQ(form->FieldOf("nazev_prod")->Text(), c.name);
    EXPECT_EQ(Value(*form, "producer_id"), c.producer);
    EXPECT_EQ(form->Components().size(), c.components);
    // The editor may count as changed only if a value was really written, so cancelling or ticking
    // nothing must leave the flag as it was.
    const bool written = c.producer != QLatin1String("0") || c.components > 0;
    EXPECT_EQ(form->Modified(), modifiedBefore || written);
    if (c.components > 0) {
      EXPECT_EQ(form->Components()[0].Upper, 40);
    }
    // Some of the editors have changes by now; answering yes lets each close before the next case
    // opens its own.
    form->SetQuestionHandler([](int) { return true; });
    form->close();
  }
}

}  // namespace

namespace {

// The classify button first fetches the registration dossier of a component whose substance has one:
// a late answer is waited for and reaches the wizard; one that never comes ends the wait at its limit
// with a message naming the component, and the wizard still starts. The editor keeps running meanwhile.
class SheetDossiers : public SheetFiles {
 protected:
  void SetUp() override {
    SheetFiles::SetUp();
    seed_->PutSeedFile(ldEccs, "eccs.json");
    TAllData& t = seed_->Tables();
    t.AddTable(ldECCSInfo);
    // The dossier record of substance 1 has an entry under "du" but an empty "t4"; the classify
    // button finds by this row that there is a dossier to fetch.
    t.GetObject(ldECCSInfo)->SetColumnsInfo({ItemColumn("eccsid", TColumnType::Integer), ItemColumn("t4", TColumnType::Text)});
    Put(t.GetObject(ldECCSInfo),
        json::array{json::object{{"id", 2000001}, {"data", json::parse(R"({"eccsid":1,"du":["D"],"t4":""})")}}});
    sheets_->SetColumnsInfo({ItemColumn("nazev_prod", TColumnType::Text, 300),
                             ItemColumn("producer_id", TColumnType::Lookup, 0), ItemColumn("class", TColumnType::Text, 100),
                             ItemColumn("h", TColumnType::Text, 100), ItemColumn("p", TColumnType::Text, 100)});
    Put(sheets_, json::array{json::object{{"id", 2000001},
                                          {"data", json::object{{"nazev_prod", "List"}, {"producer_id", 2},
                                                                {"items", json::array{json::array{1, "40"}}}}}}});
    // The stand-in's answer for ethanol's dossier, in the shape it sends.
    std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/dataservice/seed/operations/dossiers.json");
    const json::value all = json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
    // Takes the seed's dossier for ethanol and adds an empty "Study" list where the seed has none,
    // so the answer has the same members either way.
    for (const auto& e : all.as_array())
      if (e.at("eccsid") == 1)
        answer_ = json::serialize(json::object{{"eccsid", 1}, {"id", e.at("id")}, {"Dossier", e.at("Dossier")},
                                               {"Study", e.as_object().contains("Study") ? e.at("Study") : json::array()}});
    ASSERT_FALSE(answer_.empty());
    // The number 61 ties the two halves together: AnswerAfter announces a result under this index,
    // and the editor then collects the text here. Any other index gets no answer.
    services_.takeAnswer = [this](std::int32_t id) -> std::optional<std::string> {
      if (id != 61) return std::nullopt;
      return answer_;
    };
    services_.dropRequests = [this](const QObject*) { ++dropped_; };
    // Shortened from the 60 seconds that TearDown restores. The late answer at 200 ms still fits
    // into 400 ms, and the answer that does not come ends the wait quickly.
    SetWizardDossierLimit(std::chrono::milliseconds(400));
  }
  void TearDown() override {
    // The limit belongs to the whole process and not to the fixture, so leaving it at 400 ms would
    // affect later tests.
    SetWizardDossierLimit(std::chrono::milliseconds(60000));
    SheetFiles::TearDown();
  }
  // Answers after delay; never with a negative delay.
  void AnswerAfter(int delayMs) {
    services_.requestDossier = [this, delayMs](const std::string& url, std::int64_t id, const TWindowHandle& window,
                                               const QObject*) {
      asked_.emplace_back(id, url);
      // Returning true accepts the request, so the editor starts to wait; no message follows, and
      // only the limit can end that wait.
      if (delayMs < 0) return true;
      TThreadProgressInfo end;
      end.Caption = "dossier";
      end.Kind = pkDone;
      end.State = static_cast<std::uint8_t>(TServiceResult::Ok);
      end.ThreadIndex = 61;
      // Window and message are copied into the timer's function, because it runs long after this
      // call has returned.
      QTimer::singleShot(delayMs, [window, end] { PostProgressInfo(window, WM_ASYNC_RESULT, end); });
      return true;
    };
  }
  // The sheet with its composition tab built.
  std::unique_ptr<TItemForm> OpenSheet() {
    auto form = std::make_unique<TItemForm>(nullptr, "demo", 2000001, sheets_);
    EXPECT_TRUE(form->Usable());
    form->show();
    QApplication::processEvents();
    form->MainTabs()->setCurrentIndex(1);
    QApplication::processEvents();
    // The dossier is fetched for components, so the single one must be loaded before a test clicks
    // the button.
    EXPECT_EQ(form->Components().size(), 1u);
    return form;
  }
  // Clicks classify; every window that shows modally meanwhile is noted and closed (the message, the wizard).
  void Classify(TItemForm& form) {
    // The click does not return while a modal window is open, so a timer looks for such windows
    // from inside their event loops. It notes the texts of each one and closes it, and the click
    // can go on.
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [this] {
      // The wizard is a window of its own, not a dialog: closing it is its Esc.
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || !modal->isVisible()) return;
      QString text;
      for (QLabel* label : modal->findChildren<QLabel*>()) text += label->text() + "|";
      // A picture is taken only if the test has set a name for it, and only of the first window,
      // while it is still open.
      if (modals_.empty() && !firstShot_.isEmpty()) ShootAndCheck(modal, firstShot_);
      modals_.push_back(text.toStdString());
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
      else modal->close();
    });
    closer.start();
    auto* classify = form.findChild<QPushButton*>(QStringLiteral("btn_classm"));
    ASSERT_NE(classify, nullptr);
    // While the wait runs, the editor's events go on and it cannot be closed from under it.
    QTimer::singleShot(100, &form, [this, &form, classify] {
      // At 100 ms the answer (200 ms) and the limit (400 ms) are both still ahead, so this runs in
      // the middle of the wait. The form is the timer's context, and a check that has not fired is
      // dropped together with the form.
      duringWait_ = !classify->isEnabled();
      form.close();
      closedDuringWait_ = !form.isVisible();
    });
    classify->click();
  }

  TFakeWindowServices services_;
  std::string answer_;
  std::vector<std::pair<std::int64_t, std::string>> asked_;
  std::vector<std::string> modals_;
  int dropped_ = 0;
  // Both start with the value that fails the checks, so a test cannot pass if the look into the
  // wait did not take place.
  bool duringWait_ = false, closedDuringWait_ = true;
  QString firstShot_;
};

TEST_F(SheetDossiers, ALateDossierIsWaitedForAndKept) {
  AnswerAfter(200);
  auto form = OpenSheet();
  Classify(*form);
  // One request for one component. The id passed with it is the substance's, 1 for ethanol.
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_EQ(asked_[0].first, 1);
  EXPECT_TRUE(duringWait_) << "the button waits with the editor";
  EXPECT_FALSE(closedDuringWait_);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(modals_.size(), 1u) << "no message, only the wizard";
  for (const std::string& text : modals_) EXPECT_EQ(text.find("ethanol"), std::string::npos) << text;
  // A copy is completed from the dossiers kept for this editor, the same way the wizard's
  // components get theirs. The editor's own components are not touched.
  TItemInfoRecords components = form->Components();
  TComponentDossiers::Of(form.get()).ApplyTo(components);
  EXPECT_TRUE(DossierHasClasses(components[0].ServiceDossier)) << "the wizard gets the dossier";
  EXPECT_TRUE(TComponentDossiers::Of(form.get()).Missing(form->Components()).empty());
  EXPECT_FALSE(form->Modified()) << "nothing of the sheet changed";

  // The next run has it already: nothing asked again.
  Classify(*form);
  EXPECT_EQ(asked_.size(), 1u);
}

TEST_F(SheetDossiers, ADossierThatNeverComesEndsTheWaitWithAMessage) {
  AnswerAfter(-1);
  auto form = OpenSheet();
  firstShot_ = QStringLiteral("wizard_dossier_late_CZ.png");
  Classify(*form);
  ASSERT_EQ(asked_.size(), 1u);
  ASSERT_FALSE(modals_.empty());
  // Compared in lower case, since the message may start the name with a capital letter.
  EXPECT_NE(QString::fromStdString(modals_[0]).toLower().indexOf(QStringLiteral("ethanol")), -1) << modals_[0];
  EXPECT_EQ(modals_.size(), 2u) << "the message, then the wizard without the dossier";
  // The request is still open when the limit ends the wait. It is dropped, so that a later answer
  // does not reach an editor that has stopped waiting.
  EXPECT_GE(dropped_, 1) << "the request left behind is stopped";
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(form->findChild<QPushButton*>(QStringLiteral("btn_classm"))->isEnabled());
  // A timeout is not remembered as an answer. The component still counts as missing, and the next
  // click asks for it again.
  EXPECT_FALSE(TComponentDossiers::Of(form.get()).Missing(form->Components()).empty()) << "asked again next time";
  EXPECT_FALSE(form->Modified());
}

}  // namespace

namespace {

// A colleague's save of the open product arrives with the update pull (the row
// stored anew with a newer stamp, then announced): the editor says so at once
// and asks before a save would overwrite it; its own version or other rows
// announced change nothing.
class ItemRemoteChange : public ItemForm {
 protected:
  // Stores one version of a product, with the code taken from the id (2000001 gets "1"). The stamp
  // is what tells versions apart: an announcement with the stamp the editor opened with is no
  // foreign change.
  void StoreVersion(std::int64_t id, const char* name, std::int64_t stamp) {
    Put(items_, json::array{json::object{{"id", id},
                                         {"data", json::object{{"prod_id", std::to_string(id - 2000000)},
                                                               {"nazev_prod", name}}},
                                         {"lastmodifieddate", stamp}}});
  }
  std::unique_ptr<TItemForm> OpenStored() {
    // Stamp 100 is the version the editor knows. The tests below store 100 again for the same
    // version and 150 for a colleague's.
    StoreVersion(2000001, "A", 100);
    auto form = std::make_unique<TItemForm>(nullptr, "demo", 2000001, items_);
    EXPECT_TRUE(form->Usable());
    form->show();
    QApplication::processEvents();
    form->MainTabs()->setCurrentIndex(1);  // the later tabs are built
    form->MainTabs()->setCurrentIndex(0);
    // Makes the record valid and leaves unsaved edits in it, so a save is held back by the
    // conflict question alone.
    form->FieldOf("nazev_prod")->Write("A upravené");
    form->FieldOf("producer_id")->Write("[3]");
    form->FieldOf("hustota")->Write("0.5");
    return form;
  }
  static QString RemoteText(TItemForm& form) {
    return form.findChild<TFormStatusBar*>(QStringLiteral("StatusBar"))->Panel(2)->text();
  }
};

TEST_F(ItemRemoteChange, OwnVersionAndOtherRowsAskNothing) {
  auto form = OpenStored();
  int asked = 0;
  // Answers with cancel, so a question asked without need would also stop the save and leave the
  // send count at 0.
  form->SetConflictHandler([&] {
    ++asked;
    return TRemoteConflictAnswer::Cancel;
  });
  // The same version pulled again, and another product's save.
  StoreVersion(2000001, "A", 100);
  form->RemoteRowChanged(ldtable0, {uaUpdated, 2000001});
  StoreVersion(2000002, "B", 130);
  form->RemoteRowChanged(ldtable0, {uaUpdated, 2000002});
  // The same id in another data file's table is a different product; table and id both have to
  // match.
  form->RemoteRowChanged(ldtable1, {uaUpdated, 2000001});
  EXPECT_FALSE(form->RemoteChange());
  EXPECT_TRUE(RemoteText(*form).isEmpty());
  form->SaveClick(false);
  Settle();
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(script_.sends, 1);
}

TEST_F(ItemRemoteChange, TheUsersAnswerDecidesWhatASaveDoes) {
  struct Case {
    const char* what;
    TRemoteConflictAnswer answer;
    int sends;
    bool open;
    int modalResult;
  };
  // The three answers differ in what is sent and whether the window stays. Loading the other
  // version closes the editor with a result of its own, which tells the caller to open the product
  // again.
  for (const Case& c : {Case{"cancel keeps the edits, sends nothing", TRemoteConflictAnswer::Cancel, 0, true,
                             kModalNone},
                        Case{"overwrite sends the edits", TRemoteConflictAnswer::Overwrite, 1, true, kModalNone},
                        Case{"load theirs closes for the reopen", TRemoteConflictAnswer::LoadTheirs, 0, false,
                             kItemModalReload}}) {
    SCOPED_TRACE(c.what);
    script_.sends = 0;
    auto form = OpenStored();
    int asked = 0;
    form->SetConflictHandler([&] {
      ++asked;
      return c.answer;
    });
    // The new version is stored before it is announced, as the update pull does it, because the
    // editor compares its stamp with that of the stored row.
    StoreVersion(2000001, "A od kolegy", 150);
    form->RemoteRowChanged(ldtable0, {uaUpdated, 2000001});
    EXPECT_TRUE(form->RemoteChange());
    EXPECT_EQ(RemoteText(*form), QStringLiteral("Záznam mezitím uložil jiný uživatel."));
    form->SaveClick(false);
    Settle();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(script_.sends, c.sends);
    EXPECT_EQ(form->isVisible(), c.open);
    EXPECT_EQ(form->ModalResult(), c.modalResult);
    if (c.open) EXPECT_EQ(form->FieldOf("nazev_prod")->Text(), QStringLiteral("A upravené"));
    // Only the overwriting answer has a second save to check.
    if (c.sends == 0) continue;
    // After the overwrite the saved version is the editor's: the next save asks nothing.
    EXPECT_FALSE(form->RemoteChange());
    EXPECT_TRUE(RemoteText(*form).isEmpty());
    form->SaveClick(false);
    Settle();
    // The question count stays at 1 and the send count reaches 2: the overwrite has settled the
    // conflict, and the next save goes straight through.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(script_.sends, 2);
  }
}

TEST_F(ItemRemoteChange, ADeletionIsShownAsSuch) {
  auto form = OpenStored();
  // The row is still in the table; the kind of the announced action alone makes this a deletion
  // and selects the other text.
  form->RemoteRowChanged(ldtable0, {uaDeleted, 2000001});
  EXPECT_TRUE(form->RemoteChange());
  EXPECT_EQ(RemoteText(*form), QStringLiteral("Záznam mezitím smazal jiný uživatel."));
}

}  // namespace

namespace {

TEST(ItemLayout, TheCompositionRelaysOutPastSevenPixelsWithAGapByWidth) {
  // A new layout is due when the width differs from the remembered one by more than 7 pixels in
  // either direction: 632 after 625 is not, 633 is, and so is 617. A remembered width of 0 means
  // no layout yet and makes it due at once.
  struct DueCase {
    int width, remembered;
    bool due;
  };
  for (const DueCase& c : {DueCase{625, 625, false}, DueCase{631, 625, false}, DueCase{632, 625, false},
                           DueCase{633, 625, true},
                           DueCase{618, 625, false}, DueCase{617, 625, true}, DueCase{625, 0, true}})
    EXPECT_EQ(CompositionRelayoutDue(c.width, c.remembered), c.due) << c.width << " after " << c.remembered;
  // The design width of 625 and a width of 0 give no gap value at all. The gap jumps from 5 to 10
  // between 749 and 750, which is 1.2 x 625, and grows with the width from there.
  struct GapCase {
    int width;
    std::optional<int> gap;
  };
  for (const GapCase& c : {GapCase{625, std::nullopt}, GapCase{500, 3}, GapCase{700, 4}, GapCase{749, 5},
                           GapCase{750, 10}, GapCase{1000, 19}, GapCase{1200, 29}, GapCase{1500, 43}, GapCase{0, std::nullopt}})
    EXPECT_EQ(CompositionColumnGap(c.width), c.gap) << c.width;
}

// The box widened by 6 pixels keeps its layout, by 8 it is laid out anew;
// across the step at 1.2 times the design width the gap tells which happened.
TEST_F(ItemForm, WideningTheCompositionBySixPixelsKeepsItsLayoutByEightRelaysIt) {
  auto form = OpenNew();
  form->MainTabs()->setCurrentIndex(1);
  Settle();
  QGroupBox* box = form->GroupBox(QStringLiteral("gb_item"));
  ASSERT_NE(box, nullptr);
  // Resizes the window by the difference the box still lacks. The check at the end matters,
  // because the later expectations depend on exact pixel widths.
  const auto widenTo = [&](int width) {
    form->resize(form->width() + width - box->width(), form->height());
    Settle();
    ASSERT_EQ(box->width(), width);
  };
  const auto gap = [&] { return static_cast<QGridLayout*>(box->layout())->horizontalSpacing(); };
  widenTo(745);
  EXPECT_EQ(gap(), 5);
  // A width of 751 would call for the gap of 10, but it is only 6 away from the layout made at
  // 745.
  widenTo(751);
  EXPECT_EQ(gap(), 5) << "within seven pixels the layout stays";
  // The distance is measured from the last layout, 745, and not from the last width, 751. That
  // makes it 8, and the box is laid out again; with 751 remembered it would be 2 and the gap would
  // stay at 5.
  widenTo(753);
  EXPECT_EQ(gap(), 10);
}

TEST_F(ItemComposition, ACompositionCellShowsItsColumnAndValueInTheStatusBar) {
  auto form = OpenNew();
  form->MainTabs()->setCurrentIndex(1);
  Settle();
  ASSERT_TRUE(form->TakeComponent(1, 1));
  QLineEdit* concentration = form->ComponentEdit(4, 1)->Edit();
  concentration->setText(QStringLiteral("30"));
  // Called directly with the cell's line edit, so the test needs neither an active window nor a
  // focus event.
  form->ShowFieldStatus(concentration);
  const QString shown = form->findChild<TFormStatusBar*>(QStringLiteral("StatusBar"))->Panel(0)->text();
  EXPECT_TRUE(shown.endsWith(QStringLiteral(": 30"))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("<b>"))) << shown.toStdString();
  // Showing a cell also moves the overview to its component. The index counts from 0, so row 1 is
  // component 0.
  EXPECT_EQ(form->ShownComponent(), 0);
}

}  // namespace

namespace {

// The sheets' table announces its rows only while a sheet is edited; a data
// file's table, which announces them anyway, keeps doing so after its editor.
TEST_F(SheetFiles, RowsAreAnnouncedWhileASheetIsOpenAndAsBeforeAfterwards) {
  // Puts the item table in the state of a data file that already announces its rows. The sheets'
  // table starts without the flag, and the editor has to restore each table to what it found.
  items_->SetFlag(cfRowMessages, true);
  ASSERT_FALSE(sheets_->HasFlag(cfRowMessages));
  {
    TItemForm sheet(nullptr, "demo", 2000001, sheets_);
    ASSERT_TRUE(sheet.Usable());
    EXPECT_TRUE(sheets_->HasFlag(cfRowMessages));
    // Both editors are open together, and at the end of the block the item's is destroyed first.
    // An editor that simply cleared the flag on closing would fail the check on items_ below.
    TItemForm item(nullptr, "demo", 2000001, items_);
    ASSERT_TRUE(item.Usable());
  }
  EXPECT_FALSE(sheets_->HasFlag(cfRowMessages));
  EXPECT_TRUE(items_->HasFlag(cfRowMessages));
  // A colleague's save of the open sheet reaches it like an item's.
  TItemForm sheet(nullptr, "demo", 2000001, sheets_);
  // The new version carries a stamp, while the sheet was opened from a row stored without one, so
  // the editor sees a version that is not its own.
  Put(sheets_, json::array{json::object{{"id", 2000001},
                                        {"data", json::object{{"nazev_prod", "List od kolegy"}, {"producer_id", 2}}},
                                        {"lastmodifieddate", 500}}});
  sheet.RemoteRowChanged(ldMSDS, {uaUpdated, 2000001});
  EXPECT_TRUE(sheet.RemoteChange());
}

}  // namespace
