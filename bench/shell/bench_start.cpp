// start_to_window_ratio: process start to the main window shown and idle,
// started from a snapshot with the data service down (offscreen), against
// the minimal Qt Widgets program. Each start is a fresh process; the time
// runs from the spawn to the line "window idle" on its output.
// start_logged_in_rss_mb: the resident memory of the program idle after a
// start logged in to the running data service (the median of its starts).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/json.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/scramble_phrases.h"
#include "support/bench_figures.h"
#include "support/resident_memory.h"
#include "store/file_data.h"
#include "foundation/tolva_crypt.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

fs::path g_build;   // the build folder
fs::path g_home;    // the program's private folders

std::vector<std::string> Environment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string v(*e);
    if (v.rfind("XDG_", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0 || v.rfind("TOLVA_", 0) == 0) continue;
    env.push_back(v);
  }
  for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
    env.push_back(std::string(name) + "=" + (g_home / name).string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  return env;
}

// Starts the program and waits for the line; seconds until it came (negative: never).
double TimedStart(const std::string& program, const std::vector<std::string>& extraEnv, const std::string& line,
                  pid_t* keep = nullptr) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> env = Environment();
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string arg0 = program;
  std::vector<std::string> args = {arg0};
  if (program.find("dataservice") != std::string::npos)
    args = {arg0, "--port", "0", "--data", (g_home / "service").string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + program);
  FILE* stream = ::fdopen(out[0], "r");
  char buffer[512];
  double seconds = -1;
  std::string got;
  while (std::fgets(buffer, sizeof buffer, stream)) {
    got = buffer;
    if (got.rfind(line, 0) == 0) {
      seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      break;
    }
  }
  if (keep) {
    *keep = pid;
    // The service's address is the rest of its first line.
    std::FILE* url = program.find("dataservice") != std::string::npos
                         ? std::fopen((g_home / "service.url").c_str(), "w")
                         : nullptr;
    if (url) {
      std::fputs(got.substr(line.size()).c_str(), url);
      std::fclose(url);
    }
    std::fclose(stream);
    return seconds;
  }
  std::fclose(stream);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return seconds;
}

std::string ServiceUrl() {
  std::FILE* f = std::fopen((g_home / "service.url").c_str(), "r");
  char buffer[256] = {};
  if (f) {
    std::fgets(buffer, sizeof buffer, f);
    std::fclose(f);
  }
  std::string url(buffer);
  while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
  return url;
}

// One logged-in start held idle: its resident memory in MB, then it is told to close.
double LoggedInResidentMb() {
  pid_t program = 0;
  if (TimedStart((g_build / "src/tolva").string(), {"TOLVA_QUIT_WHEN_IDLE=hold"}, "window idle", &program) < 0)
    throw std::runtime_error("the program did not start");
  // What the first moments after the window start in the background counts too.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double mb = ResidentKb(program) / 1024;
  ::kill(program, SIGTERM);
  int status = 0;
  ::waitpid(program, &status, 0);
  return mb;
}

TFigureRuns g_loggedInMb;

// A first run against the service makes the snapshot; the logged-in starts
// are measured; then the service goes.
void Prepare() {
  fs::remove_all(g_home);
  for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "service"})
    fs::create_directories(g_home / name);
  fs::permissions(g_home / "XDG_RUNTIME_DIR", fs::perms::owner_all);
  pid_t service = 0;
  TimedStart((g_build / "dataservice/tolva-dataservice").string(), {}, "listening on ", &service);
  boost::json::object settings = DefaultSettingsDocument();
  settings["url"] = ServiceUrl();
  fs::create_directories(g_home / "XDG_CONFIG_HOME/tolva");
  TolvaCrypt::WriteScrambledFile((g_home / "XDG_CONFIG_HOME/tolva/tolva.ini").string(),
                                 boost::json::serialize(settings), DataFilePassPhrase());
  if (TimedStart((g_build / "src/tolva").string(), {"TOLVA_QUIT_WHEN_IDLE=snapshot"}, "window idle") < 0)
    throw std::runtime_error("the program did not start");
  g_loggedInMb = RepeatRuns(LoggedInResidentMb, 3, false);
  ::kill(service, SIGTERM);
  int status = 0;
  ::waitpid(service, &status, 0);
}

}  // namespace

int main(int, char** argv) {
  g_build = fs::canonical(fs::path(argv[0])).parent_path().parent_path().parent_path();
  g_home = fs::temp_directory_path() / ("tolva-bench-start-" + std::to_string(::getpid()));
  Prepare();
  bool shown = true;
  TFigureRuns program;
  const TFigureRuns ratio = AlternateRatios(
      [&] {
        const double s = TimedStart((g_build / "src/tolva").string(), {"TOLVA_QUIT_WHEN_IDLE=1"}, "window idle");
        shown = shown && s > 0;
        program.values.push_back(s * 1000);
        return s;
      },
      [&] { return TimedStart((g_build / "bench/shell/start_baseline_window").string(), {}, "window idle"); }, 7);
  fs::remove_all(g_home);
  if (!shown) {
    std::fprintf(stderr, "the program did not show its window\n");
    return 1;
  }
  program.values.erase(program.values.begin());  // the warm-up
  PrintFigure("start_to_window_ms", program, 1);
  PrintFigure("start_to_window_ratio", ratio, 2);
  PrintFigure("start_logged_in_rss_mb", g_loggedInMb, 1);
  return 0;
}
