// The ".synlz" container over liblz4's frame format, read and written in chunks.
#include "foundation/synlz_file.h"

#include <lz4frame.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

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

std::optional<std::string> PackSynLz(std::string_view bytes, std::uint32_t magic) {
  LZ4F_preferences_t prefs{};
  prefs.frameInfo.contentChecksumFlag = LZ4F_contentChecksumEnabled;
  prefs.frameInfo.contentSize = bytes.size();
  prefs.frameInfo.blockSizeID = LZ4F_max4MB;
  std::string out(4 + LZ4F_compressFrameBound(bytes.size(), &prefs), '\0');
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(magic >> (8 * i));
  const std::size_t n = LZ4F_compressFrame(out.data() + 4, out.size() - 4, bytes.data(), bytes.size(), &prefs);
  if (LZ4F_isError(n)) return std::nullopt;
  out.resize(4 + n);
  return out;
}

std::optional<std::string> UnpackSynLz(std::string_view container, std::uint32_t magic) {
  if (container.size() < 4) return std::nullopt;
  std::uint32_t found = 0;
  for (int i = 0; i < 4; ++i) found |= static_cast<std::uint32_t>(static_cast<unsigned char>(container[i])) << (8 * i);
  if (found != magic) return std::nullopt;
  DecompressionContext dc;
  if (!dc.ctx) return std::nullopt;
  const char* in = container.data() + 4;
  std::size_t left = container.size() - 4;
  LZ4F_frameInfo_t info{};
  std::size_t used = left;
  std::size_t expect = LZ4F_getFrameInfo(dc.ctx, &info, in, &used);
  if (LZ4F_isError(expect)) return std::nullopt;
  in += used;
  left -= used;
  // The announced size is only a hint (bounded), never trusted for more.
  std::string result;
  if (info.contentSize > 0 && info.contentSize <= (1ull << 32)) result.reserve(static_cast<std::size_t>(info.contentSize));
  std::vector<char> output(4u << 20);
  while (expect != 0) {
    if (left == 0) return std::nullopt;  // cut off before the end of the frame
    std::size_t inSize = left;
    std::size_t outSize = output.size();
    expect = LZ4F_decompress(dc.ctx, output.data(), &outSize, in, &inSize, nullptr);
    if (LZ4F_isError(expect) || (inSize == 0 && outSize == 0)) return std::nullopt;
    result.append(output.data(), outSize);
    in += inSize;
    left -= inSize;
  }
  if (left != 0) return std::nullopt;
  return result;
}
