// The stand-in data service as a separate process on a free loopback port,
// for end-to-end tests; stopped (SIGTERM, then waited for) when the object ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace testing_support {

class ServiceProcess {
 public:
  // Starts tolva-dataservice on the data folder and waits for its address;
  // port 0 takes a free one.
  explicit ServiceProcess(const std::string& dataFolder, int port = 0) {
    const std::string program = std::string(TOLVA_BINARY_DIR) + "/dataservice/tolva-dataservice";
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {program, "--port", std::to_string(port), "--data", dataFolder};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
      ::close(out[0]);
      throw std::runtime_error("cannot start " + program);
    }
    FILE* stream = ::fdopen(out[0], "r");
    char line[256] = {};
    const bool got = std::fgets(line, sizeof line, stream) != nullptr;
    std::fclose(stream);
    const std::string first(line);
    const std::string prefix = "listening on ";
    if (!got || first.rfind(prefix, 0) != 0) {
      Stop();
      throw std::runtime_error("the service did not start: " + first);
    }
    url_ = first.substr(prefix.size(), first.find('\n') - prefix.size());
  }
  ~ServiceProcess() { Stop(); }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // "http://127.0.0.1:PORT/"
  const std::string& Url() const { return url_; }

  void Stop() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  std::string url_;
};

}  // namespace testing_support
