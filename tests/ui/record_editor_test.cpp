// The generic record editor: controls from the column definitions, checks,
// multi-language records, the save path and its answers, the counted pause
// of the update pull, the edit-form pool, and the window-free rules.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <boost/json.hpp>
#include <fstream>
#include <set>
#include <sstream>

#include "seed_file.h"
#include "foundation/error_presenter.h"
#include "foundation/typed_number.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "store/basic_data.h"
#include "store/columns_loader.h"
#include "store/columns_info.h"
#include "store/json_data.h"
#include "store/record_saver.h"
#include "store/result_table.h"
#include "store/visual_data.h"
#include "ui/control_registry.h"
#include "ui/controls/date_edit.h"
#include "ui/controls/edit_btn.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/controls/labeled_field.h"
#include "ui/controls/list_combo.h"
#include "ui/editor/pull_pause.h"
#include "ui/editor/record_editor.h"
#include "ui/window_services.h"
#include "ui/editor/record_editor_values.h"
#include "ui/dialogs/query_dialog.h"
#include "fake_window_services.h"
#include "ui_test_support.h"

namespace json = boost::json;

namespace {

// Runs TvtEditDetailForm on seeded tables, with the service, the error boxes and the window
// services replaced by scripted objects. A typical test stores a template and column definitions,
// opens a form, types into its controls and calls btn_okClick. The form then either refuses with
// an error, which CountingPresenter collects, or hands a body to ScriptedSaver, whose posted end
// message settles the outcome once events are delivered. Template and columns have to be stored
// before the form is opened, because it builds its controls from them. Saver factory and error
// presenter are shared by the process, so they are set and undone around each test.
void PutRows(TBasicData* table, const json::array& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// The caption is "Pole " plus the field name, which later tests expect in labels and in the status
// bar. Type 2 is the one code that sets PerLanguage, so a test asks for a multi-language column
// just by passing 2.
TColumnInfo Column(const std::string& field, std::uint8_t type, int maxLength = 20, std::uint8_t display = 0) {
  TColumnInfo c;
  c.FieldName = field;
  c.Caption = "Pole " + field;
  c.TypeCode = type;
  c.PerLanguage = type == 2;
  c.MaxLength = maxLength;
  c.Display = display;
  return c;
}

// A saver whose answer the test decides; it posts the end of a save like the real one.
class ScriptedSaver final : public IRecordSaver {
 public:
  // Kept apart from the saver, because the factory hands each saver away to its new owner. The
  // test holds the script, sets the answer in it and reads sends and lastBody afterwards; the
  // saver refers to it, so the script has to live longer.
  struct Script {
    bool reachable = true;
    TServiceResult state = TServiceResult::Ok;
    int status = 200;
    std::string answer = "[]";
    int sends = 0;
    std::string lastBody;
  };
  explicit ScriptedSaver(Script& script) : s_(script) {}
  bool Reachable(bool) override { return s_.reachable; }
  // Counts the call, keeps the body and posts the end of the save straight away. The caller gets
  // true even for a scripted failure, since the failure travels in the message; a test sees the
  // outcome only after the posted events are delivered.
  bool Send(const std::string&, const std::string& body, const std::string&, bool) override {
    ++s_.sends;
    s_.lastBody = body;
    TThreadProgressInfo end;
    // Error and Conflict both end as pkFailed; State carries which of the two it was.
    end.Kind = s_.state == TServiceResult::Ok ? pkDone : pkFailed;
    end.State = static_cast<std::uint8_t>(s_.state);
    PostProgressInfo(window_, WM_SAVE_PROGRESS, end);
    return true;
  }
  bool IsPending() const override { return false; }
  void SetTableName(const std::string&) override {}
  std::string LastAnswer() const override { return s_.answer; }
  std::string LastError() const override { return "scripted"; }
  int HttpStatus() const override { return s_.status; }
  void SetHttpStatus(int status) override { s_.status = status; }
  TServiceResult State() const override { return s_.state; }
  void Stop() override {}
  void SetProgressWindow(const TWindowHandle& window) override { window_ = window; }
  TWindowHandle ProgressWindow() const override { return window_; }

 private:
  Script& s_;
  TWindowHandle window_;
};

// Errors are counted instead of shown in a box.
class CountingPresenter final : public IErrorPresenter {
 public:
  // Each call adds one entry to both vectors, so the same index means the same box as long as the
  // two are cleared together.
  int ShowTextMessage(const TErrorBox& box) override {
    messages.push_back(box.message);
    details.push_back(box.detail);
    return 0;
  }
  void ShowSystemBox(const TErrorBox& box) override {
    messages.push_back(box.message);
    details.push_back(box.detail);
  }
  void SendErrorReport(const ETolvaException&) override {}
  std::vector<std::string> messages;
  std::vector<std::string> details;  // the heading of each message
};

// Saves, uploads and their progress reach the editor as messages posted on
// this thread: delivering what is queued settles the outcome, no waiting.
template <class Pred>
bool AfterPostedEvents(Pred pred) {
  // One pass over the queue and then a single look at the condition: a result that is not there by
  // now fails the test instead of being waited for.
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
  return pred();
}

// One store with the languages, the template rows and the edited tables.
class RecordEditor : public testing::Test {
 protected:
  TFakeWindowServices services_;
  void SetUp() override {
    // The store has to exist first: the tables, the language rows and each form opened later hang
    // on it.
    seed_ = std::make_unique<TSeedTables>("CZ");
    TAllData& t = seed_->Tables();
    t.AddTable(ldTableInfo);
    t.AddTable(ldLang);
    // These rows decide how many edits a multi-language column gets. The tests below count on
    // three languages in the order CZ, SK, EN, which are also the record indexes 0, 1 and 2.
    PutRows(t.GetObject(ldLang), SeedFile("languages.json"));
    // Savers get script_ by reference, so a test can reset it with {} between two cases and the
    // forms opened later follow the new values.
    SetRecordSaverFactory([this](TAllData&) { return std::make_unique<ScriptedSaver>(script_); });
    services_.pullActive = [this](bool on) { pullSwitches_.push_back(on); };
    previousPresenter_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
  }
  // The presenter and the factory both lead back into this fixture, one to errors_, the other
  // through the captured this. They are taken out here, before the fixture's members are
  // destroyed.
  void TearDown() override {
    SetErrorPresenter(previousPresenter_);
    SetRecordSaverFactory({});
    // A test that ends with its save still in flight leaves the busy cursor
    // set: the tests that run after it check that none is left.
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }

  // Adds the table on first use and returns the stored one afterwards, so columns set through one
  // call are there when Open asks for the same table again.
  TBasicData* Table(LoadData ld) {
    TAllData& t = seed_->Tables();
    if (!t.GetObject(ld)) t.AddTable(ld);
    return t.GetObject(ld);
  }
  // The row is found by its name, which is the table's name, such as "producer". Ids run from 900
  // upwards with each call, so a second template in the same test gets a row of its own.
  void Template(const std::string& name, json::object templ) {
    PutRows(Table(ldTableInfo),
            json::array{json::object{{"id", 900 + templates_++}, {"data", json::object{{"n", name}, {"template", templ}}}}});
  }
  // An id of -1 opens a new record, another id edits the stored row. Questions that go through the
  // handler are noted in asked_ and answered with answerYes_, so they do not stop the test. The
  // handler uses this fixture, so the form must be gone before the fixture is.
  std::unique_ptr<TvtEditDetailForm> Open(LoadData ld, std::int64_t id = -1, std::uint16_t flags = 0,
                                          const std::string& key = "demo") {
    auto form = std::make_unique<TvtEditDetailForm>(nullptr, flags, Table(ld), QStringLiteral("Test"), key, id);
    form->SetQuestionHandler([this](int number) {
      asked_.push_back(number);
      return answerYes_;
    });
    return form;
  }
  // Sends real key presses, so key filters and change handling run as for a user. The old text is
  // selected and thus replaced; an empty text sends no keys, so Delete clears the selection
  // instead. A failed ASSERT here leaves this helper, not the calling test.
  static void Type(QWidget* control, const QString& text) {
    auto* edit = qobject_cast<TEditBtn*>(control);
    ASSERT_NE(edit, nullptr);
    edit->Edit()->setFocus();
    edit->Edit()->selectAll();
    QTest::keyClicks(edit->Edit(), text);
    if (text.isEmpty()) QTest::keyClick(edit->Edit(), Qt::Key_Delete);
  }

  std::unique_ptr<TSeedTables> seed_;
  CountingPresenter errors_;
  IErrorPresenter* previousPresenter_ = nullptr;
  ScriptedSaver::Script script_;
  // One entry for each call of the pull switch: false when the pull is stopped, true when it goes
  // on.
  std::vector<bool> pullSwitches_;
  std::vector<int> asked_;
  bool answerYes_ = true;
  int templates_ = 0;
};

// --- controls

TEST_F(RecordEditor, EveryTypeCodeGetsItsControl) {
  TColumnsInfo cols;
  json::object templ;
  // One column for each code from 0 to 13, named f0 to f13, so the table of cases can find a
  // control by its number. Type 5 gets the value 1 so that its check box starts ticked.
  for (int type = 0; type <= 13; ++type) {
    const std::string field = "f" + std::to_string(type);
    cols.push_back(Column(field, static_cast<std::uint8_t>(type)));
    templ[field] = type == 5 ? json::value(1) : json::value("");
  }
  Template("producer", templ);
  Table(ldProducer)->SetColumnsInfo(cols);
  auto form = Open(ldProducer);
  ASSERT_TRUE(form->Loaded());

  struct Case {
    int type;
    const char* kind;  // control class, or nullptr for no control
  } cases[] = {{0, nullptr},    {1, "TEditBtn"},  {2, "TEditBtn"},   {3, "TEditBtn"},  {4, "TEditBtn"},
               {5, "QCheckBox"}, {6, "TEditBtn"},  {7, "TEditBtn"},   {8, "TListCombo"}, {9, "TDateEdit"},
               {10, "TListCombo"}, {11, "TListCombo"}, {12, nullptr}, {13, "TEditBtn"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    QWidget* control = form->ControlOf("f" + std::to_string(c.type));
    if (!c.kind) {
      EXPECT_EQ(control, nullptr);
      continue;
    }
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->inherits(c.kind)) << control->metaObject()->className();
    // The entry behind a control carries the column's type, so code holding just the widget can
    // still tell what it edits.
    EXPECT_EQ(TvtEditDetailForm::EntryOf(control)->TypeCode, c.type);
  }
  // One edit per language for the multi-language column; the others once.
  EXPECT_EQ(form->MultiLangEdits().size(), 3u);
  // Fourteen codes less 0 and 12, which get no control, make 12; the multi-language column adds
  // two more edits for its second and third language, so 14.
  EXPECT_EQ(form->Controls().size(), 12u + 2u);
  // A pick edit is read-only; a check box with a value is checked.
  EXPECT_TRUE(static_cast<TEditBtn*>(form->ControlOf("f3"))->Edit()->isReadOnly());
  EXPECT_TRUE(static_cast<QCheckBox*>(form->ControlOf("f5"))->isChecked());
}

TEST_F(RecordEditor, AnUnchangedComboWritesItsShownItem) {
  Template("producer", json::object{{"n", "x"}, {"jn", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("n", 1), Column("jn", 10)});
  auto form = Open(ldProducer);
  auto* unit = qobject_cast<TListCombo*>(form->ControlOf("jn"));
  ASSERT_NE(unit, nullptr);
  ASSERT_GT(unit->Combo()->count(), 0);  // items from the translation row "cmb_jn"
  // The record's own value is empty while the combo shows an item. The entry has to hold the shown
  // item, as a JSON array with one string, or the save would store something other than what the
  // user saw.
  EXPECT_EQ(TvtEditDetailForm::EntryOf(unit)->Value, "[\"kg\"]");
  EXPECT_EQ(TvtEditDetailForm::LabelOf(unit), QStringLiteral("Jednotka"));
}

TEST_F(RecordEditor, TableWithoutShownColumnsHidesTheMainBox) {
  Template("producer", json::object{{"a", ""}, {"b", ""}});
  // Types 0 and 12 get no control, so the form loads but has nothing to put into the main box.
  Table(ldProducer)->SetColumnsInfo({Column("a", 0), Column("b", 12)});
  auto form = Open(ldProducer);
  ASSERT_TRUE(form->Loaded());
  EXPECT_TRUE(form->Controls().empty());
  EXPECT_TRUE(form->MainBox()->isHidden());
}

TEST_F(RecordEditor, DisplayFlagsAndActFileBox) {
  Template("producer", json::object{{"a", "x"}, {"b", ""}, {"c", ""}});
  // The last argument is the display flag: 1 shows the control disabled, 2 hides it, and c keeps
  // the default 0.
  Table(ldProducer)->SetColumnsInfo({Column("a", 1, 20, 1), Column("b", 1, 20, 2), Column("c", 1)});
  for (const std::int64_t id : {std::int64_t{-1}}) {
    auto form = Open(ldProducer, id, EditorFlag::efActFile);
    ASSERT_TRUE(form->Loaded());
    EXPECT_FALSE(form->ControlOf("a")->isEnabled());
    EXPECT_TRUE(form->ControlOf("b")->isHidden());
    ASSERT_NE(form->ActFileBox(), nullptr);
    EXPECT_TRUE(form->ActFileBox()->isChecked());  // new record
  }
}

TEST_F(RecordEditor, MultiLanguageEditsStackFieldByFieldWithTheirLabels) {
  Template("eccs", json::object{{"c", ""}, {"note", ""}, {"t3", ""}});
  Table(ldEccs)->SetColumnsInfo({Column("c", 1), Column("note", 2, 100), Column("t3", 2, 100)});
  auto form = Open(ldEccs);
  ASSERT_TRUE(form->Loaded());
  const auto& edits = form->MultiLangEdits();
  // Two fields in three languages; c is a plain column and is not among them.
  ASSERT_EQ(edits.size(), 6u);
  std::vector<std::pair<std::string, std::string>> order;
  std::vector<QWidget*> sorted(edits.begin(), edits.end());
  // Sorted by the position on the form, so the comparison is about what the user sees from top to
  // bottom and not about the order in which the edits were made.
  std::sort(sorted.begin(), sorted.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  for (QWidget* e : sorted) order.emplace_back(TvtEditDetailForm::EntryOf(e)->FieldName, form->RecordLanguage(e));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"note", "CZ"}, {"note", "SK"}, {"note", "EN"}, {"t3", "CZ"}, {"t3", "SK"}, {"t3", "EN"}};
  EXPECT_EQ(order, expected);
  // A field named t with a number is labelled by the language and that number alone; other fields,
  // such as note, keep their caption and get the language behind it.
  EXPECT_EQ(TvtEditDetailForm::LabelOf(form->ControlOf("t3", 0)), QStringLiteral("CZ (3)"));
  EXPECT_EQ(TvtEditDetailForm::LabelOf(form->ControlOf("note", 2)), QStringLiteral("Pole note EN"));
}

// --- checks

TEST_F(RecordEditor, TheLanguageMessageNamesTheLanguageLeftEmpty) {
  Template("eccs", json::object{{"c", ""}, {"note", ""}});
  Table(ldEccs)->SetColumnsInfo({Column("c", 1), Column("note", 2, 100)});
  struct Case {
    const char* texts[3];  // CZ, SK, EN
    int empty;             // the language left empty
  } cases[] = {{{"a", "", "c"}, 1}, {{"", "b", "c"}, 0}, {{"a", "b", ""}, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.empty);
    script_ = {};
    // Both vectors are emptied, because front() below has to give the heading and the message of
    // the same box.
    errors_.messages.clear();
    errors_.details.clear();
    auto form = Open(ldEccs);
    ASSERT_TRUE(form->Loaded());
    Type(form->ControlOf("c"), QStringLiteral("50-00-0"));
    for (int language = 0; language < 3; ++language)
      TvtEditDetailForm::SetControlText(form->ControlOf("note", language), QString::fromUtf8(c.texts[language]));
    form->btn_okClick();
    // The check runs before the saver is asked, so a refused record is not sent.
    EXPECT_EQ(script_.sends, 0);
    ASSERT_EQ(errors_.messages.size(), 1u);
    // Heading and message are joined, since the label may stand in either of them.
    const QString shown = QString::fromStdString(errors_.details.front() + "\n" + errors_.messages.front());
    // The label must appear for the empty language and for no other: with {"a", "", "c"} the text
    // names SK and leaves out CZ and EN.
    for (int language = 0; language < 3; ++language)
      EXPECT_EQ(shown.contains(TvtEditDetailForm::LabelOf(form->ControlOf("note", language))), language == c.empty)
          << shown.toStdString();
  }
}


TEST_F(RecordEditor, NumbersReadWithEitherSeparatorAndUnreadableOnesAreRefused) {
  Template("producer", json::object{{"n", ""}, {"i", 0}, {"x", 0}});
  Table(ldProducer)->SetColumnsInfo({Column("n", 1), Column("i", 4), Column("x", 6)});
  struct Case {
    const char* integer;
    const char* number;
    bool saved;
    json::value i, x;
  } cases[] = {
      {"12", "1,5", true, 12, 1.5},  {"12", "1.5", true, 12, 1.5}, {"", "", true, 0, 0.0},
      {"12", "abc", false, {}, {}},  {"1,5", "2", false, {}, {}},  {"1 2", "2", false, {}, {}},
      {"12", "1.234,5", false, {}, {}}, {"12", "1e999", false, {}, {}},
  };
  // A comma and a point both work as the decimal separator, and an empty edit reads as 0. Refused
  // are a fraction for the integer, a blank inside a number, a point and a comma together as in
  // 1.234,5, and 1e999, which is beyond the range of a double.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.integer) + " / " + c.number);
    script_ = {};
    auto form = Open(ldProducer);
    ASSERT_TRUE(form->Loaded());
    Type(form->ControlOf("n"), QStringLiteral("Firma"));
    // Set as pasted text would be: the edits' key filters never see it.
    for (const auto& [field, text] : {std::pair{"i", c.integer}, std::pair{"x", c.number}}) {
      TvtEditDetailForm::SetControlText(form->ControlOf(field), QString::fromUtf8(text));
      // Called by hand so that the form takes over the text that was just set, as it would after
      // an edit by the user.
      form->OnChange(form->ControlOf(field));
    }
    form->btn_okClick();
    EXPECT_EQ(script_.sends, c.saved ? 1 : 0);
    if (!c.saved) {
      EXPECT_FALSE(errors_.messages.empty());
      errors_.messages.clear();
      // Nothing was lost: the typed text is still there.
      EXPECT_EQ(TvtEditDetailForm::ControlText(form->ControlOf("x")), QString::fromUtf8(c.number));
      continue;
    }
    const json::value doc = form->Data()->Records[0].Document;
    EXPECT_EQ(doc.at("i"), c.i);
    // Compared as doubles, because a json::value holding the integer 0 does not equal one holding
    // 0.0.
    EXPECT_EQ(doc.at("x").to_number<double>(), c.x.to_number<double>());
  }
}

TEST_F(RecordEditor, RequiredMailAndCompanyNumberChecks) {
  Template("company", json::object{{"n", ""}, {"mail", ""}, {"ico", ""}});
  Table(ldCompany)->SetColumnsInfo({Column("n", 1), Column("mail", 1, 100), Column("ico", 1)});
  struct Case {
    const char* n;
    const char* mail;
    const char* ico;
    bool saved;
  } cases[] = {
      {"", "", "", false},                       // the first field is required
      {"Firma", "jana@firma.cz", "", true},
      {"Firma", "jana@firma.cz;info@firma.cz", "", true},
      {"Firma", "not a mail", "", false},
      {"Firma", "", "12ab", false},
      {"Firma", "", "12345679", true},
  };
  // Mail and company number are checked only when filled: a row with just one of them is saved.
  // Several addresses may stand in one field with a semicolon between them.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.n) + "|" + c.mail + "|" + c.ico);
    // The reset script answers with an empty array, so a saved "Firma" brings no row into the
    // table and the next case starts from the same data.
    script_ = {};
    auto form = Open(ldCompany);
    ASSERT_TRUE(form->Loaded());
    Type(form->ControlOf("n"), QString::fromUtf8(c.n));
    Type(form->ControlOf("mail"), QString::fromUtf8(c.mail));
    Type(form->ControlOf("ico"), QString::fromUtf8(c.ico));
    form->btn_okClick();
    EXPECT_EQ(script_.sends, c.saved ? 1 : 0) << (errors_.messages.empty() ? "" : errors_.messages.back());
    errors_.messages.clear();
  }
}

