// TMainForm: what the home tiles and the side bar start, and the controls
// that stay disabled until their windows exist.
#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QScopeGuard>

#include "core/data_module.h"
#include "foundation/log.h"
#include "foundation/text_conversion.h"
#include "foundation/tolva_exception.h"
#include "shell/file_exchange_menu.h"
#include "shell/file_class.h"
#include "shell/main_form.h"
#include "shell/metro_class.h"
#include "store/account_routines.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "store/user_rights.h"
#include "ui/control_registry.h"
#include "ui/controls/glow_button.h"
#include "ui/controls/metro_tile.h"
#include "ui/theme/picture_store.h"
#include "ui/lists/edit_form_pool.h"
#include "ui/lists/edit_list_window.h"
#include "ui/lists/list_fixed_filter.h"
#include "ui/translation_rows.h"
#include "ui/small_helpers.h"
#include "records/file_grid_rows.h"
#include "records/recent_files.h"
#include "reports/report_accident_form.h"
#include "reports/report_all_files_form.h"
#include "reports/report_amount_form.h"
#include "reports/report_compare_form.h"
#include "reports/data_check_form.h"
#include "reports/report_list_form.h"
#include "reports/report_lzv_form.h"
#include "reports/report_eco_form.h"
#include "shell/module_commands.h"
#include "ui/ui_context.h"

namespace {

// The list each home tile opens, with the options of its list window.
struct TTileList {
  // The tile's object name: TileListOf compares it with the clicked tile's name and
  // ApplyCommandStates finds the widget by it, so a renamed tile must be renamed here too.
  const char* tile;
  LoadData table;
  TEditListOptions options;
};
// Every tile's list edits in its strip, keeps a history and adds, deletes and edits rows.
constexpr TEditListOptions kTileListBase = eoEditStrip | eoHistory | eoOnlyAdd | eoOnlyDelete | eoOnlyEdit;
// Read by OpenTileList to open a list and by ApplyCommandStates to enable the tile. A tile without
// a row here opens no list through OpenTileList, and ApplyCommandStates leaves its state alone.
constexpr TTileList kTileLists[] = {
    {"mtr_legislativa", ldLegislativa, kTileListBase | eoClearFixedFilter},
    {"mtr_msdsmain", ldMSDS, kTileListBase | eoFilter | eoClearFixedFilter | eoShowFile},
    {"mtr_doctemplate", ldDocTemplate, kTileListBase | eoClearFixedFilter | eoShowFile},
    {"mtr_eccs", ldEccs, kTileListBase | eoFilter | eoClearFixedFilter},
};

// The side bar's buttons that start one module: name, sub-code.
struct TModuleButton {
  const char* name;
  // Decides the button's state through ModuleBuilt; a sub-code that is also a fixed report needs
  // the data service as well.
  int subCode;
};
constexpr TModuleButton kModuleButtons[] = {{"btn_ches", mcCHES}, {"btn_label", mcLabel}, {"btn_svhc", mcListReport},
                                            {"btn_repacc", mcAccident}};
// The drop-down buttons and the sub-codes of their fixed entries.
struct TModuleMenuButton {
  const char* name;
  // An entry with fewer than seven codes needs the -1, because the language fills the remaining
  // places with zero and zero is a sub-code too. An entry that uses all seven places has no room
  // for the mark and ends with the array.
  int subCodes[7];  // -1 ends the list
};
constexpr TModuleMenuButton kModuleMenuButtons[] = {
    {"btn_risk", {mcSafetyCards, mcExpScenario, -1}},
    {"btn_cmr", {mcCMR, mcADRForms, -1}},
    {"btn_repuser", {mcUserReport, -1}},
    {"btn_reportother", {mcAmount, mcListReport, mcCompare, mcAllFiles, mcInspect, mcLZV, mcEco}}};

// The entries of the other reports' menu: key, table of the registration, sub-code.
struct TOtherReport {
  const char* key;
  // ldtable0 marks a report on the open data file: FillOtherReportsMenu then keeps the entry
  // disabled until a file is open.
  LoadData table;
  int subCode;
};
constexpr TOtherReport kOtherReports[] = {
    {"btn_repamount", ldtable0, mcAmount},  {"btn_replist", ldReport, mcListReport},
    {"btn_repcomp", ldReport, mcCompare},   {"btn_reportallfiles", ldReport, mcAllFiles},
    {"btn_repinspection", ldReport, mcInspect}, {"btn_replzv", ldReport, mcLZV},
    {"btn_repeco", ldReport, mcEco}};

// Decoded with fromUtf8 in NotAvailableYetText, so the source has to stay in UTF-8.
constexpr const char* kNotYetFallback = "Tato část programu zatím není k dispozici.";

// The result points into the constant table, so it stays valid and nobody frees it; an unknown
// name gives null.
const TTileList* TileListOf(const QString& tileName) {
  for (const TTileList& entry : kTileLists)
    if (tileName == QLatin1String(entry.tile)) return &entry;
  return nullptr;
}

// A table can be listed once its column definitions are in the store.
TBasicData* ListableTable(LoadData ld) {
  TDataModul* dm = DataModul();
  TBasicData* table = dm ? dm->Registry().GetObject(ld) : nullptr;
  // A table made before its definitions arrived reads them now.
  if (table && table->ColumnsInfo().empty()) table->RefreshColumnsInfo();
  // Null covers three cases alike: no data module, no such table, or a table still without columns
  // after the refresh.
  return table && !table->ColumnsInfo().empty() ? table : nullptr;
}

// Without the data service nobody can log in: the saved data is then read
// without a login (changing it waits for one).
bool ReadsWithoutLogin(const TDataModul& dm) { return !dm.State().User.Active && !dm.Connected(); }

}  // namespace

