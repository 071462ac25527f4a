// TolvaCrypt: key table generator and the block loop over streams and files.
#include "foundation/tolva_crypt.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

namespace TolvaCrypt {
namespace {

// Fixed values of the generator: every reader and writer of the files must use
// the same ones, so they never change.
constexpr std::uint32_t kSeed = 0x9E3779B9u;
constexpr std::uint32_t kMultiplier = 69069u;

// Old and new tables XORed together: one pass takes data from one phrase to
// the other. Null when the phrases are equal (nothing to do).
std::unique_ptr<TKeyTable> CombinedTable(std::string_view oldPhrase, std::string_view newPhrase) {
  // Equal phrases give equal tables, whose XOR is all zero, so the callers would only rewrite
  // every byte with itself.
  if (oldPhrase == newPhrase) return nullptr;
  auto table = std::make_unique<TKeyTable>();
  TKeyTable other;
  BuildKeyTable(oldPhrase, *table);
  BuildKeyTable(newPhrase, other);
  // Works because XOR cancels itself. A byte 0x41 under an old key byte 0x10 is stored as 0x51;
  // with a new key byte 0x22 the combined byte is 0x32, and 0x51 ^ 0x32 = 0x63 = 0x41 ^ 0x22. An
  // empty phrase adds only zeros, so the same pass then just scrambles or unscrambles.
  for (std::size_t i = 0; i < kKeyTableSize; ++i) (*table)[i] ^= other[i];
  return table;
}

// Closes the descriptor on every way out of the scope; a negative one from a failed open is
// skipped. Do not copy it, since both copies would close the same descriptor.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) ::close(fd);
  }
};

// write may take fewer bytes than asked: if 40000 of 65536 go out, the loop comes back for the
// other 25536. A signal before any byte went out is retried; any other error returns false,
// possibly with part of the data written.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void BuildKeyTable(std::string_view passPhrase, TKeyTable& table) {
  // Must come first: the code below reads phrase[0] and counts on a length of at least 1.
  if (passPhrase.empty()) {
    table.fill(0);
    return;
  }
  const auto* phrase = reinterpret_cast<const std::uint8_t*>(passPhrase.data());
  const auto length = static_cast<std::uint32_t>(passPhrase.size());
  // First byte and length set the start. For "ab" it is 0x61 * 1 + 0x9E3779B9 = 0x9E377A1A, so
  // table[0] is 0x1A ^ 0x61 = 0x7B. A one-byte phrase starts at kSeed itself and differs only
  // through the XOR with the phrase below.
  std::uint32_t state = phrase[0] * (length - 1) + kSeed;
  std::size_t at = 0;
  for (std::uint32_t i = 0; i < kKeyTableSize; ++i) {
    table[i] = static_cast<std::uint8_t>(state) ^ phrase[at];
    // Relies on 32-bit unsigned wrap-around; a wider type here would give the generator a
    // different state. The low byte is used before the step, so table[0] comes from the start
    // state.
    state = state * kMultiplier + i;
    if (++at == passPhrase.size()) at = 0;
  }
}

void XorWithKeyTable(std::uint8_t* buffer, std::uint64_t streamPosition, std::size_t count,
                     const TKeyTable& table) {
  // The key follows the stream position, not the call. With position 16380 and count 10, the first
  // run takes 4 bytes from table[16380], then k returns to 0 for the other 6.
  std::size_t k = static_cast<std::size_t>(streamPosition % kKeyTableSize);
  while (count > 0) {
    // One run up to the end of the table, eight bytes at a time.
    std::size_t run = std::min(count, kKeyTableSize - k);
    count -= run;
    const std::uint8_t* key = table.data() + k;
    // memcpy allows any alignment of buffer and key, and XOR works byte by byte, so the result
    // does not depend on byte order.
    for (; run >= 8; run -= 8, buffer += 8, key += 8) {
      std::uint64_t a, b;
      std::memcpy(&a, buffer, 8);
      std::memcpy(&b, key, 8);
      a ^= b;
      std::memcpy(buffer, &a, 8);
    }
    for (; run > 0; --run) *buffer++ ^= *key++;
    k = 0;
  }
}

bool RekeyStream(std::iostream& stream, std::string_view oldPhrase, std::string_view newPhrase) {
  const auto table = CombinedTable(oldPhrase, newPhrase);
  if (!table) return true;
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  // tellg gives -1 when the stream has failed or cannot tell its position.
  if (size < 0) return false;
  std::vector<char> block(kBlockSize);
  std::streamoff position = 0;
  while (position < size) {
    stream.seekg(position);
    stream.read(block.data(), static_cast<std::streamsize>(kBlockSize));
    const std::streamsize got = stream.gcount();
    if (got <= 0) break;
    // A short last block sets the end and fail bits; without clearing them the seek and write
    // below would do nothing. The read before it gave at least one byte, so there is data to put
    // back.
    stream.clear();
    XorWithKeyTable(reinterpret_cast<std::uint8_t*>(block.data()),
                    static_cast<std::uint64_t>(position), static_cast<std::size_t>(got), *table);
    // Goes back to the start of the block just read, so that it is overwritten in place.
    stream.seekp(position);
    stream.write(block.data(), got);
    if (!stream) return false;
    position += got;
  }
  stream.flush();
  // If a read gave nothing before size was reached, its fail bit is still set here and the result
  // is false.
  return static_cast<bool>(stream);
}

