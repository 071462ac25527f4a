// The classification wizard against the stand-in data service: the guide
// answers the questions, the service classifies the mixture in the
// background, the classes show as boxes, the protocol of that classification
// shows in the preview, and finishing with the setting ticked hands the
// accepted classes back.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <boost/json.hpp>
#include <fstream>
#include <sstream>

#include "core/data_module.h"
#include "foundation/dates_locale.h"
#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "screens/classification/class_wizard_form.h"
#include "screens/classification/wizard_boxes.h"
#include "reports/preview_form.h"
#include "shell/shell_services.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/file_data.h"
#include "store/service_client.h"
#include "support/service_process.h"
#include "support/temp_dir.h"
#include "ui/controls/edit_btn.h"
#include "ui/dialog_form.h"
#include "shell_test_support.h"

namespace json = boost::json;

namespace {

using testing_support::ServiceProcess;
using testing_support::TempDir;

// Rows of a seed file with their language kept (the wizard reads its rows by language).
void PutWizardSeed(TAllData& tables, LoadData ld, const std::string& file, const std::string& language) {
  // The path starts at the source folder fixed at build time, so the working directory does not
  // matter. A file that cannot be opened leaves the text empty, and parsing empty text throws
  // instead of going on with an empty table.
  std::ifstream in(std::string(TOLVA_SOURCE_DIR) + "/dataservice/seed/tolva/" + file);
  std::stringstream text;
  text << in.rdbuf();
  json::array rows;
  const json::value parsed = json::parse(text.str());
  for (const auto& row : parsed.as_array()) {
    const auto& o = row.as_object();
    const auto* lang = o.if_contains("lang");
    // Rows of the asked language, rows marked "A" and rows without a language stay. With "EN" a
    // "CZ" row is skipped, while an "A" row is kept in both rounds of the test.
    if (lang && lang->as_string() != language && lang->as_string() != "A") continue;
    // The row is rebuilt from three members only, with a missing language written as "A". A seed
    // row without "id" or "data" throws here.
    rows.push_back(json::object{{"id", o.at("id")}, {"lang", lang ? lang->as_string() : "A"}, {"data", o.at("data")}});
  }
  // A table the seed tables already hold is kept and gets these rows merged into it; only a
  // missing one is added.
  if (!tables.GetObject(ld)) tables.AddTable(ld);
  // MergeRows needs both as arguments; nothing here reads them afterwards.
  std::int64_t stamp = 0;
  TUpdateRecordArray actions;
  tables.GetObject(ld)->MergeRows(json::serialize(rows), stamp, actions, TMergeMode::Insert);
}

// Does nothing unless TOLVA_WIZARD_SHOTS names a folder, so an ordinary run writes no pictures.
// Page 5 in English becomes wizard_p5_EN.png; the number is only a label, which is why the preview
// can use 80.
void SaveWizardShot(QWidget* dialog, const std::string& language, int page) {
  const char* folder = std::getenv("TOLVA_WIZARD_SHOTS");
  if (!folder || !*folder) return;
  // Pending layout and paint events run first, so the picture shows the page as it is after the
  // last click.
  QApplication::processEvents();
  dialog->grab().save(QString::fromStdString(std::string(folder) + "/wizard_p" + std::to_string(page) + "_" +
                                             language + ".png"));
}

// Acts once the preview window is the modal window (the wizard's dialog is modal below it).
void WhenPreviewShows(std::function<void(TPreviewForm*)> action) {
  // A timer is used because the code that opens the preview is still inside a click when the
  // window appears. The timer keeps ticking in the preview's own event loop and tries again every
  // 5 ms.
  auto* timer = new QTimer();
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, action = std::move(action)] {
    auto* preview = qobject_cast<TPreviewForm*>(QApplication::activeModalWidget());
    if (!preview || !preview->isVisible()) return;
    // Stopped before the action runs: the action waits in an event loop of its own, and a timer
    // still running would start it a second time on the same preview.
    timer->stop();
    timer->deleteLater();
    action(preview);
  });
  timer->start();
}

