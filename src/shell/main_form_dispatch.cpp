// TMainForm: the one dispatcher of modules, reports and lists. Each control
// carries its command in the control registry (table, action, sub-code,
// identifier, flag); CentralMenuClick reads it, checks the service, rights
// and the active data file, and opens the window.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QWidget>
#include <chrono>

#include "core/data_module.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "platform/event_pump.h"
#include "records/hazard_texts.h"
#include "shell/file_class.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "shell/web_features.h"
#include "shell/main_form_user_reports.h"
#include "shell/metro_class.h"
#include "shell/module_commands.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "ui/control_registry.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/label_panel.h"
#include "ui/dialogs/message_dialogs.h"
#include "ui/modal_window_runs.h"
#include "ui/grid/grid_view.h"
#include "ui/lists/edit_list_window.h"
#include "ui/window_services.h"

namespace {

// The caption of what was clicked, without its accelerator marks.
QString SenderCaption(QObject* sender) {
  if (auto* action = qobject_cast<QAction*>(sender)) return action->text().remove(QLatin1Char('&'));
  if (auto* button = qobject_cast<QAbstractButton*>(sender)) return button->text().remove(QLatin1Char('&'));
  return {};
}

// Both must hold: nobody logged in and no connection. A user still logged in when the connection
// drops goes through the normal service and rights checks.
bool DispatchReadsWithoutLogin(const TDataModul& dm) { return !dm.State().User.Active && !dm.Connected(); }

// The service answers; the services' check tells the user when it does not.
bool DispatchServiceReachable(const TDataModul& dm) { return dm.Connected() || WindowServices().CheckConnection(); }

}  // namespace

// Writes each command of the table below into the registry entry of the control with that object
// name, then fills the openers that RunModuleCall looks up by sub-code. The vector only grows and
// taken slots are kept, so an opener set earlier through SetModuleOpener survives the loop over
// the fixed reports.
void TMainForm::InitControls() {
  struct TRegistration {
    const char* name;
    LoadData table;
    std::uint8_t action;
    int subCode;
    bool flag;
  };
  // ldtable0 stands for no fixed table here: when the call needs the active file,
  // TakeActiveFileTable replaces it with that file's items, and other tables with its list.
  // Sub-code -1 marks a command that is no module.
  static constexpr TRegistration kRegistrations[] = {
      {"btn_filemain", ldCompany, caOpen, -1, false},   {"btn_ches", ldtable0, caModule, mcCHES, false},
      {"btn_repacc", ldReport, caModule, mcAccident, false}, {"btn_label", ldtable0, caModule, mcLabel, false},
      {"btn_svhc", ldSVHC, caModule, mcListReport, true}, {"btn_repuser", ldReport, caOpen, -1, false},
      {"btn_risk", ldCard, caOpen, -1, false},          {"btn_cmr", ldAdr, caOpen, -1, false},
      {"btn_reportother", ldReportSpec, caOpen, -1, false}, {"btn_view", ldView, caSelect, -1, false},
      {"btn_aou", ldaou0, caSelect, -1, false},         {"mtr_doctemplate", ldDocTemplate, caList, -1, false},
      {"mtr_legislativa", ldLegislativa, caList, -1, false}, {"mtr_msdsmain", ldMSDS, caList, -1, false},
      {"mtr_eccs", ldEccs, caList, -1, false},
  };
  for (const TRegistration& r : kRegistrations) {
    QObject* control = findChild<QObject*>(QLatin1String(r.name));
    // A form without this control just leaves that command unregistered.
    if (!control) continue;
    TControlData* entry = AllControls().GetObject(control);
    entry->SetLookup(r.table, r.action, r.subCode, -1);
    entry->Flag = r.flag;
  }
  if (moduleOpeners_.size() < static_cast<std::size_t>(kModuleCommandCount)) moduleOpeners_.resize(kModuleCommandCount);
  // The fixed reports built so far; the other sub-codes stay disabled with a hint.
  for (int subCode = 0; subCode < kModuleCommandCount; ++subCode)
    if (FixedReportBuilt(subCode) && !moduleOpeners_[static_cast<std::size_t>(subCode)])
      moduleOpeners_[static_cast<std::size_t>(subCode)] = [this, subCode](const TModuleCall& call) {
        // The flag comes from the control's entry: btn_svhc registers true, so a fixed report
        // behind it asks for Regulated lists, while btn_repacc with false asks for Any.
        return RunFixedReport(subCode, call.flag ? TReportLists::Regulated : TReportLists::Any);
      };
  // The user reports (with the drop-down of saved ones) and the label composer.
  RegisterUserReportOpeners(*this);
}

// Replaces whatever opener the sub-code had; a code below 0 or from kModuleCommandCount up is
// ignored. The vector is sized here as well, so openers may be set before InitControls has run.
void TMainForm::SetModuleOpener(int subCode, TModuleOpener opener) {
  if (subCode < 0 || subCode >= kModuleCommandCount) return;
  if (moduleOpeners_.size() < static_cast<std::size_t>(kModuleCommandCount)) moduleOpeners_.resize(kModuleCommandCount);
  moduleOpeners_[static_cast<std::size_t>(subCode)] = std::move(opener);
}

