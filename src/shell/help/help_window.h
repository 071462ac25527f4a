// The help window itself, made and freed for shell/help/help_opener.h. Main thread.
#pragma once

void ShowHelpWindow(int helpContext);
void CloseHelpWindow();
