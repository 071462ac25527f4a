// The user's local settings as far as the store and the records read them:
// the data language, the report output folder and the display switches.
#pragma once

#include <string>

struct TAppSetting {
  std::string Language = "CZ";  // the current data language
  std::string ReportPath;        // report output folder
  bool EnClass = false;          // hazard classes shown by their short (English) names
  bool AouPerson = false;        // workplaces shown with their responsible person
};
