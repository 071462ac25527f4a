// A stand-in for systemctl that really runs the unit, for machines without
// systemd: "start" runs the unit's ExecStart= line in the background as the
// service manager would (a clean environment with INVOCATION_ID, the unit's
// Environment= and EnvironmentFile=, RUNTIME_DIRECTORY), "is-active" answers
// from that process being alive, "stop" sends SIGTERM and waits. Everything
// lives in one test folder:
//   units/   the unit folder (TOLVA_SYSTEMD_UNIT_DIR)
//   state/   bound over /var/lib/tolva in a private mount namespace, as the
//            unit's StateDirectory=; the host's own folders stay untouched
//   etc/     stands in for /etc/tolva (the EnvironmentFile=)
//   run/     the RuntimeDirectory=
//   pid, service.log (the journal), calls.log
// The private mount needs root and unshare; HarnessAvailable() says so.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "support/temp_dir.h"

namespace testing_support {

// Writes the script into `folder` (and its subfolders) and returns its path.
inline std::string WriteHarnessSystemctl(const std::filesystem::path& folder) {
  for (const char* sub : {"units", "state", "etc", "run"})
    std::filesystem::create_directories(folder / sub);
  std::filesystem::permissions(folder / "state", std::filesystem::perms::owner_all);
  const std::string script = (folder / "systemctl").string();
  WriteFile(script, R"HARNESS(#!/bin/sh
here=$(cd "$(dirname "$0")" && pwd)
echo "$@" >> "$here/calls.log"
pid=$(cat "$here/pid" 2>/dev/null)
# A zombie nobody reaped yet is not a running service.
alive() {
  [ -n "$pid" ] && [ -r "/proc/$pid/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status"
}
case "$1" in
  is-active)
    if alive; then echo active; exit 0; fi
    echo inactive
    exit 3 ;;
  start)
    alive && exit 0
    unit="$here/units/$2"
    [ -f "$unit" ] || { echo "Unit $2 not found." >&2; exit 5; }
    line=$(sed -n 's/^ExecStart=//p' "$unit")
    vars=$(sed -n 's/^Environment=//p' "$unit")
    file=$(sed -n 's/^EnvironmentFile=-\{0,1\}//p' "$unit")
    case "$file" in /etc/tolva/*) file="$here/etc/${file#/etc/tolva/}" ;; esac
    [ -f "$file" ] && vars="$vars $(grep -v '^#' "$file" | tr '\n' ' ')"
    id=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
    # setsid, unshare, sh, env and sh exec one another: the pid is the service's.
    setsid unshare -m --propagation private sh -c '
      mount -t tmpfs tmpfs /var/lib && mkdir /var/lib/tolva && mount --bind "$1" /var/lib/tolva || exit 1
      exec env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin LANG="$LANG" \
        ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${LSAN_OPTIONS:+LSAN_OPTIONS="$LSAN_OPTIONS"} \
        INVOCATION_ID="$2" RUNTIME_DIRECTORY="$3" $4 sh -c "exec $5"
    ' harness "$here/state" "$id" "$here/run" "$vars" "$line" </dev/null >>"$here/service.log" 2>&1 &
    echo $! > "$here/pid" ;;
  stop)
    if alive; then
      kill -TERM "$pid"
      i=0
      while alive && [ $i -lt 300 ]; do sleep 0.1; i=$((i + 1)); done
      alive && kill -KILL "$pid"
    fi
    rm -f "$here/pid" ;;
esac
exit 0
)HARNESS");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

// Root and a private mount namespace are at hand.
inline bool HarnessAvailable() {
  return ::geteuid() == 0 &&
         std::system("unshare -m --propagation private true >/dev/null 2>&1") == 0;
}

// The process "start" left behind, 0 when none.
inline pid_t HarnessServicePid(const std::filesystem::path& folder) {
  std::ifstream in(folder / "pid");
  long pid = 0;
  return in >> pid && pid > 0 ? static_cast<pid_t>(pid) : 0;
}

inline bool HarnessProcessAlive(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("State:")) return line.find('Z') == std::string::npos;
  return false;
}

// Ends a service the harness started, on every path out of a test: SIGTERM,
// a wait, then SIGKILL. It is no child of the test, so it is polled.
class HarnessGuard {
 public:
  explicit HarnessGuard(std::filesystem::path folder) : folder_(std::move(folder)) {}
  ~HarnessGuard() {
    const pid_t pid = HarnessServicePid(folder_);
    if (pid <= 0 || !HarnessProcessAlive(pid)) return;
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 300 && HarnessProcessAlive(pid); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (HarnessProcessAlive(pid)) ::kill(pid, SIGKILL);
  }
  HarnessGuard(const HarnessGuard&) = delete;
  HarnessGuard& operator=(const HarnessGuard&) = delete;

 private:
  std::filesystem::path folder_;
};

}  // namespace testing_support
