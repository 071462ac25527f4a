// The web windows' entry table, read by the program after it loaded the module.
#include "shell/help/help_window.h"
#include "shell/legislation_opener.h"
#include "shell/setup/gps_form.h"
#include "shell/web_features.h"

extern "C" __attribute__((visibility("default"))) const TWebFeatures* TolvaWebFeatures() {
  static const TWebFeatures features{ShowHelpWindow, CloseHelpWindow, OpenLegislationRegister, PickGpsPosition};
  return &features;
}
