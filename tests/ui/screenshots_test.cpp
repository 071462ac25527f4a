// Saves pictures of the sample window in both built-in themes and of every
// dialog kind into the build folder, for a person to look at.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QTest>
#include <memory>

#include "sample_form.h"
#include "ui/controls/edit_btn.h"
#include "ui/controls/focus_helper.h"
#include "ui/controls/glow_button.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/controls/office_controls.h"
#include "ui/controls/popup_menus.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/theme/theme_sheet.h"
#include "ui/theme/tolva_colors.h"
#include "ui_test_support.h"

namespace {

// Takes the name without its extension, unlike ShootAndCheck, which is given the whole file name.
QString ShotPath(const QString& name) {
  return QString::fromStdString(ScreenshotFolder()) + QLatin1Char('/') + name + QStringLiteral(".png");
}

// Shows the dialog, saves its picture and closes it with its last button.
void ShootNextDialog(const QString& name) {
  // Has to be called right before the dialog is opened, because a modal call returns only once the
  // dialog is closed. The name is captured by value, since this function has long returned when
  // the callback runs.
  WhenModalShows([name](QWidget* dialog) {
    ShootAndCheck(dialog, name + QStringLiteral(".png"));
    // An unchecked cast: it holds only for dialogs that are a TTolvaQueryDialog, so this helper
    // must not be used before another kind of window.
    auto* query = static_cast<TTolvaQueryDialog*>(dialog);
    // A dialog without buttons is rejected instead. One way or the other it has to close, or the
    // call that opened it would not return.
    if (!query->Buttons().isEmpty()) query->Buttons().last()->click();
    else query->reject();
  });
}

}  // namespace

TEST(Screenshots, SampleFormInBothThemes) {
  TSeedTables tables("CZ");
  for (int number : {0, 1}) {
    TTolvaColors theme;
    LoadColorTheme(theme, number, &tables.Tables());
    // Must come before the form is made, because the form's constructor styles its controls from
    // CurrentTheme(). For the same reason each theme gets a new form.
    InstallTheme(theme);
    TFormPtr<TSampleForm> form(MakeForm<TSampleForm>());
    form->BuildTabSet({QStringLiteral(R"(["Přehled","Složení","Klasifikace"])")}, nullptr);
    // Declared after the form, so it is destroyed before the form it was given.
    TTolvaFocusHelper glow(form.get());
    form->show();
    // A widget gets the keyboard focus only in an active window, so this has to precede setFocus
    // below.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->MarkModified(form->searchEdit, true);
    form->findChild<QWidget*>("dt_revision")->setFocus();
    ShootAndCheck(form.get(), QStringLiteral("sample_form_theme%1.png").arg(number));

    // The export button's menu with a keep-open item.
    auto* button = form->findChild<TTolvaGlowButton*>("btn_export");
    QMenu* menu = button->dropDownMenu();
    SetKeepMenuOpen(menu->actions().first(), true);
    // popup() returns at once, whereas exec() would block until the menu closes and leave no
    // chance to take the picture. The button's lower left corner is converted to screen
    // coordinates, which popup() expects.
    menu->popup(button->mapToGlobal(button->rect().bottomLeft()));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_TRUE(menu->grab().save(ShotPath(QStringLiteral("menu_theme%1").arg(number))));
    menu->close();
  }
  // The installed theme outlives this test, so the built-in colours are put back for the tests
  // that follow.
  InstallTheme(BuiltInColors());
}

TEST(Screenshots, EveryDialogKind) {
  TSeedTables tables("CZ");
  ShootNextDialog("dialog_question");
  // Returns after the callback armed above has closed the dialog, so arming and showing must stay
  // in pairs.
  ShowTaskDialog("Opravdu chcete smazat vybrané položky? Smazání nelze vrátit zpět.", "Smazat položky",
                 {mrYes, mrNo}, nullptr, {}, qiQuestion);
  ShootNextDialog("dialog_information");
  ShowTaskDialog("Soubor byl uložen do složky Dokumenty.", "Hotovo", {mrOk}, nullptr, {}, qiInformation);
  ShootNextDialog("dialog_error");
  ShowTaskDialog("Spojení se službou se nezdařilo. Zkuste to prosím později.", "Chyba spojení", {mrOk}, nullptr,
                 "Odeslat zprávu o chybě", qiError);
  ShootNextDialog("dialog_warning_overwrite");
  ShowTaskDialog("Soubor se stejným jménem už existuje.", "Přepsat soubor?", {mrYes, mrOverwrite, mrCancel}, nullptr,
                 "Příště se neptat", qiWarning);
  ShootNextDialog("dialog_shield");
  ShowTaskDialog("Tato změna vyžaduje práva správce.", "Oprávnění", {mrOk, mrCancel}, nullptr, {}, qiShield);
  ShootNextDialog("dialog_input");
  // The input dialog goes through the same helper, so it too has to be a TTolvaQueryDialog.
  InputText("Název nového souboru", "Sklad 2026", nullptr, {});

  QWidget panel;
  panel.resize(360, 120);
  auto* name = new TEditBtn(&panel);
  name->setObjectName("edt_user");
  name->SetLabelText("Uživatel");
  name->setGeometry(0, 0, 340, 48);
  auto* remember = new TOfficeCheckBox("Zapamatovat přihlášení", &panel);
  remember->setGeometry(0, 60, 300, 24);
  // The lower child ends at y = 60 + 24 = 84, so a minimum height of 90 still shows both.
  panel.setMinimumSize(360, 90);
  ShootNextDialog("dialog_panel");
  TPanelDialogOptions options;
  options.instruction = "Přihlášení";
  // The dialog exists only while ShowPanelDialog runs, so its status text and progress bar are set
  // from this callback, in time for the picture.
  options.onShow = [](TTolvaQueryDialog& dialog) {
    dialog.SetStatusText("Ověřuji uživatele u služby...");
    dialog.ProgressBar()->setValue(60);
    dialog.ProgressBar()->show();
  };
  // Gets the address of the local panel, which is declared before the call and outlives it.
  ShowPanelDialog(nullptr, {mrBack, mrForward, mrCancel}, &panel, options);
}
