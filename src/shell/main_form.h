// TMainForm: the desktop program's main window. A top bar (settings and
// login), the strip of module buttons, the four pages that TMetroClass
// switches and a status bar that follows the update pull. It receives the
// threads' messages (WM_SERVICE_PROGRESS, WM_ROW_UPDATE, WM_DOWNLOAD_PROGRESS), the second start's WM_SECOND_START and the
// forced close WM_FORCE_CLOSE; its close asks first, stores the placement and
// closes the register files. Main thread.
#pragma once

#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/thread_progress.h"
#include "store/load_data.h"
#include "ui/base_form.h"

class QLabel;
class QLineEdit;
class TFileGrid;
class QMenu;
class QProgressBar;
class QTextBrowser;
class QToolButton;
class TControlData;
class TDataModul;
class TMessageWindow;
class TMetroClass;
class TSetupForm;
class TMetroTile;
class TOfficePager;
class TTolvaFocusHelper;
class TTolvaGlowButton;

// What a module window gets from the dispatcher.
// Which lists the list report offers.
enum class TReportLists { Any, Regulated };

struct TModuleCall {
  int subCode = -1;
  LoadData table = ldNone;  // the active file's items for data-file modules
  std::int64_t rowId = -1;
  bool flag = false;
  QString text;             // the caption of what was clicked
};

class TMainForm : public TAdvToolBarFormPatched {
  Q_OBJECT
 public:
  explicit TMainForm(QWidget* parent = nullptr);
  ~TMainForm() override;

  // Makes the window with its base part, the pages and the home page shown.
  static std::unique_ptr<TMainForm> Create();
  // After the main block made the window: the server page or the normal start.
  void AfterCreate();

  void ApplyColours() override;
  void RegisterOpenChanged(bool open) override;

  // The status-bar view of thread progress (WM_SERVICE_PROGRESS).
  void UpdateThreadStatus(const TThreadProgressInfo& info);
  // WM_SECOND_START: brings the window to the front.
  void EnsureRestored();
  // WM_FORCE_CLOSE: closes without asking; skipSnapshot keeps the old snapshot.
  void ForceClose(bool skipSnapshot);
  // The session ends: writes the snapshot now and lets the close pass.
  void SessionEnding();

  void SetFormCaption();
  // Login menu actions; logout without a sender keeps the open files.
  void LoginClick();
  // The logged-in user edits their own record (name, e-mail, password).
  void EditUserClick();
  // The settings hub on the settings page: made the first time it shows.
  void ShowSetupHub();
  void LeaveSetupHub();
  TSetupForm* SetupHub() const { return setupForm_; }
  void LogoutClick(bool fromUser);
  // Switches the data and interface language; the current one does nothing.
  void SwitchLanguage(const QString& code);
  // After a change of definitions (the settings page): the data module
  // refreshes everything, with this window's files, pool and tiles.
  void RefreshAll();
  // The caption help button: the about box on the home page, else the help.
  void MainFormHelpClick(bool fromTile);
  void SettingsClick();

