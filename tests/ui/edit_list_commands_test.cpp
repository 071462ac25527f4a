// The editable list's row commands: the deletion check that waits for the
// service's answer (and is cancelled by closing the list), the legislation
// delete answered later, obsolete rows painted struck out, and a row's file
// opened from the cache or through the list of a sheet's files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <boost/json.hpp>

#include "foundation/thread_progress.h"
#include "foundation/tolva_exception.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/json_data.h"
#include "store/record_saver.h"
#include "store/result_table.h"
#include "ui/lists/attached_file.h"
#include "ui/lists/edit_list_window.h"
#include "ui/grid/grid_binder.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/theme/theme_sheet.h"
#include "ui/theme/color_utils.h"
#include "fake_window_services.h"
#include "ui_test_support.h"

namespace json = boost::json;

namespace {

// Merges a JSON array of rows into the table in insert mode. The stamp and the list of actions are
// only there because MergeRows takes them; both are dropped.
void PutRows(TBasicData* table, const std::string& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(rows, stamp, actions, TMergeMode::Insert);
}

// Answers the next task dialog with a button and keeps its text.
void AnswerQuestion(int position, QString* content) {
  // Arm this before the command that asks, because that command returns only after the dialog is
  // answered. The pointer is copied into the callback, so the caller's string must live until
  // then. Position 0 is Yes and 1 is No in the deletion question.
  WhenModalShows([=](QWidget* dialog) {
    auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
    ASSERT_NE(query, nullptr);
    if (content) *content = query->Content();
    query->Buttons()[position]->click();
  });
}

// A test fills a seeded table, opens a list over it, selects a row by its ID and calls a row
// command. The command reaches the outside through the hooks of services_, and the errors it
// reports gather in presenter_.
class EditListCommands : public testing::Test {
 protected:
  TFakeWindowServices services_;
  void SetUp() override {
    SetErrorPresenter(&presenter_);
    seeds_ = std::make_unique<TSeedTables>("CZ");
    TAllData& tables = seeds_->Tables();
    // The file tests meet this code again as the account a sheet's file is fetched for.
    tables.State().CustomerCode = "demo";
    // Code lists are written with the code-list right, as the service asks.
    SetRights({TUserRight::uRedit, TUserRight::urReport, TUserRight::urCiselnik});
  }
  void TearDown() override {
    // The saver factory and the error presenter are set outside the fixture, so both are taken
    // back here; presenter_ is a member and would leave a dangling pointer behind.
    SetRecordSaverFactory({});
    seeds_.reset();
    SetErrorPresenter(nullptr);
  }
  void SetRights(TUserRights rights) {
    // Replaces the whole set of rights instead of adding to it, so a test can also take a right
    // away.
    TUser& user = seeds_->Tables().State().User;
    user.Active = true;
    user.UserRights = rights;
  }
  TBasicData* Table(LoadData ld, const std::string& rows, const TColumnsInfo& cols) {
    TAllData& tables = seeds_->Tables();
    // A table that is already there is reused and the new rows are merged into it, so a second
    // call does not start from an empty table.
    if (!tables.GetObject(ld)) tables.AddTable(ld);
    TBasicData* t = tables.GetObject(ld);
    PutRows(t, rows);
    t->SetColumnsInfo(cols);
    return t;
  }
  TFormPtr<TvtEditForm> Open(TBasicData* table, std::uint16_t options) {
    return TFormPtr<TvtEditForm>(MakeForm<TvtEditForm>(nullptr, table, nullptr, 0, options));
  }
  // The binder selects by node, so the ID is translated first; the row must already be in the
  // list.
  static void Select(TvtEditForm& form, std::int64_t id) { form.Binder()->SelectNode(form.Binder()->NodeOfID(id)); }

