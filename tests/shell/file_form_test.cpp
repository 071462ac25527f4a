// The data-file editor and the merge of data files: the name checks, the
// companies and files a limited user is offered, and the orders the new
// record carries to the service.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <boost/json.hpp>

#include "foundation/error_presenter.h"
#include "register_list_fixture.h"
#include "screens/files/file_form.h"
#include "screens/files/merge_file_form.h"
#include "shell_test_support.h"
#include "ui/controls/form_status_bar.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/record_saver.h"
#include "ui/dialogs/query_dialog.h"

namespace {

// A saver that keeps the bodies it was given and answers as the test says.
class FileOrderSaver final : public IRecordSaver {
 public:
  // The log lives outside the saver because the factory below hands each caller a new saver to
  // own. The bodies therefore outlast the saver that received them, and one flag governs every
  // saver of a test.
  struct Log {
    bool reachable = true;
    std::vector<std::string> bodies;
  };
  explicit FileOrderSaver(Log& log) : log_(log) {}
  // Read from the log at each call, so a test can take the service away by clearing the flag; the
  // argument plays no part.
  bool Reachable(bool) override { return log_.reachable; }
  // Keeps the body alone and always reports success, so the size of bodies is the number of sends.
  // A failing service is played through Reachable, not here.
  bool Send(const std::string&, const std::string& body, const std::string&, bool) override {
    log_.bodies.push_back(body);
    return true;
  }
  bool IsPending() const override { return false; }
  void SetTableName(const std::string&) override {}
  // An empty JSON array: an answer that parses but brings no rows back.
  std::string LastAnswer() const override { return "[]"; }
  std::string LastError() const override { return {}; }
  int HttpStatus() const override { return 200; }
  void SetHttpStatus(int) override {}
  TServiceResult State() const override { return TServiceResult::Ok; }
  void Stop() override {}
  void SetProgressWindow(const TWindowHandle&) override {}
  TWindowHandle ProgressWindow() const override { return {}; }

 private:
  Log& log_;
};

// The first data object of a saved body.
boost::json::object SavedData(const std::string& body) {
  // Parsing throws on malformed text, which fails the calling test at this point.
  const boost::json::value v = boost::json::parse(body);
  // Two shapes are accepted: a batch with the record under "rows", of which the first is taken, or
  // the record itself as the whole body. The pointer is null when there is no such key.
  const boost::json::value* rows = v.as_object().if_contains("rows");
  const boost::json::value& row = rows ? rows->as_array().at(0) : v;
  const boost::json::value& data = row.as_object().at("data");
  const boost::json::value& first = data.is_array() ? data.as_array().at(0) : data;
  // The data may be a nested object or JSON kept as text, and text is parsed a second time. The
  // object is returned by value, since the parsed body ends with this function.
  return first.is_string() ? boost::json::parse(first.as_string()).as_object() : first.as_object();
}

// Seeds two companies and three files, swaps in the recording saver and the recording presenter,
// and gives both hooks back at the end. The file name "Laboratoř" exists in both companies, which
// lets the tests tell a check within one company from a check over all files.
class DataFileForms : public testing::Test {
 protected:
  DataFileForms() {
    TAllData& tables = fixture.Module().Registry();
    PutSeed(tables, ldTableInfo, "tableinfo", "CZ");
    PutSeed(tables, ldCompany, "company", "CZ", "demo");
    PutSeed(tables, ldFiles, "files", "CZ", "demo");
    // A second company with a file of its own, named like one of the first.
    std::int64_t stamp = 0;
    // Both are required by MergeRows and filled by it; no test here reads them.
    TUpdateRecordArray actions;
    tables.GetObject(ldCompany)->MergeRows(
        R"([{"id":2000002,"lang":"A","data":{"n":"Druhá firma a.s.","p":""}}])", stamp, actions, TMergeMode::Insert);
    tables.GetObject(ldFiles)->MergeRows(
        R"([{"id":2000003,"lang":"A","data":{"name":"Laboratoř","filename":"t2000003","no":2000002,"company":2000002}}])",
        stamp, actions, TMergeMode::Insert);
    fixture.Module().State().User.Active = true;
    // The copy order is expected to carry this code in its "cs" field.
    fixture.Module().State().CustomerCode = "c1001";
    // The factory captures this fixture, so it must be withdrawn before the fixture dies; the
    // destructor does that.
    SetRecordSaverFactory([this](TAllData&) { return std::make_unique<FileOrderSaver>(log); });
    previous = ErrorPresenter();
    SetErrorPresenter(&errors);
  }
  // The destructor body runs before the members are destroyed, so the presenter and the factory
  // are unhooked while errors and log still exist.
  ~DataFileForms() override {
    SetErrorPresenter(previous);
    SetRecordSaverFactory({});
  }

