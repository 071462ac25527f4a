// A seeded stand-in service in a temporary folder, and requests to it.
#pragma once

#include <gtest/gtest.h>

#include <boost/json.hpp>
#include <filesystem>
#include <memory>
#include <string>

#include "client/protocol_settings.h"
#include "client/request_envelope.h"
#include "client/service_answer.h"
#include "client/service_endpoint.h"
#include "client/service_token.h"
#include "data_service.h"
#include "seed_loader.h"

// The endpoint most of the tests' requests go to.
inline constexpr TServiceEndpoint kDb = TServiceEndpoint::Db;

// The service signer is expensive to make (20000 PBKDF2 rounds): one per test program.
inline const TJWTS3512& TestSigner() {
  static const TJWTS3512 signer(ProtocolSecrets().serviceTokenSecret);
  return signer;
}

inline std::string TestToken(const std::string& subject = "test") {
  return ComputeToken(TestSigner(), {}, kTokenIssuer, subject, kTokenAudience, kTokenMinutes);
}

// An upload's token names its customer and user, as the program's upload thread sends it.
inline std::string UploadToken(const std::string& lic = "demo", const std::string& user = "admin") {
  return ComputeToken(TestSigner(), {{"lic", lic}, {"user", user}}, kTokenIssuer, "upload", kTokenAudience,
                      kTokenMinutes);
}

class ServiceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("tolva-ds-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    service_ = std::make_unique<TDataService>(TServiceConfig{dir_});
    LoadSeed(service_->Database(), TOLVA_SEED_DIR, service_->FilesRoot());
  }
  void TearDown() override {
    service_.reset();
    std::filesystem::remove_all(dir_);
  }

  // One request; token: "" none, "valid" a fresh one, anything else sent as it stands.
  TServiceResponse Call(TServiceEndpoint endpoint, const std::string& function,
                        const std::string& payload, const std::string& token = "valid",
                        const std::string& lic = "demo", const std::string& user = "admin",
                        const std::string& upload = "") {
    TEnvelopeFields f;
    f.function = function;
    f.user = user;
    f.rights = 0xFFFF;  // what the client claims must not matter
    f.lic = lic;
    f.lang = "CZ";
    f.version = "test";
    f.os = "Linux DeI";
    std::string body = InsertPayload(BuildRequestEnvelope(f), payload);
    if (!upload.empty()) body = AppendUpload(body, upload);
    TServiceRequest request;
    request.endpoint = static_cast<int>(endpoint);
    request.body = body;
    request.bearer = token == "valid" ? TestToken(function) : token;
    return service_->Handle(request);
  }

  // The answer's parts: state word, payload and error text.
  static TParsedAnswer Parse(const TServiceResponse& r) {
    return ParseServiceAnswer(r.body, {"test", r.status, "", false});
  }
  static boost::json::value Payload(const TServiceResponse& r) {
    return boost::json::parse(r.body).as_object().at("result");
  }

  std::filesystem::path dir_;
  std::unique_ptr<TDataService> service_;
};
