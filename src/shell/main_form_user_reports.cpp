// Opening the user report designer and the label composer from the side bar.
#include "shell/main_form_user_reports.h"

#include <QMenu>

#include "core/data_module.h"
#include "foundation/tolva_exception.h"
#include "reports/exporter.h"
#include "reports/label_form.h"
#include "reports/user_report_form.h"
#include "shell/file_class.h"
#include "shell/file_grid.h"
#include "shell/main_form.h"
#include "shell/metro_class.h"
#include "shell/module_commands.h"
#include "shell/strip_button.h"
#include "store/all_data.h"
#include "ui/control_registry.h"
#include "ui/translation_rows.h"
#include "ui/ui_context.h"

namespace {

// An empty translation counts as missing and gives way to the fallback, so an entry is not left
// blank for lack of a translated row.
QString UserReportMenuText(const char* key, const char* fallback) {
  const std::string text = TranslatedText(UiTables(), key);
  return QString::fromStdString(text.empty() ? std::string(fallback) : text);
}

// Takes a snapshot of the active file for the dialog. Without a page or an active tab the defaults
// stay, and callers test activeItems against ldNone to learn whether a file is open.
TUserReportFiles UserReportFilesOf(TMainForm& form) {
  TUserReportFiles files;
  TMetroClass* metro = form.Metro();
  if (!metro) return files;
  files.openCount = metro->Files().OpenCount();
  if (TFileGrid* grid = metro->Files().ActiveGrid()) {
    files.activeItems = grid->Slots().items;
    files.activeList = grid->Slots().list;
    files.activeName = grid->FileName().toStdString();
    files.activeView = grid->CurrentView();
  }
  return files;
}

// A definition's dialog: new (-1) or saved, to edit or to run.
bool OpenUserReportDialog(TMainForm& form, std::int64_t id, bool edit) {
  TDataModul* dm = DataModul();
  if (!dm) return false;
  const TUserReportFiles files = UserReportFilesOf(form);
  // Only running a definition needs a file; designing or editing works without one.
  if (!edit && files.activeItems == ldNone) {
    ETolvaException(TError::Err_open_File_needed).ShowError();
    return false;
  }
  TFormPtr<TReportUserForm> dialog =
      MakeFormTranslated<TReportUserForm>(false, &form, dm->Client().ServiceClient(), dm->Registry(), dm->State(), id, edit, files);
  // The dialog is dropped unshown unless it may show, holds the very definition asked for (-1 for
  // a new one) and is ready.
  if (!dialog->CanShow() || dialog->DefinitionID() != id || !dialog->Ready()) return false;
  RunModal(dialog, &form);
  return true;
}

void FillUserReportMenu(TMainForm& form, QMenu* menu) {
  menu->clear();
  TDataModul* dm = DataModul();
  QAction* design = menu->addAction(UserReportMenuText("btn_edtreport0", "Nový vlastní report"));
  design->setObjectName(QStringLiteral("btn_edtreport0"));
  QObject::connect(design, &QAction::triggered, &form, [&form] { OpenUserReportDialog(form, -1, true); });
  // The design entry is already in the menu here; without the data module OpenUserReportDialog
  // simply returns false.
  if (!dm) return;
  const auto saved = SavedUserReports(dm->Registry());
  if (saved.empty()) return;
  menu->addSeparator();
  const bool fileOpen = UserReportFilesOf(form).activeItems != ldNone;
  for (const auto& [id, name] : saved) {
    QAction* run = menu->addAction(QString::fromStdString(name));
    run->setObjectName(QStringLiteral("repuser_%1").arg(id));
    // The ID travels through the registry: for a saved report 42, menuPopupClick reads 42 back as
    // entry->ID, puts it into call.rowId, and the mcUserReport opener runs definition 42.
    AllControls().GetObject(run)->SetLookup(ldReport, caModule, mcUserReport, id);
    if (!fileOpen) {
      run->setEnabled(false);
      run->setToolTip(UserReportMenuText("repneedsfile", "Nejprve otevřete datový soubor."));
    } else {
      QObject::connect(run, &QAction::triggered, &form, [&form, run] { form.menuPopupClick(run); });
    }
  }
  QMenu* edit = menu->addMenu(UserReportMenuText("btn_edtreport", "Upravit"));
  edit->setObjectName(QStringLiteral("menu_edtreport"));
  for (const auto& [id, name] : saved) {
    QAction* item = edit->addAction(QString::fromStdString(name));
    item->setObjectName(QStringLiteral("edtreport_%1").arg(id));
    // A plain copy for the lambda, which outlives both the loop and the saved list; a structured
    // binding itself cannot be captured before C++20.
    const std::int64_t definition = id;
    QObject::connect(item, &QAction::triggered, &form,
                     [&form, definition] { OpenUserReportDialog(form, definition, true); });
  }
  // QMenu hides the tool tips of its actions by default, and the disabled reports explain
  // themselves only there.
  menu->setToolTipsVisible(true);
}

}  // namespace

// Both openers hold form by reference, which works because they are stored in the form's own
// moduleOpeners_.
void RegisterUserReportOpeners(TMainForm& form) {
  form.SetModuleOpener(mcUserReport, [&form](const TModuleCall& call) {
    // A saved definition runs; the central menu's entry designs a new one.
    return call.rowId > 0 ? OpenUserReportDialog(form, call.rowId, false) : OpenUserReportDialog(form, -1, true);
  });
  form.SetModuleOpener(mcLabel, [&form](const TModuleCall& call) {
    TDataModul* dm = DataModul();
    if (!dm) return false;
    return OpenLabelComposer(&form, dm->Client().ServiceClient(), dm->Registry(), dm->State(), call.rowId, call.table);
  });
  if (auto* button = form.findChild<TStripButton*>(QStringLiteral("btn_repuser"))) {
    // A second call sets the openers anew but must not add another menu and another aboutToShow
    // connection.
    if (button->dropDownMenu()) return;
    auto* menu = new QMenu(button);
    menu->setObjectName(QStringLiteral("menu_repuser"));
    // Filled at each opening, so newly saved reports and a file opened or closed since then show
    // up.
    QObject::connect(menu, &QMenu::aboutToShow, &form, [&form, menu] { FillUserReportMenu(form, menu); });
    button->setDropDownButton(true);
    button->setDropDownMenu(menu);
  }
}
