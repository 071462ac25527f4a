// The program's one help window: made on the first help request, kept (hidden
// when closed) and shown again at the next request's context. The window
// comes from the web windows' module (shell/web_features.h). Main thread.
#pragma once

class THelpForm;

// True when the program can show help (a data module exists).
bool ProgramHelpAvailable();
// Shows the help at a help context (0: as it is); makes the window first.
void ShowProgramHelp(int helpContext);
// The window when made, else null (shell/help/help_window.cpp: only where the web windows are linked).
THelpForm* ProgramHelpForm();
// Frees the window (at the end of the run).
void CloseProgramHelp();