QString NotAvailableYetText() {
  const std::string text = TranslatedText(UiTables(), "notavailableyet");
  return text.empty() ? QString::fromUtf8(kNotYetFallback) : QString::fromStdString(text);
}

// Only switches off. ApplyCommandStates is the counterpart that enables a control again and clears
// this hint.
void TMainForm::DisableUnbuilt(QWidget* control) {
  control->setEnabled(false);
  control->setToolTip(NotAvailableYetText());
}

// Can run repeatedly, since each pass sets the state both ways from what is available now.
// Controls that findChild does not find are skipped, so it also works while a page lacks some of
// them.
void TMainForm::ApplyCommandStates() {
  TDataModul* dm = DataModul();
  // Reports need the data service.
  const bool service = dm && dm->Client().ServiceClient() != nullptr;
  // Clears the hint along with enabling; otherwise a control that became available would go on
  // saying that it is not.
  auto apply = [this](QWidget* button, bool built) {
    if (built) {
      button->setEnabled(true);
      button->setToolTip({});
    } else {
      DisableUnbuilt(button);
    }
  };
  for (const TModuleButton& entry : kModuleButtons)
    if (auto* button = findChild<QWidget*>(QLatin1String(entry.name)))
      apply(button, ModuleBuilt(entry.subCode) && (!FixedReportBuilt(entry.subCode) || service));
  for (const TModuleMenuButton& entry : kModuleMenuButtons)
    if (auto* button = findChild<QWidget*>(QLatin1String(entry.name))) {
      bool any = false;
      for (int subCode : entry.subCodes) {
        // Without this stop the zero filling would be tested as a real sub-code. For btn_risk the
        // loop looks at mcSafetyCards and mcExpScenario, meets -1 and leaves the four zeros
        // unread.
        if (subCode < 0) break;  // the list's end; the rest of the array is zero
        any = any || ModuleBuilt(subCode);
      }
      // One built module is enough to keep the drop-down usable, but without the service the whole
      // button is off, whichever modules it holds.
      apply(button, any && service);
    }
  for (const TTileList& entry : kTileLists) {
    auto* tile = findChild<TMetroTile*>(QLatin1String(entry.tile));
    if (!tile) continue;
    // The same test guards OpenTableList, so an enabled tile had its column definitions when this
    // ran. The test may load them on the way.
    apply(tile, ListableTable(entry.table) != nullptr);
  }
}

