// The data-file grid over the demo data file: the view it opens on, views and
// workplaces, and what it does when its company, file, view or workplace
// changes or goes on the service.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>

#include "fake_window_services.h"
#include "records/file_grid_rows.h"
#include "records/report_output.h"
#include "ui/export_controller.h"
#include "register_list_fixture.h"
#include "shell/file_grid.h"
#include "shell_test_support.h"
#include "store/app_state.h"
#include "foundation/error_presenter.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/dialogs/adv_filter_form.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/grid/grid_view.h"
#include "ui/ui_context.h"

namespace {

class FileGrid : public testing::Test {
 protected:
  FileGrid() {
    TAllData& tables = fixture.Module().Registry();
    PutSeed(tables, ldCompany, "company", "CZ", "demo");
    PutSeed(tables, ldFiles, "files", "CZ", "demo");
    PutSeed(tables, ldView, "view", "CZ", "demo");
    PutSeed(tables, ldtable0, "t2000001", "CZ", "demo", 2000001);
    PutSeed(tables, ldaou0, "t2000001_aoulist", "CZ", "demo", 2000001);
    fixture.Module().State().User.Active = true;
    grid = MakeForm<TFileGrid>(2000001, TFileSlots{ldtable0, ldaou0});
  }
  ~FileGrid() override { grid.reset(); }

  int Rows() const { return grid->Tree()->model() ? grid->Tree()->model()->rowCount() : -1; }
  int Columns() const { return grid->Tree()->model() ? grid->Tree()->model()->columnCount() : -1; }
  // Answers the next message with its first button; returns its text.
  static std::shared_ptr<QString> AnswerMessage() {
    auto text = std::make_shared<QString>();
    WhenModalShows([text](QWidget* dialog) {
      auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
      ASSERT_NE(query, nullptr);
      *text = query->Instruction() + query->Content();
      query->Buttons().front()->click();
    });
    return text;
  }

  TShellFixture fixture;
  TFormPtr<TFileGrid> grid;
};

TEST_F(FileGrid, OpensOnTheFirstViewByNameWithEveryWorkplace) {
  ASSERT_TRUE(grid->Open());
  EXPECT_EQ(grid->FileName(), QStringLiteral("Sklad chemikálií"));
  EXPECT_EQ(grid->CompanyID(), 2000001);
  EXPECT_EQ(grid->CurrentView(), 2000002);  // "Piktogramy" before "Sklad"
  EXPECT_EQ(grid->CurrentAou(), kAllAou);
  EXPECT_EQ(Rows(), fixture.Module().Registry().GetObject(ldtable0)->Count());
  EXPECT_EQ(Columns(), 4);
  const TFileGridCaptions c = grid->Captions();
  EXPECT_EQ(c.company, QStringLiteral("Demo Chemie s.r.o."));
  EXPECT_EQ(c.view, QStringLiteral("Piktogramy"));
  EXPECT_EQ(c.shown, Rows());
}

TEST_F(FileGrid, ViewAndWorkplaceSwitchNarrowAndComeBack) {
  ASSERT_TRUE(grid->Open());
  const int all = Rows();
  grid->SelectView(2000001);
  EXPECT_EQ(grid->CurrentView(), 2000001);
  EXPECT_EQ(Columns(), 4);
  EXPECT_EQ(Rows(), all);
  grid->SelectAou(2000002);
  EXPECT_EQ(grid->CurrentAou(), 2000002);
  const int atB = grid->Captions().shown;
  EXPECT_GT(atB, 0);
  EXPECT_LT(atB, all);
  // A view change keeps the workplace filter.
  grid->SelectView(2000002);
  EXPECT_EQ(grid->Captions().shown, atB);
  grid->SelectAou(kAllAou);
  EXPECT_EQ(grid->Captions().shown, all);
}

TEST_F(FileGrid, RowsChangedElsewhere) {
  ASSERT_TRUE(grid->Open());
  struct Case {
    const char* what;
    LoadData ld;
    std::uint8_t action;
    std::int64_t id;
    bool keeps;
    bool asks;
  };
  // Only the grid's own company or file closes it; another file's or company's rows leave it open.
  for (const Case& c : {Case{"other file deleted", ldFiles, uaDeleted, 2000002, true, false},
                        Case{"other company deleted", ldCompany, uaDeleted, 2000099, true, false},
                        Case{"own file updated", ldFiles, uaUpdated, 2000001, true, false},
                        Case{"own file deleted", ldFiles, uaDeleted, 2000001, false, true},
                        Case{"own company deleted", ldCompany, uaDeleted, 2000001, false, true}}) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<QString> message = c.asks ? AnswerMessage() : nullptr;
    EXPECT_EQ(grid->RemoteUpdate(c.ld, TUpdateRecord{c.action, c.id}), c.keeps);
    if (message) {
      EXPECT_FALSE(message->isEmpty());
    }
  }
}