  // Declared first and so destroyed last: the log and the presenter go before the tables do.
  TShellFixture fixture;
  FileOrderSaver::Log log;
  TRecordingPresenter errors;
  IErrorPresenter* previous = nullptr;
};

TEST_F(DataFileForms, NameIsNeededAndUniqueWithinItsCompanyOnly) {
  TAllData& tables = fixture.Module().Registry();
  struct Case {
    const char* name;
    // The company to look in and the id of the file being edited; -1 stands for a new file, which
    // has no row of its own to leave out.
    std::int64_t company, own;
    TFileNameCheck expected;
  };
  // Blanks around a name do not count: three blanks are Empty and " Laboratoř " is Taken. With own
  // 2000002 the only match in company 2000001 is the edited file itself, hence Ok. The name with
  // quotes must be compared as plain text; it equals no file's name, so it is Ok too.
  for (const Case& c : {Case{"", 2000001, -1, TFileNameCheck::Empty}, Case{"   ", 2000001, -1, TFileNameCheck::Empty},
                        Case{"Laboratoř", 2000001, -1, TFileNameCheck::Taken},
                        Case{" Laboratoř ", 2000001, -1, TFileNameCheck::Taken},
                        Case{"Laboratoř", 2000001, 2000002, TFileNameCheck::Ok},  // its own name
                        Case{"laboratoř", 2000001, -1, TFileNameCheck::Ok},      // compared exactly
                        Case{"Sklad chemikálií", 2000002, -1, TFileNameCheck::Ok},
                        Case{"x' OR '1'='1", 2000001, -1, TFileNameCheck::Ok}})
    EXPECT_EQ(CheckDataFileName(tables, c.name, c.company, c.own), c.expected) << c.name;
}

TEST_F(DataFileForms, NewFileCopiedFromAnotherCarriesTheCopyOrder) {
  // The id -1 opens the editor for a new record.
  auto form = MakeForm<TFileForm>(nullptr, -1);
  ASSERT_TRUE(form->Ready());
  EXPECT_EQ(form->Companies().size(), 2u);
  form->findChild<QLineEdit*>(QStringLiteral("edt_name"))->setText(QStringLiteral("  Nový sklad "));
  // A real click rather than setChecked, so the form reacts as it does to a user; the combo of
  // source files must be enabled afterwards.
  form->findChild<QRadioButton*>(QStringLiteral("cfile_rb"))->click();
  auto* files = form->findChild<QComboBox*>(QStringLiteral("cmb_file"));
  EXPECT_TRUE(files->isEnabled());
  // The combo is searched by the visible name, while the order written later carries the table
  // name of that file, "t2000001".
  files->setCurrentIndex(files->findText(QStringLiteral("Sklad chemikálií")));
  form->findChild<QCheckBox*>(QStringLiteral("chck_remaou"))->setChecked(false);
  ASSERT_TRUE(form->OkClick());
  ASSERT_EQ(log.bodies.size(), 1u);
  const boost::json::object data = SavedData(log.bodies.front());
  // The blanks typed around the name are gone from the record.
  EXPECT_EQ(data.at("name"), "Nový sklad");
  EXPECT_EQ(data.at("cf"), "t2000001");
  EXPECT_EQ(data.at("cs"), "c1001");
  // The unchecked box is written as the number 0.
  EXPECT_EQ(data.at("cr"), 0);
  // No company was picked in this test, so the record takes the first one offered.
  EXPECT_EQ(data.at("company").to_number<std::int64_t>(), form->Companies().front().first);
  EXPECT_TRUE(errors.shown.empty());
}

TEST_F(DataFileForms, TheStatusBarShowsTheWholeName) {
  auto form = MakeForm<TFileForm>(nullptr, -1);
  ASSERT_TRUE(form->Ready());
  form->show();
  QApplication::processEvents();
  form->findChild<QLineEdit*>(QStringLiteral("edt_name"))->setText(QStringLiteral("Nový sklad chemikálií"));
  // One round of events can post further layout events, so several rounds let the panel reach its
  // final width before it is measured.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  auto* panel = form->findChild<TStatusPanel*>(QStringLiteral("StatusPanel0"));
  ASSERT_NE(panel, nullptr);
  // Only the end of the text is compared, which leaves room for a label before the name.
  EXPECT_TRUE(panel->text().endsWith(QStringLiteral("Nový sklad chemikálií"))) << panel->text().toStdString();
  // The text fits when its advance is no wider than the contents of the panel. For a text 150
  // pixels wide the panel must offer at least 150, or the end would be cut off.
  EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()));
}

