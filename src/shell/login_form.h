// TLoginForm: the user login, a panel with user name, password and (for a
// forgotten password) a mail field, hosted in the program's query dialog.
// Ok logs in; with a mail given it asks the data service to mail the
// password instead. Every failure shows the program's error and keeps the
// dialog open on the field to correct. Main thread.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

class TEditBtn;
class TOfficeGroupBox;
class TTolvaQueryDialog;

class TLoginForm : public QWidget {
  Q_OBJECT
 public:
  explicit TLoginForm(QWidget* parent = nullptr);

  // Shows the dialog; true when it closed with Ok.
  static bool ShowLogin(QWidget* owner);
  bool Execute();

  // The closing check of the dialog's Ok (public for the tests).
  bool QueryClose(TTolvaQueryDialog& dialog, int result);
  // Shows or hides the mail field and fits the group box to what is shown.
  void PasswordCheck(bool checked);

  TEditBtn* UserEdit() const { return user_; }
  TEditBtn* PasswordEdit() const { return password_; }
  TEditBtn* MailEdit() const { return mail_; }
  TOfficeGroupBox* GroupBox() const { return group_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TOfficeGroupBox* group_;
  TEditBtn* user_;
  TEditBtn* password_;
  TEditBtn* mail_;
  TTolvaQueryDialog* dialog_ = nullptr;
};