void TMainForm::FillOtherReportsMenu(QMenu* menu) {
  // The menu is filled anew each time, so the built and file-open states are those of this call
  // and entries do not pile up.
  menu->clear();
  const bool fileOpen = metro_ && metro_->Files().OpenCount() > 0;
  for (const TOtherReport& report : kOtherReports) {
    const std::string text = TranslatedText(UiTables(), report.key);
    // A missing translation shows the key itself, so the entry stays recognisable instead of
    // blank.
    QAction* item = menu->addAction(QString::fromStdString(text.empty() ? std::string(report.key) : text));
    item->setObjectName(QLatin1String(report.key));
    TControlData* entry = AllControls().GetObject(item);
    // Registered before the checks below, so disabled entries have their lookup too;
    // CentralMenuClick gets only the item and relies on this registration to know what to run.
    entry->SetLookup(report.table, caModule, report.subCode, -1);
    if (!ModuleBuilt(report.subCode)) {
      item->setEnabled(false);
      item->setToolTip(NotAvailableYetText());
      // Skips the connection as well, so a disabled entry has no handler at all.
      continue;
    }
    // The amounts are those of the data file worked on.
    if (report.table == ldtable0 && !fileOpen) {
      item->setEnabled(false);
      const std::string hint = TranslatedText(UiTables(), "repneedsfile");
      item->setToolTip(QString::fromStdString(hint.empty() ? std::string("Nejprve otevřete datový soubor.") : hint));
      continue;
    }
    // The window is the context object and the item the sender, so the connection ends with
    // whichever goes first and the captured pointers are not used after that.
    connect(item, &QAction::triggered, this, [this, item] { CentralMenuClick(item); });
  }
  // QMenu does not show the tooltips of its actions by default; without this the reasons on the
  // disabled entries would stay hidden.
  menu->setToolTipsVisible(true);
}

// The entry for callers outside the dispatcher: it refuses while a command runs and then holds the
// busy flag itself. Code that already holds the flag must call RunFixedReport, as this one would
// return false.
bool TMainForm::OpenFixedReport(int subCode, TReportLists lists) {
  if (!DataModul() || commandBusy_) return false;
  const TCommandBusy busy(*this);
  return RunFixedReport(subCode, lists);
}

namespace {

// The fixed report dialog of a sub-code; the accident report for an unknown one.
// The dialogs translate their own controls.
TFormPtr<TReportForm> MakeFixedReport(QWidget* owner, int subCode, TReportLists lists, TServiceClient* client,
                                      TDataModul& dm) {
  TAllData& registry = dm.Registry();
  tState& state = dm.State();
  switch (subCode) {
    case mcAccident: return MakeFormTranslated<TReportAccidentForm>(false, owner, client, registry, state);
    case mcAmount: return MakeFormTranslated<TReportAmountForm>(false, owner, client, registry, state);
    case mcCompare: return MakeFormTranslated<TReportCompareForm>(false, owner, client, registry, state);
    case mcListReport:
      // The list report is the only dialog that uses lists; Regulated becomes true in its last
      // argument and Any becomes false.
      return MakeFormTranslated<TReportListForm>(false, owner, client, registry, state, lists == TReportLists::Regulated);
    case mcAllFiles: return MakeFormTranslated<TReportAllFilesForm>(false, owner, client, registry, state);
    case mcLZV: return MakeFormTranslated<TReportLZVForm>(false, owner, client, registry, state);
    case mcInspect: return MakeFormTranslated<TReportInspectForm>(false, owner, client, registry, state);
    // mcEco has no case of its own and lands here, as would any other sub-code not listed above.
    // RunFixedReport lets only those through that FixedReportBuilt accepts.
    default: return MakeFormTranslated<TReportEcoForm>(false, owner, client, registry, state);
  }
}

}  // namespace

// Sets the flag without looking at its old value, so the caller must check commandBusy_ first.
// Guards must not be nested: the inner one would clear the flag while the outer command still
// runs.
TMainForm::TCommandBusy::TCommandBusy(TMainForm& form) : form_(&form) { form.commandBusy_ = true; }