TEST_F(RecordEditor, UniquenessPerTable) {
  // Existing rows; each case edits one table and expects the check's verdict.
  PutRows(Table(ldStorage), json::array{json::object{{"id", 1}, {"data", json::object{{"t", "Sklad A"}, {"p", "Hala 1"}}}}});
  PutRows(Table(ldProducer), json::array{json::object{{"id", 5}, {"data", json::object{{"vyrobce", "Acme"}}}}});
  PutRows(Table(ldCMR), json::array{json::object{{"id", 3}, {"data", json::object{{"prod_id", "[500]"}}}}});
  struct Case {
    LoadData table;
    // The conditions count together: a row is a duplicate only when it matches each of them, so
    // Sklad A in Hala 2 is unique beside Sklad A in Hala 1.
    std::vector<TUniqueCondition> conditions;
    // The id of the record being edited, which the check leaves out. Own id 1 makes the stored row
    // its own match and passes; own id 7 still meets row 1 and fails.
    std::int64_t own;
    bool unique;
  } cases[] = {
      {ldStorage, {{"t", "Sklad A"}, {"p", "Hala 1"}}, -1, false},
      {ldStorage, {{"t", "Sklad A"}, {"p", "Hala 2"}}, -1, true},
      {ldStorage, {{"t", "Sklad A"}, {"p", "Hala 1"}}, 1, true},   // the only match is itself
      {ldStorage, {{"t", "Sklad A"}, {"p", "Hala 1"}}, 7, false},
      {ldProducer, {{"vyrobce", "Acme"}}, -1, false},
      {ldProducer, {{"vyrobce", "Acme'); drop table producer; --"}}, -1, true},
      // "contains": % and _ are literal characters.
      {ldCMR, {{"prod_id", "500", TUniqueMatch::Contains}}, -1, false},
      {ldCMR, {{"prod_id", "5%", TUniqueMatch::Contains}}, -1, true},
      {ldCMR, {{"prod_id", "5_0", TUniqueMatch::Contains}}, -1, true},
  };
  // Read as LIKE patterns, "5%" and "5_0" would both match the stored [500]. They have to come out
  // unique, which shows the two signs are taken literally.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.table) + " " + c.conditions[0].value + " own " + std::to_string(c.own));
    // The column holding the row's id differs by table: rowid for ldCMR, id for the others used
    // here.
    EXPECT_EQ(IsUniqueInTable(*Table(c.table), c.conditions, c.own, c.table == ldCMR ? "rowid" : "id"), c.unique);
  }
  // One of the values above carries a quote and an SQL command. It must have been compared as
  // plain text, so the producer row is still there.
  EXPECT_NE(Table(ldProducer)->RowCount(), 0);
}

