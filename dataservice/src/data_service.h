// The stand-in data service without its HTTP layer: one request in (endpoint,
// decoded body, bearer token), one answer out. Checks every request on the
// service side: token signature and expiry, the envelope's user in the
// customer named by "lic", rights from the service's own user table, the
// schemas a customer may read and write. Any thread.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "attempt_limiter.h"
#include "client/service_token.h"
#include "operation_registry.h"
#include "scratch_space.h"
#include "service_database.h"
#include "upload_store.h"

struct TServiceConfig {
  std::filesystem::path dataDir;  // database, files, uploads, outbox, certificate
  std::uint64_t uploadQuota = 256ull << 20;  // bytes of uploads and attached files per customer
  std::uint64_t mailQuota = 32ull << 20;     // bytes of mail in the outbox per customer
  std::size_t maxJsonElements = 500000;     // values, members and separators of one envelope
  // Scratch room for answers sent from files, per caller and in all.
  std::uint64_t scratchPerCaller = 256ull << 20;
  std::uint64_t scratchTotal = 1ull << 30;
  TConditionLimits conditionLimits{};
  // The clock of login throttling and of forgetting finished operations (tests set their own).
  std::function<std::chrono::steady_clock::time_point()> clock{};
};

// Tokens may not be valid for longer than this ahead.
inline constexpr std::int64_t kMaxTokenLifetimeSeconds = 24 * 60 * 60;

struct TServiceRequest {
  int endpoint = -1;         // index of the endpoint table
  std::string body;          // decoded body
  std::string contentType;   // of the request (multipart uploads)
  std::string bearer;        // token of the AUTHORIZATION header, empty without one
  std::string peer;          // the client's address, empty when not known
};

// An answer body sent from a file: `prefix`, the file's bytes, `suffix`. The
// file is open and already unlinked; it goes when the last holder lets go.
struct TStreamedFile {
  int fd = -1;
  std::uint64_t size = 0;
  std::string prefix, suffix;
  std::shared_ptr<void> room;  // the scratch room it holds, given back with it
  TStreamedFile() = default;
  TStreamedFile(const TStreamedFile&) = delete;
  TStreamedFile& operator=(const TStreamedFile&) = delete;
  ~TStreamedFile();
  std::uint64_t Length() const { return prefix.size() + size + suffix.size(); }
};

struct TServiceResponse {
  int status = 200;
  std::string contentType = "application/json; charset=UTF-8";
  std::string body;
  bool json = true;  // false for the multipart download answer (never body-encoded)
  std::shared_ptr<const TStreamedFile> file;  // when set, the body (streamed, `body` unused)
  // The body as the client gets it, read whole (tests, small answers).
  std::string WholeBody() const;
};

// An "Error" answer carrying the text, with the HTTP status (a refusal or a failure).
TServiceResponse ErrorResponse(int status, const std::string& text);

class TDataService {
 public:
  explicit TDataService(TServiceConfig config);
  ~TDataService();

  TServiceResponse Handle(const TServiceRequest& request);

  TServiceDatabase& Database() { return *db_; }
  const TServiceConfig& Config() const { return config_; }
  std::filesystem::path FilesRoot() const { return config_.dataDir / "files"; }
  std::filesystem::path UploadsDir() const { return config_.dataDir / "uploads"; }
  std::filesystem::path OutboxDir() const { return config_.dataDir / "outbox"; }
  // Room for the service's own passing files (deflated downloads).
  std::filesystem::path ScratchDir() const { return config_.dataDir / "scratch"; }
  const TJWTS3512& ServiceSigner() const { return serviceSigner_; }
  const TJWTS3512& LoginSigner() const { return loginSigner_; }
  TOperationRegistry& Operations() { return operations_; }
  TUploadStore& Uploads() { return uploads_; }
  TScratchSpace& Scratch() { return scratch_; }
  // Failed logins of one customer's user from one client address, and
  // password-reset mails per customer and user: 5 a minute.
  TAttemptLimiter& LoginLimiter() { return loginLimiter_; }
  // Failed logins per client address, whatever user they name: 10 a minute.
  TAttemptLimiter& LoginPeerLimiter() { return loginPeerLimiter_; }
  // Failed logins of one customer's user from all addresses: 20 a minute are logged.
  TAttemptLimiter& LoginAccountLimiter() { return loginAccountLimiter_; }
  TAttemptLimiter& LostPasswordLimiter() { return lostPasswordLimiter_; }

 private:
  TServiceConfig config_;
  std::unique_ptr<TServiceDatabase> db_;
  TJWTS3512 serviceSigner_;
  TJWTS3512 loginSigner_;
  TUploadStore uploads_;
  TScratchSpace scratch_;
  TAttemptLimiter loginLimiter_;
  TAttemptLimiter loginPeerLimiter_;
  TAttemptLimiter loginAccountLimiter_;
  TAttemptLimiter lostPasswordLimiter_;
  TOperationRegistry operations_;  // last: its workers use the rest until they stop
};

// The database file inside a data folder.
std::filesystem::path DatabasePath(const std::filesystem::path& dataDir);
