// TGenericSetupForm: the program settings page of the settings hub, a pager
// of two pages: the common page (reports folder, grid, marking of changed
// values, label options) and the program page (connection to the data
// service with its test, the local web API, login and error reports, the
// cache and layout resets). Changes are saved, asking first, when the page
// is left. Main thread.
#pragma once

#include <QWidget>
#include <boost/json/value.hpp>
#include <functional>
#include <string>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class TEditBtn;
struct TAppSetting;

class TGenericSetupForm : public QWidget {
  Q_OBJECT
 public:
  explicit TGenericSetupForm(QWidget* parent = nullptr);
  ~TGenericSetupForm() override;

  // Loads the settings into the controls and clears the modified flags.
  void ShowSettingsPage();
  // Saves a change after asking; a connection test's change is undone first.
  void SaveSettings();
  bool IsModified() const { return settingsModified_ || connectionModified_; }
  bool SettingsModified() const { return settingsModified_; }
  bool ConnectionModified() const { return connectionModified_; }
  void ClearModified() { settingsModified_ = connectionModified_ = false; }
  // The open data files must close when the page is left; read and cleared by the hub.
  bool ReloadRequest() const { return reloadRequest_; }
  // Adds to a request already made (an import), never clears it.
  void RequestReload() { reloadRequest_ = true; }
  void ClearReloadRequest() { reloadRequest_ = false; }
  void TranslateCaptions();
  // The connection test: its answer text ({"http","db"}); tests replace it.
  void SetConnectionTester(std::function<std::string()> tester) { tester_ = std::move(tester); }
  const boost::json::value& ConnectionBackup() const { return backup_; }
  QTabWidget* Pager() const { return pager_; }

 private:
  QWidget* BuildCommonPage();
  QWidget* BuildProgramPage();
  // The groups of the two pages, built on page.
  QWidget* BuildReportGroup(QWidget* page);
  QWidget* BuildGridGroup(QWidget* page);
  QWidget* BuildOtherGroup(QWidget* page);
  QWidget* BuildLabelGroup(QWidget* page);
  QWidget* BuildServerGroup(QWidget* page);
  QWidget* BuildCacheGroup(QWidget* page);
  QWidget* BuildWebGroup(QWidget* page);
  QWidget* BuildOtherSettingsGroup(QWidget* page);
  TEditBtn* AddLookupEdit(QWidget* parent, const char* name, const char* fallback, int table);
  void LoadAppSetting(const TAppSetting& setting);
  void StoreAppSetting(TAppSetting& setting) const;
  void SaveAppSetting();
  void SaveConnection();
  void LookupChanged(QObject* sender);
  void PickColourClick();
  void ChooseFolderClick();
  void TestConnectionClick();
  void ClearCacheClick();
  void ResetLayoutsClick();
  void ApplyProxy();
  void MarkSettings();
  void MarkConnection();

  QTabWidget* pager_ = nullptr;
  // Common page.
  TEditBtn* edt_path_ = nullptr;
  QComboBox* cmb_column_ = nullptr;
  QPushButton* btn_colormodified_ = nullptr;
  QComboBox* cmb_sltyp_ = nullptr;
  QSpinBox* spin_horizontal_ = nullptr;
  QSpinBox* spin_vertical_ = nullptr;
  TEditBtn* edt_distributor_ = nullptr;
  TEditBtn* edt_producer_ = nullptr;
  // Program page.
  QLineEdit* edt_url_ = nullptr;
  QSpinBox* edt_spin_ = nullptr;
  QCheckBox* chck_useproxy_ = nullptr;
  QLineEdit* edt_proxy_ = nullptr;
  QLineEdit* edt_proxyport_ = nullptr;
  QLineEdit* edt_proxyuser_ = nullptr;
  QLineEdit* edt_proxypass_ = nullptr;
  QPushButton* btn_connect_ = nullptr;
  QCheckBox* chck_http_ = nullptr;
  QLineEdit* edt_webport_ = nullptr;
  TEditBtn* edt_webcolumns_ = nullptr;
  TEditBtn* edt_webcompany_ = nullptr;
  TEditBtn* edt_webfile_ = nullptr;

  std::int32_t colour_ = 0;
  bool loading_ = false;
  bool settingsModified_ = false;
  bool connectionModified_ = false;
  bool reloadRequest_ = false;
  boost::json::value backup_;
  std::function<std::string()> tester_;
};
