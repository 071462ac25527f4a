// The descriptor limit and count of the process.
#include "platform/descriptor_limit.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include <limits>

std::size_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return DescriptorLimit();
  // A process may raise its soft limit up to the hard one without privileges.
  if (limit.rlim_cur != limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &raised);
  }
  // Read again rather than assumed, so a failed raise reports the old limit.
  return DescriptorLimit();
}

std::size_t DescriptorLimit() {
  rlimit limit{};
  // No limit, a failed query and a value too large for size_t all give the maximum, which
  // DescriptorsFree takes as unlimited.
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > std::numeric_limits<std::size_t>::max())
    return std::numeric_limits<std::size_t>::max();
  return static_cast<std::size_t>(limit.rlim_cur);
}

namespace {

// The count, or 0 with the error of the opening.
std::size_t CountOpen(int& error) {
  error = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  if (!dir) {
    error = errno;
    return 0;
  }
  std::size_t count = 0;
  // Skips "." and "..", which are not descriptors.
  while (const dirent* entry = ::readdir(dir))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(dir);
  // The directory's own descriptor was counted.
  return count > 0 ? count - 1 : 0;
}

}  // namespace

std::size_t OpenDescriptorCount() {
  int error = 0;
  return CountOpen(error);
}

bool DescriptorsFree(std::size_t needed) {
  const std::size_t limit = DescriptorLimit();
  if (limit == std::numeric_limits<std::size_t>::max()) return true;
  int error = 0;
  const std::size_t open = CountOpen(error);
  // Counting needs a descriptor itself: a full table cannot open the folder.
  if (error == EMFILE || error == ENFILE) return false;
  // Any open process has descriptors to count here, so 0 is taken as unknown.
  if (open == 0) return true;
  // With a limit of 1024 and 1020 open, 4 more fit and 5 do not.
  return open + needed <= limit;
}

TSpareDescriptor::TSpareDescriptor() { Take(); }

TSpareDescriptor::~TSpareDescriptor() { Release(); }

void TSpareDescriptor::Release() {
  if (fd_ >= 0) ::close(fd_);
  // Forgetting the number keeps a second Release from closing a descriptor that has since reused
  // it.
  fd_ = -1;
}

bool TSpareDescriptor::Take() {
  // A spare already held is kept; after a failure fd_ stays negative, so a later call tries again.
  if (fd_ < 0) fd_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd_ >= 0;
}