  // The service side of the deletion check: the request starts, and its end
  // is posted to the list a little later with the given state and answer.
  struct TFakeFind {
    // One object serves both ways: the test sets the state and the answer, the hooks write back
    // the counters and the words they were called with.
    TServiceResult state = TServiceResult::Ok;
    std::string answer;
    bool answers = true;  // false: the answer never comes
    int started = 0, dropped = 0;
    std::string kindWord, schema;
  };
  // The hooks keep a reference to find, so it has to outlive the commands that use them. They form
  // a chain: findInFiles posts an end message carrying index 41, and takeAnswer gives out the text
  // for that index alone.
  void InstallFind(TFakeFind& find) {
    services_.findInFiles = [&find](const std::string& kindWord, const std::string& schema, std::int64_t,
                                          const TWindowHandle& window, const QObject*) {
      ++find.started;
      find.kindWord = kindWord;
      find.schema = schema;
      // The request still counts as started, so the list goes on waiting and only a cancel can end
      // the wait.
      if (!find.answers) return true;
      TThreadProgressInfo end;
      end.Caption = "findinfiles";
      end.Kind = pkDone;
      end.State = static_cast<std::uint8_t>(find.state);
      end.ThreadIndex = 41;
      // The window handle and the message are copied, as both locals are gone when the timer
      // fires. It fires only while events are processed, so the list has to run an event loop
      // while it waits.
      QTimer::singleShot(30, [window, end] { PostProgressInfo(window, WM_ASYNC_RESULT, end); });
      return true;
    };
    // An unknown index gives nullopt, which is not the same as a request that ended with an empty
    // answer.
    services_.takeAnswer = [&find](std::int32_t id) -> std::optional<std::string> {
      if (id != 41) return std::nullopt;
      return find.answer;
    };
    services_.dropRequests = [&find](const QObject*) { ++find.dropped; };
  }
  TBasicData* Substances() {
    return Table(ldEccs,
                 R"([{"id":2000005,"lang":"A","data":{"n":"Aceton","cas":"67-64-1"}},)"
                 R"({"id":2000006,"lang":"A","data":{"n":"Toluen","cas":"108-88-3"}}])",
                 {TestColumn("n", "Název"), TestColumn("cas", "CAS")});
  }

  TRecordingPresenter presenter_;
  std::unique_ptr<TSeedTables> seeds_;
};

// Data is JSON text inside a JSON string, hence the two serialize calls. File 8 becomes
// "t2000008", "Soubor 8" and "P8", the line the twelve-file case looks for.
std::string FindAnswer(int rows) {
  json::array data;
  for (int i = 1; i <= rows; ++i)
    data.push_back(json::object{{"n", "t200000" + std::to_string(i)}, {"name", "Soubor " + std::to_string(i)},
                                {"prod_id", "P" + std::to_string(i)}});
  return "[" + json::serialize(json::object{{"Count", rows}, {"Data", json::serialize(data)}}) + "]";
}

TEST_F(EditListCommands, DeletionCheckWaitsForTheServicesAnswer) {
  struct Case {
    const char* name;
    TServiceResult state;
    std::string answer;
    bool asks;            // the question is put
    const char* usage;    // part of the question's text
    bool errorShown;      // error 5
  };
  // With 12 files the question lists the first eight and sums up the rest as "... (4)", since 12 -
  // 8 = 4. A failed request and a null answer show an error, while text that is no JSON ends the
  // command with neither a question nor an error.
  const Case cases[] = {
      {"used in 12 files", TServiceResult::Ok, FindAnswer(12), true, "t2000008, Soubor 8, P8\n... (4)", false},
      {"used nowhere", TServiceResult::Ok, R"([{"Count":0}])", true, "", false},
      {"request failed", TServiceResult::Error, "", false, "", true},
      {"null answer", TServiceResult::Ok, "null", false, "", true},
      {"unreadable answer", TServiceResult::Ok, "<html>", false, "", false},
  };
  TBasicData* table = Substances();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TFakeFind find;
    find.state = c.state;
    find.answer = c.answer;
    InstallFind(find);
    // The presenter is shared by all cases, so the errors of the one before must not count here.
    presenter_.shown.clear();
    auto form = Open(table, eoEditStrip);
    Select(*form, 2000005);
    QString question;
    // Armed only when a question is due. Answering No also keeps row 2000005 in the table for the
    // next case.
    if (c.asks) AnswerQuestion(1, &question);  // No: nothing is deleted
    form->DeleteRecord(nullptr);
    EXPECT_EQ(find.started, 1);
    EXPECT_EQ(find.kindWord, "items");
    // DeleteRecord has waited for the answer and the question before it returned, so the list must
    // be free again at this point.
    EXPECT_FALSE(form->Busy());
    if (c.asks) {
      EXPECT_EQ(form->WaitState(), 0);
      EXPECT_TRUE(question.contains(QString::fromUtf8(c.usage))) << question.toStdString();
      // The ninth file is the first one left out of the list of names.
      EXPECT_EQ(question.contains(QStringLiteral("Soubor 9")), false);
    }
    EXPECT_EQ(presenter_.shown.size(), c.errorShown ? 1u : 0u);
    // Delivers what is still queued while this case's form and find exist.
    QApplication::processEvents();
  }
}

