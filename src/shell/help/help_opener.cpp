#include "shell/help/help_opener.h"

#include "core/data_module.h"
#include "shell/web_features.h"

bool ProgramHelpAvailable() { return DataModul() != nullptr; }

void ShowProgramHelp(int helpContext) {
  if (!ProgramHelpAvailable()) return;
  ShowProgramHelpWindow(helpContext);
}

void CloseProgramHelp() {
  // A run that never showed the help has no module to ask.
  if (const TWebFeatures* web = LoadedWebFeatures()) web->closeHelp();
}
