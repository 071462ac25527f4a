// The login dialog.
#include "shell/login_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <boost/json.hpp>

#include "core/data_module.h"
#include "foundation/field_validators.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "ui/measure_helpers.h"
#include "ui/text_units.h"
#include "ui/controls/edit_btn.h"
#include "ui/editor/edit_setup.h"
#include "ui/form_translation.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/controls/office_controls.h"
#include "ui/dialogs/query_dialog.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"
#include "ui/window_services.h"

namespace {

// The user who last logged in on this computer, kept in a local row so the
// dialog can offer the name again. Never the password.
constexpr const char* kLastUserRow = "lastuser";

// Gives an empty name when there is no data module, the read throws, the row is missing, its text
// is not JSON, or "user" is absent or not a string. The name is only a convenience, so a read
// error is logged and the login goes on.
std::string LastLoggedInUser() {
  TDataModul* dm = DataModul();
  if (!dm) return {};
  std::optional<std::string> row;
  try {
    row = dm->Registry().LocalRowData(kLastUserRow);
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Warning, "LoginForm.LastUser", e.what());
  }
  if (!row) return {};
  boost::system::error_code ec;
  const boost::json::value doc = boost::json::parse(*row, ec);
  const boost::json::object* object = ec ? nullptr : doc.if_object();
  const boost::json::value* user = object ? object->if_contains("user") : nullptr;
  return user && user->is_string() ? std::string(user->get_string()) : std::string();
}

// Called only after an accepted login, so a mistyped name is not offered next time. A failed write
// is logged and dropped, because the login itself has already succeeded.
void RememberLastUser(const std::string& user) {
  TDataModul* dm = DataModul();
  if (!dm) return;
  const boost::json::object row{{"n", kLastUserRow}, {"user", user}};
  try {
    dm->Registry().StoreLocalRow(boost::json::serialize(row), kLastUserRow);
  } catch (const std::exception& e) {
    TTolvaLog::Write(TLogLevel::Warning, "LoginForm.RememberUser", e.what());
  }
}

void ShowErrorAt(TError code, std::vector<std::string> texts, TEditBtn* focus) {
  ETolvaException(code, std::move(texts)).ShowError();
  if (focus) focus->Edit()->setFocus();
}

}  // namespace

// Builds the box of fields and watches the keys of all three. No dialog hosts the box yet: Execute
// shows it in one and its onShow callback sets dialog_, which the key handling needs.
TLoginForm::TLoginForm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("LoginForm"));
  setProperty("helpContext", 1750);
  group_ = new TOfficeGroupBox(QStringLiteral("  Login  "), this);
  group_->setObjectName(QStringLiteral("gb_login"));
  auto* layout = new QVBoxLayout(group_);
  layout->setContentsMargins(12, 12, 12, 8);
  user_ = MakeEditBtn(group_, "edt_user", "Uživatel", 5);
  password_ = MakeEditBtn(group_, "edt_password", "Heslo", 8);
  mail_ = MakeEditBtn(group_, "edt_usermail", "E-mail", 5);
  for (TEditBtn* edit : {user_, password_, mail_}) {
    layout->addWidget(edit);
    edit->Edit()->installEventFilter(this);
  }
  group_->setMinimumWidth(FontUnits(*group_, 20));
  // The marking of edited values does not apply to a login.
  const bool marked = UiSettings().Modified;
  UiSettings().Modified = false;
  try {
    TranslateForm(this, UiTables() ? UiTables()->GetObject(ldTranslator) : nullptr);
  } catch (...) {
    // The setting outlives this form, so it is put back on the failing path too; otherwise the
    // marking would stay off elsewhere.
    UiSettings().Modified = marked;
    throw;
  }
  UiSettings().Modified = marked;
  const std::string mailPrompt = TranslatorFieldText(UiTables(), "edt_usermail", "t2");
  if (!mailPrompt.empty()) mail_->setEmptyText(UTF8ToStr(mailPrompt));
  PasswordCheck(false);
}

// Takes Escape and Return from the fields while a dialog hosts them, and returns true so the edits
// do not handle them as well. Return in the user field with a password already typed clicks the
// first button at once; in the password field it goes on to the e-mail field if that is shown.
bool TLoginForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && dialog_) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      dialog_->done(kQueryCancelled);
      return true;
    }
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      // Return in the user field moves on to the password; in the last field it logs in.
      if (watched == user_->Edit() && password_->text().isEmpty()) {
        password_->Edit()->setFocus();
      } else if (watched == password_->Edit() && !mail_->isHidden()) {
        mail_->Edit()->setFocus();
      } else if (QPushButton* ok = dialog_->getButton(kQueryFirstButton)) {
        ok->click();
      }
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TLoginForm::PasswordCheck(bool checked) {
  mail_->setVisible(checked);
  // The box ends 8 pixels below the last field shown.
  group_->layout()->activate();
  // The layout was activated first so that this size already counts the field just shown or
  // hidden.
  group_->adjustSize();
  // Only the dialog that hosts the box resizes, never the window it was built in.
  if (dialog_ && group_->window() == dialog_) dialog_->adjustSize();
}