TEST_F(EditListCommands, ClosingTheListCancelsAWaitingCheck) {
  TFakeFind find;
  find.answers = false;
  InstallFind(find);
  auto form = Open(Substances(), eoEditStrip);
  form->show();
  Select(*form, 2000006);
  // The click has to come from a timer because DeleteRecord blocks until the wait ends. With the
  // form as context, the timer is dropped if the form goes first.
  QTimer::singleShot(60, form.get(), [&form] { form->findChild<QPushButton*>(QStringLiteral("btn_cancel"))->click(); });
  form->DeleteRecord(nullptr);
  // State 2 stands for a cancelled wait; a check that got its answer leaves 0.
  EXPECT_EQ(form->WaitState(), 2);
  EXPECT_EQ(find.dropped, 1);  // the running request is stopped
  EXPECT_TRUE(presenter_.shown.empty());
  EXPECT_FALSE(form->Busy());

  // An answer that comes after the cancel changes nothing.
  TThreadProgressInfo late;
  late.Caption = "findinfiles";
  late.Kind = pkDone;
  late.ThreadIndex = 41;
  // Now takeAnswer would hand out one file for index 41, so an empty FindResult below shows that
  // the list ignored the message, not that there was nothing to fetch.
  find.answer = FindAnswer(1);
  PostProgressInfo(form->Handle(), WM_ASYNC_RESULT, late);
  // The message is only posted, so it reaches the list here; without this the checks below would
  // pass before it arrived.
  QApplication::processEvents();
  EXPECT_EQ(form->WaitState(), 2);
  EXPECT_TRUE(form->FindResult().empty());
}

// An asynchronous channel whose end the test decides; it answers as the service's operation would.
class PendingSaver final : public IRecordSaver {
 public:
  // The script stays with the test because the saver is handed over as a unique_ptr; through it
  // the test sets the outcome and reads what was sent.
  struct Script {
    TServiceResult state = TServiceResult::Ok;
    int status = 200;
    int sends = 0;
    std::string body;
  };
  explicit PendingSaver(Script& s) : s_(s) {}
  bool Reachable(bool) override { return true; }
  // Reports success at once and posts the scripted end 20 ms later. The table name and the
  // progress window are read here, so both have to be set before the call.
  bool Send(const std::string&, const std::string& body, const std::string&, bool) override {
    ++s_.sends;
    s_.body = body;
    TThreadProgressInfo end;
    end.Caption = table_;
    end.Kind = pkDone;
    end.State = static_cast<std::uint8_t>(s_.state);
    // The window is copied into the timer, so the end is posted even if the saver is gone by then.
    QTimer::singleShot(20, [w = window_, end] { PostProgressInfo(w, WM_ASYNC_RESULT, end); });
    return true;
  }
  // Stays true even after the end was posted, so the end shows only in the message.
  bool IsPending() const override { return true; }
  void SetTableName(const std::string& name) override { table_ = name; }
  std::string LastAnswer() const override { return "[]"; }
  std::string LastError() const override { return "scripted"; }
  int HttpStatus() const override { return s_.status; }
  // Writes into the shared script, so a status set by the list replaces the one the case asked
  // for.
  void SetHttpStatus(int status) override { s_.status = status; }
  TServiceResult State() const override { return s_.state; }
  void Stop() override {}
  void SetProgressWindow(const TWindowHandle& window) override { window_ = window; }
  TWindowHandle ProgressWindow() const override { return window_; }

 private:
  Script& s_;
  TWindowHandle window_;
  std::string table_;
};

