// The substance editor: its pages, the dossier the service answers (only for
// its own substance), and the information record saved once after the
// substance, refused without the code-list right, kept when the service is down.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QTreeView>
#include <boost/json.hpp>

#include "client/service_result.h"
#include "fake_window_services.h"
#include "foundation/error_presenter.h"
#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "screens/substances/substance_editor.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/columns_info.h"
#include "store/result_table.h"
#include "store/record_saver.h"
#include "ui/controls/edit_btn.h"
#include "ui/form_ptr.h"
#include "seed_file.h"
#include "ui_test_support.h"

namespace json = boost::json;

namespace {

// Stands in for the service connection. It keeps each body it is given and reports success at once
// to the window set for progress, so a test can drive a whole save without a network.
class SubstanceSaver final : public IRecordSaver {
 public:
  // Lives in the fixture and not in the saver, because the saver belongs to the code under test
  // and the bodies have to be readable from outside it.
  struct Script {
    bool reachable = true;
    std::vector<std::string> bodies;
    std::string answer = "[]";
  };
  // Holds a reference, so the script must outlive the saver. Changing it between two clicks
  // changes how the saver answers.
  explicit SubstanceSaver(Script& script) : s_(script) {}
  bool Reachable(bool) override { return s_.reachable; }
  bool Send(const std::string&, const std::string& body, const std::string&, bool) override {
    s_.bodies.push_back(body);
    TThreadProgressInfo end;
    end.Kind = pkDone;
    end.State = static_cast<std::uint8_t>(TServiceResult::Ok);
    // The editor learns of the end of a save through this message, not through the return value.
    // SetProgressWindow must therefore have been called first, and the tests must let the event
    // loop run afterwards.
    PostProgressInfo(window_, WM_SAVE_PROGRESS, end);
    return true;
  }
  bool IsPending() const override { return false; }
  void SetTableName(const std::string&) override {}
  std::string LastAnswer() const override { return s_.answer; }
  std::string LastError() const override { return {}; }
  int HttpStatus() const override { return status_; }
  void SetHttpStatus(int status) override { status_ = status; }
  TServiceResult State() const override { return TServiceResult::Ok; }
  void Stop() override {}
  void SetProgressWindow(const TWindowHandle& window) override { window_ = window; }
  TWindowHandle ProgressWindow() const override { return window_; }

