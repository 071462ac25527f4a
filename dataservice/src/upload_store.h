// The upload area: <uploads>/<customer>/<remote name>, filled part by part.
// Parts are appended without reading the file back (the running checksum is
// kept), a resent part replaces what followed it, and what each customer
// holds (unfinished uploads and attached files) stays under a quota. An upload
// belongs to the caller that sent its first part. Any thread; one lock for the area.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "foundation/protocol_constants.h"

// Largest single uploaded file.
inline constexpr std::uint64_t kMaxUploadFile = 512ull << 20;

struct TPartOutcome {
  int status = 200;        // 409 part out of order, 413 too large or over quota, 500 not stored
  std::string error;       // text of a refusal
  std::uint64_t sizeAll = 0;  // the file so far
  std::uint32_t crcAll = 0;
};

class TUploadStore {
 public:
  // `storedRoot` holds the attached files, one folder per customer.
  TUploadStore(std::filesystem::path root, std::filesystem::path storedRoot, std::uint64_t quota);

  // Stores part `part` of a file for `sender` (who the token names); a part
  // that arrived damaged (`intact` false) is not stored and the answer tells
  // the file as it stands. A sender other than the upload's starter gets 403.
  TPartOutcome StorePart(const std::string& owner, const std::string& name, std::uint64_t part,
                         std::string_view content, bool intact, const std::string& sender = {});
  // True when `sender` may use the upload: its starter, or anyone when the
  // starter is not known (an upload from before a restart) or named nobody.
  bool StartedBy(const std::string& owner, const std::string& name, const std::string& sender) const;
  // The stored file of a customer's upload (it may not exist).
  std::filesystem::path PathOf(const std::string& owner, const std::string& name) const;
  // Bytes a customer holds: unfinished uploads and attached files.
  std::uint64_t Held(const std::string& owner) const;
  std::uint64_t Quota() const { return quota_; }

 private:
  struct Progress {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
  };
  std::uint32_t CrcOfPrefix(const std::filesystem::path& path, std::uint64_t length) const;

  std::filesystem::path root_;
  std::filesystem::path storedRoot_;
  std::uint64_t quota_;
  std::map<std::filesystem::path, std::string> starters_;
  mutable std::mutex mutex_;
  std::map<std::filesystem::path, Progress> progress_;
};
