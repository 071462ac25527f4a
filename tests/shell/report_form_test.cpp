// The report dialog base and the major-accident dialog: the progress bar's
// wrap, the checks before a dialog may show, and a run without a data file.
#include <gtest/gtest.h>

#include <functional>

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>

#include "fake_window_services.h"
#include "reports/exporter.h"
#include "reports/report_accident_form.h"
#include "reports/report_all_files_form.h"
#include "reports/report_amount_form.h"
#include "reports/user_report_form.h"
#include "ui/control_registry.h"
#include "ui/widgets/html_check_list.h"
#include "ui/controls/edit_btn.h"
#include "shell_test_support.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/user_rights.h"
#include "ui/controls/glow_button.h"

namespace {

class TReportFormServices : public TFakeWindowServices {
 public:
  bool CheckConnection() override { return connected; }
  void FetchTemplate(const std::string& name, const std::string&, const std::string&) override {
    fetched.push_back(name);
  }
  bool connected = true;
  std::vector<std::string> fetched;
};

class ReportFormTest : public TSharedShellSuite {
 protected:
  void SetUp() override {
    // The windows' own presenter comes back afterwards: later tests wait for error boxes.
    previous_ = ErrorPresenter();
    SetErrorPresenter(&presenter_);
    tState& state = Shared().Module().State();
    state.User.Active = true;
    state.User.UserRights = TUserRights{TUserRight::urReport};
  }
  void TearDown() override {
    SetErrorPresenter(previous_);
    Shared().Module().State().User.Active = false;
  }
  std::unique_ptr<TReportAccidentForm> Make() {
    return std::make_unique<TReportAccidentForm>(nullptr, nullptr, Shared().Seed().Tables(),
                                                 Shared().Module().State());
  }
  IErrorPresenter* previous_ = nullptr;
  TRecordingPresenter presenter_;
  TReportFormServices services_;
};

}  // namespace