TEST_F(RecordEditor, RevisionNumbersCompareAsNumbers) {
  // The revision is stored as a number while the editor passes text; compared as text, "1,0" and
  // "1.0" would both miss the stored 1. The date is the same in each check, so the revision alone
  // decides.
  PutRows(Table(ldMSDSI), json::array{json::object{{"id", 2}, {"data", json::object{{"datum_bl", "2024-01-31"}, {"revize", 1}}}}});
  for (const char* revision : {"1", "1,0", "1.0"}) {
    SCOPED_TRACE(revision);
    EXPECT_FALSE(IsUniqueInTable(*Table(ldMSDSI),
                                 {{"datum_bl", "2024-01-31"}, {"revize", revision, TUniqueMatch::Numeric}}, -1, "id"));
  }
  EXPECT_TRUE(IsUniqueInTable(*Table(ldMSDSI), {{"datum_bl", "2024-01-31"}, {"revize", "2", TUniqueMatch::Numeric}}, -1, "id"));
}

TEST_F(RecordEditor, CopyOfAnExistingRecordIsRefusedButEditingItselfPasses) {
  PutRows(Table(ldProducer), json::array{json::object{{"id", 5}, {"data", json::object{{"vyrobce", "Acme"}, {"city", "Brno"}}}}});
  Template("producer", json::object{{"vyrobce", ""}, {"city", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1), Column("city", 1)});
  {
    // The stored row has the city Brno and this form leaves the city empty, so the name alone is
    // enough to make the new record a copy.
    auto form = Open(ldProducer);
    Type(form->ControlOf("vyrobce"), QStringLiteral("Acme"));
    form->btn_okClick();
    EXPECT_EQ(script_.sends, 0);
    EXPECT_EQ(errors_.messages.size(), 1u);
  }
  {
    // Opened with id 5, the form leaves row 5 out of the uniqueness check, so the unchanged name
    // passes and the new city is sent.
    auto form = Open(ldProducer, 5);
    ASSERT_TRUE(form->Loaded());
    EXPECT_EQ(TvtEditDetailForm::ControlText(form->ControlOf("vyrobce")), QStringLiteral("Acme"));
    Type(form->ControlOf("city"), QStringLiteral("Praha"));
    form->btn_okClick();
    EXPECT_EQ(script_.sends, 1);
  }
}