TEST_F(EditListCommands, LegislationDeleteEndsWhenItsAnswerArrives) {
  TAllData& tables = seeds_->Tables();
  tables.AddTable(ldTableInfo);
  tables.AddTable(ldLegislativa);
  TBasicData* table = tables.GetObject(ldLegislativa);
  // The row describes the legislation table under the name the table itself gives, so the two
  // match whatever that name is. Its template holds the two fields used by the act below.
  PutRows(tables.GetObject(ldTableInfo),
          R"([{"id":900,"lang":"A","data":{"n":")" + table->SqlName() +
              R"(","cols":[],"template":{"n":"","valid":1}}}])");
  PutRows(table, R"([{"id":2000001,"lang":"A","data":{"n":"Zákon o chemických látkách","valid":1}}])");
  table->SetColumnsInfo({TestColumn("n", "Název")});
  struct Case {
    const char* name;
    TServiceResult state;
    int status;
    bool errorShown;
    bool closes;
  };
  // Both failures show an error, but only status 503 also closes the list; after 500 it stays
  // open.
  for (const Case& c : {Case{"deleted", TServiceResult::Ok, 200, false, false},
                        Case{"refused", TServiceResult::Error, 500, true, false},
                        Case{"not reachable", TServiceResult::Error, 503, true, true}}) {
    SCOPED_TRACE(c.name);
    PendingSaver::Script script;
    script.state = c.state;
    script.status = c.status;
    // Each call builds a new saver on the script of this case, so sends starts from 0 every time.
    services_.legislationSaver = [&script] { return std::make_unique<PendingSaver>(script); };
    presenter_.shown.clear();
    auto form = Open(table, eoEditStrip);
    form->show();
    int changed = 0;
    QObject::connect(form.get(), &TvtEditForm::recordChanged, [&changed](QObject*) { ++changed; });
    Select(*form, 2000001);
    AnswerQuestion(0, nullptr);  // Yes
    form->DeleteRecord(nullptr);
    EXPECT_EQ(script.sends, 1);
    // The change is signalled when the delete is sent, before its outcome is known, so the refused
    // case counts one as well.
    EXPECT_EQ(changed, 1);
    // If this were already null, the wait below would end at once and prove nothing about the
    // answer.
    ASSERT_NE(form->DeleteRecordDoc, nullptr);  // kept until the answer
    // Processes events for up to two seconds; that lets the saver's 20 ms timer fire and its end
    // message reach the list.
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form->DeleteRecordDoc == nullptr; }, 2000));
    EXPECT_EQ(presenter_.shown.size(), c.errorShown ? 1u : 0u);
    EXPECT_EQ(form->isVisible(), !c.closes);
    // No ending may leave a wait cursor over the application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  }
}

TEST_F(EditListCommands, ObsoleteRowsAreStruckOutAndCannotBeChecked) {
  // Covers the three forms of the "o" mark: 0, 1 and absent. Only 1 makes a row obsolete, so row 3
  // counts as valid.
  TBasicData* classes = Table(ldClass,
                              R"([{"id":1,"lang":"CZ","data":{"cl":"Expl. 1.1","t":"Výbušnina","o":0}},)"
                              R"({"id":2,"lang":"CZ","data":{"cl":"Expl.","t":"Výbušnina, dříve","o":1}},)"
                              R"({"id":3,"lang":"CZ","data":{"cl":"Flam. Gas 1","t":"Hořlavý plyn"}}])",
                              {TestColumn("cl", "Třída"), TestColumn("t", "Popis")});
  auto form = Open(classes, eoCheckMode | eoMultiCheck);
  form->resize(600, 300);
  form->show();
  QApplication::processEvents();
  TGridModel* model = form->Binder()->Model();
  const QColor grey = ToQColor(CurrentTheme().ButtonDisabled);
  for (std::int64_t id : {1, 2, 3}) {
    SCOPED_TRACE(id);
    // Two row numbers are in play: the index needs the visible row, while CheckDisabled takes the
    // table row. Mixing them up would test the wrong row once the list is sorted or filtered.
    const int row = model->TableRowOfID(id);
    const QModelIndex index = model->index(model->VisibleRowOf(row), 0);
    // Font and colour start plain and black, so strikeout, bold or grey can only come from
    // PaintRowText.
    QFont font;
    QColor color(Qt::black);
    form->PaintRowText(index, font, color);
    const bool obsolete = id == 2;
    EXPECT_EQ(font.strikeOut(), obsolete);
    EXPECT_EQ(font.bold(), obsolete);
    EXPECT_EQ(color == grey, obsolete);
    EXPECT_EQ(model->CheckDisabled(row), obsolete);
  }
  // Leaves a picture of the list for viewing by eye; the test fails if it cannot be written.
  EXPECT_TRUE(form->Tree()->grab().save(QString::fromStdString(ScreenshotFolder()) +
                                       QStringLiteral("/edit_list_obsolete_row.png")));

  // Legislation: a repealed act ("valid" 0) is drawn the same way.
  TBasicData* acts = Table(ldLegislativa,
                           R"([{"id":10,"lang":"A","data":{"n":"Platný zákon","valid":1}},)"
                           R"({"id":11,"lang":"A","data":{"n":"Zrušený zákon","valid":"0"}}])",
                           {TestColumn("n", "Název")});
  auto list = Open(acts, 0);
  EXPECT_FALSE(list->IsObsoleteRow(10));
  // Here "valid" is the text "0", while the act above holds the number 1, so the mark is
  // understood in both forms.
  EXPECT_TRUE(list->IsObsoleteRow(11));
  // Other tables are never asked.
  EXPECT_FALSE(Open(Substances(), 0)->IsObsoleteRow(2000005));
}

