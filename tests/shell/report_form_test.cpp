// The report dialog base and the major-accident dialog: the progress bar's
// wrap, the checks before a dialog may show, and a run without a data file.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "fake_window_services.h"
#include "reports/exporter.h"
#include "reports/report_accident_form.h"
#include "reports/report_all_files_form.h"
#include "reports/report_amount_form.h"
#include "shell_test_support.h"
#include "store/app_state.h"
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
  EXPECT_FALSE(values->isEnabled());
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
