// File-system helpers on POSIX calls and std::filesystem.
#include "foundation/files_folders.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "foundation/log.h"
#include "foundation/safe_path.h"
#include "foundation/tolva_exception.h"
#include "platform/shell_open.h"

namespace fs = std::filesystem;

namespace {

// Gathers helpers for probing, naming, hashing, mapping and deleting files, and for opening them
// with the user's program. The naming helpers build on each other: UniqueFileName splits off the
// folder and lets NumberedFileName try names until PathExists finds none. FileOrTextMD5 feeds one
// Md5 object from a file or from the text itself. Failures are reported in different ways: the
// probes return false, reading throws ETolvaException, and deleting or opening externally does not
// report failure to the caller.
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string WithSlash(std::string path) {
  // An empty path stays empty; a slash would turn it into the root folder.
  if (!path.empty() && path.back() != '/') path.push_back('/');
  return path;
}

bool PathExists(const std::string& path) {
  struct stat info{};
  // lstat does not follow links, so a symbolic link whose target is gone still counts as a taken
  // name.
  return ::lstat(path.c_str(), &info) == 0;
}

// Position of the extension's dot: the last "." within the last 16
// characters, not looking past a delimiter; npos for none.
size_t ExtensionStart(std::string_view name) {
  // A dot further back is not an extension: "a.bcdefghijklmnopqr" has 19 characters, the search
  // stops at index 3, and the dot at index 1 is not found.
  const size_t stop = name.size() > 16 ? name.size() - 16 : 0;
  for (size_t i = name.size(); i > stop; --i) {
    const char c = name[i - 1];
    if (c == '/' || c == '\\') break;
    if (c == '.') return i - 1;
  }
  return std::string_view::npos;
}

// The extension as the platform's path routines see it: from the last "."
// after the last delimiter.
size_t LastExtensionStart(std::string_view name) {
  const size_t dot = name.find_last_of("./\\");
  // When a delimiter is the last hit, the dot belongs to a folder name, as in "a.b/readme".
  return dot != std::string_view::npos && name[dot] == '.' ? dot : std::string_view::npos;
}

// A spreadsheet or word processor editing a file leaves ".~lock.<name>#" beside it.
bool HasOfficeLockFile(const std::string& fileName) {
  const fs::path path(fileName);
  const fs::path lock = path.parent_path() / (".~lock." + path.filename().string() + "#");
  return PathExists(lock.string());
}

struct DigestDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// One running MD5. HexUpper finishes the digest, so it is called once, after the last Add.
class Md5 {
 public:
  Md5() : ctx_(EVP_MD_CTX_new()) {
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_md5(), nullptr) != 1) {
      throw ETolvaException(TError::Err_init, {"MD5"});
    }
  }
  void Add(const void* data, size_t size) { EVP_DigestUpdate(ctx_.get(), data, size); }
  std::string HexUpper() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx_.get(), digest, &length);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
      out.push_back(kHex[digest[i] >> 4]);
      out.push_back(kHex[digest[i] & 15]);
    }
    return out;
  }

 private:
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> ctx_;
};

std::string FileMD5(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw ETolvaException(TError::Err_Unable_Read_File, {path});
  Md5 md5;
  std::vector<char> buffer(1 << 16);
  while (file) {
    file.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    // The last read usually fills part of the buffer and sets the fail state; gcount still gives
    // the bytes to add before the loop ends.
    md5.Add(buffer.data(), static_cast<size_t>(file.gcount()));
  }
  // Reaching the end of the file is normal; only bad() means that reading itself broke off.
  if (file.bad()) throw ETolvaException(TError::Err_Unable_Read_File, {path});
  return md5.HexUpper();
}

// The longest name the file system of the path's nearest existing folder takes.
long NameMaxFor(const std::string& path) {
  fs::path folder = fs::path(path).parent_path();
  std::error_code ec;
  // Climbs until a folder exists, because pathconf needs an existing path. The root is its own
  // parent, which the check inside stops at.
  while (!folder.empty() && !fs::is_directory(folder, ec)) {
    const fs::path up = folder.parent_path();
    if (up == folder) break;
    folder = up;
  }
  if (folder.empty()) folder = ".";
  const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  // pathconf gives -1 on failure or when there is no fixed limit; NAME_MAX stands in then.
  return limit > 0 ? limit : NAME_MAX;
}

}  // namespace

