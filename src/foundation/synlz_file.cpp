// The ".synlz" container over liblz4's frame format, read and written in chunks.
#include "foundation/synlz_file.h"

#include <fcntl.h>
#include <lz4frame.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/tolva_crypt.h"

namespace {

constexpr std::size_t kChunk = 256 * 1024;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

struct CompressionContext {
  LZ4F_cctx* ctx = nullptr;
  CompressionContext() { LZ4F_createCompressionContext(&ctx, LZ4F_VERSION); }
  ~CompressionContext() { LZ4F_freeCompressionContext(ctx); }
};

struct DecompressionContext {
  LZ4F_dctx* ctx = nullptr;
  DecompressionContext() { LZ4F_createDecompressionContext(&ctx, LZ4F_VERSION); }
  ~DecompressionContext() { LZ4F_freeDecompressionContext(ctx); }
};

// Feeds chunks from `next` through one LZ4 frame into the file after the magic.
template <typename NextChunk>
bool WriteContainer(const std::filesystem::path& target, std::uint32_t magic,
                    unsigned long long contentSize, NextChunk next) {
  FilePtr out(std::fopen(target.c_str(), "wb"));
  if (!out) return false;
  bool ok = [&] {
    unsigned char header[4];
    for (int i = 0; i < 4; ++i) header[i] = static_cast<unsigned char>(magic >> (8 * i));
    if (std::fwrite(header, 1, 4, out.get()) != 4) return false;
    CompressionContext cc;
    if (!cc.ctx) return false;
    LZ4F_preferences_t prefs{};
    prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
    prefs.frameInfo.contentSize = contentSize;
    std::vector<char> buffer(LZ4F_compressBound(kChunk, &prefs) + LZ4F_HEADER_SIZE_MAX);
    auto put = [&](std::size_t n) {
      return !LZ4F_isError(n) && std::fwrite(buffer.data(), 1, n, out.get()) == n;
    };
    if (!put(LZ4F_compressBegin(cc.ctx, buffer.data(), buffer.size(), &prefs))) return false;
    std::string_view chunk;
    int state;
    while ((state = next(chunk)) > 0)
      if (!put(LZ4F_compressUpdate(cc.ctx, buffer.data(), buffer.size(), chunk.data(),
                                   chunk.size(), nullptr)))
        return false;
    if (state < 0) return false;
    return put(LZ4F_compressEnd(cc.ctx, buffer.data(), buffer.size(), nullptr));
  }();
  ok = std::fflush(out.get()) == 0 && ok;
  out.reset();
  if (!ok) std::remove(target.c_str());
  return ok;
}

}  // namespace

bool WriteSynLzFile(const std::filesystem::path& target, std::string_view bytes,
                    std::uint32_t magic) {
  std::size_t at = 0;
  return WriteContainer(target, magic, bytes.size(), [&](std::string_view& chunk) {
    if (at >= bytes.size()) return 0;
    chunk = bytes.substr(at, kChunk);
    at += chunk.size();
    return 1;
  });
}

bool CompressFileToSynLz(const std::filesystem::path& source, const std::filesystem::path& target,
                         std::uint32_t magic) {
  FilePtr in(std::fopen(source.c_str(), "rb"));
  if (!in) return false;
  std::vector<char> buffer(kChunk);
  // No content size in the frame header: the file may still grow while it is read.
  return WriteContainer(target, magic, 0, [&](std::string_view& chunk) {
    const std::size_t n = std::fread(buffer.data(), 1, buffer.size(), in.get());
    if (n == 0) return std::ferror(in.get()) ? -1 : 0;
    chunk = std::string_view(buffer.data(), n);
    return 1;
  });
}

std::optional<std::string> ReadSynLzFile(const std::filesystem::path& file, std::uint32_t magic) {
  FilePtr in(std::fopen(file.c_str(), "rb"));
  if (!in) return std::nullopt;
  unsigned char header[4];
  if (std::fread(header, 1, 4, in.get()) != 4) return std::nullopt;
  std::uint32_t found = 0;
  for (int i = 0; i < 4; ++i) found |= static_cast<std::uint32_t>(header[i]) << (8 * i);
  if (found != magic) return std::nullopt;
  DecompressionContext dc;
  if (!dc.ctx) return std::nullopt;
  std::string result;
  std::vector<char> input(kChunk), output(kChunk);
  for (;;) {
    const std::size_t got = std::fread(input.data(), 1, input.size(), in.get());
    if (got == 0) return std::nullopt;  // cut off before the end of the frame
    std::size_t used = 0, expect = 0, outSize = 0;
    do {
      std::size_t inSize = got - used;
      outSize = output.size();
      expect = LZ4F_decompress(dc.ctx, output.data(), &outSize, input.data() + used, &inSize,
                               nullptr);
      if (LZ4F_isError(expect)) return std::nullopt;
      result.append(output.data(), outSize);
      used += inSize;
    } while (expect != 0 && (used < got || outSize == output.size()));
    if (expect == 0) break;
  }
  return result;
}

TOwnedBytes& TOwnedBytes::operator=(TOwnedBytes&& other) noexcept {
  if (this != &other) {
    Free();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    release_ = other.release_;
  }
  return *this;
}

char* TOwnedBytes::Take() {
  size_ = capacity_ = 0;
  return std::exchange(data_, nullptr);
}

void TOwnedBytes::Free() {
  if (data_ != nullptr && release_ != nullptr) release_(data_);
  data_ = nullptr;
  size_ = capacity_ = 0;
}

