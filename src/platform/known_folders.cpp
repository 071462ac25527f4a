// The Linux mapping of known folders.
#include "platform/known_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Resolves a folder identifier to a path through one table of rules. KnownFolderFromId finds the
// row, and KnownFolderPath tries the environment variable, then user-dirs.dirs for rows that have
// a key there, then a fixed name below the home folder; the temporary folder goes its own way. A
// path that cannot be found is an empty string, so callers test for it before appending a name.
// DataFolder and SettingsFolder build on these paths, and of the two only DataFolder creates
// anything, through EnsurePrivateFolder.
struct FolderRule {
  KnownFolder folder;
  std::string_view id;           // Windows known-folder identifier, empty for none
  const char* variable;          // XDG variable, read from the environment
  std::string_view homeFallback; // below $HOME when the variable is unset or relative
  bool userDirsKey;              // the variable is also a key of user-dirs.dirs
};

// The one table. Temporary has its own rule (see TemporaryFolder).
constexpr std::array<FolderRule, 7> kFolders{{
    {KnownFolder::Temporary, kTemporaryFolderId, nullptr, "", false},
    {KnownFolder::Cache, "", "XDG_CACHE_HOME", ".cache", false},
    {KnownFolder::ProgramData, "{62AB5D82-FDC1-4DC3-A9DD-070D1D495D97}", "XDG_CONFIG_HOME",
     ".config", false},
    {KnownFolder::RoamingAppData, "{3EB685DB-65F9-4CF6-A03A-E3EF65729F3D}", "XDG_CONFIG_HOME",
     ".config", false},
    {KnownFolder::LocalAppData, "{F1B32785-6FBA-4FCF-9D55-7B8E7F157091}", "XDG_DATA_HOME",
     ".local/share", false},
    {KnownFolder::Desktop, "{B4BFCC3A-DB2C-424C-B029-7FE99A87C641}", "XDG_DESKTOP_DIR", "Desktop",
     true},
    {KnownFolder::Documents, "{FDD39AD0-238F-46AF-ADB4-6C85480369C7}", "XDG_DOCUMENTS_DIR",
     "Documents", true},
}};

constexpr std::string_view kServiceSettingsFolder = "/var/lib/tolva/";

// Leaves an empty path empty, since adding a slash would turn a failure into the root folder.
std::string WithSlash(std::string path) {
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path;
}

// An environment value that is an absolute path; XDG says relative ones are ignored.
std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::string HomeFolder() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  // Holds the strings that entry points to, so it must live until pw_dir has been copied.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && found->pw_dir[0] == '/') {
    return found->pw_dir;
  }
  return {};
}

bool IsFolder(const std::string& path) {
  // With an error code a missing or unreadable path counts as no folder instead of throwing.
  std::error_code ec;
  return !path.empty() && std::filesystem::is_directory(path, ec);
}

std::string TemporaryFolder() {
  std::string system = AbsoluteEnv("TMPDIR");
  if (system.empty()) system = "/tmp";
  // /tmp stands in only for an unset or relative TMPDIR; a TMPDIR that names no folder leads on to
  // TEMP and TMP. Unset values are empty and fail IsFolder.
  for (const std::string& candidate : {system, AbsoluteEnv("TEMP"), AbsoluteEnv("TMP")}) {
    if (IsFolder(candidate)) return WithSlash(candidate);
  }
  return {};
}

std::string ConfigHome(const std::string& home) {
  std::string config = AbsoluteEnv("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  return config;
}

// A line KEY="$HOME/Desktop" of user-dirs.dirs; only absolute or $HOME-based
// values are taken, as xdg-user-dirs writes them.
std::string UserDirsEntry(const std::string& key, const std::string& home) {
  const std::string config = ConfigHome(home);
  if (config.empty()) return {};
  std::ifstream file(config + "/user-dirs.dirs");
  const std::string prefix = key + "=\"";
  for (std::string line; std::getline(file, line);) {
    // Comments and other keys fail this prefix test; the first line that matches decides, even
    // when its value is unusable.
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    const size_t end = line.find('"', prefix.size());
    if (end == std::string::npos) return {};
    std::string value = line.substr(prefix.size(), end - prefix.size());
    // With home /home/u, $HOME/Desktop becomes /home/u followed by the text after the first five
    // characters, /home/u/Desktop.
    if (value.compare(0, 5, "$HOME") == 0) {
      if (home.empty()) return {};
      value = home + value.substr(5);
    }
    return value.empty() || value[0] != '/' ? std::string() : value;
  }
  return {};
}

const FolderRule& RuleOf(KnownFolder folder) {
  for (const FolderRule& rule : kFolders) {
    if (rule.folder == folder) return rule;
  }
  return kFolders.front();
}

bool SameIdIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded, independent of the locale: b (98) becomes B (66).
    const auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

}  // namespace

std::optional<KnownFolder> KnownFolderFromId(std::string_view id) {
  for (const FolderRule& rule : kFolders) {
    // Rows without an identifier are skipped, or an empty argument would match them.
    if (!rule.id.empty() && SameIdIgnoringCase(rule.id, id)) return rule.folder;
  }
  return std::nullopt;
}

std::string KnownFolderPath(KnownFolder folder) {
  // Handled before the lookup because this row has no variable, and getenv must not be given null.
  if (folder == KnownFolder::Temporary) return TemporaryFolder();
  const FolderRule& rule = RuleOf(folder);
  std::string path = AbsoluteEnv(rule.variable);
  // Looked up only when the variable gave nothing; it serves both fallbacks below.
  const std::string home = path.empty() ? HomeFolder() : std::string();
  if (path.empty() && rule.userDirsKey) path = UserDirsEntry(rule.variable, home);
  if (path.empty() && !home.empty()) path = home + "/" + std::string(rule.homeFallback);
  return WithSlash(std::move(path));
}

std::string GetKnownFolder(std::string_view id) {
  const std::optional<KnownFolder> folder = KnownFolderFromId(id);
  return folder ? KnownFolderPath(*folder) : std::string();
}

bool EnsurePrivateFolder(const std::string& path) {
  // A trailing slash would make parent_path name the folder itself, so create_directories would
  // make it without mode 0700, and lstat would follow a symbolic link.
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  if (trimmed.empty()) return false;
  // Parents first, so that mkdir below creates the folder itself with 0700 at once.
  const std::filesystem::path folder = std::filesystem::path(trimmed).lexically_normal();
  std::error_code ec;
  if (folder.has_parent_path() && folder.parent_path() != folder) {
    std::filesystem::create_directories(folder.parent_path(), ec);
  }
  // An existing entry is no failure yet; the lstat below decides whether it is acceptable.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat info{};
  // lstat: a symbolic link planted in place of the folder is refused.
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
    return false;
  }
  // Covers a folder that existed with other permissions and a new one whose mode the umask
  // reduced. 07777 includes the set-id and sticky bits.
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

std::string DataFolder() {
  const std::string cache = KnownFolderPath(KnownFolder::Cache);
  if (cache.empty()) return {};
  std::string folder = cache + "TolvaJson/";
  return EnsurePrivateFolder(folder) ? folder : std::string();
}

std::string SettingsFolder(FolderOwner owner) {
  if (owner == FolderOwner::Service) return std::string(kServiceSettingsFolder);
  const std::string config = KnownFolderPath(KnownFolder::RoamingAppData);
  return config.empty() ? std::string() : config + "tolva/";
}