// Each language gets its own service, settings and tables, and the whole wizard is played through
// once. The clicks happen in a callback that runs while the dialog is modal; what the callback
// collects is checked after the dialog has closed.
TEST(ClassWizardAgainstService, GuideLeadsToClassesAndFinishHandsThemBack) {
  for (const std::string language : {"CZ", "EN"}) {
    SCOPED_TRACE(language);
    TSeedTables seed(language);
    // Fresh folders in every round, so nothing the first language stored can reach the second.
    // They are declared before the service and the data module and therefore outlive both.
    TempDir serviceData, data, settings;
    ServiceProcess service(serviceData.path());
    // The address is known only once the service has started, so the settings are written now, and
    // before the data module that is given their folder.
    json::object doc = DefaultSettingsDocument();
    doc["url"] = service.Url();
    doc["lic"] = "demo";
    ASSERT_TRUE(TolvaCrypt::WriteScrambledFile(settings.path() + "/tolva.ini", json::serialize(doc),
                                               DataFilePassPhrase()));
    TDataModul dm(TestModuleOptions(data, settings));
    ASSERT_TRUE(dm.Connected());
    ASSERT_TRUE(dm.Client().LoginUser("admin", "admin123"));
    // Declared after the module whose client it uses and before the scope that refers to it;
    // destruction in reverse order keeps each of them valid for its user.
    TShellWindowServices services(dm.Client().ServiceClient());
    TWindowServicesScope servicesScope(services);

    // The wizard reads its rows from these seed tables, while the classification goes through the
    // module's client to the running service.
    TAllData& tables = seed.Tables();
    tables.State().CustomerCode = "demo";
    PutWizardSeed(tables, ldClassWizard, "classwizard.json", language);
    for (auto [ld, file] : std::vector<std::pair<LoadData, const char*>>{
             {ldHGHS, "hghs.json"}, {ldClass, "class.json"}, {ldGHSHP, "ghshp.json"}, {ldEccs, "eccs.json"},
             {ldAnnex, "annexvi.json"}, {ldAnnexOrgan, "annexorgan.json"}, {ldTIS, "tis.json"}})
      PutWizardSeed(tables, ld, file, language);

    // A liquid with a low flash point, 30 % of a flammable, eye-irritating substance of the seed.
    TItemInfoRecord item{.ID = 2, .ClassKind = -1, .Lower = 30, .Upper = 30};
    // The numbers come back on page 1: "bvzplanuti" 5 is the text of the flash point field, and
    // "skupenstvi" 2 ticks the state button at index 2, the third one.
    const std::string product =
        R"({"nazev_prod":"Ředidlo S","producer":"Barvy a.s.","supplier":"","skupenstvi":"2","bvzplanuti":"5","bvaru":"60","ph":"","adr":"0"})";
    // A poison centre kept from an earlier run: the pick field shows its name.
    TWizardResult centre;
    // An answer is a name, its value as JSON text and its page. The name returns in the object
    // name edt_msdstis, the field looked up on page 8.
    InitWizardResult(centre, "msdstis", "[1]", 8);
    TFormPtr<TClassWizardFrm> wizard =
        MakeForm<TClassWizardFrm>(nullptr, tables, TWizardResults{centre}, TItemInfoRecords{item}, product, "");
    ASSERT_TRUE(wizard->Ready());

    // These live outside the callback because its ASSERT lines leave only the callback, not the
    // test. The checks after RunModal then still run and see what was collected up to that point.
    std::vector<int> pages;
    std::string status5;
    int previewPages = 0;
    // Registered before RunModal, which blocks until the dialog closes. The references the
    // callback captures are therefore still alive when it runs.
    WhenModalShows([&](QWidget* modal) {
      auto* dialog = qobject_cast<TClassWizardFrm*>(modal);
      ASSERT_EQ(dialog, wizard.get());
      QPushButton* next = dialog->Button(TWizardButton::Next);
      EXPECT_FALSE(dialog->Button(TWizardButton::Previous)->isEnabled()) << "no previous page on page 1";
      SaveWizardShot(dialog, language, 1);
      // The product's record holds its state and points: page 1 shows them.
      auto* flash = wizard->Boxes()->findChild<QLineEdit*>(QStringLiteral("edt_flashpoint"));
      ASSERT_NE(flash, nullptr);
      EXPECT_EQ(flash->text(), QStringLiteral("5"));
      EXPECT_TRUE(wizard->Boxes()->FindByName("state")->findChildren<QRadioButton*>().at(2)->isChecked());
      EXPECT_TRUE(next->isEnabled());
      // The guide answers the questions on the components.
      auto* guide = wizard->Boxes()->FindByName("guide")->findChildren<QRadioButton*>().at(1);
      // The second button of the guide box switches the guide on. It has to be clicked before
      // Next, because the guide decides which page follows.
      guide->click();
      EXPECT_TRUE(wizard->Model().Guide());
      // With the guide on, Next goes from page 1 straight to page 5, so 5 is the first number
      // recorded.
      next->click();
      pages.push_back(wizard->Model().CurrentPage());
      // The classes arrive from the service and become boxes.
      ASSERT_TRUE(QTest::qWaitFor([&] { return wizard->Model().ClassificationValid() && wizard->Boxes()->FindByName("67"); },
                                  20000))
          << "no classification arrived";
      // Read while page 5 is showing; the text ends in the current page and the page count, here "
      // 5/8", and the clicks below move on.
      status5 = dialog->StatusText().toStdString();
      SaveWizardShot(dialog, language, 5);
      // Next is disabled on the last page, which ends the loop. With the 5 recorded above, pages
      // becomes 5, 6, 7, 8.
      while (next->isEnabled()) {
        next->click();
        pages.push_back(wizard->Model().CurrentPage());
        SaveWizardShot(dialog, language, wizard->Model().CurrentPage());
      }
      // The wizard now stands on page 8, where the fields looked up from here on belong. Fields
      // are found by object name: "edt_" and the answer's name, or the name and an index as in
      // msdsdate_0.
      auto* centreEdit = wizard->Boxes()->findChild<TEditBtn*>(QStringLiteral("edt_msdstis"));
      ASSERT_NE(centreEdit, nullptr) << "the poison centre is picked from its table";
      EXPECT_TRUE(centreEdit->text().startsWith(QStringLiteral("Toxikologické"))) << centreEdit->text().toStdString();
      EXPECT_NE(wizard->Boxes()->findChild<QDateEdit*>(QStringLiteral("msdsdate_0")), nullptr) << "the sheet's dates";
      // The protocol from the classification that arrived, in the preview window.
      auto* protocol = wizard->Boxes()->findChild<QToolButton*>(QStringLiteral("btnblock_1"));
      ASSERT_TRUE(protocol && protocol->isEnabled());
      auto* scenarios = wizard->Boxes()->findChild<QToolButton*>(QStringLiteral("btnblock1_1"));
      ASSERT_NE(scenarios, nullptr);
      EXPECT_TRUE(scenarios->isEnabled()) << "the sheet with scenarios is made as the sheet is";
      // Set up before the click on the protocol button, since that click returns only after the
      // preview has closed.
      WhenPreviewShows([&](TPreviewForm* preview) {
        // The window can be visible before its pages are there, hence the wait. EXPECT is used and
        // not ASSERT, so that close() below is reached even after a timeout; otherwise the preview
        // would stay open and the click would not return.
        EXPECT_TRUE(QTest::qWaitFor([preview] { return preview->PageCount() > 0; }, 20000)) << "the protocol has pages";
        // The count is taken before close() and checked only after the wizard has ended.
        previewPages = preview->PageCount();
        SaveWizardShot(preview, language, 80);
        preview->close();
      });
      protocol->click();
      EXPECT_EQ(QApplication::activeModalWidget(), dialog) << "the wizard stays after the preview";
      // The tick has to be set before Finish, because the results checked below are those handed
      // back with this setting on.
      QCheckBox* take = wizard->Boxes()->findChild<QCheckBox*>(QStringLiteral("msdssetting_0"));
      ASSERT_NE(take, nullptr);
      take->click();
      dialog->Button(TWizardButton::Finish)->click();  // on the last page
    });
    // Opens the dialog and runs the callback above inside its event loop; it returns once Finish
    // has closed the dialog.
    EXPECT_TRUE(RunModal(wizard).Accepted());
    EXPECT_EQ(wizard->Outcome(), TWizardOutcome::Ok);
    EXPECT_EQ(pages, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_GT(previewPages, 0) << "the protocol's preview showed";
    EXPECT_TRUE(status5.ends_with(" 5/8")) << status5;
    // The first result is a JSON list of class codes as numbers. A code written as the text "67"
    // would not equal json::value(67), so the check covers the type as well.
    const json::value classes = json::parse(wizard->GetResults(0));
    ASSERT_TRUE(classes.is_array());
    const json::array& codes = classes.as_array();
    EXPECT_NE(std::find(codes.begin(), codes.end(), json::value(67)), codes.end())
        << "Eye Irrit. 2 accepted: " << json::serialize(classes);
    EXPECT_NE(wizard->GetResults(1).find("H319"), std::string::npos);
    // The request went out in the language the program runs in: the class texts are that language's.
    const auto& got = wizard->Model().Classification().Classifications;
    // The class is looked up by its code, which is the same in both languages, and only then is
    // its text compared. The check against end() has to come before the iterator is used.
    const auto eye = std::find_if(got.begin(), got.end(), [](const auto& c) { return c.code == 67; });
    ASSERT_NE(eye, got.end());
    EXPECT_EQ(eye->et, language == "EN" ? "Eye irritation, Category 2" : "Podráždění očí, kategorie 2");
  }
}

// The box kinds that keep their answer to themselves: the alternative lists, the
// dates of the sheet, and the class box that opens to show all its statements.
TEST(WizardBoxes, AlternativeListsDatesAndFoldedClass) {
  TTolvaObjectList list(nullptr, nullptr);
  // Counts the calls of the answer callback for all three boxes of this test; it must still be 0
  // at the end.
  int reported = 0;
  const auto onAnswer = [&reported](TTolvaListView&) { ++reported; };

  // "v" holds the choices, and "v1" and "v2" the second lists for choices 1 and 2; choice 0, "No",
  // has none. The lists are named qatox_0 for the choice itself and qatox_1 and qatox_2 for the
  // results.
  TTolvaListView* tox = list.CreateBox(
      R"({"page":3,"o":3,"typ":"qdbla","n":"qatox","t":"Tested?","v":["No","Oral","Dermal"],)"
      R"("t1":"Result","v1":["a","b"],"t2":"Result","v2":["c","d","e"]})",
      onAnswer);
  ASSERT_NE(tox, nullptr);
  auto* first = tox->findChild<QComboBox*>(QStringLiteral("qatox_0"));
  auto* oral = tox->findChild<QComboBox*>(QStringLiteral("qatox_1"));
  auto* dermal = tox->findChild<QComboBox*>(QStringLiteral("qatox_2"));
  ASSERT_TRUE(first && oral && dermal);
  // isVisibleTo asks whether the list would show if the box were shown. The box has not been shown
  // yet, so isVisible would be false for every list and prove nothing.
  EXPECT_FALSE(oral->isVisibleTo(tox));
  EXPECT_FALSE(dermal->isVisibleTo(tox)) << "no second list before a choice";
  first->setCurrentIndex(2);
  // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the test emits
  // it itself.
  emit first->activated(2);
  EXPECT_FALSE(oral->isVisibleTo(tox));
  EXPECT_TRUE(dermal->isVisibleTo(tox)) << "the chosen alternative's list, in the one place";
  dermal->setCurrentIndex(1);
  emit dermal->activated(1);
  // The answer is the choice followed by the index of each second list: 2 for "Dermal", 0 for the
  // untouched oral list, 1 for "d".
  EXPECT_EQ(tox->Answer(), "[2,0,1]");

  TTolvaListView* dates =
      list.CreateBox(R"({"page":8,"o":3,"typ":"qdate","n":"msdsdate","v":["Issued","Revised"]})", onAnswer);
  ASSERT_NE(dates, nullptr);
  // The texts are made with the process's own date format, so the test holds whatever that format
  // is.
  const std::string issued = DateToText(QDate(2026, 2, 3), ProcessFormatSettings());
  const std::string revised = DateToText(QDate(2026, 11, 15), ProcessFormatSettings());
  TWizardResult stored;
  InitWizardResult(stored, "msdsdate", json::serialize(json::array{json::string(issued), json::string(revised)}), 8);
  dates->LoadResult(stored);
  EXPECT_EQ(dates->findChild<QDateEdit*>(QStringLiteral("msdsdate_1"))->date(), QDate(2026, 11, 15));
  EXPECT_EQ(dates->Answer(), json::serialize(json::array{json::string(issued), json::string(revised)}));
  // One date for a box with two fields. Had it been taken, the first field would show 15 November
  // instead of 3 February.
  TWizardResult shorter;
  InitWizardResult(shorter, "msdsdate", json::serialize(json::array{json::string(revised)}), 8);
  dates->LoadResult(shorter);
  EXPECT_EQ(dates->findChild<QDateEdit*>(QStringLiteral("msdsdate_0"))->date(), QDate(2026, 2, 3))
      << "a list of another length is not taken";

  const json::object cls{{"code", 67},
                         {"ctext", "Eye Irrit. 2"},
                         {"h", json::array{json::object{{"n", "H319"}, {"t", "Causes serious eye irritation."}}}},
                         {"pdur", json::array{json::object{{"n", "P264"}, {"t", "Wash hands."}}}},
                         {"pdop", json::array{json::object{{"n", "P337"}, {"t", "If eye irritation persists."}}}}};
  // Each entry of "v" is itself a JSON text, so the class is serialized once on its own and once
  // more with the box.
  TTolvaListView* eye = list.CreateBox(
      json::serialize(json::object{{"page", 5}, {"typ", "class"}, {"v", json::array{json::string(json::serialize(cls))}}}),
      onAnswer);
  ASSERT_NE(eye, nullptr);
  QCheckBox* further = nullptr;
  // The check boxes are told apart by their tool tips, which hold the statement's code.
  for (QCheckBox* c : eye->findChildren<QCheckBox*>())
    if (c->toolTip() == QLatin1String("P337")) further = c;
  ASSERT_NE(further, nullptr);
  EXPECT_FALSE(further->isVisibleTo(eye)) << "a class box starts short";
  auto* expand = eye->findChild<QToolButton*>(QStringLiteral("expand_67"));
  ASSERT_NE(expand, nullptr);
  expand->click();
  EXPECT_TRUE(further->isVisibleTo(eye));
  // The picture is taken while the class is unfolded, before the further clicks change it.
  if (const char* folder = std::getenv("TOLVA_WIZARD_SHOTS"); folder && *folder) {
    list.resize(600, 520);
    list.show();
    QApplication::processEvents();
    list.grab().save(QString::fromStdString(std::string(folder) + "/wizard_boxes.png"));
  }
  // The statement starts unticked, so one click puts P337 into the answer's "pdop" list.
  further->click();
  EXPECT_NE(eye->Answer().find(R"("pdop":["P337"])"), std::string::npos) << eye->Answer();
  expand->click();
  EXPECT_FALSE(further->isVisibleTo(eye));
  EXPECT_EQ(reported, 0) << "none of these reports its answer";
}

// A long statement wraps within the page instead of widening it, and a click on its text ticks it.
TEST(WizardBoxes, LongStatementsWrapAndTheirTextTicksThem) {
  TTolvaObjectList list(nullptr, nullptr);
  const auto onAnswer = [](TTolvaListView&) {};
  const std::string longText =
      "IF IN EYES: Rinse cautiously with water for several minutes. Remove contact lenses, if present and easy "
      "to do. Continue rinsing. If eye irritation persists: Get medical advice/attention. Store locked up.";
  const json::object cls{{"code", 67},
                         {"ctext", "Eye Irrit. 2"},
                         {"h", json::array{json::object{{"n", "H319"}, {"t", longText}}}},
                         {"pdur", json::array{json::object{{"n", "P305+P351+P338"}, {"t", longText}}}}};
  TTolvaListView* eye = list.CreateBox(
      json::serialize(json::object{{"page", 5}, {"typ", "class"}, {"v", json::array{json::string(json::serialize(cls))}}}),
      onAnswer);
  // A check list takes a whole array of statements as one JSON text in "v", whereas the class box
  // takes a single class object.
  const json::array euhList{json::object{{"n", "EUH208"}, {"t", longText}}};
  TTolvaListView* euh = list.CreateBox(
      json::serialize(json::object{{"page", 7}, {"typ", "chlist"}, {"n", "euh"},
                                   {"v", json::array{json::string(json::serialize(euhList))}}}),
      onAnswer);
  ASSERT_TRUE(eye && euh);
  TWizardResult chosen;
  InitWizardResult(chosen, "euh", R"(["EUH208"])", 7);
  euh->LoadResult(chosen);
  for (TTolvaListView* box : {eye, euh}) {
    // The width of the text on one line is the measure: if it were 1000 pixels, the box's minimum
    // width would have to stay below 500.
    const int wide = QFontMetrics(box->font()).horizontalAdvance(QString::fromStdString(longText));
    EXPECT_LT(box->minimumSizeHint().width(), wide / 2) << "the text wraps instead of widening the page";
  }

  QCheckBox* statement = nullptr;
  for (QCheckBox* c : eye->findChildren<QCheckBox*>())
    if (c->toolTip() == QLatin1String("P305+P351+P338")) statement = c;
  ASSERT_NE(statement, nullptr);
  QLabel* text = statement->parentWidget()->findChild<QLabel*>();
  ASSERT_NE(text, nullptr);
  // The narrow window forces the text onto several lines. It must be shown and laid out before the
  // label's height can be used for the click below.
  list.resize(420, 600);
  list.show();
  QApplication::processEvents();
  // A "pdur" statement starts ticked, so the click has to clear it, and the answer's list becomes
  // empty.
  ASSERT_TRUE(statement->isChecked());
  // The point lies 4 pixels above the label's lower edge, so a wrapped line far from the first one
  // must react as well.
  QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(10, text->height() - 4));
  EXPECT_FALSE(statement->isChecked());
  EXPECT_NE(eye->Answer().find(R"("pdur":[])"), std::string::npos) << eye->Answer();
  if (const char* folder = std::getenv("TOLVA_WIZARD_SHOTS"); folder && *folder)
    list.grab().save(QString::fromStdString(std::string(folder) + "/wizard_wrapped.png"));
}

}  // namespace
