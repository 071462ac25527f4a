// The stand-in data service without its HTTP layer: one request in (endpoint,
// decoded body, bearer token), one answer out. Checks every request on the
// service side: token signature and expiry, the envelope's user in the
// customer named by "lic", rights from the service's own user table, the
// schemas a customer may read and write. Any thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "client/service_token.h"
#include "operation_registry.h"
#include "service_database.h"

struct TServiceConfig {
  std::filesystem::path dataDir;  // database, files, uploads, outbox, certificate
};

struct TServiceRequest {
  int endpoint = -1;         // index of the endpoint table
  std::string body;          // decoded body
  std::string contentType;   // of the request (multipart uploads)
  std::string bearer;        // token of the AUTHORIZATION header, empty without one
};

struct TServiceResponse {
  int status = 200;
  std::string contentType = "application/json; charset=UTF-8";
  std::string body;
  bool json = true;  // false for the multipart download answer (never body-encoded)
};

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
  const TJWTS3512& ServiceSigner() const { return serviceSigner_; }
  const TJWTS3512& LoginSigner() const { return loginSigner_; }
  TOperationRegistry& Operations() { return operations_; }

 private:
  TServiceConfig config_;
  std::unique_ptr<TServiceDatabase> db_;
  TJWTS3512 serviceSigner_;
  TJWTS3512 loginSigner_;
  TOperationRegistry operations_;
};

// The database file inside a data folder.
std::filesystem::path DatabasePath(const std::filesystem::path& dataDir);
