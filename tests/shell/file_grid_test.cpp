// The data-file grid over the demo data file: the view it opens on, views and
// workplaces, and what it does when its company, file, view or workplace
// changes or goes on the service.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPushButton>
#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <map>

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
#include "ui/dialogs/filter_panel.h"
#include <QComboBox>
#include <QFrame>
#include "ui/grid/grid_binder.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/grid/grid_delegate.h"
#include "ui/grid/grid_model.h"
#include "ui/grid/grid_view.h"
#include "ui/ui_context.h"

namespace {

// Seeds the demo company with its files, views, rows and workplaces, then makes a grid over file
// 2000001 without opening it. Each test calls Open itself, so it can first change the tables or
// the settings the grid will read.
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
    // The file's id comes with the two table slots that hold its rows and its workplaces; the
    // seeds above filled the same slots for the same file.
    grid = MakeForm<TFileGrid>(2000001, TFileSlots{ldtable0, ldaou0});
  }
  // The grid works on the fixture's tables, so it is released before them.
  ~FileGrid() override { grid.reset(); }

  // -1 means that no model is bound yet, which keeps an unopened grid apart from an open one with
  // 0 rows.
  int Rows() const { return grid->Tree()->model() ? grid->Tree()->model()->rowCount() : -1; }
  int Columns() const { return grid->Tree()->model() ? grid->Tree()->model()->columnCount() : -1; }
  // Answers the next message with its first button; returns its text.
  static std::shared_ptr<QString> AnswerMessage() {
    // The handler runs after this function has returned, so the text is shared between the handler
    // and the caller. It stays empty until a message has been shown.
    auto text = std::make_shared<QString>();
    WhenModalShows([text](QWidget* dialog) {
      auto* query = qobject_cast<TTolvaQueryDialog*>(dialog);
      ASSERT_NE(query, nullptr);
      *text = query->Instruction() + query->Content();
      // The click closes the dialog and so lets the blocked call in the test go on.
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
  // Without a workplace filter each row of the file's table is shown.
  EXPECT_EQ(Rows(), fixture.Module().Registry().GetObject(ldtable0)->Count());
  EXPECT_EQ(Columns(), 4);
  const TFileGridCaptions c = grid->Captions();
  EXPECT_EQ(c.company, QStringLiteral("Demo Chemie s.r.o."));
  EXPECT_EQ(c.view, QStringLiteral("Piktogramy"));
  EXPECT_EQ(c.shown, Rows());
}

// The program setting "Sloupce": 1 leaves the widths alone, 2 stretches the
// last column; a grid opened after the change follows it.
TEST_F(FileGrid, FollowsTheColumnSizingSetting) {
  // The value put into AutoColumn, with whether the last column must then fill the rest of the
  // width.
  struct Case {
    int mode;
    bool lastStretched;
  };
  for (const Case c : {Case{1, false}, Case{2, true}}) {
    // The old grid goes before the setting changes, so each pass measures a grid that was made and
    // opened under the new value.
    grid.reset();
    fixture.Module().State().AppSetting.AutoColumn = c.mode;
    grid = MakeForm<TFileGrid>(2000001, TFileSlots{ldtable0, ldaou0});
    ASSERT_TRUE(grid->Open()) << c.mode;
    EXPECT_EQ(grid->Tree()->header()->stretchLastSection(), c.lastStretched) << c.mode;
  }
}

TEST_F(FileGrid, ViewAndWorkplaceSwitchNarrowAndComeBack) {
  ASSERT_TRUE(grid->Open());
  const int all = Rows();
  grid->SelectView(2000001);
  EXPECT_EQ(grid->CurrentView(), 2000001);
  EXPECT_EQ(Columns(), 4);
  // The view decides the columns only; the number of rows stays the same.
  EXPECT_EQ(Rows(), all);
  grid->SelectAou(2000002);
  EXPECT_EQ(grid->CurrentAou(), 2000002);
  const int atB = grid->Captions().shown;
  // Strictly between none and all: the filter took some rows away and left some, so the later
  // comparisons with atB mean something.
  EXPECT_GT(atB, 0);
  EXPECT_LT(atB, all);
  // A view change keeps the workplace filter.
  grid->SelectView(2000002);
  EXPECT_EQ(grid->Captions().shown, atB);
  // Taking the workplace filter off must bring back the full count under the other view as well.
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
    // The expected answer of RemoteUpdate: true while the grid may stay open, false when it has
    // lost its own file or company.
    bool keeps;
    // Whether the user is told by a message, which the test must then answer.
    bool asks;
  };
  // Only the grid's own company or file closes it; another file's or company's rows leave it open.
  for (const Case& c : {Case{"other file deleted", ldFiles, uaDeleted, 2000002, true, false},
                        Case{"other company deleted", ldCompany, uaDeleted, 2000099, true, false},
                        Case{"own file updated", ldFiles, uaUpdated, 2000001, true, false},
                        Case{"own file deleted", ldFiles, uaDeleted, 2000001, false, true},
                        Case{"own company deleted", ldCompany, uaDeleted, 2000001, false, true}}) {
    SCOPED_TRACE(c.what);
    // The answer is arranged only where a message is due, and before the call, since the message
    // blocks it.
    std::shared_ptr<QString> message = c.asks ? AnswerMessage() : nullptr;
    // One grid serves all five cases. Even after the answer false it is still there to be asked
    // about the deleted company, so closing is left to the caller.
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
  // The second merge below goes on with the same stamp and the same list of actions.
  TUpdateRecordArray actions;
  views->MergeRows(R"([{"id":2000002,"lang":"A","data":{"n":"Piktogramy","cols":[["prod_id",0,"false",6,60],["nazev_prod",0,"false",0,260]]}}])",
                   stamp, actions, TMergeMode::Insert);
  // The table is changed first and the grid told second, so the query it runs finds the new
  // columns: two instead of the four it opened with.
  EXPECT_TRUE(grid->RemoteUpdate(ldView, TUpdateRecord{uaUpdated, 2000002}));
  EXPECT_EQ(Columns(), 2);
  EXPECT_EQ(grid->CurrentView(), 2000002);
  // Deleted: the grid says so and falls back to the view that is left.
  views->MergeRows(R"([{"id":2000002,"state":"0"}])", stamp, actions, TMergeMode::Update);
  // Arranged before the call, because the grid's message holds RemoteUpdate until it is answered.
  auto message = AnswerMessage();
  EXPECT_TRUE(grid->RemoteUpdate(ldView, TUpdateRecord{uaDeleted, 2000002}));
  // Only view 2000001 is left, and its four columns replace the two of the deleted view.
  EXPECT_EQ(grid->CurrentView(), 2000001);
  EXPECT_EQ(Columns(), 4);
}

TEST_F(FileGrid, NoViewAtAllDoesNotOpen) {
  TBasicData* views = fixture.Module().Registry().GetObject(ldView);
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  // Both views are marked deleted before the grid opens, so it finds none to start with.
  views->MergeRows(R"([{"id":2000001,"state":"0"},{"id":2000002,"state":"0"}])", stamp, actions, TMergeMode::Update);
  TRecordingPresenter presenter;
  // The presenter is global, so the former one is kept and put back. Between the two calls stands
  // an EXPECT and not an ASSERT: leaving the test early would leave a dead presenter behind.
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
  // Takes the place of the dialog: it counts the calls and answers cancel, so no window opens and
  // the count tells whether a command wanted the dialog.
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
  // Filter goes through the dialog, unlike the preset. After the cancelled dialog the preset's 8
  // rows must still stand.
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
  // Keeps only the function that prepares the document and makes no exporter, so the grid under
  // test runs with a null one.
  std::unique_ptr<IExportController> MakeListExporter(const TListExporterCall& call) override {
    prepare = call.prepare;
    return nullptr;
  }
  // Takes its type from the call's own member, so the two cannot drift apart.
  decltype(TListExporterCall::prepare) prepare;
};

}  // namespace

TEST_F(FileGrid, TheExportTakesTheShownRowsAndNamesTheFilter) {
  ExportKeepingServices services;
  // The fixture's grid was made before these services existed, so a new one is made that hands its
  // prepare function to them.
  grid.reset();
  grid = MakeForm<TFileGrid>(2000001, TFileSlots{ldtable0, ldaou0});
  ASSERT_TRUE(grid->Open());
  // Calling an empty function would throw, so the test stops here if the grid gave none.
  ASSERT_TRUE(services.prepare);
  const int all = Rows();
  grid->RunCommand(fgFilterBozp);
  ASSERT_EQ(Rows(), 8);
  TReportOutPut output;
  output.Lang = "CZ";
  std::vector<TListReportCall> built;
  // Stands in for the report builder. The rows are checked inside the callback, while the grid's
  // call is still running; only the plain texts of the kept copies are read later. There must be
  // one field for each column of the document.
  const auto build = [&](const TListReportCall& call) {
    built.push_back(call);
    ASSERT_NE(call.rows, nullptr);
    EXPECT_EQ(call.rows->RowCount(), Rows()) << "the rows the grid shows";
    EXPECT_EQ(call.rows->FieldCount(), static_cast<int>(call.columns.size()));
  };
  services.prepare(output, build);
  ASSERT_EQ(built.size(), 1u);
  EXPECT_EQ(built[0].title, "Sklad chemikálií");
  // rfind with start position 0 can match only at the beginning, so this tests the prefix.
  EXPECT_EQ(built[0].searchText.rfind("Filtr: ", 0), 0u) << built[0].searchText;
  EXPECT_EQ(built[0].language, "CZ");

  grid->RunCommand(fgFilterCancel);
  ASSERT_EQ(Rows(), all);
  // The same function is used again after the filter was cancelled. It must read the grid as it is
  // at the time of the call, not as it was when the function was handed over.
  services.prepare(output, build);
  ASSERT_EQ(built.size(), 2u);
  EXPECT_EQ(built[1].searchText, "") << "no filter, no search";
}

TEST_F(FileGrid, DocumentSubtitleNamesWorkplaceFiltersOrSearch) {
  ASSERT_NE(UiTables(), nullptr);
  TAllData& tables = *UiTables();
  // "@" stands for the translated workplace word.
  const std::string aouLine = FileGridReportSubtitle(tables, "CZ", "Sklad A", "", "");
  // Everything before the colon is the word. It is taken from a real result so that the table
  // below need not repeat the translation.
  const std::string aouWord = aouLine.substr(0, aouLine.find(':'));
  ASSERT_FALSE(aouWord.empty());
  // The key itself would mean that no translation was found.
  EXPECT_NE(aouWord, "btn_aou");
  struct Case {
    const char *aou, *filters, *search, *expected;
  };
  // A filter wins over a search: with both given, only the "Filtr:" line appears. The workplace
  // comes first on a line of its own, and blanks around the searched text are dropped. With
  // nothing given the subtitle is empty, without a stray line break.
  for (const Case& c : {Case{"", "", "", ""}, Case{"", "", "  aceton ", "Hledat: aceton"},
                        Case{"", "Název = Aceton", "aceton", "Filtr: Název = Aceton"},
                        Case{"Sklad A", "", "aceton", "@: Sklad A\nHledat: aceton"},
                        Case{"Sklad A", "Název = Aceton", "", "@: Sklad A\nFiltr: Název = Aceton"}}) {
    std::string expected = c.expected;
    // Only a leading "@" is replaced, so "@: Sklad A" becomes the word followed by ": Sklad A".
    if (!expected.empty() && expected.front() == '@') expected = aouWord + expected.substr(1);
    EXPECT_EQ(FileGridReportSubtitle(tables, "CZ", c.aou, c.filters, c.search), expected) << c.expected;
  }
}

TEST(FileGridCommands, FunctionsGiveTheirModuleSubCodes) {
  struct Case {
    int tag, module;
  };
  // Commands that belong to no module, such as copying, give -1.
  for (const Case& c : {Case{fgSafetyCard, 10}, Case{fgChes, 12}, Case{fgAdrForm, 9}, Case{fgCmr, 11},
                        Case{fgLabel, 13}, Case{fgExpScenario, 14}, Case{fgCopy, -1}, Case{fgCopyCell, -1}})
    EXPECT_EQ(ModuleOfGridCommand(c.tag), c.module) << c.tag;
}

}  // namespace

