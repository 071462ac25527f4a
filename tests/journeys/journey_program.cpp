/*
 * Runs the desktop program inside the test process against folders of its own, with an optional
 * service process beside it. The constructor settles url_ first and writes it into the settings
 * file, so the service must be up before that file exists. Run may be called several times on one
 * object: the folders outlive each call, and a later run starts from what an earlier one saved.
 * StopService and StartService change the service between or during runs without touching url_.
 */
#include "journey_program.h"

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/scramble_phrases.h"
#include "foundation/tolva_crypt.h"
#include "shell/desktop_start.h"
#include "store/file_data.h"
#include "support/offscreen_screen.h"

namespace {
// A loopback port nothing listens on.
constexpr const char* kNoService = "http://127.0.0.1:9/";
}  // namespace

TJourneyProgram::TJourneyProgram(bool serviceUp) {
  if (serviceUp) {
    service_ = std::make_unique<testing_support::ServiceProcess>(serviceData_.path());
    url_ = service_->Url();
  } else {
    url_ = kNoService;
  }
  const std::string settings = home_ / "config/tolva";
  std::filesystem::create_directories(settings);
  boost::json::object doc = DefaultSettingsDocument();
  doc["url"] = url_;
  doc["lic"] = "demo";
  // EXPECT, because the ASSERT macros return from the function and cannot be used in a
  // constructor.
  EXPECT_TRUE(TolvaCrypt::WriteScrambledFile(settings + "/tolva.ini", boost::json::serialize(doc),
                                             DataFilePassPhrase()));
}

TJourneyProgram::~TJourneyProgram() = default;

void TJourneyProgram::StopService() {
  if (service_) service_->Stop();
}

void TJourneyProgram::StartService() {
  // "http://127.0.0.1:PORT/"
  const std::size_t colon = url_.rfind(':');
  ASSERT_NE(colon, std::string::npos) << url_;
  const int port = std::atoi(url_.c_str() + colon + 1);
  ASSERT_GT(port, 0) << url_;
  // Stopped before the new process is made, since the assignment below destroys the old object
  // only after the new one has been constructed on the same port.
  if (service_) service_->Stop();
  service_ = std::make_unique<testing_support::ServiceProcess>(serviceData_.path(), port);
  EXPECT_EQ(service_->Url(), url_);
}

int TJourneyProgram::Run(const std::function<void(TJourney&, TMainForm&)>& script, const std::string& user,
                         const std::string& password, const std::vector<std::string>& switches) {
  using testing_support::ScopedEnv;
  const ScopedEnv config("XDG_CONFIG_HOME", home_ / "config");
  const ScopedEnv cache("XDG_CACHE_HOME", home_ / "cache");
  const ScopedEnv runtime("XDG_RUNTIME_DIR", home_ / "run");
  // Documents land in the report folder on the desktop: the journey's own.
  const ScopedEnv desktop("XDG_DESKTOP_DIR", home_ / "desktop");
  const ScopedEnv documents("XDG_DOCUMENTS_DIR", home_ / "documents");
  const ScopedEnv userName("TOLVA_USER", user.empty() ? std::nullopt : std::optional<std::string>(user));
  const ScopedEnv userPass("TOLVA_PASS", password.empty() ? std::nullopt : std::optional<std::string>(password));
  std::filesystem::create_directories(home_ / "run");
  std::filesystem::permissions(home_ / "run", std::filesystem::perms::owner_all);

  TJourney journey;
  TDesktopStartOptions options;
  options.serviceRunning = [] { return false; };
  options.instanceFolder = home_ / "run";
  // Both references stay valid because RunDesktop returns before journey and script go out of
  // scope. The script records its steps before Start sets them going.
  options.onShown = [&](TMainForm& form) {
    script(journey, form);
    journey.Start(form);
  };
  std::vector<std::string> words{"tolva"};
  words.insert(words.end(), switches.begin(), switches.end());
  std::vector<char*> argv;
  // argv points into the strings of words, so words must not change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  testing_support::UseDesktopSizedOffscreenScreen();
  const int code = RunDesktop(static_cast<int>(words.size()), argv.data(), options);
  // Without this check a program that ended early would pass with its remaining steps not run.
  EXPECT_TRUE(journey.Completed()) << "the journey did not reach its end";
  return code;
}
