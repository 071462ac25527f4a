// Zip packages of workbook files through libzip: a writer that collects parts and
// produces the package bytes, and a reader that lists and reads parts within size
// caps, so that a zip bomb or a broken archive ends in a clear error.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct zip;
struct zip_source;

namespace workbook::detail {

class ZipWriter {
 public:
  explicit ZipWriter(int compressionLevel);
  ~ZipWriter();
  ZipWriter(const ZipWriter&) = delete;
  ZipWriter& operator=(const ZipWriter&) = delete;
  // Adds a part; the writer keeps the bytes until finish.
  void add(const std::string& name, std::string bytes);
  // Compresses everything and returns the package bytes.
  std::string finish();

 private:
  zip* archive_ = nullptr;
  zip_source* target_ = nullptr;
  std::deque<std::string> parts_;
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

 private:
  std::int64_t find(std::string_view name) const;
  zip* archive_ = nullptr;
  ZipLimits limits_;
  std::uint64_t totalRead_ = 0;
  std::vector<std::string> names_;
};

// Throws ETolvaException(Err_Unable_Read_File) with the reason.
[[noreturn]] void throwBrokenPackage(const std::string& reason);

}  // namespace workbook::detail
