// TGenericSetupForm: the program settings page of the settings hub: the
// connection to the data service (address, pull interval, proxy) with its
// test, and the reset of the saved layouts. Changes are saved, asking first,
// when the page is left. Main thread.
#pragma once

#include <QWidget>
#include <boost/json/value.hpp>
#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

class TGenericSetupForm : public QWidget {
  Q_OBJECT
 public:
  explicit TGenericSetupForm(QWidget* parent = nullptr);

  // Loads the settings into the controls and clears the modified flag.
  void ShowSettingsPage();
  // Saves a change after asking; a connection test's change is undone first.
  void SaveSettings();
  bool IsModified() const { return connectionModified_; }
  // The connection test: its answer text ({"http","db"}); tests replace it.
  void SetConnectionTester(std::function<std::string()> tester) { tester_ = std::move(tester); }
  const boost::json::value& ConnectionBackup() const { return backup_; }

 private:
  void TestConnectionClick();
  void ResetLayoutsClick();
  void ApplyProxy();

  QLineEdit* edt_url_ = nullptr;
  QSpinBox* edt_spin_ = nullptr;
  QCheckBox* chck_useproxy_ = nullptr;
  QLineEdit* edt_proxy_ = nullptr;
  QLineEdit* edt_proxyport_ = nullptr;
  QLineEdit* edt_proxyuser_ = nullptr;
  QLineEdit* edt_proxypass_ = nullptr;
  QPushButton* btn_connect_ = nullptr;
  bool loading_ = false;
  bool connectionModified_ = false;
  boost::json::value backup_;
  std::function<std::string()> tester_;
};
