// Copies of the files the web server sends, checked against the disk by one stat.
#include "webapi/file_memory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <mutex>

#include "foundation/service_file_helpers.h"
#include "webapi/web_paths.h"

namespace {

// Keeps files in memory and sends them again without reading while the disk still shows the same
// file. Current looks a copy up and checks it with one stat; when it returns null, Load reads the
// file, prepares its headers and may keep the result. AnswerWithCopy then turns a copy into a full
// answer or a 304. The lock covers only the map and its byte count, never the disk work, and
// shared pointers keep a copy alive for a request after the map has dropped it.
std::int64_t ModifiedNs(const struct stat& st) {
  return static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

bool SameFile(const TFileCopy& copy, const struct stat& st) {
  // Device and inode notice a file replaced by another of the same size and time; size and time
  // notice one rewritten in place.
  return S_ISREG(st.st_mode) && copy.device == static_cast<std::uint64_t>(st.st_dev) &&
         copy.inode == static_cast<std::uint64_t>(st.st_ino) && copy.size == static_cast<std::uint64_t>(st.st_size) &&
         copy.modifiedNs == ModifiedNs(st);
}

std::string HexOf(std::uint64_t n) {
  // A 64-bit number has at most 16 hex digits, so the conversion always fits; 255 gives "ff".
  char text[20];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, n, 16);
  return std::string(text, end);
}

// A closed descriptor whatever happens.
struct TFileHandle {
  int fd;
  ~TFileHandle() {
    if (fd >= 0) ::close(fd);
  }
};

std::string_view TrimmedTag(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // A weak tag matches as its strong form: the comparison of a GET is the weak one.
  if (text.substr(0, 2) == "W/") text.remove_prefix(2);
  return text;
}

// Splitting at commas suits the tags made here, which hold only hex digits, a dash and the quotes.
// "*" matches whatever the copy is.
bool TagListNames(std::string_view list, std::string_view etag) {
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    const std::string_view item = TrimmedTag(list.substr(0, comma));
    if (item == "*" || item == etag) return true;
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return false;
}

}  // namespace

std::shared_ptr<const TFileCopy> TFileMemory::Current(const std::string& key) const {
  std::shared_ptr<const TFileCopy> copy;
  {
    std::shared_lock guard(lock_);
    const auto it = files_.find(key);
    if (it == files_.end()) return nullptr;
    copy = it->second;
  }
  struct stat st {};
  // An outdated copy is only refused, not removed, as the lock is shared; the next Load for the
  // key replaces or forgets it.
  if (::stat(copy->path.c_str(), &st) != 0 || !SameFile(*copy, st)) return nullptr;
  return copy;
}

std::shared_ptr<const TFileCopy> TFileMemory::Load(const std::string& key, const std::filesystem::path& path,
                                                   TFileTypes types, TFileKeep keep) {
  // Takes the lock itself, so it must not be called while the lock is held. The size comes off
  // bytes_ before the entry goes.
  const auto forget = [&] {
    std::unique_lock guard(lock_);
    if (const auto it = files_.find(key); it != files_.end()) {
      bytes_ -= it->second->size;
      files_.erase(it);
    }
  };
  const TFileHandle file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  struct stat before {};
  // Asked of the open descriptor, not the path, so the details belong to the very file that is
  // read, even if the name is given to another meanwhile.
  if (file.fd < 0 || ::fstat(file.fd, &before) != 0 || !S_ISREG(before.st_mode)) {
    forget();
    return nullptr;
  }
  std::string text(static_cast<std::size_t>(before.st_size), '\0');
  std::size_t done = 0;
  // A read may return less than asked or be interrupted by a signal, so it goes on until the
  // expected size is reached or the file ends early.
  while (done < text.size()) {
    const ssize_t n = ::read(file.fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      forget();
      return nullptr;
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  text.resize(done);
  ++reads_;
  auto copy = std::make_shared<TFileCopy>();
  copy->path = path.string();
  copy->device = static_cast<std::uint64_t>(before.st_dev);
  copy->inode = static_cast<std::uint64_t>(before.st_ino);
  copy->size = static_cast<std::uint64_t>(before.st_size);
  copy->modifiedNs = ModifiedNs(before);
  copy->lastModified = HttpDate(before.st_mtim.tv_sec);
  // A modified time of 255 ns and a size of 16 give "ff-10", quotes included, so a change of
  // either makes a new tag.
  copy->etag = "\"" + HexOf(static_cast<std::uint64_t>(copy->modifiedNs)) + "-" + HexOf(copy->size) + "\"";
  std::string type;
  if (types == TFileTypes::Attachment) {
    std::string fileName;
    MimeTypeOfFile(copy->path, fileName, type);
    if (!type.empty()) {
      // A quote inside the name would end the quoted header value too early.
      std::replace(fileName.begin(), fileName.end(), '"', '_');
      copy->disposition = "attachment; filename=\"" + fileName + "\"";
    }
  }
  // When no attachment type was found, the type comes from the file name and no disposition is
  // sent.
  copy->contentType = type.empty() ? ContentTypeOf(path.filename().string()) : type;
  copy->body = std::make_shared<const TSharedBody>(std::move(text));
  // A file written while it was read is sent as read, but not kept.
  struct stat after {};
  const bool whole = done == copy->size && ::fstat(file.fd, &after) == 0 && SameFile(*copy, after);
  // Forgetting here also drops an earlier copy under this key, which the disk may have outrun.
  if (keep == TFileKeep::Once || !whole || copy->size > maxFileBytes_) {
    forget();
    return copy;
  }
  std::unique_lock guard(lock_);
  // The old copy goes first, so its bytes are not counted twice and do not push out others.
  if (const auto it = files_.find(key); it != files_.end()) {
    bytes_ -= it->second->size;
    files_.erase(it);
  }
  // Full: others make room; the bound matters more than which copies stay.
  while (bytes_ + copy->size > maxBytes_ && !files_.empty()) {
    bytes_ -= files_.begin()->second->size;
    files_.erase(files_.begin());
  }
  files_[key] = copy;
  bytes_ += copy->size;
  return copy;
}

std::uint64_t TFileMemory::Bytes() const {
  std::shared_lock guard(lock_);
  return bytes_;
}

void AnswerWithCopy(const TFileCopy& copy, const TWebRequest& request, TWebResponse& response) {
  response.SetHeader("Last-Modified", copy.lastModified);
  response.SetHeader("ETag", copy.etag);
  // If-None-Match decides when sent; If-Modified-Since only without it.
  const std::string noneMatch = request.Header("if-none-match");
  // The date is compared as text: only the exact value sent before counts as unchanged.
  const bool unchanged = !noneMatch.empty() ? TagListNames(noneMatch, copy.etag)
                                            : request.Header("if-modified-since") == copy.lastModified;
  if (unchanged) {
    response.status = 304;
    response.body.clear();
    response.shared.reset();
    return;
  }
  if (!copy.disposition.empty()) response.SetHeader("Content-Disposition", copy.disposition);
  response.SetHeader("Content-Type", copy.contentType);
  response.status = 200;
  response.body.clear();
  // The body is shared with the copy, not duplicated for each request.
  response.shared = copy.body;
}