// The bounds test comes before the index, so -1, a code past the end and a vector not yet sized
// count as not built. The dispatcher relies on this before it indexes moduleOpeners_.
bool TMainForm::ModuleBuilt(int subCode) const {
  return subCode >= 0 && subCode < static_cast<int>(moduleOpeners_.size()) &&
         static_cast<bool>(moduleOpeners_[static_cast<std::size_t>(subCode)]);
}

// Gives -1 when there is no active tab or its grid has no binder; FocusedModuleRow treats such an
// id as no product.
std::int64_t TMainForm::FocusedRowID() const {
  TFileGrid* grid = metro_ ? metro_->Files().ActiveGrid() : nullptr;
  return grid && grid->Binder() ? grid->FocusedRowID() : -1;
}

// True means that the grid active at the start still exists, not that it is full: once waitMs has
// passed the answer is true even while filling goes on. False means no tab, or a grid destroyed
// during the wait.
bool TMainForm::CheckActiveTableForModule(int waitMs) {
  TFileGrid* grid = metro_ ? metro_->Files().ActiveGrid() : nullptr;
  if (!grid) return false;
  // Events handled during the wait can destroy the grid, so from the first pump on it is reached
  // through guard alone.
  QPointer<TFileGrid> guard(grid);
  if (!grid->Filling()) return true;
  if (grid->Tree()) grid->Tree()->setCursor(Qt::WaitCursor);
  const auto start = std::chrono::steady_clock::now();
  // The module opens anyway after the wait; it sees what has been filled.
  while (guard && guard->Filling() &&
         std::chrono::steady_clock::now() - start < std::chrono::milliseconds(waitMs))
    PumpEvents(20);
  if (guard && guard->Tree()) guard->Tree()->unsetCursor();
  return guard != nullptr;
}

// Turns the sender's registry entry into a TModuleCall and passes it on by kind: modules to
// RunModuleCall, lists to ShowTableList, the legislation list to its own window.
void TMainForm::CentralMenuClick(QObject* sender) {
  TDataModul* dm = DataModul();
  if (!dm || !sender) return;
  const TControlData* entry = AllControls().GetObject(sender);
  if (!CentralMenuAllowed(*dm, *entry)) return;
  // A command can pump events or run a modal window, so another click may arrive before the first
  // has returned. It is dropped, not queued.
  if (commandBusy_) return;
  const TCommandBusy busy(*this);
  // One override cursor is pushed here and one popped by the scope guard, so whatever changes the
  // cursor in between must leave the stack at the same depth.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The window may go while a module's window runs.
  const auto cleanUp = qScopeGuard([self = QPointer<TMainForm>(this)] {
    // The window is reached only through the QPointer; the cursor belongs to the application and
    // is restored even when the window is gone.
    if (TFileGrid* grid = self && self->metro_ ? self->metro_->Files().ActiveGrid() : nullptr)
      if (grid->Tree()) {
        grid->Tree()->setFocus();
        grid->Tree()->viewport()->update();
      }
    QApplication::restoreOverrideCursor();
  });
  TModuleCall call;
  call.table = entry->LookupTable;
  call.subCode = entry->Index;
  call.flag = entry->Flag;
  call.text = SenderCaption(sender);
  if (call.table == ldNone) return;
  // Read before TakeActiveFileTable, which may pump events while the grid fills, so the row is the
  // one focused before that wait.
  if (entry->Kind == caModule) call.rowId = FocusedModuleRow(*dm, call);
  if (NeedsActiveFile(call.table) && !TakeActiveFileTable(call.table)) return;
  // Pop and push together swap the wait cursor for an arrow before a window opens, and the guard's
  // single restore still fits.
  QApplication::restoreOverrideCursor();
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  if (entry->Kind == caModule) {
    RunModuleCall(call);
  } else if (entry->Kind == caList && call.table == ldLegislativa) {
    OpenLegislationRegisterWindow(this);
  } else if (entry->Kind == caList) {
    ShowTableList(call.table, ListOptionWord(call.table));
  }
}

// Lists of the saved data stay readable without the service (no login possible then).
bool TMainForm::CentralMenuAllowed(TDataModul& dm, const TControlData& entry) {
  // A module needs the service and a login in every case; other commands skip both checks when
  // nobody is logged in and there is no connection. So offline mtr_msdsmain, a list, goes straight
  // to the company table test, while btn_label, a module, must first pass the connection check.
  if (entry.Kind == caModule || !DispatchReadsWithoutLogin(dm)) {
    if (!DispatchServiceReachable(dm)) return false;
    if (!dm.State().HasRight({TUserRight::urLogin}, TReport::Show, this)) return false;
  }
  // Needed online and offline alike: without the company table no command opens.
  if (dm.Registry().GetObject(ldCompany)) return true;
  ETolvaException e(TError::Err_connection_server, {"MainForm.CentralMenuClick", "company table"});
  e.LogError();
  e.ShowError();
  return false;
}