TEST_F(RecordEditor, LanguagesMustBeFilledAllOrNone) {
  Template("eccs", json::object{{"c", ""}, {"t", ""}});
  Table(ldEccs)->SetColumnsInfo({Column("c", 1), Column("t", 2, 100)});
  struct Case {
    std::vector<const char*> texts;  // CZ, SK, EN
    bool saved;
  } cases[] = {
      {{"Benzen", "", ""}, false},
      {{"", "", ""}, false},
      {{"Benzen", "Benzen SK", "Benzene"}, true},
  };
  // Three empty texts are refused just like one text out of three; only the full set reaches the
  // saver.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texts[0]);
    script_ = {};
    auto form = Open(ldEccs, -1, 0, "demo");
    ASSERT_TRUE(form->Loaded());
    Type(form->ControlOf("c"), QStringLiteral("71-43-2"));
    for (int l = 0; l < 3; ++l) Type(form->ControlOf("t", l), QString::fromUtf8(c.texts[static_cast<std::size_t>(l)]));
    form->show();
    form->btn_okClick();
    EXPECT_EQ(script_.sends, c.saved ? 1 : 0);
    if (c.saved) {
      // The form keeps one record per language, with CZ at 0, SK at 1 and EN at 2. A field that is
      // not per language, such as c, is written into the other records too, so the EN record also
      // holds 71-43-2.
      EXPECT_EQ(form->Data()->Records[1].Document.at("t"), json::value("Benzen SK"));
      EXPECT_EQ(form->Data()->Records[2].Document.at("t"), json::value("Benzene"));
      EXPECT_EQ(form->Data()->Records[2].Document.at("c"), json::value("71-43-2"));
    } else if (std::string(c.texts[0]) == "Benzen") {
      // The first empty language gets the focus.
      EXPECT_EQ(form->focusWidget(), static_cast<TEditBtn*>(form->ControlOf("t", 1))->Edit());
    }
  }
}

// --- saving

