// Test helper: the offscreen platform's screen is 800×800 unless told
// otherwise, smaller than the main window's minimum plus room to centre a
// window on it. Window tests and journeys ask for a desktop-sized screen
// before the application object is made.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace testing_support {

inline constexpr int kOffscreenWidth = 1280;
inline constexpr int kOffscreenHeight = 1024;

inline void UseDesktopSizedOffscreenScreen() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || std::string_view(platform) != "offscreen") return;
  // One file per process: the platform reads it once, as the application starts.
  static const struct TScreenFile {
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("tolva-offscreen-" + std::to_string(::getpid()) + ".json");
    TScreenFile() {
      std::ofstream(path) << R"({"screens":[{"x":0,"y":0,"width":)" << kOffscreenWidth << R"(,"height":)"
                          << kOffscreenHeight << "}]}";
    }
    ~TScreenFile() {
      std::error_code ignored;
      std::filesystem::remove(path, ignored);
    }
  } file;
  ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + file.path.string()).c_str(), 1);
}

}  // namespace testing_support
