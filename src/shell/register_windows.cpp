#include "shell/register_windows.h"

#include <QAction>
#include <QMenu>
#include <QPointer>

#include "core/data_module.h"
#include "screens/registers/cmr_form.h"
#include "shell/main_form.h"
#include "shell/module_commands.h"
#include "shell/strip_button.h"
#include "store/all_data.h"
#include "store/app_state.h"
#include "ui/control_registry.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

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
  QPointer<TvtCMRForm> dialog = new TvtCMRForm(&form, dm->Client().ServiceClient(), dm->Registry(), dm->State());
  if (!dialog->CanShow()) {
    delete dialog.data();
    return false;
  }
  dialog->exec();
  delete dialog.data();
  return true;
}

}  // namespace

void FillTransportMenu(TMainForm& form, QMenu* menu) {
  menu->clear();
  for (const TTransportEntry& e : kTransportEntries) {
    // The note's entry is captioned "CMR" whatever the button's own text says.
    const std::string text = e.subCode == mcCMR ? std::string() : TranslatedText(UiTables(), e.key);
    QAction* item = menu->addAction(QString::fromUtf8(text.empty() ? e.fallback : text.c_str()));
    item->setObjectName(QLatin1String(e.key));
    AllControls().GetObject(item)->SetLookup(ldtable0, caModule, e.subCode, -1);
    if (!form.ModuleBuilt(e.subCode)) {
      item->setEnabled(false);
      item->setToolTip(NotAvailableYetText());
      continue;
    }
    QObject::connect(item, &QAction::triggered, &form, [&form, item] { form.CentralMenuClick(item); });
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
}