TEST_F(RecordEditor, SaveAnswersDecideWhetherTheWindowCloses) {
  Template("producer", json::object{{"vyrobce", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1)});
  struct Case {
    const char* name;
    bool reachable;
    TServiceResult state;
    int status;
    bool closed;
  } cases[] = {
      {"saved", true, TServiceResult::Ok, 200, true},
      {"not reachable", false, TServiceResult::Ok, 503, false},
      {"503", true, TServiceResult::Error, 503, false},
      {"514 upload missing", true, TServiceResult::Error, 514, false},
      {"515 bad path", true, TServiceResult::Error, 515, false},
      {"409 changed by another client", true, TServiceResult::Conflict, 409, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_ = {};
    script_.reachable = c.reachable;
    script_.state = c.state;
    script_.status = c.status;
    // A save answer names the table and lists the stored rows with their ids. The same answer is
    // set in each case, so state and status alone make the outcome differ.
    script_.answer = json::serialize(json::array{json::object{
        {"table", "producer"}, {"Rows", json::array{json::object{{"id", 77}, {"data", json::object{{"vyrobce", "Nova"}}}}}}}});
    auto form = Open(ldProducer);
    form->Uploads().push_back(TUPloadFileRecord{});
    // 9 marks the upload so that the check at the end can tell whether the form changed it.
    form->Uploads().front().Kind = 9;
    form->show();
    // A name of its own per case: the saved case's answer stores its row.
    const QString name = QStringLiteral("Nova %1 %2").arg(c.status).arg(c.reachable ? 1 : 0);
    Type(form->ControlOf("vyrobce"), name);
    // Errors pile up over the cases, so a new one is recognised by the count growing beyond this
    // value.
    const std::size_t shown = errors_.messages.size();
    form->btn_okClick();
    // Every outcome either closes the window or shows one error.
    ASSERT_TRUE(AfterPostedEvents([&] { return !form->isVisible() || errors_.messages.size() > shown; }));
    // When the service is not reachable the form gives up before Send, so nothing is counted.
    EXPECT_EQ(script_.sends, c.reachable ? 1 : 0);
    EXPECT_EQ(!form->isVisible(), c.closed);
    if (c.closed) {
      EXPECT_EQ(form->ModalResult(), kModalOk);
      // The stored rows are kept on the form after a save, so the code that opened it can read
      // what changed.
      EXPECT_FALSE(form->UpdateRecords().empty());
      continue;
    }
    // Open with the user's edit, ready for another try.
    EXPECT_EQ(TvtEditDetailForm::ControlText(form->ControlOf("vyrobce")), name);
    // The operation has to be back at joNone, or the next Ok would start from a save that is
    // already over.
    EXPECT_EQ(form->Data()->Operation, joNone);
    // Statuses 514 and 515 are about the uploaded file, and the form sets the upload's Kind back
    // to 0 for them. After the other failures the upload stays as it was, still 9.
    EXPECT_EQ(form->Uploads().front().Kind, (c.status == 514 || c.status == 515) ? 0 : 9)
        << form->Data()->LastStatus;
    form->close();
  }
}

// A substance's marks ("d") look up the SVHC list, which does not hold the
// fixed marks: they show as the list shows them and are saved back as stored.
TEST_F(RecordEditor, MarksTheLookupTableDoesNotHoldShowAsStoredAndSaveUnchanged) {
  Template("producer", json::object{{"vyrobce", ""}, {"d", json::array{}}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1), Column("d", 3)});
  struct Case {
    json::value stored;
    const char* shown;
  } cases[] = {
      {json::array{"C"}, "C"},
      {json::array{"C", "D"}, "C, D"},
      {json::array{}, ""},
  };
  // Raised before its first use, so the cases get ids 11, 12 and 13, and the picture is saved for
  // the first one.
  std::int64_t id = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(json::serialize(c.stored));
    script_ = {};
    ++id;
    PutRows(Table(ldProducer), json::array{json::object{
                                   {"id", id}, {"data", json::object{{"vyrobce", "Acme"}, {"d", c.stored}}}}});
    auto form = Open(ldProducer, id);
    ASSERT_TRUE(form->Loaded());
    form->show();
    EXPECT_EQ(TvtEditDetailForm::ControlText(form->ControlOf("d")), QString::fromUtf8(c.shown));
    if (id == 11)
      form->grab().save(QString::fromStdString(ScreenshotFolder()) + QStringLiteral("/editor_marks_as_stored.png"));
    // Changes another field, because a stored record without changes is not sent at all.
    Type(form->ControlOf("vyrobce"), QStringLiteral("Acme 2"));
    form->btn_okClick();
    ASSERT_TRUE(AfterPostedEvents([&] { return script_.sends == 1; }));
    // Searches the body for the stored array itself: ["C","D"] must go back as that array and not
    // as the shown text "C, D".
    EXPECT_NE(script_.lastBody.find("\"d\":" + json::serialize(c.stored)), std::string::npos) << script_.lastBody;
    form->close();
  }
}

TEST_F(RecordEditor, OkWithoutChangesClosesWithoutSaving) {
  PutRows(Table(ldProducer), json::array{json::object{{"id", 5}, {"data", json::object{{"vyrobce", "Acme"}}}}});
  Template("producer", json::object{{"vyrobce", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1)});
  auto form = Open(ldProducer, 5);
  ASSERT_TRUE(form->Loaded());
  form->show();
  form->btn_okClick();
  EXPECT_EQ(script_.sends, 0);
  // Ok with nothing changed reports a cancel, so the caller does not take it for a saved record.
  EXPECT_EQ(form->ModalResult(), kModalCancel);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(RecordEditor, CancelWithChangesAsksBeforeDroppingThem) {
  PutRows(Table(ldProducer), json::array{json::object{{"id", 5}, {"data", json::object{{"vyrobce", "Acme"}}}}});
  Template("producer", json::object{{"vyrobce", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1)});
  for (const bool drop : {false, true}) {
    auto form = Open(ldProducer, 5);
    ASSERT_TRUE(form->Loaded());
    form->show();
    Type(form->ControlOf("vyrobce"), QStringLiteral("Acme Plus"));
    bool asked = false;
    // Has to be set up before the key press: the question runs an event loop of its own, and
    // keyClick returns only after a button in it has been clicked.
    WhenModalShows([&asked, drop](QWidget* dialog) {
      asked = true;
      static_cast<TTolvaQueryDialog*>(dialog)->Buttons()[drop ? 0 : 1]->click();  // yes, no
    });
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(asked) << drop;
    EXPECT_EQ(form->isVisible(), !drop) << "no keeps the window with its changes";
    if (!drop) {
      EXPECT_EQ(TvtEditDetailForm::ControlText(form->ControlOf("vyrobce")), QStringLiteral("Acme Plus"));
      form->hide();
    }
    EXPECT_EQ(script_.sends, 0);
  }
}

// A new record nobody typed into closes on Esc without the question; one
// typed into asks; either way Ok still saves a new record.
TEST_F(RecordEditor, OnlyANewRecordTypedIntoAsksBeforeClosing) {
  Template("producer", json::object{{"vyrobce", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1)});
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed into" : "untouched");
    auto form = Open(ldProducer);
    ASSERT_TRUE(form->Loaded());
    form->show();
    // Modified() is already true for an untouched new record, so the question on closing cannot
    // rest on it alone; it has to depend on whether somebody typed.
    EXPECT_TRUE(form->Modified()) << "Ok saves a new record";
    if (typed) Type(form->ControlOf("vyrobce"), QStringLiteral("Acme"));
    bool asked = false;
    QTimer answer;  // yes to the question, while this case runs
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&asked] {
      // Looks every 5 ms for the question and leaves modal windows of other kinds alone. In the
      // untouched case it finds none, and asked stays false.
      auto* question = qobject_cast<TTolvaQueryDialog*>(QApplication::activeModalWidget());
      if (!question || !question->isVisible()) return;
      asked = true;
      question->Buttons()[0]->click();
    });
    answer.start();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_EQ(asked, typed);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(script_.sends, 0);
  }
}

TEST_F(RecordEditor, ARecordTheUserMayNotChangeShowsReadOnlyAndSaysWhy) {
  PutRows(Table(ldProducer), json::array{json::object{{"id", 5}, {"data", json::object{{"vyrobce", "Acme"}}}}});
  Template("producer", json::object{{"vyrobce", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1)});
  auto form = Open(ldProducer, 5);
  ASSERT_TRUE(form->Loaded());
  const QString why = QStringLiteral("K této akci nemáte oprávnění.");
  form->SetReadOnly(why);
  form->show();
  // The reason is shown in a label found by its object name, so renaming that label in the form
  // breaks this test.
  auto* line = form->findChild<QLabel*>(QStringLiteral("lbl_readonly"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), why);
  auto* edit = qobject_cast<TEditBtn*>(form->ControlOf("vyrobce"));
  ASSERT_NE(edit, nullptr);
  // The text stays readable and can be selected: the edit is read-only, while the Ok button is
  // disabled.
  EXPECT_TRUE(edit->Edit()->isReadOnly());
  EXPECT_FALSE(form->OkButton()->isEnabled());
  QTest::keyClick(form.get(), Qt::Key_Escape);  // nothing changed: no question
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(script_.sends, 0);
}