TMainForm::TCommandBusy::~TCommandBusy() {
  // The QPointer turns null when the window is destroyed during the command's modal loop, and the
  // flag is then left alone.
  if (form_) form_->commandBusy_ = false;
}

bool TMainForm::RunFixedReport(int subCode, TReportLists lists) {
  TDataModul* dm = DataModul();
  if (!dm || !FixedReportBuilt(subCode)) return false;
  // Shown only after its checks; the handle frees it either way.
  TFormPtr<TReportForm> dialog = MakeFixedReport(this, subCode, lists, dm->Client().ServiceClient(), *dm);
  // CanShow may turn the report down after the dialog is made; the caller gets false and the
  // handle frees the dialog unseen.
  if (!dialog->CanShow()) return false;
  RunModal(dialog, this);
  return true;
}

bool TMainForm::OpenTileList(const QString& tileName) {
  // An unknown tile stops at the null entry and gives false before any list is tried.
  const TTileList* entry = TileListOf(tileName);
  return entry && OpenTableList(entry->table, static_cast<std::uint32_t>(entry->options.toInt()));
}

bool TMainForm::OpenTableList(LoadData ld, std::uint32_t options) {
  TDataModul* dm = DataModul();
  if (!dm || commandBusy_) return false;
  // The login right is asked for unless the saved data is being read with no user and no
  // connection. With a connection, a user who is not logged in still goes through HasRight.
  if (!ReadsWithoutLogin(*dm) && !dm->State().HasRight({TUserRight::urLogin}, TReport::Show, this)) return false;
  TBasicData* table = ListableTable(ld);
  if (!table) {
    ETolvaException(TError::Err_connection_server, {"MainForm", "Table: " + std::to_string(ld)}).ShowError();
    return false;
  }
  // Taken only after the checks, so a refused call never touches the flag; it is held until the
  // modal list has closed.
  const TCommandBusy busy(*this);
  return ShowTableList(ld, options);
}

bool TMainForm::ShowTableList(LoadData ld, std::uint32_t options) {
  // Checked again because the dispatcher calls this directly, without going through OpenTableList.
  TBasicData* table = ListableTable(ld);
  if (!table) {
    ETolvaException(TError::Err_connection_server, {"MainForm", "Table: " + std::to_string(ld)}).ShowError();
    return false;
  }
  // Qt keeps override cursors on a stack, so this one needs exactly one restore: in the handler
  // when GetForm fails, otherwise right after the try block and before the modal window appears.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // A user limited to some companies lists only theirs and their data files.
  TListFixedFilter fixed;
  if (TDataModul* dm = DataModul()) fixed = CompanyFixedFilter(dm->State().User, ld);
  // Set on the table before the pool prepares the window, which gets the matching editor flags
  // from the same filter.
  ApplyListFixedFilter(*table, fixed);
  TVTFormList& pool = FormPool();
  IPooledListForm* list = nullptr;
  try {
    list = pool.GetForm(this, table, options, fixed.editorFlags, nullptr);
  } catch (ETolvaException& e) {
    QApplication::restoreOverrideCursor();
    e.LogError();
    e.ShowError();
    return false;
  }
  QApplication::restoreOverrideCursor();
  if (list) {
    QWidget* window = list->PoolWindow();
    list->PoolShowModal();
    // The window belongs to the pool: it is handed back after the modal run, not deleted here.
    pool.Release(window);
  }
  return list != nullptr;
}

void AddListEditEntry(TMainForm* form, QMenu* parent, const QString& name, LoadData table) {
  TDataModul* dm = DataModul();
  // Without the rights for the table nothing is added, not even the separator.
  if (!dm || !RequiredRights(dm->State(), table)) return;
  parent->addSeparator();
  const std::string caption = TranslatedText(UiTables(), "btn_edtmenu");
  QAction* item = parent->addAction(PictureIcon(QStringLiteral("SETUP")),
                                    caption.empty() ? QStringLiteral("Upravit seznam ...") : UTF8ToStr(caption));
  item->setObjectName(name);
  // The two -1 values stand for no sub-code and no row: the entry opens the whole list.
  AllControls().GetObject(item)->SetLookup(table, caList, -1, -1);
  QObject::connect(item, &QAction::triggered, form, [form, item] { form->CentralMenuClick(item); });
}