bool CanOpenExclusive(const std::string& fileName) {
  struct stat info{};
  // Only a missing file counts as free; another failure, such as a denied folder, returns false.
  if (::stat(fileName.c_str(), &info) != 0) return errno == ENOENT;
  if (!S_ISREG(info.st_mode)) return false;
  const FileDescriptor file{::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  if (file.fd < 0) return false;
  // Taken without waiting and released at once: the lock is just a probe, and the answer holds for
  // this moment only.
  if (::flock(file.fd, LOCK_EX | LOCK_NB) != 0) return false;
  ::flock(file.fd, LOCK_UN);
  // Zero start and length cover the whole file. F_GETLK sets no lock; it changes l_type to F_UNLCK
  // when no other process holds a conflicting one.
  struct flock probe{};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  if (::fcntl(file.fd, F_GETLK, &probe) != 0 || probe.l_type != F_UNLCK) return false;
  return !HasOfficeLockFile(fileName);
}

bool IsFolderWritable(const std::string& folder) {
  const std::string probe = WithSlash(folder) + "chk.tmp";
  // O_EXCL makes an existing "chk.tmp" fail the call, so the unlink below removes only the file
  // created here.
  const int fd = ::open(probe.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

bool IsValidPath(const std::string& path) {
  if (path.empty() || path.size() >= PATH_MAX) return false;
  if (path.find('\0') != std::string::npos) return false;
  const long nameMax = NameMaxFor(path);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // The component between two slashes is measured in bytes, so accented letters in UTF-8 count
    // more than once. Empty components, as in "a//b", pass.
    if (static_cast<long>(end - start) > nameMax) return false;
    start = end + 1;
  }
  return true;
}

std::string ReplaceInvalidFileChars(std::string_view text, char replacement) {
  std::string out(text);
  for (char& c : out) {
    if (IsInvalidFileNameChar(c)) c = replacement;
  }
  return out;
}

std::string NumberedFileName(const std::string& folder, const std::string& name, int start) {
  // Without an extension dot is npos, so base becomes the whole name and the number goes to the
  // end.
  const size_t dot = ExtensionStart(name);
  const std::string base = name.substr(0, dot);
  const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
  for (int n = start;; ++n) {
    std::string candidate = n == 0 ? name : base + "(" + std::to_string(n) + ")" + extension;
    // The folder is prepended as it is and must end in "/" or be empty. The name is not reserved,
    // so another program can still take it before the caller creates the file.
    if (!PathExists(folder + candidate)) return candidate;
  }
}

std::string UniqueFileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return folder + NumberedFileName(folder, path.substr(folder.size()), 0);
}

std::string AddFileSuffix(const std::string& name, std::string_view suffix) {
  if (suffix.empty()) return name;
  // The search sees the last dot only: "archive.tar.gz" with "CZ" gives "archive.tar_CZ.gz".
  const size_t dot = LastExtensionStart(name);
  if (dot == std::string::npos) return name + "_" + std::string(suffix);
  // Before the last extension, even when its text also occurs earlier in the name.
  return name.substr(0, dot) + "_" + std::string(suffix) + name.substr(dot);
}

std::string FileOrTextMD5(const std::string& textOrPath) {
  if (textOrPath.empty()) return {};
  std::error_code ec;
  // The error_code form returns false for text that cannot be a path, such as one that is too
  // long, instead of throwing; the text itself is then hashed.
  if (fs::is_regular_file(textOrPath, ec)) return FileMD5(textOrPath);
  Md5 md5;
  md5.Add(textOrPath.data(), textOrPath.size());
  return md5.HexUpper();
}

std::unique_ptr<MappedFile> OpenMappedFile(const std::string& fileName) {
  try {
    return MappedFile::Open(fileName);
  } catch (const std::system_error& e) {
    // Callers see one exception type for unreadable files, with the system's message kept as the
    // second argument.
    throw ETolvaException(TError::Err_Unable_Read_File, {fileName, e.what()});
  }
}

void DeleteFolderTree(const std::string& folder) {
  if (folder.empty()) return;
  // Normalizing first lets the root check below also catch spellings such as "/tmp/..".
  const fs::path path = fs::path(folder).lexically_normal();
  if (path == path.root_path()) return;  // never the whole file system
  std::error_code ec;
  fs::remove_all(path, ec);
}

void RunExternal(const std::string& file, const std::string& folder) {
  if (file.empty() && folder.empty()) return;
  try {
    // The strings are captured by value because the detached thread can outlive this call and its
    // arguments.
    std::thread([file, folder] {
      try {
        ShellOpen(file, folder);
      } catch (...) {
        // An exception leaving a thread's function would end the program, so it is logged here.
        LogCaughtException(TLogLevel::Warning, "RunExternal");
      }
    }).detach();
  } catch (const std::system_error&) {  // no thread: nothing is opened
    LogCaughtException(TLogLevel::Warning, "RunExternal");
  }
}

std::string CompanyReportFolder(const TReportFolderParts& parts, std::string_view subFolder) {
  std::string folder = WithSlash(parts.reportPath);
  // An empty part is skipped together with its slash, so no "//" arises. With "/r", no company,
  // "Out" and no data file the result is "/r/Out/".
  if (!parts.companyName.empty()) folder += SafePathComponent(parts.companyName) + "/";
  // subFolder comes from the calling code and is inserted unchanged, so it may hold several
  // levels.
  if (!subFolder.empty()) folder += std::string(subFolder) + "/";
  if (!parts.dataFileName.empty()) folder += SafePathComponent(parts.dataFileName) + "/";
  return folder;
}
