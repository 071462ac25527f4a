// The windows that need the web engine (the help, the legislation register,
// the map of the position picker) come from a module of their own, loaded at
// their first use: linked into the program, the engine's libraries made every
// start some 45 ms slower and 35 MB larger. A program that links the web
// windows itself (the tests) uses them without the module. Main thread.
#pragma once

#include <QString>
#include <string>

class QWidget;

// The module's entry table; its layout is shared by the program and the module.
struct TWebFeatures {
  void (*showHelp)(int helpContext);
  void (*closeHelp)();
  bool (*openLegislation)(QWidget* owner);
  bool (*pickGpsPosition)(QWidget* owner, const QString& instruction, const std::string& postcode,
                          const std::string& street, const std::string& city, QString& position);
};

// The table, the module loaded first when needed; null when it cannot be
// loaded (the error was logged and, when shown is set, shown).
const TWebFeatures* WebFeatures(bool shown = true);
// The table when loaded, without loading it.
const TWebFeatures* LoadedWebFeatures();
// Where the program looks for the module: beside itself, then in ../lib/tolva.
std::string WebModuleFile();

// The web windows' entries for the program's own windows; each loads the module first.
void ShowProgramHelpWindow(int helpContext);
bool OpenLegislationRegisterWindow(QWidget* owner);
bool PickPositionOnMap(QWidget* owner, const QString& instruction, const std::string& postcode,
                       const std::string& street, const std::string& city, QString& position);
