// TWebApiConfigForm: the configuration tool of the running service. It
// shows the service's server list one entry at a time (port, published
// columns, companies or register files, English class names, who may ask)
// and sends each change to the service over its channel; it never writes
// "service.ini" itself. Every answer replaces the tool's list with the
// service's. Main thread.
#pragma once

#include <QPointer>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/service_web_records.h"
#include "store/load_data.h"
#include "ui/base_form.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TAllData;
class TEditBtn;

// What the tool reaches outside its window; every member has the program's default.
struct TConfigToolServices {
  std::function<bool()> serviceRunning;  // "TolvaService" runs or starts
  std::function<bool()> administrator;   // effective user root
  // A channel command and its data; the answer, empty on failure.
  std::function<std::string(const std::string& command, const std::string& data)> send;
  // A question or message: the pressed button (mrYes, mrNo, mrOk).
  std::function<int(const std::string& text, const std::string& caption, const std::vector<int>& buttons)> ask;
  // Picks rows of a table for a select edit: the chosen keys, nothing when cancelled.
  std::function<std::optional<std::vector<std::string>>(LoadData table, const std::vector<std::string>& chosen)> pick;
  // Opens the log file; false when it could not.
  std::function<bool(const std::string& path)> openLog;
  // The window closes by its close button: the store's snapshot is not written.
  std::function<void()> closing;
  std::string logFile;  // the program's "ErrorLog.log"
  std::string version;  // after " Tolva v "
};
// The services of a real start over the store (for the pick rows).
TConfigToolServices DefaultConfigToolServices(TAllData* registry);

// Why the opening checks stopped the tool.
enum class TConfigOpenFailure { None, NotRunning, NotAdministrator, NoStatus, NoConfig };

class TWebApiConfigForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  TWebApiConfigForm(TAllData* registry, TConfigToolServices services, QWidget* parent = nullptr);

  // The opening checks in order; on a failure its message is shown and the
  // window closes. None when the window is ready.
  TConfigOpenFailure FormCreate();

  void ApplyColours() override;

  // Handlers, public for the journeys and tests that click through them.
  void btn_addClick();
  void btn_delClick();
  void btn_startserviceClick(bool start);
  void btn_saveClick();
  void btn_closeClick();
  void btn_logclick();
  void cmb_labelChange();
  // Asks to drop unsaved changes; true when there were some and they were dropped.
  bool CancelNotSaved();

  const TServiceWebRecords& Entries() const { return entries_; }
  const TServiceState& State() const { return state_; }
  bool ConfigModified() const { return configModified_; }
  bool Saving() const { return saving_; }
  QString StatusText(int panel) const;
  QComboBox* ServerCombo() const { return cmb_label_; }
  QLineEdit* PortEdit() const;
  TEditBtn* ColumnsEdit() const { return edt_webcolumns_; }
  TEditBtn* CompanyEdit() const { return edt_webcompany_; }
  TEditBtn* FileEdit() const { return edt_webfile_; }
  QCheckBox* EnClassBox() const { return chck_enclass_; }
  QLineEdit* AccessKeyEdit() const;
  QLineEdit* OriginsEdit() const;
  QLineEdit* NamesEdit() const;
  QLabel* ServerLabel() const { return serverLabel_; }
  QPushButton* SaveButton() const { return btn_save_; }
  QPushButton* StartButton() const { return btn_startservice_; }
  QPushButton* StopButton() const { return btn_stopservice_; }
  QPushButton* AddButton() const { return btn_add_; }
  QPushButton* DeleteButton() const { return btn_del_; }
  QPushButton* CloseButton() const { return btn_close_; }
  QPushButton* LogButton() const { return btn_log_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void BuildControls();
  QWidget* BuildServerBox();
  QWidget* BuildConfigBox();
  QWidget* BuildBottom();
  void WireControls();
  bool LoadServiceState(const std::string& answer);
  void FillServerList(int index);
  void FailAndClose(const std::string& message);
  void SettingtoUI(const std::string& serverId);
  // The change request for the shown entry; empty when it is not in the list.
  enum class TServerChange { Update, Delete };
  std::string UItoSetting(TServerChange change, const std::string& serverId);
  // Sends a change; true when the service answered with its new state.
  bool SendChange(const std::string& request);
  void ShowSaveError();
  void Modified();
  void ShowClean();
  void PickInto(TEditBtn* edit, LoadData table);
  void SetStored(TEditBtn* edit, LoadData table, const std::string& value);
  std::string Stored(TEditBtn* edit) const;
  std::string ShownID() const;
  // The port edit holds a port the service can take; else the message is shown.
  bool PortAccepted();
  std::string Translated(const char* key, const char* fallback) const;

  TAllData* registry_;
  TConfigToolServices services_;
  TServiceState state_;
  TServiceWebRecords entries_;
  int currentIndex_ = -1;
  bool saving_ = false;
  bool configModified_ = false;
  bool loading_ = false;  // the edits are being filled, not edited
  std::string newEntryID_;

  QComboBox* cmb_label_ = nullptr;
  QLabel* serverLabel_ = nullptr;
  TEditBtn* edt_webport_ = nullptr;
  TEditBtn* edt_webcolumns_ = nullptr;
  TEditBtn* edt_webcompany_ = nullptr;
  TEditBtn* edt_webfile_ = nullptr;
  TEditBtn* edt_accesskey_ = nullptr;
  TEditBtn* edt_corsorigins_ = nullptr;
  TEditBtn* edt_servernames_ = nullptr;
  QCheckBox* chck_enclass_ = nullptr;
  QPushButton* btn_add_ = nullptr;
  QPushButton* btn_del_ = nullptr;
  QPushButton* btn_startservice_ = nullptr;
  QPushButton* btn_stopservice_ = nullptr;
  QPushButton* btn_log_ = nullptr;
  QPushButton* btn_save_ = nullptr;
  QPushButton* btn_close_ = nullptr;
  class TFormStatusBar* statusBar_ = nullptr;
  QLabel* panelTop_ = nullptr;
  class TTolvaPanel* serverStrip_ = nullptr;
  class TTolvaPanel* panelBottom_ = nullptr;
};