TEST_F(RecordEditor, PendingUploadAsksBeforeSaving) {
  Template("producer", json::object{{"vyrobce", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1)});
  for (const bool yes : {false, true}) {
    script_ = {};
    asked_.clear();
    answerYes_ = yes;
    auto form = Open(ldProducer);
    AddFileUpload(form->Uploads(), 9, 9);
    Type(form->ControlOf("vyrobce"), QStringLiteral("X"));
    form->btn_okClick();
    // The question is asked once in both cases; the answer then decides whether anything is sent.
    EXPECT_EQ(asked_, std::vector<int>{14});
    EXPECT_EQ(script_.sends, yes ? 1 : 0);
    if (yes) {
      // After a yes the upload's command is cleared, and the record goes out without waiting for
      // the file.
      EXPECT_EQ(form->Uploads().front().Cmd, fcNone);
    }
  }
}

// --- the update pull

TEST_F(RecordEditor, NestedEditorsResumeThePullOnlyWhenTheLastCloses) {
  Template("producer", json::object{{"vyrobce", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1)});
  // The count belongs to the whole process, so the test compares with the value found here instead
  // of assuming zero.
  const int before = PullPauseCount();
  auto outer = Open(ldProducer);
  auto inner = Open(ldProducer);
  EXPECT_EQ(PullPauseCount(), before + 2);
  inner.reset();
  EXPECT_EQ(PullPauseCount(), before + 1);
  // Two editors raised the count by two, yet the pull was switched off once. Only the first pause
  // and the last resume reach the switch; the closing of the inner editor is not passed on.
  EXPECT_EQ(pullSwitches_, std::vector<bool>{false});
  outer.reset();
  EXPECT_EQ(pullSwitches_, (std::vector<bool>{false, true}));
  // Also an editor that could not be built pauses the pull while it lives.
  Table(ldSVHC)->SetColumnsInfo({Column("mark", 1)});
  auto broken = Open(ldSVHC);
  EXPECT_FALSE(broken->Loaded());
  EXPECT_EQ(PullPauseCount(), before + 1);
  broken.reset();
  EXPECT_EQ(PullPauseCount(), before);
  // The count must not fall below its start value, or the next editor's pause would be cancelled
  // out by the extra resume.
  ResumePull();  // a resume without a pause changes nothing
  EXPECT_EQ(PullPauseCount(), before);
}

// --- special fields

TEST_F(RecordEditor, TranslationFillsTheOtherLanguagesOnly) {
  Template("eccs", json::object{{"t", ""}});
  Table(ldEccs)->SetColumnsInfo({Column("t", 2, 100)});
  std::vector<std::string> asked;
  services_.translate = [&](const std::string& text, const std::string& from,
                           const std::string& to) -> std::optional<std::string> {
    // Notes the language pair of each request, so the test sees which languages were asked for and
    // in what order.
    asked.push_back(from + ">" + to);
    if (to == "SK") return std::string("  ");  // an empty translation changes nothing
    return text + "-" + to;
  };
  auto form = Open(ldEccs);
  form->Translate(form->ControlOf("t", 0));
  EXPECT_TRUE(asked.empty());  // empty source: nothing asked
  Type(form->ControlOf("t", 0), QStringLiteral("voda"));
  form->Translate(form->ControlOf("t", 0));
  // The source language is left out of its own targets, so CZ asks for SK and EN and nothing is
  // translated from CZ to CZ.
  EXPECT_EQ(asked, (std::vector<std::string>{"CZ>SK", "CZ>EN"}));
  // The answer for SK was two blanks; it counts as empty, and the field is left as it was.
  EXPECT_EQ(TvtEditDetailForm::ControlText(form->ControlOf("t", 1)), QString());
  EXPECT_EQ(TvtEditDetailForm::ControlText(form->ControlOf("t", 2)), QStringLiteral("voda-EN"));
}

// --- placing narrow controls side by side

TEST_F(RecordEditor, NarrowControlsGoBesideThePreviousOneOnlyWithTheFlag) {
  Template("producer", json::object{{"a", ""}, {"b", ""}, {"c", ""}, {"d", ""}, {"e", ""}});
  // a and b are narrow, c is wide, d and e narrow again.
  Table(ldProducer)->SetColumnsInfo(
      {Column("a", 1, 10), Column("b", 1, 10), Column("c", 1, 200), Column("d", 1, 10), Column("e", 1, 10)});
  auto form = Open(ldProducer, -1, EditorFlag::efPlaceBeside);
  ASSERT_TRUE(form->Loaded());
  // The same columns without the flag, to compare with: here each field keeps a row of its own.
  auto plain = Open(ldProducer);
  form->show();
  plain->show();
  QApplication::processEvents();  // the layouts place on show
  // Geometry is relative to the parent, so these numbers can be compared only between controls
  // that sit at the same level of the same box.
  auto at = [&](const char* f) { return form->ControlOf(f)->geometry(); };
  EXPECT_EQ(at("b").top(), at("a").top());
  EXPECT_GT(at("b").left(), at("a").right());
  // The wide c ends the first pair and takes a whole row, and d must not move up beside it. The
  // rows are therefore a b, then c, then d e.
  EXPECT_GT(at("c").top(), at("a").bottom());
  EXPECT_GT(at("d").top(), at("c").bottom());
  // e pairs with d, in the same column as b.
  EXPECT_EQ(at("e").top(), at("d").top());
  EXPECT_EQ(at("e").left(), at("b").left());

  EXPECT_GT(plain->ControlOf("b")->geometry().top(), plain->ControlOf("a")->geometry().bottom());
  // The pairs make the main box shorter.
  EXPECT_LT(form->MainBox()->height(), plain->MainBox()->height());
}

TEST_F(RecordEditor, EnteringAFieldShowsItsLabelAndValueInTheStatusBar) {
  Template("producer", json::object{{"vyrobce", ""}, {"aktivni", 1}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1), Column("aktivni", 5)});
  // Made as the program makes it: with its status bar.
  TFormPtr<TvtEditDetailForm> form =
      MakeForm<TvtEditDetailForm>(nullptr, 0, Table(ldProducer), QStringLiteral("Test"), "demo", -1);
  ASSERT_TRUE(form->Loaded());
  form->show();
  // Focus events reach a control only in the active window, so the form is activated and waited
  // for before the focus is moved.
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  QWidget* name = form->ControlOf("vyrobce");
  ASSERT_NE(name, nullptr);
  TvtEditDetailForm::SetControlText(name, QStringLiteral("Barvy <a> laky"));
  QLabel* panel = form->FormStatusBar()->Panel(0);
  // Entering the field shows its label and value (as text, not markup).
  form->OkButton()->setFocus();
  // The focus was just put on the Ok button, so this is a real change of focus; setting it on an
  // edit that already has it would send no event. The control is a compound one, and its focus
  // proxy is the inner edit that takes the keys.
  name->focusProxy()->setFocus();
  const QString shown = panel->text();
  EXPECT_TRUE(shown.contains(TvtEditDetailForm::LabelOf(name))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("Barvy &lt;a&gt;"))) << shown.toStdString();
  // Entering the check box leaves the panel as it is, so the text of the last edit stays.
  form->OnEditEnter(form->ControlOf("aktivni"));  // a check box shows nothing new
  EXPECT_EQ(panel->text(), shown);
  // Typing shows the new value.
  Type(name, QStringLiteral("Lak"));
  EXPECT_TRUE(panel->text().endsWith(QStringLiteral(": Lak"))) << panel->text().toStdString();
}

