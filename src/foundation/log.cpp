// The program log over spdlog's rotating file sink. One process-wide state
// behind a reader/writer lock: lines are written under the shared lock, so the
// archiver's exclusive lock keeps a rotation from renaming files under it.
#include "foundation/log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "foundation/log_masking.h"
#include "foundation/synlz_file.h"

namespace fs = std::filesystem;

namespace {

struct LogState {
  TLogOptions options;
  fs::path currentFile;
  std::shared_ptr<spdlog::logger> logger;
};

std::shared_mutex gMutex;
std::unique_ptr<LogState> gState;  // guarded by gMutex
// Atomic so that Write can turn a line away without taking gMutex; whether a log is really open is
// decided by gState under the lock.
std::atomic<bool> gEnabled{false};
std::atomic<bool> gVerbose{false};

// The thread that flushes and archives; owned by Start/Stop (main thread).
struct Housekeeper {
  std::mutex mutex;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};
std::unique_ptr<Housekeeper> gHousekeeper;

// Enter, Leave, SQL, HTTP and the service levels all map to info. Nothing is lost in the file,
// because Write puts the name from LogLevelName into the line itself.
spdlog::level::level_enum SpdLevel(TLogLevel level) {
  switch (level) {
    case TLogLevel::Error:
      return spdlog::level::err;
    case TLogLevel::Warning:
      return spdlog::level::warn;
    case TLogLevel::Debug:
      return spdlog::level::debug;
    default:
      return spdlog::level::info;
  }
}

// Names the rotation gives: "ErrorLog.log" and "ErrorLog.<n>.log".
bool IsRotationName(const std::string& name, const std::string& base) {
  if (name == base + ".log") return true;
  if (name.rfind(base + ".", 0) != 0 || name.size() <= base.size() + 5) return false;
  // The 5 is the dot after the base plus ".log": for "ErrorLog.3.log", 14 - 8 - 5 leaves one
  // character, "3". The length test above keeps this subtraction from wrapping.
  const std::string middle = name.substr(base.size() + 1, name.size() - base.size() - 5);
  return !middle.empty() && middle.find_first_not_of("0123456789") == std::string::npos &&
         name.ends_with(".log");
}

// Tries the plain name first, then "-2", "-3" and so on until no such file exists, so earlier
// archives are not overwritten.
fs::path FreeName(const fs::path& folder, const std::string& stem, const std::string& extension) {
  fs::path candidate = folder / (stem + extension);
  for (int n = 2; fs::exists(candidate); ++n)
    candidate = folder / (stem + "-" + std::to_string(n) + extension);
  return candidate;
}

// Local time of the file's last write. The "-" in the stamp keeps a name built from it from
// passing IsRotationName, so the rotation's numbering does not reach that file.
std::string StampOf(fs::file_time_type time) {
  const auto system = std::chrono::file_clock::to_sys(time);
  const std::time_t t = std::chrono::system_clock::to_time_t(system);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &tm);
  return text;
}

// Old log files of the folder, renamed out of the rotation's way; the caller
// holds the exclusive lock (or no log is open). `active` is skipped.
std::vector<fs::path> TakeOldFiles(const TLogOptions& options, const fs::path& active) {
  std::vector<fs::path> taken;
  std::error_code ec;
  const auto limit = fs::file_time_type::clock::now() - options.archiveAfter;
  for (const auto& entry : fs::directory_iterator(options.folder, ec)) {
    const fs::path& path = entry.path();
    if (!entry.is_regular_file(ec) || path.extension() != ".log" || path == active) continue;
    const auto written = fs::last_write_time(path, ec);
    // A file whose time cannot be read is left where it is.
    if (ec || written > limit) continue;
    const std::string name = path.filename().string();
    // Other old ".log" files in the folder are taken under their present names, whatever those
    // are. This includes files already given a stamped name whose compression failed earlier.
    if (!IsRotationName(name, options.fileName)) {
      taken.push_back(path);
      continue;
    }
    // A rotated file would be renamed again by the next rotation: give it a
    // name of its own (the time of its last line) before compressing it.
    const fs::path own = FreeName(options.folder, options.fileName + "." + StampOf(written), ".log");
    fs::rename(path, own, ec);
    if (!ec) taken.push_back(own);
  }
  return taken;
}

