#include "shell/help/help_opener.h"

#include <QPointer>

#include "core/data_module.h"
#include "core/data_module_client.h"
#include "shell/help/help_form.h"
#include "store/app_state.h"

namespace {

QPointer<THelpForm>& HelpWindowSlot() {
  static QPointer<THelpForm> form;
  return form;
}

}  // namespace

bool ProgramHelpAvailable() { return DataModul() != nullptr; }

void ShowProgramHelp(int helpContext) {
  TDataModul* dm = DataModul();
  if (!dm) return;
  QPointer<THelpForm>& slot = HelpWindowSlot();
  if (!slot) {
    // Owned by the run, not by the window that asked first.
    TFormPtr<THelpForm> form = MakeForm<THelpForm>(nullptr, dm->Client().ServiceClient(), dm->Registry(),
                                                   dm->State().HelpPath, dm->State().GetLanguage());
    slot = form.release();
  }
  slot->ShowContext(helpContext);
}

THelpForm* ProgramHelpForm() { return HelpWindowSlot().data(); }

void CloseProgramHelp() { delete HelpWindowSlot().data(); }