// --- the status bar

TEST_F(RecordEditor, SaveProgressShowsInTheStatusBarUntilTheSaveEnds) {
  Template("producer", json::object{{"vyrobce", ""}});
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1)});
  auto form = Open(ldProducer);
  form->show();
  ASSERT_NE(form->SaveProgress(), nullptr);
  EXPECT_FALSE(form->SaveProgress()->isVisible());
  TThreadProgressInfo info;
  info.Kind = pkStarted;
  // Posted straight to the form and not through the saver, because ScriptedSaver reports only the
  // end of a save and the test needs to stop in the middle.
  PostProgressInfo(form->Handle(), WM_SAVE_PROGRESS, info);
  ASSERT_TRUE(AfterPostedEvents([&] { return form->SaveProgress()->isVisible(); }));
  // The start message carries no percentage; the bar stands at 20 so that the user sees at once
  // that something is going on.
  EXPECT_EQ(form->SaveProgress()->value(), 20);
  info.Kind = pkProgress;
  info.Percent = 60;
  PostProgressInfo(form->Handle(), WM_SAVE_PROGRESS, info);
  ASSERT_TRUE(AfterPostedEvents([&] { return form->SaveProgress()->value() == 60; }));
  // The end of the save puts the panel back.
  Type(form->ControlOf("vyrobce"), QStringLiteral("Nova"));
  // A full save through the saver this time: its end message closes the form and sets the bar from
  // 60 back to 0.
  form->btn_okClick();
  ASSERT_TRUE(AfterPostedEvents([&] { return !form->isVisible(); }));
  EXPECT_FALSE(form->SaveProgress()->isVisible());
  EXPECT_EQ(form->SaveProgress()->value(), 0);
}

// A refused save leaves the window as it was: the save's progress bar does
// not make the status bar taller, and the status line shows the field's text
// whole or elided in its panel (the whole in its tooltip), never a scrolling fragment.
TEST_F(RecordEditor, ARefusedSaveKeepsTheSizeAndTheWholeStatusText) {
  Template("producer", json::object{{"vyrobce", ""}});
  // The length of 200 leaves room for the long name; with the default 20 of Column it would be
  // longer than the field allows.
  Table(ldProducer)->SetColumnsInfo({Column("vyrobce", 1, 200)});
  struct Case {
    const char* name;
    bool elided;
  } cases[] = {
      {"Barvy Laky", false},
      {"Cistici prostredek na podlahy a pracovni plochy bez obsahu chloru, hodnoty dle listu", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    script_ = {};
    script_.state = TServiceResult::Error;
    script_.status = 403;
    TFormPtr<TvtEditDetailForm> form =
        MakeForm<TvtEditDetailForm>(nullptr, 0, Table(ldProducer), QStringLiteral("Test"), "demo", -1);
    ASSERT_TRUE(form->Loaded());
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    QCoreApplication::processEvents();
    // Taken after the events have run, so that the layout is settled and a later difference can
    // come only from the save.
    const QSize before = form->size();
    const int barBefore = form->FormStatusBar()->height();
    const QString name = QString::fromUtf8(c.name);
    Type(form->ControlOf("vyrobce"), name);
    // The save starts (its bar shows), then the service refuses it.
    TThreadProgressInfo started;
    started.Kind = pkStarted;
    // ScriptedSaver posts no start, so the test posts it to have the bar visible when the refusal
    // comes.
    PostProgressInfo(form->Handle(), WM_SAVE_PROGRESS, started);
    ASSERT_TRUE(AfterPostedEvents([&] { return form->SaveProgress()->isVisible(); }));
    const std::size_t shown = errors_.messages.size();
    form->btn_okClick();
    ASSERT_TRUE(AfterPostedEvents([&] { return errors_.messages.size() > shown; }));
    // Exactly one error more: the refusal is reported once, not once by the form and again by the
    // status bar.
    EXPECT_EQ(errors_.messages.size(), shown + 1);
    // The message box closes and the focus goes back to the field.
    form->OkButton()->setFocus();
    form->ControlOf("vyrobce")->focusProxy()->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(form->isVisible());
    EXPECT_FALSE(form->SaveProgress()->isVisible());
    EXPECT_EQ(form->size(), before);
    EXPECT_EQ(form->FormStatusBar()->height(), barBefore);
    EXPECT_FALSE(form->Marquee()->isVisible());
    QLabel* panel = form->FormStatusBar()->Panel(0);
    // "Pole vyrobce" is the caption Column makes for the field; the tooltip holds this whole text
    // even when the panel shows a shortened one.
    const QString whole = QStringLiteral("Pole vyrobce: ") + name;
    EXPECT_EQ(panel->toolTip(), whole);
    // The panel's text is markup, so it is turned into plain text before it is compared and
    // measured.
    QTextDocument doc;
    doc.setHtml(panel->text());
    const QString text = doc.toPlainText();
    if (c.elided) {
      EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
      // Without the ellipsis at its end, the shown text must be the beginning of the whole one; a
      // piece from the middle would fail here.
      EXPECT_TRUE(whole.startsWith(text.chopped(1))) << text.toStdString();
    } else {
      EXPECT_EQ(text, whole);
    }
    // The text fits the panel: nothing of it is cut off.
    QFont bold = panel->font();
    bold.setBold(true);
    const QString head = QStringLiteral("Pole vyrobce: ");
    // The caption is drawn bold and the value in the normal font, so each part is measured with
    // its own font and the two widths are added.
    EXPECT_LE(QFontMetrics(bold).horizontalAdvance(head) + panel->fontMetrics().horizontalAdvance(text.mid(head.size())),
              panel->contentsRect().width())
        << text.toStdString();
    const QString dir = QString::fromStdString(ScreenshotFolder());
    form->grab().save(dir + QStringLiteral("/editor_refused_save_%1.png").arg(c.elided ? "long" : "short"));
    form->close();
  }
}

TEST_F(RecordEditor, UploadProgressShowsThePositionTheUploadReports) {
  Template("doctemplate", json::object{{"n", ""}, {"file", ""}});
  Table(ldDocTemplate)->SetColumnsInfo({Column("n", 1), Column("file", 1)});
  auto form = Open(ldDocTemplate, -1, EditorFlag::efUpload);
  form->show();
  TThreadProgressInfo info;
  info.State = static_cast<std::uint8_t>(TServiceResult::Uploading);
  // The upload bar follows Position, unlike the save bar, which follows Percent.
  info.Position = 40;
  PostProgressInfo(form->Handle(), WM_UPLOAD_PROGRESS, info);
  ASSERT_TRUE(AfterPostedEvents([&] { return form->UploadProgress()->isVisible(); }));
  EXPECT_EQ(form->UploadProgress()->value(), 40);
}

// --- window-free rules

TEST(RecordEditorRules, LabelsAndWidths) {
  // In a multi-language field named t or T the language replaces the caption, and a number above 0
  // follows in brackets, so T0 gives plain CZ. Other names keep the caption in front of the
  // language, and a field with one language shows the caption alone.
  struct Label {
    const char* field;
    bool multi;
    const char* expected;
  } labels[] = {{"note", true, "Pozn. CZ"}, {"t", true, "CZ"}, {"t2", true, "CZ (2)"},
                {"t3", true, "CZ (3)"},     {"T0", true, "CZ"}, {"note", false, "Pozn."}};
  for (const Label& l : labels)
    EXPECT_EQ(LabelMultiLang(QStringLiteral("Pozn."), QStringLiteral("CZ"), l.multi, l.field), QString::fromUtf8(l.expected))
        << l.field;
  // Maximum length 10 with "XX" 14 wide: 70 (74 unless multi-language); length 2: at least 50.
  EXPECT_EQ(EditWidthFor(10, 14, 600, 100, true), 70);
  // Ten characters at half of 14 make 70, and the 4 px are added on top. The minimum comes before
  // this addition: two characters give 14, are raised to 50 and end at 54.
  EXPECT_EQ(EditWidthFor(10, 14, 600, 100, false), 74);
  EXPECT_EQ(EditWidthFor(2, 14, 600, 100, true), 50);
  EXPECT_EQ(EditWidthFor(2, 14, 600, 100, false), 54);
  // 4000 * 14 / 2 = 28000 is cut to the room that is left, 600 - 100 = 500.
  EXPECT_EQ(EditWidthFor(4000, 14, 600, 100, true), 500);
}

}  // namespace

