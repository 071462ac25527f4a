// A stand-in for systemctl in a test folder: it notes its arguments in
// "calls.log" next to itself and keeps the unit's state in "state", so the
// calls in their order and the states read back can be checked without systemd.
#pragma once

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace testing_support {

// Writes the script into `folder` and returns its path.
inline std::string WriteFakeSystemctl(const std::filesystem::path& folder) {
  const std::string script = (folder / "systemctl").string();
  WriteFile(script, R"(#!/bin/sh
here=$(dirname "$0")
echo "$@" >> "$here/calls.log"
case "$1" in
  is-active) cat "$here/state" 2>/dev/null || echo inactive ;;
  start) echo active > "$here/state" ;;
  stop) echo inactive > "$here/state" ;;
esac
exit 0
)");
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script;
}

}  // namespace testing_support
