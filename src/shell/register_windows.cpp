#include "shell/register_windows.h"

#include <QAction>
#include <QMenu>

#include "core/data_module.h"
#include "screens/registers/adr_form.h"
#include "screens/registers/ches_form.h"
#include "screens/registers/cmr_form.h"
#include "screens/registers/safety_card_form.h"
#include "screens/products/exp_scenario_form.h"
#include "records/row_fields.h"
#include "shell/file_class.h"
#include "shell/file_grid.h"
#include "shell/metro_class.h"
#include "store/account_routines.h"
#include "store/basic_data.h"
#include "store/result_table.h"
#include "foundation/text_conversion.h"
#include "shell/main_form.h"
#include "shell/module_commands.h"
#include "shell/strip_button.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "ui/control_registry.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

// The window shown modally when it may be; the handle frees it either way.
template <class TWindow>
bool RunRegisterDialog(const TFormPtr<TWindow>& dialog, bool usable) {
  if (usable) RunModal(dialog);
  return usable;
}

// The transport button's entries: key, fallback caption, sub-code.
struct TTransportEntry {
  const char* key;
  const char* fallback;
  int subCode;
};
constexpr TTransportEntry kTransportEntries[] = {{"btn_cmr", "CMR", mcCMR}, {"btn_adrform", "ADR formulář", mcADRForms}};

bool OpenConsignmentNote(TMainForm& form) {
  TDataModul* dm = DataModul();
  if (!dm) return false;
  TFormPtr<TvtCMRForm> dialog = MakeFormTranslated<TvtCMRForm>(false, &form, dm->Client().ServiceClient(), dm->Registry(), dm->State());
  return RunRegisterDialog(dialog, dialog->CanShow());
}

// The safety-card button's entries: key, fallback caption, sub-code, the
// focused product handed over (general cards) or not (category cards).
struct TRiskEntry {
  const char* key;
  const char* fallback;
  int subCode;
  bool flag;
};
constexpr TRiskEntry kRiskEntries[] = {{"btn_safcard", "Bezpečnostní karta", mcSafetyCards, true},
                                       {"btn_khs", "Karta podle KHS", mcSafetyCards, false},
                                       {"btn_expscenar", "Expoziční scénář", mcExpScenario, false}};

// The active data file's grid; null while none is open.
TFileGrid* ActiveFileGrid(TMainForm& form) { return form.Metro() ? form.Metro()->Files().ActiveGrid() : nullptr; }

// Whether a register window has what it shows.
bool RegisterUsable(const TReportForm& window) { return window.CanShow(); }
bool RegisterUsable(const TvtCHESForm& window) { return window.Usable(); }

// A register window over the active file's items, opened on the call's
// product (or all of them) and run modally.
template <class TWindow>
bool OpenItemRegister(TMainForm& form, const TModuleCall& call) {
  TDataModul* dm = DataModul();
  TFileGrid* grid = ActiveFileGrid(form);
  if (!dm || !grid) return false;
  TFormPtr<TWindow> dialog = MakeFormTranslated<TWindow>(false, &form, dm->Client().ServiceClient(), dm->Registry(), dm->State(),
                                                call.rowId, grid->Slots().items);
  return RunRegisterDialog(dialog, RegisterUsable(*dialog));
}

bool OpenSafetyCards(TMainForm& form, const TModuleCall& call) {
  TDataModul* dm = DataModul();
  TFileGrid* grid = ActiveFileGrid(form);
  if (!dm || !grid) return false;
  const bool khs = !call.flag;
  if (khs && !RequireLanguage(dm->Registry(), &form, "khs", dm->State().GetLanguage(), TReport::Show)) return false;
  TBasicData* files = dm->Registry().GetObject(ldFiles);
  const std::int64_t company = files ? RowIntegerField(*files, grid->FileID(), "company").value_or(0) : 0;
  TFormPtr<TvtSafetyCardForm> dialog =
      MakeFormTranslated<TvtSafetyCardForm>(false, &form, dm->Client().ServiceClient(), dm->Registry(), dm->State(), khs,
                                  khs ? -1 : call.rowId, grid->Slots().items, grid->Slots().list, company);
  if (dialog->CanShow()) dialog->StartAtWorkplace(grid->CurrentAou());
  return RunRegisterDialog(dialog, dialog->CanShow());
}

// A module's entry of a drop-down menu, captioned by its translation row
// (fallback without one) and opening the module; disabled, saying why, while
// its window is not built. The entry's control data.
TControlData* AddModuleEntry(TMainForm& form, QMenu* menu, const char* key, const std::string& text,
                             const char* fallback, int subCode) {
  QAction* item = menu->addAction(QString::fromUtf8(text.empty() ? fallback : text.c_str()));
  item->setObjectName(QLatin1String(key));
  TControlData* entry = AllControls().GetObject(item);
  entry->SetLookup(ldtable0, caModule, subCode, -1);
  if (form.ModuleBuilt(subCode)) {
    QObject::connect(item, &QAction::triggered, &form, [&form, item] { form.CentralMenuClick(item); });
  } else {
    item->setEnabled(false);
    item->setToolTip(NotAvailableYetText());
  }
  return entry;
}

}  // namespace

void FillRiskMenu(TMainForm& form, QMenu* menu) {
  menu->clear();
  for (const TRiskEntry& e : kRiskEntries)
    AddModuleEntry(form, menu, e.key, TranslatedText(UiTables(), e.key), e.fallback, e.subCode)->Flag = e.flag;
  menu->setToolTipsVisible(true);
}

void FillTransportMenu(TMainForm& form, QMenu* menu) {
  menu->clear();
  for (const TTransportEntry& e : kTransportEntries) {
    // The note's entry is captioned "CMR" whatever the button's own text says.
    const std::string text = e.subCode == mcCMR ? std::string() : TranslatedText(UiTables(), e.key);
    AddModuleEntry(form, menu, e.key, text, e.fallback, e.subCode);
  }
  menu->setToolTipsVisible(true);
}

void InstallRegisterWindows(TMainForm& form) {
  form.SetModuleOpener(mcCMR, [&form](const TModuleCall&) { return OpenConsignmentNote(form); });
  if (auto* transport = form.findChild<TStripButton*>(QStringLiteral("btn_cmr"))) {
    auto* menu = new QMenu(transport);
    menu->setObjectName(QStringLiteral("menu_cmr"));
    QObject::connect(menu, &QMenu::aboutToShow, &form, [&form, menu] { FillTransportMenu(form, menu); });
    transport->setDropDownButton(true);
    transport->setDropDownMenu(menu);
  }
  form.SetModuleOpener(mcADRForms,
                       [&form](const TModuleCall& call) { return OpenItemRegister<TvtADRForm>(form, call); });
  form.SetModuleOpener(mcCHES,
                       [&form](const TModuleCall& call) { return OpenItemRegister<TvtCHESForm>(form, call); });
  form.SetModuleOpener(mcSafetyCards, [&form](const TModuleCall& call) { return OpenSafetyCards(form, call); });
  form.SetModuleOpener(mcExpScenario,
                       [&form](const TModuleCall& call) { return OpenItemRegister<TvtExpScenarioForm>(form, call); });
  if (auto* risk = form.findChild<TStripButton*>(QStringLiteral("btn_risk"))) {
    auto* menu = new QMenu(risk);
    menu->setObjectName(QStringLiteral("menu_risk"));
    QObject::connect(menu, &QMenu::aboutToShow, &form, [&form, menu] { FillRiskMenu(form, menu); });
    risk->setDropDownButton(true);
    risk->setDropDownMenu(menu);
  }
}
