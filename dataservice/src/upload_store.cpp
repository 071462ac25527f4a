// Part storage of uploads.
#include "upload_store.h"

#include <fstream>
#include <vector>

#include "foundation/crc32c.h"

namespace fs = std::filesystem;

// Builds uploaded files from parts of a fixed size, so a file's length on disk decides which parts
// are acceptable. StorePart makes all its refusals before it touches the file, then cuts, appends
// and remembers the new size and running checksum. Those notes and the starters live only in
// memory, keyed by path and guarded by mutex_; a missing checksum is computed again from disk.
TUploadStore::TUploadStore(fs::path root, fs::path storedRoot, std::uint64_t quota)
    : root_(std::move(root)), storedRoot_(std::move(storedRoot)), quota_(quota) {}

bool TUploadStore::StartedBy(const std::string& owner, const std::string& name,
                             const std::string& sender) const {
  std::lock_guard lock(mutex_);
  const auto it = starters_.find(PathOf(owner, name));
  return it == starters_.end() || it->second.empty() || it->second == sender;
}

fs::path TUploadStore::PathOf(const std::string& owner, const std::string& name) const {
  return root_ / owner / name;
}

// Takes no lock: StorePart calls it with mutex_ held, and locking that again would deadlock. A
// folder that does not exist counts as zero bytes.
std::uint64_t TUploadStore::Held(const std::string& owner) const {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (fs::directory_iterator it(root_ / owner, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec)) bytes += it->file_size(ec);
  if (storedRoot_.empty()) return bytes;
  ec.clear();
  for (fs::recursive_directory_iterator it(storedRoot_ / owner, ec), end; !ec && it != end;
       it.increment(ec))
    if (it->is_regular_file(ec)) bytes += it->file_size(ec);
  return bytes;
}

// Only needed when a part is resent or the service restarted mid-upload.
std::uint32_t TUploadStore::CrcOfPrefix(const fs::path& path, std::uint64_t length) const {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> chunk(1 << 16);
  std::uint32_t crc = 0;
  while (length > 0 && in) {
    in.read(chunk.data(), static_cast<std::streamsize>(std::min<std::uint64_t>(length, chunk.size())));
    const auto got = static_cast<std::uint64_t>(in.gcount());
    if (got == 0) break;
    // The checksum so far is the start value for the next piece, so pieces give the same result as
    // one pass. StorePart extends a file's checksum the same way.
    crc = Crc32c(std::string_view(chunk.data(), got), crc);
    length -= got;
  }
  return crc;
}

TPartOutcome TUploadStore::StorePart(const std::string& owner, const std::string& name,
                                     std::uint64_t part, std::string_view content, bool intact,
                                     const std::string& sender) {
  std::lock_guard lock(mutex_);
  const fs::path path = PathOf(owner, name);
  std::error_code ec;
  const bool exists = fs::is_regular_file(path, ec);
  const std::uint64_t have = exists ? fs::file_size(path, ec) : 0;
  TPartOutcome outcome;
  if (auto starter = starters_.find(path); !exists && starter != starters_.end()) {
    starters_.erase(starter);  // attached or removed since: the name is free again
  } else if (starter != starters_.end() && !starter->second.empty() && starter->second != sender) {
    outcome.status = 403;
    outcome.error = "upload: the file was started by another user";
    return outcome;
  }
  auto known = progress_.find(path);
  // A different size on disk means the file changed since the last part, so the remembered
  // checksum no longer describes it.
  if (known != progress_.end() && known->second.size != have) {
    progress_.erase(known);
    known = progress_.end();
  }
  auto current = [&] {
    outcome.sizeAll = have;
    outcome.crcAll = known != progress_.end() ? known->second.crc : CrcOfPrefix(path, have);
    return outcome;
  };
  // Checked before multiplying: a huge part number must not wrap the offset.
  if (part > kMaxUploadFile / kUploadPartSize || part * kUploadPartSize + content.size() > kMaxUploadFile) {
    outcome.status = 413;
    outcome.error = "upload: file too large";
    return outcome;
  }
  const std::uint64_t offset = part * kUploadPartSize;
  // With two full parts held, part 2 appends, parts 0 and 1 are resends, and part 3 would leave a
  // gap.
  if (offset > have) {
    outcome.status = 409;
    outcome.error = "upload: part " + std::to_string(part) + " does not follow the parts received";
    return outcome;
  }
  if (!intact) return current();
  // Held already includes this file, and a resend drops its bytes past the offset. Holding 100
  // bytes, with 10 in this file, 4 bytes at offset 8 make 100 - 2 + 4 = 102.
  if (Held(owner) - (have - offset) + content.size() > quota_) {
    outcome.status = 413;
    outcome.error = "upload: the customer's upload quota of " + std::to_string(quota_) +
                    " bytes is used up";
    return outcome;
  }
  std::uint32_t crc = 0;
  // An append continues the remembered checksum; a resend, or an append with none remembered,
  // reads the kept prefix; offset 0 starts from 0.
  if (offset == have && known != progress_.end()) crc = known->second.crc;
  else if (offset > 0) crc = CrcOfPrefix(path, offset);
  fs::create_directories(path.parent_path());
  // Must come before the append, which writes at the end of the file.
  if (offset < have) fs::resize_file(path, offset);  // a resent part replaces what followed it
  {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out) {
      // A failed write may leave part of the content behind, so the next call has to take size and
      // checksum from disk.
      progress_.erase(path);
      outcome.status = 500;
      outcome.error = "upload: the part could not be stored";
      return outcome;
    }
  }
  const Progress now{offset + content.size(), Crc32c(content, crc)};
  progress_[path] = now;
  // Keeps an existing entry, so later parts never change the starter.
  starters_.try_emplace(path, sender);
  outcome.sizeAll = now.size;
  outcome.crcAll = now.crc;
  return outcome;
}
