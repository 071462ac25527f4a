// Every kind of window the suite builds, in Czech and in English: no named
// control keeps an empty caption or accessible name, and none shows a text of
// the other language (a built-in text where a row should have applied).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <boost/json.hpp>
#include <fstream>
#include <functional>
#include <sstream>

#include "seed_file.h"
#include "foundation/error_presenter.h"
#include "register_list_fixture.h"
#include "store/basic_data.h"
#include "store/columns_loader.h"
#include "ui/dialogs/adv_filter_form.h"
#include "ui/dialogs/html_view_form.h"
#include "ui/editor/record_editor.h"
#include "ui/lists/list_window.h"
#include "ui_test_support.h"

namespace json = boost::json;

namespace {

// Merges the rows into a table that must already exist, since the pointer is used without a check.
// The stamp and the action list only satisfy MergeRows and are dropped unread.
void Put(TBasicData* table, const json::array& rows) {
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  table->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// The tables of one language: the seed's translation rows (the editor's too),
// the table definitions and the languages.
class WindowLanguage : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // Comes before the tables are loaded, so that an error reported while loading already reaches
    // this fixture's presenter.
    SetErrorPresenter(&presenter_);
    seeds_ = std::make_unique<TSeedTables>(Language(), json::serialize(SeedFile("translator.editor.json", Language())));
    TAllData& t = seeds_->Tables();
    t.AddTable(ldTableInfo);
    t.AddTable(ldLang);
    Put(t.GetObject(ldLang), SeedFile("languages.json", Language()));
    for (const char* file : {"tableinfo.json", "tableinfo.editor.json", "tableinfo.lists.json"})
      Put(t.GetObject(ldTableInfo), SeedFile(file, Language()));
  }
  void TearDown() override {
    // The tables go while the presenter is still set. The pointer is then cleared because
    // presenter_ dies with the fixture.
    seeds_.reset();
    SetErrorPresenter(nullptr);
  }
  std::string Language() const { return GetParam(); }
  // Adds the table and its columns only where they are missing, so a table that a test has filled
  // beforehand keeps its rows.
  TBasicData* Table(LoadData ld) {
    TAllData& t = seeds_->Tables();
    if (!t.GetObject(ld)) t.AddTable(ld);
    TBasicData* table = t.GetObject(ld);
    if (table->ColumnsInfo().empty()) table->SetColumnsInfo(LoadColumnsInfo(t, table->TableName(), ""));
    return table;
  }
  // Shows the window, lists what is wrong with it and closes it.
  void Check(QWidget* window, const std::string& what) {
    window->show();
    // A failed ASSERT leaves only Check, not the calling test, which goes on with its next window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << what;
    // Each fault is a failure of its own that does not stop the loop, so one run lists them all.
    for (const std::string& fault : LanguageFaults(window, Language())) ADD_FAILURE() << what << ": " << fault;
    window->close();
  }

  TRecordingPresenter presenter_;
  std::unique_ptr<TSeedTables> seeds_;
};

TEST_P(WindowLanguage, RecordEditors) {
  const struct {
    LoadData table;
    std::uint16_t flags;
  } editors[] = {{ldDistributor, 0},
                 {ldStorage, EditorFlag::efActFile | EditorFlag::efUpload},
                 {ldEccs, EditorFlag::efFieldTabs},
                 {ldClassI, EditorFlag::efIndent | EditorFlag::efPlaceBeside}};
  for (const auto& e : editors) {
    TBasicData* table = Table(e.table);
    // Stops before an editor is built over a table without columns, which would have no fields to
    // check.
    ASSERT_FALSE(table->ColumnsInfo().empty()) << table->TableName();
    TFormPtr<TvtEditDetailForm> form(
        MakeForm<TvtEditDetailForm>(nullptr, e.flags, table, QStringLiteral("Editor"), "demo", -1));
    ASSERT_TRUE(form->Loaded()) << table->TableName();
    Check(form.get(), "editor " + table->TableName());
  }
}

TEST_P(WindowLanguage, ListWindowWithItsStrips) {
  PutSeed(seeds_->Tables(), ldProducer, "producer", Language());
  TBasicData* producers = Table(ldProducer);
  // Asks for the edit panel in the constructor, so the wish is in place before Check shows the
  // window.
  struct TStripForm : TvtForm {
    explicit TStripForm(TBasicData* data) : TvtForm(nullptr, data) { SetEditPanelWanted(true); }
  };
  TFormPtr<TvtForm> form(MakeForm<TStripForm>(producers));
  form->resize(900, 500);
  Check(form.get(), "list window");
}

TEST_P(WindowLanguage, FilterDialogInEveryMode) {
  TBasicData* producers = Table(ldProducer);
  // Each mode gets a new dialog over the same table; the previous one is destroyed at the end of
  // its round.
  for (int mode : {afSort, afFilter, afOrder}) {
    TFormPtr<TAdvFilterForm> form(MakeForm<TAdvFilterForm>(nullptr, -1, std::string(), TAdvFilterArg{}, mode, producers));
    Check(form.get(), "filter dialog mode " + std::to_string(mode));
  }
}

TEST_P(WindowLanguage, HtmlView) {
  TFormPtr<THTMLViewForm> form(MakeForm<THTMLViewForm>(nullptr));
  Check(form.get(), "html view");
}

// Runs each of the four tests once per language, eight in all. The value reaches the seed files
// and LanguageFaults through Language().
INSTANTIATE_TEST_SUITE_P(CzechAndEnglish, WindowLanguage, testing::Values("CZ", "EN"));

}  // namespace
