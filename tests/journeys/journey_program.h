// The program as a user starts it: the stand-in service process with its demo
// data, the program's own folders (XDG) in a temporary place with a settings
// file that names the service and the demo customer, and the desktop start
// that main runs, in this process, with a journey driving its main window.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "journey_driver.h"
#include "support/service_process.h"
#include "support/temp_dir.h"

class TMainForm;

class TJourneyProgram {
 public:
  // The program's folders and the settings file; the service runs or not.
  explicit TJourneyProgram(bool serviceUp = true);
  ~TJourneyProgram();

  // Starts the program (logged in at start as user/password when given
  // through the environment, as `make run` does) with the command line's
  // switches and runs script's journey; the program's exit code.
  int Run(const std::function<void(TJourney&, TMainForm&)>& script, const std::string& user = {},
          const std::string& password = {}, const std::vector<std::string>& switches = {});

  // Ends the service process (the program then finds it out of reach).
  void StopService();
  // Starts the stopped service again at the same address, on the same data.
  void StartService();
  const std::string& ServiceUrl() const { return url_; }

 private:
  testing_support::TempDir serviceData_, home_;
  std::unique_ptr<testing_support::ServiceProcess> service_;
  std::string url_;
};

// The demo customer's users (dataservice/seed/credentials.json).
inline constexpr const char* kAdminUser = "admin";
inline constexpr const char* kAdminPassword = "admin123";