// Files fetched into a temporary folder; opening only records the path.
class AttachedFiles : public EditListCommands {
 protected:
  // The base runs first because the tables filled below belong to its seeds_.
  void SetUp() override {
    EditListCommands::SetUp();
    services_.cachedFile = [this](TServiceFileKind kind, const TServiceFileRef& ref, const std::string& name,
                                 const std::string&) {
      // Recorded before the failure check, so a failed download still counts as one fetch. A
      // reference without an ID is noted as 0.
      fetched.push_back({kind, ref.account, ref.id.value_or(0), name});
      if (name == "chybi.pdf") return std::string();  // the download fails
      const QString path = dir_.filePath(QString::fromStdString(name));
      QFile file(path);
      // Opening for writing creates an empty file, so the returned path really exists; the QFile
      // closes it when it goes out of scope.
      file.open(QIODevice::WriteOnly);
      return path.toStdString();
    };
    services_.openFile = [this](const std::string& path) {
      // Only the file name is kept, as the temporary folder has a different path in each run.
      opened.push_back(QFileInfo(QString::fromStdString(path)).fileName().toStdString());
    };
    // The sheet-file working table is rewritten for each sheet; its list needs columns.
    Table(ldMSDSI, "[]", {TestColumn("file", "Soubor"), TestColumn("datum_bl", "Datum")});
    // The three sheets take three paths: one file opens directly, two files lead to a list to pick
    // from, and the last one's download fails.
    Table(ldMSDS,
          R"([{"id":2000010,"lang":"A","data":{"nazev_prod":"Ředidlo","files":[["bl-jeden.pdf","2024-01-02",0,1,1]]}},)"
          R"({"id":2000011,"lang":"A","data":{"nazev_prod":"Lepidlo","files":[["bl-a.pdf","2024-01-02",0,1,1],["bl-b.pdf","2023-05-06",0,1,1]]}},)"
          R"({"id":2000012,"lang":"A","data":{"nazev_prod":"Barva","files":[["chybi.pdf","2024-01-02",0,1,1]]}}])",
          {TestColumn("nazev_prod", "Název")});
    Table(ldAddon,
          R"([{"id":2000020,"lang":"A","data":{"n":"Návod","fname":"navod.pdf","filetyp":0}},)"
          R"({"id":2000021,"lang":"A","data":{"n":"Plán","fname":"plan.pdf","filetyp":0}},)"
          R"({"id":2000022,"lang":"A","data":{"n":"Foto","fname":"foto.jpg","filetyp":0}},)"
          R"({"id":2000023,"lang":"A","data":{"n":"Jiný","fname":"jiny.pdf","filetyp":0}}])",
          {TestColumn("n", "Název")});
  }

