// The read-ahead of one database file.
#include "store/database_image_prefetch.h"

#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

// What tells one file from its replacement.
struct TFileIdentity {
  // Device and inode tell apart two files of one name; size and modification time catch a file
  // rewritten in place.
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = -1;
  timespec modified{};

  bool operator==(const TFileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
};

std::optional<TFileIdentity> IdentityOf(const std::string& path) {
  struct stat s {};
  if (::stat(path.c_str(), &s) != 0) return std::nullopt;
  return TFileIdentity{s.st_dev, s.st_ino, s.st_size, s.st_mtim};
}

// Compares the text of the paths only, so "a/./b" equals "a/b", while a symbolic link and its
// target count as different.
bool SamePath(const std::string& a, const std::string& b) {
  return a == b || fs::path(a).lexically_normal() == fs::path(b).lexically_normal();
}

}  // namespace

struct TDatabaseImagePrefetch::TState {
  std::string path;
  std::string passPhrase;
  std::thread thread;
  // The worker writes identity, image and readsThrough without a lock; they may be read only after
  // the thread is joined.
  std::optional<TFileIdentity> identity;  // of the file as read
  std::optional<TDatabaseImage> image;
  bool readsThrough = false;  // the image passed its check
  bool taken = false;
};

namespace {

// Guards g_current and, once an object is registered there, its taken flag.
std::mutex g_mutex;
TDatabaseImagePrefetch::TState* g_current = nullptr;

}  // namespace

TDatabaseImagePrefetch::TDatabaseImagePrefetch(std::string path, std::string passPhrase)
    : state_(std::make_unique<TState>()) {
  state_->path = std::move(path);
  state_->passPhrase = std::move(passPhrase);
  // The thread captures the heap state rather than the object; the destructor joins before that
  // state is freed.
  TState* state = state_.get();
  try {
    state->thread = std::thread([state] {
      try {
        // Taken before the read: a file replaced while it is being read then fails the comparison
        // in TakePrefetchedDatabaseImage.
        state->identity = IdentityOf(state->path);
        // Must be the variant that goes straight to the file. ReadDatabaseImage would ask for the
        // prefetched image, and this thread would end up waiting for itself.
        if (state->identity) state->image = ReadDatabaseImageFromFile(state->path, state->passPhrase);
        // The store's import skips its own check of these bytes when this one passed.
        if (state->image) state->readsThrough = DatabaseImageReadsThrough(*state->image);
      } catch (...) {
        // The start reads the file itself and reports what is wrong with it.
        state->image.reset();
      }
    });
  } catch (const std::system_error&) {
    state_->taken = true;  // no thread: nothing to take
  }
  std::lock_guard lock(g_mutex);
  // Only one object is on offer at a time. One constructed while another is registered still reads
  // its file, but its image is never handed out.
  if (g_current == nullptr) g_current = state_.get();
}

TDatabaseImagePrefetch::~TDatabaseImagePrefetch() {
  {
    // Unregistering comes before the join, and waits for a take in progress, so no caller can
    // reach a state about to be freed.
    std::lock_guard lock(g_mutex);
    if (g_current == state_.get()) g_current = nullptr;
  }
  if (state_->thread.joinable()) state_->thread.join();
}

std::optional<TCheckedDatabaseImage> TakePrefetchedDatabaseImage(const std::string& path, std::string_view passPhrase) {
  std::lock_guard lock(g_mutex);
  TDatabaseImagePrefetch::TState* state = g_current;
  if (state == nullptr || state->taken || !SamePath(state->path, path) || state->passPhrase != passPhrase)
    return std::nullopt;
  // Set before the outcome is known: a failed or outdated read-ahead is not tried a second time.
  state->taken = true;
  // Joining with the mutex held cannot deadlock, because the worker never locks g_mutex.
  if (state->thread.joinable()) state->thread.join();
  if (!state->identity || !state->image || !(IdentityOf(path) == state->identity)) {
    state->image.reset();
    return std::nullopt;
  }
  TCheckedDatabaseImage checked{std::move(*state->image), state->readsThrough};
  state->image.reset();
  return checked;
}