// Decides whether the dialog may close. False keeps it open, with the error shown and the focus in
// the field to correct; a result other than OK passes unchecked. An e-mail address turns OK into a
// lost-password request, otherwise it is a login.
bool TLoginForm::QueryClose(TTolvaQueryDialog& dialog, int result) {
  if (result != mrOk) return true;
  const std::string user = user_->text().trimmed().toStdString();
  // The password is taken exactly as typed, since spaces may belong to it; the name and the
  // address are trimmed.
  const std::string password = password_->text().toStdString();
  // Unticking the box hides the field but leaves its text, so a hidden field counts as empty and
  // OK logs in again.
  const QString mailText = mail_->isHidden() ? QString() : mail_->text().trimmed().toLower();
  if (!mailText.isEmpty()) {
    // The request carries both the name and the address, so the address alone is not enough.
    if (user.empty()) {
      ShowErrorAt(TError::Err_value_required, {user_->LabelText().toStdString()}, user_);
      return false;
    }
    QString hint;
    if (!IsEmailListValid(mailText, hint)) {
      ShowErrorAt(TError::Err_invalid_value, {mail_->LabelText().toStdString(), hint.toStdString()}, mail_);
      return false;
    }
    const bool sent = WindowServices().RequestLostPassword(user, mailText.toStdString());
    if (!sent) {
      ShowErrorAt(TError::Err_lost_password, {}, user_);
      return false;
    }
    ShowInfoMessage(0, &dialog, mailText.toStdString());
    return true;
  }
  TDataModul* dm = DataModul();
  // Without a data module this and the connection test below are both false, so the user sees the
  // connection error, not the one for a refused login.
  const bool loggedIn = dm && dm->Client().LoginUser(user, password);
  if (!loggedIn) {
    // A refused password and a service out of reach need different remedies.
    const bool reachable = dm && dm->Client().TestConnection();
    ShowErrorAt(reachable ? TError::Err_login : TError::Err_no_connection, {}, reachable ? password_ : user_);
    return false;
  }
  RememberLastUser(user);
  return true;
}

// Prepares the texts and callbacks, then hands the group box to ShowPanelDialog and reads its
// answer. The callbacks capture this form, so it must stay alive until that call returns.
bool TLoginForm::Execute() {
  const std::string instruction = TranslatedText(UiTables(), "popup_userlogin");
  QString title = instruction.empty() ? QStringLiteral("Přihlásit uživatele") : UTF8ToStr(instruction);
  // A text such as "Log in..." becomes "Log in", for both the instruction and the window title.
  title.remove(QStringLiteral("..."));
  const std::string verify = TranslatorFieldText(UiTables(), "edt_usermail", "h");
  TPanelDialogOptions options;
  options.instruction = title.toStdString();
  options.iconKind = qiShield;
  options.iconName = QStringLiteral("ushield");
  options.verificationText = verify.empty() ? "Zapomenuté heslo" : verify;
  options.verifyChecked = false;
  options.onShow = [this](TTolvaQueryDialog& dialog) {
    dialog_ = &dialog;
    // The check box belongs to the dialog, so it can be connected only here, once the dialog
    // exists.
    if (QCheckBox* check = dialog.VerifyCheckBox())
      connect(check, &QCheckBox::toggled, this, [this](bool on) { PasswordCheck(on); });
    // Needs dialog_ set above; otherwise only the box would be resized, not the dialog around it.
    PasswordCheck(false);
    // The last user's name is offered; the password is typed next.
    if (user_->text().isEmpty()) user_->setText(UTF8ToStr(LastLoggedInUser()));
    (user_->text().isEmpty() ? user_ : password_)->Edit()->setFocus();
  };
  options.onQueryClose = [this](TTolvaQueryDialog& dialog, int result) { return QueryClose(dialog, result); };
  options.defaultButton = kQueryFirstButton;
  options.title = title.toStdString();
  group_->setContentsMargins(0, 0, 0, 0);
  const TPanelAnswer answer = ShowPanelDialog(this, {mrOk, mrCancel}, group_, options);
  // The pointer is good only while the dialog is shown; cleared, it keeps eventFilter and
  // PasswordCheck from reaching a dialog that has ended.
  dialog_ = nullptr;
  return answer.result == mrOk;
}

// The form lives on the stack for one login, so typed values do not carry over to the next call.
bool TLoginForm::ShowLogin(QWidget* owner) {
  TLoginForm form(owner);
  return form.Execute();
}
