// Zip packages of workbook files through libzip: a writer that collects parts and
// produces the package bytes, and a reader that lists and reads parts within size
// caps, so that a zip bomb or a broken archive ends in a clear error.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct zip;
struct zip_source;

namespace workbook::detail {

// A part already deflated (raw deflate), with what the zip directory needs of it.
struct DeflatedPart {
  std::vector<std::string> pieces;  // the compressed stream in order, as it came
  std::uint64_t size = 0;           // before compression
  std::uint32_t crc = 0;
  std::uint64_t compressedSize() const;
};

// Deflates a large part while it is still being written: the writer hands over
// filled blocks and other threads compress them, each block on its own with the
// end of the block before it as dictionary, joined in order into one stream (as
// parallel gzip tools do). Building the text and compressing it overlap. A part
// that stays within one block is compressed on the calling thread at finish.
class PartDeflater {
 public:
  static constexpr std::size_t kBlockSize = 256 * 1024;

  explicit PartDeflater(int compressionLevel);
  ~PartDeflater();
  PartDeflater(const PartDeflater&) = delete;
  PartDeflater& operator=(const PartDeflater&) = delete;

  // Hands over the filled block and gives back an empty one in its place.
  void handOver(std::string& block);
  // Compresses the last block and joins everything in order.
  DeflatedPart finish(std::string last);

 private:
  struct Job {
    std::string block;
    std::string dictionary;  // the end of the block before
    std::string deflated;
    std::uint32_t crc = 0;
    bool taken = false;
    bool done = false;
  };
  void run();
  void collectDone();  // with mutex_ held
  void stop();

  int level_;
  std::size_t threads_;
  DeflatedPart out_;
  std::string dictionary_;
  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;  // in the order of the part
  std::vector<std::string> spare_;
  bool closing_ = false;
  std::exception_ptr failure_;
};

class ZipWriter {
 public:
  explicit ZipWriter(int compressionLevel);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  // Adds a part; the writer keeps the bytes until finish.
  void add(const std::string& name, std::string bytes);
  // Adds a part deflated beforehand; it is stored as it is.
  void add(const std::string& name, DeflatedPart part);
  // Compresses everything and returns the package bytes.
  std::string finish();

 private:
  zip* archive_ = nullptr;
  zip_source* target_ = nullptr;
  std::deque<std::string> parts_;
  std::deque<DeflatedPart> deflated_;
  int level_;
};

struct ZipLimits {
  std::uint64_t maxPartSize;
  std::uint64_t maxTotalSize;
  double maxCompressionRatio;
  std::uint64_t maxEntries;
};

class ZipReader {
 public:
  // Opens the package in memory (the bytes must outlive the reader).
  ZipReader(std::string_view bytes, const ZipLimits& limits);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  bool has(std::string_view name) const;
  // The part's bytes; throws when it is missing, broken or beyond the caps.
  std::string read(std::string_view name);
  // The part's bytes, or nothing when it is missing.
  bool tryRead(std::string_view name, std::string& out);
  // The entries no read has asked for, in the package's order.
  std::vector<std::string> unreadNames() const;

 private:
  std::int64_t find(std::string_view name) const;
  zip* archive_ = nullptr;
  ZipLimits limits_;
  std::uint64_t totalRead_ = 0;
  std::vector<std::string> names_;
  std::vector<char> asked_;  // per entry of names_
};

// Throws ETolvaException(Err_Unable_Read_File) with the reason.
[[noreturn]] void throwBrokenPackage(const std::string& reason);
// Throws ETolvaException(Err_Unable_Read_File): the workbook is beyond what the reader takes.
[[noreturn]] void throwTooLarge(const std::string& what);

}  // namespace workbook::detail
