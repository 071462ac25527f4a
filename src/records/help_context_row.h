// The help table's row of a help context: its chapter number and its title in
// a data language. Main thread (reads the store).
#pragma once

#include <string>

class TAllData;

// The help context's chapter number ("ref") and its title in the data
// language; found false when there is none.
struct THelpContextRow {
  bool found = false;
  std::string ref, title;
};
THelpContextRow ReadHelpContextRow(TAllData& registry, int context, const std::string& language);