int CompressTaken(const std::vector<fs::path>& files) {
  int archived = 0;
  for (const auto& file : files) {
    const std::string name = file.filename().string();
    // The whole file name serves as the stem, so "a.log" becomes "a.log.synlz".
    const fs::path target = FreeName(file.parent_path(), name, ".synlz");
    // The source is removed only after compression reports success; otherwise it stays for a later
    // pass.
    if (!CompressFileToSynLz(file, target, kLogArchiveMagic)) continue;
    std::error_code ec;
    fs::remove(file, ec);
    ++archived;
  }
  return archived;
}

void RunHousekeeper(Housekeeper& keeper, std::chrono::milliseconds flushEvery,
                    std::chrono::milliseconds archiveEvery) {
  auto nextArchive = std::chrono::steady_clock::now() + archiveEvery;
  std::unique_lock lock(keeper.mutex);
  while (!keeper.stop) {
    // The predicate catches a stop set before the wait began and ignores spurious wakeups. An
    // ordinary timeout goes on to the flush.
    keeper.wake.wait_for(lock, flushEvery, [&] { return keeper.stop; });
    if (keeper.stop) break;
    // Released during the work so that StopHousekeeper can set the flag while a flush or an
    // archive pass is running.
    lock.unlock();
    TTolvaLog::Flush();
    if (std::chrono::steady_clock::now() >= nextArchive) {
      TTolvaLog::ArchiveOldFiles();
      // Counted from the end of the pass, so a long compression is not followed at once by
      // another. The check runs only after a flush, so flushEvery is its granularity.
      nextArchive = std::chrono::steady_clock::now() + archiveEvery;
    }
    lock.lock();
  }
}

void StopHousekeeper() {
  if (!gHousekeeper) return;
  {
    std::lock_guard lock(gHousekeeper->mutex);
    gHousekeeper->stop = true;
  }
  gHousekeeper->wake.notify_all();
  // The thread works on a reference to the Housekeeper, so it must have ended before the object is
  // destroyed below.
  if (gHousekeeper->thread.joinable()) gHousekeeper->thread.join();
  gHousekeeper.reset();
}

}  // namespace

std::string_view LogLevelName(TLogLevel level) {
  switch (level) {
    case TLogLevel::Info:
      return "info";
    case TLogLevel::Debug:
      return "debug";
    case TLogLevel::Warning:
      return "warning";
    case TLogLevel::Error:
      return "error";
    case TLogLevel::Enter:
      return "enter";
    case TLogLevel::Leave:
      return "leave";
    case TLogLevel::SQL:
      return "SQL";
    case TLogLevel::HTTP:
      return "HTTP";
    case TLogLevel::ServiceCall:
      return "srvcall";
    case TLogLevel::ServiceReturn:
      return "srvret";
  }
  return "info";
}

bool TTolvaLog::Start(const TLogOptions& options) {
  // Ends the earlier housekeeper and closes its file before any file is renamed or the globals are
  // replaced.
  Stop();
  std::error_code ec;
  fs::create_directories(options.folder, ec);
  // This test decides, not the error of the creation.
  if (!fs::is_directory(options.folder, ec)) return false;
  auto state = std::make_unique<LogState>();
  state->options = options;
  // The sink is given the count less the current file, 5 - 1 = 4 by default. A count of 0 would
  // become -1 and wrap to a huge number in the cast.
  if (state->options.rotateFiles < 1) state->options.rotateFiles = 1;
  state->currentFile = options.folder / (options.fileName + ".log");
  // Nothing is open yet, so even the current file may be archived when old.
  CompressTaken(TakeOldFiles(state->options, {}));
  try {
    auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(
        state->currentFile.string(), static_cast<std::size_t>(options.rotateBytes),
        static_cast<std::size_t>(state->options.rotateFiles - 1));
    state->logger = std::make_shared<spdlog::logger>("tolva", std::move(sink));
    state->logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %6t %v");
    state->logger->set_level(spdlog::level::trace);
    // No line forces a flush by its level; buffered lines reach the disk through Flush,
    // ArchiveOldFiles and Stop.
    state->logger->flush_on(spdlog::level::off);
  } catch (const std::exception&) {
    return false;  // the folder is not writable: logging stays off
  }
  {
    std::unique_lock lock(gMutex);
    gState = std::move(state);
  }
  gVerbose = options.verbose;
  // Set after the state is published, so a writer that sees logging enabled by this call does not
  // come before its logger.
  gEnabled = true;
  gHousekeeper = std::make_unique<Housekeeper>();
  gHousekeeper->thread = std::thread(RunHousekeeper, std::ref(*gHousekeeper),
                                     options.flushInterval, options.archiveCheckInterval);
  return true;
}