TEST_F(DataFileForms, RefusalsAndUnchangedEditsSendNothing) {
  {
    // A name the company's other file bears.
    auto form = MakeForm<TFileForm>(nullptr, -1);
    auto* companies = form->findChild<QComboBox*>(QStringLiteral("cmb_no"));
    // The combo keeps company ids as item data, so the company is found by id and not by its place
    // in the list.
    companies->setCurrentIndex(companies->findData(QVariant::fromValue<qlonglong>(2000001)));
    form->findChild<QLineEdit*>(QStringLiteral("edt_name"))->setText(QStringLiteral("Laboratoř"));
    EXPECT_FALSE(form->OkClick());
    // The same name in the other company is fine.
    companies->setCurrentIndex(companies->findData(QVariant::fromValue<qlonglong>(2000002)));
    form->findChild<QLineEdit*>(QStringLiteral("edt_name"))->setText(QStringLiteral("Sklad chemikálií"));
    EXPECT_TRUE(form->OkClick());
  }
  // The log and the presenter belong to the fixture, so the counts run on through the blocks: the
  // refused name gave the one error, the accepted name the one body.
  EXPECT_EQ(errors.shown.size(), 1u);
  EXPECT_EQ(log.bodies.size(), 1u);
  {
    // An existing file opened and closed with Ok unchanged.
    auto form = MakeForm<TFileForm>(nullptr, 2000001);
    ASSERT_TRUE(form->Ready());
    EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("edt_name"))->text(), QStringLiteral("Sklad chemikálií"));
    // Ok succeeds without a save, and the count of bodies below stays at one.
    EXPECT_TRUE(form->OkClick());
  }
  EXPECT_EQ(log.bodies.size(), 1u);
  {
    // The service gone: said, and the editor stays.
    log.reachable = false;
    auto form = MakeForm<TFileForm>(nullptr, 2000001);
    // A changed name gives the editor something to save; an unchanged record would close with Ok,
    // as in the block above.
    form->findChild<QLineEdit*>(QStringLiteral("edt_name"))->setText(QStringLiteral("Sklad 2"));
    EXPECT_FALSE(form->OkClick());
    EXPECT_EQ(errors.shown.size(), 2u);
  }
}

TEST_F(DataFileForms, LimitedUserSeesHisCompaniesAndTheirFilesOnly) {
  // The list limits the user to these companies. The other tests leave it alone and are offered
  // both.
  fixture.Module().State().User.Company = {2000002};
  auto form = MakeForm<TFileForm>(nullptr, -1);
  ASSERT_EQ(form->Companies().size(), 1u);
  EXPECT_EQ(form->Companies().front().first, 2000002);
  ASSERT_EQ(form->Sources().size(), 1u);
  EXPECT_EQ(form->Sources().front().fileName, "t2000003");
  TMergeFileForm merge(nullptr);
  // The merge dialog follows the same limit: one file here, against three for the user without a
  // limit.
  EXPECT_EQ(merge.Files()->count(), 1);
}