 private:
  Script& s_;
  TWindowHandle window_;
  int status_ = 200;
};

// Reads the top-level rows one after another, cell by cell, so a test can look for a text without
// depending on its column.
QStringList CellTexts(QTreeView* list) {
  QStringList texts;
  const QAbstractItemModel* model = list->model();
  for (int r = 0; r < model->rowCount(); ++r)
    for (int c = 0; c < model->columnCount(); ++c) texts << model->index(r, c).data().toString();
  return texts;
}

// Collects error texts instead of opening a box, which would wait for a user. Both kinds of box
// land in one list, so its size is the number of errors shown.
class CountingErrors final : public IErrorPresenter {
 public:
  int ShowTextMessage(const TErrorBox& box) override {
    messages.push_back(box.message);
    return 0;
  }
  void ShowSystemBox(const TErrorBox& box) override { messages.push_back(box.message); }
  void SendErrorReport(const ETolvaException&) override {}
  std::vector<std::string> messages;
};

// Type 1 is the default; only the column that refers to the substance passes another one.
TColumnInfo SubstanceColumn(const std::string& field, const std::string& caption, std::uint8_t type = 1) {
  TColumnInfo c;
  c.FieldName = field;
  c.Caption = caption;
  c.TypeCode = type;
  c.MaxLength = 50;
  return c;
}

// Rows go in through the same merge the store uses for JSON rows. The stamp and the list of
// actions are required by the call, but nothing here reads them.
void PutSubstanceRows(TBasicData* table, const json::array& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// Ethanol (1) with its information row, acetone (2) without one.
class SubstanceEditor : public testing::Test {
 protected:
  // The tables, columns, rights and factories must all be in place before Open, since the form
  // loads its substance when it is made.
  void SetUp() override {
    seed_ = std::make_unique<TSeedTables>("CZ");
    TAllData& t = seed_->Tables();
    seed_->PutSeedFile(ldTableInfo, "tableinfo.json");
    seed_->PutSeedFile(ldLang, "languages.json");
    PutSubstanceRows(t.GetObject(ldTableInfo), SeedFile("tableinfo.substances.json"));
    seed_->PutSeedFile(ldEccs, "eccs.json");
    // The substance in every language, as the service hands it to the editor.
    t.AddTable(ldLngTemp);
    // Ignores what is asked for and answers substances 1 and 2 from the seed file, so no test
    // touches a service.
    t.SetServiceFetcher([](const std::string&, const std::string&, const std::string&) -> std::optional<std::string> {
      json::array rows;
      for (const auto& row : SeedFile("eccs.json"))
        if (row.as_object().at("id").as_int64() <= 2) rows.push_back(row);
      return json::serialize(rows);
    });
    t.GetObject(ldEccs)->SetColumnsInfo({SubstanceColumn("t", "Název"), SubstanceColumn("c", "CAS"),
                                         SubstanceColumn("i", "Indexové číslo"), SubstanceColumn("r", "Registrační číslo"),
                                         SubstanceColumn("url", "Odkaz")});
    t.AddTable(ldECCSInfo);
    // The row's own ID, 2000001, differs from the substance it belongs to, 1, which eccsid names.
    // Tests tell an update of this row by that number.
    PutSubstanceRows(t.GetObject(ldECCSInfo),
                     json::array{json::object{{"id", 2000001},
                                              {"data", json::parse(R"js({"eccsid":1,"du":["D"],"r":"01-2119457610-43",
                                                 "ph":"","pnfw":"0.96 mg/l","dnwilc":"950 mg/m³","t4":"Ethanol"})js")}}});
    t.GetObject(ldECCSInfo)->SetColumnsInfo({SubstanceColumn("eccsid", "Látka", 4), SubstanceColumn("r", "Registrační číslo"),
                                             SubstanceColumn("ph", "pH"), SubstanceColumn("dnwilc", "Pracovníci, vdechnutí, LCH"),
                                             SubstanceColumn("pnfw", "Sladká voda"), SubstanceColumn("t4", "Text")});
    // Both rights are needed for editing. A test that wants a read-only form sets fewer before it
    // opens one.
    SetRights({TUserRight::uRedit, TUserRight::urCiselnik});
    // The factory captures the fixture, so it has to be taken back in TearDown or it would point
    // to a destroyed object.
    SetRecordSaverFactory([this](TAllData&) { return std::make_unique<SubstanceSaver>(script_); });
    // Only notes the request and reports it as started. The answer comes when a test calls
    // TakeDossierAnswer, so each test chooses the moment and the content.
    services_.requestDossier = [this](const std::string& url, std::int64_t id, const TWindowHandle&, const QObject*) {
      requested_.emplace_back(id, url);
      return true;
    };
    // The earlier presenter is kept and put back at the end, because errors_ dies with the
    // fixture.
    previous_ = ErrorPresenter();
    SetErrorPresenter(&errors_);
  }
  // Undoes what is global and not owned by the fixture: the presenter, the saver factory and the
  // application's cursor. Override cursors are stacked, so they are removed until none is left and
  // the next test starts with the normal one.
  void TearDown() override {
    SetErrorPresenter(previous_);
    SetRecordSaverFactory({});
    while (QApplication::overrideCursor()) QApplication::restoreOverrideCursor();
  }
  void SetRights(TUserRights rights) {
    TUser& user = seed_->Tables().State().User;
    user.Active = true;
    user.UserRights = rights;
  }
  // An ID of -1 opens the form for a new substance.
  TFormPtr<TvtEccsEditDetailForm> Open(std::int64_t id) {
    return MakeForm<TvtEccsEditDetailForm>(nullptr, 0, seed_->Tables().GetObject(ldEccs), QStringLiteral("Látky"),
                                           "tolva", id);
  }
  // Types as a user would, key by key, into the line edit inside the control. Selecting all first
  // makes the text replace the old one. A failed assertion only leaves this helper, not the test
  // that called it.
  static void Type(QWidget* control, const QString& text) {
    auto* edit = control ? control->findChild<QLineEdit*>() : nullptr;
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
  }
  // Handling one posted event may post another, for example when the end of one save starts the
  // next, so the queue is worked through three times.
  static void Settle() {
    for (int i = 0; i < 3; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  // Cuts the value out of each body as text. The quoted name has 8 characters and the colon is the
  // ninth, so in "eccsid":1, the value starts 9 places on and ends at the comma. Bodies without
  // the field are skipped, so the size of the result is the number of information records sent.
  static std::vector<std::string> SentEccsIDs(const std::vector<std::string>& bodies) {
    std::vector<std::string> ids;
    for (const std::string& body : bodies)
      if (const auto at = body.find("\"eccsid\""); at != std::string::npos)
        ids.push_back(body.substr(at + 9, body.find_first_of(",}", at) - at - 9));
    return ids;
  }

  // The first study has markup in its name and a script as its address, to show that neither is
  // acted upon. One study is of type oral and one of type fish, so the health and environment
  // pages each get one.
  static constexpr const char* kEthanolAnswer =
      R"js({"eccsid":1,"id":1,"Dossier":{"registration":"01-2119457610-43","classification_code":"21;67",
          "h":"H225;H319","dnwilc":"950 mg/m³","pnfw":"0.96 mg/l","url":"https://dossier.example/substance/64-17-5"},
          "Study":[{"typ":"oral","name":"Acute oral toxicity, rat <b>","result":[["LD50","10470 mg/kg bw"]],
                    "url":"javascript:alert(1)"},
                   {"typ":"fish","name":"Short-term toxicity to fish","result":[["LC50","14200 mg/l"]]}]})js";

  TFakeWindowServices services_;
  std::unique_ptr<TSeedTables> seed_;
  // Shared by the savers the factory makes, so bodies from several saves collect here until a test
  // resets it.
  SubstanceSaver::Script script_;
  CountingErrors errors_;
  IErrorPresenter* previous_ = nullptr;
  // The substance's ID comes first and the address second, the reverse of the callback's
  // arguments.
  std::vector<std::pair<std::int64_t, std::string>> requested_;
};

// Walks one form through the dossier's life: requested on loading, refused when it is for another
// substance, then accepted and shown on its pages.
TEST_F(SubstanceEditor, TheDossierOfItsOwnSubstanceFillsTheDossierPages) {
  auto form = Open(1);
  ASSERT_TRUE(form->Loaded()) << (errors_.messages.empty() ? "" : errors_.messages.front());
  ASSERT_EQ(requested_.size(), 1u) << "the information row names a dossier";
  EXPECT_EQ(requested_[0].first, 1);
  QTabBar* pages = form->PageTabs();
  EXPECT_EQ(pages->count(), 7);
  // The dossier page stays hidden until an answer has been accepted; the check is repeated after
  // the refused ones.
  EXPECT_FALSE(pages->isTabVisible(2));

  // A well-formed answer with a different eccsid must be refused as firmly as text that is not
  // JSON. Otherwise a late answer could put one substance's data on another's pages.
  EXPECT_FALSE(form->TakeDossierAnswer(R"({"eccsid":2,"id":2,"Dossier":{"registration":"x"},"Study":[]})"));
  EXPECT_FALSE(form->TakeDossierAnswer("not json"));
  // A dossier object may exist at this point as long as it carries no registration number, so both
  // parts are tested together.
  EXPECT_FALSE(form->HasDossier() && !form->Dossier().RegNo.empty()) << "another substance's answer is ignored";
  EXPECT_FALSE(pages->isTabVisible(2));

  ASSERT_TRUE(form->TakeDossierAnswer(kEthanolAnswer));
  EXPECT_TRUE(pages->isTabVisible(1));
  EXPECT_TRUE(pages->isTabVisible(2));
  EXPECT_TRUE(pages->isTabVisible(3));

  form->ShowPage(TSubstancePage::Health);
  // The pointer is used again after the page changes below, so the form has to keep this tab bar
  // and only change its tabs.
  QTabBar* sub = form->DossierTabs();
  ASSERT_GE(sub->count(), 2);
  EXPECT_EQ(sub->tabText(0), QStringLiteral("oral"));
  QTreeView* studies = form->DossierList();
  ASSERT_NE(studies, nullptr);
  ASSERT_EQ(studies->model()->rowCount(), 1);
  EXPECT_EQ(studies->model()->index(0, 0).data().toString(), QStringLiteral("Acute oral toxicity, rat <b>"))
      << "a list cell shows the service's text as text";
  // No row was clicked, so the form itself must have selected the first study.
  ASSERT_NE(form->StudyDetailList(), nullptr) << "the first study's results show";
  EXPECT_TRUE(CellTexts(form->StudyDetailList()).join(QLatin1Char('|')).contains(QStringLiteral("10470 mg/kg bw")))
      << CellTexts(form->StudyDetailList()).join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(form->DossierView()->toHtml().contains(QStringLiteral("&lt;b&gt;"))) << "service texts are escaped";
  // A javascript: link is no link: the menu offers only the copy.
  form->SetMenuShowing(false);
  const QRect first = studies->visualRect(studies->model()->index(0, 0));
  form->ShowListMenu(studies, TDossierListKind::Studies, first.center());
  ASSERT_EQ(form->LastMenuTexts().size(), 1);
  EXPECT_TRUE(form->LastMenuTexts().front().endsWith(QStringLiteral("Acute oral toxicity, rat <b>")));
  // The value table follows the study types, so it is found as the last tab however many types the
  // answer has.
  sub->setCurrentIndex(sub->count() - 1);
  EXPECT_EQ(sub->tabText(sub->currentIndex()), QStringLiteral("DNEL"));
  ASSERT_NE(form->DossierList(), nullptr);
  EXPECT_TRUE(CellTexts(form->DossierList()).join(QLatin1Char('|')).contains(QStringLiteral("950")));
  EXPECT_FALSE(form->DossierView()->isVisible()) << "a value table stands alone";

  form->ShowPage(TSubstancePage::Environment);
  ASSERT_GE(sub->count(), 1);
  EXPECT_EQ(sub->tabText(0), QStringLiteral("fish"));
  // The environment page follows the same pattern as health: study types first, then its own value
  // table at the end.
  EXPECT_EQ(sub->tabText(sub->count() - 1), QStringLiteral("PNEC"));

  form->ShowPage(TSubstancePage::Overview);
  EXPECT_TRUE(form->OverviewView()->toHtml().contains(QStringLiteral("01-2119457610-43")));
}

TEST_F(SubstanceEditor, AChangedInformationRecordIsSavedOnceAfterTheSubstance) {
  struct Case {
    const char* what;
    // The first case changes only the information record, so one body is sent. The second must
    // send the substance first and then its information, which makes two. The ID a new substance
    // gets is not fixed here, so no expected value is given.
    std::int64_t id;
    bool typeName;
    std::size_t sends;
    const char* eccsid;
  } cases[] = {
      {"existing substance, only its information", 1, false, 1, "1"},
      {"new substance with its information", -1, true, 2, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the bodies of the previous case; without this the count of sends would add up.
    script_ = {};
    auto form = Open(c.id);
    ASSERT_TRUE(form->Loaded());
    if (c.typeName) Type(form->ControlOf("t"), QStringLiteral("Nova latka"));
    // The information controls exist only once their page has been shown, so this has to come
    // before InfoControl is used.
    form->ShowPage(TSubstancePage::Pnec);
    ASSERT_TRUE(form->InfoPagesBuilt());
    Type(form->InfoControl("pnfw"), QStringLiteral("1.5 mg/l"));
    form->btn_okClick();
    // The save goes on after the click returns: the second body is sent only when the end of the
    // first has been handled.
    Settle();
    ASSERT_EQ(script_.bodies.size(), c.sends);
    const std::vector<std::string> ids = SentEccsIDs(script_.bodies);
    ASSERT_EQ(ids.size(), 1u) << "one information record";
    if (c.eccsid) {
      EXPECT_EQ(ids[0], c.eccsid);
    } else {
      // A zero would mean the record was written before the new substance had an ID to refer to.
      EXPECT_NE(ids[0], "0");
    }
    // The information record is the last body sent, which also proves the order of the two.
    EXPECT_NE(script_.bodies.back().find("1.5 mg/l"), std::string::npos);
    if (c.id == 1) {
      EXPECT_NE(script_.bodies.back().find("2000001"), std::string::npos) << "its own row, changed";
    }
    // The pointer is tested before it is used, as the form has closed itself by now.
    ASSERT_TRUE(form);
    EXPECT_EQ(form->ModalResult(), kModalOk);
  }
}

TEST_F(SubstanceEditor, WithoutTheRightEverythingIsReadOnly) {
  // Leaves out the code-list right that SetUp grants. The general right to edit is not enough to
  // change a substance.
  SetRights({TUserRight::uRedit});
  auto form = Open(1);
  ASSERT_TRUE(form->Loaded());
  EXPECT_EQ(form->EditMode(), 2);
  form->ShowPage(TSubstancePage::Information);
  ASSERT_NE(form->InfoControl("r"), nullptr);
  EXPECT_FALSE(form->InfoControl("r")->isEnabled());
  // Goes through the substance's own controls too, so no page is left open for typing.
  for (QWidget* c : form->Controls()) EXPECT_FALSE(c->isEnabled());
}

TEST_F(SubstanceEditor, AServiceThatCannotBeReachedLosesNoEdit) {
  // Set before the form opens, though it matters only at the click: the saver must find the
  // service down and send nothing.
  script_.reachable = false;
  auto form = Open(1);
  ASSERT_TRUE(form->Loaded());
  form->ShowPage(TSubstancePage::Dnel);
  Type(form->InfoControl("dnwilc"), QStringLiteral("900 mg/m3"));
  form->btn_okClick();
  Settle();
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible() || form->ModalResult() != kModalOk);
  // One failed save gives one message, not one for the substance and another for its information.
  EXPECT_EQ(errors_.messages.size(), 1u);
  EXPECT_EQ(form->InfoControl("dnwilc")->findChild<QLineEdit*>()->text(), QStringLiteral("900 mg/m3"));
  script_.reachable = true;
  // The same form is used again without retyping, so the edit must still count as unsaved after
  // the failure.
  form->btn_okClick();
  Settle();
  EXPECT_EQ(SentEccsIDs(script_.bodies).size(), 1u) << "sent once the service answers";
}

// Follows class rows from stored JSON to the working table and back, first without column
// information and then with the class as an index field, because the store answers the column
// differently in the two cases.
TEST_F(SubstanceEditor, ClassRowsGoThroughThePickListsWorkingTable) {
  TAllData& t = seed_->Tables();
  t.AddTable(ldClassI);
  seed_->PutSeedFile(ldHGHS, "hghs.json");
  const std::vector<TClassLimitRow> rows =
      BuildClassLimitRows(t, R"([[21,0,0,100],["67",10,"0,5",25],[[]],[]])", R"(["H319","H225"])", "CZ");
  ASSERT_EQ(rows.size(), 2u) << "rows without a class are dropped";
  EXPECT_EQ(rows[0], (TClassLimitRow{"21", 0, 0, 100, "H225"}));
  EXPECT_EQ(rows[1], (TClassLimitRow{"67", 10, 0.5, 25, "H319"}));
  // Each class takes a statement of its own, never another's and never one already given.
  struct TPairing {
    // With classes 21 and 67 and only H319 given, 21 stays empty and 67 takes it. Two rows of
    // class 21 with one H225 give it to the first. H224 fits neither class and is left over.
    const char* classes;
    const char* h;
    std::vector<std::string> expected;
  };
  for (const TPairing& c : std::vector<TPairing>{{"[[21],[67]]", R"(["H319"])", {"", "H319"}},
                                                  {"[[21],[21]]", R"(["H225"])", {"H225", ""}},
                                                  {"[[67],[21]]", R"(["H224","H319"])", {"H319", ""}}}) {
    std::vector<std::string> paired;
    for (const TClassLimitRow& row : BuildClassLimitRows(t, c.classes, c.h, "CZ")) paired.push_back(row.H);
    EXPECT_EQ(paired, c.expected) << c.classes << " " << c.h;
  }
  FillClassRows(t, rows);
  // Filling and taking must be exact opposites, including the order, or opening and confirming the
  // list would change the record.
  EXPECT_EQ(TakeClassRows(t), rows);
  // A class that reads as a number is written as one, whatever form it came in. The half is
  // written with an exponent, which is the same JSON number.
  EXPECT_EQ(ClassLimitRowsJSON(rows), R"([[21,0,0,100],[67,10,5E-1,25]])");
  EXPECT_EQ(ClassLimitHJSON(rows), R"(["H225","H319"])");
  // A class text with quotes stays valid JSON.
  EXPECT_EQ(ClassLimitRowsJSON({{"a\"b", 0, 0, 100, ""}}), R"([["a\"b",0,0,100]])");
  // An empty list must clear the table; otherwise the rows of the last fill would be taken for the
  // next substance.
  FillClassRows(t, {});
  EXPECT_TRUE(TakeClassRows(t).empty());

  // As the service describes the table, the class is its index field: the
  // store answers it from the index column. Filled rows carry it there (the
  // list shows the class), and a row the list's editor added, with the class
  // only in its document, is taken too.
  TColumnsInfo cols(5);
  const char* fields[] = {"cl", "m", "sllow", "slhigh", "h"};
  for (int i = 0; i < 5; ++i) cols[i].FieldName = fields[i];
  // From here on the class is served from the index column, so rows that fill only the document
  // would show an empty class.
  cols.front().IndexCharField = "cl";
  t.GetObject(ldClassI)->SetColumnsInfo(cols);
  FillClassRows(t, rows);
  auto shown = t.GetObject(ldClassI)->Select({}, {}, {"cl"}, 0, "");
  ASSERT_TRUE(shown && shown->RowCount() == 2);
  // The class is kept as a list with one member, hence the brackets around 21.
  EXPECT_EQ(shown->GetU(1, 0), "[21]");
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  // The first seven values are the column names and the next seven are the row. Its index text is
  // empty, so the class 82 can be read only from the document.
  t.GetObject(ldClassI)->MergeRows(
      R"({"fieldCount":7,"rowCount":1,"values":["id","data","lang","lastmodifieddate","state","indexchar","indexint",)"
      R"(3,{"cl":[82],"m":0,"sllow":0E0,"slhigh":1E2,"h":["H335"]},"A",0,1,"",0]})",
      stamp, actions, TMergeMode::Insert);
  const std::vector<TClassLimitRow> taken = TakeClassRows(t);
  // The added row comes after the two filled ones, and its list values for class and statement are
  // unwrapped to plain text.
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0], rows[0]);
  EXPECT_EQ(taken[2], (TClassLimitRow{"82", 0, 0, 100, "H335"}));
}