TEST(ReportProgress, StepsAddUpAndWrapAt99) {
  struct Case {
    int position, step, expected;
  } cases[]{{0, 5, 5}, {95, 4, 99}, {95, 10, 99}, {99, 5, 5}, {120, 1, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(AddReportProgressStep(c.position, c.step), c.expected) << c.position << "+" << c.step;
}

TEST_F(ReportFormTest, ShownOnlyWithConnectionAndRight) {
  services_.connected = false;
  EXPECT_FALSE(Make()->CanShow());
  // Without a connection the right is not tested, so nothing was shown for it.
  EXPECT_TRUE(presenter_.shown.empty());
  EXPECT_TRUE(services_.fetched.empty());

  services_.connected = true;
  Shared().Module().State().User.UserRights = TUserRights{TUserRight::urLogin};
  EXPECT_FALSE(Make()->CanShow());
  EXPECT_EQ(presenter_.shown.size(), 1u);

  Shared().Module().State().User.UserRights = TUserRights{TUserRight::urReport};
  auto dialog = Make();
  EXPECT_TRUE(dialog->CanShow());
  // The template is asked for ahead of the first build.
  EXPECT_EQ(services_.fetched, std::vector<std::string>{"reportacc.xlsx"});
}

TEST_F(ReportFormTest, NoDataFileGivesARequiredInputError) {
  auto dialog = Make();
  ASSERT_TRUE(dialog->CanShow());
  auto* file = dialog->findChild<QComboBox*>(QStringLiteral("edt_newfile"));
  ASSERT_NE(file, nullptr);
  file->setCurrentIndex(0);
  dialog->show();
  auto* fast = dialog->findChild<TTolvaGlowButton*>(QStringLiteral("btn_exportfast"));
  ASSERT_NE(fast, nullptr);
  ASSERT_TRUE(fast->dropDownMenu());
  ASSERT_FALSE(fast->dropDownMenu()->actions().isEmpty());
  fast->dropDownMenu()->actions().front()->trigger();
  ASSERT_EQ(presenter_.shown.size(), 1u);
  EXPECT_NE(presenter_.shown[0].find("Soubor"), std::string::npos) << presenter_.shown[0];
  EXPECT_EQ(dialog->Exporter().Preview(), nullptr);
  EXPECT_FALSE(dialog->Exporter().Busy());
}

// Bad input of the amount report: an empty threshold names its field; a
// threshold no substance reaches (or no file worked on) says there is no
// data. Neither leaves a document behind.
TEST_F(ReportFormTest, AmountReportRefusesBadInputWithoutADocument) {
  struct Case {
    const char* threshold;
    const char* shownPart;
  } cases[] = {{"  ", "kg"}, {"999999", ""}};
  for (const Case& c : cases) {
    presenter_.shown.clear();
    TReportAmountForm dialog(nullptr, nullptr, Shared().Seed().Tables(), Shared().Module().State());
    ASSERT_TRUE(dialog.CanShow());
    auto* amount = dialog.findChild<QLineEdit*>(QStringLiteral("edt_amount"));
    ASSERT_NE(amount, nullptr);
    amount->setText(QString::fromLatin1(c.threshold));
    dialog.show();
    auto* fast = dialog.findChild<TTolvaGlowButton*>(QStringLiteral("btn_exportfast"));
    ASSERT_TRUE(fast && fast->dropDownMenu() && !fast->dropDownMenu()->actions().isEmpty());
    fast->dropDownMenu()->actions().front()->trigger();
    ASSERT_EQ(presenter_.shown.size(), 1u) << c.threshold;
    EXPECT_NE(presenter_.shown[0].find(c.shownPart), std::string::npos) << presenter_.shown[0];
    EXPECT_EQ(dialog.Exporter().Preview(), nullptr);
    EXPECT_FALSE(dialog.Exporter().Busy());
  }
}

TEST_F(ReportFormTest, AmountThresholdOnlyWithoutAChosenSubstance) {
  Shared().Seed().PutSeedFile(ldEccs, "eccs.json");
  TReportAmountForm dialog(nullptr, nullptr, Shared().Seed().Tables(), Shared().Module().State());
  auto* amount = dialog.findChild<QLineEdit*>(QStringLiteral("edt_amount"));
  auto* substance = dialog.findChild<QComboBox*>(QStringLiteral("edt_ein"));
  ASSERT_TRUE(amount && substance);
  ASSERT_GT(substance->count(), 1);
  EXPECT_EQ(amount->text(), QStringLiteral("1000"));
  substance->setCurrentIndex(1);
  EXPECT_FALSE(amount->isEnabled());
  substance->setCurrentIndex(0);
  EXPECT_TRUE(amount->isEnabled());
}

// The scratch table holds a run's rows of a data file or a search: a dialog whose reports read
// into it empties it as it closes; the others leave it to whoever filled it.
TEST_F(ReportFormTest, ScratchRowsGoWithTheDialogsThatReadIntoThem) {
  TAllData& tables = Shared().Seed().Tables();
  tState& state = Shared().Module().State();
  if (!tables.GetObject(ldTemp)) tables.AddTable(ldTemp);
  TBasicData& scratch = *tables.GetObject(ldTemp);
  struct Case {
    const char* dialog;
    std::function<std::unique_ptr<TReportForm>()> make;
    bool emptied;
  } cases[] = {
      {"amounts", [&] { return std::make_unique<TReportAmountForm>(nullptr, nullptr, tables, state); }, true},
      {"all files", [&] { return std::make_unique<TReportAllFilesForm>(nullptr, nullptr, tables, state); }, true},
      {"major accident", [&]() -> std::unique_ptr<TReportForm> { return Make(); }, false},
  };
  for (const Case& c : cases) {
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    scratch.MergeRows(R"([{"id":1,"lang":"A","data":{"nazev_prod":"Aceton"}}])", stamp, actions,
                      TMergeMode::Insert);
    ASSERT_EQ(scratch.Count(), 1) << c.dialog;
    c.make().reset();  // the dialog made and closed
    EXPECT_EQ(scratch.Count(), c.emptied ? 0 : 1) << c.dialog;
    scratch.EmptyTable();
  }
}

// A new criterion empties the value: a ticked key of one list means nothing
// in another. Typed criteria take a text instead of a list.
TEST_F(ReportFormTest, AllFilesCriterionEmptiesTheValue) {
  Shared().Seed().PutSeedFile(ldClass, "class.json");
  TReportAllFilesForm dialog(nullptr, nullptr, Shared().Seed().Tables(), Shared().Module().State());
  auto* criteria = dialog.findChild<QComboBox*>(QStringLiteral("edt_list"));
  auto* values = dialog.findChild<QListWidget*>(QStringLiteral("edt_submenu"));
  auto* typed = dialog.findChild<QLineEdit*>(QStringLiteral("edt_submenu_text"));
  ASSERT_TRUE(criteria && values && typed);
  ASSERT_EQ(criteria->count(), 20);  // none, then the criteria in their numbered order
  EXPECT_EQ(dialog.Criterion(), 1) << "the first criterion is chosen";
  // Run without a value: the value field is named.
  dialog.show();
  auto* fast = dialog.findChild<TTolvaGlowButton*>(QStringLiteral("btn_exportfast"));
  ASSERT_TRUE(fast && fast->dropDownMenu() && !fast->dropDownMenu()->actions().isEmpty());
  fast->dropDownMenu()->actions().front()->trigger();
  ASSERT_EQ(presenter_.shown.size(), 1u);
  EXPECT_NE(presenter_.shown[0].find("Hodnota"), std::string::npos) << presenter_.shown[0];
  EXPECT_EQ(dialog.Exporter().Preview(), nullptr);
  criteria->setCurrentIndex(3);  // hazard classes
  EXPECT_EQ(dialog.Criterion(), 3);
  ASSERT_GT(values->count(), 0);
  values->item(0)->setCheckState(Qt::Checked);
  criteria->setCurrentIndex(5);  // needs a safety data sheet: yes or no
  ASSERT_EQ(values->count(), 2);
  EXPECT_EQ(values->item(0)->checkState(), Qt::Unchecked);
  criteria->setCurrentIndex(10);  // the product name is typed
  EXPECT_TRUE(values->isHidden());
  EXPECT_FALSE(typed->isHidden());
  typed->setText(QStringLiteral("aceton"));
  criteria->setCurrentIndex(19);
  EXPECT_TRUE(typed->text().isEmpty());
}

// The designer's enable rules: what a click on one box does to the fields
// it governs, in a new definition over an active file with two open files.
TEST_F(ReportFormTest, UserReportDesignerEnableRules) {
  TSeedTables& seed = Shared().Seed();
  seed.PutSeedFile(ldTableInfo, "tableinfo.userreports.json");
  seed.PutSeedFile(ldGHSHP, "ghshp.json");
  if (!seed.Tables().GetObject(ldReport)) seed.Tables().AddTable(ldReport);
  Shared().Module().State().CustomerCode = "demo";
  const TUserReportFiles files{ldtable0, ldaou0, "Sklad", 2};

  auto make = [&] {
    return std::make_unique<TReportUserForm>(nullptr, nullptr, seed.Tables(), Shared().Module().State(), -1, true, files);
  };
  auto enabled = [](QWidget* dialog, const char* name) {
    QWidget* w = dialog->findChild<QWidget*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << name;
    return w && w->isEnabled();
  };
  auto pick = [](QWidget* dialog, const char* name) -> TControlData* {
    auto* edit = dialog->findChild<TEditBtn*>(QLatin1String(name));
    return edit ? AllControls().GetObject(edit) : nullptr;
  };
  auto setPick = [&](QWidget* dialog, const char* name, const char* ids) {
    TControlData* entry = pick(dialog, name);
    ASSERT_NE(entry, nullptr) << name;
    entry->Value = ids;
    if (entry->OnValueChanged) entry->OnValueChanged(dialog->findChild<TEditBtn*>(QLatin1String(name)));
  };
  auto click = [](QWidget* dialog, const char* name) {
    auto* box = dialog->findChild<QCheckBox*>(QLatin1String(name));
    ASSERT_NE(box, nullptr) << name;
    box->click();
  };

  struct Case {
    const char* what;
    std::function<void(QWidget*)> act;
    std::vector<std::pair<const char*, bool>> expected;  // control, enabled
    const char* emptied;                                  // a pick field whose value is gone, or nullptr
  };
  const std::vector<Case> cases = {
      {"does not contain H empties and disables the H field",
       [&](QWidget* d) { setPick(d, "edt_h", "[\"H225\"]"); click(d, "chck_contain"); },
       {{"edt_h", false}, {"edt_p", true}, {"chck_combination", true}}, "edt_h"},
      {"unticking it gives the field back", [&](QWidget* d) { click(d, "chck_contain1"); click(d, "chck_contain1"); },
       {{"edt_p", true}}, nullptr},
      {"no GHS pictogram disables the pictograms and their lists", [&](QWidget* d) { click(d, "chck_contain3"); },
       {{"chck_GHS01", false}, {"list_GHS01", false}, {"chck_GHS09", false}, {"list_GHS09", false}, {"edt_h", true}}, nullptr},
      {"one workplace: no sheet per workplace", [&](QWidget* d) { setPick(d, "edt_aou", "[1]"); },
       {{"chck_aousolo", false}, {"chck_allfiles", true}}, nullptr},
      {"two workplaces: a sheet per workplace may be chosen", [&](QWidget* d) { setPick(d, "edt_aou", "[1,2]"); },
       {{"chck_aousolo", true}, {"chck_combination4", true}}, nullptr},
      {"a sheet per workplace excludes the combination",
       [&](QWidget* d) { setPick(d, "edt_aou", "[1,2]"); click(d, "chck_aousolo"); },
       {{"chck_combination4", false}, {"edt_aou", true}}, nullptr},
      {"all open files empties and disables the workplaces",
       [&](QWidget* d) { setPick(d, "edt_aou", "[1,2]"); click(d, "chck_allfiles"); },
       {{"edt_aou", false}, {"chck_combination4", false}, {"chck_aousolo", false}}, "edt_aou"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto dialog = make();
    ASSERT_TRUE(dialog->Ready());
    c.act(dialog.get());
    for (const auto& [name, on] : c.expected) EXPECT_EQ(enabled(dialog.get(), name), on) << name;
    if (c.emptied) {
      TControlData* entry = pick(dialog.get(), c.emptied);
      ASSERT_NE(entry, nullptr);
      EXPECT_TRUE(entry->Value.empty()) << entry->Value;
    }
  }
}

// The designer's status line: a pick field in focus, a pictogram box and a
// statement of a pictogram's list under the mouse.
// The designer in edit mode opens whole inside a screen's free area (down to
// 1024x768 less a panel): its Ok row in view; on a tall screen its pictogram
// lists show whole, on a low one the filter groups scroll.
TEST_F(ReportFormTest, UserReportDesignerOpensWithinTheScreen) {
  TSeedTables& seed = Shared().Seed();
  seed.PutSeedFile(ldTableInfo, "tableinfo.userreports.json");
  seed.PutSeedFile(ldGHSHP, "ghshp.json");
  if (!seed.Tables().GetObject(ldReport)) seed.Tables().AddTable(ldReport);
  Shared().Module().State().CustomerCode = "demo";
  TReportUserForm dialog(nullptr, nullptr, seed.Tables(), Shared().Module().State(), -1, true,
                         TUserReportFiles{ldtable0, ldaou0, "Sklad", 1});
  ASSERT_TRUE(dialog.Ready());
  dialog.show();
  auto* ghs = dialog.findChild<QWidget*>(QStringLiteral("gb_ghs"));
  auto* ok = dialog.findChild<QWidget*>(QStringLiteral("btn_ok"));
  ASSERT_TRUE(ghs && ok);
  for (const QRect& area : {QRect(0, 0, 1024, 740), QRect(0, 0, 1280, 860), QRect(0, 0, 1600, 1000)}) {
    SCOPED_TRACE(std::to_string(area.width()) + "x" + std::to_string(area.height()));
    dialog.FitIntoArea(area);
    QCoreApplication::processEvents();
    EXPECT_TRUE(area.contains(dialog.geometry()))
        << dialog.x() << ',' << dialog.y() << ' ' << dialog.width() << 'x' << dialog.height();
    EXPECT_GE(dialog.minimumHeight(), 0);
    EXPECT_LE(dialog.minimumSizeHint().height(), area.height());
    // The bottom row lies inside the window.
    const QRect okInWindow(ok->mapTo(&dialog, QPoint(0, 0)), ok->size());
    EXPECT_TRUE(dialog.rect().contains(okInWindow)) << okInWindow.y() << " in " << dialog.height();
    const bool tall = ghs->sizeHint().height() + 300 < area.height();
    if (tall) {
      EXPECT_GE(ghs->height(), ghs->sizeHint().height()) << "lists cut on a screen with room";
    }
  }
}

TEST_F(ReportFormTest, UserReportDesignerStatusHints) {
  TSeedTables& seed = Shared().Seed();
  seed.PutSeedFile(ldTableInfo, "tableinfo.userreports.json");
  seed.PutSeedFile(ldGHSHP, "ghshp.json");
  if (!seed.Tables().GetObject(ldReport)) seed.Tables().AddTable(ldReport);
  Shared().Module().State().CustomerCode = "demo";
  TReportUserForm dialog(nullptr, nullptr, seed.Tables(), Shared().Module().State(), -1, true,
                         TUserReportFiles{ldtable0, ldaou0, "Sklad", 1});
  ASSERT_TRUE(dialog.Ready());
  dialog.show();
  auto* list = dialog.findChild<THTMLCheckList*>(QStringLiteral("list_GHS06"));
  auto* box = dialog.findChild<QCheckBox*>(QStringLiteral("chck_GHS06"));
  auto* h = dialog.findChild<TEditBtn*>(QStringLiteral("edt_h"));
  ASSERT_TRUE(list && box && h);
  ASSERT_GT(list->Count(), 0);
  const QPoint first = list->visualRect(list->model()->index(0, 0)).center();
  const QString firstHint = dialog.StatusHint(list->viewport(), first);
  EXPECT_TRUE(firstHint.startsWith(QStringLiteral("<b>GHS 06</b>: H3"))) << firstHint.toStdString();
  // Below the last statement there is nothing to explain.
  EXPECT_TRUE(dialog.StatusHint(list->viewport(), {first.x(), list->visualRect(list->model()->index(list->Count() - 1, 0)).bottom() + 20})
                  .isEmpty());
  EXPECT_TRUE(dialog.StatusHint(box, {}).startsWith(QStringLiteral("<b>GHS 06</b>: ")));
  EXPECT_TRUE(dialog.StatusHint(h, {}).startsWith(QStringLiteral("<b>H"))) << dialog.StatusHint(h, {}).toStdString();
  // Moving the mouse over the list shows the statement in the status line.
  QMouseEvent move(QEvent::MouseMove, QPointF(first), list->viewport()->mapToGlobal(QPointF(first)), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(list->viewport(), &move);
  auto* status = dialog.findChild<QLabel*>(QStringLiteral("StatusText"));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->text(), firstHint);
}


// The view and sort fields: the sort list is the chosen view's columns
// (position + 1 as the picked row), asked for only with a view; another view
// empties the sort column; a stored sort position comes back as the column's
// row and caption, one past the view's columns as none.
TEST_F(ReportFormTest, UserReportDesignerViewAndSortPicks) {
  TSeedTables& seed = Shared().Seed();
  seed.PutSeedFile(ldTableInfo, "tableinfo.userreports.json");
  seed.PutSeedFile(ldGHSHP, "ghshp.json");
  seed.PutSeedFile(ldView, "../demo/view.json");
  if (!seed.Tables().GetObject(ldReport)) seed.Tables().AddTable(ldReport);
  if (!seed.Tables().GetObject(ldTemp)) seed.Tables().AddTable(ldTemp);
  Shared().Module().State().CustomerCode = "demo";
  const TUserReportFiles files{ldtable0, ldaou0, "Sklad", 1};

  TReportUserForm dialog(nullptr, nullptr, seed.Tables(), Shared().Module().State(), -1, true, files);
  ASSERT_TRUE(dialog.Ready());
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  auto* view = dialog.findChild<TEditBtn*>(QStringLiteral("edt_view"));
  auto* sort = dialog.findChild<TEditBtn*>(QStringLiteral("edt_sort"));
  ASSERT_TRUE(view && sort);
  TControlData* viewEntry = AllControls().GetObject(view);
  TControlData* sortEntry = AllControls().GetObject(sort);
  ASSERT_TRUE(sortEntry->OnBeforeLookup);
  auto opens = [&] {
    sortEntry->Accepted = 1;
    sortEntry->OnBeforeLookup(sort);
    return sortEntry->Accepted != 0;
  };
  auto tempValues = [&] {
    std::vector<std::string> out;
    TBasicData* temp = seed.Tables().GetObject(ldTemp);
    const auto rows = temp->Select({}, {}, {"id", "key", "value"}, {}, "id");
    for (int r = 1; rows && r <= rows->RowCount(); ++r)
      out.push_back(std::string(rows->GetU(r, 0)) + ":" + std::string(rows->GetU(r, 1)));
    return out;
  };

  // A new definition starts with the view the file is shown in, else the
  // first by name; without a file (the output group hidden) with none.
  struct Start {
    LoadData items;
    std::int64_t shownView;
    std::int64_t expected;
  } starts[] = {{ldtable0, 2000001, 2000001}, {ldtable0, -1, 2000002}, {ldtable0, 7999, 2000002}, {ldNone, 2000001, -1}};
  for (const Start& start : starts) {
    SCOPED_TRACE(start.shownView);
    TUserReportFiles shown = files;
    shown.activeItems = start.items;
    shown.activeView = start.shownView;
    TReportUserForm fresh(nullptr, nullptr, seed.Tables(), Shared().Module().State(), -1, true, shown);
    ASSERT_TRUE(fresh.Ready());
    EXPECT_EQ(fresh.CurrentDefinition().View, start.expected);
  }
  ASSERT_EQ(dialog.CurrentDefinition().View, 2000002);
  EXPECT_EQ(view->text(), QStringLiteral("Piktogramy"));

  // Without a view the list does not open: the view is asked for.
  viewEntry->Value.clear();
  view->setText(QString());
  const std::size_t shownBefore = presenter_.shown.size();
  EXPECT_FALSE(opens());
  EXPECT_EQ(presenter_.shown.size(), shownBefore + 1);
  EXPECT_TRUE(view->Edit()->hasFocus());

  // With the view "Sklad" (four columns) the list holds its columns by position.
  viewEntry->Value = "[2000001]";
  viewEntry->OnValueChanged(view);
  EXPECT_TRUE(opens());
  EXPECT_EQ(tempValues(), (std::vector<std::string>{"1:0", "2:1", "3:2", "4:3"}));
  sortEntry->Value = "[3]";
  ASSERT_TRUE(dialog.CurrentDefinition().Sort.has_value());
  EXPECT_EQ((*dialog.CurrentDefinition().Sort)[0], 2);

  // Another view: the sort column goes ("none" is stored as -2).
  viewEntry->Value = "[2000002]";
  viewEntry->OnValueChanged(view);
  EXPECT_EQ(sortEntry->Value, "[-1]");
  EXPECT_TRUE(sort->text().isEmpty());
  EXPECT_EQ((*dialog.CurrentDefinition().Sort)[0], -2);
  EXPECT_EQ(dialog.CurrentDefinition().View, 2000002);

  // Stored definitions load their sort column as the list's row.
  struct Case {
    std::int64_t id;
    const char* sortJson;
    const char* ids;
    bool captioned;
  } cases[] = {{7201, "[2,1,0,3]", "[3]", true}, {7202, "[4,0,0,2]", "[-1]", false}, {7203, "[-2,0,0,2]", "[-1]", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sortJson);
    std::int64_t stamp = 0;
    TUpdateRecordArray actions;
    seed.Tables().GetObject(ldReport)->MergeRows(R"([{"id":)" + std::to_string(c.id) + R"(,"data":{"n":"R)" +
                                                     std::to_string(c.id) + R"(","view":2000001,"sort":)" +
                                                     c.sortJson + "}}]",
                                                 stamp, actions, TMergeMode::Insert);
    TReportUserForm stored(nullptr, nullptr, seed.Tables(), Shared().Module().State(), c.id, true, files);
    ASSERT_TRUE(stored.Ready());
    auto* storedSort = stored.findChild<TEditBtn*>(QStringLiteral("edt_sort"));

    EXPECT_EQ(AllControls().GetObject(storedSort)->Value, c.ids);
    EXPECT_EQ(!storedSort->text().isEmpty(), c.captioned);
    EXPECT_EQ(stored.CurrentDefinition().View, 2000001);
  }
}
