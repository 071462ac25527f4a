// The transport under the exchange routine: one HTTP POST and its answer, or
// a transport failure sorted into the three cases the exchange treats apart.
// The real transport is libcurl (curl_transport.h); tests script their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The largest answer a transport takes by default: room for the first pull of
// the biggest register, a bound against a peer that never stops sending.
inline constexpr std::size_t kDefaultMaxAnswerBytes = std::size_t{512} << 20;

struct THttpRequest {
  std::string url;                   // full address: scheme, host, port and "/" + endpoint path
  std::vector<std::string> headers;  // "Name: value" lines, in order
  std::string body;
  int connectTimeoutMs = 30000;
  int transferTimeoutMs = 15000;     // send and receive
  bool keepAlive = true;
  std::string proxy;                 // "host:port", empty for none
  std::string caFile;                // extra trusted certificates (PEM), empty for the system's
  std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes;  // a longer answer fails with TooLarge
  bool get = false;  // a GET without a body whose redirects are followed (http and https only)
};

struct THttpReply {
  int status = 0;
  std::string headers;  // the response header lines, CR LF separated
  std::string body;
};

enum class TTransportFailure {
  None,
  Retry,        // the connection broke or the answer was malformed: try again
  Unreachable,  // nothing listens there / the host is unknown
  TooLarge,     // the answer exceeds the request's maxAnswerBytes
  Other,
};

struct TTransportResult {
  TTransportFailure failure = TTransportFailure::None;
  std::string errorText;  // set with a failure
  THttpReply reply;       // what arrived (partial on failure)
};

// Receive progress: bytes so far and the announced total (0 when unknown).
using TReceiveProgress = std::function<void(std::int64_t current, std::int64_t total)>;

class IHttpTransport {
 public:
  virtual ~IHttpTransport() = default;
  // Sends one request; the calling thread blocks until the answer or failure.
  virtual TTransportResult Send(const THttpRequest& request, const TReceiveProgress& progress) = 0;
  // Asks a running Send to stop (any thread); it then fails with Other.
  virtual void Cancel() = 0;
};

// Makes a transport; nullptr when the HTTP client cannot be made.
using TTransportFactory = std::function<std::unique_ptr<IHttpTransport>()>;