void TMainForm::FillFileMenu(QMenu* menu) {
  menu->clear();
  TDataModul* dm = DataModul();
  // True also for offline reading without a login, so the files of the saved data can still be
  // listed then.
  const bool loggedIn = dm && (dm->State().User.Active || ReadsWithoutLogin(*dm));
  if (loggedIn) {
    TAllData& tables = dm->Registry();
    std::vector<TNamedRow> companies;
    for (const TNamedRow& company : NamedRows(tables.GetObject(ldCompany), "n"))
      if (UserHasCompany(dm->State().User, company.id)) companies.push_back(company);
    // One company lists its files directly, several get a submenu each.
    for (const TNamedRow& company : companies) {
      // With one company target stays the menu itself and its files sit at the top level. With
      // two, each gets its own submenu and the top level holds no files.
      QMenu* target = menu;
      if (companies.size() > 1) {
        QString caption = UTF8ToStr(company.name);
        // The row's plain name stays as the caption when no separate name and place can be found.
        if (const std::optional<TCompanyName> name = CompanyNameOf(tables, company.id))
          caption = FormatWithParens(UTF8ToStr(name->name), UTF8ToStr(name->place));
        target = menu->addMenu(caption);
        target->setObjectName(QStringLiteral("company_%1").arg(company.id));
      }
      for (const TNamedRow& file : FilesOfCompany(tables, company.id)) {
        QAction* item = target->addAction(UTF8ToStr(file.name));
        item->setObjectName(QStringLiteral("file_%1").arg(file.id));
        const std::int64_t id = file.id;
        if (metro_) {
          item->setCheckable(true);
          item->setChecked(metro_->Files().TabOfFile(id) >= 0);
          // Marks the submenu too, so an open file can be noticed without opening its company's
          // submenu.
          if (item->isChecked() && target != menu) target->menuAction()->setCheckable(true), target->menuAction()->setChecked(true);
        }
        // The row id travels in the registration; menuPopupClick receives only the item and takes
        // the file to open from there.
        AllControls().GetObject(item)->SetLookup(ldtable0, caOpen, -1, id);
        connect(item, &QAction::triggered, this, [this, item] { menuPopupClick(item); });
      }
      if (companies.size() > 1)
        AddListEditEntry(this, target, QStringLiteral("btn_edtmenu%1").arg(target->actions().size()), ldFiles);
    }
    // With several companies the files' edit entry is already in each submenu, so the top level
    // offers the company list. With one company it offers the file list, and with none neither is
    // added.
    if (companies.size() > 1) AddListEditEntry(this, menu, QStringLiteral("btn_edtmenu"), ldCompany);
    else if (companies.size() == 1) AddListEditEntry(this, menu, QStringLiteral("btn_edtmenu"), ldFiles);
    AddFileExchangeItems(menu, metro_ ? metro_->Files().ActiveGrid() : nullptr, this);
  }
  // Reached with an empty menu when nobody is logged in or when nothing above added an entry; the
  // single line added here keeps the drop-down from opening blank.
  if (menu->isEmpty()) {
    // Offline the snapshot holds no customer's files: the menu says why instead of "no file".
    const bool offline = dm && !dm->Connected();
    const std::string none = TranslatedTextOr(UiTables(), offline ? "nofiles_offline" : "nofiles",
                                              offline ? "Soubory registru jsou bez spojení s datovou službou nedostupné"
                                                      : "Žádný soubor");
    QAction* item = menu->addAction(QString::fromStdString(none));
    item->setObjectName(QStringLiteral("nofiles"));
    // The line is information only: it has no registration and no handler, so it must not be
    // clickable.
    item->setEnabled(false);
  }
}
