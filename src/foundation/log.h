// The program log: files "ErrorLog" in the log folder, appended to, one line
// per event with time, thread, level, operation and message; flushed
// periodically, rotated by size, and log files older than a day compressed
// into ".synlz" archives beside them. Write from any thread; Start and Stop
// from the main thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Levels of the log; the numbers are those carried in ETolvaException::Level.
enum class TLogLevel : int {
  Info = 1,
  Debug = 2,
  Warning = 4,
  Error = 5,
  Enter = 6,
  Leave = 7,
  SQL = 14,
  HTTP = 18,
  ServiceCall = 21,    // with "verbose" only: a request to the data service
  ServiceReturn = 22,  // with "verbose" only: its answer
};

// The word written for a level ("error", "SQL", ...).
std::string_view LogLevelName(TLogLevel level);

// Where and how the log is kept; the limits are parameters so that tests can shrink them.
struct TLogOptions {
  std::filesystem::path folder;  // the log folder (created when missing)
  bool verbose = false;          // the command-line switch "verbose"
  std::string fileName = "ErrorLog";
  std::uint64_t rotateBytes = 5120 * 1024;
  int rotateFiles = 5;  // files kept in all, the current one included
  std::chrono::milliseconds flushInterval{5000};
  std::chrono::seconds archiveAfter{std::chrono::hours(24)};
  std::chrono::milliseconds archiveCheckInterval{std::chrono::hours(1)};
};

class TTolvaLog {
 public:
  // Opens the log; false (logging off) when the folder cannot be made or written.
  // Old log files are archived first. A running log is stopped before.
  static bool Start(const TLogOptions& options);
  // Flushes and closes the log; logging is off afterwards.
  static void Stop();

  static bool Enabled();
  static bool Verbose();
  // True when lines of the level are written now (service levels need "verbose").
  static bool LevelEnabled(TLogLevel level);

  // One line; nothing when logging is off or the level is not enabled.
  // Secrets in the message are masked (MaskSecretsForLog).
  static void Write(TLogLevel level, std::string_view operation, std::string_view message);
  // Writes buffered lines to disk now.
  static void Flush();

  // The current log file (folder / fileName + ".log"); empty when logging is off.
  static std::filesystem::path CurrentFile();
  static std::filesystem::path Folder();

  // Compresses log files older than the archive age into ".synlz" files and
  // deletes them; the file being written is left alone. Returns the number archived.
  static int ArchiveOldFiles();
};

// Inside a catch block: one line at level naming what was caught (an
// exception's what(), or "unknown exception" for anything else). For the
// places that go on after a failure: the failure still leaves a trace.
void LogCaughtException(TLogLevel level, std::string_view operation) noexcept;

// A named scope of the log: an "enter" line now and a "leave" line at its end.
class TLogScope {
 public:
  explicit TLogScope(std::string name);
  ~TLogScope();
  TLogScope(const TLogScope&) = delete;
  TLogScope& operator=(const TLogScope&) = delete;

  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};
