#include "shell/help/help_opener.h"

#include "core/data_module.h"
#include "core/data_module_client.h"
#include "shell/help/help_form.h"
#include "store/app_state.h"

namespace {

// Owned by the run, not by the window that asked first; freed at its end.
TFormPtr<THelpForm>& HelpWindowSlot() {
  static TFormPtr<THelpForm> form;
  return form;
}

}  // namespace

bool ProgramHelpAvailable() { return DataModul() != nullptr; }

void ShowProgramHelp(int helpContext) {
  TDataModul* dm = DataModul();
  if (!dm) return;
  TFormPtr<THelpForm>& slot = HelpWindowSlot();
  if (!slot)
    slot = MakeForm<THelpForm>(nullptr, dm->Client().ServiceClient(), dm->Registry(), dm->State().HelpPath,
                               dm->State().GetLanguage());
  slot->ShowContext(helpContext);
}

THelpForm* ProgramHelpForm() { return HelpWindowSlot().get(); }

void CloseProgramHelp() { HelpWindowSlot().reset(); }