// Both cases type over the fields first and then import. A full dossier must replace the typed
// texts, while an empty one must leave them and add no classes.
TEST_F(SubstanceEditor, ImportingTheDossierFillsTheInformationRecordAndAnEmptyOneKeepsIt) {
  struct Case {
    const char* what;
    const char* answer;
    const char* r;
    const char* pnfw;
    std::size_t classes;
  } cases[] = {
      {"the ethanol dossier", kEthanolAnswer, "01-2119457610-43", "0.96 mg/l", 2},
      {"an empty dossier", R"({"eccsid":1,"id":1,"Dossier":{},"Study":[]})", "typed", "typed", 0},
  };
  // The hazard rows give each class its H statement.
  seed_->PutSeedFile(ldHGHS, "hghs.json");
  // Each case opens its own form, so nothing typed or imported in the first reaches the second.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    script_ = {};
    auto form = Open(1);
    ASSERT_TRUE(form->TakeDossierAnswer(c.answer));
    form->ShowPage(TSubstancePage::Information);
    ASSERT_NE(form->ClassControl(), nullptr);
    // The typed text differs from both the stored value and the dossier's, so the result shows
    // which of them won.
    Type(form->InfoControl("r"), QStringLiteral("typed"));
    Type(form->InfoControl("pnfw"), QStringLiteral("typed"));
    form->ImportClassification(TvtEccsEditDetailForm::TClassSource::Dossier);
    EXPECT_EQ(form->InfoControl("r")->findChild<QLineEdit*>()->text(), QString::fromUtf8(c.r));
    EXPECT_EQ(form->InfoControl("pnfw")->findChild<QLineEdit*>()->text(), QString::fromUtf8(c.pnfw));
    // The dossier's "21;67" is split at the semicolon into two rows. An empty dossier leaves the
    // list empty.
    EXPECT_EQ(form->ClassRows().size(), c.classes);
    EXPECT_EQ(form->ClassKindControl()->currentData().toInt(), 0) << "the own classification now";
    form->btn_okClick();
    Settle();
    ASSERT_EQ(script_.bodies.size(), 1u);
    const std::string& body = script_.bodies.back();
    if (c.classes != 0) {
      // The dossier gives no limits, so each class is written with 0, 0 and 100.
      EXPECT_NE(body.find(R"("CL":[[21,0,0,100],[67,0,0,100]])"), std::string::npos) << body;
      EXPECT_NE(body.find(R"("h":["H225","H319"])"), std::string::npos) << body;
      EXPECT_EQ(form->HControl()->text(), QStringLiteral("H225, H319"));
    }
  }
}

