// The help window's slot, on the web windows' side of the program.
#include "shell/help/help_window.h"

#include "core/data_module.h"
#include "core/data_module_client.h"
#include "shell/help/help_form.h"
#include "shell/help/help_opener.h"
#include "store/app_state.h"
#include "ui/form_ptr.h"

namespace {

// Owned by the run, not by the window that asked first; freed at its end.
TFormPtr<THelpForm>& HelpWindowSlot() {
  static TFormPtr<THelpForm> form;
  return form;
}

}  // namespace

void ShowHelpWindow(int helpContext) {
  TDataModul* dm = DataModul();
  if (!dm) return;
  TFormPtr<THelpForm>& slot = HelpWindowSlot();
  if (!slot)
    slot = MakeForm<THelpForm>(nullptr, dm->Client().ServiceClient(), dm->Registry(), dm->State().HelpPath,
                               dm->State().GetLanguage());
  slot->ShowContext(helpContext);
}

THelpForm* ProgramHelpForm() { return HelpWindowSlot().get(); }

void CloseHelpWindow() { HelpWindowSlot().reset(); }