  TWindowHandle Handle() const;
  // The list of the home tile of that name; false when it could not open.
  bool OpenTileList(const QString& tileName);
  // Shows the list window of the table modally (from the program's pool).
  bool OpenTableList(LoadData ld, std::uint32_t options);
  // The same while the dispatcher holds the busy flag.
  bool ShowTableList(LoadData ld, std::uint32_t options);
  // Opens the fixed report dialog of a module sub-code (0 major accidents);
  // false when it may not be shown or is not built.
  // lists: the list report of any list or of a regulated list only.
  bool OpenFixedReport(int subCode, TReportLists lists = TReportLists::Any);
  // The fixed report's dialog itself (the dispatcher holds the busy flag).
  bool RunFixedReport(int subCode, TReportLists lists = TReportLists::Any);
  // The other reports' menu: every report by its sub-code; those not built yet disabled with a hint.
  void FillOtherReportsMenu(QMenu* menu);
  // Tiles whose table has no definitions yet and the side bar's modules are
  // disabled with a hint; run at start and whenever the home page shows.
  void ApplyCommandStates();
  // ---- the dispatcher: every module, report and list the side bar, the
  // tiles and the grid's menu start runs through CentralMenuClick.
  // Registers the side bar's and the tiles' commands.
  void InitControls();
  // Runs the command registered for the sender; a second one while one runs is dropped.
  void CentralMenuClick(QObject* sender);
  bool CommandBusy() const { return commandBusy_; }
  // Waits up to waitMs while the active file is still being filled; false without one.
  bool CheckActiveTableForModule(int waitMs = 5000);
  // The focused row of the active file's grid; -1 without one.
  std::int64_t FocusedRowID() const;
  // A drop-down item: opens its data file (action 1) or runs its user report (5).
  void menuPopupClick(QObject* item);
  // The change history of the active data file.
  void btn_historyClick();
  // The window of a module sub-code; false when it did not open.
  using TModuleOpener = std::function<bool(const TModuleCall&)>;
  void SetModuleOpener(int subCode, TModuleOpener opener);
  bool ModuleBuilt(int subCode) const;
  TMetroClass* Metro() const { return metro_.get(); }
  TOfficePager* Pages() const { return pages_; }
  TTolvaGlowButton* LoginButton() const { return loginButton_; }
  QMenu* LoginPopup() const { return loginPopup_; }
  bool ForcedClose() const { return forcedClose_; }
  TTolvaFocusHelper* FocusHelper() const { return focusHelper_; }
  // The program's keys before any control sees them (Esc by page, Tab on the
  // data page); true when the key was used.
  bool AppKeyDown(int key, Qt::KeyboardModifiers modifiers);
  // The search box's Enter, Up and Down move into the active data-file grid.
  bool SearchKeyDown(int key);
  // The millisecond clock of the Esc repeat guard.
  void SetTickSource(std::function<std::int64_t()> tick) { tick_ = std::move(tick); }
  // Status texts after loading (the three fallbacks without the row).
  const QStringList& StatusTexts() const { return statusTexts_; }
  int StatusPicture() const { return statusPicture_; }
  bool ProgressShown() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Logged out the menu would hold the login item alone: the button itself logs in.
  void FitLoginButtonToUser();
  void BuildTopBar();
  void BuildStrip();
  void BuildPages();
  void BuildStatusBar();
  void HandleMessage(TWindowMessage& message);
  void FirstActivation();
  bool QueryClose();
  void SetStatusPicture(int index);
  void ShowProgressBar(bool on);
  void FillLanguageMenu();
  void FillFileMenu(QMenu* menu);
  void ShowOfflineStart();
  void DisableUnbuilt(QWidget* control);
  void BuildHomePage();
  void BuildSetupPage();
  void BuildDataPage();
  // The data page's search box, view and workplace selectors serve the active grid.
  void WireDataPage(QWidget* data);
  TFileGrid* DataPageGrid() const;
  void WireSearchBox(QLineEdit* search);
  void AddSearchButtons(QLineEdit* search);
  void WireFilterButton(TTolvaGlowButton* button);
  enum class TSelectMenu { Views, Workplaces };
  void WireSelectButton(TTolvaGlowButton* button, TSelectMenu kind);
  bool CentralMenuAllowed(TDataModul& dm, const TControlData& entry);
  std::int64_t FocusedModuleRow(TDataModul& dm, const TModuleCall& call) const;
  bool TakeActiveFileTable(LoadData& table);
  void RunModuleCall(const TModuleCall& call);
  // Marks a command running while it lives; the window may go first while
  // the command's modal window runs.
  class TCommandBusy {
   public:
    explicit TCommandBusy(TMainForm& form);
    ~TCommandBusy();
    TCommandBusy(const TCommandBusy&) = delete;
    TCommandBusy& operator=(const TCommandBusy&) = delete;

   private:
    QPointer<TMainForm> form_;
  };

  std::unique_ptr<TMetroClass> metro_;
  TMessageWindow* messages_ = nullptr;
  TOfficePager* pages_ = nullptr;
  QToolButton* btnsetup_ = nullptr;
  TTolvaGlowButton* loginButton_ = nullptr;
  QMenu* loginPopup_ = nullptr;
  QMenu* lngPopup_ = nullptr;
  QToolButton* languageButton_ = nullptr;
  QProgressBar* progress_ = nullptr;
  TTolvaFocusHelper* focusHelper_ = nullptr;
  QLabel* statusImage_ = nullptr;
  QStringList statusTexts_;
  int statusPicture_ = 0;
  bool firstActivation_ = true;
  bool forcedClose_ = false;
  bool languageSwitching_ = false;
  bool offlineNoticeDue_ = false;  // shown after the window's first paint
  bool commandBusy_ = false;
  bool closing_ = false;
  std::function<std::int64_t()> tick_;
  std::vector<TModuleOpener> moduleOpeners_;
  std::int64_t lastEscapeTick_ = 0;
  TSetupForm* setupForm_ = nullptr;
};

// The main window while it exists.
TMainForm* MainForm();
// The hint of a control whose window does not exist yet.
QString NotAvailableYetText();
// Ends a drop-down menu with a separator and the entry that opens the list of
// table, for a user who may change it.
void AddListEditEntry(TMainForm* form, QMenu* parent, const QString& name, LoadData table);
