// mmap behind RAII.
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {
struct FileDescriptor {
  int fd;
  ~FileDescriptor() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void Fail(const std::string& what, const std::string& path) {
  throw std::system_error(errno, std::generic_category(), what + " " + path);
}
}  // namespace

std::unique_ptr<MappedFile> MappedFile::Open(const std::string& path) {
  const FileDescriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) {
    if (errno == ENOENT) return nullptr;
    Fail("open", path);
  }
  struct stat info{};
  if (::fstat(file.fd, &info) != 0) Fail("stat", path);
  if (!S_ISREG(info.st_mode)) {
    errno = EISDIR;
    Fail("open", path);
  }
  const auto size = static_cast<size_t>(info.st_size);
  if (size == 0) return std::make_unique<MappedFile>(Key{}, nullptr, 0);
  void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file.fd, 0);
  if (data == MAP_FAILED) Fail("mmap", path);
  return std::make_unique<MappedFile>(Key{}, data, size);
}

MappedFile::~MappedFile() {
  if (data_ != nullptr) ::munmap(data_, size_);
}