  struct TFetch {
    TServiceFileKind kind;
    std::string account;
    std::int64_t id;
    std::string name;
  };
  std::vector<TFetch> fetched;
  std::vector<std::string> opened;

 private:
  QTemporaryDir dir_;
};

TEST_F(AttachedFiles, ARowsFileIsFetchedAndOpened) {
  struct Case {
    LoadData table;
    std::int64_t id;
    const char* opens;  // nullptr: nothing opened
    TServiceFileKind kind;
    std::int64_t refId;
    std::size_t errors;
  };
  const Case cases[] = {
      {ldMSDS, 2000010, "bl-jeden.pdf", TServiceFileKind::Msds, 2000010, 0},
      {ldAddon, 2000021, "plan.pdf", TServiceFileKind::Addon, 2000021, 0},
      {ldMSDS, 2000012, nullptr, TServiceFileKind::Msds, 2000012, 1},  // the download failed: error 61
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    fetched.clear();
    opened.clear();
    presenter_.shown.clear();
    // Set anew for each case: sheets and add-ons share this loop, and add-ons need urAddons too.
    SetRights({TUserRight::urReport, TUserRight::urAddons});
    auto form = Open(seeds_->Tables().GetObject(c.table), eoShowFile);
    Select(*form, c.id);
    form->ShowFile();
    // Stops the test here if nothing was fetched, since front() of an empty vector is undefined.
    ASSERT_EQ(fetched.size(), 1u);
    EXPECT_EQ(fetched.front().kind, c.kind);
    EXPECT_EQ(fetched.front().id, c.refId);
    EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.opens} : std::vector<std::string>{});
    EXPECT_EQ(presenter_.shown.size(), c.errors);
  }
  // Add-ons need their own right besides the report right.
  fetched.clear();
  presenter_.shown.clear();
  // Drops urAddons. The list must then refuse before it fetches anything and report exactly one
  // error.
  SetRights({TUserRight::urReport});
  auto addons = Open(seeds_->Tables().GetObject(ldAddon), eoShowFile);
  Select(*addons, 2000020);
  addons->ShowFile();
  EXPECT_TRUE(fetched.empty());
  ASSERT_EQ(presenter_.shown.size(), 1u);
}

TEST_F(AttachedFiles, ASheetWithTwoFilesOpensItsFileList) {
  auto sheets = Open(seeds_->Tables().GetObject(ldMSDS), eoShowFile);
  Select(*sheets, 2000011);
  // Neither start value is an expected one, so the test fails if the file list never appears.
  std::int32_t owner = -1;
  int rows = 0;
  // Runs inside the ShowFile call below, while the sheet's file list is open as a modal window.
  WhenModalShows([&](QWidget* window) {
    auto* list = qobject_cast<TvtEditForm*>(window);
    ASSERT_NE(list, nullptr);
    owner = list->OwnerID();
    rows = list->Binder()->Model()->rowCount();
    // A file of the list is fetched for the sheet it belongs to.
    list->Binder()->SelectNode(list->Binder()->Model()->TableRowOf(1));
    list->ShowFile();
    // Ends the modal run; until then the outer ShowFile does not return.
    list->close();
  });
  sheets->ShowFile();
  EXPECT_EQ(owner, 2000011);
  EXPECT_EQ(rows, 2);
  ASSERT_EQ(fetched.size(), 1u);
  EXPECT_EQ(fetched.front().id, 2000011);
  EXPECT_EQ(fetched.front().account, "demo");
  EXPECT_EQ(opened.size(), 1u);
}

TEST(AttachedFileCells, AddonIdentifiersOfADataFileCell) {
  // Accepts a JSON array with numbers and quoted numbers mixed, a plain list split by semicolons
  // or commas with spaces between, and a single number. The order of the identifiers is kept.
  EXPECT_EQ(AddonIDs("[1,\"2\"]"), (std::vector<std::int64_t>{1, 2}));
  EXPECT_EQ(AddonIDs("4; 5,6"), (std::vector<std::int64_t>{4, 5, 6}));
  EXPECT_EQ(AddonIDs("7"), (std::vector<std::int64_t>{7}));
  EXPECT_TRUE(AddonIDs("").empty());
}

}  // namespace
