// The import and export dialog over the demo data file: JSON and workbook
// exports land in the file's own export folder and come back equal, typed
// names stay inside that folder, and a refused or empty import says so.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <boost/json.hpp>
#include <filesystem>
#include <fstream>

#include "client/service_result.h"
#include "fake_window_services.h"
#include "foundation/error_presenter.h"
#include "foundation/thread_progress.h"
#include "records/file_export.h"
#include "register_list_fixture.h"
#include "shell/import_form.h"
#include "shell_test_support.h"
#include "store/app_state.h"
#include "support/temp_dir.h"
#include "ui/dialogs/query_dialog.h"
#include "workbook/xlsx_reader.h"
#include "workbook/xlsx_writer.h"

namespace json = boost::json;
namespace fs = std::filesystem;

namespace {

// Reports a connection as present; the rest of its behaviour comes from the fake base class.
class TImportServices : public TFakeWindowServices {
 public:
  bool CheckConnection() override { return true; }
};

// One call of the dialog's sender as the tests see it. The data is the file export as JSON text,
// which FileExportFromJson reads back.
struct TSentImport {
  std::string table, data;
  bool emptyFirst = false;
};

class ImportForm : public testing::Test {
 protected:
  // The file 2000001 and its workplace list are seeded before any dialog is made over them. The
  // report path points to a temporary folder, so exports stay out of the user's own reports.
  ImportForm() {
    TAllData& tables = fixture.Module().Registry();
    PutSeed(tables, ldCompany, "company", "CZ", "demo");
    PutSeed(tables, ldFiles, "files", "CZ", "demo");
    PutSeed(tables, ldtable0, "t2000001", "CZ", "demo", 2000001);
    PutSeed(tables, ldaou0, "t2000001_aoulist", "CZ", "demo", 2000001);
    fixture.Module().State().User.Active = true;
    fixture.Module().State().AppSetting.ReportPath = reports.path();
    // The presenter is global, so the former one is kept and put back in the destructor. The
    // members are still alive while the destructor's body runs, so the global pointer doesn't
    // outlast the recording presenter.
    previous_ = ErrorPresenter();
    SetErrorPresenter(&presenter);
  }
  ~ImportForm() override { SetErrorPresenter(previous_); }

  // A dialog whose sends are kept and answered with state.
  TFormPtr<TImportForm> Make(TImportMode mode, TServiceResult answer = TServiceResult::Ok) {
    // The sender captures this fixture, so a form must not outlive it; the tests hold their forms
    // as locals.
    return MakeForm<TImportForm>(nullptr, 2000001, mode, TFileSlots{ldtable0, ldaou0},
                                 [this, answer](const std::string& table, bool emptyFirst, const std::string& data,
                                                const TWindowHandle& window, const QObject*) {
                                   // The sender gets emptyFirst before data, but the record holds
                                   // it last; the braces follow the record's order.
                                   sent.push_back({table, data, emptyFirst});
                                   TThreadProgressInfo info;
                                   info.Kind = pkDone;
                                   info.State = static_cast<std::uint8_t>(answer);
                                   // The answer is posted to the window and not handed back by the
                                   // sender. A test therefore has to run the event loop with Pump
                                   // before it can see the outcome; returning true only says that
                                   // the send was started.
                                   PostProgressInfo(window, WM_SERVICE_PROGRESS, info);
                                   return true;
                                 });
  }
  // Must be called before the step that brings up the message, as the dialog waits in it. When
  // said is given, it receives the message's text.
  static void AnswerFirst(QString* said = nullptr) { AnswerNextMessage(said); }
  // The quantity workbook exported by the dialog, "skl" of the first product at the first workplace set to 123.
  fs::path ChangedWorkbook() {
    auto form = Make(TImportMode::Export);
    form->FormList()->setCurrentIndex(ikWorkbook);
    form->FileEdit()->setText(QStringLiteral("mnozstvi"));
    AnswerFirst();
    form->RunImportExport();
    fs::path book;
    // The search goes through subfolders too, so it doesn't depend on where below the export
    // folder the workbook lands.
    for (const auto& e : fs::recursive_directory_iterator(form->OutputFolder()))
      if (e.path().filename() == "mnozstvi.xlsx") book = e.path();
    // An empty path tells the caller that no workbook was exported; the tests assert on it before
    // going on.
    if (book.empty()) return book;
    workbook::Workbook changed = workbook::readXlsxFile(book.string());
    changed.sheet(1).setNumber(5, 5, 123);
    // Written over the exported file, so the import reads a workbook that differs from the export
    // in this one cell.
    workbook::writeXlsxFile(changed, book.string());
    return book;
  }
  // The import dialog set to read "skl" from book.
  TFormPtr<TImportForm> WorkbookImport(const fs::path& book) {
    auto import = Make(TImportMode::Import);
    import->FormList()->setCurrentIndex(ikWorkbook);
    import->KindList()->setCurrentIndex(3);  // "skl"
    import->FileEdit()->setText(QString::fromStdString(book.string()));
    return import;
  }
  static void Pump() {
    // Handling one event may post another, so a single pass might leave work behind. Each pass
    // handles what is pending and returns without waiting.
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }

  // Declared first, so it is built before the constructor's body needs its module and is destroyed
  // after the other members.
  TShellFixture fixture;
  testing_support::TempDir reports;
  TImportServices services;
  TRecordingPresenter presenter;
  std::vector<TSentImport> sent;

 private:
  IErrorPresenter* previous_ = nullptr;
};

}  // namespace

TEST_F(ImportForm, JsonExportedIntoTheFilesFolderComesBackEqual) {
  auto form = Make(TImportMode::Export);
  ASSERT_TRUE(form->Ready());
  EXPECT_NE(form->OutputFolder().find("Sklad chemikálií"), std::string::npos) << form->OutputFolder();
  form->FormList()->setCurrentIndex(ikJson);
  // The form isn't shown in this test, so isVisible would be false for every child; isVisibleTo
  // asks whether the child would appear if the form did.
  EXPECT_FALSE(form->PerWorkplace()->isVisibleTo(form.get()));
  form->FileEdit()->setText(QStringLiteral("zaloha"));
  AnswerFirst();
  form->RunImportExport();
  // The name was typed without an extension; the export adds ".json".
  const fs::path file = fs::path(form->OutputFolder()) / "zaloha.json";
  ASSERT_TRUE(fs::exists(file)) << file;

  auto import = Make(TImportMode::Import);
  ASSERT_TRUE(import->Ready());
  // The path is meant to come from the chooser. Read-only stops typing, while setText from code
  // still works, and the tests rely on that.
  EXPECT_TRUE(import->FileEdit()->isReadOnly());
  EXPECT_TRUE(import->ChooseButton()->isVisibleTo(import.get()));
  import->FormList()->setCurrentIndex(ikJson);
  import->FileEdit()->setText(QString::fromStdString(file.string()));
  AnswerFirst();  // message 16: yes
  import->RunImportExport();
  ASSERT_EQ(sent.size(), 1u);
  // A JSON import replaces the whole file, unlike the workbook import below, which sends false
  // here.
  EXPECT_TRUE(sent[0].emptyFirst);
  EXPECT_EQ(sent[0].table, "t2000001");
  const auto back = FileExportFromJson(sent[0].data);
  ASSERT_TRUE(back);
  // A fresh export of the unchanged registry is the measure: what was written, read and sent must
  // give the same rows in the same order.
  const TFileExport now = BuildFileExport(fixture.Module().Registry(), ldtable0, TExportLanguages::All);
  ASSERT_EQ(back->Rows.size(), now.Rows.size());
  for (std::size_t i = 0; i < now.Rows.size(); ++i) EXPECT_EQ(back->Rows[i].Data, now.Rows[i].Data) << i;
  // Armed before Pump, because the closing message appears only once the posted answer is handled.
  AnswerFirst();  // message 17
  Pump();
  EXPECT_TRUE(import->ImportedIntoOpenFile());
  EXPECT_TRUE(presenter.shown.empty());
}