TEST(FileGridLinks, OnlyTheTextOfALinkCellIsHitAndOnlyWebAddressesOpen) {
  // The middle follows from the top and the height: 40 + 23 / 2 = 51 in whole numbers.
  const QRect cell(100, 40, 200, 23);  // middle at y 51
  struct Hit {
    Qt::Alignment alignment;
    QPoint pos;
    bool hit;
  };
  // The text is 80 wide and 14 high, with 3 pixels kept free at the side. Aligned left it covers
  // about x 103 to 183, so 110 and 180 hit and 200 misses. Aligned right it covers about 217 to
  // 297, so 290 hits. Centred it covers about 160 to 240, so 200 hits and 105 misses.
  for (const Hit& h : {Hit{Qt::AlignLeft, {110, 51}, true}, Hit{Qt::AlignLeft, {180, 51}, true},
                       Hit{Qt::AlignLeft, {200, 51}, false},   // the empty part of the cell
                       Hit{Qt::AlignLeft, {110, 42}, false},   // above the text
                       Hit{Qt::AlignRight, {290, 51}, true}, Hit{Qt::AlignRight, {110, 51}, false},
                       Hit{Qt::AlignHCenter, {200, 51}, true}, Hit{Qt::AlignHCenter, {105, 51}, false},
                       Hit{Qt::AlignLeft, {110, 80}, false}})  // another row
    EXPECT_EQ(LinkTextHit(cell, 80, 14, h.alignment, 3, h.pos), h.hit) << h.pos.x() << "," << h.pos.y();
  // The point lies just inside the margin, where any text would start, so only the width 0 can
  // cause the miss.
  EXPECT_FALSE(LinkTextHit(cell, 0, 14, Qt::AlignLeft, 3, {104, 51})) << "no text, no link";

  struct Address {
    const char *text, *opened;
  };
  // An address opens only with a web scheme in either case, a host, and no blank or control
  // character inside; anything else gives an empty text. Outer blanks are trimmed and the letters
  // stay as written. The literal with \x01 is split because the "e" that follows would otherwise
  // be read as a further hex digit.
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

namespace {

// The demo file under a view of its link and picture columns.
constexpr const char* kLinkAndPictureView =
    R"([{"id":2000003,"lang":"A","data":{"n":"Listy","cols":[["nazev_prod",0,"false",0,200],["bl",0,"false",0,170],)"
    R"(["url",0,"false",0,120],["customfile",0,"false",0,60],["ghs",0,"false",0,56],["adr",0,"false",0,150]]}}])";

// Finds the column by field name in the view now bound. Each view orders its columns in its own
// way, so the number must be looked up again after a switch; -1 means the view lacks the field.
int ColumnOfField(TFileGrid& grid, const char* field) {
  const auto& fields = grid.Binder()->FieldNames();
  for (std::size_t c = 0; c < fields.size(); ++c)
    if (fields[c] == field) return static_cast<int>(c);
  return -1;
}

}  // namespace

// Runs the whole check once for each language, each time with tables and a grid of its own.
TEST(FileGridCells, SheetLabelsLinksAndPictureRowsInBothLanguages) {
  for (const std::string language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    TShellFixture fixture(language);
    TAllData& tables = fixture.Module().Registry();
    PutSeed(tables, ldCompany, "company", language, "demo");
    PutSeed(tables, ldFiles, "files", language, "demo");
    PutSeed(tables, ldView, "view", language, "demo");
    PutSeed(tables, ldMSDS, "msds", language, "demo");
    PutSeed(tables, ldHGHS, "hghs", language);
    PutSeed(tables, ldtable0, "t2000001", language, "demo", 2000001);
    PutSeed(tables, ldaou0, "t2000001_aoulist", language, "demo", 2000001);
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    // The view must be in the table before the grid is made, since SelectView is given its id
    // below.
    tables.GetObject(ldView)->MergeRows(kLinkAndPictureView, stamp, actions, TMergeMode::Insert);
    fixture.Module().State().User.Active = true;
    // Declared after the loop's fixture, so it is destroyed before the tables it shows.
    TFormPtr<TFileGrid> grid = MakeForm<TFileGrid>(2000001, TFileSlots{ldtable0, ldaou0});
    ASSERT_TRUE(grid->Open());
    grid->SelectView(2000003);
    // Cell rectangles, label room and the cursor need a window that has been laid out, hence the
    // size, the show and the round of events.
    grid->resize(900, 620);
    grid->show();
    QApplication::processEvents();
    TGridView* tree = grid->Tree();
    QAbstractItemModel* model = tree->model();
    // One column for each of the six fields the view lists.
    ASSERT_EQ(model->columnCount(), 6);
    const int bl = ColumnOfField(*grid, "bl"), name = ColumnOfField(*grid, "nazev_prod"),
              ghs = ColumnOfField(*grid, "ghs");
    // The acetone row holds the file's one sheet.
    int sheetRow = -1, plainRow = -1;
    // Remembers the first row with a sheet and the first without; both are needed for the
    // comparisons below.
    for (int r = 0; r < model->rowCount(); ++r) {
      const bool hasSheet = !model->index(r, bl).data().toString().isEmpty();
      if (hasSheet && sheetRow < 0) sheetRow = r;
      if (!hasSheet && plainRow < 0) plainRow = r;
    }
    ASSERT_GE(sheetRow, 0);
    ASSERT_GE(plainRow, 0);
    // Link cells with a text are links; a name is not, nor an empty sheet cell.
    EXPECT_TRUE(model->index(sheetRow, bl).data(TGridModel::LinkRole).toBool());
    EXPECT_FALSE(model->index(plainRow, bl).data(TGridModel::LinkRole).toBool());
    EXPECT_FALSE(model->index(sheetRow, name).data(TGridModel::LinkRole).toBool());
    // Only a row with a sheet makes room for the date, revision and type labels.
    const QFontMetrics metrics(tree->font());
    const TGridDelegate& paint = *tree->Delegate();
    ASSERT_EQ(paint.State().sheetLabels.size(), 3);
    EXPECT_EQ(paint.State().sheetLabels[1],
              language == "CZ" ? QStringLiteral("Revize:") : QStringLiteral("Revision:"));
    // The marks come from the model and the room from the delegate. The last expectation passes
    // the marks of the sheet row with the name column and still gets 0, so the column counts as
    // well as the marks.
    const int sheetMarks = model->index(sheetRow, bl).data(TGridModel::MarksRole).toInt();
    EXPECT_GT(paint.SheetLabelRoom(metrics, bl, sheetMarks), 0);
    EXPECT_EQ(paint.SheetLabelRoom(metrics, bl, model->index(plainRow, bl).data(TGridModel::MarksRole).toInt()), 0);
    EXPECT_EQ(paint.SheetLabelRoom(metrics, name, sheetMarks), 0);
    // The hand shows over the sheet's date, not over its labels.
    const QRect cell = tree->visualRect(model->index(sheetRow, bl));
    // The labels take this many pixels at the left of the cell. The pointer goes 12 pixels beyond
    // them to meet the date, then to half their width to stand on the labels.
    const int room = paint.SheetLabelRoom(metrics, bl, sheetMarks);
    const int middle = cell.top() + cell.height() / 2;
    QTest::mouseMove(tree->viewport(), QPoint(cell.left() + room + 12, middle));
    EXPECT_EQ(tree->viewport()->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(tree->viewport(), QPoint(cell.left() + room / 2, middle));
    EXPECT_NE(tree->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // In a column one picture wide, a row's pictograms stand one under another:
    // the row is as high as its rows of pictures ask (53, 94, 139).
    std::map<int, int> heightOfPictures;
    for (int r = 0; r < model->rowCount(); ++r) {
      // The height is read from the name column, since all cells of a row are equally high. Counts
      // above three are put under 3, and emplace keeps the first row found for each count.
      const int count = model->index(r, ghs).data(TGridModel::PicturesRole).toStringList().size();
      heightOfPictures.emplace(std::min(count, 3), tree->visualRect(model->index(r, name)).height());
    }
    // Number of pictures and the least height of the row. Greater heights pass, because other
    // cells may ask for more.
    const std::pair<int, int> expected[] = {{1, 53}, {2, 94}, {3, 139}};
    for (const auto& [count, height] : expected) {
      // Asks before using the brackets, which would otherwise add an entry with height 0 to the
      // map.
      if (heightOfPictures.count(count)) {
        EXPECT_GE(heightOfPictures[count], height) << count << " pictures";
      }
    }
    // Without such a product the tallest case would be skipped unnoticed, so its presence is
    // demanded.
    ASSERT_TRUE(heightOfPictures.count(3)) << "no product with three pictograms";
    if (heightOfPictures.count(0)) {
      // A row without pictures must stay lower than a row with one.
      EXPECT_LT(heightOfPictures[0], 53);
    }
    ShootAndCheck(grid.get(), QString::fromStdString("datafile_grid_cells_" + language + ".png"));
  }
}

namespace {

// The demo file's grid with the data-file table's column definitions, as the
// filter dialog offers them (in another order than the views show them).
class FileGridWithColumns : public FileGrid {
 protected:
  // Runs after the base constructor, so the grid exists but is not open. The column definitions
  // and translations are seeded first, and only then is the data table told to build its column
  // information from them.
  FileGridWithColumns() {
    TAllData& tables = fixture.Module().Registry();
    PutSeed(tables, ldTableInfo, "tableinfo", "CZ");
    PutSeed(tables, ldTranslator, "translator", "CZ");
    tables.GetObject(ldtable0)->RefreshColumnsInfo();
  }
  // The texts of one column from top to bottom, in the order shown, which is what the sort test
  // compares.
  QStringList ShownTexts(int column) const {
    QStringList texts;
    QAbstractItemModel* model = grid->Tree()->model();
    for (int r = 0; r < model->rowCount(); ++r) texts << model->index(r, column).data().toString();
    return texts;
  }
};

TEST_F(FileGridWithColumns, TheCellFilterKeepsTheRowsOfTheFocusedValueInEveryView) {
  // The cell filter works from the column definitions, so the test stops if the constructor above
  // left none.
  ASSERT_GT(fixture.Module().Registry().GetObject(ldtable0)->ColumnsInfo().size(), 1u);
  ASSERT_TRUE(grid->Open());
  int shown = 0;
  grid->SetFilterDialogRunner([&shown](TAdvFilterForm&) {
    ++shown;
    return int(mrCancel);
  });
  // The name is the first column of one view and the second of the other.
  for (const std::int64_t view : {std::int64_t{2000001}, std::int64_t{2000002}}) {
    SCOPED_TRACE(view);
    grid->SelectView(view);
    const int all = Rows();
    // Looked up after SelectView, because the name stands in a different place in each view.
    const int nameColumn = ColumnOfField(*grid, "nazev_prod");
    ASSERT_GE(nameColumn, 0);
    const QModelIndex cell = grid->Tree()->model()->index(0, nameColumn);
    const QString value = cell.data().toString();
    ASSERT_FALSE(value.isEmpty());
    // Both are set: the binder's selected row and the tree's current cell, which also gives the
    // column.
    grid->Binder()->SelectIndex(0);
    grid->Tree()->setCurrentIndex(cell);
    grid->FilterByCell();
    // The value is taken without the dialog: only its row stays, the strip names the rule.
    EXPECT_EQ(shown, 0);
    // The joined texts equal the bare value only if exactly one row is left and it bears that
    // name. A second row would add a "|" and its own text.
    EXPECT_EQ(ShownTexts(nameColumn).join(QLatin1Char('|')).toStdString(), value.toStdString());
    EXPECT_FALSE(grid->FilterStripText().isEmpty());
    // Takes the filter off so that the next view starts from all rows again.
    grid->RunCommand(fgFilterCancel);
    EXPECT_EQ(Rows(), all);
  }
}

}  // namespace

namespace {

TEST_F(FileGridWithColumns, TheSortDialogOrdersTheRowsByTheChosenColumnInEveryView) {
  ASSERT_TRUE(grid->Open());
  // Sorts by the column of that caption, down or up; the dialog numbers the
  // table's columns, the grid the view's.
  auto sortBy = [&](const QString& caption, bool down) {
    auto chosen = std::make_shared<bool>(false);
    // Arranged before Sort is called, because the dialog blocks it. The handler uses the uppermost
    // row of the panel, finds the column by its caption, then sets the direction, where 0 is up
    // and 1 is down.
    WhenModalShows([chosen, caption, down](QWidget* window) {
      auto* dialog = qobject_cast<TAdvFilterForm*>(window);
      ASSERT_NE(dialog, nullptr);
      TFilterPanel* panel = dialog->Panel();
      QFrame* row = panel->RowsByTop().front();
      QComboBox* column = panel->RowCombo(row, ftColumn);
      const int named = column->findText(caption);
      *chosen = named >= 0;
      if (named >= 0) column->setCurrentIndex(named);
      // Called before the direction is set, so the panel has taken over the new column by the time
      // the value combo is used.
      panel->ColumnChanged(column);
      panel->RowCombo(row, ftValue)->setCurrentIndex(down ? 1 : 0);
      dialog->OkClick();
    });
    grid->Sort();
    // Still false if the dialog never came or did not offer the caption, so a sort that did
    // nothing cannot pass unnoticed.
    EXPECT_TRUE(*chosen) << caption.toStdString();
  };
  // The name is the first column of one view and the second of the other.
  for (const std::int64_t view : {std::int64_t{2000001}, std::int64_t{2000002}}) {
    SCOPED_TRACE(view);
    grid->SelectView(view);
    const int nameColumn = ColumnOfField(*grid, "nazev_prod");
    ASSERT_GE(nameColumn, 0);
    // The caption links the two numberings: the dialog is searched by it, while the grid's result
    // is compared with nameColumn.
    const QString caption = grid->Tree()->model()->headerData(nameColumn, Qt::Horizontal).toString();
    sortBy(caption, false);
    // Reading the first entry of an empty list would be undefined, so the test stops here if no
    // sort was set.
    ASSERT_FALSE(grid->Binder()->ExtendedSort().empty());
    EXPECT_EQ(grid->Binder()->ExtendedSort().front().column, nameColumn);
    const QStringList up = ShownTexts(nameColumn);
    sortBy(caption, true);
    const QStringList down = ShownTexts(nameColumn);
    ASSERT_EQ(up.size(), Rows());
    // Sorted down and read backwards, the names must equal the names sorted up. The two orders
    // must also differ, or a sort that ignores the direction would go unseen. Which letter comes
    // before which is not checked.
    const QStringList reversed(down.rbegin(), down.rend());
    EXPECT_NE(up.join(QLatin1Char('|')).toStdString(), down.join(QLatin1Char('|')).toStdString());
    EXPECT_EQ(up.join(QLatin1Char('|')).toStdString(), reversed.join(QLatin1Char('|')).toStdString());
  }
}

}  // namespace