// The row a module starts on: the focused product of the active file.
std::int64_t TMainForm::FocusedModuleRow(TDataModul& dm, const TModuleCall& call) const {
  TFocusedItem focused;
  focused.id = FocusedRowID();
  TFileGrid* grid = metro_ ? metro_->Files().ActiveGrid() : nullptr;
  // The transport and CHES look-ups need a real row; without one the defaults of TFocusedItem go
  // to ModuleRowID.
  if (focused.id > 0 && grid) {
    focused.hasTransport = HasADRTransport(dm.Registry(), grid->Slots().items, focused.id);
    focused.hasChes = HasCHESStatement(dm.Registry(), grid->Slots().items, focused.id);
  }
  return ModuleRowID(call.subCode, call.flag, focused);
}

// The active file's items or list for a call on them; false, told, without a file.
bool TMainForm::TakeActiveFileTable(LoadData& table) {
  if (!CheckActiveTableForModule()) {
    // The message box gets an arrow instead of the wait cursor; the stack keeps its depth for the
    // scope guard in CentralMenuClick.
    QApplication::restoreOverrideCursor();
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    ETolvaException(TError::Err_open_File_needed).ShowError();
    return false;
  }
  TFileGrid* grid = metro_->Files().ActiveGrid();
  table = table == ldtable0 ? grid->Slots().items : grid->Slots().list;
  return true;
}

void TMainForm::RunModuleCall(const TModuleCall& call) {
  // A module without an opener is logged and the user sees no message; the test also makes the
  // index below valid.
  if (!ModuleBuilt(call.subCode)) {
    TTolvaLog::Write(TLogLevel::Warning, "MainForm.CentralMenuClick", "module " + std::to_string(call.subCode) + " is not built");
    return;
  }
  try {
    moduleOpeners_[static_cast<std::size_t>(call.subCode)](call);
  } catch (ETolvaException& e) {
    e.LogError();
    e.ShowError();
  }
}

// Serves menu items whose registry entry carries an ID: caOpen with ldtable0 opens the data file
// of that ID, caModule runs the saved user report of that ID. The sub-code of the entry is not
// read, since mcUserReport is fixed below.
void TMainForm::menuPopupClick(QObject* item) {
  TDataModul* dm = DataModul();
  if (!dm || !item || commandBusy_) return;
  if (!DispatchReadsWithoutLogin(*dm)) {
    if (!DispatchServiceReachable(*dm)) return;
    if (!dm->State().HasRight({TUserRight::urLogin}, TReport::Show, this)) return;
  }
  const TControlData* entry = AllControls().GetObject(item);
  const TCommandBusy busy(*this);
  if (entry->Kind == caOpen && entry->LookupTable == ldtable0 && metro_) {
    // A file that has its tab only comes forward.
    metro_->Files().OpenDataFile(entry->ID);
  } else if (entry->Kind == caModule) {
    if (!metro_ || !metro_->Files().ActiveGrid()) {
      ETolvaException(TError::Err_open_File_needed).ShowError();
      return;
    }
    if (!ModuleBuilt(mcUserReport)) return;
    TModuleCall call;
    call.subCode = mcUserReport;
    call.rowId = entry->ID;
    call.table = ldReport;
    moduleOpeners_[mcUserReport](call);
  }
}

void TMainForm::btn_historyClick() {
  TDataModul* dm = DataModul();
  if (!dm || commandBusy_) return;
  if (!dm->State().HasRight({TUserRight::urLogin}, TReport::Show, this)) return;
  TFileGrid* grid = metro_ ? metro_->Files().ActiveGrid() : nullptr;
  if (!grid || !grid->Items()) return;
  const TCommandBusy busy(*this);
  // Stays false when LoadHistory throws an ETolvaException, so no window opens on a log that was
  // not loaded.
  bool loaded = false;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  try {
    // The history of the customer's own rows of the file.
    loaded = grid->Items()->LoadHistory(-1, grid->Items()->GetSchema(1), THistoryLog::Replace, TNoHistory::Fails);
  } catch (ETolvaException& e) {
    e.ShowError();
  }
  // Restored before the history window opens, after success and after a caught error alike.
  QApplication::restoreOverrideCursor();
  TBasicData* log = dm->Registry().GetObject(ldChangeLog);
  if (!loaded || !log) return;
  TFormPtr<TvtEditForm> history = MakeForm<TvtEditForm>(this, log, nullptr, 0, 0);
  history->setObjectName(QStringLiteral("FileHistory"));
  history->setWindowFlag(Qt::Window);
  if (!grid->FileName().isEmpty())
    if (auto* top = history->findChild<TLabelPanel*>(QStringLiteral("PanelTop"))) top->setText(grid->FileName());
  RunModal(history, this);
}
