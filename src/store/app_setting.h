// The user's local settings as far as the store reads them: the data
// language and the report output folder.
#pragma once

#include <string>

struct TAppSetting {
  std::string Language = "CZ";  // the current data language
  std::string ReportPath;        // report output folder
};