TEST_F(FileGrid, CurrentViewDeletedOrChangedElsewhere) {
  ASSERT_TRUE(grid->Open());
  TBasicData* views = fixture.Module().Registry().GetObject(ldView);
  // Its columns changed: queried and bound anew.
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  views->MergeRows(R"([{"id":2000002,"lang":"A","data":{"n":"Piktogramy","cols":[["prod_id",0,"false",6,60],["nazev_prod",0,"false",0,260]]}}])",
                   stamp, actions, false);
  EXPECT_TRUE(grid->RemoteUpdate(ldView, TUpdateRecord{uaUpdated, 2000002}));
  EXPECT_EQ(Columns(), 2);
  EXPECT_EQ(grid->CurrentView(), 2000002);
  // Deleted: the grid says so and falls back to the view that is left.
  views->MergeRows(R"([{"id":2000002,"state":"0"}])", stamp, actions, true);
  auto message = AnswerMessage();
  EXPECT_TRUE(grid->RemoteUpdate(ldView, TUpdateRecord{uaDeleted, 2000002}));
  EXPECT_EQ(grid->CurrentView(), 2000001);
  EXPECT_EQ(Columns(), 4);
}

TEST_F(FileGrid, NoViewAtAllDoesNotOpen) {
  TBasicData* views = fixture.Module().Registry().GetObject(ldView);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  views->MergeRows(R"([{"id":2000001,"state":"0"},{"id":2000002,"state":"0"}])", stamp, actions, true);
  TRecordingPresenter presenter;
  IErrorPresenter* windows = ErrorPresenter();
  SetErrorPresenter(&presenter);
  EXPECT_FALSE(grid->Open());
  SetErrorPresenter(windows);  // the next test's windows show their errors again
  EXPECT_EQ(presenter.shown.size(), 1u);
}

TEST_F(FileGrid, PresetFiltersApplyWithoutTheDialogAndCancel) {
  ASSERT_TRUE(grid->Open());
  const int all = Rows();
  int shown = 0;
  grid->SetFilterDialogRunner([&shown](TAdvFilterForm&) {
    ++shown;
    return int(mrCancel);
  });
  // The safety preset takes the products that need a card (8 of the demo file);
  // the strip names the rule.
  grid->RunCommand(fgFilterBozp);
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(Rows(), 8);
  EXPECT_TRUE(grid->FilterStripText().startsWith(QStringLiteral("Filtr: "))) << grid->FilterStripText().toStdString();
  // The dialog cancelled changes nothing.
  grid->Filter();
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(Rows(), 8);
  grid->RunCommand(fgFilterCancel);
  EXPECT_EQ(Rows(), all);
  EXPECT_TRUE(grid->FilterStripText().isEmpty());
}

namespace {

// Keeps what the grid gives its exporter, so a test can ask for the document.
class ExportKeepingServices : public TFakeWindowServices {
 public:
  std::unique_ptr<IExportController> MakeListExporter(const TListExporterCall& call) override {
    prepare = call.prepare;
    return nullptr;
  }
  decltype(TListExporterCall::prepare) prepare;
};

}  // namespace

TEST_F(FileGrid, TheExportTakesTheShownRowsAndNamesTheFilter) {
  ExportKeepingServices services;
  grid.reset();
  grid = MakeForm<TFileGrid>(2000001, TFileSlots{ldtable0, ldaou0});
  ASSERT_TRUE(grid->Open());
  ASSERT_TRUE(services.prepare);
  const int all = Rows();
  grid->RunCommand(fgFilterBozp);
  ASSERT_EQ(Rows(), 8);
  TReportOutPut output;
  output.Lang = "CZ";
  std::vector<TListReportCall> built;
  const auto build = [&](const TListReportCall& call) {
    built.push_back(call);
    ASSERT_NE(call.rows, nullptr);
    EXPECT_EQ(call.rows->RowCount(), Rows()) << "the rows the grid shows";
    EXPECT_EQ(call.rows->FieldCount(), static_cast<int>(call.columns.size()));
  };
  services.prepare(output, build);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].title, "Sklad chemikálií");
  EXPECT_EQ(built[0].searchText.rfind("Filtr: ", 0), 0u) << built[0].searchText;
  EXPECT_EQ(built[0].language, "CZ");

  grid->RunCommand(fgFilterCancel);
  ASSERT_EQ(Rows(), all);
  services.prepare(output, build);
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built[1].searchText, "") << "no filter, no search";
}

