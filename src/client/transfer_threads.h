// File transfers with the data service. TUploadThread sends one local file
// to "api/upload/" in parts of 262144 bytes, each checked by the service's
// echo of its index, size and checksum, and ends with the service's
// confirmation of the whole file's checksum and size; progress WM_USER+3.
// TDownloadThread fetches one file ("downloadfile" on "api/download/") and
// writes the multipart answer to its target, inflating it when it came
// deflated (never beyond a size cap); progress WM_USER+4.
//
// Threads: created and waited for by any one caller; the hooks run on the
// service thread and touch the part state alone.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/http_thread.h"
#include "foundation/protocol_constants.h"

class MappedFile;

// Resends allowed per upload in all (after a 409 or an unconfirmed echo).
inline constexpr int kUploadRetries = 2;
// Largest file a download inflates to.
inline constexpr std::size_t kMaxInflatedDownload = 512u << 20;

// Checksum text of bytes: CRC-32C as 8 upper-case hexadecimal digits.
std::string UploadChecksum(std::string_view bytes);

class TUploadThread : public THTTPThread {
 public:
  // Splits the file and starts at once; the remote name is the customer code,
  // ".", a new unique identifier and the file's extension.
  TUploadThread(IServiceTables& tables, bool callerWaits, const TWindowHandle& progressWindow,
                std::uint8_t uploadTag, const std::string& localPath);
  ~TUploadThread() override;
  const char* ClassName() const override { return "TUploadThread"; }

  // Waits while the upload runs: the remote name after the service confirmed
  // the whole file, empty otherwise (and when cancelled).
  std::string WaitResult();
  const std::string& RemoteName() const { return remoteName_; }
  bool FileOK() const { return fileOK_; }
  std::size_t PartCount() const { return parts_.size(); }
  bool Compressed() const { return compressed_; }

 protected:
  void BeforeProcess() override;
  void AfterProcess(std::string& result, TServiceResult& state) override;
  void OnNoConnection(std::string& result, TServiceResult& state) override { AfterProcess(result, state); }

 private:
  struct TUploadPart {
    std::size_t offset = 0;
    std::size_t size = 0;
    std::string crc;
  };
  void SplitFile(const std::string& path);
  void Finish(TServiceResult state, std::string& result, TServiceResult& outState);

  bool callerWaits_;
  std::uint8_t uploadTag_;
  std::string remoteName_;
  std::string mimeType_;
  bool fileOK_ = false;
  bool compressed_ = true;
  std::unique_ptr<MappedFile> file_;
  std::vector<TUploadPart> parts_;
  std::string fileCRC_;
  std::uint64_t totalSize_ = 0;
  // Service thread only.
  int partIndex_ = 0;
  int retryCount_ = 0;
};

class TDownloadThread : public THTTPThread {
 public:
  // payload: the "downloadfile" data (an object naming kind, file and account).
  // The key comes back as the second text of the progress record (the target
  // path when empty); it is given here because the thread starts at once.
  TDownloadThread(IServiceTables& tables, bool quiet, const TWindowHandle& progressWindow,
                  const std::string& targetPath, const std::string& payload, const std::string& key = {});
  ~TDownloadThread() override;
  const char* ClassName() const override { return "TDownloadThread"; }

  // Waits for the end: the target path after a successful download, else empty.
  std::string WaitResult();
  const std::string& TargetPath() const { return targetPath_; }

 protected:
  void AfterProcess(std::string& result, TServiceResult& state) override;
  void OnNoConnection(std::string& result, TServiceResult& state) override { AfterProcess(result, state); }

 private:
  bool quiet_;
  std::string targetPath_;
  std::string key_;
};