TEST_F(SubstanceEditor, TheOverviewDrawsADossierPictogramTheAnnexDoesNotShowAndItsNotes) {
  TAllData& t = seed_->Tables();
  seed_->PutSeedFile(ldDossierNote, "dossiernote.json");
  seed_->PutSeedFile(ldHGHS, "hghs.json");
  auto form = Open(1);
  ASSERT_TRUE(form->TakeDossierAnswer(
      R"({"eccsid":1,"id":1,"Dossier":{"registration":"01-1","classification_code":"21","h":"H225","note":"A"},"Study":[]})"));
  form->ShowPage(TSubstancePage::Overview);
  // No annex pictures are passed in, so the dossier's own are not held back as duplicates, and the
  // dossier's H225 yields one picture.
  TOverviewPictures pictures = OverviewPictures(t, {}, false, form->Dossier(), true);
  ASSERT_EQ(pictures.Dossier, std::vector<std::string>{"GHS02"});
  for (const std::string& code : pictures.Dossier) {
    bool shown = false;
    // The labels hold images, so a picture is recognised by its tooltip, which is built from the
    // same code.
    for (QLabel* label : form->OverviewPictureLabels())
      shown = shown || label->toolTip() == QString::fromStdString(PictogramHint(code));
    EXPECT_TRUE(shown) << code;
  }
  EXPECT_EQ(PictogramHint("GHS07"), "GHS 07");
  // Each text may hold several notes separated by blanks. They are collected over both texts and
  // need a row in the note table to be listed.
  const auto notes = ClassNotes(t, {"A U", "X A"});
  ASSERT_EQ(notes.size(), 2u) << "A and U once each, X without a row left out";
  EXPECT_EQ(notes[0].first, "A");
  EXPECT_EQ(notes[1].first, "U");
}