// --- pictures for a person to look at

TEST(RecordEditorScreens, ThreeTablesInCzechAndEnglish) {
  // This test runs without the fixture, so it sets the presenter and the saver factory itself and
  // puts them back at the end.
  IErrorPresenter* previous = ErrorPresenter();
  CountingPresenter errors;
  SetErrorPresenter(&errors);
  for (const std::string language : {"CZ", "EN"}) {
    // A new store for each language, with the editor's translations in that language, so nothing
    // from the Czech round remains in the English one.
    TSeedTables seed(language, json::serialize(SeedFile("translator.editor.json", language)));
    TAllData& t = seed.Tables();
    t.AddTable(ldTableInfo);
    t.AddTable(ldLang);
    PutRows(t.GetObject(ldLang), SeedFile("languages.json"));
    PutRows(t.GetObject(ldTableInfo), SeedFile("tableinfo.json"));
    PutRows(t.GetObject(ldTableInfo), SeedFile("tableinfo.editor.json"));
    // Lives for one round of the loop, while the factory set next refers to it; that is why the
    // factory is emptied before the round ends.
    ScriptedSaver::Script script;
    SetRecordSaverFactory([&script](TAllData&) { return std::make_unique<ScriptedSaver>(script); });
    struct Shot {
      LoadData table;
      std::uint16_t flags;
      const char* caption;
    } shots[] = {{ldDistributor, 0, "Dodavatel / Distributor"},
                 {ldStorage, EditorFlag::efActFile, "Sklad / Storage"},
                 {ldEccs, 0, "Látka / Substance"},
                 // Narrow fields in pairs.
                 {ldClassI, EditorFlag::efIndent | EditorFlag::efPlaceBeside, "Třída / Class"}};
    for (const Shot& s : shots) {
      t.AddTable(s.table);
      TBasicData* table = t.GetObject(s.table);
      // The columns come from the table info rows stored above, not from Column, so those rows
      // have to be in place before this call.
      table->SetColumnsInfo(LoadColumnsInfo(t, table->TableName(), ""));
      ASSERT_FALSE(table->ColumnsInfo().empty()) << table->TableName();
      TFormPtr<TvtEditDetailForm> form(MakeForm<TvtEditDetailForm>(
          nullptr, s.flags, table, QString::fromUtf8(s.caption), "demo", -1));
      ASSERT_TRUE(form->Loaded());
      form->show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
      // No field covers another, paired or not.
      const auto fields = form->MainBox()->findChildren<TLabeledField*>(Qt::FindDirectChildrenOnly);
      // Each pair is compared once, since b starts behind a. Hidden fields are left out, because
      // their geometry does not show on the form.
      for (int a = 0; a < fields.size(); ++a)
        for (int b = a + 1; b < fields.size(); ++b)
          if (fields[a]->isVisible() && fields[b]->isVisible()) {
            EXPECT_FALSE(fields[a]->geometry().intersects(fields[b]->geometry()))
                << table->TableName() << ": " << fields[a]->objectName().toStdString() << " / "
                << fields[b]->objectName().toStdString();
          }
      ShootAndCheck(form.get(), QStringLiteral("record_editor_%1_%2.png")
                                    .arg(QString::fromStdString(table->TableName()), QString::fromStdString(language)));
    }
    SetRecordSaverFactory({});
  }
  // One presenter serves both languages, so an error from any of the forms fails the test here.
  EXPECT_TRUE(errors.messages.empty());
  SetErrorPresenter(previous);
}

// --- keyboard order

TEST_F(RecordEditor, TabFollowsReadingOrderThroughBothBoxes) {
  Template("producer", json::object{{"a", ""}, {"b", ""}, {"c", ""}, {"d", 0}, {"note", ""}});
  // a and b narrow (a pair with the flag), c wide, d a number, note in three languages.
  Table(ldProducer)->SetColumnsInfo(
      {Column("a", 1, 10), Column("b", 1, 10), Column("c", 1, 200), Column("note", 2, 100), Column("d", 4, 5)});
  // Run without and with pairing: the places on the form change, but the Tab order has to stay the
  // same.
  for (std::uint16_t flags : {std::uint16_t{0}, EditorFlag::efPlaceBeside}) {
    auto form = Open(ldProducer, -1, flags);
    ASSERT_TRUE(form->Loaded());
    form->show();
    QApplication::setActiveWindow(form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    std::vector<std::string> order;
    // Seven steps from the inner edit of a lead through three more plain fields and the three
    // languages of note to the Ok button, eight stops in all.
    const auto chain = TabChain(form->ControlOf("a")->focusProxy(), 7);
    for (QWidget* focused : chain) {
      if (focused == static_cast<QWidget*>(form->OkButton())) {
        order.push_back("ok");
        continue;
      }
      // The focus sits on an inner edit, so the control is found as the one that contains it.
      // Fields with a single language report the first one, hence "aCZ".
      for (QWidget* c : form->Controls())
        if (c->isAncestorOf(focused)) order.push_back(TvtEditDetailForm::EntryOf(c)->FieldName + form->RecordLanguage(c));
    }
    // note stands before d in the column list but comes after it here, because the multi-language
    // edits follow the plain ones on the form.
    const std::vector<std::string> expected = {"aCZ", "bCZ", "cCZ", "dCZ", "noteCZ", "noteSK", "noteEN", "ok"};
    EXPECT_EQ(order, expected) << "flags " << flags;
    // Besides the names, the places are checked: each widget must come after the one before it in
    // reading order, so the start is at 1.
    for (std::size_t i = 1; i < chain.size(); ++i)
      EXPECT_TRUE(ReadsAfter(chain[i - 1], chain[i])) << "flags " << flags << " step " << i;
  }
}