TEST_F(ImportForm, TheFileChooserStartsWhereTheLastImportCameFrom) {
  auto import = Make(TImportMode::Import);
  ASSERT_TRUE(import->Ready());
  // No export has run here to create the folder, and fs::equivalent needs paths that exist.
  fs::create_directories(import->OutputFolder());
  import->FormList()->setCurrentIndex(ikJson);
  testing_support::TempDir elsewhere;
  const fs::path picked = fs::path(elsewhere.path()) / "zaloha.json";
  std::ofstream(picked) << "{}";
  const auto choose = [&] {
    std::string startedIn;
    // The handler is set up before the click, which doesn't return until the chooser is closed.
    WhenModalShows([&](QWidget* dialog) {
      auto* chooser = qobject_cast<QFileDialog*>(dialog);
      ASSERT_NE(chooser, nullptr);
      startedIn = chooser->directory().absolutePath().toStdString();
      chooser->selectFile(QString::fromStdString(picked.string()));
      // accept is protected in QFileDialog, so it is called by name through the meta-object.
      QMetaObject::invokeMethod(chooser, "accept");
    });
    import->ChooseButton()->click();
    return startedIn;
  };
  EXPECT_TRUE(fs::equivalent(choose(), import->OutputFolder())) << "nothing remembered yet: the file's export folder";
  EXPECT_EQ(import->FileEdit()->text().toStdString(), picked.string());
  // The second call starts in the folder picked by the first, so the order of the two matters.
  // Choosing is enough to be remembered: no import runs in between.
  EXPECT_TRUE(fs::equivalent(choose(), elsewhere.path())) << "the folder of the last import";
}

TEST_F(ImportForm, WorkbookImportSendsOnlyAChangedFileAndKeepsItsIDs) {
  const fs::path book = ChangedWorkbook();
  ASSERT_FALSE(book.empty());
  auto import = WorkbookImport(book);
  EXPECT_TRUE(import->KindList()->isVisibleTo(import.get()));
  AnswerFirst();  // message 17 once the answer comes
  import->RunImportExport();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_FALSE(sent[0].emptyFirst);
  const auto back = FileExportFromJson(sent[0].data);
  ASSERT_TRUE(back);
  // The row keeps the ID of the seeded file, so the change goes to the existing row.
  EXPECT_EQ(back->Rows[0].ID, 2000001);
  // The changed quantity sits in the first workplace's entry at index 2, and the number 123
  // travels as the text "123".
  EXPECT_EQ(json::parse(back->Rows[0].Data).at("aou").at(0).at(2), "123");
  Pump();
}

// The workbook is read beside the window: its timers run while the read is
// held, and Cancel ends the read with nothing sent and says so.
TEST_F(ImportForm, TheWorkbookIsReadBesideTheWindowAndCancelSendsNothing) {
  const fs::path book = ChangedWorkbook();
  ASSERT_FALSE(book.empty());
  for (const TWhenSeen action : {TWhenSeen::Release, TWhenSeen::CancelThenRelease}) {
    const bool cancel = action == TWhenSeen::CancelThenRelease;
    SCOPED_TRACE(cancel ? "cancelled" : "read");
    sent.clear();
    auto import = WorkbookImport(book);
    // Set before the import starts, so the read can't finish before the window's timers have had
    // their turn.
    const THeldTask held(import.get(), action);
    QString said;
    AnswerFirst(&said);
    import->RunImportExport();
    Pump();
    EXPECT_TRUE(held.ReleasedWhileRunning());
    EXPECT_EQ(sent.size(), cancel ? 0u : 1u);
    // Compared with cancel and not just tested, so the word must also be absent after a read that
    // ran to its end.
    EXPECT_EQ(said.contains(QStringLiteral("přerušen")), cancel) << said.toStdString();
    // Cancelling is told in an ordinary message and doesn't count as an error.
    EXPECT_TRUE(presenter.shown.empty());
  }
}

TEST_F(ImportForm, TypedNamesStayInTheExportFolder) {
  auto form = Make(TImportMode::Export);
  form->FormList()->setCurrentIndex(ikJson);
  form->FileEdit()->setText(QStringLiteral("../../venku"));
  AnswerFirst();
  form->RunImportExport();
  EXPECT_FALSE(fs::exists(fs::path(form->OutputFolder()) / "../../venku.json"));
  bool inside = false;
  // Any JSON file in the folder will do. The test fixes where the export lands, not what name is
  // made of "../../venku".
  for (const auto& e : fs::directory_iterator(form->OutputFolder())) inside = inside || e.path().extension() == ".json";
  EXPECT_TRUE(inside);
}

