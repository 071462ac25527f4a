// TFileMemory: copies of the files the web server sends (the browser
// application's pages and files, safety data sheets, add-ons) kept in memory
// with their validators, so a request for an unchanged file costs one stat
// and no read. A copy holds while the file on disk is the one copied (device,
// inode, size and modification time); bounded in all and per file. Any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "webapi/web_types.h"

struct TFileCopy {
  std::string path;  // the confined path it was read from
  std::uint64_t device = 0, inode = 0, size = 0;
  std::int64_t modifiedNs = 0;
  std::string lastModified;  // HTTP date
  std::string etag;          // quoted, from size and modification time
  std::string contentType;
  std::string disposition;  // empty: none
  std::shared_ptr<const TSharedBody> body;
};

// The types a served file gets: the web's own, or for documents their own
// type and a download name.
enum class TFileTypes { Web, Attachment };
// Whether a served file's copy stays in memory for the next asks, or is sent once.
enum class TFileKeep { Keep, Once };

class TFileMemory {
 public:
  explicit TFileMemory(std::uint64_t maxBytes = kMaxBytes, std::uint64_t maxFileBytes = kMaxFileBytes)
      : maxBytes_(maxBytes), maxFileBytes_(maxFileBytes) {}

  // The copy kept under key while its file is unchanged; nullptr otherwise.
  std::shared_ptr<const TFileCopy> Current(const std::string& key) const;
  // Reads the file at path (confined by the caller) and keeps the copy under
  // key when it fits; nullptr when it is no regular file or cannot be read.
  // Attachment: documents get their own type and a download name.
  std::shared_ptr<const TFileCopy> Load(const std::string& key, const std::filesystem::path& path,
                                        TFileTypes types, TFileKeep keep = TFileKeep::Keep);
  // Files read from disk so far (a test's measure of the copies used).
  std::uint64_t Reads() const { return reads_.load(); }
  std::uint64_t Bytes() const;

  static constexpr std::uint64_t kMaxBytes = 64ull * 1024 * 1024;
  static constexpr std::uint64_t kMaxFileBytes = 8ull * 1024 * 1024;

 private:
  mutable std::shared_mutex lock_;
  std::unordered_map<std::string, std::shared_ptr<const TFileCopy>> files_;
  std::uint64_t bytes_ = 0;  // under lock_
  const std::uint64_t maxBytes_, maxFileBytes_;
  std::atomic<std::uint64_t> reads_{0};
};

// Fills an answer from a copy: 304 when the request's If-None-Match names its
// ETag (or, without If-None-Match, If-Modified-Since equals Last-Modified), else 200.
void AnswerWithCopy(const TFileCopy& copy, const TWebRequest& request, TWebResponse& response);