namespace {

// Input and output pieces of the one-pass routines.
constexpr std::size_t kBlock = 4u << 20;
constexpr std::size_t kReadChunk = 1u << 20;
// LZ4 expands at most about 255 times; a larger announced size is a lie.
constexpr unsigned long long kMaxRatio = 256;

// A large buffer about to be filled once: asked for in huge pages, so that
// filling it costs a few page faults instead of one per 4 KB.
void AdviseHugePages(char* data, std::size_t size) {
  constexpr std::uintptr_t kHuge = 2u << 20;
  if (size < 4 * kHuge) return;
  const auto start = (reinterpret_cast<std::uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

void PutMagic(std::uint8_t* out, std::uint32_t magic) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(magic >> (8 * i));
}

}  // namespace

bool WriteScrambledSynLzFile(const std::filesystem::path& path, std::string_view bytes, std::uint32_t magic,
                             std::string_view passPhrase) {
  TolvaCrypt::TScrambledFileWriter writer(path, passPhrase);
  CompressionContext cc;
  if (!writer.Ok() || !cc.ctx) return false;
  LZ4F_preferences_t prefs{};
  prefs.frameInfo.blockSizeID = LZ4F_max4MB;
  prefs.frameInfo.blockMode = LZ4F_blockIndependent;
  prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
  prefs.frameInfo.contentSize = bytes.size();
  std::vector<std::uint8_t> out(4 + LZ4F_HEADER_SIZE_MAX + LZ4F_compressBound(kBlock, &prefs));
  PutMagic(out.data(), magic);
  std::size_t n = LZ4F_compressBegin(cc.ctx, out.data() + 4, out.size() - 4, &prefs);
  if (LZ4F_isError(n) || !writer.Append(out.data(), 4 + n)) return false;
  // Whole blocks go straight from the source into the output buffer.
  for (std::size_t at = 0; at < bytes.size(); at += kBlock) {
    const std::size_t piece = std::min(kBlock, bytes.size() - at);
    n = LZ4F_compressUpdate(cc.ctx, out.data(), out.size(), bytes.data() + at, piece, nullptr);
    if (LZ4F_isError(n) || (n > 0 && !writer.Append(out.data(), n))) return false;
  }
  n = LZ4F_compressEnd(cc.ctx, out.data(), out.size(), nullptr);
  if (LZ4F_isError(n) || !writer.Append(out.data(), n)) return false;
  return writer.Commit();
}

std::optional<TOwnedBytes> ReadScrambledSynLzFile(const std::filesystem::path& path, std::uint32_t magic,
                                                  std::string_view passPhrase, TOwnedBytes::Allocate allocate,
                                                  TOwnedBytes::Release release) {
  struct Fd {
    int fd;
    ~Fd() {
      if (fd >= 0) ::close(fd);
    }
  } file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (file.fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(file.fd, &st) != 0 || st.st_size <= 4) return std::nullopt;
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  TolvaCrypt::TKeyTable table;
  TolvaCrypt::BuildKeyTable(passPhrase, table);
  // A small file needs no chunk larger than itself (the chunk is zeroed once).
  std::vector<std::uint8_t> chunk(static_cast<std::size_t>(std::min<std::uint64_t>(kReadChunk, fileSize)));
  std::uint64_t position = 0;  // of the next chunk in the file
  std::size_t held = 0, used = 0;
  // The next chunk of the file, unscrambled; false at the end or on an error.
  auto next = [&] {
    for (;;) {
      const ssize_t got = ::pread(file.fd, chunk.data(), chunk.size(), static_cast<off_t>(position));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      TolvaCrypt::XorWithKeyTable(chunk.data(), position, static_cast<std::size_t>(got), table);
      position += static_cast<std::uint64_t>(got);
      held = static_cast<std::size_t>(got);
      used = 0;
      return true;
    }
  };
  if (!next() || held < 4) return std::nullopt;
  std::uint32_t found = 0;
  for (int i = 0; i < 4; ++i) found |= static_cast<std::uint32_t>(chunk[static_cast<std::size_t>(i)]) << (8 * i);
  if (found != magic) return std::nullopt;
  used = 4;
  DecompressionContext dc;
  if (!dc.ctx) return std::nullopt;
  LZ4F_frameInfo_t info{};
  std::size_t headerSize = held - used;
  std::size_t expect = LZ4F_getFrameInfo(dc.ctx, &info, chunk.data() + used, &headerSize);
  if (LZ4F_isError(expect)) return std::nullopt;
  used += headerSize;
  if (info.contentSize == 0 || info.contentSize > fileSize * kMaxRatio ||
      info.contentSize > std::numeric_limits<std::size_t>::max())
    return std::nullopt;
  const auto size = static_cast<std::size_t>(info.contentSize);
  // Untouched room costs no memory; it saves the copy of a first growth. A
  // whole block of room behind the output lets the decoder write into it
  // straight instead of into a buffer of its own and copying from there.
  const std::size_t capacity = size + std::max<std::size_t>(size / 4 + (1u << 20), kBlock);
  TOwnedBytes result(static_cast<char*>(allocate(capacity)), size, release, capacity);
  if (result.Data() == nullptr) return std::nullopt;
  AdviseHugePages(result.Data(), capacity);
  std::size_t produced = 0;
  while (expect != 0) {
    if (used == held && !next()) return std::nullopt;  // cut off before the end of the frame
    std::size_t inSize = held - used;
    std::size_t outSize = capacity - produced;
    expect = LZ4F_decompress(dc.ctx, result.Data() + produced, &outSize, chunk.data() + used, &inSize, nullptr);
    if (LZ4F_isError(expect) || (inSize == 0 && outSize == 0)) return std::nullopt;
    produced += outSize;
    if (produced > size) return std::nullopt;  // more than the frame announced
    used += inSize;
  }
  // Nothing may follow the frame, and the frame must fill what it announced.
  if (used != held || position != fileSize || produced != size) return std::nullopt;
  return result;
}