void TTolvaLog::Stop() {
  // Must happen before gMutex is taken: the housekeeper locks it in Flush and ArchiveOldFiles, and
  // joining while holding it could deadlock.
  StopHousekeeper();
  std::unique_lock lock(gMutex);
  gEnabled = false;
  if (!gState) return;
  gState->logger->flush();
  gState.reset();
}

bool TTolvaLog::Enabled() { return gEnabled; }

bool TTolvaLog::Verbose() { return gVerbose; }

bool TTolvaLog::LevelEnabled(TLogLevel level) {
  if (!gEnabled) return false;
  if (level == TLogLevel::ServiceCall || level == TLogLevel::ServiceReturn) return gVerbose;
  return true;
}

void TTolvaLog::Write(TLogLevel level, std::string_view operation, std::string_view message) {
  if (!LevelEnabled(level)) return;
  std::shared_lock lock(gMutex);
  // Checked again under the lock, because Stop may have closed the log since the level test.
  if (!gState) return;
  try {
    // Seven columns fit the longest level names, such as "warning" and "srvcall", so the
    // operations line up.
    gState->logger->log(SpdLevel(level), "{:<7} {} {}", LogLevelName(level), operation,
                        MaskSecretsForLog(message));
  } catch (const std::exception&) {
    // A full disk must not take the caller down with it.
  }
}

void TTolvaLog::Flush() {
  std::shared_lock lock(gMutex);
  if (gState) gState->logger->flush();
}

fs::path TTolvaLog::CurrentFile() {
  std::shared_lock lock(gMutex);
  // Returned as a copy made under the lock, so it stays valid after Stop.
  return gState ? gState->currentFile : fs::path();
}

fs::path TTolvaLog::Folder() {
  std::shared_lock lock(gMutex);
  return gState ? gState->options.folder : fs::path();
}

int TTolvaLog::ArchiveOldFiles() {
  std::vector<fs::path> taken;
  {
    std::unique_lock lock(gMutex);
    if (!gState) return 0;
    gState->logger->flush();
    taken = TakeOldFiles(gState->options, gState->currentFile);
  }
  // Only the choosing and renaming need the exclusive lock; compressing after its release lets
  // other threads go on writing.
  return CompressTaken(taken);
}

TLogScope::TLogScope(std::string name) : name_(std::move(name)) {
  TTolvaLog::Write(TLogLevel::Enter, name_, "");
}

void LogCaughtException(TLogLevel level, std::string_view operation) noexcept {
  try {
    try {
      // Rethrows the exception being handled to learn its type. Outside a catch block there is
      // none, and the program would terminate.
      throw;
    } catch (const std::exception& e) {
      TTolvaLog::Write(level, operation, e.what());
    } catch (...) {
      TTolvaLog::Write(level, operation, "unknown exception");
    }
  } catch (...) {
    // Logging itself failed (no memory): nothing is left to tell.
  }
}

// Also runs when an exception unwinds the scope, so the "leave" line is attempted on that path
// too.
TLogScope::~TLogScope() { TTolvaLog::Write(TLogLevel::Leave, name_, ""); }
