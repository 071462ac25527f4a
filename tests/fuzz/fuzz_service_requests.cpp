#include <memory>
#include <string>

#include "client/service_token.h"
#include "data_service.h"
#include "fuzz/fuzz_targets.h"
#include "seed_loader.h"
#include "support/temp_dir.h"

namespace fuzz_targets {

namespace {

// One stand-in service for the whole run, in a folder of its own, with a
// small seed of its own (customer, users of three kinds, two data files).
class FuzzedService {
 public:
  FuzzedService() {
    TServiceConfig config{dir_.path()};
    config.uploadQuota = 8u << 20;
    config.mailQuota = 1u << 20;
    service_ = std::make_unique<TDataService>(std::move(config));
    LoadSeed(service_->Database(), TOLVA_FUZZ_SERVICE_SEED, service_->FilesRoot());
    token_ = ComputeToken(service_->ServiceSigner(), {}, kTokenIssuer, "fuzz", kTokenAudience, kTokenMinutes);
  }
  TDataService& Service() { return *service_; }
  const std::string& Token() const { return token_; }

 private:
  testing_support::TempDir dir_;  // outlives the service
  std::unique_ptr<TDataService> service_;
  std::string token_;
};

}  // namespace

// A request body as a client sends it, to the endpoint the first byte names;
// the second byte's low bit makes it a multipart upload. The token is valid,
// so the fuzzer reaches the functions behind the envelope.
int ServiceRequests(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static FuzzedService fuzzed;
  TServiceRequest request;
  request.endpoint = data[0] % 10;
  if ((data[1] & 1) != 0) request.contentType = "multipart/form-data; boundary=fuzz";
  request.body.assign(reinterpret_cast<const char*>(data) + 2, size - 2);
  request.bearer = fuzzed.Token();
  request.peer = "127.0.0.1";
  const TServiceResponse response = fuzzed.Service().Handle(request);
  (void)response.WholeBody();
  // An operation it started fails or finishes within this input.
  fuzzed.Service().Operations().WaitIdle();
  return 0;
}

}  // namespace fuzz_targets
