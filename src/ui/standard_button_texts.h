// Qt's standard Cancel button (the print dialog's, a button box's) in the
// program's own words where Qt's translation of the language leaves it in
// English. Main thread.
#pragma once

// Installs, once, a translation that answers only Qt's standard Cancel, with
// the Cancel of the program's own dialogs. Qt's own translations installed
// after it are searched first, so it only fills what those leave out.
void UseStandardButtonTexts();