TEST_F(ImportForm, EmptyFieldsBrokenFilesAndRefusedImportsSayWhy) {
  auto form = Make(TImportMode::Import, TServiceResult::Error);
  form->FormList()->setCurrentIndex(ikJson);
  form->RunImportExport();
  // The presenter's list isn't cleared, so the counts run on through the test: 1 for the empty
  // field, 2 for the broken JSON, 3 for another file's workbook, 4 for a file that is no workbook
  // and 5 for the service's refusal.
  ASSERT_EQ(presenter.shown.size(), 1u);
  EXPECT_TRUE(sent.empty());

  const fs::path broken = fs::path(reports.path()) / "broken.json";
  // Well-formed JSON with the wrong content: it announces 3 rows and holds none.
  std::ofstream(broken) << R"({"FileName":"x","RowCount":3})";
  form->FileEdit()->setText(QString::fromStdString(broken.string()));
  AnswerFirst();
  form->RunImportExport();
  EXPECT_EQ(presenter.shown.size(), 2u);
  EXPECT_TRUE(sent.empty());

  const fs::path other = fs::path(reports.path()) / "other.xlsx";
  workbook::Workbook book;
  // The cell names table t2000002 while the dialog is open over 2000001, so the workbook belongs
  // to another file and must not be sent.
  book.addSheet("List1").setText(4, 11, R"({"t":"t2000002","aou":"2000001"})");
  workbook::writeXlsxFile(book, other.string());
  form->FormList()->setCurrentIndex(ikWorkbook);
  form->FileEdit()->setText(QString::fromStdString(other.string()));
  form->RunImportExport();
  EXPECT_EQ(presenter.shown.size(), 3u);
  EXPECT_TRUE(sent.empty());
  const fs::path brokenBook = fs::path(reports.path()) / "broken.xlsx";
  // Begins with the letters of a zip signature, but no archive follows.
  std::ofstream(brokenBook) << "PK no workbook";
  form->FileEdit()->setText(QString::fromStdString(brokenBook.string()));
  form->RunImportExport();
  ASSERT_EQ(presenter.shown.size(), 4u);
  // The file's name may stand in the message or in its details, so both are searched together.
  EXPECT_NE((presenter.shown.back() + presenter.details.back()).find("broken.xlsx"), std::string::npos);
  EXPECT_TRUE(sent.empty());

  // The service refuses: the error is shown and the dialog stays.
  const fs::path good = fs::path(reports.path()) / "good";
  // The path is given without an extension; the written file is good.json, as the field below
  // expects.
  WriteFileExportJson(BuildFileExport(fixture.Module().Registry(), ldtable0, TExportLanguages::Current), good.string());
  form->FormList()->setCurrentIndex(ikJson);
  form->FileEdit()->setText(QString::fromStdString(good.string() + ".json"));
  AnswerFirst();
  form->RunImportExport();
  Pump();
  // The first send of this test: the earlier imports failed before it, this one only at the
  // service's answer.
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_EQ(presenter.shown.size(), 5u);
  EXPECT_FALSE(form->ImportedIntoOpenFile());
}

TEST(ImportFormScreens, BothModesInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    // A new fixture for each language, seeded with that language's data.
    TShellFixture fixture(language);
    TAllData& tables = fixture.Module().Registry();
    PutSeed(tables, ldCompany, "company", language, "demo");
    PutSeed(tables, ldFiles, "files", language, "demo");
    PutSeed(tables, ldtable0, "t2000001", language, "demo", 2000001);
    PutSeed(tables, ldaou0, "t2000001_aoulist", language, "demo", 2000001);
    TImportServices services;
    for (const TImportMode mode : {TImportMode::Export, TImportMode::Import}) {
      // The empty sender is enough, as these forms are only shown and no import is run.
      auto form = MakeForm<TImportForm>(nullptr, 2000001, mode, TFileSlots{ldtable0, ldaou0}, TFileImportSender{});
      ASSERT_TRUE(form->Ready());
      form->show();
      QApplication::processEvents();
      for (const std::string& fault : LanguageFaults(form.get(), language)) ADD_FAILURE() << language << ": " << fault;
      // The mode and language make up the picture's name, for example
      // shell_import_form_export_CZ.png, so the four pictures don't overwrite each other.
      const std::string name = std::string("shell_import_form_") + (mode == TImportMode::Export ? "export_" : "import_");
      ShootAndCheck(form.get(), QString::fromStdString(name + language + ".png"));
    }
  }
}