TEST_F(DataFileForms, CopyWithoutAnyFileFallsBackToAnEmptyFile) {
  // No company bears this id, so neither a company nor a source file is left to offer.
  fixture.Module().State().User.Company = {2000099};
  auto form = MakeForm<TFileForm>(nullptr, -1);
  ASSERT_TRUE(form->Sources().empty());
  // The answer is arranged before the click, because the click opens a modal dialog and does not
  // return until it is closed.
  WhenModalShows([](QWidget* dialog) {
    auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
    ASSERT_NE(query, nullptr);
    query->Buttons().front()->click();
  });
  form->findChild<QRadioButton*>(QStringLiteral("cfile_rb"))->click();
  EXPECT_TRUE(form->findChild<QRadioButton*>(QStringLiteral("efile_rb"))->isChecked());
  EXPECT_FALSE(form->findChild<QComboBox*>(QStringLiteral("cmb_file"))->isEnabled());
}

TEST_F(DataFileForms, MergeNeedsANewNameAndTwoFiles) {
  TAllData& tables = fixture.Module().Registry();
  struct Case {
    const char* name;
    // Only the number of chosen files enters the check, not which files they are.
    std::size_t files;
    TMergeCheck expected;
  };
  // No file and a single file get different answers, and two files are enough. A name is refused
  // when a file of any company bears it, unlike in CheckDataFileName, which looks in one company.
  for (const Case& c : {Case{" ", 2, TMergeCheck::NameMissing}, Case{"Laboratoř", 2, TMergeCheck::NameTaken},
                        Case{"Sklad chemikálií", 3, TMergeCheck::NameTaken},  // any company's file
                        Case{"Spojený", 0, TMergeCheck::FilesMissing}, Case{"Spojený", 1, TMergeCheck::TooFewFiles},
                        Case{"Spojený", 2, TMergeCheck::Ok}})
    EXPECT_EQ(CheckMergeOrder(tables, c.name, c.files), c.expected) << c.name << " " << c.files;
}

TEST_F(DataFileForms, MergeRecordCarriesTheChosenFilesAndTheDeleteFlag) {
  TMergeFileForm merge(nullptr);
  // Two files from the demo seed and the one the fixture added.
  ASSERT_EQ(merge.Files()->count(), 3);
  merge.NewName()->setText(QStringLiteral("Spojený sklad"));
  // One file only: refused, nothing written.
  merge.Files()->item(2)->setCheckState(Qt::Checked);
  EXPECT_FALSE(merge.QueryClose());
  EXPECT_EQ(errors.shown.size(), 1u);
  merge.Files()->item(1)->setCheckState(Qt::Checked);
  merge.DeleteAfter()->setChecked(true);
  // QueryClose checks the order and WriteMergeRecord sends it. One body after both calls shows
  // that only one of them writes.
  ASSERT_TRUE(merge.QueryClose());
  ASSERT_TRUE(merge.WriteMergeRecord());
  ASSERT_EQ(log.bodies.size(), 1u);
  const boost::json::object data = SavedData(log.bodies.front());
  std::vector<std::string> expected;
  // The expected names are read from items 1 and 2 in list order. Item 2 was ticked first, so the
  // order of ticking must not show in the record.
  for (int i = 1; i < merge.Files()->count(); ++i)
    expected.push_back(merge.Files()->item(i)->data(Qt::UserRole).toString().toStdString());
  boost::json::array list;
  for (const auto& name : expected) list.emplace_back(name);
  // The field holds the array serialized as text, a string within the record, so it is compared
  // with a string and not with an array.
  EXPECT_EQ(data.at("m"), boost::json::value(boost::json::serialize(list)));
  EXPECT_EQ(data.at("mr"), 1);
  EXPECT_EQ(data.at("name"), "Spojený sklad");
  EXPECT_GT(data.at("company").to_number<std::int64_t>(), 0);
}

}  // namespace
