// What every window reads from the running program: the table registry (for
// translations and pictures), the current theme, the interface font, the
// user's marking of edited values. Set by the data
// module at start; tests set their own. Main thread only.
#pragma once

#include <QFont>

#include "ui/theme/tolva_colors.h"

class QApplication;
class QWidget;
class TAllData;

// Before the application object exists: high-DPI scaling without rounding.
void PrepareUiApplication();
// After it exists: the Fusion style, the desktop's font, the program's
// pictures and the built-in theme.
void SetupUiApplication(QApplication& app);

// The registry the windows read; null while there is none.
TAllData* UiTables();
void SetUiTables(TAllData* tables);

// The interface font: the desktop's general font.
QFont UiFont();
// True when the screen runs at 96 dots per inch.
bool StandardDPI();

// The user's settings that the windows read.
struct TUiSettings {
  bool Modified = true;     // labels of edited values are coloured
  int ModColor = 3831976;   // their colour
  int ThemeNumber = 0;
};
TUiSettings& UiSettings();