TEST_F(FileGrid, DocumentSubtitleNamesWorkplaceFiltersOrSearch) {
  ASSERT_NE(UiTables(), nullptr);
  TAllData& tables = *UiTables();
  // "@" stands for the translated workplace word.
  const std::string aouLine = FileGridReportSubtitle(tables, "CZ", "Sklad A", "", "");
  const std::string aouWord = aouLine.substr(0, aouLine.find(':'));
  ASSERT_FALSE(aouWord.empty());
  EXPECT_NE(aouWord, "btn_aou");
  struct Case {
    const char *aou, *filters, *search, *expected;
  };
  for (const Case& c : {Case{"", "", "", ""}, Case{"", "", "  aceton ", "Hledat: aceton"},
                        Case{"", "Název = Aceton", "aceton", "Filtr: Název = Aceton"},
                        Case{"Sklad A", "", "aceton", "@: Sklad A\nHledat: aceton"},
                        Case{"Sklad A", "Název = Aceton", "", "@: Sklad A\nFiltr: Název = Aceton"}}) {
    std::string expected = c.expected;
    if (!expected.empty() && expected.front() == '@') expected = aouWord + expected.substr(1);
    EXPECT_EQ(FileGridReportSubtitle(tables, "CZ", c.aou, c.filters, c.search), expected) << c.expected;
  }
}

TEST(FileGridCommands, FunctionsGiveTheirModuleSubCodes) {
  struct Case {
    int tag, module;
  };
  for (const Case& c : {Case{fgSafetyCard, 10}, Case{fgChes, 12}, Case{fgAdrForm, 9}, Case{fgCmr, 11},
                        Case{fgLabel, 13}, Case{fgExpScenario, 14}, Case{fgCopy, -1}, Case{fgCopyCell, -1}})
    EXPECT_EQ(ModuleOfGridCommand(c.tag), c.module) << c.tag;
}

}  // namespace

TEST(FileGridLinks, OnlyTheTextOfALinkCellIsHitAndOnlyWebAddressesOpen) {
  const QRect cell(100, 40, 200, 23);  // middle at y 51
  struct Hit {
    Qt::Alignment alignment;
    QPoint pos;
    bool hit;
  };
  for (const Hit& h : {Hit{Qt::AlignLeft, {110, 51}, true}, Hit{Qt::AlignLeft, {180, 51}, true},
                       Hit{Qt::AlignLeft, {200, 51}, false},   // the empty part of the cell
                       Hit{Qt::AlignLeft, {110, 42}, false},   // above the text
                       Hit{Qt::AlignRight, {290, 51}, true}, Hit{Qt::AlignRight, {110, 51}, false},
                       Hit{Qt::AlignHCenter, {200, 51}, true}, Hit{Qt::AlignHCenter, {105, 51}, false},
                       Hit{Qt::AlignLeft, {110, 80}, false}})  // another row
    EXPECT_EQ(LinkTextHit(cell, 80, 14, h.alignment, 3, h.pos), h.hit) << h.pos.x() << "," << h.pos.y();
  EXPECT_FALSE(LinkTextHit(cell, 0, 14, Qt::AlignLeft, 3, {104, 51})) << "no text, no link";

  struct Address {
    const char *text, *opened;
  };
  for (const Address& a : {Address{"https://docs.example/g/5", "https://docs.example/g/5"},
                           Address{" HTTP://docs.example/x ", "HTTP://docs.example/x"},
                           Address{"file:///etc/passwd", ""}, Address{"/usr/bin/xterm", ""},
                           Address{"javascript:alert(1)", ""}, Address{"https://", ""},
                           Address{"https://a.example/x y", ""}, Address{"https://a.\x01" "example/", ""}})
    EXPECT_EQ(LinkCellAddress(a.text), a.opened) << a.text;
  for (const char* field : {"bl", "url", "customfile", "addonpublic", "datum_bl", "blname"})
    EXPECT_TRUE(IsLinkField(field)) << field;
  EXPECT_FALSE(IsLinkField("nazev_prod"));
}