TEST(DossierLists, MenuCaptionsAndSeparatorLines) {
  const QString thirty(30, QLatin1Char('a'));
  // Thirty characters is the longest caption left whole. One more and it is cut to 27 plus three
  // dots, which makes thirty again.
  EXPECT_EQ(DossierMenuCaptionText(thirty), thirty);
  EXPECT_EQ(DossierMenuCaptionText(thirty + QLatin1Char('b')), QString(27, QLatin1Char('a')) + QStringLiteral("..."));
  EXPECT_EQ(DossierMenuCaptionText(QStringLiteral("a\nb")), QStringLiteral("a b"));
  // Some lines start further to the right, leaving the cells before them joined with the row
  // below. In the DNEL table the line under row 4 is missing in column 0 but present in column 1,
  // and under row 7 it is missing in column 2 but present in column 3. The PNEC table has its own
  // rows, and a list of studies has no line at its first cell.
  const struct {
    TDossierListKind kind;
    int row, column;
    bool under;
  } cases[] = {
      {TDossierListKind::Dnel, 0, 0, true},   {TDossierListKind::Dnel, 8, 5, true},
      {TDossierListKind::Dnel, 4, 1, true},   {TDossierListKind::Dnel, 4, 0, false},
      {TDossierListKind::Dnel, 6, 2, true},   {TDossierListKind::Dnel, 7, 2, false},
      {TDossierListKind::Dnel, 7, 3, true},   {TDossierListKind::Dnel, 19, 3, false},
      {TDossierListKind::Pnec, 6, 2, true},   {TDossierListKind::Pnec, 5, 2, false},
      {TDossierListKind::Studies, 0, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DossierLineUnder(c.kind, c.row, c.column), c.under) << c.row << "," << c.column;
  EXPECT_TRUE(DossierLineRight(TDossierListKind::Pnec, 3));
  EXPECT_FALSE(DossierLineRight(TDossierListKind::Pnec, 4));
}

}  // namespace