bool RekeyStreamTo(std::istream& source, std::ostream& target, std::string_view oldPhrase,
                   std::string_view newPhrase) {
  const auto table = CombinedTable(oldPhrase, newPhrase);
  source.seekg(0);
  std::vector<char> block(kBlockSize);
  std::uint64_t position = 0;
  while (source) {
    source.read(block.data(), static_cast<std::streamsize>(kBlockSize));
    const std::streamsize got = source.gcount();
    if (got <= 0) break;
    // With equal phrases there is no table, but the data must still reach the target, so the
    // blocks are copied as they are.
    if (table)
      XorWithKeyTable(reinterpret_cast<std::uint8_t*>(block.data()), position,
                      static_cast<std::size_t>(got), *table);
    target.write(block.data(), got);
    if (!target) return false;
    // Counts from the start of the source, so the key does not depend on what the target already
    // holds.
    position += static_cast<std::uint64_t>(got);
  }
  return static_cast<bool>(target);
}

bool RekeyFile(const std::filesystem::path& path, std::string_view oldPhrase,
               std::string_view newPhrase) {
  FdCloser file{::open(path.c_str(), O_RDWR | O_CLOEXEC)};
  if (file.fd < 0) return false;
  ::fchmod(file.fd, S_IRUSR | S_IWUSR);
  // Comes after the mode change above, so a file with equal phrases still has its mode narrowed.
  const auto table = CombinedTable(oldPhrase, newPhrase);
  if (!table) return true;
  std::vector<std::uint8_t> block(kBlockSize);
  off_t position = 0;
  for (;;) {
    // pread and pwrite take the position explicitly, so the block goes back where it came from
    // without seeking. A short read is fine: position grows by what was read and the key stays
    // aligned.
    const ssize_t got = ::pread(file.fd, block.data(), kBlockSize, position);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    XorWithKeyTable(block.data(), static_cast<std::uint64_t>(position),
                    static_cast<std::size_t>(got), *table);
    if (::pwrite(file.fd, block.data(), static_cast<std::size_t>(got), position) != got)
      return false;
    position += got;
  }
}

bool WriteScrambledFile(const std::filesystem::path& path, std::string_view bytes,
                        std::string_view passPhrase) {
  TScrambledFileWriter writer(path, passPhrase);
  std::vector<std::uint8_t> block(kBlockSize);
  for (std::size_t at = 0; writer.Ok() && at < bytes.size(); at += kBlockSize) {
    const std::size_t n = std::min<std::size_t>(kBlockSize, bytes.size() - at);
    // Append scrambles in place, so the caller's constant bytes are copied to a scratch block
    // first.
    std::memcpy(block.data(), bytes.data() + at, n);
    writer.Append(block.data(), n);
  }
  // After a failed Append the writer is closed and this returns false. Empty input skips the loop
  // and commits an empty file.
  return writer.Commit();
}

TScrambledFileWriter::TScrambledFileWriter(const std::filesystem::path& path, std::string_view passPhrase)
    : path_(path), temporary_(path) {
  // Written beside the target and renamed over it: a failed write keeps the old file.
  temporary_ += ".tmp";
  ::unlink(temporary_.c_str());
  // O_EXCL makes sure the file is a new one with this mode, not a leftover with its own. If the
  // open fails, fd_ is negative and Ok, Append and Commit all report false.
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  BuildKeyTable(passPhrase, table_);
}

TScrambledFileWriter::~TScrambledFileWriter() { Abandon(); }

// A negative fd_ means nothing is left to undo, so the destructor can call this after a failure or
// after Commit without touching the files.
void TScrambledFileWriter::Abandon() {
  if (fd_ < 0) return;
  ::close(fd_);
  fd_ = -1;
  ::unlink(temporary_.c_str());
}

// position_ runs on across calls, so the pieces may have any size: after 10 bytes the next call
// starts at table[10], as if all came at once.
bool TScrambledFileWriter::Append(std::uint8_t* bytes, std::size_t count) {
  if (fd_ < 0) return false;
  XorWithKeyTable(bytes, position_, count, table_);
  if (!WriteAll(fd_, reinterpret_cast<const char*>(bytes), count)) {
    Abandon();
    return false;
  }
  position_ += count;
  return true;
}

bool TScrambledFileWriter::Commit() {
  if (fd_ < 0) return false;
  // The content must be on disk before the rename, or a crash could leave the target's name on an
  // incomplete file.
  if (::fsync(fd_) != 0) {
    Abandon();
    return false;
  }
  ::close(fd_);
  // Cleared before the rename, so the destructor finds nothing to remove and a later Append or
  // Commit returns false.
  fd_ = -1;
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    ::unlink(temporary_.c_str());
    return false;
  }
  // The rename itself reaches the disk only with its folder.
  const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : ".";
  // The new file is already in place here, so a folder that cannot be opened or synced does not
  // turn the result into false.
  FdCloser dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (dir.fd >= 0) ::fsync(dir.fd);
  return true;
}

}  // namespace TolvaCrypt
